// The plot window's "Deck measurements": a real run of ngspice through the real adapter, the
// real window on the offscreen platform.
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>

#include "plotter/deck_measurements_list.h"
#include "plotter/plot_window.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::DeckMeasurementsList;
using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;

namespace {

namespace fs = std::filesystem;

// Milliseconds, as the QTRY macros take them. They run the event loop and go on as soon as the
// condition holds, so a large limit costs time only when a test fails.
constexpr int kReadTimeout = 20000;

// The part every run shares, without title or end line; runRc adds both. R times C is 0.1 ms and
// the pulse stays high for 1 ms, ten time constants, so v(out) comes within about 0.00014 V of 5
// V.
constexpr const char* kCircuit =
    "v1 in 0 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)\n"
    "r1 in out 1k\n"
    "c1 out 0 100n\n"
    ".tran 10u 10m\n";

// The RC circuit with these `.meas` lines, run into rc.out in the folder; whether it ran.
bool runRc(const fs::path& folder, const std::string& measurements) {
    // SPICE takes a deck's first line as its title, so "rc" has to come before the circuit or the
    // source line would be lost.
    korvane::testing::writeFile(folder / "rc.cir",
                                std::string("rc\n") + kCircuit + measurements + ".end\n");
    return korvane::testing::runBatch(folder / "rc.cir", folder / "rc.out",
                                      korvane::testing::RawForm::Binary) == 0;
}

}  // namespace

class DeckMeasurementsListTest : public QObject {
    Q_OBJECT

  private slots:
    void showsTheRunsResultsBesideTheWindowsOwn();
    void staysHiddenWithoutATable();
    void comesWhenTheTableIsWrittenLater();
};

void DeckMeasurementsListTest::showsTheRunsResultsBesideTheWindowsOwn() {
    korvane::testing::TempFolder temp;
    // The second measurement is meant to fail: AT=1 is one second, while the run ends at 10 ms.
    QVERIFY(runRc(temp.path(),
                  ".meas tran vmax MAX v(out)\n"
                  ".meas tran late FIND v(out) AT=1\n"));
    PlotWindow window(PlotRequest{(temp.path() / "rc.out").string(), 0, {2}});
    window.show();
    auto* list = window.findChild<DeckMeasurementsList*>(QStringLiteral("DeckMeasurements"));
    QVERIFY(list != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kReadTimeout);
    auto* table = list->findChild<QTableWidget*>(QStringLiteral("DeckMeasurementTable"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("vmax"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("4.999858"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("tran"));
    // A measurement that failed keeps its row: the reason stands in the value column and the name
    // turns red.
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("failed: out of interval"));
    QCOMPARE(table->item(1, 0)->foreground().color(), QColor(Qt::red));
    // Beside the window's own measurements, in the same row.
    auto* own = window.findChild<QWidget*>(QStringLiteral("MeasurementPanel"));
    QVERIFY(own != nullptr);
    QCOMPARE(list->parentWidget(), own->parentWidget());
}

void DeckMeasurementsListTest::staysHiddenWithoutATable() {
    korvane::testing::TempFolder temp;
    QVERIFY(runRc(temp.path(), ""));
    PlotWindow window(PlotRequest{(temp.path() / "rc.out").string(), 0, {2}});
    window.show();
    // Wait until the rawfile is read; before that a hidden list would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    auto* list = window.findChild<DeckMeasurementsList*>(QStringLiteral("DeckMeasurements"));
    QVERIFY(list != nullptr);
    // Several looks at the file later, still nothing to show.
    QTest::qWait(1500);
    QVERIFY(!list->isVisible());
    QVERIFY(list->results().empty());
}

void DeckMeasurementsListTest::comesWhenTheTableIsWrittenLater() {
    korvane::testing::TempFolder temp;
    QVERIFY(runRc(temp.path(), ""));
    PlotWindow window(PlotRequest{(temp.path() / "rc.out").string(), 0, {2}});
    window.show();
    // Reading has to be over first, so that the table written next reaches a window that found
    // none while it loaded.
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    // The adapter writes the table once ngspice has measured the finished rawfile.
    korvane::testing::writeFile(temp.path() / "rc.meas.tsv", "t2\t0.003623546\ttran\t\n");
    auto* list = window.findChild<DeckMeasurementsList*>(QStringLiteral("DeckMeasurements"));
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kReadTimeout);
    QCOMPARE(list->results().size(), std::size_t{1});
    QCOMPARE(*list->results()[0].value, 0.003623546);
}

KORVANE_QTEST_MAIN(DeckMeasurementsListTest)
#include "deck_measurements_list_test.moc"
