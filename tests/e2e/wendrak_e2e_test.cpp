// The built plotter on the rawfile of a real run: it scans the file and remembers it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shared/ini_file.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using korvane::testing::ChildProcess;

namespace {

class InstalledPlotter : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = temp_.path();
        fs::create_directories(root_ / "program");
        for (const char* program : {"wendrak", "spice3"}) {
            fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / program, root_ / "program" / program);
        }
        settings_ = (root_ / "program" / "korvane.ini").string();
        korvane::IniFile(settings_).writeString("SpicePfad", "Pfad",
                                                (root_ / "program" / "spice3").string());
    }
    // A batch run of the RC example writing `rawfile`.
    void simulate(const fs::path& rawfile) const {
        ChildProcess simulator((root_ / "program" / "spice3").string(),
                               {std::string(KORVANE_PROGRAM_DIR) + "examples/rc_lowpass.cir", "-b",
                                "-r", rawfile.string(), "-o", (root_ / "run.log").string()});
        for (int i = 0; i < 600 && simulator.running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(simulator.running());
        ASSERT_TRUE(fs::exists(rawfile));
    }

    // The plot file the plotter stored once it has scanned it; empty after a minute.
    std::string rememberedPlotFile() const {
        std::string remembered;
        for (int i = 0; i < 600 && remembered.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            remembered = korvane::IniFile(settings_).readString("LastPlotFile", "File");
        }
        return remembered;
    }

    korvane::testing::TempFolder temp_{"wendrak-e2e-"};
    fs::path root_;
    std::string settings_;
};

TEST_F(InstalledPlotter, RemembersTheRawfileOfARealRunAfterScanningIt) {
    const fs::path rawfile = root_ / "runs with blanks" / "rc_lowpass.out";
    fs::create_directories(rawfile.parent_path());
    ASSERT_NO_FATAL_FAILURE(simulate(rawfile));

    ChildProcess plotter((root_ / "program" / "wendrak").string(), {rawfile.string()},
                         {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(plotter.started());
    const std::string remembered = rememberedPlotFile();
    EXPECT_EQ(remembered, rawfile.string());
    EXPECT_TRUE(plotter.running());
}

TEST_F(InstalledPlotter, RelativeRawfileMeansTheFolderItWasStartedIn) {
    const fs::path rawfile = root_ / "runs" / "rc_lowpass.out";
    fs::create_directories(rawfile.parent_path());
    ASSERT_NO_FATAL_FAILURE(simulate(rawfile));

    ChildProcess plotter((root_ / "program" / "wendrak").string(), {"runs/rc_lowpass.out"},
                         {"QT_QPA_PLATFORM=offscreen"}, root_.string());
    ASSERT_TRUE(plotter.started());
    const std::string remembered = rememberedPlotFile();
    // Stored, shown and named in the scripts as the absolute path: the simulator runs in
    // the program folder.
    EXPECT_EQ(remembered, rawfile.string());
    EXPECT_TRUE(plotter.running());
}

}  // namespace
