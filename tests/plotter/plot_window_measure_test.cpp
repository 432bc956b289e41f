// The plot window's cursor fields and measurement table on real ngspice runs: typed cursors
// measure what the simulator's own `meas` prints for the same span, Ctrl+C copies numbers
// that read back exactly, and a sweep has a row per step.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "plotter/measurement_panel.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "rawfile/rawfile_reader.h"
#include "support/plot_window_driver.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::testing::field;
using korvane::testing::openWindow;
using korvane::testing::statusOf;
using korvane::testing::TempFolder;
using korvane::testing::typeInto;
namespace fs = std::filesystem;
namespace rawfile = korvane::rawfile;

namespace {

// Two minutes in milliseconds, for a window to finish reading. The wait for the simulator in
// simulatorMeasures has its own figure.
constexpr int kReadTimeout = 120000;

// A deck run through the simulator into a binary rawfile.
struct Run {
    fs::path raw;
    // Indexes into the file's first plot, in the order the names were given. Empty after a failed
    // run.
    std::vector<std::size_t> variables;
};

Run runDeck(const fs::path& deck, const std::vector<std::string>& names) {
    // The rawfile lies beside the deck under the same stem: nested.cir gives nested.raw.
    Run run{deck.parent_path() / (deck.stem().string() + ".raw"), {}};
    // Any status but 0 counts as a failure, so this does not suit a deck whose analyses all run in
    // a control block.
    if (korvane::testing::runBatch(deck, run.raw, korvane::testing::RawForm::Binary) != 0) {
        return run;
    }
    const rawfile::Plot plot = rawfile::Rawfile(run.raw.string()).plot(0);
    for (const std::string& name : names) {
        run.variables.push_back(plot.find(name));
    }
    return run;
}

// The simulator's own measurements of a deck whose control block runs them and writes the
// rawfile: each result's text as printed ("avg_out" → "2.211451e-03"). Integrals and RMS
// print every digit asked for; the others print seven.
std::map<std::string, std::string> simulatorMeasures(const fs::path& deck) {
    QProcess ngspice;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Has to be in the environment before the process starts. 17 significant digits are enough to
    // give back any double exactly.
    environment.insert(QStringLiteral("NGSPICE_MEAS_PRECISION"), QStringLiteral("17"));
    ngspice.setProcessEnvironment(environment);
    // The deck writes its rawfile under a relative name, so the working directory decides where it
    // lands. The test looks for it beside the deck.
    ngspice.setWorkingDirectory(QString::fromStdString(deck.parent_path().string()));
    const QString log = QString::fromStdString(deck.string() + ".log");
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("-o"), log,
                                              QString::fromStdString(deck.string())});
    std::map<std::string, std::string> measured;
    // In batch mode a deck whose analyses all run in its control block ends with status 1.
    if (!ngspice.waitForFinished(120000)) {
        // A timeout gives an empty map, which the caller's check of the count catches. The exit
        // status is not looked at, for the reason above.
        return measured;
    }
    std::ifstream listing(log.toStdString());
    // Matches a lower-case name at the start of a line, spaces, an equals sign, at least one space
    // and a number. "avg_out = 2.211451e-03 from= ..." gives the name and the number and ignores
    // the rest. Lines of any other form are skipped.
    const std::regex line("^([a-z_0-9]+) +=  *([-+0-9.eE]+)");
    for (std::string text; std::getline(listing, text);) {
        std::smatch match;
        if (std::regex_search(text, match, line)) {
            measured[match[1].str()] = match[2].str();
        }
    }
    return measured;
}

// Ours agrees with a printed result: to 1e-9 where it has every digit, else printed alike.
bool agrees(double ours, const std::string& printed) {
    const double theirs = std::strtod(printed.c_str(), nullptr);
    // Counts the characters before the exponent, sign and point included. "2.211451e-03" has 8 and
    // is compared as text; a result with 17 digits has more than 12 and is compared as a number.
    const std::size_t digits = printed.find_first_of("eE") == std::string::npos
                                   ? printed.size()
                                   : printed.find_first_of("eE");
    if (digits > 12) {
        // The relative bound shrinks to nothing near zero, so 1e-15 is the floor. For a result of
        // 2e-3 the relative part, 2e-12, decides.
        return std::fabs(ours - theirs) <= std::max(1e-15, 1e-9 * std::fabs(theirs));
    }
    char text[64];
    // "%e" writes six digits after the point, the form of the short results: 0.002211451 becomes
    // "2.211451e-03". Equal text means agreement to the last printed digit.
    std::snprintf(text, sizeof text, "%e", ours);
    return printed == text;
}

// The table as Ctrl+C copies it: each line's cells by column name.
std::vector<std::map<QString, QString>> copiedTable(const PlotWindow& window) {
    auto* table = window.findChild<QTableWidget*>("Measurements");
    // Emptied first, so that text from an earlier copy cannot pass for this one if the key copies
    // nothing.
    QApplication::clipboard()->clear();
    table->setFocus();
    QTest::keySequence(table, QKeySequence::Copy);
    const QStringList lines =
        QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<std::map<QString, QString>> rows;
    // Nothing copied gives no rows, so the caller's row count fails instead of front() being
    // called on an empty list.
    if (lines.isEmpty()) {
        return rows;
    }
    // The first line holds the column names, so a table of six rows copies as seven lines.
    const QStringList header = lines.front().split(QLatin1Char('\t'));
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QStringList cells = lines[l].split(QLatin1Char('\t'));
        std::map<QString, QString> row;
        // Stops at the shorter of the two, so a short line only lacks its last columns. Looking up
        // such a column with at() would throw.
        for (qsizetype c = 0; c < cells.size() && c < header.size(); ++c) {
            row[header[c]] = cells[c];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// Each test has its own folder, deck and window. The first runs its deck through simulatorMeasures
// to get the printed results along with the rawfile; the other two need only the rawfile and use
// runDeck.
class PlotWindowMeasureTest : public QObject {
    Q_OBJECT

  private slots:
    void typedCursorsMeasureAsTheSimulatorDoes();
    void aWrongCursorTextIsShownAndChangesNothing();
    void aSweepHasARowPerStep();
};

void PlotWindowMeasureTest::typedCursorsMeasureAsTheSimulatorDoes() {
    TempFolder folder;
    const fs::path deck = folder.path() / "rc.cir";
    // The measurements and the rawfile come from one run in one session, so both describe the same
    // samples. The span from 1 ms to 3 ms is two whole periods of the 1 kHz sine.
    std::ofstream(deck) << "RC sine\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 100n\n"
                           ".control\nset filetype=binary\ntran 10u 5m\n"
                           "meas tran avg_out AVG v(out) from=1m to=3m\n"
                           "meas tran rms_out RMS v(out) from=1m to=3m\n"
                           "meas tran integ_out INTEG v(out) from=1m to=3m\n"
                           "meas tran pp_out PP v(out) from=1m to=3m\n"
                           "meas tran min_out MIN v(out) from=1m to=3m\n"
                           "meas tran max_out MAX v(out) from=1m to=3m\n"
                           "write rc.raw v(out)\n.endc\n.end\n";
    const std::map<std::string, std::string> measured = simulatorMeasures(deck);
    // One result per meas line. If one is missing the test ends here, before the lookups with at()
    // below.
    QCOMPARE(measured.size(), std::size_t{6});
    // Filled by hand, because runDeck would take this deck's exit status 1 for a failure.
    Run run{folder.path() / "rc.raw", {}};
    run.variables.push_back(rawfile::Rawfile(run.raw.string()).plot(0).find("v(out)"));
    auto window = openWindow({run.raw.string(), 0, run.variables});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);

    QLineEdit* cursorA = field(*window, QStringLiteral("Cursor A"));
    QLineEdit* cursorB = field(*window, QStringLiteral("Cursor B"));
    QVERIFY(cursorA != nullptr && cursorB != nullptr);
    // The cursors are typed in two notations, a suffix and an exponent, and both have to come out
    // as plain seconds.
    typeInto(cursorA, QStringLiteral("1m"));
    typeInto(cursorB, QStringLiteral("3e-3"));
    QCOMPARE(*window->view()->cursorX(), 1e-3);
    QCOMPARE(*window->view()->secondCursorX(), 3e-3);
    // An accepted text is rewritten in the window's own form, with the unit.
    QCOMPARE(cursorA->text(), QStringLiteral("1 ms"));

    const auto rows = copiedTable(*window);
    QCOMPARE(rows.size(), std::size_t{2});  // v(out) and Δx
    const auto& out = rows.front();
    QCOMPARE(out.at(QStringLiteral("trace")), QStringLiteral("v(out)"));
    // Pairs each name in the deck's meas lines with the heading of the table column that shows the
    // same figure.
    const std::map<std::string, QString> columns{{"avg_out", "average"},    {"rms_out", "RMS"},
                                                 {"integ_out", "integral"}, {"pp_out", "pk-pk"},
                                                 {"min_out", "min"},        {"max_out", "max"}};
    for (const auto& [name, column] : columns) {
        const double ours = std::strtod(out.at(column).toUtf8().constData(), nullptr);
        QVERIFY2(agrees(ours, measured.at(name)),
                 qPrintable(QStringLiteral("%1: %2 against %3")
                                .arg(column)
                                .arg(ours, 0, 'g', 17)
                                .arg(QString::fromStdString(measured.at(name)))));
    }
    QCOMPARE(rows.back().at(QStringLiteral("trace")), QStringLiteral("\u0394x"));
    // The last row holds the distance between the cursors, B minus A, in the column "at A". The
    // expected value is the same subtraction, not a typed 2e-3, which may differ in the last bit.
    QCOMPARE(std::strtod(rows.back().at(QStringLiteral("at A")).toUtf8().constData(), nullptr),
             3e-3 - 1e-3);

    // Between samples the readout and the table say the values are interpolated.
    const QString readout = window->findChild<QPlainTextEdit*>("Cursor")->toPlainText();
    QVERIFY2(readout.contains(QStringLiteral("(interpolated)")), qPrintable(readout));
    auto* table = window->findChild<QTableWidget*>("Measurements");
    // Row 0 is v(out), and an italic cell marks an interpolated value.
    QVERIFY(table->item(0, 1)->font().italic());

    // A click puts A on a sample again, and its field follows.
    QTest::keyClick(window->canvas(), Qt::Key_Home);
    QCOMPARE(cursorA->text(), QStringLiteral("0 s"));
    // Looks for the text of cursor A only: B still stands at 3 ms and may rightly be marked as
    // interpolated.
    QVERIFY(!window->findChild<QPlainTextEdit*>("Cursor")->toPlainText().contains(
        QStringLiteral("A 0 s (interpolated)")));
}

void PlotWindowMeasureTest::aWrongCursorTextIsShownAndChangesNothing() {
    TempFolder folder;
    const fs::path deck = folder.path() / "rc.cir";
    std::ofstream(deck) << "RC step\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\n"
                           "C1 out 0 1u\n.tran 10u 5m\n.end\n";
    const Run run = runDeck(deck, {"v(out)"});
    auto window = openWindow({run.raw.string(), 0, run.variables});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    QLineEdit* cursorA = field(*window, QStringLiteral("Cursor A"));
    typeInto(cursorA, QStringLiteral("2m"));
    // Text that is no number, a number beyond the range of a double (about 1.8e308), and an empty
    // field.
    for (const QString& wrong : {QStringLiteral("abc"), QStringLiteral("1e999"), QString()}) {
        typeInto(cursorA, wrong);
        // The cursor has to keep the 2 ms typed before, after each wrong text in turn.
        QCOMPARE(*window->view()->cursorX(), 2e-3);
        QVERIFY2(cursorA->styleSheet().contains(QStringLiteral("background")), qPrintable(wrong));
        QVERIFY2(statusOf(*window).contains(QStringLiteral("is no x value")),
                 qPrintable(statusOf(*window)));
    }
    // The next good text clears the marking, here with a space and a unit after the number.
    typeInto(cursorA, QStringLiteral("2.5 ms"));
    QCOMPARE(*window->view()->cursorX(), 2.5e-3);
    QVERIFY(cursorA->styleSheet().isEmpty());
}

void PlotWindowMeasureTest::aSweepHasARowPerStep() {
    TempFolder folder;
    const fs::path deck = folder.path() / "nested.cir";
    // The inner sweep takes vd from 0 to 3 V, and the outer one sets vg to 1, 1.5, 2, 2.5 and 3 V,
    // which makes five steps.
    std::ofstream(deck) << "nmos sweep\nvd d 0 0\nvg g 0 0\nm1 d g 0 0 nm w=10u l=1u\n"
                           ".model nm nmos level=1 vto=0.7 kp=50u\n"
                           ".dc vd 0 3 0.05 vg 1 3 0.5\n.end\n";
    const Run run = runDeck(deck, {"i(vd)"});
    auto window = openWindow({run.raw.string(), 0, run.variables});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    typeInto(field(*window, QStringLiteral("Cursor A")), QStringLiteral("0.5"));
    typeInto(field(*window, QStringLiteral("Cursor B")), QStringLiteral("2.5"));
    const auto rows = copiedTable(*window);
    // Five steps and the row for Δx.
    QCOMPARE(rows.size(), std::size_t{6});
    for (std::size_t step = 0; step < 5; ++step) {
        // Steps are labelled from 1, while the rows count from 0.
        QCOMPARE(rows[step].at(QStringLiteral("trace")),
                 QStringLiteral("i(vd) \u00b7 step %1").arg(step + 1));
        // Each step has its own figures: the current grows with the gate voltage.
        if (step > 0) {
            // Only a difference between neighbours is asked for, so the sign does not matter:
            // SPICE counts a supply's delivered current as negative, and i(vd) falls as the
            // transistor conducts more.
            QVERIFY(std::strtod(rows[step].at(QStringLiteral("average")).toUtf8().constData(),
                                nullptr) !=
                    std::strtod(rows[step - 1].at(QStringLiteral("average")).toUtf8().constData(),
                                nullptr));
        }
    }
}

// The moc output follows because the Q_OBJECT class is declared in this .cpp and not in a header.
KORVANE_QTEST_MAIN(PlotWindowMeasureTest)
#include "plot_window_measure_test.moc"
