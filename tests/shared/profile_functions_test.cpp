// Our settings reader and writer held against the system's own profile functions
// (GetPrivateProfileStringA, WritePrivateProfileStringA; under Wine, Wine's kernel32) on the
// same files. Where the two differ on purpose, the second table pins down what each gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shared/ini_file.h"
#include "shared/settings.h"
#include "shared/text_rules.h"
#include "support/ini_read_cases.h"
#include "support/temp_folder.h"

namespace korvane {
namespace {

using namespace std::string_literals;

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// The profile functions keep recently used files in a cache; every file here gets a name of
// its own, so that no answer comes from an earlier file of the same name.
class ProfileFolder {
  public:
    std::string newFile(const std::optional<std::string>& content) {
        const std::string path =
            (folder_.path() / ("p" + std::to_string(++count_) + ".ini")).string();
        if (content) {
            write(path, *content);
        }
        return path;
    }
    static void write(const std::string& path, std::string_view content) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    static void append(const std::string& path, std::string_view content) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

  private:
    testing::TempFolder folder_{"korvane-profile-"};
    int count_ = 0;
};

// One value through the profile reader, with a buffer large enough for anything here unless
// a size is given.
std::string profileValue(const std::string& path, const std::string& section,
                         const std::string& key, DWORD size = 1 << 20) {
    std::string buffer(size, '\0');
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                                  size, path.c_str());
    buffer.resize(length);
    return buffer;
}

// The profile reader's list of the keys of a section (no key name asked).
std::vector<std::string> profileKeys(const std::string& path, const std::string& section) {
    std::string buffer(1 << 20, '\0');
    const DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), path.c_str());
    buffer.resize(length);
    std::vector<std::string> keys;
    std::size_t pos = 0;
    while (pos < buffer.size()) {
        const std::size_t end = std::min(buffer.find('\0', pos), buffer.size());
        keys.push_back(buffer.substr(pos, end - pos));
        pos = end + 1;
    }
    return keys;
}

std::vector<std::string> ourKeys(const std::string& path, const std::string& section) {
    std::vector<std::string> keys;
    for (const IniEntry& entry : IniFile(path).readSection(section)) {
        keys.push_back(entry.key);
    }
    return keys;
}

// Each key once, the first spelling kept: our list's rule (see the differences below).
std::vector<std::string> firstOfEach(const std::vector<std::string>& keys) {
    std::vector<std::string> once;
    for (const std::string& key : keys) {
        bool seen = false;
        for (const std::string& kept : once) {
            seen = seen || equalsIgnoringCase(kept, key);
        }
        if (!seen) {
            once.push_back(key);
        }
    }
    return once;
}

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        text += "<" + escaped(key) + ">";
    }
    return text;
}

// How the programs read a setting, done with the profile functions: the section's keys,
// each value read by its key, empty values left out, the first line whose key matches.
std::string profileSetting(const std::string& path, const std::string& section,
                           const std::string& key) {
    for (const std::string& listed : profileKeys(path, section)) {
        const std::string value = profileValue(path, section, listed);
        if (!value.empty() && equalsIgnoringCase(listed, key)) {
            return value;
        }
    }
    return {};
}

std::string ourSetting(const std::string& path, const std::string& section,
                       const std::string& key) {
    const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    const std::string copy = folder + std::string(kSettingsFileName);
    CopyFileA(path.c_str(), copy.c_str(), FALSE);
    ScratchList scratch;
    const std::string value = readSetting(scratch, folder, section, key);
    DeleteFileA(copy.c_str());
    return value;
}

// ---------------------------------------------------------------------------------------------
// Reading: both give the same

using testing::IniReadCase;

class ProfileReadTest : public ::testing::TestWithParam<IniReadCase> {
  protected:
    ProfileFolder folder_;
};

TEST_P(ProfileReadTest, OurReaderGivesWhatTheProfileFunctionsGive) {
    const IniReadCase& c = GetParam();
    const std::string path = folder_.newFile(c.content);
    EXPECT_EQ(escaped(profileValue(path, c.section, c.key)), escaped(c.value))
        << "the profile functions read otherwise than this table says";
    EXPECT_EQ(escaped(IniFile(path).readString(c.section, c.key)), escaped(c.value));
    EXPECT_EQ(joined(ourKeys(path, c.section)), joined(firstOfEach(profileKeys(path, c.section))));
    EXPECT_EQ(escaped(ourSetting(path, c.section, c.key)),
              escaped(profileSetting(path, c.section, c.key)));
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileReadTest,
                         ::testing::ValuesIn(testing::profileIniReadCases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Reading: the differences we keep, each with what both sides give

enum class Aspect { Value, KeyList, Setting, ValueInTheToolkitsBuffer };

struct DifferenceCase {
    const char* name;
    std::string content;
    std::string section;
    std::string key;
    Aspect aspect;
    std::string ours;
    std::string profile;
};

std::ostream& operator<<(std::ostream& out, const DifferenceCase& c) {
    return out << c.name;
}

class ProfileDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {
  protected:
    ProfileFolder folder_;
};

TEST_P(ProfileDifferenceTest, EachSideGivesWhatTheTableSays) {
    const DifferenceCase& c = GetParam();
    const std::string path = folder_.newFile(c.content);
    std::string ours;
    std::string profile;
    switch (c.aspect) {
        case Aspect::Value:
            ours = IniFile(path).readString(c.section, c.key);
            profile = profileValue(path, c.section, c.key);
            break;
        case Aspect::KeyList:
            ours = joined(ourKeys(path, c.section));
            profile = joined(profileKeys(path, c.section));
            break;
        case Aspect::Setting:
            ours = ourSetting(path, c.section, c.key);
            profile = profileSetting(path, c.section, c.key);
            break;
        case Aspect::ValueInTheToolkitsBuffer:
            // The settings object of the toolkit reads into 1024 characters.
            ours = IniFile(path).readString(c.section, c.key);
            profile = profileValue(path, c.section, c.key, 1024);
            break;
    }
    EXPECT_EQ(escaped(ours), escaped(c.ours));
    EXPECT_EQ(escaped(profile), escaped(c.profile));
}

std::vector<DifferenceCase> differenceCases() {
    const std::string longValue = "C:\\" + std::string(1500, 'd') + "\\amp.out";
    return {
        // A value is read whole at any length; the toolkit's buffer cuts it at 1023.
        {"LongValueReadWhole", "[LastPlotFile]\r\nFile=" + longValue + "\r\n", "LastPlotFile",
         "File", Aspect::ValueInTheToolkitsBuffer, longValue, longValue.substr(0, 1023)},
        // Each key is listed once; the profile functions list every line.
        {"EqualKeysListedOnce", "[S]\nk=1\nK=2\n", "S", "", Aspect::KeyList, "<k>", "<k><K>"},
        // Comment lines are no keys, not even when asked for by name.
        {"CommentLineIsNoKey", "[S]\n;k=1\n", "S", ";k", Aspect::Value, "", "1"},
        // A key with an empty name cannot be asked for here; the profile functions find it.
        {"EmptyKeyNameNotFound", "[S]\n=v\nk=1\n", "S", "", Aspect::Value, "", "v"},
        // ... and their list of keys ends at it, so that the settings read misses later keys.
        {"EmptyKeyNameEndsNoList", "[S]\n=v\nk=1\n", "S", "k", Aspect::Setting, "1", ""},
        // Names asked for are taken without blanks around them also for the list of keys.
        {"BlanksAroundAskedSectionForTheList", "[S]\nk=1\n", " S\t", "", Aspect::KeyList, "<k>",
         ""},
        // Lines before the first section belong to no section that can be asked for.
        {"LinesBeforeFirstSection", "k=1\n[S]\n", "", "k", Aspect::Value, "", "1"},
        // "[]" opens a section with the empty name.
        {"EmptySectionName", "[]\nk=1\n", "", "k", Aspect::Value, "1", ""},
        // A UTF-16 file is not read (and not written either: see the write failures).
        {"Utf16FileNotRead", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0x\0\r\0\n\0"s, "S", "k", Aspect::Value,
         "", "x"},
    };
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileDifferenceTest, ::testing::ValuesIn(differenceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Writing: our files read back the same through both readers, and as the profile writer's

struct Step {
    std::string section;
    std::string key;
    std::string value;
    // Instead of a write: text that a person appends with an editor.
    std::optional<std::string> edit = std::nullopt;
};

struct Query {
    std::string section;
    std::string key;
    std::string value;
};

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file yet
    std::vector<Step> steps;
    std::vector<Query> queries;
    // The profile writer stores the value as given, and its reader then drops blanks or
    // quotes; ours quotes such a value so that it reads back exactly.
    bool profileWriterLosesValue = false;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.name;
}

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {
  protected:
    ProfileFolder folder_;
};

TEST_P(ProfileWriteTest, OurFileReadsBackTheSameThroughBothReaders) {
    const WriteCase& c = GetParam();
    const std::string ours = folder_.newFile(c.before);
    const std::string theirs = folder_.newFile(c.before);
    for (const Step& step : c.steps) {
        if (step.edit) {
            ProfileFolder::append(ours, *step.edit);
            ProfileFolder::append(theirs, *step.edit);
            continue;
        }
        IniFile(ours).writeString(step.section, step.key, step.value);
        ASSERT_TRUE(WritePrivateProfileStringA(step.section.c_str(), step.key.c_str(),
                                               step.value.c_str(), theirs.c_str()));
        // Written through at once, so that the next edit finds the file as it is.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
    }
    for (const Query& q : c.queries) {
        SCOPED_TRACE("[" + q.section + "] " + q.key);
        EXPECT_EQ(escaped(IniFile(ours).readString(q.section, q.key)), escaped(q.value));
        EXPECT_EQ(escaped(profileValue(ours, q.section, q.key)), escaped(q.value));
        if (!c.profileWriterLosesValue) {
            EXPECT_EQ(escaped(profileValue(theirs, q.section, q.key)), escaped(q.value));
        }
    }
}

std::vector<WriteCase> writeCases() {
    const std::string longValue = "C:\\" + std::string(3000, 'p') + "\\spice3.exe";
    return {
        {"ThreeWritesIntoANewFile",
         std::nullopt,
         {{"SpicePfad", "Pfad", "C:\\spice\\spice3.exe"},
          {"LastFile", "File", "C:\\work\\amp.cir"},
          {"LastPlotFile", "File", "C:\\work\\amp.out"}},
         {{"SpicePfad", "Pfad", "C:\\spice\\spice3.exe"},
          {"lastfile", "FILE", "C:\\work\\amp.cir"},
          {"LastPlotFile", "File", "C:\\work\\amp.out"}}},
        {"ReplaceInAnExistingFile",
         "[SpicePfad]\r\nPfad=C:\\old\\spice3.exe\r\nOther=1\r\n[LastFile]\r\nFile=a.cir\r\n",
         {{"spicepfad", "PFAD", "C:\\new\\spice3.exe"}, {"LastFile", "File", ""}},
         {{"SpicePfad", "Pfad", "C:\\new\\spice3.exe"},
          {"SpicePfad", "Other", "1"},
          {"LastFile", "File", ""}}},
        {"NewKeyAndSectionInAHandEditedFile",
         "; settings\n\n  [ SpicePfad ]  \n pfad = C:\\spice\\spice3.exe \n\n[Mine]\nx = 'y'\n",
         {{"SpicePfad", "Extra", "1"}, {"LastFile", "File", "C:\\My Circuits\\amp.cir"}},
         {{"SpicePfad", "Pfad", "C:\\spice\\spice3.exe"},
          {"SpicePfad", "Extra", "1"},
          {"Mine", "x", "y"},
          {"LastFile", "File", "C:\\My Circuits\\amp.cir"}}},
        {"LfFileWithoutLastLineBreak",
         "[LastFile]\nFile=a.cir\n[Other]\nk=1",
         {{"LastFile", "File", "b.cir"}, {"Other", "j", "2"}, {"New", "n", "3"}},
         {{"LastFile", "File", "b.cir"},
          {"Other", "k", "1"},
          {"Other", "j", "2"},
          {"New", "n", "3"}}},
        {"CrFile",
         "[LastFile]\rFile=a.cir\r[Other]\rk=1\r",
         {{"LastFile", "File", "b.cir"}, {"Other", "j", "2"}},
         {{"LastFile", "File", "b.cir"}, {"Other", "k", "1"}, {"Other", "j", "2"}}},
        {"DuplicateSectionsAndKeys",
         "[S]\r\nk=1\r\nK=2\r\n[T]\r\n[s]\r\nk=3\r\nj=4\r\n",
         {{"S", "k", "5"}, {"S", "j", "6"}},
         {{"S", "k", "5"}, {"S", "j", "6"}}},
        {"EditedBetweenWrites",
         std::nullopt,
         {{"LastFile", "File", "a.cir"},
          {"", "", "", "; added by hand\n[Notes]\nnote = keep me\n"},
          {"LastFile", "File", "b.cir"},
          {"Notes", "second", "2"},
          {"", "", "", "[LastPlotFile]\nFile=c.out"},
          {"LastPlotFile", "File", "d.out"}},
         {{"LastFile", "File", "b.cir"},
          {"Notes", "note", "keep me"},
          {"Notes", "second", "2"},
          {"LastPlotFile", "File", "d.out"}}},
        {"EmptyValueKeepsTheKey",
         "[SpicePfad]\r\nPfad=C:\\spice\\spice3.exe\r\n",
         {{"SpicePfad", "Pfad", ""}},
         {{"SpicePfad", "Pfad", ""}}},
        {"LongValue",
         std::nullopt,
         {{"SpicePfad", "Pfad", longValue}},
         {{"SpicePfad", "Pfad", longValue}}},
        {"ValuesThatNeedNoQuotes",
         std::nullopt,
         {{"S", "a", "a \"b\" c"},
          {"S", "b", "\""},
          {"S", "c", "x=y ; z"},
          {"S", "d", "[T]"},
          {"S", "e", "'"},
          {"S", "f", "C:\\\xC4rger\\"}},
         {{"S", "a", "a \"b\" c"},
          {"S", "b", "\""},
          {"S", "c", "x=y ; z"},
          {"S", "d", "[T]"},
          {"S", "e", "'"},
          {"S", "f", "C:\\\xC4rger\\"}}},
        {"Utf8File",
         "\xEF\xBB\xBF[S]\r\nk=\xC3\x84\r\n",
         {{"S", "j", "C:\\\xC4rger"}, {"\xC4", "k", "\xE4"}},
         {{"S", "k", "\xC4"}, {"S", "j", "C:\\\xC4rger"}, {"\xC4", "k", "\xE4"}}},
        {"ValuesThatLoseBlanksOrQuotesAreQuoted",
         std::nullopt,
         {{"S", "a", " lead"},
          {"S", "b", "trail\t"},
          {"S", "c", "\"q\""},
          {"S", "d", "'q'"},
          {"S", "e", "\f"}},
         {{"S", "a", " lead"},
          {"S", "b", "trail\t"},
          {"S", "c", "\"q\""},
          {"S", "d", "'q'"},
          {"S", "e", "\f"}},
         true},
    };
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileWriteTest, ::testing::ValuesIn(writeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
