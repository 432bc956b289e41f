// "plot EXCEL" from end to end: the real plotter window on the offscreen platform, the
// simulator adapter with ngspice exporting a real run, and the spreadsheet server driving the
// real LibreOffice (headless) to open the workbook and run its macro.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <memory>

#include "calc_support.h"
#include "platform/automation.h"
#include "plotter/main_form.h"
#include "shared/ini_file.h"
#include "support/ascii_rawfile.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/recording_fakes.h"

using korvane::plotter::PlotterContext;
using korvane::plotter::TForm1;
using namespace korvane::testing::calc;

// Each test builds its own profile, program folder and simulator run, so neither relies on what
// the other left behind. Both are skipped, not failed, where LibreOffice is missing.
class CalcPlotTest : public QObject {
    Q_OBJECT

  private slots:
    void plotExcelDrawsTheTickedVariablesInCalc_data();
    void plotExcelDrawsTheTickedVariablesInCalc();
    void anAcPlotIsDrawnInDecibelsOverALogarithmicFrequency();
};

// Qt runs the test below once per row. Both rows expect the same numbers in the cells, so a
// separator that is written one way and read another shows up as a wrong value.
void CalcPlotTest::plotExcelDrawsTheTickedVariablesInCalc_data() {
    QTest::addColumn<QString>("decimalSeparator");
    QTest::newRow("decimal comma") << ",";
    QTest::newRow("decimal point") << ".";
}

// The deck is simulated twice: the binary rawfile goes through the plotter into the workbook,
// while the ASCII one is read directly by the test. Comparing the two checks the whole chain
// against values that never passed through the export.
void CalcPlotTest::plotExcelDrawsTheTickedVariablesInCalc() {
    QFETCH(QString, decimalSeparator);
    if (const std::string missing = libreOfficeMissing(); !missing.empty()) {
        QSKIP(missing.c_str());
    }
    CalcProfile profile;
    // The blank in this name, like the one in "rc lowpass.out", makes the test fail if a path is
    // split at blanks on its way through the programs.
    const fs::path folder = profile.root() / "program folder";
    makeProgramFolder(folder, true);
    const std::string programDir = folder.string() + "/";
    korvane::IniFile(programDir + "korvane.ini")
        .writeString("SpicePfad", "Pfad", programDir + "spice3");
    const fs::path runs = profile.root() / "runs";
    fs::create_directories(runs);
    const fs::path deck = kProgramDir / "examples" / "rc_lowpass.cir";
    QCOMPARE(korvane::testing::runBatch(deck, runs / "rc lowpass.out",
                                        korvane::testing::RawForm::Binary),
             0);
    QCOMPARE(
        korvane::testing::runBatch(deck, runs / "reference.raw", korvane::testing::RawForm::Ascii),
        0);
    const korvane::testing::AsciiRaw reference =
        korvane::testing::readAsciiRaw(runs / "reference.raw");
    // A run with few or no points would let the comparison loop below pass while checking next to
    // nothing.
    QVERIFY(reference.points.size() > 100);

    // The form is declared after the objects it is given, so it is destroyed before them.
    korvane::SystemProgramStarter starter;
    korvane::testing::RecordingDialogs dialogs;
    korvane::testing::RecordingApplication application;
    korvane::testing::RecordingHelp help;
    const std::unique_ptr<korvane::Automation> automation =
        korvane::systemAutomation(programDir + "automation/");
    const std::string separator = decimalSeparator.toStdString();
    TForm1 form(PlotterContext{programDir + "wendrak",
                               {(runs / "rc lowpass.out").string()},
                               starter,
                               dialogs,
                               application,
                               *automation,
                               help,
                               [separator] { return std::string(separator); }});
    form.go();
    // Nothing may have been reported by now, so a message found after the click belongs to the
    // export.
    QVERIFY(dialogs.messages.empty());
    // Only the two variables are ticked; the time column is expected in the workbook without being
    // asked for.
    form.findChild<QCheckBox*>("CheckBox3")->setChecked(true);  // v(out)
    form.findChild<QCheckBox*>("CheckBox4")->setChecked(true);  // i(v1)
    form.findChild<QPushButton*>("plot_ex_button")->click();
    // The export and the spreadsheet's calls go on off the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(!form.plotExcelRunning(), 300000);
    // The description may be evaluated even when the check passes, so the first message is read
    // only when there is one.
    QVERIFY2(dialogs.messages.empty(),
             dialogs.messages.empty() ? "" : dialogs.messages[0].text.c_str());

    const Workbook book = inspectWorkbook("Quillet.XLS");
    QCOMPARE(book.status, 0);
    QVERIFY(book.visible);
    QCOMPARE(book.text(0, 0), std::string("time"));
    QCOMPARE(book.text(0, 1), std::string("v(out)"));
    QCOMPARE(book.text(0, 2), std::string("i(v1)"));
    // One row more than there are points, for the headings; point 0 therefore stands in row 1.
    QCOMPARE(book.rows(), static_cast<int>(reference.points.size() + 1));
    const char* names[] = {"time", "v(out)", "i(v1)"};
    for (size_t point = 0; point < reference.points.size(); ++point) {
        for (int column = 0; column < 3; ++column) {
            const Cell* cell = book.cell(static_cast<int>(point + 1), column);
            QVERIFY2(cell != nullptr,
                     qPrintable(QString("row %1 column %2").arg(point + 1).arg(column)));
            // The reader hands out complex numbers, of which a run over time needs the real part.
            // Rounding to nine digits shifts a value by at most 5e-9 of itself, within the 1e-8
            // allowed; for an expected 0 only 1e-300 is left, so the cell must be practically
            // zero.
            const double expected = reference.at(point, names[column]).real();
            // The export keeps nine significant digits.
            QVERIFY2(std::abs(cell->value - expected) <= 1e-8 * std::abs(expected) + 1e-300,
                     qPrintable(QString("row %1 column %2: %3 against %4")
                                    .arg(point + 1)
                                    .arg(column)
                                    .arg(cell->value, 0, 'g', 12)
                                    .arg(expected, 0, 'g', 12)));
        }
    }
    QCOMPARE(book.charts.size(), std::size_t{1});
    const Chart& chart = book.charts[0];
    QCOMPARE(chart.diagram, std::string("com.sun.star.chart.XYDiagram"));
    // Time serves as the x values and is not a series itself.
    QCOMPARE(chart.series, 2);
    // The x axis spans the run, no more, with its labels along the bottom edge; the current
    // has a y axis of its own, as a flat line on the voltage's it would show nothing.
    QCOMPARE(chart.xMin, book.cell(1, 0)->value);
    // The row count includes the headings, so the last point is in row rows() - 1.
    QCOMPARE(chart.xMax, book.cell(book.rows() - 1, 0)->value);
    // Automatic limits could be rounded outwards and leave empty space beside the curve.
    QVERIFY(!chart.xAuto);
    QCOMPARE(chart.xCrossing, std::string("START"));
    QCOMPARE(chart.xLabels, std::string("OUTSIDE_START"));
    QCOMPARE(chart.xTitle, std::string("time [s]"));
    QCOMPARE(chart.yTitle, std::string("[V]"));
    QCOMPARE(chart.secondYTitle, std::string("[A]"));
    // The number is the y axis a series belongs to: 0 for the first, 1 for the second.
    const std::vector<std::pair<std::string, int>> onAxes{{"v(out)", 0}, {"i(v1)", 1}};
    QCOMPARE(chart.onAxes, onAxes);
    QVERIFY(chartInView(book, chart));
}

// Here the expected values come from theory instead of a second run: at its corner frequency an RC
// low-pass has a gain of 1/sqrt(2), about -3.01 dB, and a phase of -45 degrees.
void CalcPlotTest::anAcPlotIsDrawnInDecibelsOverALogarithmicFrequency() {
    if (const std::string missing = libreOfficeMissing(); !missing.empty()) {
        QSKIP(missing.c_str());
    }
    CalcProfile profile;
    const fs::path folder = profile.root() / "program folder";
    makeProgramFolder(folder, true);
    const std::string programDir = folder.string() + "/";
    korvane::IniFile(programDir + "korvane.ini")
        .writeString("SpicePfad", "Pfad", programDir + "spice3");
    const fs::path runs = profile.root() / "runs";
    fs::create_directories(runs);
    // A corner frequency of 100 Hz, one of the sweep's points.
    const fs::path deck = runs / "rc_lowpass.cir";
    // The first line is the title, as SPICE takes it. 1 / (2 pi * 1000 * 1.5915494e-6) gives 100
    // Hz. With a source of AC 1, v(out) is the transfer function itself. Twenty points per decade
    // from 1 Hz put 100 Hz exactly 40 steps into the sweep.
    korvane::testing::writeFile(deck,
                                "RC low-pass filter, frequency response\n"
                                "V1 in 0 DC 0 AC 1\nR1 in out 1k\nC1 out 0 1.5915494309189535u\n"
                                ".ac dec 20 1 100k\n.end\n");
    QCOMPARE(korvane::testing::runBatch(deck, runs / "rc_lowpass.out",
                                        korvane::testing::RawForm::Binary),
             0);

    korvane::SystemProgramStarter starter;
    korvane::testing::RecordingDialogs dialogs;
    korvane::testing::RecordingApplication application;
    korvane::testing::RecordingHelp help;
    const std::unique_ptr<korvane::Automation> automation =
        korvane::systemAutomation(programDir + "automation/");
    TForm1 form(PlotterContext{programDir + "wendrak",
                               {(runs / "rc_lowpass.out").string()},
                               starter,
                               dialogs,
                               application,
                               *automation,
                               help,
                               [] { return std::string("."); }});
    form.go();
    QVERIFY(dialogs.messages.empty());
    // The check boxes are searched only once the chooser lists the run's single plot.
    QTRY_COMPARE(form.findChild<QComboBox*>("PlotChooser")->count(), 1);
    // The box is found by its text and must be enabled. The flag stops the test here if none
    // matches, before an export with nothing selected.
    bool ticked = false;
    for (QCheckBox* box : form.findChildren<QCheckBox*>()) {
        if (box->text() == "v(out)" && box->isEnabled()) {
            box->setChecked(true);
            ticked = true;
        }
    }
    QVERIFY(ticked);
    form.findChild<QPushButton*>("plot_ex_button")->click();
    // The export and the spreadsheet's calls go on off the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(!form.plotExcelRunning(), 300000);
    QVERIFY2(dialogs.messages.empty(),
             dialogs.messages.empty() ? "" : dialogs.messages[0].text.c_str());

    const Workbook book = inspectWorkbook("Quillet.XLS");
    QCOMPARE(book.status, 0);
    // One ticked variable fills four columns after the frequency, because each AC value is
    // complex.
    const char* heads[] = {"frequency", "v(out) (re)", "v(out) (im)", "v(out) (dB)",
                           "v(out) (deg)"};
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(book.text(0, column), std::string(heads[column]));
    }
    // Five decades of 20 steps make 100 intervals and so 101 points; the headings add one row.
    QCOMPARE(book.rows(), 5 * 20 + 2);
    // The nearest row is taken, since a computed frequency need not equal 100 to the last bit. The
    // search starts from the heading row and moves on at the first frequency that is nearer.
    int corner = 0;
    for (int row = 1; row < book.rows(); ++row) {
        const Cell* frequency = book.cell(row, 0);
        QVERIFY(frequency != nullptr);
        if (std::abs(frequency->value - 100) < std::abs(book.cell(corner, 0)->value - 100)) {
            corner = row;
        }
        // The magnitude and phase agree with the parts they come from.
        const double re = book.cell(row, 1)->value;
        // 10 * log10(re^2 + im^2) equals 20 * log10 of the magnitude without a square root. With
        // re 0.5 and im -0.5, the values at the corner, it gives 10 * log10(0.5) = -3.0103 dB, and
        // atan2 gives -45 degrees. This filter's phase stays between 0 and -90, so no jump at 180
        // degrees can disturb the comparison.
        const double im = book.cell(row, 2)->value;
        QVERIFY(std::abs(book.cell(row, 3)->value - 10 * std::log10(re * re + im * im)) < 1e-9);
        QVERIFY(std::abs(book.cell(row, 4)->value - std::atan2(im, re) * 180 / M_PI) < 1e-9);
    }
    // The limits are narrow enough to tell the corner from its neighbours: one step up, at about
    // 112.2 Hz, the filter gives -3.54 dB and -48.3 degrees, and both checks would fail.
    QVERIFY2(std::abs(book.cell(corner, 3)->value + 3.0103) < 0.1,
             qPrintable(QString::number(book.cell(corner, 3)->value)));
    QVERIFY(std::abs(book.cell(corner, 4)->value + 45) < 1);
    QCOMPARE(book.charts.size(), std::size_t{1});
    const Chart& chart = book.charts[0];
    // The magnitude over the y axis, the phase over a second one.
    QCOMPARE(chart.series, 2);
    const std::vector<std::pair<std::string, int>> onAxes{{"v(out) (dB)", 0}, {"v(out) (deg)", 1}};
    QCOMPARE(chart.onAxes, onAxes);
    QCOMPARE(chart.xTitle, std::string("frequency [Hz]"));
    QCOMPARE(chart.yTitle, std::string("magnitude [dB]"));
    QCOMPARE(chart.secondYTitle, std::string("phase [deg]"));
    QVERIFY(chart.logarithmic);
    // The magnitude crosses 0 dB: the frequencies still stand along the bottom edge, from
    // the sweep's first to its last, and 100000 reads as a power of ten.
    QCOMPARE(chart.xCrossing, std::string("START"));
    QCOMPARE(chart.xLabels, std::string("OUTSIDE_START"));
    QCOMPARE(chart.yCrossing, std::string("START"));
    QVERIFY(!chart.xAuto);
    QCOMPARE(chart.xMin, book.cell(1, 0)->value);
    QCOMPARE(chart.xMax, book.cell(book.rows() - 1, 0)->value);
    QVERIFY2(chart.xFormat.find("E+") != std::string::npos, chart.xFormat.c_str());
    // The title carries the rawfile's name without its folder, then the name of the plot.
    QCOMPARE(chart.title, std::string("rc_lowpass.out: AC Analysis"));
    // The chart starts to the right of the data, so it covers no cells.
    QVERIFY(chart.left >= book.right);
    QVERIFY(chartInView(book, chart));
    // An unmodified workbook can be closed without a question about saving it.
    QVERIFY(!book.modified);
}

// The Q_OBJECT class is declared in this source file, so its moc output has to be included after
// it; without that the class's meta-object would be missing at link time.
KORVANE_QTEST_MAIN(CalcPlotTest)
#include "calc_plot_test.moc"
