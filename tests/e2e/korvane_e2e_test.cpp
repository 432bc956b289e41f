// The built launcher with the real adapter and the real ngspice: a deck given on the
// command line is simulated, and the results land next to it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "shared/ini_file.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using korvane::testing::ChildProcess;
using korvane::testing::readFile;

namespace {

const std::vector<std::string> kOffscreen{"QT_QPA_PLATFORM=offscreen"};

bool waitFor(const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// A program folder of the test's own: the launcher and the adapter copied into it, so the
// settings file written is the test's and not the build's.
class InstalledLauncher : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = temp_.path();
        programDir_ = root_ / "program";
        fs::create_directories(programDir_);
        for (const char* program : {"korvane", "spice3"}) {
            fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / program, programDir_ / program);
        }
    }

    std::string setting(const char* section, const char* key) const {
        return korvane::IniFile((programDir_ / "korvane.ini").string()).readString(section, key);
    }

    korvane::testing::TempFolder temp_{"korvane-e2e-"};
    fs::path root_;
    fs::path programDir_;
};

TEST_F(InstalledLauncher, DeckOnTheCommandLineIsSimulatedNextToItself) {
    const fs::path deckDir = root_ / "my circuits";
    fs::create_directories(deckDir);
    const fs::path deck = deckDir / "rc_lowpass.cir";
    fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / "examples" / "rc_lowpass.cir", deck);

    ChildProcess launcher((programDir_ / "korvane").string(), {deck.string()}, kOffscreen);
    ASSERT_TRUE(launcher.started());
    const fs::path rawfile = deckDir / "rc_lowpass.out";
    const fs::path log = deckDir / "rc_lowpass.log";
    ASSERT_TRUE(waitFor([&] {
        return readFile(rawfile).find("Binary:") != std::string::npos ||
               readFile(rawfile).find("Values:") != std::string::npos;
    })) << "no rawfile at "
        << rawfile;
    EXPECT_TRUE(waitFor([&] { return fs::exists(log) && fs::file_size(log) > 0; }));
    const std::string header = readFile(rawfile);
    EXPECT_EQ(header.rfind("Title:", 0), 0U);
    EXPECT_NE(header.find("v(out)"), std::string::npos);
    EXPECT_TRUE(launcher.running()) << "the launcher stays open after starting the run";

    EXPECT_EQ(setting("SpicePfad", "Pfad"), (programDir_ / "spice3").string());
    EXPECT_EQ(setting("LastFile", "File"), deck.string());
}

// Started elsewhere than in the program folder or the deck's folder, with the deck named
// relative to where it was started, as a user types it in a terminal.
TEST_F(InstalledLauncher, RelativeDeckMeansTheFolderItWasStartedIn) {
    const fs::path deckDir = root_ / "my circuits";
    fs::create_directories(deckDir);
    const fs::path deck = deckDir / "rc_lowpass.cir";
    fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / "examples" / "rc_lowpass.cir", deck);

    ChildProcess launcher((programDir_ / "korvane").string(), {"my", "circuits/rc_lowpass.cir"},
                          kOffscreen, root_.string());
    ASSERT_TRUE(launcher.started());
    const fs::path rawfile = deckDir / "rc_lowpass.out";
    EXPECT_TRUE(waitFor([&] { return readFile(rawfile).find("v(out)") != std::string::npos; }))
        << "no rawfile at " << rawfile;
    EXPECT_TRUE(waitFor([&] { return fs::exists(deckDir / "rc_lowpass.log"); }));
    EXPECT_EQ(setting("LastFile", "File"), deck.string());
    EXPECT_FALSE(fs::exists(programDir_ / "rc_lowpass.log"));
}

TEST_F(InstalledLauncher, FirstStartStoresTheSimulatorBesideItWithoutAsking) {
    ChildProcess launcher((programDir_ / "korvane").string(), {}, kOffscreen);
    ASSERT_TRUE(launcher.started());
    EXPECT_TRUE(waitFor([&] { return !setting("SpicePfad", "Pfad").empty(); }));
    EXPECT_EQ(setting("SpicePfad", "Pfad"), (programDir_ / "spice3").string());
    // It now waits in the new-file dialog, since no deck is stored.
    EXPECT_TRUE(launcher.running());
}

}  // namespace
