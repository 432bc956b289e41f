// The launcher's table of a run's .meas results: a real run of ngspice through the real adapter,
// read as the status line reads it, shown in the real widgets on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/main_form.h"
#include "launcher/measurement_results_view.h"
#include "launcher/measurement_rows.h"
#include "launcher/transient_probe.h"
#include "platform/run_external.h"
#include "shared/engineering_text.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/recording_fakes.h"
#include "support/temp_folder.h"

using korvane::launcher::MeasurementResultsView;
using korvane::launcher::MeasurementRow;

namespace {

namespace fs = std::filesystem;

// One deck of every analysis whose results carry a unit, and some that carry none.
constexpr const char* kDeck =
    "units of the results\n"
    "v1 in 0 dc 0 ac 1 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)\n"
    "r1 in out 1k\n"
    "c1 out 0 100n\n"
    ".tran 10u 10m\n"
    ".ac dec 20 10 1meg\n"
    ".dc v1 0 5 0.1\n"
    ".meas tran t2 WHEN v(out)=2.5 RISE=2\n"
    ".meas tran vmax MAX v(out)\n"
    ".meas tran imax MAX i(v1)\n"
    ".meas tran vint INTEG v(out) FROM=1m TO=3m\n"
    ".meas ac f3db WHEN vdb(out)=-3\n"
    ".meas ac gain FIND vdb(out) AT=1k\n"
    ".meas dc vin2 WHEN v(out)=2\n"
    ".meas tran ratio PARAM='vmax/2'\n"
    ".meas tran late FIND v(out) AT=1\n"
    ".end\n";

}  // namespace

// Qt Test calls the private slots one after another. Each builds its own folder and widgets, so no
// slot needs another to have run before it.
class MeasurementResultsTest : public QObject {
    Q_OBJECT

  private slots:
    void showsEachResultWithItsUnitAndMarksFailures();
    void aRunWithoutTableShowsNothing();
    void startBatchShowsTheResultsBesideTheRun();
};

void MeasurementResultsTest::showsEachResultWithItsUnitAndMarksFailures() {
    korvane::testing::TempFolder temp;
    korvane::testing::writeFile(temp.path() / "deck.cir", kDeck);
    // The run must end with 0 although the measurement late cannot succeed: its AT=1 asks for 1 s,
    // and the .tran stops at 10 ms.
    QCOMPARE(korvane::testing::runBatch(temp.path() / "deck.cir", temp.path() / "deck.out",
                                        korvane::testing::RawForm::Binary),
             0);
    const std::vector<MeasurementRow> rows = korvane::launcher::readRunMeasurements(
        (temp.path() / "deck.cir").string(), (temp.path() / "deck.log").string());

    // The rows keep the order of the .meas cards in the deck, not grouped by analysis: ratio and
    // late are tran results, yet they follow the dc row. The numbers can be checked by hand. R
    // times C is 0.1 ms, so the corner is at about 1.5915 kHz, where the gain is -3.01 dB; -3 dB
    // is reached a little earlier, at 1.5878 kHz. The ratio is 4.999858 / 2 = 2.499929 and has no
    // unit. In vint the m is a bare prefix, for 0.00549987.
    const std::vector<MeasurementRow> expected{
        {"t2", "3.623546 ms", "tran", ""},
        {"vmax", "4.999858 V", "tran", ""},
        {"imax", "3.161796 mA", "tran", ""},
        {"vint", "5.49987 m", "tran", ""},
        {"f3db", "1.587781 kHz", "ac", ""},
        {"gain", "-1.44507 dB", "ac", ""},
        {"vin2", "2 V", "dc", ""},
        {"ratio", "2.499929", "tran", ""},
        {"late", "", "tran", "out of interval"},
    };
    QCOMPARE(rows, expected);
    // The digits shown read back to the table's value.
    const std::optional<double> shown = korvane::readEngineeringText(rows[0].value);
    // This has to come before the dereference below: QVERIFY leaves the test when the text could
    // not be read, and an empty optional must not be dereferenced.
    QVERIFY(shown);
    QCOMPARE(*shown, 0.003623546);

    QMainWindow window;
    auto* view = new MeasurementResultsView(window.statusBar());
    // isVisible() is true only when the ancestors are shown too. Without this call the check that
    // the button starts hidden would prove nothing, and the later check that it appears would
    // fail.
    window.show();
    auto* button = window.findChild<QPushButton*>(QStringLiteral("MeasurementsButton"));
    QVERIFY(button != nullptr);
    QVERIFY(!button->isVisible());
    // One row without a value among the nine is enough to change the button's text.
    view->showRows(rows);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Measurements (failed)"));
    button->click();
    // The table is looked up after the click and found as a descendant of the main window, yet its
    // window() has a title of its own, so it stands in a separate window that belongs to this one.
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("MeasurementTable"));
    QVERIFY(table != nullptr);
    QVERIFY(table->window()->isVisible());
    QCOMPARE(table->window()->windowTitle(), QStringLiteral("Deck measurements"));
    QCOMPARE(table->rowCount(), static_cast<int>(rows.size()));
    QCOMPARE(table->item(4, 0)->text(), QStringLiteral("f3db"));
    QCOMPARE(table->item(4, 1)->text(), QStringLiteral("1.587781 kHz"));
    QCOMPARE(table->item(4, 2)->text(), QStringLiteral("ac"));
    // The row itself holds an empty value for late. The word "failed" is put in for display, and
    // the copied text further down keeps the field empty.
    QCOMPARE(table->item(8, 1)->text(), QStringLiteral("failed"));
    QCOMPARE(table->item(8, 3)->text(), QStringLiteral("out of interval"));
    QCOMPARE(table->item(8, 0)->foreground().color(), QColor(Qt::red));
    QVERIFY(table->item(4, 0)->foreground().color() != QColor(Qt::red));
    QVERIFY(!table->isColumnHidden(3));

    auto* copyAll = window.findChild<QPushButton*>(QStringLiteral("CopyMeasurements"));
    QVERIFY(copyAll != nullptr);
    copyAll->click();
    const QString copied = QApplication::clipboard()->text();
    // Each copied row has four fields and ends in a newline. The reason of t2 is empty, so its
    // line ends with a tab before the newline.
    QVERIFY2(copied.startsWith(QStringLiteral("t2\t3.623546 ms\ttran\t\n")), qPrintable(copied));
    QVERIFY(copied.endsWith(QStringLiteral("late\t\ttran\tout of interval\n")));

    // The selected cells copy as rows of tab-separated fields.
    table->clearSelection();
    // The range is top, left, bottom, right, with both ends included: rows 4 and 5, columns 0 to
    // 2. The reason's column is outside it, so the copied lines have no tab at their end.
    table->setRangeSelected(QTableWidgetSelectionRange(4, 0, 5, 2), true);
    // The offscreen platform activates no window, so the shortcut is checked, then triggered.
    QAction* copy = nullptr;
    for (QAction* action : table->actions()) {
        // The action is found by the platform's standard copy key and not by a name, so the test
        // also proves that the shortcut is set on the table.
        if (action->shortcut() == QKeySequence(QKeySequence::Copy)) {
            copy = action;
        }
    }
    QVERIFY(copy != nullptr);
    copy->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("f3db\t1.587781 kHz\tac\ngain\t-1.44507 dB\tac\n"));

    // All measured: nothing is marked and the reason's column goes.
    std::vector<MeasurementRow> measured(rows.begin(), rows.end() - 1);
    // Dropping the last row removes late, the one failure. The button and table pointers from
    // before are used again, so showRows has to update these widgets in place and not replace
    // them.
    view->showRows(measured);
    QCOMPARE(button->text(), QStringLiteral("Measurements"));
    QVERIFY(table->isColumnHidden(3));
    // An empty list hides the button and also closes the table's window, which is still open from
    // the click above.
    view->showRows({});
    QVERIFY(!button->isVisible());
    QVERIFY(!table->window()->isVisible());
}

void MeasurementResultsTest::aRunWithoutTableShowsNothing() {
    korvane::testing::TempFolder temp;
    korvane::testing::writeFile(temp.path() / "deck.cir",
                                "no measurements\nv1 a 0 dc 1\nr1 a 0 1k\n.op\n.end\n");
    // The exit code is checked first, so that the empty result below comes from a finished run
    // without .meas cards and not from a run that broke off.
    QCOMPARE(korvane::testing::runBatch(temp.path() / "deck.cir", temp.path() / "deck.out",
                                        korvane::testing::RawForm::Binary),
             0);
    QVERIFY(korvane::launcher::readRunMeasurements((temp.path() / "deck.cir").string(),
                                                   (temp.path() / "deck.log").string())
                .empty());
}

void MeasurementResultsTest::startBatchShowsTheResultsBesideTheRun() {
    // The real window runs the deck given on its command line through the real adapter.
    QTemporaryDir programFolder;
    const std::string programDir = programFolder.path().toStdString() + "/";
    // The form is told below that its program is "korvane" in this folder, so the adapter is
    // copied to the same place.
    QVERIFY(QFile::copy(QString(KORVANE_PROGRAM_DIR) + "spice3",
                        QString::fromStdString(programDir) + "spice3"));
    const std::string deck = programDir + "rc.cir";
    korvane::testing::writeFile(deck,
                                "rc\n"
                                "v1 in 0 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)\n"
                                "r1 in out 1k\n"
                                "c1 out 0 100n\n"
                                ".tran 10u 10m\n"
                                ".meas tran t2 WHEN v(out)=2.5 RISE=2\n"
                                ".end\n");
    // These objects are declared before the form and so are destroyed after it. Keep that order,
    // as the form is built with them. The starter is the real one; the other three are recording
    // fakes.
    korvane::SystemProgramStarter starter;
    korvane::testing::RecordingDialogs dialogs;
    korvane::testing::RecordingApplication application;
    korvane::testing::RecordingHelp help;
    korvane::TForm1 form(korvane::LauncherContext{programDir + "korvane",
                                                  {deck},
                                                  starter,
                                                  dialogs,
                                                  application,
                                                  help,
                                                  [] { return korvane::TextEditorChoice{}; },
                                                  {},
                                                  {},
                                                  korvane::launcher::followRunRawfile});
    auto* button = form.findChild<QPushButton*>(QStringLiteral("MeasurementsButton"));
    QVERIFY(button != nullptr);
    form.show();  // which starts it up, and with it the run of the deck
    auto* status = form.findChild<QLabel*>(QStringLiteral("RunStatus"));
    // The wait handles events while it polls, so the form can learn that the run has ended. The 60
    // s are an upper limit, not a fixed delay.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("finished")), 60000);
    // This is polled as well, so the button may appear a little later than the status text.
    QTRY_VERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Measurements"));
    QTest::mouseClick(button, Qt::LeftButton);
    auto* table = form.findChild<QTableWidget*>(QStringLiteral("MeasurementTable"));
    QVERIFY(table != nullptr && table->window()->isVisible());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("t2"));
    // The source, the RC values and the .tran card equal those of the first test's deck, so t2
    // must come out the same here.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("3.623546 ms"));
    QVERIFY(dialogs.errorReports.empty());
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp file;
// without it the class's meta-object code would be undefined at link time.
KORVANE_QTEST_MAIN(MeasurementResultsTest)
#include "measurement_results_test.moc"
