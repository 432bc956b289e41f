/*
 * Exercises the INI reader and writer and the settings layer above them, mostly against real files
 * in a temporary folder. Many checks are table driven: a row supplies file bytes or prepares a
 * folder, the test body makes the call, and the resulting bytes, links or folder snapshot are
 * compared with the expectation. Writes are often judged both by the raw bytes on disk and by
 * reading the value back, so that matching mistakes in writer and reader still show. Two tests run
 * the text functions purely in memory. The refusal table records the folder before the call and
 * requires the same state after it. Tests that need links, FIFOs, the umask or a child process are
 * compiled only outside Windows.
 */
#include "shared/ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "shared/settings.h"
#include "support/ini_read_cases.h"
#include "support/temp_folder.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif
#include "shared/text_rules.h"

namespace korvane {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using testing::TempFolder;
using testing::writeFile;

// Binary mode keeps CR LF from being translated on Windows. A file that cannot be opened gives
// nullopt, which keeps a missing file apart from an empty one in comparisons.
std::optional<std::string> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every entry below `folder` with the content of regular files, so that a comparison shows
// both a changed file and a left-over temporary file.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        // Links must be tested first, because is_regular_file() follows them: a link to a file
        // would otherwise be recorded as a plain file with the target's content, and a replaced
        // link would go unnoticed.
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = readBytes(entry.path().string()).value_or("<unreadable>");
        } else {
            entries[name] = "<folder>";
        }
    }
    return entries;
}

// The path is the one handed to IniFile, not the file a link resolves to; the LinkToReadOnlyFile
// row depends on that.
std::string expectedMessage(const std::string& path) {
    return "nach " + path + " kann nicht geschrieben werden";
}

// Makes CR, LF and NUL visible in failure output, where a wrong line break would otherwise be hard
// to spot. Both sides of a comparison have to go through it.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

using testing::IniReadCase;

// GoogleTest builds a new fixture object for each row, so each case starts with its own folder.
class IniParseTest : public ::testing::TestWithParam<IniReadCase> {
  protected:
    TempFolder dir;
};

TEST_P(IniParseTest, ReadsTheValueFromAFileOnDisk) {
    const IniReadCase& c = GetParam();
    const std::string path = dir.file("korvane.ini");
    writeFile(path, c.content);
    EXPECT_EQ(escaped(IniFile(path).readString(c.section, c.key)), escaped(c.value));
}

// The row's name becomes part of the test name, so it must be unique within the table and consist
// of letters, digits and underscores. The same holds for the other tables here.
INSTANTIATE_TEST_SUITE_P(IniFile, IniParseTest, ::testing::ValuesIn(testing::ourIniReadCases()),
                         [](const auto& info) { return info.param.name; });

// The path is computed from dir, so dir has to stay declared before it. No file exists at the path
// until a test writes one.
class IniFileTest : public ::testing::Test {
  protected:
    TempFolder dir;
    std::string path = dir.file("korvane.ini");
};

// Asking for "s" finds [S], since letter case is ignored, and the second [s] section is not merged
// in, so "later" is absent. B=3 and a=5 repeat b and A in another case and lose to the first
// occurrence. The line without an equals sign, the comment and the line with no key give no entry,
// whereas "empty=" gives one with an empty value.
TEST_F(IniFileTest, ReadSectionListsEveryKeyOnceInFileOrder) {
    writeFile(path,
              "k=0\r\n"
              "[Other]\r\nx=1\r\n"
              "[S]\r\nb=2\r\nA = \"1\" \r\nflag\r\nempty=\r\nB=3\r\n; c=4\r\n=orphan\r\na=5\r\n"
              "[T]\r\nz=9\r\n"
              "[s]\r\nlater=6\r\n");
    std::vector<std::pair<std::string, std::string>> read;
    for (const IniEntry& entry : IniFile(path).readSection("s")) {
        read.emplace_back(entry.key, entry.value);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"b", "2"}, {"A", "1"}, {"empty", ""}};
    EXPECT_EQ(read, expected);
}

TEST_F(IniFileTest, ReadSectionOfMissingSectionIsEmpty) {
    writeFile(path, "[S]\nk=1\n");
    EXPECT_TRUE(IniFile(path).readSection("T").empty());
}

struct UnreadableCase {
    const char* name;
    std::function<void(const std::string& path)> prepare;
};

// GoogleTest prints parameters through this operator; without it a failing row would be shown as
// raw object bytes.
std::ostream& operator<<(std::ostream& out, const UnreadableCase& c) {
    return out << c.name;
}

class IniUnreadableTest : public ::testing::TestWithParam<UnreadableCase> {
  protected:
    TempFolder dir;
};

// A plain open of a FIFO for reading waits until a writer appears, so a reader that does not guard
// against this hangs here instead of failing an expectation.
TEST_P(IniUnreadableTest, ReadsAsEmptyWithoutBlocking) {
    const std::string path = dir.file("korvane.ini");
    GetParam().prepare(path);
    EXPECT_TRUE(IniFile(path).readSection("S").empty());
    EXPECT_EQ(IniFile(path).readString("S", "k"), "");
}

// Each row leaves something at the path that cannot be read as a file, or nothing at all. The
// lambdas return void because ASSERT_EQ returns from the enclosing function; a failed assertion
// therefore ends only the preparation, not the test body.
std::vector<UnreadableCase> unreadableCases() {
    return {
        UnreadableCase{"Missing", [](const std::string&) {}},
        UnreadableCase{"Directory", [](const std::string& p) { fs::create_directory(p); }},
#ifndef _WIN32
        UnreadableCase{"FifoWithoutWriter",
                       [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        UnreadableCase{"DanglingLink",
                       [](const std::string& p) { fs::create_symlink(p + ".gone", p); }},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniUnreadableTest, ::testing::ValuesIn(unreadableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Root is not bound by permission bits, so the read is handed to runUnprivileged() instead of
// being done directly. The callback reports 0 for an empty value and 1 for a value that was read
// after all.
TEST_F(IniFileTest, FileWithoutReadPermissionReadsAsEmpty) {
    writeFile(path, "[S]\nk=1\n");
    fs::permissions(path, fs::perms::owner_write);
    const int result = testing::runUnprivileged(
        dir.path(), [this] { return IniFile(path).readString("S", "k").empty() ? 0 : 1; });
    EXPECT_EQ(result, 0) << testing::unprivilegedFailure(result);
}
#endif

// Arbitrary bytes in the file or in the names must not break the text rules: whatever the
// content, a stored value reads back exactly and no other key changes.
TEST(IniText, AnyContentKeepsOtherKeysAndReadsBackTheWrittenValue) {
    // Fragments that mean something to the parser, next to bytes that do not. The NUL needs the s
    // suffix: built from a plain literal, that string would be empty.
    const std::vector<std::string> pieces = {
        "[",    "]",     "S",       "s",     "T",           "k",  "K",    "j",   "=",
        "\"",   " ",     "\t",      ";",     "\r",          "\n", "\r\n", "\0"s, "\xEF\xBB\xBF",
        "\xFF", "[S]\n", "[T]\r\n", "k=1\n", "j=\"2\"\r\n", "K\n"};
    // "S" and "s", like "k" and "K" below, name the same entry, so that lookups with a different
    // letter case are covered too.
    const std::vector<std::string> sections = {"S", "s", "T", ""};
    const std::vector<std::string> keys = {"k", "K", "j"};
    const std::vector<std::string> values = {"v", " v", "v\t", "\"v\"", "", "\"", "a=b", "[x]"};
    // The seed is fixed and the draws are reduced with the remainder operator rather than a
    // library distribution, whose results may differ between standard libraries. A failing round
    // therefore comes up again on the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string content;
        // Between 0 and 23 fragments, so empty content occurs as well.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            content += pieces[random() % pieces.size()];
        }
        const std::string& section = sections[random() % sections.size()];
        const std::string& key = keys[random() % keys.size()];
        const std::string& value = values[random() % values.size()];
        const std::string written = ini_text::withValue(content, section, key, value);
        SCOPED_TRACE("content \"" + escaped(content) + "\" set [" + section + "] " + key + "=\"" +
                     value + "\"");
        // A fatal assertion ends the test at the first bad round, whose input SCOPED_TRACE prints;
        // otherwise one mistake could be reported thousands of times.
        ASSERT_EQ(ini_text::value(written, section, key), value);
        for (const std::string& otherSection : sections) {
            for (const std::string& otherKey : keys) {
                // Skips the written entry under each of its spellings. After writing S/k, the
                // pairs S/k, S/K, s/k and s/K are left out and the other 8 of the 12 are compared
                // with their values before the write.
                if (!equalsIgnoringCase(otherSection, section) ||
                    !equalsIgnoringCase(otherKey, key)) {
                    ASSERT_EQ(ini_text::value(written, otherSection, otherKey),
                              ini_text::value(content, otherSection, otherKey))
                        << "[" << otherSection << "] " << otherKey;
                }
            }
        }
    }
}

// One MiB of random bytes, in which about one byte in eight is a line feed, gives a great many
// short lines. The fixed seed matters for the result too: a random [S] line earlier in the junk
// would be found before the appended one.
TEST(IniText, LargeBinaryJunkIsParsed) {
    std::mt19937 random(7);
    std::string junk(1 << 20, '\0');
    for (char& c : junk) {
        c = static_cast<char>(random() % 8 == 0 ? '\n' : random() % 256);
    }
    // The leading line feed ends the last junk line, so that [S] stands at the start of its own
    // line.
    junk += "\n[S]\nk=found\n";
    EXPECT_EQ(ini_text::value(junk, "S", "k"), "found");
    EXPECT_FALSE(ini_text::sectionEntries(junk, "S").empty());
}

// ---------------------------------------------------------------------------------------------
// Writing

struct WriteCase {
    std::string name;
    std::optional<std::string> before;  // nullopt: no file yet
    // Section and key are the caller's spelling, which may differ from the file's in letter case
    // or surrounding blanks.
    std::string section;
    std::string key;
    std::string value;
    // The whole file after the write, byte for byte, line breaks included.
    std::string after;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.name;
}

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {
  protected:
    TempFolder dir;
};

TEST_P(IniWriteTest, ChangesOnlyTheKeyLineAndReadsBack) {
    const WriteCase& c = GetParam();
    const std::string path = dir.file("korvane.ini");
    if (c.before) {
        writeFile(path, *c.before);
    }
    IniFile(path).writeString(c.section, c.key, c.value);
    EXPECT_EQ(escaped(readBytes(path).value_or("<missing>")), escaped(c.after));
    // Reading uses the names as the row gives them, so trimming and letter case must agree between
    // writing and reading, and quotes added by the writer must be gone again.
    EXPECT_EQ(escaped(IniFile(path).readString(c.section, c.key)), escaped(c.value));
    EXPECT_EQ(snapshot(dir.path()).size(), 1U) << "a temporary file was left behind";
}

// A line the writer produces ends in CR LF, even in a file that uses LF. An existing key keeps the
// file's spelling but loses indentation and blanks around the equals sign: "  k = 1" becomes
// "k=2". A new key goes after the last key line of its section, ahead of the blank lines and
// comments leading to the next one. A last line without a break gets CR LF first, whereas a lone
// CR already counts as a break. Of equal sections or keys, only the first is changed.
std::vector<WriteCase> writeCases() {
    // A value with a blank, tab or form feed at an end, or enclosed in a pair of single or double
    // quotes, is wrapped in double quotes so that it reads back unchanged: "q" with its quotes is
    // stored as ""q"". A quote on one side only is stored bare, as are blanks inside a value. The
    // rows with NUL bytes need the s suffix, or the text would end at the first one.
    return {
        {"ReplaceKeepsSpellingAndOtherLines", "; top\r\n[S]\r\nPFAD = old \r\nx=1\r\n", "s", "pfad",
         "new", "; top\r\n[S]\r\nPFAD=new\r\nx=1\r\n"},
        {"ReplaceKeepsLfOfOtherLines", "[S]\nk=1\nj=2\n", "S", "k", "3", "[S]\nk=3\r\nj=2\n"},
        {"ReplaceIndentedLine", "[S]\r\n  k = 1\r\n", "S", "k", "2", "[S]\r\nk=2\r\n"},
        {"ReplaceKeyWithoutEquals", "[S]\r\nflag\r\n", "S", "flag", "1", "[S]\r\nflag=1\r\n"},
        {"ReplaceLastLineWithoutBreak", "[S]\r\nk=1", "S", "k", "2", "[S]\r\nk=2\r\n"},
        {"EmptyValueKeepsKey", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
        {"NewKeyBeforeBlankAndCommentSeparator", "[A]\r\na=1\r\n\r\n; next\r\n[B]\r\nb=1\r\n", "A",
         "n", "2", "[A]\r\na=1\r\nn=2\r\n\r\n; next\r\n[B]\r\nb=1\r\n"},
        {"NewKeyAfterKeyWithoutEquals", "[A]\nflag\n\n[B]\n", "A", "n", "2",
         "[A]\nflag\nn=2\r\n\n[B]\n"},
        {"NewKeyInEmptySection", "[A]\r\n\r\n[B]\r\n", "A", "n", "1", "[A]\r\nn=1\r\n\r\n[B]\r\n"},
        {"NewKeyInSectionAtEndWithoutBreak", "[A]\r\na=1", "A", "b", "2", "[A]\r\na=1\r\nb=2\r\n"},
        {"NewKeyAfterSectionLineWithoutBreak", "[A]", "A", "b", "2", "[A]\r\nb=2\r\n"},
        {"NewKeyIgnoresKeysBeforeFirstSection", "a=1\r\n[A]\r\n", "A", "a", "2",
         "a=1\r\n[A]\r\na=2\r\n"},
        {"NewSectionAtEnd", "[A]\na=1\n", "B", "b", "2", "[A]\na=1\n[B]\r\nb=2\r\n"},
        {"NewSectionAfterFileWithoutBreak", "[A]\na=1", "B", "b", "2",
         "[A]\na=1\r\n[B]\r\nb=2\r\n"},
        {"NewSectionAfterLoneCr", "[A]\na=1\r", "B", "b", "2", "[A]\na=1\r[B]\r\nb=2\r\n"},
        {"NewKeyAfterLoneCrLines", "[A]\ra=1\r[B]\r", "A", "b", "2", "[A]\ra=1\rb=2\r\n[B]\r"},
        {"NewSectionAfterBlankLines", "[A]\r\na=1\r\n\r\n", "B", "b", "2",
         "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"NewSectionInEmptyFile", "", "B", "b", "2", "[B]\r\nb=2\r\n"},
        {"NewSectionAfterByteOrderMarkOnly", "\xEF\xBB\xBF", "B", "b", "2",
         "\xEF\xBB\xBF[B]\r\nb=2\r\n"},
        {"ByteOrderMarkKept", "\xEF\xBB\xBF[A]\r\na=1\r\n", "a", "A", "2",
         "\xEF\xBB\xBF[A]\r\na=2\r\n"},
        {"NamesTrimmedOnWrite", std::nullopt, " B\t", "\tb ", "1", "[B]\r\nb=1\r\n"},
        {"FirstOfEqualSectionsReplaced", "[A]\na=1\n[a]\na=2\n", "A", "a", "3",
         "[A]\na=3\r\n[a]\na=2\n"},
        {"FirstOfEqualSectionsExtended", "[A]\na=1\n[a]\nb=2\n", "A", "b", "3",
         "[A]\na=1\nb=3\r\n[a]\nb=2\n"},
        {"FirstOfEqualKeysReplaced", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "3",
         "[A]\r\nk=3\r\nK=2\r\n"},
        {"UnknownLinesKeptByteForByte",
         "junk\0line\n[X]\r\nodd\0\xFFline\r\nx=a\rb\n  ; note \t\r\n[A]\r\na=1\r\n[Y]\n\n"s, "A",
         "a", "2",
         "junk\0line\n[X]\r\nodd\0\xFFline\r\nx=a\rb\n  ; note \t\r\n[A]\r\na=2\r\n[Y]\n\n"s},
        {"BlanksInsideStoredUnquoted", std::nullopt, "LastFile", "File",
         R"(C:\My Circuits\amp.cir)", "[LastFile]\r\nFile=C:\\My Circuits\\amp.cir\r\n"},
        {"LeadingBlankQuoted", std::nullopt, "S", "k", " lead", "[S]\r\nk=\" lead\"\r\n"},
        {"TrailingTabQuoted", std::nullopt, "S", "k", "trail\t", "[S]\r\nk=\"trail\t\"\r\n"},
        {"QuotedValueQuotedAgain", std::nullopt, "S", "k", "\"q\"", "[S]\r\nk=\"\"q\"\"\r\n"},
        {"LoneQuoteUnquoted", std::nullopt, "S", "k", "\"", "[S]\r\nk=\"\r\n"},
        {"QuoteAtStartOnlyUnquoted", std::nullopt, "S", "k", "\"a", "[S]\r\nk=\"a\r\n"},
        {"SingleQuotedValueQuoted", std::nullopt, "S", "k", "'q'", "[S]\r\nk=\"'q'\"\r\n"},
        {"FormFeedAtEndQuoted", std::nullopt, "S", "k", "f\f", "[S]\r\nk=\"f\f\"\r\n"},
        {"ValueLikeASectionStored", std::nullopt, "S", "k", "[T]", "[S]\r\nk=[T]\r\n"},
        {"LongValueStoredWhole", std::nullopt, "S", "k", std::string(5000, 'v'),
         "[S]\r\nk=" + std::string(5000, 'v') + "\r\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniWriteTest, ::testing::ValuesIn(writeCases()),
                         [](const auto& info) { return info.param.name; });

// One IniFile object serves all three writes, and each write has to keep the sections stored by
// the earlier ones. The sections end up in the order in which they were first written.
TEST_F(IniFileTest, ThreeWritesBuildTheSettingsFileFromNothing) {
    const IniFile settings(path);
    settings.writeString("SpicePfad", "Pfad", R"(C:\spice\spice3.exe)");
    settings.writeString("LastFile", "File", R"(C:\work\amp.cir)");
    settings.writeString("LastPlotFile", "File", R"(C:\work\amp.out)");
    EXPECT_EQ(readBytes(path),
              "[SpicePfad]\r\nPfad=C:\\spice\\spice3.exe\r\n[LastFile]\r\nFile=C:\\work\\amp."
              "cir\r\n[LastPlotFile]\r\nFile=C:\\work\\amp.out\r\n");
}

// Only the resulting bytes are compared, so the test allows both skipping the write and replacing
// the file with an identical one. The empty section at the end has to survive as well.
TEST_F(IniFileTest, RewritingTheSameValueLeavesTheFileAsItWas) {
    const std::string content = "[SpicePfad]\r\nPfad=C:\\spice\\spice3.exe\r\n[LastFile]\r\n";
    writeFile(path, content);
    IniFile(path).writeString("SpicePfad", "Pfad", R"(C:\spice\spice3.exe)");
    EXPECT_EQ(readBytes(path), content);
}

#ifndef _WIN32
// With the common umask of 022 a newly created file would get 0644, so 0640 shows whether the mode
// of the old file was carried over.
TEST_F(IniFileTest, ExistingFileKeepsItsPermissionBits) {
    writeFile(path, "[S]\r\nk=1\r\n");
    ::chmod(path.c_str(), 0640);
    IniFile(path).writeString("S", "k", "2");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, 0640U);
}

TEST_F(IniFileTest, NewFileGetsPermissionsFromTheUmask) {
    // A mode of 0666 with the bits of 027 removed gives 0640. The umask belongs to the whole
    // process, so it is put back before the assertions, which may return early.
    const mode_t previous = ::umask(027);
    IniFile(path).writeString("S", "k", "1");
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
}

struct LinkCase {
    const char* name;
    // Creates the link at `link` inside `folder` and returns the file it finally names.
    std::function<std::string(const std::string& folder, const std::string& link)> prepare;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) {
    return out << c.name;
}

class IniLinkTest : public ::testing::TestWithParam<LinkCase> {
  protected:
    TempFolder dir;
};

// The link's text is compared as stored, so a relative link must not come back as an absolute one.
// The value is read through the target as well as through the link, because replacing the link by
// a regular file would satisfy the second read alone.
TEST_P(IniLinkTest, WritesThroughTheLinkAndKeepsIt) {
    const std::string link = dir.file("korvane.ini");
    const std::string target = GetParam().prepare(dir.path().string(), link);
    const std::string linkText = fs::read_symlink(link).string();
    const auto before = snapshot(dir.path());

    IniFile(link).writeString("S", "k", "2");

    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), linkText);
    EXPECT_EQ(IniFile(target).readString("S", "k"), "2");
    EXPECT_EQ(IniFile(link).readString("S", "k"), "2");
    // Only the names are compared, since the target's content is meant to change.
    std::vector<std::string> namesBefore;
    std::vector<std::string> namesAfter;
    for (const auto& entry : before) {
        namesBefore.push_back(entry.first);
    }
    for (const auto& entry : snapshot(dir.path())) {
        namesAfter.push_back(entry.first);
    }
    // A dangling link's target is the one new name allowed.
    const std::string targetName = fs::path(target).lexically_relative(dir.path()).string();
    if (before.count(targetName) == 0) {
        namesBefore.push_back(targetName);
        // The names after the write come from a map and are therefore sorted, so an appended name
        // has to be moved to its place before the lists can be equal.
        std::sort(namesBefore.begin(), namesBefore.end());
    }
    EXPECT_EQ(namesAfter, namesBefore) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    IniFile, IniLinkTest,
    ::testing::Values(LinkCase{"RelativeLink",
                               [](const std::string& folder, const std::string& link) {
                                   fs::create_directory(folder + "/real");
                                   writeFile(folder + "/real/settings.ini", "[S]\r\nk=1\r\n");
                                   fs::create_symlink("real/settings.ini", link);
                                   return folder + "/real/settings.ini";
                               }},
                      LinkCase{"AbsoluteLink",
                               [](const std::string& folder, const std::string& link) {
                                   writeFile(folder + "/settings.ini", "[S]\r\nk=1\r\n");
                                   fs::create_symlink(folder + "/settings.ini", link);
                                   return folder + "/settings.ini";
                               }},
                      LinkCase{"ChainOfLinks",
                               [](const std::string& folder, const std::string& link) {
                                   fs::create_directory(folder + "/a");
                                   fs::create_directory(folder + "/b");
                                   writeFile(folder + "/b/settings.ini", "[S]\r\nk=1\r\n");
                                   // A relative link counts from the folder that holds it. This
                                   // one leads from a/ to b/settings.ini; resolved from the top
                                   // folder instead, it would point outside the temporary folder.
                                   fs::create_symlink("../b/settings.ini",
                                                      folder + "/a/middle.ini");
                                   fs::create_symlink("a/middle.ini", link);
                                   return folder + "/b/settings.ini";
                               }},
                      LinkCase{"DanglingLink",
                               [](const std::string& folder, const std::string& link) {
                                   // The target is deliberately not created: the write has to
                                   // create later.ini behind the link and leave the link in place.
                                   fs::create_symlink("later.ini", link);
                                   return folder + "/later.ini";
                               }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// ---------------------------------------------------------------------------------------------
// Write failures

const std::string kOldContent = "[S]\r\nk=old\r\n";

struct FailureCase {
    const char* name;
    // Prepares the folder and returns the path to write to.
    std::function<std::string(const TempFolder& dir)> prepare;
    // Rows that fail because of the path keep these three defaults; rows that fail because of a
    // name or the value set all of them.
    std::string section = "S";
    std::string key = "k";
    std::string value = "new";
};

std::string existingFile(const TempFolder& dir) {
    writeFile(dir.file("korvane.ini"), kOldContent);
    return dir.file("korvane.ini");
}

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class IniWriteFailureTest : public ::testing::TestWithParam<FailureCase> {
  protected:
    TempFolder dir;
};

// The snapshot is taken after the preparation, so the row's own files form the baseline. Comparing
// it afterwards catches changed content, a left-over temporary file and a folder created on the
// way. Permission bits are not part of it. An exception of another type leaves the body and is
// reported by GoogleTest as a failure.
TEST_P(IniWriteFailureTest, ThrowsTheUserMessageAndChangesNothing) {
    const std::string path = GetParam().prepare(dir);
    const auto before = snapshot(dir.path());
    try {
        IniFile(path).writeString(GetParam().section, GetParam().key, GetParam().value);
        ADD_FAILURE() << "the write was not refused";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(std::string(error.what()), expectedMessage(path));
        EXPECT_EQ(error.filePath(), path);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

// The path rows need a file that cannot be reached or must not be replaced. The text rows hold
// input that the line format cannot carry: the value "a\nb" would become the line "k=a" followed
// by a stray line "b", and a lone CR ends a line just as well. The key "a=b" with the value "v"
// would give "a=b=v", which reads as key "a" with the value "b=v".
std::vector<FailureCase> failureCases() {
    return {
        FailureCase{"FolderMissing",
                    [](const TempFolder& d) { return d.file("missing/korvane.ini"); }},
        FailureCase{"FolderIsARegularFile",
                    [](const TempFolder& d) {
                        writeFile(d.file("plain"), "x");
                        return d.file("plain/korvane.ini");
                    }},
        FailureCase{"TargetIsAFolder",
                    [](const TempFolder& d) {
                        fs::create_directory(d.file("korvane.ini"));
                        // The inner file lets the snapshot show that the folder kept its content.
                        writeFile(d.file("korvane.ini/inner"), kOldContent);
                        return d.file("korvane.ini");
                    }},
        FailureCase{"ReadOnlyFile",
                    [](const TempFolder& d) {
                        const std::string path = existingFile(d);
                        // On POSIX, renaming another file over this one needs rights to the folder
                        // only, so the refusal has to come from the file's own permission bits.
                        // Read permission stays so that snapshot() can still compare the content.
                        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
                        return path;
                    }},
#ifndef _WIN32
        FailureCase{"LinkToReadOnlyFile",
                    [](const TempFolder& d) {
                        const std::string path = existingFile(d);
                        fs::permissions(path, fs::perms::owner_read);
                        fs::create_symlink("korvane.ini", d.file("link.ini"));
                        return d.file("link.ini");
                    }},
        FailureCase{"LinkLoop",
                    [](const TempFolder& d) {
                        // The two links name each other, so following them never reaches a file.
                        // snapshot() records the text of a link without following it and can
                        // therefore describe this folder.
                        fs::create_symlink("b.ini", d.file("a.ini"));
                        fs::create_symlink("a.ini", d.file("b.ini"));
                        return d.file("a.ini");
                    }},
#endif
        // Only the profile functions can read and write such a file.
        FailureCase{"Utf16File",
                    [](const TempFolder& d) {
                        // The text [S], k=x in UTF-16 with its byte order mark, each character
                        // followed by a zero byte. The s suffix is needed to keep what comes after
                        // the first zero.
                        writeFile(d.file("korvane.ini"),
                                  "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0x\0\r\0\n\0"s);
                        return d.file("korvane.ini");
                    }},
        FailureCase{"ValueWithLineFeed", existingFile, "S", "k", "a\nb"},
        FailureCase{"ValueWithCarriageReturn", existingFile, "S", "k", "a\rb"},
        FailureCase{"ValueWithCrLfAtEnd", existingFile, "S", "k", "a\r\n"},
        FailureCase{"ValueWithNul", existingFile, "S", "k", "a\0b"s},
        FailureCase{"ValueWithLineFeedIntoNewFile",
                    [](const TempFolder& d) { return d.file("korvane.ini"); }, "S", "k", "a\nb"},
        FailureCase{"KeyWithLineFeed", existingFile, "S", "k\nx", "v"},
        FailureCase{"SectionWithNul", existingFile, "S\0"s, "k", "v"},
        FailureCase{"SectionWithCarriageReturn", existingFile, "S\r", "k", "v"},
        // Keys that could never be found again.
        FailureCase{"KeyWithEquals", existingFile, "S", "a=b", "v"},
        FailureCase{"BlankKey", existingFile, "S", " \t", "v"},
        FailureCase{"KeyLikeAComment", existingFile, "S", ";k", "v"},
        FailureCase{"KeyLikeASection", existingFile, "S", "[k]", "v"}};
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniWriteFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// The file itself stays writable, but no new entry can be made beside it. The write has to be
// refused even so, rather than fall back to overwriting the file in place.
TEST_F(IniFileTest, ReadOnlyFolderIsRefused) {
    writeFile(path, kOldContent);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const int result = testing::runUnprivileged(dir.path(), [this] {
        try {
            IniFile(path).writeString("S", "k", "new");
            return 1;
        } catch (const SettingsWriteError& error) {
            return std::string(error.what()) == expectedMessage(path) ? 0 : 2;
        }
    });
    EXPECT_EQ(result, 0) << "1: not refused, 2: wrong message; "
                         << testing::unprivilegedFailure(result);
    // Entries cannot be deleted from a folder without write permission, so the owner's rights are
    // restored before the test ends. The check above is an EXPECT and not an ASSERT so that this
    // line is reached after a failure too.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(snapshot(dir.path()),
              (std::map<std::string, std::string>{{"korvane.ini", kOldContent}}));
}

// A full disk, made real for any user by a file-size limit in a child process.
TEST_F(IniFileTest, FailedWriteOfTheContentKeepsTheOldFile) {
    writeFile(path, kOldContent);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit(). Returning or throwing from here would run the
    // fixture's destructors and the remaining tests in a second process sharing the parent's
    // folder. The signal has to be ignored because by default SIGXFSZ kills the process; ignored,
    // it lets the write fail with an error instead.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit of 1024 bytes lies well above the 12 bytes of the old file and well below the
        // 10009 bytes of the new content, so the failure comes while content is being written. It
        // applies to the child only.
        const rlimit limit{1024, 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(4);
        }
        try {
            IniFile(path).writeString("S", "k", std::string(10000, 'x'));
            ::_exit(1);
        } catch (const SettingsWriteError& error) {
            ::_exit(std::string(error.what()) == expectedMessage(path) ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: not refused, 2: wrong message, 3: other exception, 4: no size limit";
    EXPECT_EQ(snapshot(dir.path()),
              (std::map<std::string, std::string>{{"korvane.ini", kOldContent}}));
}
#endif

// ---------------------------------------------------------------------------------------------
// The settings layer both programs use

struct SettingCase {
    const char* name;
    std::optional<std::string> content;  // nullopt: no settings file
    std::string section;
    std::string key;
    std::string expected;
    // The lines expected in the scratch list after the call, as key=value with the key spelled as
    // in the file.
    std::vector<std::string> scratch;
};

std::ostream& operator<<(std::ostream& out, const SettingCase& c) {
    return out << c.name;
}

class ReadSettingTest : public ::testing::TestWithParam<SettingCase> {
  protected:
    TempFolder dir;
};

// The list starts with a stale line that must be gone in each case, even when there is no settings
// file. The folder name carries its trailing slash because the file name is appended to it
// directly.
TEST_P(ReadSettingTest, CopiesTheSectionAndPicksTheValue) {
    const SettingCase& c = GetParam();
    const std::string programDir = dir.path().string() + "/";
    if (c.content) {
        writeFile(programDir + "korvane.ini", *c.content);
    }
    ScratchList scratch = {"left over"};
    EXPECT_EQ(readSetting(scratch, programDir, c.section, c.key), c.expected);
    EXPECT_EQ(scratch, c.scratch);
}

// Entries with an empty value leave no line in the scratch list, and blanks around the equals sign
// are dropped: "File = C:\a.cir " is copied as "File=C:\a.cir". In
// KeyWithoutEqualsHidesALaterValue the bare "Pfad" comes first and claims the name, so the path
// stored under "pfad" is neither returned nor copied.
INSTANTIATE_TEST_SUITE_P(
    Settings, ReadSettingTest,
    ::testing::Values(
        SettingCase{
            "LetterCaseIgnored", "[spicepfad]\npfad=X", "SpicePfad", "Pfad", "X", {"pfad=X"}},
        SettingCase{"EmptyValuesGetNoLine",
                    "[LastFile]\r\nEmpty=\r\nflag\r\nFile = C:\\a.cir \r\nOther=\"\"\r\nx=1\r\n",
                    "LastFile",
                    "file",
                    "C:\\a.cir",
                    {"File=C:\\a.cir", "x=1"}},
        SettingCase{
            "EmptyValueReadsEmpty", "[SpicePfad]\r\nPfad=\r\n", "SpicePfad", "Pfad", "", {}},
        SettingCase{"OtherSectionNotCopied",
                    "[LastFile]\r\nFile=a\r\n[LastPlotFile]\r\nFile=b\r\n",
                    "LastPlotFile",
                    "File",
                    "b",
                    {"File=b"}},
        SettingCase{
            "MissingKey", "[SpicePfad]\r\nOther=1\r\n", "SpicePfad", "Pfad", "", {"Other=1"}},
        SettingCase{"KeyWithoutEqualsHidesALaterValue",
                    "[SpicePfad]\r\nPfad\r\npfad=C:\\spice3.exe\r\n",
                    "SpicePfad",
                    "Pfad",
                    "",
                    {}},
        SettingCase{"MissingFile", std::nullopt, "SpicePfad", "Pfad", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Comparing literal bytes pins the section and key names behind the constants. A round trip alone
// would still pass if a name changed, although settings files already on disk would no longer be
// understood.
TEST_F(IniFileTest, WriteSettingCreatesTheFileTheReaderFinds) {
    const std::string programDir = dir.path().string() + "/";
    writeSetting(programDir, kSimulatorSection, kSimulatorKey, "/opt/spice/bin/spice3");
    EXPECT_EQ(readBytes(settingsFilePath(programDir)),
              "[SpicePfad]\r\nPfad=/opt/spice/bin/spice3\r\n");
    ScratchList scratch;
    EXPECT_EQ(readSetting(scratch, programDir, kSimulatorSection, kSimulatorKey),
              "/opt/spice/bin/spice3");
}

// The folder is never created, and the write must not create it. The message has to name the full
// path of the settings file, not just the folder that was passed in.
TEST_F(IniFileTest, WriteSettingIntoMissingFolderThrows) {
    const std::string programDir = dir.path().string() + "/gone/";
    try {
        writeSetting(programDir, kLastFileSection, kFileKey, "a.cir");
        ADD_FAILURE() << "the write was not refused";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(std::string(error.what()), expectedMessage(programDir + "korvane.ini"));
    }
}

}  // namespace
}  // namespace korvane
