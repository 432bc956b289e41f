// The spreadsheet server "Excel.Application" with the real LibreOffice, headless, driven
// through the plotter's own automation client, as "plot EXCEL" drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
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
        // Few points: the chart draws the rows themselves, beside them.
        EXPECT_EQ(book.charts[0].sources, std::vector<std::string>{"Plot"});
        EXPECT_EQ(book.sheets, std::vector<std::string>{"Plot"});
        EXPECT_GE(book.charts[0].left, book.right);
        EXPECT_FALSE(book.charts[0].logarithmic);
        // A scratch copy: closing it asks nothing.
        EXPECT_FALSE(book.modified);
    }
}

// What the chart's axes say and span, for exports of several kinds.
TEST_F(CalcServerTest, TheChartNamesItsAxesSpansTheScaleAndIsInView) {
    struct AxesCase {
        const char* what;
        std::string data;
        std::string xTitle, yTitle, secondYTitle;
        std::vector<std::pair<std::string, int>> onAxes;
        double xMin, xMax;
        bool powersOfTen;  // the x labels as powers of ten
    };
    const AxesCase cases[] = {
        // Two complex vectors make nine columns: the chart right of them is scrolled into
        // the window.
        {"two complex vectors",
         "frequency\tv(in)\tv(in)\tv(out)\tv(out)\n"
         "1\t1\t0\t0.999\t-0.01\n1000\t1\t0\t0.5\t-0.5\n1000000\t1\t0\t1e-3\t-0.03\n",
         "frequency [Hz]",
         "magnitude [dB]",
         "phase [deg]",
         {{"v(in) (dB)", 0}, {"v(in) (deg)", 1}, {"v(out) (dB)", 0}, {"v(out) (deg)", 1}},
         1,
         1e6,
         true},
        {"currents",
         "time\ti(v1)\tv1#branch\n0\t1e-3\t2e-3\n0.003\t-1e-3\t0\n0.006\t0\t1e-3\n",
         "time [s]",
         "[A]",
         "",
         {{"i(v1)", 0}, {"v1#branch", 0}},
         0,
         0.006,
         false},
        // A current before a voltage goes on the second axis all the same.
        {"a current and a voltage",
         "time\ti(v1)\tv(out)\n0\t1e-3\t2\n0.003\t-1e-3\t0\n0.006\t0\t1\n",
         "time [s]",
         "[V]",
         "[A]",
         {{"i(v1)", 1}, {"v(out)", 0}},
         0,
         0.006,
         false},
        {"a sweep falling over microvolts",
         "v(v-sweep)\tv(out)\n2e-6\t1\n1e-6\t2\n-1e-6\t3\n",
         "v(v-sweep) [V]",
         "[V]",
         "",
         {{"v(out)", 0}},
         -1e-6,
         2e-6,
         true},
    };
    for (const AxesCase& c : cases) {
        SCOPED_TRACE(c.what);
        exportData(c.data);
        Opened opened = open();
        plot(*opened.application);
        const Workbook book = inspectWorkbook("Quillet.XLS");
        ASSERT_EQ(book.status, 0);
        ASSERT_EQ(book.charts.size(), 1U);
        const Chart& chart = book.charts[0];
        EXPECT_EQ(chart.xTitle, c.xTitle);
        EXPECT_EQ(chart.yTitle, c.yTitle);
        EXPECT_EQ(chart.secondYTitle, c.secondYTitle);
        EXPECT_EQ(chart.onAxes, c.onAxes);
        EXPECT_FALSE(chart.xAuto);
        EXPECT_EQ(chart.xMin, c.xMin);
        EXPECT_EQ(chart.xMax, c.xMax);
        EXPECT_EQ(chart.xCrossing, "START");
        EXPECT_EQ(chart.xLabels, "OUTSIDE_START");
        EXPECT_EQ(chart.xFormat.find("E+") != std::string::npos, c.powersOfTen) << chart.xFormat;
        EXPECT_GE(chart.left, book.right);
        EXPECT_TRUE(chartInView(book, chart))
            << "view from " << book.viewLeft << ", chart " << chart.left << " + " << chart.width;
        EXPECT_FALSE(book.modified);
    }
}

// The chart of a long export draws the lowest and highest value of each of a few thousand
// stretches, kept on a sheet of their own; `rows` are the export's.
void expectEnvelope(const std::vector<std::vector<double>>& rows) {
    const Workbook envelope = inspectWorkbook("Quillet.XLS", "--data", "Chart data");
    ASSERT_EQ(envelope.status, 0);
    EXPECT_EQ(envelope.text(0, 1), "v(out)");
    EXPECT_NE(envelope.text(0, 4).find(std::to_string(rows.size())), std::string::npos)
        << envelope.text(0, 4);
    // The note reads whole: wrapped in a wide column, its row tall enough for its lines
    // (a row of one line is 4.5 mm).
    ASSERT_EQ(envelope.wrapped.size(), 1U);
    EXPECT_EQ(envelope.wrapped[0].column, 4);
    EXPECT_GE(envelope.wrapped[0].width, 10000);
    EXPECT_GE(envelope.wrapped[0].rowHeight, 3 * 400);
    EXPECT_LE(envelope.data.size(), 8000U);
    EXPECT_GE(envelope.data.size(), 7998U);
    ASSERT_FALSE(envelope.data.empty());
    EXPECT_EQ(envelope.data.front()[0], rows.front()[0]);
    EXPECT_EQ(envelope.data.back()[0], rows.back()[0]);
    for (size_t column = 1; column < 3; ++column) {
        const auto byColumn = [column](const std::vector<double>& a, const std::vector<double>& b) {
            return a[column] < b[column];
        };
        EXPECT_EQ(
            std::min_element(envelope.data.begin(), envelope.data.end(), byColumn)->at(column),
            std::min_element(rows.begin(), rows.end(), byColumn)->at(column));
        EXPECT_EQ(
            std::max_element(envelope.data.begin(), envelope.data.end(), byColumn)->at(column),
            std::max_element(rows.begin(), rows.end(), byColumn)->at(column));
    }
}

// Exports of many points, made here as the adapter writes them: a names line, then the
// numbers tab-separated, each in the shortest text that reads back to the same double.
struct LongExport {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;

    std::string text(char decimalMark) const {
        std::string out;
        out.reserve(rows.size() * 64);
        for (size_t i = 0; i < names.size(); ++i) {
            out += (i == 0 ? "" : "\t") + names[i];
        }
        out += '\n';
        char number[32];
        for (const std::vector<double>& row : rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i > 0) {
                    out += '\t';
                }
                char* end = std::to_chars(number, number + sizeof number, row[i]).ptr;
                std::replace(number, end, '.', decimalMark);
                out.append(number, end);
            }
            out += '\n';
        }
        return out;
    }
};

// A transient of `points` points over a nanosecond scale; `wave` gives the variables.
LongExport transient(size_t points, const std::function<std::vector<double>(size_t)>& wave) {
    LongExport data{{"time", "v(out)", "i(v1)"}, {}};
    data.rows.reserve(points);
    for (size_t i = 0; i < points; ++i) {
        std::vector<double> row{static_cast<double>(i) * 1e-9};
        for (const double value : wave(i)) {
            row.push_back(value);
        }
        data.rows.push_back(std::move(row));
    }
    return data;
}

bool holdsErrorText(const Workbook& book) {
    for (const auto& [where, cell] : book.cells) {
        if (cell.text.find("Plot_Start") != std::string::npos ||
            cell.text.find(".cxx") != std::string::npos ||
            cell.text.find("xception") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(CalcServerTest, AnExportThatFitsLandsWholeWithEveryDigit) {
    // Values of every length, up to seventeen digits, and of both signs.
    const LongExport data = transient(200000, [](size_t i) {
        const double x = static_cast<double>(i);
        return std::vector<double>{std::sin(x * 1e-3) * 1.2345, -std::exp(-x * 1e-5) / 3};
    });
    exportData(data.text('.'));
    Opened opened = open();
    plot(*opened.application);
    opened.application->setProperty("Visible", true);

    const Workbook book = inspectWorkbook("Quillet.XLS", "--data");
    ASSERT_EQ(book.status, 0);
    EXPECT_FALSE(holdsErrorText(book));
    EXPECT_EQ(book.cells.size(), 3U);  // the names, and no note
    EXPECT_EQ(book.text(0, 2), "i(v1)");
    ASSERT_EQ(book.data.size(), data.rows.size());
    size_t differing = 0;
    for (size_t row = 0; row < data.rows.size(); ++row) {
        if (book.data[row] != data.rows[row] && ++differing <= 3) {
            ADD_FAILURE() << "row " << row + 1 << " differs";
        }
    }
    EXPECT_EQ(differing, 0U);
    ASSERT_EQ(book.charts.size(), 1U);
    EXPECT_EQ(book.charts[0].series, 2);
    EXPECT_EQ(book.charts[0].title, "sp_plot.plt");
    EXPECT_EQ(book.charts[0].sources, std::vector<std::string>{"Chart data"});
    EXPECT_GE(book.charts[0].left, book.right);
    EXPECT_FALSE(book.modified);
    expectEnvelope(data.rows);

    // The next, short plot draws its rows again, and the envelope of this one goes.
    exportData("time\tv(out)\n0\t1\n1\t2\n");
    plot(*opened.application);
    const Workbook next = inspectWorkbook("Quillet.XLS");
    EXPECT_EQ(next.sheets, std::vector<std::string>{"Plot"});
    ASSERT_EQ(next.charts.size(), 1U);
    EXPECT_EQ(next.charts[0].sources, std::vector<std::string>{"Plot"});
}

TEST_F(CalcServerTest, AnExportLongerThanASheetKeepsItsPeaksAndSaysSo) {
    // Two and a half sheets' worth: each group of neighbours that two rows stand for holds
    // about five points, so that keeping anything but a group's extremes loses peaks.
    constexpr size_t kPoints = 2600000;
    constexpr size_t kSheetRows = 1048576;
    // Narrow peaks, one point wide, of heights no two alike, spread over the run; the wave
    // around them stays within [-1, 1]. Short numbers keep the file small.
    std::vector<std::pair<size_t, double>> peaks;
    for (size_t k = 0; k < 24; ++k) {
        peaks.emplace_back(1 + k * (kPoints / 24) + k % 5,
                           (k % 2 == 0 ? 1.0 : -1.0) * (2.5 + static_cast<double>(k)));
    }
    const LongExport data = transient(kPoints, [&](size_t i) {
        double v = (i / 1000) % 2 == 0 ? 0.5 : -0.25;
        for (const auto& [at, height] : peaks) {
            if (at == i) {
                v = height;
            }
        }
        return std::vector<double>{v, static_cast<double>(i % 1000) / 1000};
    });
    exportData(data.text(','));
    Opened opened = open();
    plot(*opened.application);
    opened.application->setProperty("Visible", true);

    const Workbook book = inspectWorkbook("Quillet.XLS", "--data");
    ASSERT_EQ(book.status, 0);
    EXPECT_FALSE(holdsErrorText(book));
    // As many rows as fit, in pairs.
    ASSERT_EQ(book.data.size(), kSheetRows - 2);
    const std::string shown = std::to_string(kSheetRows - 2);
    const std::string all = std::to_string(kPoints);
    // The note beside the data.
    const std::string note = book.text(0, 4);
    for (const std::string& part : {shown, all, std::string("sp_plot.plt")}) {
        EXPECT_NE(note.find(part), std::string::npos) << note;
    }
    ASSERT_EQ(book.charts.size(), 1U);
    EXPECT_EQ(book.charts[0].series, 2);
    for (const std::string& part : {shown, all, std::string("sp_plot.plt")}) {
        EXPECT_NE(book.charts[0].title.find(part), std::string::npos) << book.charts[0].title;
    }

    // The whole scale, in order; every peak, in the order of the run; and each column's
    // lowest and highest value.
    EXPECT_EQ(book.data.front()[0], data.rows.front()[0]);
    EXPECT_EQ(book.data.back()[0], data.rows.back()[0]);
    std::vector<double> peaksSeen;
    double previousScale = -1;
    for (const std::vector<double>& row : book.data) {
        ASSERT_GE(row.size(), 3U);
        EXPECT_GE(row[0], previousScale);
        previousScale = row[0];
        if (std::abs(row[1]) > 2) {
            peaksSeen.push_back(row[1]);
        }
    }
    std::vector<double> peakHeights;
    peakHeights.reserve(peaks.size());
    for (const auto& peak : peaks) {
        peakHeights.push_back(peak.second);
    }
    EXPECT_EQ(peaksSeen, peakHeights);
    EXPECT_EQ(book.charts[0].sources, std::vector<std::string>{"Chart data"});
    EXPECT_FALSE(book.modified);
    expectEnvelope(data.rows);
    const Workbook envelope = inspectWorkbook("Quillet.XLS", "--data", "Chart data");
    std::vector<double> peaksDrawn;
    for (const std::vector<double>& row : envelope.data) {
        if (std::abs(row[1]) > 2) {
            peaksDrawn.push_back(row[1]);
        }
    }
    EXPECT_EQ(peaksDrawn, peakHeights);
    for (size_t column = 1; column < 3; ++column) {
        const auto byColumn = [column](const std::vector<double>& a, const std::vector<double>& b) {
            return a[column] < b[column];
        };
        EXPECT_EQ(std::min_element(book.data.begin(), book.data.end(), byColumn)->at(column),
                  std::min_element(data.rows.begin(), data.rows.end(), byColumn)->at(column));
        EXPECT_EQ(std::max_element(book.data.begin(), book.data.end(), byColumn)->at(column),
                  std::max_element(data.rows.begin(), data.rows.end(), byColumn)->at(column));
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
