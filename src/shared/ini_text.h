#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One key of a section as the profile reader sees it.
struct IniEntry {
    std::string key;
    std::string value;
};

// Parsing and editing of the profile-file text, free of any file access (fuzzed directly).
namespace ini_text {

// The keys of the first section called `section` (any letter case), in file order, each
// key once (the first of equal keys wins), with blanks and one pair of double or single
// quotes around the value dropped; lines without "=" are not keys here. Lines end at CR LF,
// LF or CR; names and values end at a NUL byte.
std::vector<IniEntry> sectionEntries(std::string_view content, std::string_view section);

// The value of `key` in `section`; empty when anything is missing. A line without "=" is a
// key with an empty value.
std::string value(std::string_view content, std::string_view section, std::string_view key);

// `content` with `key` in `section` set to `value`: the key's line is replaced where it
// stands, a new key goes to the end of its section, a new section to the end of the file;
// every other line is kept byte for byte. Lines written end with CR LF. A value that would
// lose blanks or quotes on reading is written inside one pair of double quotes. When the
// section, key or value cannot be stored (see below), `content` comes back unchanged.
std::string withValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

// Whether a value or section name can be stored so that it reads back exactly (no line
// breaks, no NUL).
bool isStorable(std::string_view text);

// Whether a key can be stored so that it is found again: storable text that is not blank,
// holds no "=" and does not begin like a comment or a section line.
bool isStorableKey(std::string_view key);

}  // namespace ini_text

}  // namespace korvane
