// The measurement table of many long traces is measured off the window's thread: a real
// ngspice run of 39 nodes over 100,001 samples, all drawn, both cursors standing wide apart,
// and the cursor stepped with the keys.
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "plotter/measurement_panel.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/measurement_table.h"
#include "plotview/sample_budget.h"
#include "rawfile/rawfile_reader.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::MeasurementPanel;
using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::testing::RawForm;
using korvane::testing::runBatch;
using korvane::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

constexpr int kReadTimeout = 120000;
constexpr int kNodes = 39;

// A ladder of 39 resistors under a sine, sampled at exactly 100,001 times.
fs::path writeLadderRun(const fs::path& folder) {
    const fs::path deck = folder / "ladder.cir";
    std::ofstream out(deck);
    out << "ladder\nV1 n1 0 SIN(0 1 1k)\n";
    for (int n = 1; n < kNodes; ++n) {
        out << "R" << n << " n" << n << " n" << n + 1 << " 1k\n";
    }
    out << "R" << kNodes << " n" << kNodes << " 0 1k\n.options interp\n.tran 1u 100m\n.end\n";
    out.close();
    fs::path raw = folder / "ladder.raw";
    if (runBatch(deck, raw, RawForm::Binary) != 0) {
        return {};
    }
    return raw;
}

MeasurementPanel* panelOf(const PlotWindow& window) {
    // Not a Q_OBJECT of its own: found by its name.
    return static_cast<MeasurementPanel*>(
        window.findChild<QWidget*>(QStringLiteral("MeasurementPanel")));
}

// Milliseconds until an event posted now runs, the window's events running meanwhile.
double answerMilliseconds() {
    const auto posted = std::chrono::steady_clock::now();
    bool ran = false;
    QTimer::singleShot(0, qApp, [&ran] { ran = true; });
    while (!ran) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted)
        .count();
}

}  // namespace

class PlotWindowBusyTableTest : public QObject {
    Q_OBJECT

  private slots:
    void aLongTableLeavesTheWindowAnswering();
    void aPlotKeptInItsFileIsMeasuredFromItsPagesApart();

  private:
    TempFolder folder_;
    fs::path raw_;
    PlotRequest request();
};

PlotRequest PlotWindowBusyTableTest::request() {
    if (raw_.empty()) {
        raw_ = writeLadderRun(folder_.path());
    }
    PlotRequest request{raw_.string(), 0, {}};
    if (raw_.empty()) {
        return request;
    }
    const korvane::rawfile::Plot plot = korvane::rawfile::Rawfile(raw_.string()).plot(0);
    for (std::size_t v = 1; v < plot.variables.size(); ++v) {
        if (plot.variables[v].name.starts_with("v(")) {
            request.variables.push_back(v);
        }
    }
    return request;
}

void PlotWindowBusyTableTest::aLongTableLeavesTheWindowAnswering() {
    const PlotRequest ladder = request();
    QVERIFY(!raw_.empty());
    QCOMPARE(ladder.variables.size(), static_cast<std::size_t>(kNodes));
    PlotWindow window(ladder);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    const korvane::plotview::PlotData& data = *window.data();
    QCOMPARE(data.points(), static_cast<std::size_t>(100001));
    MeasurementPanel* panel = panelOf(window);
    QVERIFY(panel != nullptr);
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("Measurements"));

    // Cursor A at a tenth, B at nine tenths: each trace measures 80,000 samples.
    window.view()->setCursorX(data.scaleAt(data.points() / 10));
    window.view()->setSecondCursorX(data.scaleAt(data.points() * 9 / 10));
    const int presses = 5;
    for (int press = 0; press < presses; ++press) {
        const auto pressed = std::chrono::steady_clock::now();
        QTest::keyClick(window.canvas(), Qt::Key_Right);
        const double keyWork =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed)
                .count();
        // The key's own work is done and the table is not: it is being measured on another
        // thread, and says so, while the window goes on.
        QVERIFY(panel->computing());
        QVERIFY(table->horizontalHeaderItem(0)->text().contains(QStringLiteral("measuring")));
        // While it is measured the window answers: an event posted runs soon (the first
        // after the chart's repaint, the last after the table's cells are filled in).
        double longest = 0;
        while (panel->computing()) {
            longest = std::max(longest, answerMilliseconds());
        }
        // In an optimised build about 10 ms for the key (the chart's picture built again) and
        // 20 ms for the longest answer, against 1.3 s for the key when the table was measured
        // and laid out in its work; in a debug build under the sanitizers, six at once, up to
        // 500 ms and 90 ms. The bounds leave room for a loaded machine, the check above being
        // the one that holds the table off this thread.
        QVERIFY2(keyWork < 5000, qPrintable(QString::number(keyWork)));
        QVERIFY2(longest < 2000, qPrintable(QString::number(longest)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!panel->computing(), kReadTimeout);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("trace"));

    // What it shows is the table of where the cursors stand now, as measured at once.
    const std::string expected = korvane::plotview::measurementTsv(
        korvane::plotview::measurementTable(data, *window.view()));
    QCOMPARE(panel->copiedText().toStdString(), expected);
    QCOMPARE(table->rowCount(), kNodes + 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("v(n1)"));
}

void PlotWindowBusyTableTest::aPlotKeptInItsFileIsMeasuredFromItsPagesApart() {
    const PlotRequest ladder = request();
    QVERIFY(!raw_.empty());
    // A budget too small for the plot, pages enough for spans of thousands of samples: the
    // table's thread reads the file's pages while the window draws from them.
    struct Budget {
        korvane::plotview::SampleBudget& budget = korvane::plotview::SampleBudget::process();
        std::size_t total = budget.total();
        std::size_t pageBytes = budget.pageBytes();
        Budget() {
            budget.setTotal(std::size_t{1} << 20);
            budget.setPageBytes(std::size_t{16} << 20);
        }
        ~Budget() {
            budget.setTotal(total);
            budget.setPageBytes(pageBytes);
        }
        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;
    } const small;
    {
        PlotWindow window(ladder);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
        const korvane::plotview::PlotData& data = *window.data();
        QVERIFY(!data.inMemory());
        MeasurementPanel* panel = panelOf(window);
        // 39 traces over 5,000 samples each, at three places.
        for (const std::size_t from : {std::size_t{1000}, std::size_t{47000}, std::size_t{90000}}) {
            window.view()->setCursorX(data.scaleAt(from));
            window.view()->setSecondCursorX(data.scaleAt(from + 5000));
            QTest::keyClick(window.canvas(), Qt::Key_Right);
            QVERIFY(panel->computing());
            QTRY_VERIFY_WITH_TIMEOUT(!panel->computing(), kReadTimeout);
            const std::string expected = korvane::plotview::measurementTsv(
                korvane::plotview::measurementTable(data, *window.view()));
            QCOMPARE(panel->copiedText().toStdString(), expected);
            QVERIFY(panel->copiedText().contains(QStringLiteral("v(n39)")));
        }
    }
}

KORVANE_QTEST_MAIN(PlotWindowBusyTableTest)
#include "plot_window_busy_table_test.moc"
