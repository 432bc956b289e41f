// The spreadsheet server "Excel.Application" with the real LibreOffice, headless, driven
// through the plotter's own automation client, as "plot EXCEL" drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "calc_support.h"
#include "platform/automation.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using korvane::AutomationError;
using korvane::AutomationObject;
using namespace korvane::testing::calc;

class CalcServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = libreOfficeMissing(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        makeProgramFolder(folder(), false);
        automation_ = korvane::systemAutomation((folder() / "automation").string() + "/");
    }

    fs::path folder() const { return profile_.root() / "program folder"; }
    std::string workbook() const { return (folder() / "Quillet.XLS").string(); }

    // The export file as the simulator adapter puts it in place: whole, by rename.
    void exportData(const std::string& text) const {
        const fs::path part = folder() / "sp_plot.plt.part";
        korvane::testing::writeFile(part, text);
        fs::rename(part, folder() / "sp_plot.plt");
    }

    // Creation, Workbooks and Open: the steps before the macro.
    struct Opened {
        std::unique_ptr<AutomationObject> application;
        std::unique_ptr<AutomationObject> workbooks;
    };
    Opened open() {
        Opened opened;
        opened.application = automation_->createObject("Excel.Application");
        opened.workbooks = opened.application->getObject("Workbooks");
        opened.workbooks->call("Open", {workbook()});
        return opened;
    }

    static void plot(AutomationObject& application) {
        application.call("Run", {std::string("Quillet.XLS!Modul1.Plot_Start")});
    }

    CalcProfile profile_;
    std::unique_ptr<korvane::Automation> automation_;
};

struct ExportCase {
    const char* separator;
    std::string data;
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
};

TEST_F(CalcServerTest, PlotsEveryColumnOverTheScaleWhateverTheDecimalMark) {
    const ExportCase cases[] = {
        {"komma",
         "time\tv(out)\ti(v1)\n"
         "0,00000000e+00\t1,50000000e+00\t-2,00000000e-03\n"
         "1,00000000e-07\t1,25000000e+00\t-1,75000000e-03\n"
         "2,00000000e-07\t1,00000000e+00\t-1,50000000e-03\n",
         {"time", "v(out)", "i(v1)"},
         {{0, 1.5, -2e-3}, {1e-7, 1.25, -1.75e-3}, {2e-7, 1.0, -1.5e-3}}},
        // A second press in the same Calc: the earlier plot goes, nothing of it is left.
        {"punkt",
         "frequency\tv(out)\n1.00000000e+03\t3.25000000e-01\n1.00000000e+04\t9.75000000e-01\n",
         {"frequency", "v(out)"},
         {{1e3, 0.325}, {1e4, 0.975}}},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.separator);
        exportData(c.data);
        Opened opened = open();
        plot(*opened.application);
        if (&c == &cases[0]) {  // the second press finds the Calc the first one showed
            EXPECT_FALSE(inspectWorkbook("Quillet.XLS").visible);
        }
        opened.application->setProperty("Visible", true);

        const Workbook book = inspectWorkbook("Quillet.XLS");
        ASSERT_EQ(book.status, 0);
        EXPECT_TRUE(book.visible);
        for (size_t column = 0; column < c.names.size(); ++column) {
            EXPECT_EQ(book.text(0, static_cast<int>(column)), c.names[column]);
        }
        for (size_t row = 0; row < c.rows.size(); ++row) {
            for (size_t column = 0; column < c.rows[row].size(); ++column) {
                const Cell* cell = book.cell(static_cast<int>(row + 1), static_cast<int>(column));
                ASSERT_NE(cell, nullptr) << "row " << row + 1 << " column " << column;
                EXPECT_DOUBLE_EQ(cell->value, c.rows[row][column]);
            }
        }
        EXPECT_EQ(book.rows(), static_cast<int>(c.rows.size() + 1));
        EXPECT_EQ(book.cells.size(), c.names.size() * (c.rows.size() + 1));
        ASSERT_EQ(book.charts.size(), 1U);
        EXPECT_EQ(book.charts[0].diagram, "com.sun.star.chart.XYDiagram");
        EXPECT_EQ(book.charts[0].series, static_cast<int>(c.names.size() - 1));
    }
}

TEST_F(CalcServerTest, TheMacroWaitsForAnExportThatComesLate) {
    Opened opened = open();
    std::thread simulator([this] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        exportData("time\tv(out)\n0,0e+00\t2,5e+00\n1,0e-03\t3,5e+00\n");
    });
    plot(*opened.application);
    simulator.join();

    const Workbook book = inspectWorkbook("Quillet.XLS");
    EXPECT_EQ(book.text(0, 1), "v(out)");
    ASSERT_NE(book.cell(2, 1), nullptr);
    EXPECT_DOUBLE_EQ(book.cell(2, 1)->value, 3.5);
    EXPECT_EQ(book.charts.size(), 1U);
}

TEST_F(CalcServerTest, TheSheetSaysSoWhenTheExportNeverComes) {
    Opened opened = open();
    plot(*opened.application);  // returns after the macro's bounded wait

    const Workbook book = inspectWorkbook("Quillet.XLS");
    EXPECT_EQ(book.text(0, 0), "sp_plot.plt did not arrive within 30 seconds: " +
                                   (folder() / "sp_plot.plt").string());
    EXPECT_TRUE(book.charts.empty());
}

TEST_F(CalcServerTest, AnExportWithoutDataIsNamedInTheSheet) {
    exportData("time\tv(out)\n");
    Opened opened = open();
    plot(*opened.application);

    const Workbook book = inspectWorkbook("Quillet.XLS");
    EXPECT_EQ(book.text(0, 0), "sp_plot.plt holds no data: " + (folder() / "sp_plot.plt").string());
    EXPECT_TRUE(book.charts.empty());
}

// Each failure comes back as an error with LibreOffice's own text or a text naming what is
// wrong; the connection stays usable.
TEST_F(CalcServerTest, FailuresCarryTheirText) {
    std::unique_ptr<AutomationObject> application = automation_->createObject("Excel.Application");
    std::unique_ptr<AutomationObject> workbooks = application->getObject("Workbooks");
    const std::string missing = (folder() / "Missing.XLS").string();

    struct Failure {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> textParts;
    };
    const Failure failures[] = {
        {"workbook missing", [&] { workbooks->call("Open", {missing}); }, {"Missing.XLS"}},
        {"workbook not open",
         [&] { application->call("Run", {std::string("Quillet.XLS!Modul1.Plot_Start")}); },
         {"Quillet.XLS!Modul1.Plot_Start", "not open"}},
        {"macro missing",
         [&] {
             workbooks->call("Open", {workbook()});
             application->call("Run", {std::string("Quillet.XLS!Modul1.Plot_Ende")});
         },
         {"Modul1", "Plot_Ende"}},
        {"module missing",
         [&] { application->call("Run", {std::string("Quillet.XLS!Modul9.Plot_Start")}); },
         {"Modul9"}},
        {"no member of that name", [&] { application->call("Quit", {}); }, {"Unknown name."}},
        {"Visible not a boolean",
         [&] { application->setProperty("Visible", std::string("yes")); },
         {"Visible"}},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        try {
            failure.call();
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& error) {
            const std::string text = error.what();
            for (const std::string& part : failure.textParts) {
                EXPECT_NE(text.find(part), std::string::npos) << text;
            }
            EXPECT_EQ(text.find(".cxx:"), std::string::npos) << text;
        }
    }
}

TEST_F(CalcServerTest, WithoutLibreOfficeTheApplicationCannotBeCreated) {
    const std::optional<std::string> path = environmentValue("PATH");
    ::setenv("PATH", (profile_.root() / "no such folder").c_str(), 1);
    try {
        automation_->createObject("Excel.Application");
        ADD_FAILURE() << "created";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("LibreOffice"), std::string::npos) << error.what();
    }
    setEnvironment("PATH", path);
}

TEST_F(CalcServerTest, LibreOfficeDyingInTheMacroIsAClearErrorNotAHang) {
    Opened opened = open();
    ASSERT_FALSE(profile_.officeProcesses().empty());
    // No export comes, so the macro waits; LibreOffice dies meanwhile.
    std::thread killer([this] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        profile_.killOffice();
    });
    std::string text;
    try {
        plot(*opened.application);
    } catch (const AutomationError& error) {
        text = error.what();
    }
    killer.join();
    EXPECT_NE(text.find("LibreOffice stopped"), std::string::npos) << text;
    try {
        opened.application->setProperty("Visible", true);
        ADD_FAILURE() << "Visible was set on a LibreOffice that has gone";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("LibreOffice stopped"), std::string::npos)
            << error.what();
    }
}

// A LibreOffice the user runs, on the profile in their home folder, is neither used nor
// disturbed: the server's own runs beside it.
TEST_F(CalcServerTest, TheUsersOwnCalcIsNeverTouched) {
    const std::optional<std::string> home = environmentValue("HOME");
    const fs::path userHome = profile_.root() / "home";
    fs::create_directories(userHome);
    ::setenv("HOME", userHome.c_str(), 1);
    const std::string userPipe = "korvane_test_user_" + std::to_string(getpid());
    std::string soffice = capture("sh", {"-c", "command -v soffice"}).output;
    soffice.erase(soffice.find_last_not_of('\n') + 1);
    std::optional<std::vector<std::string>> userDocuments;
    std::optional<std::vector<std::string>> after;
    {
        korvane::testing::ChildProcess user(soffice,
                                            {"--headless", "--norestore", "--nologo", "--nodefault",
                                             "--accept=pipe,name=" + userPipe + ";urp;"});
        for (int attempt = 0; attempt < 300 && !userDocuments; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            userDocuments = documentsAt(userPipe);
        }
        if (userDocuments) {
            exportData("time\tv(out)\n0,0e+00\t2,5e+00\n");
            Opened opened = open();
            plot(*opened.application);
            opened.application->setProperty("Visible", true);
            after = documentsAt(userPipe);
        }
        for (const pid_t pid : officeProcessesWith(userPipe)) {
            ::kill(pid, SIGKILL);
        }
    }
    setEnvironment("HOME", home);

    ASSERT_TRUE(userDocuments) << "the user's LibreOffice never answered";
    EXPECT_TRUE(userDocuments->empty());
    ASSERT_TRUE(after) << "the user's LibreOffice stopped answering";
    EXPECT_TRUE(after->empty()) << after->front();
    EXPECT_EQ(inspectWorkbook("Quillet.XLS").text(0, 1), "v(out)");
}

// A Calc nobody was shown does not outlive the plotter's references; one that was shown
// stays for the user.
TEST_F(CalcServerTest, OnlyAShownCalcOutlivesTheServer) {
    // How long a Calc nobody was shown takes to end sets how long a shown one must stay.
    auto endingTook = std::chrono::steady_clock::duration::zero();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "never shown");
        {
            Opened opened = open();
            if (shown) {
                opened.application->setProperty("Visible", true);
            }
        }
        const auto released = std::chrono::steady_clock::now();
        if (shown) {
            const auto bound = std::max(std::chrono::duration_cast<std::chrono::seconds>(
                                            3 * endingTook + std::chrono::seconds(1)),
                                        std::chrono::seconds(2));
            EXPECT_FALSE(profile_.officeEnded(bound)) << "ended within " << bound.count() << " s";
        } else {
            EXPECT_TRUE(profile_.officeEnded());
            endingTook = std::chrono::steady_clock::now() - released;
        }
    }
}

}  // namespace
