// "plot EXCEL" of an installed package, run by package_test.sh as an ordinary user: the real
// plotter form given the installed program folder, the installed simulator adapter and
// spreadsheet server, and the real LibreOffice (headless). The shell script checks the
// folders afterwards; this checks that the plot arrived.
//
// KORVANE_INSTALLED_DIR: the installed program folder, ending in "/"
// KORVANE_RAWFILE:       the rawfile of a run of rc_lowpass.cir
// KORVANE_INSPECTOR:     inspect_workbook.py
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "calc/calc_support.h"
#include "platform/automation.h"
#include "platform/run_external.h"
#include "plotter/main_form.h"
#include "shared/user_folders.h"
#include "support/qt_test_main.h"
#include "support/recording_fakes.h"

using korvane::plotter::PlotterContext;
using korvane::plotter::TForm1;
namespace calc = korvane::testing::calc;
namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class InstalledPlotExcelTest : public QObject {
    Q_OBJECT

  private slots:
    void plotExcelDrawsFromTheUsersOwnFolder();
};

void InstalledPlotExcelTest::plotExcelDrawsFromTheUsersOwnFolder() {
    const std::string programDir = qEnvironmentVariable("KORVANE_INSTALLED_DIR").toStdString();
    const std::string rawfile = qEnvironmentVariable("KORVANE_RAWFILE").toStdString();
    const std::string inspector = qEnvironmentVariable("KORVANE_INSPECTOR").toStdString();
    QVERIFY2(!programDir.empty() && !rawfile.empty() && !inspector.empty(),
             "KORVANE_INSTALLED_DIR, KORVANE_RAWFILE and KORVANE_INSPECTOR name what to test");
    if (const std::string missing = calc::libreOfficeMissing(); !missing.empty()) {
        QSKIP(missing.c_str());
    }
    // LibreOffice with a profile of the test's own, ended with the test.
    calc::CalcProfile profile;

    const korvane::UserFolders folders = korvane::userFolders(programDir);
    QVERIFY2(folders.apart, "the installed program folder must not be the user's own");

    korvane::SystemProgramStarter starter;
    korvane::testing::RecordingDialogs dialogs;
    korvane::testing::RecordingApplication application;
    korvane::testing::RecordingHelp help;
    const std::unique_ptr<korvane::Automation> automation =
        korvane::systemAutomation(programDir + "automation/", folders.exportDir);
    TForm1 form(PlotterContext{
        programDir + "wendrak", {rawfile}, starter, dialogs, application, *automation, help, [] {
            return std::string(".");
        }});
    form.go();
    QVERIFY2(dialogs.messages.empty(),
             dialogs.messages.empty() ? "" : dialogs.messages[0].text.c_str());
    form.findChild<QCheckBox*>("CheckBox3")->setChecked(true);  // v(out)
    form.findChild<QPushButton*>("plot_ex_button")->click();
    // The export and the spreadsheet's calls go on off the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(!form.plotExcelRunning(), 300000);
    QVERIFY2(dialogs.messages.empty(),
             dialogs.messages.empty() ? "" : dialogs.messages[0].text.c_str());

    // The macro read the export beside the workbook it was opened from.
    const calc::Captured run =
        calc::capture("/usr/bin/python3",
                      {inspector, programDir + "automation/Excel.Application", "Quillet.XLS"});
    QCOMPARE(run.status, 0);
    int cells = 0;
    int charts = 0;
    bool named = false;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = calc::splitTabs(line);
        cells += fields.size() == 5 && fields[0] == "cell" ? 1 : 0;
        charts += !fields.empty() && fields[0] == "chart" ? 1 : 0;
        named = named || (fields.size() == 5 && fields[0] == "cell" && fields[1] == "0" &&
                          fields[2] == "1" && fields[3] == "v(out)");
    }
    QVERIFY2(named, run.output.c_str());
    // The export and what goes with it lie on disk, in the user's cache folder (here the
    // profile's, which the test set), the user's alone; a runtime folder keeps none of it.
    QVERIFY(fs::file_size(folders.exportDir + "ExcelPlot.inp") > 0);
    QVERIFY(readText(folders.exportDir + "sp_plot.plt").find("v(out)") != std::string::npos);
    QCOMPARE(readText(folders.exportDir + "Quillet.XLS"), readText(programDir + "Quillet.XLS"));
    struct stat info {};
    QCOMPARE(::stat(folders.exportDir.c_str(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t{0700});
    QCOMPARE(info.st_uid, ::geteuid());
    // Without a private runtime folder (root's session, say) the two are the same.
    for (const char* name : {"ExcelPlot.inp", "sp_plot.plt", "Quillet.XLS"}) {
        QVERIFY2(folders.scratchDir == folders.exportDir || !fs::exists(folders.scratchDir + name),
                 name);
    }
    QVERIFY2(cells > 100, run.output.c_str());
    QCOMPARE(charts, 1);
}

KORVANE_QTEST_MAIN(InstalledPlotExcelTest)
#include "installed_plot_excel_test.moc"
