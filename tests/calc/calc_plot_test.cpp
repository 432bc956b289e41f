// "plot EXCEL" from end to end: the real plotter window on the offscreen platform, the
// simulator adapter with ngspice exporting a real run, and the spreadsheet server driving the
// real LibreOffice (headless) to open the workbook and run its macro.
#include <QCheckBox>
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

class CalcPlotTest : public QObject {
    Q_OBJECT

  private slots:
    void plotExcelDrawsTheTickedVariablesInCalc_data();
    void plotExcelDrawsTheTickedVariablesInCalc();
};

void CalcPlotTest::plotExcelDrawsTheTickedVariablesInCalc_data() {
    QTest::addColumn<QString>("decimalSeparator");
    QTest::newRow("decimal comma") << ",";
    QTest::newRow("decimal point") << ".";
}

void CalcPlotTest::plotExcelDrawsTheTickedVariablesInCalc() {
    QFETCH(QString, decimalSeparator);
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
    const fs::path deck = kProgramDir / "examples" / "rc_lowpass.cir";
    QCOMPARE(korvane::testing::runBatch(deck, runs / "rc lowpass.out",
                                        korvane::testing::RawForm::Binary),
             0);
    QCOMPARE(
        korvane::testing::runBatch(deck, runs / "reference.raw", korvane::testing::RawForm::Ascii),
        0);
    const korvane::testing::AsciiRaw reference =
        korvane::testing::readAsciiRaw(runs / "reference.raw");
    QVERIFY(reference.points.size() > 100);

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
    QVERIFY(dialogs.messages.empty());
    form.findChild<QCheckBox*>("CheckBox3")->setChecked(true);  // v(out)
    form.findChild<QCheckBox*>("CheckBox4")->setChecked(true);  // i(v1)
    form.findChild<QPushButton*>("plot_ex_button")->click();
    QVERIFY2(dialogs.messages.empty(),
             dialogs.messages.empty() ? "" : dialogs.messages[0].text.c_str());

    const Workbook book = inspectWorkbook("Quillet.XLS");
    QCOMPARE(book.status, 0);
    QVERIFY(book.visible);
    QCOMPARE(book.text(0, 0), std::string("time"));
    QCOMPARE(book.text(0, 1), std::string("v(out)"));
    QCOMPARE(book.text(0, 2), std::string("i(v1)"));
    QCOMPARE(book.rows(), static_cast<int>(reference.points.size() + 1));
    const char* names[] = {"time", "v(out)", "i(v1)"};
    for (size_t point = 0; point < reference.points.size(); ++point) {
        for (int column = 0; column < 3; ++column) {
            const Cell* cell = book.cell(static_cast<int>(point + 1), column);
            QVERIFY2(cell != nullptr,
                     qPrintable(QString("row %1 column %2").arg(point + 1).arg(column)));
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
    QCOMPARE(book.charts[0].diagram, std::string("com.sun.star.chart.XYDiagram"));
    QCOMPARE(book.charts[0].series, 2);
}

KORVANE_QTEST_MAIN(CalcPlotTest)
#include "calc_plot_test.moc"
