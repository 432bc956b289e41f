// The real plotter form with a program folder that is not the user's alone (writable by its
// group): settings, scripts, export and workbook go to the user's own folders, and the
// simulator and the spreadsheet are pointed there. Program starts and automation are
// recorded; the real ones are tested in the package and spreadsheet tests, but for a failing
// export, where the real simulator adapter says why.
#include <sys/mount.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "plotter/main_form.h"
#include "shared/ini_file.h"
#include "support/qt_test_main.h"
#include "support/rawfile_text.h"
#include "support/recording_fakes.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotterContext;
using korvane::plotter::TForm1;
using namespace korvane::testing;
namespace fs = std::filesystem;

namespace {

// A shared program folder and a user whose folders lie in a temporary home.
struct SharedInstall {
    TempFolder root;
    std::string programDir = (root.path() / "program").string() + "/";
    std::string home = (root.path() / "home").string() + "/";
    std::string runtime = (root.path() / "run").string() + "/";
    std::string scratchDir = runtime + "korvane/";
    std::string cache = (root.path() / "cache").string() + "/";
    std::string exportDir = cache + "korvane/plots/";
    std::string settingsFile = home + ".config/korvane/korvane.ini";
    ScopedVariable homeVariable{"HOME", home};
    ScopedVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime};
    ScopedVariable configVariable{"XDG_CONFIG_HOME", ""};
    ScopedVariable cacheVariable{"XDG_CACHE_HOME", cache};
    RecordingStarter recordingStarter;
    korvane::ProgramStarter* starter = &recordingStarter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingAutomation automation;
    RecordingHelp help;
    std::unique_ptr<TForm1> form;

    SharedInstall() {
        fs::create_directories(programDir);
        fs::create_directories(home);
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        writeFile(programDir + "Quillet.XLS", std::string("workbook\0v2", 11));
        writeFile(programDir + "run.out", rawfileText(3, 3));
        ::chmod(programDir.c_str(), 0775);
    }

    TForm1& started(const std::string& spicePath = {}) {
        fs::create_directories(home + ".config/korvane");
        korvane::IniFile(settingsFile)
            .writeString("SpicePfad", "Pfad",
                         spicePath.empty() ? programDir + "spice3" : spicePath);
        form = std::make_unique<TForm1>(PlotterContext{programDir + "wendrak",
                                                       {programDir + "run.out"},
                                                       *starter,
                                                       dialogs,
                                                       application,
                                                       automation,
                                                       help,
                                                       [] { return std::string("."); }});
        form->go();
        form->findChild<QCheckBox*>("CheckBox2")->setChecked(true);
        return *form;
    }
    // "plot EXCEL" goes on off the window's thread: the click waits for its end.
    void click(const char* name) const {
        QTest::mouseClick(form->findChild<QPushButton*>(name), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !form->plotExcelRunning(); }, 30000));
    }
};

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

class PlotterFoldersTest : public QObject {
    Q_OBJECT

  private slots:
    void plotsGoToTheUsersPrivateFolder_data();
    void plotsGoToTheUsersPrivateFolder();
    void workbookCopyFollowsTheInstalledOne();
    void scratchFolderOthersMayEnterIsRefused();
    void failedExportIsToldAtOnceWithoutTheSpreadsheet_data();
    void failedExportIsToldAtOnceWithoutTheSpreadsheet();
};

void PlotterFoldersTest::plotsGoToTheUsersPrivateFolder_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("script");
    QTest::newRow("plot SPICE") << "plot_sp_button"
                                << "Wendrak_In.inp";
    QTest::newRow("plot EXCEL") << "plot_ex_button"
                                << "ExcelPlot.inp";
}

void PlotterFoldersTest::plotsGoToTheUsersPrivateFolder() {
    QFETCH(QString, button);
    QFETCH(QString, script);
    SharedInstall install;
    TForm1& form = install.started();
    QVERIFY(form.state().Folders.apart);
    install.click(button.toUtf8().constData());

    QVERIFY2(install.dialogs.messages.empty() && install.dialogs.errorReports.empty(),
             install.dialogs.errorReports.empty() ? "a message"
                                                  : install.dialogs.errorReports[0].text.c_str());
    // The plot script stays in the runtime folder; an export, which may be large, goes to disk.
    const bool exporting = button == "plot_ex_button";
    const std::string folder = exporting ? install.exportDir : install.scratchDir;
    QCOMPARE(modeOf(folder.substr(0, folder.size() - 1)), mode_t{0700});
    QVERIFY(readFile(folder + script.toStdString()).find("v1") != std::string::npos);
    QVERIFY(!fs::exists(install.programDir + script.toStdString()));
    QCOMPARE(install.recordingStarter.starts.size(), std::size_t{1});
    QCOMPARE(install.recordingStarter.starts[0].dir, folder);
    QCOMPARE(install.recordingStarter.starts[0].arguments,
             std::vector<std::string>{script.toStdString()});
    QCOMPARE(korvane::IniFile(install.settingsFile).readString("LastPlotFile", "File"),
             install.programDir + "run.out");
    QVERIFY(!fs::exists(install.programDir + "korvane.ini"));
    if (exporting) {
        QCOMPARE(readFile(install.exportDir + "Quillet.XLS"), std::string("workbook\0v2", 11));
        QVERIFY(std::find(install.automation.calls.begin(), install.automation.calls.end(),
                          "Open " + install.exportDir + "Quillet.XLS") !=
                install.automation.calls.end());
        QVERIFY(!fs::exists(install.scratchDir + "Quillet.XLS"));
    }
}

void PlotterFoldersTest::workbookCopyFollowsTheInstalledOne() {
    SharedInstall install;
    install.started();
    install.click("plot_ex_button");
    const std::string copy = install.exportDir + "Quillet.XLS";
    QCOMPARE(readFile(copy), std::string("workbook\0v2", 11));

    // The user's own copy, newer than the installed one, is kept ...
    writeFile(copy, "the user's own");
    install.click("plot_ex_button");
    QCOMPARE(readFile(copy), std::string("the user's own"));

    // ... until an update installs a newer workbook.
    fs::last_write_time(copy, fs::last_write_time(copy) - std::chrono::hours(1));
    install.click("plot_ex_button");
    QCOMPARE(readFile(copy), std::string("workbook\0v2", 11));
    QVERIFY(install.dialogs.errorReports.empty());
}

void PlotterFoldersTest::scratchFolderOthersMayEnterIsRefused() {
    SharedInstall install;
    fs::create_directories(install.scratchDir);
    ::chmod(install.scratchDir.c_str(), 0755);
    install.started();
    install.click("plot_sp_button");

    QCOMPARE(install.dialogs.errorReports.size(), std::size_t{1});
    QCOMPARE(install.dialogs.errorReports[0].text,
             "nach " + install.scratchDir + " kann nicht geschrieben werden.");
    QVERIFY(install.recordingStarter.starts.empty());
    QVERIFY(!fs::exists(install.scratchDir + "Wendrak_In.inp"));
    QCOMPARE(modeOf(install.scratchDir), mode_t{0755});
}

void PlotterFoldersTest::failedExportIsToldAtOnceWithoutTheSpreadsheet_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in the export's way") << false << "sp_plot.plt";
    QTest::newRow("a full disk") << true << "No space left on device";
}

// The real adapter cannot write the export, in a folder in its way or on a full disk (a small
// file system of the test's own, which only root may mount): its own words are shown at once,
// and the spreadsheet is never asked for. An older export left in the runtime folder is
// cleared, since that folder is memory.
void PlotterFoldersTest::failedExportIsToldAtOnceWithoutTheSpreadsheet() {
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    SharedInstall install;
    korvane::SystemProgramStarter system;
    install.starter = &system;
    fs::create_directories(install.exportDir);
    struct Unmount {
        std::string dir;
        ~Unmount() {
            if (!dir.empty()) {
                ::umount2(dir.c_str(), MNT_DETACH);
            }
        }
    } unmount;
    if (fullDisk) {
        if (::mount("korvane-test", install.exportDir.c_str(), "tmpfs", 0, "size=16k,mode=0700") !=
            0) {
            QSKIP("mounting a small file system needs root");
        }
        unmount.dir = install.exportDir;
        // A rawfile of 20000 points, whose export needs far more than 16 KiB.
        std::string rawfile = rawfileText(3, 3, 20000);
        rawfile.resize(rawfile.size() - 64);
        rawfile += std::string(std::size_t{20000} * 3 * 8, '\0');
        writeFile(install.programDir + "run.out", rawfile);
    } else {
        fs::create_directories(install.exportDir + "sp_plot.plt/in the way");
    }
    ::chmod(install.exportDir.c_str(), 0700);
    fs::create_directories(install.scratchDir);
    ::chmod(install.scratchDir.c_str(), 0700);
    writeFile(install.scratchDir + "sp_plot.plt", "an export of an earlier version");
    install.started(KORVANE_PROGRAM_DIR "spice3");
    install.click("plot_ex_button");

    QVERIFY2(
        install.dialogs.errorReports.empty(),
        install.dialogs.errorReports.empty() ? "" : install.dialogs.errorReports[0].text.c_str());
    QCOMPARE(install.dialogs.messages.size(), std::size_t{1});
    const std::string text = install.dialogs.messages[0].text;
    QVERIFY2(text.starts_with("The export for the spreadsheet failed:\r\rspice3: ") &&
                 text.find(reason.toStdString()) != std::string::npos,
             text.c_str());
    QVERIFY(install.automation.calls.empty());
    QVERIFY(!fs::exists(install.scratchDir + "sp_plot.plt"));
}

KORVANE_QTEST_MAIN(PlotterFoldersTest)
#include "plotter_folders_test.moc"
