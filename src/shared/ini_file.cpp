/*
 * Reads and changes single entries of a settings file, leaving the parsing to ini_text. Each call
 * reads the file afresh, as the object holds only the path. The content decides the encoding:
 * section, key and value are converted to it before ini_text sees them, and results are converted
 * back. Every failed write ends in a SettingsWriteError, while an unreadable file reads as empty.
 */
#include "shared/ini_file.h"

#include <utility>

#include "shared/file_text.h"
#include "shared/locked_file_edit.h"
#include "shared/path_rules.h"
#include "shared/replacing_file.h"
#include "shared/text_encoding.h"
#include "shared/text_rules.h"

namespace korvane {

SettingsWriteError::SettingsWriteError(const std::string& filePath)
    : std::runtime_error("nach " + filePath + " kann nicht geschrieben werden"),
      filePath_(filePath) {}

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Only the mark counts: UTF-8 text without it, like an empty or missing file, is handled without
// conversion.
bool isUtf8File(std::string_view content) {
    return content.starts_with(kUtf8ByteOrderMark);
}

// The profile functions read and write such a file as UTF-16; this reader would only mangle it.
bool isUtf16File(std::string_view content) {
    return content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF");
}

// What is asked for and written, in the file's encoding.
std::string inFileText(std::string_view content, std::string_view text) {
    return isUtf8File(content) ? programTextToUtf8(text) : std::string(text);
}

std::string fromFileText(std::string_view content, std::string text) {
    return isUtf8File(content) ? utf8ToProgramText(text) : std::move(text);
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::vector<IniEntry> IniFile::readSection(std::string_view section) const {
    const std::string content = readFileText(path_);
    std::vector<IniEntry> entries = ini_text::sectionEntries(content, inFileText(content, section));
    for (IniEntry& entry : entries) {
        entry.key = fromFileText(content, std::move(entry.key));
        entry.value = fromFileText(content, std::move(entry.value));
    }
    return entries;
}

std::string IniFile::readString(std::string_view section, std::string_view key) const {
    const std::string content = readFileText(path_);
    return fromFileText(
        content, ini_text::value(content, inFileText(content, section), inFileText(content, key)));
}

void IniFile::writeString(std::string_view section, std::string_view key,
                          std::string_view value) const {
    // Checked before the file is touched, so text that can't be stored leaves it as it was.
    if (!ini_text::isStorable(section) || !ini_text::isStorableKey(key) ||
        !ini_text::isStorable(value)) {
        throw SettingsWriteError(path_);
    }
    const std::optional<std::string> target = linkTarget(path_);
    bool refused = false;
    const auto edit = [&](std::string_view old) {
        // Judged on the text handed to the edit, not on an earlier read that another program's
        // write could have outdated.
        if (isUtf16File(old)) {
            refused = true;
            // An edit can only return text, so it hands back the old content and reports the
            // refusal through the flag.
            return std::string(old);
        }
        return ini_text::withValue(old, inFileText(old, section), inFileText(old, key),
                                   inFileText(old, value));
    };
    // The order matters: `refused` is set while the edit runs, so it has to be tested last.
    if (!target || !editFileUnderLock(*target, edit) || refused) {
        throw SettingsWriteError(path_);
    }
}

}  // namespace korvane
