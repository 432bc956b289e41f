// The small system queries: the program's own path, the user's decimal separator (changed
// for real in the user's regional settings of the Wine prefix, and put back), and help.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/user_locale.h"
#include "platform/win32/win_help.h"
#include "shared/executable_path.h"
#include "shared/path_rules.h"
#include "support/temp_folder.h"

namespace korvane {
namespace {

TEST(ExecutablePath, IsTheRunningProgramInWindowsStyle) {
    const std::string path = executablePath();
    EXPECT_EQ(fileNamePart(path, PathStyle::Windows), "platform_tests.exe");
    const std::string folder = directoryPart(path, PathStyle::Windows);
    // A drive, a colon and a backslash are the least a folder can have here; a shorter text ends
    // the test before substr and back read from it.
    ASSERT_GE(folder.size(), 3U);
    EXPECT_EQ(folder.substr(1, 2), ":\\") << path;
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(std::filesystem::exists(path));
}

// The user's setting, restored whatever the test does.
class DecimalSetting {
  public:
    // The old value has to be read before set changes it, so the object is made first.
    DecimalSetting() { GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old_, sizeof old_); }
    ~DecimalSetting() { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old_); }
    // A copy would write the old value back a second time, perhaps over a later change.
    DecimalSetting(const DecimalSetting&) = delete;
    DecimalSetting& operator=(const DecimalSetting&) = delete;
    bool set(const char* value) {
        return SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, value) != 0;
    }

  private:
    char old_[8] = {};
};

struct SeparatorCase {
    const char* setting;
    const char* expected;
};

class DecimalSeparatorTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(DecimalSeparatorTest, IsTheFirstCharacterOfTheUsersSetting) {
    DecimalSetting setting;
    // If the change fails, the test returns here and the destructor still puts the old value back.
    ASSERT_TRUE(setting.set(GetParam().setting));
    EXPECT_EQ(userDecimalSeparator(), GetParam().expected);
}

// Only "::" tells the first character from the whole setting: it must give ":".
INSTANTIATE_TEST_SUITE_P(UserLocale, DecimalSeparatorTest,
                         ::testing::Values(SeparatorCase{",", ","}, SeparatorCase{".", "."},
                                           SeparatorCase{"::", ":"}));

TEST(WinHelp, MissingHelpFileIsReportedNotShown) {
    testing::TempFolder folder;
    const std::string helpFile = (folder.path() / "KORVANE.hlp").string();
    std::vector<std::string> reported;
    win32::WinHelpViewer help([&](const std::string& text) { reported.push_back(text); });
    // Nothing has created the help file in the fresh folder, so the call must end in the callback,
    // with one text that names the full path.
    help.showTopic(helpFile, 110);
    EXPECT_EQ(reported, std::vector<std::string>{"Help file " + helpFile + " not found"});
}

}  // namespace
}  // namespace korvane
