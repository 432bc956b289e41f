// Expressions and spectra in the plot window, on real ngspice runs: a trace typed as an
// expression is drawn, read out and saved like any other, errors are shown and lose nothing,
// a re-run computes it again, and "Spectrum…" opens a window of a sine's harmonics.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "rawfile/rawfile_reader.h"
#include "support/plot_window_driver.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::plotter::SpectrumChoice;
using korvane::testing::field;
using korvane::testing::openWindow;
using korvane::testing::statusOf;
using korvane::testing::TempFolder;
using korvane::testing::typeInto;
namespace fs = std::filesystem;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

// Two minutes in milliseconds, the bound of the waits for background reads below. The waits poll
// and return as soon as their condition holds, so a large bound costs a passing test nothing.
constexpr int kReadTimeout = 120000;

// Runs a deck into a binary rawfile; the indexes of these variables in its first plot.
std::vector<std::size_t> run(const fs::path& deck, const std::string& text, const fs::path& raw,
                             const std::vector<std::string>& names) {
    // The stream is a temporary that dies at the end of this statement, so the deck is flushed and
    // closed before the simulator opens it.
    std::ofstream(deck) << text;
    // A failed run gives an empty list. An empty list of names gives one too, as in the re-run
    // below, which wants only the new file.
    if (korvane::testing::runBatch(deck, raw, korvane::testing::RawForm::Binary) != 0) {
        return {};
    }
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    std::vector<std::size_t> found;
    for (const std::string& name : names) {
        // One index per name, in the order of the names, ready to be the window's list of ticked
        // variables.
        found.push_back(plot.find(name));
    }
    return found;
}

// The resistance is spliced in as text, so SPICE suffixes work: "1k" with 1u gives a time constant
// of 1 ms, "300" one of 0.3 ms, in a run of 3 ms. The pulse is 1 s wide, so the input stays high
// to the end of the run.
std::string rcStep(const char* ohms) {
    return std::string("RC step\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out ") + ohms +
           "\nC1 out 0 1u\n.tran 10u 3m\n.end\n";
}

// Every point of these variables of the file's first plot, one row per point.
std::vector<std::vector<double>> pointsOf(const fs::path& raw,
                                          const std::vector<std::string>& names) {
    // Reads the file directly and not through the window, so its rows are an independent reference
    // for what the window computed.
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot plot = file.plot(0);
    std::vector<std::size_t> chosen;
    for (const std::string& name : names) {
        // Fixes the column order: column c of a row belongs to names[c], and callers index the
        // rows by that.
        chosen.push_back(plot.find(name));
    }
    std::vector<std::vector<double>> rows;
    // Values arrive in blocks, interleaved point by point. With three variables, point 2 of a
    // block is values 6, 7 and 8. Each row copies its values out, and successive blocks append to
    // the same list.
    file.read(plot, chosen, [&](const double* values, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p) {
            rows.emplace_back(values + p * chosen.size(), values + (p + 1) * chosen.size());
        }
    });
    return rows;
}

QLineEdit* expressionField(const PlotWindow& window) {
    return field(window, QStringLiteral("Expression"));
}

// The name alone does not identify a trace: a complex vector is drawn once in decibels and once in
// degrees under the same name. Removed traces stay in the list with a flag, so they are skipped
// here. The result is an index into layout().traces().
std::optional<std::size_t> traceNamed(PlotWindow& window, const std::string& name,
                                      plotview::Shown shown = plotview::Shown::Value) {
    const auto& traces = window.view()->layout().traces();
    for (std::size_t t = 0; t < traces.size(); ++t) {
        if (traces[t].name == name && traces[t].shown == shown && !traces[t].removed) {
            return t;
        }
    }
    return std::nullopt;
}

// The window a spectrum opened, by its title.
PlotWindow* windowTitled(const QString& title) {
    // The plot window opens the spectrum itself and hands the test no pointer, so it is looked up
    // among the application's top-level windows. A hidden or closed window of the same title does
    // not count, and null means not there yet, so callers can poll.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<PlotWindow*>(widget);
            window != nullptr && window->windowTitle() == title && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

// Each test makes its own folder, deck, rawfile and window, so none depends on another or on their
// order. Qt Test runs errorsAreShownAndLoseNothing once for each row of the function with the same
// name and the suffix _data.
class PlotWindowExpressionTest : public QObject {
    Q_OBJECT

  private slots:
    void anExpressionIsATraceLikeAnyOther();
    void errorsAreShownAndLoseNothing_data();
    void errorsAreShownAndLoseNothing();
    void aReRunComputesTheExpressionsAgain();
    void anAcGainIsDrawnInTheDecibelPane();
    void theSpectrumOfASineShowsItsHarmonics();
};

void PlotWindowExpressionTest::anExpressionIsATraceLikeAnyOther() {
    TempFolder folder;
    const fs::path raw = folder.path() / "rc.raw";
    const auto found = run(folder.path() / "rc.cir", rcStep("1k"), raw, {"v(out)", "i(v1)"});
    QCOMPARE(found.size(), std::size_t{2});
    auto window = openWindow({raw.string(), 0, found});
    // Both conditions are needed: the next lines dereference the view, which may still be null
    // while the file is being read.
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    const std::size_t panes = window->view()->layout().panes().size();
    // Sets a zoom and a cursor that differ from the state after opening, so the later comparisons
    // would notice if adding a trace reset either.
    window->view()->zoomAt(window->view()->pixelOf(1e-3), 2.0);
    window->view()->setCursorX(1.5e-3);
    const auto range = window->view()->axisRange();

    // v(in) is not ticked: the window reads it first, then draws the power; zoom and cursor
    // stay.
    typeInto(expressionField(*window), QStringLiteral("v(in)*i(v1)"));
    // The trace can appear only once v(in) has been read, so the wait asks for the end of the read
    // and for the trace together.
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && traceNamed(*window, "v(in)*i(v1)"),
                             kReadTimeout);
    QCOMPARE(window->view()->axisRange(), range);
    QCOMPARE(*window->view()->cursorX(), 1.5e-3);
    QCOMPARE(window->expressions(), std::vector<std::string>{"v(in)*i(v1)"});
    // The wait above has already found this trace, so the optional holds a value.
    const auto trace = *traceNamed(*window, "v(in)*i(v1)");
    QCOMPARE(window->view()->layout().traces()[trace].unit, std::string("W"));
    QCOMPARE(window->view()->layout().panes().size(), panes + 1);  // watts have a pane
    QVERIFY(expressionField(*window)->text().isEmpty());

    // Its values are the product of the stored values, point by point.
    const plotview::PlotData& data = *window->data();
    const auto rows = pointsOf(raw, {"time", "v(in)", "i(v1)"});
    const auto vector = *data.vectorNamed("v(in)*i(v1)");
    QCOMPARE(data.points(), rows.size());
    for (std::size_t p = 0; p < rows.size(); ++p) {
        // Column 0 is the time, so columns 1 and 2 are v(in) and i(v1).
        QCOMPARE(data.vectors()[vector].real[p], rows[p][1] * rows[p][2]);
    }
    // v(in) was read for it only: it is no trace of its own.
    QVERIFY(!traceNamed(*window, "v(in)"));

    // The readout and the saved picture have it.
    QTest::keyClick(window->canvas(), Qt::Key_End);
    // The End key has put the cursor on the last sample, and the readout lists the traces at that
    // place.
    const QString readout = window->findChild<QPlainTextEdit*>("Cursor")->toPlainText();
    QVERIFY2(readout.contains(QStringLiteral("v(in)*i(v1)")), qPrintable(readout));
    const fs::path svg = folder.path() / "power.svg";
    QVERIFY(window->save(QString::fromStdString(svg.string())));
    std::ifstream saved(svg);
    const std::string text{std::istreambuf_iterator<char>(saved), {}};
    QVERIFY(text.find("<title>v(in)*i(v1)</title>") != std::string::npos);
}

// The numbers in the messages are character positions counted from 1. In "2*v(outt)" the name
// starts at the third character. "v(out) * (2" has 11 characters, so its missing bracket is
// reported at 12, one past the end.
void PlotWindowExpressionTest::errorsAreShownAndLoseNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown vector") << "2*v(outt)"
                                    << "unknown vector v(outt) at 3";
    QTest::newRow("missing bracket") << "v(out) * (2"
                                     << "')' expected at 12";
    QTest::newRow("unknown function") << "foo(v(out))"
                                      << "unknown function foo at 1";
    QTest::newRow("empty") << ""
                           << "expression expected at 1";
}

void PlotWindowExpressionTest::errorsAreShownAndLoseNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, said);
    TempFolder folder;
    const fs::path raw = folder.path() / "rc.raw";
    const auto found = run(folder.path() / "rc.cir", rcStep("1k"), raw, {"v(out)"});
    auto window = openWindow({raw.string(), 0, found});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    // A good expression goes in first, so that there is something to lose. It needs only v(out),
    // which is already read, so the traces can be counted at once without a wait.
    typeInto(expressionField(*window), QStringLiteral("v(out)*2"));
    const std::size_t traces = window->view()->layout().traces().size();

    typeInto(expressionField(*window), typed);
    // Checked straight after typing, with no wait: wrong text must not start a read, not even when
    // it names a vector the file lacks.
    QVERIFY(!window->reading());
    QCOMPARE(statusOf(*window), said);
    QVERIFY(expressionField(*window)->styleSheet().contains(QStringLiteral("background")));
    // The text stays for the user to correct, whereas an accepted expression empties the field.
    QCOMPARE(expressionField(*window)->text(), typed);
    QCOMPARE(window->view()->layout().traces().size(), traces);
    QCOMPARE(window->expressions(), std::vector<std::string>{"v(out)*2"});
}

void PlotWindowExpressionTest::aReRunComputesTheExpressionsAgain() {
    TempFolder folder;
    const fs::path raw = folder.path() / "rc.raw";
    const auto found = run(folder.path() / "rc.cir", rcStep("1k"), raw, {"v(out)"});
    auto window = openWindow({raw.string(), 0, found});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    // Division by zero gives samples without a number, which the status counts.
    typeInto(expressionField(*window), QStringLiteral("v(out)/(v(out)-v(out))"));
    QVERIFY2(statusOf(*window).contains(QStringLiteral("samples are not numbers")),
             qPrintable(statusOf(*window)));
    typeInto(expressionField(*window), QStringLiteral("1k*v(out)"));
    QVERIFY(traceNamed(*window, "1k*v(out)"));

    // Overwrites the rawfile the window shows without telling the window, which has to notice the
    // change itself. The new resistance changes the curve, so values kept from the first run would
    // fail the comparison below.
    run(folder.path() / "rc.cir", rcStep("300"), raw, {});
    // That no read is going on is also true before the change is noticed, so the count of earlier
    // runs has to be part of the condition.
    QTRY_VERIFY_WITH_TIMEOUT(window->earlierRuns() == 1 && !window->reading(), kReadTimeout);
    const plotview::PlotData& data = *window->data();
    const auto rows = pointsOf(raw, {"time", "v(out)"});
    QCOMPARE(data.points(), rows.size());
    const auto vector = data.vectorNamed("1k*v(out)");
    QVERIFY(vector.has_value());
    for (std::size_t p = 0; p < rows.size(); ++p) {
        // The suffix in "1k" counts as 1000 inside an expression, as it does in a deck.
        QCOMPARE(data.vectors()[*vector].real[p], 1000.0 * rows[p][1]);
    }
    QVERIFY(traceNamed(*window, "1k*v(out)"));
    // The division by zero is still listed: samples without a number are reported but do not make
    // the window reject the expression.
    QCOMPARE(window->expressions().size(), std::size_t{2});
}

void PlotWindowExpressionTest::anAcGainIsDrawnInTheDecibelPane() {
    TempFolder folder;
    const fs::path raw = folder.path() / "ac.raw";
    // Both vectors are ticked, so the quotient needs no further read and no wait. The corner lies
    // at 1/(2π · 1k · 100n), about 1.6 kHz, well inside the sweep from 10 Hz to 1 MHz.
    const auto found = run(folder.path() / "ac.cir",
                           "RC ac\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 100n\n"
                           ".ac dec 10 10 1meg\n.end\n",
                           raw, {"v(in)", "v(out)"});
    auto window = openWindow({raw.string(), 0, found});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    const std::size_t panes = window->view()->layout().panes().size();
    typeInto(expressionField(*window), QStringLiteral("v(out)/v(in)"));
    // A complex quotient gives two traces of one name, so each is asked for by the way it is
    // shown.
    const auto gain = traceNamed(*window, "v(out)/v(in)", plotview::Shown::Decibel);
    QVERIFY(gain.has_value());
    QVERIFY(traceNamed(*window, "v(out)/v(in)", plotview::Shown::Degree).has_value());
    // In the dB pane with v(out), no pane more.
    const auto& layout = window->view()->layout();
    QCOMPARE(layout.panes().size(), panes);
    QCOMPARE(layout.paneOf(*gain),
             layout.paneOf(*traceNamed(*window, "v(out)", plotview::Shown::Decibel)));
    // A real result on a complex plot (its magnitude in dB) is drawn as it is.
    typeInto(expressionField(*window), QStringLiteral("db(v(out))"));
    // Looked up with the default way of showing, Value: the numbers are decibels already and must
    // not be converted a second time.
    const auto db = traceNamed(*window, "db(v(out))");
    QVERIFY(db.has_value());
    QCOMPARE(layout.traces()[*db].unit, std::string("dB"));
    // A trace shown as plain values shares the pane of one converted to decibels.
    QCOMPARE(layout.paneOf(*db), layout.paneOf(*gain));
}

void PlotWindowExpressionTest::theSpectrumOfASineShowsItsHarmonics() {
    TempFolder folder;
    const fs::path raw = folder.path() / "sine.raw";
    // Two sources in series, so v(in) is 1 V at 1 kHz plus 0.1 V at 3 kHz. Their ratio of 10 is 20
    // · log10(10) = 20 dB, the distance checked at the end.
    const auto found = run(folder.path() / "sine.cir",
                           "sine with its third harmonic\nV1 a 0 SIN(0 1 1k)\n"
                           "V2 in a SIN(0 0.1 3k)\nR1 in 0 1k\n.tran 2u 8m\n.end\n",
                           raw, {"v(in)"});
    auto window = openWindow({raw.string(), 0, found});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    // The trace's menu offers it too.
    QMenu* menu = window->canvas()->traceMenu(0);
    QVERIFY(menu->findChild<QAction*>("Spectrum") != nullptr);
    // The menu is never shown, and the caller has to delete it.
    delete menu;

    QStringList offered;
    // Answers in place of the user, so the click below needs no dialog. It records the names on
    // offer and picks the first with a Blackman-Harris window. The list is captured by reference
    // and must outlive the click.
    window->setSpectrumAsker([&offered](const QStringList& traces, int) {
        offered = traces;
        return std::optional<SpectrumChoice>(
            SpectrumChoice{0, plotview::SpectrumWindow::BlackmanHarris});
    });
    QTest::mouseClick(window->findChild<QPushButton*>("SpectrumButton"), Qt::LeftButton);
    QCOMPARE(offered, QStringList{QStringLiteral("v(in)")});
    PlotWindow* spectrum = nullptr;
    // The assignment is part of the polled condition, so the search is repeated until the window
    // exists and the pointer is then left set.
    QTRY_VERIFY_WITH_TIMEOUT(
        (spectrum = windowTitled(QStringLiteral("Spectrum of v(in)"))) != nullptr, kReadTimeout);
    // The new window has a read and a view of its own, so it needs its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(!spectrum->reading() && spectrum->view() != nullptr, kReadTimeout);
    QVERIFY2(statusOf(*spectrum).contains(QStringLiteral("Blackman-Harris window")),
             qPrintable(statusOf(*spectrum)));
    QVERIFY2(statusOf(*spectrum).contains(QStringLiteral(" samples, step ")),
             qPrintable(statusOf(*spectrum)));
    // Only the magnitude, in dB.
    const auto& traces = spectrum->view()->layout().traces();
    QVERIFY(traceNamed(*spectrum, "v(in)", plotview::Shown::Decibel).has_value());
    QVERIFY(!traceNamed(*spectrum, "v(in)", plotview::Shown::Degree).has_value());
    // This size counts removed entries too, whereas traceNamed above skips them.
    QCOMPARE(traces.size(), std::size_t{2});

    // The two peaks: at 1 kHz and 3 kHz within a bin, 20 dB apart.
    const plotview::PlotData& data = *spectrum->data();
    // The frequencies of a spectrum are evenly spaced, so the first step is the width of every
    // bin.
    const double bin = data.scale()[1] - data.scale()[0];
    // Takes the highest level less than three bins from the given frequency, which keeps the
    // search off the other tone. The start value lies below any real level, so the first point in
    // range replaces it.
    const auto peakNear = [&](double frequency) {
        std::size_t best = 0;
        double level = -1e300;
        for (std::size_t p = 0; p < data.points(); ++p) {
            if (std::fabs(data.scale()[p] - frequency) < 3 * bin &&
                data.value(0, plotview::Shown::Decibel, p) > level) {
                level = data.value(0, plotview::Shown::Decibel, p);
                best = p;
            }
        }
        return std::pair{data.scale()[best], level};
    };
    const auto [first, firstLevel] = peakNear(1e3);
    const auto [third, thirdLevel] = peakNear(3e3);
    // One bin of tolerance, because a tone need not fall exactly on a bin.
    QVERIFY2(std::fabs(first - 1e3) <= bin, qPrintable(QString::number(first)));
    QVERIFY2(std::fabs(third - 3e3) <= bin, qPrintable(QString::number(third)));
    QVERIFY2(std::fabs(firstLevel - thirdLevel - 20.0) < 0.5,
             qPrintable(QStringLiteral("%1 and %2 dB").arg(firstLevel).arg(thirdLevel)));
    // The test found this window and holds no owning pointer to it, unlike the first one, so it is
    // closed explicitly.
    spectrum->close();
}

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// meta-object code to be compiled.
KORVANE_QTEST_MAIN(PlotWindowExpressionTest)
#include "plot_window_expression_test.moc"
