// Where a press's scripts and the export's companions land, on real folders.
#include "plotter/script_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace fs = std::filesystem;
using korvane::UserFolders;
using korvane::plotter::ScriptFiles;
using korvane::testing::readFile;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

namespace {

const std::vector<std::string> kScript = {"Save Output for EXCEL", "load \"amp.out\""};
const std::string kScriptText = "Save Output for EXCEL\r\nload \"amp.out\"\r\n";

unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777U : 0U;
}

// A folder there before, as the form would have made it: the user's alone.
void makeOwnFolder(const std::string& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
}

// The folders as the form finds them: the program folder alone, or the user's own.
struct FolderCase {
    const char* name;
    bool apart;
    // The user's scratch and export folders are one (no runtime folder).
    bool oneFolder;
};

class ScriptFilesTest : public ::testing::TestWithParam<FolderCase> {
  protected:
    ScriptFilesTest() {
        const FolderCase& c = GetParam();
        programDir_ = temp_.file("program") + "/";
        writeFile(programDir_ + "Quillet.XLS", "workbook");
        if (c.apart) {
            folders_.scratchDir = temp_.file("runtime/korvane") + "/";
            folders_.exportDir =
                c.oneFolder ? folders_.scratchDir : temp_.file("cache/korvane/plots") + "/";
        } else {
            folders_.scratchDir = programDir_;
            folders_.exportDir = programDir_;
        }
        folders_.apart = c.apart;
    }

    TempFolder temp_{"script-files-"};
    std::string programDir_;
    UserFolders folders_;
    ScriptFiles files_{folders_, programDir_};
};

TEST_P(ScriptFilesTest, PlotScriptGoesToTheScratchFolder) {
    files_.writePlotScript({"Plot Output", "plot v(out) "});
    EXPECT_EQ(readFile(folders_.scratchDir + "Wendrak_In.inp"), "Plot Output\r\nplot v(out) \r\n");
    if (GetParam().apart) {
        EXPECT_EQ(modeOf(folders_.scratchDir), 0700U);
    }
}

TEST_P(ScriptFilesTest, ExportComesWithItsNoteAndTheWorkbookBesideIt) {
    const FolderCase& c = GetParam();
    // What an earlier version left in the scratch folder, where an export no longer goes.
    makeOwnFolder(folders_.scratchDir);
    for (const char* name : {"ExcelPlot.inp", "Quillet.XLS", "sp_plot.plt"}) {
        writeFile(folders_.scratchDir + name, "earlier");
    }
    files_.writeExport(kScript, "amp.out", "Transient Analysis");

    EXPECT_EQ(readFile(folders_.exportDir + "ExcelPlot.inp"), kScriptText);
    EXPECT_EQ(readFile(folders_.exportDir + "sp_plot.plt.source"),
              "amp.out\r\nTransient Analysis\r\n");
    EXPECT_EQ(files_.workbookPath(), folders_.exportDir + "Quillet.XLS");
    if (!c.apart) {
        // The program folder's own workbook and files are the export's: nothing is removed.
        EXPECT_EQ(readFile(programDir_ + "Quillet.XLS"), "earlier");
        EXPECT_EQ(readFile(programDir_ + "sp_plot.plt"), "earlier");
        return;
    }
    EXPECT_EQ(modeOf(folders_.exportDir), 0700U);
    if (c.oneFolder) {
        // The workbook the user has there is newer than the installed one and stays; the
        // export just written is not taken for a leftover.
        EXPECT_EQ(readFile(files_.workbookPath()), "earlier");
        EXPECT_EQ(readFile(folders_.scratchDir + "sp_plot.plt"), "earlier");
    } else {
        EXPECT_EQ(readFile(files_.workbookPath()), "workbook");
        for (const char* name : {"ExcelPlot.inp", "Quillet.XLS", "sp_plot.plt"}) {
            EXPECT_FALSE(fs::exists(folders_.scratchDir + name)) << name;
        }
    }
}

TEST_P(ScriptFilesTest, NoteThatCannotBeWrittenLeavesTheExportWhole) {
    const std::string note = folders_.exportDir + "sp_plot.plt.source";
    // An empty folder in the note's place takes no file, but goes as an old note would.
    makeOwnFolder(folders_.exportDir);
    fs::create_directories(note);
    EXPECT_NO_THROW(files_.writeExport(kScript, "amp.out", "Transient Analysis"));
    EXPECT_FALSE(fs::exists(note));
    // One that cannot be removed either is passed over.
    writeFile(note + "/in the way", "x");
    EXPECT_NO_THROW(files_.writeExport(kScript, "amp.out", "AC Analysis"));
    EXPECT_TRUE(fs::is_directory(note));
    EXPECT_EQ(readFile(folders_.exportDir + "ExcelPlot.inp"), kScriptText);
}

INSTANTIATE_TEST_SUITE_P(Folders, ScriptFilesTest,
                         ::testing::Values(FolderCase{"ProgramFolder", false, false},
                                           FolderCase{"UsersMemoryAndDisk", true, false},
                                           FolderCase{"UsersOneFolder", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
