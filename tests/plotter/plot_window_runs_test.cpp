// The designer's loop on real ngspice runs: the plot window open on a rawfile redraws when a
// new run writes it again, with the run before drawn beside it, and runs pinned kept.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plotter/main_form.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_list.h"
#include "plotter/plot_window.h"
#include "plotview/file_samples.h"
#include "plotview/plot_scene.h"
#include "plotview/sample_budget.h"
#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "support/fixture_bytes.h"
#include "support/ngspice_batch.h"
#include "support/plot_window_driver.h"
#include "support/plotter_fakes.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotWindow;
using korvane::testing::statusOf;
using korvane::testing::TempFolder;
namespace fs = std::filesystem;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

// Milliseconds allowed for reading a rawfile that is already complete. The tests open a window,
// wait until it has read the first run, then write the file again and wait, with the limit below,
// until the window has taken in the new run by itself. The values expected in the readout are read
// from the rawfile separately.
constexpr int kReadTimeout = 120000;
// A new run is noticed within a second; the tests allow more on a busy machine.
constexpr int kNoticeTimeout = 10000;

// An RC step with resistor `ohms`, its rawfile written in place or by a rename over it.
bool runRc(const fs::path& folder, const char* ohms, bool byRename) {
    // The deck is written anew on each call, so the runs differ only in the resistor. With 1 µF,
    // "1k" gives a time constant of 1 ms and "300" one of 0.3 ms.
    const fs::path deck = folder / "rc.cir";
    std::ofstream(deck) << "RC step\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out " << ohms
                        << "\nC1 out 0 1u\n.tran 10u 3m\n.end\n";
    const fs::path raw = folder / "rc.raw";
    if (!byRename) {
        // The simulator writes straight into the file that the window may be showing at that
        // moment.
        return korvane::testing::runBatch(deck, raw, korvane::testing::RawForm::Binary) == 0;
    }
    const fs::path written = folder / "rc.new.raw";
    if (korvane::testing::runBatch(deck, written, korvane::testing::RawForm::Binary) != 0) {
        return false;
    }
    // The new file takes the name only after its run succeeded, so a failed run leaves the earlier
    // rc.raw as it was, and a reader finds a complete file under that name.
    fs::rename(written, raw);
    return true;
}

// v(out) of the file at the sample whose time is nearest to `time`.
double valueAt(const fs::path& raw, double time) {
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot plot = file.plot(0);
    const std::size_t out = plot.find("v(out)");
    double best = 0;
    // Larger than the distance of any sample in these runs, so the first sample is always taken.
    // Both variables live outside the callback, which lets the search carry on if the points come
    // in several blocks.
    double distance = 1e300;
    // The two variables asked for arrive interleaved: for point p the time is at 2p and v(out) at
    // 2p + 1. Of two samples equally near, the earlier is kept. A plot without points gives 0.
    file.read(plot, {0, out}, [&](const double* values, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p) {
            if (std::abs(values[2 * p] - time) < distance) {
                distance = std::abs(values[2 * p] - time);
                best = values[2 * p + 1];
            }
        }
    });
    return best;
}

// A loop that appends a run for each of four resistors to one rawfile, as ngspice's control
// language writes it.
fs::path writeSweep(const fs::path& folder) {
    const fs::path raw = folder / "sweep.raw";
    const fs::path deck = folder / "sweep.cir";
    // With appendwrite set, each write adds a plot to the file, so the four values of rv leave
    // four plots of time and v(out). The rawfile's full path goes into the deck.
    std::ofstream(deck) << "RC sweep\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\n"
                           "C1 out 0 1u\n.control\nset appendwrite\n"
                           "foreach rv 500 1k 2k 4k\n  alter r1 $rv\n  tran 10u 3m\n"
                           "  write "
                        << raw.string() << " v(out)\nend\n.endc\n.end\n";
    QProcess ngspice;
    ngspice.setWorkingDirectory(QString::fromStdString(folder.string()));
    ngspice.start(QStringLiteral("ngspice"),
                  {QStringLiteral("-b"), QString::fromStdString(deck.string())});
    // The outcome is not reported from here; the tests see whether the sweep worked by the number
    // of plots they find in the file.
    ngspice.waitForFinished(60000);
    return raw;
}

// The scale and v(out) of a rawfile's first plot at every complete point.
struct RunValues {
    std::vector<double> time;
    std::vector<double> out;
};

RunValues valuesOf(const fs::path& raw) {
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot plot = file.plot(0);
    RunValues run;
    file.read(plot, {0, plot.find("v(out)")}, [&](const double* values, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p) {
            run.time.push_back(values[2 * p]);
            run.out.push_back(values[2 * p + 1]);
        }
    });
    return run;
}

// The same of data the window holds (its run or one beside it): the first of its vectors is
// v(out).
RunValues valuesOf(const plotview::PlotData& data) {
    RunValues run;
    const auto out = data.vectorNamed("v(out)");
    for (std::size_t p = 0; out && p < data.points(); ++p) {
        run.time.push_back(data.scaleAt(p));
        run.out.push_back(data.realAt(*out, p));
    }
    return run;
}

// An RC low-pass on a sine through `ohms`, every run sampled on the same grid (ngspice's
// interpolated output), so that the runs have samples at the same times.
void writeSineRc(const fs::path& deck, const char* ohms, const char* step, const char* stop) {
    std::ofstream(deck) << "sine RC\nV1 in 0 SIN(0 1 1k)\nR1 in out " << ohms
                        << "\nC1 out 0 1u\n.options interp\n.tran " << step << ' ' << stop
                        << "\n.end\n";
}

// How a run is started: through the simulator adapter, as the launcher's "Start batch"
// starts it, or as ngspice from a shell.
enum class Start { Launcher, Shell };

// A run of `deck` into `raw` started with the event loop going, so that the window watches
// it as it writes the file in place; `byRename`: written beside it and renamed over it once
// done, as a script does. The process ends with the run.
class Run {
  public:
    Run(const fs::path& deck, const fs::path& raw, Start start, bool byRename)
        : raw_(raw), written_(byRename ? fs::path(raw.string() + ".new") : raw) {
        const QString program = start == Start::Launcher
                                    ? QStringLiteral(KORVANE_PROGRAM_DIR "spice3")
                                    : QStringLiteral("ngspice");
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program,
                       {QString::fromStdString(deck.string()), QStringLiteral("-b"),
                        QStringLiteral("-r"), QString::fromStdString(written_.string()),
                        QStringLiteral("-o"), QString::fromStdString(written_.string() + ".log")});
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool started() { return process_.waitForStarted(30000); }
    // Waits with the event loop going; true when the run ended well and its file is in place.
    bool finish() {
        if (!QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; },
                             kReadTimeout)) {
            return false;
        }
        if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0) {
            return false;
        }
        if (written_ != raw_) {
            fs::rename(written_, raw_);
        }
        return true;
    }
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
    }

  private:
    fs::path raw_;
    fs::path written_;
    QProcess process_;
};

// Long enough that the window follows it for a while, short enough for a test.
constexpr const char* kLongStop = "400m";

// The data of the run drawn beside the window's own as "previous run"; none when there is none.
const plotview::PlotData* previousRun(PlotWindow& window) {
    for (const plotview::Overlay& overlay : window.view()->overlays()) {
        if (overlay.label == "previous run") {
            return overlay.data;
        }
    }
    return nullptr;
}

// Time for a wrong second "new run" to be taken: the window looks at its file twice a second.
void letTheWindowLookAgain(const PlotWindow& window) {
    QTest::qWait(3000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && !window.following(), kReadTimeout);
}

QString readout(const PlotWindow& window) {
    return window.findChild<QPlainTextEdit*>("Cursor")->toPlainText();
}

// The value at cursor A on the readout's line that begins with `name` and a blank.
QString valueOnLine(const PlotWindow& window, const QString& name) {
    // The name must be followed by three blanks, so "v(out)" does not match the line of "v(out) ·
    // previous run". From "v(out)   A 632 mV   B 950 mV" the first field after the name is "A 632
    // mV", and dropping its first two characters leaves "632 mV". If no line matches, the result
    // is empty.
    for (const QString& line : readout(window).split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QStringLiteral("   "))) {
            return line.mid(name.size()).trimmed().section(QStringLiteral("   "), 0, 0).mid(2);
        }
    }
    return {};
}

// Expected values go through the program's own formatter, so they can be compared with the readout
// as text.
QString exact(double value) {
    return QString::fromStdString(korvane::exactEngineeringText(value, "V"));
}

// What the readout shows of v(out) of plot `plot` of a rawfile at `time`: the sample there, or
// the line between the two around it, marked.
QString readingAt(const fs::path& raw, double time, std::size_t plot = 0) {
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot chosen = file.plot(plot);
    std::vector<double> times;
    std::vector<double> outs;
    file.read(chosen, {0, chosen.find("v(out)")}, [&](const double* values, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p) {
            times.push_back(values[2 * p]);
            outs.push_back(values[2 * p + 1]);
        }
    });
    const auto after = std::lower_bound(times.begin(), times.end(), time);
    if (after == times.end() || (*after != time && after == times.begin())) {
        return QStringLiteral("\u2013");
    }
    const auto j = static_cast<std::size_t>(after - times.begin());
    if (*after == time) {
        return exact(outs[j]);
    }
    const std::size_t i = j - 1;
    const double value = outs[i] + (time - times[i]) * (outs[j] - outs[i]) / (times[j] - times[i]);
    return exact(value) + QStringLiteral(" (interpolated)");
}

// Cursor A typed at x, in its shortest exact text.
void typeCursorA(PlotWindow& window, double x) {
    auto* field = window.findChild<QLineEdit*>("CursorA");
    QVERIFY(field != nullptr);
    std::array<char, 40> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), x);
    field->setText(QString::fromLatin1(text.data(), written.ptr - text.data()));
    QTest::keyClick(field, Qt::Key_Return);
}

// Whether the run the window holds is `run` at every point; a message saying where not.
QString differenceFrom(const RunValues& held, const RunValues& run, std::size_t points) {
    if (held.time.size() != points || run.time.size() < points) {
        return QStringLiteral("%1 points held, %2 expected of %3")
            .arg(held.time.size())
            .arg(points)
            .arg(run.time.size());
    }
    for (std::size_t p = 0; p < points; ++p) {
        if (held.time[p] != run.time[p] || held.out[p] != run.out[p]) {
            return QStringLiteral("point %1 differs").arg(p);
        }
    }
    return {};
}

// At five cursors on samples both runs have, the readout shows each run's own value there.
void compareAtFiveCursors(PlotWindow& window, const RunValues& now, const RunValues& before) {
    for (std::size_t k = 1; k <= 5; ++k) {
        const std::size_t at = now.time.size() * k / 6;
        const double x = now.time[at];
        const auto inBefore = std::find(before.time.begin(), before.time.end(), x);
        QVERIFY2(inBefore != before.time.end(), "the runs are sampled at the same times");
        typeCursorA(window, x);
        QCOMPARE(*window.view()->cursorX(), x);
        QCOMPARE(valueOnLine(window, QStringLiteral("v(out)")), exact(now.out[at]));
        QCOMPARE(valueOnLine(window, QStringLiteral("v(out) \u00b7 previous run")),
                 exact(before.out[static_cast<std::size_t>(inBefore - before.time.begin())]));
    }
}

// Titles in the order the scene draws its traces, with repeated ones kept.
std::vector<std::string> pathTitles(const plotview::Scene& scene) {
    std::vector<std::string> titles;
    for (const auto& path : scene.traces) {
        titles.push_back(path.title);
    }
    return titles;
}

}  // namespace

Q_DECLARE_METATYPE(Start)

class PlotWindowRunsTest : public QObject {
    Q_OBJECT

  private slots:
    void aNewRunRedrawsBesideThePreviousOne_data();
    void aNewRunRedrawsBesideThePreviousOne();
    void aVectorGoneFromTheNewRunIsNamed();
    void anotherFileIsComparedByName();
    void aSweepsPlotsAreDrawnTogether();
    void plotsTogetherAndAComparedFileBothEndDrawn();
    void thePlotterListsThemTogetherAndPlotsThemHere();
    void aNewRunKilledHalfWayKeepsItsPointsAndThePreviousRun();
    void aRunThatHasOnlyBegunLeavesTheChartUntilItHasPoints();
    void theRunBeforeStaysAsItWasOnceTheNewRunEnds_data();
    void theRunBeforeStaysAsItWasOnceTheNewRunEnds();
    void aRunWatchedFromItsStartHasNoPreviousRun_data();
    void aRunWatchedFromItsStartHasNoPreviousRun();
    void aRunRestartedWhileWatchedLeavesWhatWasOnScreen();
    void aPlotReadFromItsFileKeepsItsValuesWhereTheNewRunIsRenamedOverIt_data();
    void aPlotReadFromItsFileKeepsItsValuesWhereTheNewRunIsRenamedOverIt();
};

// Both ways of replacing a file are tried, because they look different to a program that watches
// it: writing in place changes the same file, while a rename puts another file under the same
// name.
void PlotWindowRunsTest::aNewRunRedrawsBesideThePreviousOne_data() {
    QTest::addColumn<bool>("byRename");
    QTest::newRow("written in place") << false;
    QTest::newRow("renamed over it") << true;
}

void PlotWindowRunsTest::aNewRunRedrawsBesideThePreviousOne() {
    QFETCH(bool, byRename);
    TempFolder folder;
    const fs::path raw = folder.path() / "rc.raw";
    QVERIFY(runRc(folder.path(), "1k", byRename));
    const std::size_t out = rawfile::Rawfile(raw.string()).plot(0).find("v(out)");
    PlotWindow window({raw.string(), 0, {out}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    // A zoom and a cursor at 1 ms, which the new runs keep.
    window.view()->zoomAt(window.view()->pixelOf(1e-3), 2.0);
    window.view()->placeCursor(window.view()->pixelOf(1e-3));
    window.canvas()->update();
    QTest::keyClick(window.canvas(), Qt::Key_Right);
    QTest::keyClick(window.canvas(), Qt::Key_Left);
    const auto range = window.view()->axisRange();
    const double time = window.data()->scale()[*window.view()->cursor()];
    const QString first = exact(valueAt(raw, time));
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out)")), first);
    // Each run kept aside: a run beside is read at the cursor's time as its file gives it.
    const auto keepAside = [&](const char* name) {
        fs::copy_file(raw, folder.path() / name);
        return folder.path() / name;
    };
    const auto cursorTime = [&] { return window.data()->scale()[*window.view()->cursor()]; };
    const fs::path firstRun = keepAside("first.raw");

    // The second run: the window reads it and keeps the first beside it.
    QVERIFY(runRc(folder.path(), "300", byRename));
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && !window.reading(), kNoticeTimeout);
    QVERIFY2(statusOf(window).contains(QStringLiteral("new run at ")),
             qPrintable(statusOf(window)));
    QCOMPARE(window.view()->axisRange(), range);
    QVERIFY(window.view()->cursor().has_value());
    const double secondTime = window.data()->scale()[*window.view()->cursor()];
    QVERIFY(std::abs(secondTime - time) < 2e-5);
    const QString second = exact(valueAt(raw, secondTime));
    QVERIFY(second != first);
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out)")), second);
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out) \u00b7 previous run")),
             readingAt(firstRun, secondTime));
    const plotview::Scene scene = window.canvas()->scene();
    const auto titles = pathTitles(scene);
    QVERIFY(std::find(titles.begin(), titles.end(), "v(out)") != titles.end());
    QVERIFY(std::find(titles.begin(), titles.end(), "v(out) \u00b7 previous run") != titles.end());
    bool inLegend = false;
    for (const auto& text : scene.texts) {
        inLegend = inLegend || text.text == "v(out) \u00b7 previous run";
    }
    QVERIFY(inLegend);
    const std::string svg = plotview::svgDocument(scene);
    QVERIFY(svg.find("<title>v(out) \u00b7 previous run</title></path>") != std::string::npos);

    // The first run pinned: a third run keeps it beside the second; a fourth drops the second.
    window.pinEarlierRun(0);
    const fs::path secondRun = keepAside("second.raw");
    QVERIFY(runRc(folder.path(), "3k", byRename));
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 2 && !window.reading(), kNoticeTimeout);
    QVERIFY(readout(window).contains(QStringLiteral("v(out) \u00b7 run of ")));
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out) \u00b7 previous run")),
             readingAt(secondRun, cursorTime()));
    const fs::path thirdRun = keepAside("third.raw");
    QVERIFY(runRc(folder.path(), "2k", byRename));
    QTRY_VERIFY_WITH_TIMEOUT(valueOnLine(window, QStringLiteral("v(out) \u00b7 previous run")) ==
                                 readingAt(thirdRun, cursorTime()),
                             kNoticeTimeout);
    QCOMPARE(window.earlierRuns(), std::size_t{2});
    const QString pinned = readout(window);
    QVERIFY2(pinned.contains(QStringLiteral("run of ")) &&
                 pinned.contains(QStringLiteral("A ") + readingAt(firstRun, cursorTime())),
             qPrintable(pinned));
    QVERIFY(!pinned.contains(QStringLiteral("A ") + second));
    // Removed by the user, a run is gone.
    window.removeEarlierRun(0);
    QCOMPARE(window.earlierRuns(), std::size_t{1});
    QVERIFY(!readout(window).contains(QStringLiteral("run of ")));
}

void PlotWindowRunsTest::aVectorGoneFromTheNewRunIsNamed() {
    TempFolder folder;
    QVERIFY(runRc(folder.path(), "1k", false));
    const fs::path raw = folder.path() / "rc.raw";
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    PlotWindow window({raw.string(), 0, {plot.find("v(in)"), plot.find("v(out)")}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    // The deck edited: the output node renamed.
    const fs::path deck = folder.path() / "rc.cir";
    std::ofstream(deck) << "RC step\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in o2 1k\n"
                           "C1 o2 0 1u\n.tran 10u 3m\n.end\n";
    QCOMPARE(korvane::testing::runBatch(deck, raw, korvane::testing::RawForm::Binary), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && !window.reading(), kNoticeTimeout);
    QVERIFY2(statusOf(window).endsWith(QStringLiteral("; v(out) is not in the new run")),
             qPrintable(statusOf(window)));
    QCOMPARE(window.data()->vectors().size(), std::size_t{1});
    QCOMPARE(window.data()->vectors()[0].name, std::string("v(in)"));
    const plotview::Scene scene = window.canvas()->scene();
    const auto titles = pathTitles(scene);
    QVERIFY(std::find(titles.begin(), titles.end(), "v(in)") != titles.end());
}

void PlotWindowRunsTest::anotherFileIsComparedByName() {
    TempFolder folder;
    QVERIFY(runRc(folder.path(), "1k", false));
    const fs::path raw = folder.path() / "rc.raw";
    // A colleague's deck: the same source, the output node named otherwise.
    const fs::path deck = folder.path() / "colleague.cir";
    std::ofstream(deck) << "RC step\nV1 in 0 PULSE(0 2 0 1n 1n 1 2)\nR1 in o2 300\n"
                           "C1 o2 0 1u\n.tran 10u 3m\n.end\n";
    const fs::path other = folder.path() / "colleague.raw";
    QCOMPARE(korvane::testing::runBatch(deck, other, korvane::testing::RawForm::Binary), 0);

    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    PlotWindow window({raw.string(), 0, {plot.find("v(in)"), plot.find("v(out)")}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    auto* compare = window.findChild<QPushButton*>("CompareButton");
    QCOMPARE(compare->text(), QStringLiteral("Compare with\u2026"));
    QVERIFY(compare->isEnabled());
    window.setCompareFileAsker([&] { return QString::fromStdString(other.string()); });
    QTest::mouseClick(compare, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.comparing() && window.comparedFiles() == 1, kReadTimeout);
    QCOMPARE(statusOf(window), QStringLiteral("Compared with colleague.raw; v(out) is not there"));
    const plotview::Scene scene = window.canvas()->scene();
    bool dashed = false;
    for (const auto& path : scene.traces) {
        dashed = dashed || (path.title == "v(in) \u00b7 colleague.raw" &&
                            path.dash == plotview::Dash::Dashed && !path.parts.empty());
    }
    QVERIFY(dashed);
    QTest::keyClick(window.canvas(), Qt::Key_End);
    QCOMPARE(valueOnLine(window, QStringLiteral("v(in) \u00b7 colleague.raw")), exact(2));
    // Removed through its legend entry's menu.
    window.removeEarlierRun(0);
    QCOMPARE(window.comparedFiles(), std::size_t{0});
}

void PlotWindowRunsTest::aSweepsPlotsAreDrawnTogether() {
    TempFolder folder;
    const fs::path raw = writeSweep(folder.path());
    const std::vector<rawfile::Plot> plots = rawfile::Rawfile(raw.string()).plots();
    QCOMPARE(plots.size(), std::size_t{4});

    // The plotter's chooser lists them as one group after the single plots.
    korvane::plotter::PlotList list;
    for (const rawfile::Plot& plot : plots) {
        list.found(plot);
    }
    const auto groups = list.groups();
    QCOMPARE(groups.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(list.groupEntryText(groups[0])),
             QStringLiteral("plots 1\u20134 together: Transient Analysis (2 variables)"));
    QVERIFY(list.chooseGroup(0));

    PlotWindow window({raw.string(), list.chosen(), {1}, list.together()});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Wendrak plot - sweep.raw, plots 1, 2, 3, 4"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.plotsTogether() == 3, kReadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!window.comparing(), kReadTimeout);
    const plotview::Scene scene = window.canvas()->scene();
    const std::string svg = plotview::svgDocument(scene);
    for (int plot = 1; plot <= 4; ++plot) {
        const std::string title = "v(out) \u00b7 plot " + std::to_string(plot);
        QVERIFY2(svg.find("<title>" + title + "</title></path>") != std::string::npos,
                 title.c_str());
    }
    // At a cursor each plot's line holds that plot's own value at the cursor's time.
    window.view()->placeCursor(window.view()->pixelOf(1e-3));
    QTest::keyClick(window.canvas(), Qt::Key_Right);
    const double time = window.data()->scale()[*window.view()->cursor()];
    for (std::size_t plot = 0; plot < 4; ++plot) {
        const QString line = QStringLiteral("v(out) \u00b7 plot %1").arg(plot + 1);
        QCOMPARE(valueOnLine(window, line), readingAt(raw, time, plot));
    }
}

// Runs `act` before the next event its object gets, until it says it has acted.
class BeforeNextEvent : public QObject {
  public:
    explicit BeforeNextEvent(std::function<bool()> act) : act_(std::move(act)) {}
    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override {
        if (act_ && act_()) {
            act_ = nullptr;
        }
        return false;
    }

  private:
    std::function<bool()> act_;
};

void PlotWindowRunsTest::plotsTogetherAndAComparedFileBothEndDrawn() {
    TempFolder folder;
    const fs::path raw = writeSweep(folder.path());
    QVERIFY(runRc(folder.path(), "1k", false));
    const fs::path other = folder.path() / "rc.raw";

    PlotWindow window({raw.string(), 0, {1}, {0, 1, 2, 3}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // "Compare with…" starts while the plots drawn together are still being read: before the
    // window handles anything after its first read, their read's result among it.
    bool compared = false;
    BeforeNextEvent compareEarly([&] {
        if (window.view() == nullptr || !window.comparing()) {
            return false;
        }
        window.compareWith(QString::fromStdString(other.string()));
        compared = true;
        return true;
    });
    window.installEventFilter(&compareEarly);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(compared && !window.reading() && !window.comparing(), kReadTimeout);
    window.removeEventFilter(&compareEarly);
    QCOMPARE(window.plotsTogether(), std::size_t{3});
    QCOMPARE(window.comparedFiles(), std::size_t{1});
    const std::string svg = plotview::svgDocument(window.canvas()->scene());
    for (const char* title :
         {"v(out) \u00b7 plot 2", "v(out) \u00b7 plot 4", "v(out) \u00b7 rc.raw"}) {
        QVERIFY2(svg.find(std::string("<title>") + title + "</title></path>") != std::string::npos,
                 title);
    }
}

void PlotWindowRunsTest::thePlotterListsThemTogetherAndPlotsThemHere() {
    TempFolder folder;
    korvane::testing::PlotterFakes fakes(folder.path());
    auto& dialogs = fakes.dialogs;
    const std::string path = writeSweep(folder.path()).string();
    korvane::plotter::TForm1 form(fakes.context({path}));
    form.go();
    auto* chooser = form.findChild<QComboBox*>("PlotChooser");
    QTRY_COMPARE_WITH_TIMEOUT(chooser->count(), 5, kReadTimeout);
    QCOMPARE(chooser->itemText(4),
             QStringLiteral("plots 1\u20134 together: Transient Analysis (2 variables)"));
    chooser->setCurrentIndex(4);
    emit chooser->activated(4);
    form.findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    QTest::mouseClick(form.findChild<QPushButton*>("plot_here_button"), Qt::LeftButton);
    const auto windows = form.findChildren<PlotWindow*>();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows[0]->request().together, (std::vector<std::size_t>{0, 1, 2, 3}));
    QTRY_VERIFY_WITH_TIMEOUT(windows[0]->plotsTogether() == 3, kReadTimeout);
    QCOMPARE(dialogs.messages.size(), std::size_t{0});
}

void PlotWindowRunsTest::aNewRunKilledHalfWayKeepsItsPointsAndThePreviousRun() {
    TempFolder folder;
    const fs::path deck = folder.path() / "long.cir";
    const fs::path raw = folder.path() / "long.raw";
    korvane::testing::writeLongTransient(deck, "2m");
    QCOMPARE(korvane::testing::runBatch(deck, raw, korvane::testing::RawForm::Binary), 0);
    PlotWindow window({raw.string(), 0, {1}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    const std::size_t before = window.data()->points();

    // The next run writes the same file in place; the window follows it as it grows.
    korvane::testing::writeLongTransient(deck, "20");
    korvane::testing::NgspiceBatch run(deck, raw);
    QVERIFY(run.started());
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && window.following(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(window.data()->points() > 1000, 60000);
    run.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!window.following(), 30000);
    const QString status = statusOf(window);
    QVERIFY2(status.contains(QStringLiteral("the run ended early")), qPrintable(status));
    QCOMPARE(window.data()->points(), korvane::testing::completePoints(raw));
    QCOMPARE(window.earlierRuns(), std::size_t{1});
    const plotview::Scene scene = window.canvas()->scene();
    std::size_t previousPoints = 0;
    for (const auto& path : scene.traces) {
        if (path.title == "v(in) \u00b7 previous run") {
            for (const auto& part : path.parts) {
                previousPoints += part.size();
            }
        }
    }
    QVERIFY2(previousPoints > 0 && before > 0, qPrintable(QString::number(previousPoints)));
}

void PlotWindowRunsTest::aRunThatHasOnlyBegunLeavesTheChartUntilItHasPoints() {
    TempFolder folder;
    const fs::path raw = folder.path() / "run.raw";
    // As a simulator writes it: the header with a count not final, then the points.
    const auto header = [](const char* date, const char* count) {
        // The count is padded with blanks to eight characters, which leaves room for a final
        // number to be written over it. The binary values start right after the line "Binary:".
        return std::string("Title: t\nDate: ") + date +
               "\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: " +
               count + "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\nBinary:\n";
    };
    // Eight doubles make four points of time and v(a): (0, 1), (1, 2), (2, 3) and (3, 4), matching
    // the count in the header.
    korvane::testing::writeBytes(
        raw, header("first", "4       ") + korvane::testing::doubles({0, 1, 1, 2, 2, 3, 3, 4}));
    PlotWindow window({raw.string(), 0, {1}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    QCOMPARE(window.data()->points(), std::size_t{4});

    // The next run has written its header only and holds the file open.
    korvane::testing::writeBytes(raw, header("second", "0       "));
    // Opened for appending, so the header just written is kept and the points go after it.
    std::ofstream writer(raw, std::ios::binary | std::ios::app);
    // Twice the second within which a new run is noticed, so the window has had time to see the
    // header and still must keep the old chart.
    QTest::qWait(2000);
    QCOMPARE(window.data()->points(), std::size_t{4});
    QCOMPARE(window.earlierRuns(), std::size_t{0});
    QVERIFY(window.canvas()->isVisible());
    // Its first points: the window shows the new run, follows it, the first beside it.
    writer << korvane::testing::doubles({0, 10, 1, 20, 2, 30});
    // Without the flush the six doubles could stay in the stream's buffer for as long as the
    // writer is open, and the window would have nothing to find.
    writer.flush();
    // The number of points alone would not do, since the old run's four already satisfy it; the
    // earlier run shows that the change has happened.
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && window.data()->points() >= 2,
                             kNoticeTimeout);
    QVERIFY(window.following());
    writer.close();
    QTRY_VERIFY_WITH_TIMEOUT(!window.following(), kNoticeTimeout);
    // The header still says 0 points, so the three come from the data itself: six doubles, two to
    // a point.
    QCOMPARE(window.data()->points(), std::size_t{3});
}

void PlotWindowRunsTest::theRunBeforeStaysAsItWasOnceTheNewRunEnds_data() {
    QTest::addColumn<Start>("start");
    QTest::addColumn<bool>("byRename");
    QTest::addColumn<QString>("stop");
    QTest::newRow("short, from the launcher, in place") << Start::Launcher << false << "3m";
    QTest::newRow("short, from a shell, by rename") << Start::Shell << true << "3m";
    QTest::newRow("long, from the launcher, in place")
        << Start::Launcher << false << QString(kLongStop);
    QTest::newRow("long, from a shell, in place") << Start::Shell << false << QString(kLongStop);
    QTest::newRow("long, from a shell, by rename") << Start::Shell << true << QString(kLongStop);
}

void PlotWindowRunsTest::theRunBeforeStaysAsItWasOnceTheNewRunEnds() {
    QFETCH(Start, start);
    QFETCH(bool, byRename);
    QFETCH(QString, stop);
    const QByteArray stopText = stop.toLatin1();
    const char* step = stop == QStringLiteral("3m") ? "10u" : "1u";
    TempFolder folder;
    const fs::path deck = folder.path() / "sine.cir";
    const fs::path raw = folder.path() / "sine.raw";
    writeSineRc(deck, "1k", step, stopText.constData());
    {
        Run first(deck, raw, start, byRename);
        QVERIFY(first.started() && first.finish());
    }
    // The first run kept aside, to check the window's previous run against.
    const fs::path aside = folder.path() / "first.raw";
    fs::copy_file(raw, aside);
    PlotWindow window({raw.string(), 0, {rawfile::Rawfile(raw.string()).plot(0).find("v(out)")}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);

    // The deck changed and run again into the same file.
    writeSineRc(deck, "300", step, stopText.constData());
    Run second(deck, raw, start, byRename);
    QVERIFY(second.started() && second.finish());
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && !window.reading() && !window.following(),
                             kReadTimeout);
    letTheWindowLookAgain(window);

    const RunValues before = valuesOf(aside);
    const RunValues now = valuesOf(raw);
    QVERIFY(before.out != now.out);
    QCOMPARE(window.earlierRuns(), std::size_t{1});
    const plotview::PlotData* previous = previousRun(window);
    QVERIFY(previous != nullptr);
    const QString previousDiffers = differenceFrom(valuesOf(*previous), before, before.time.size());
    QVERIFY2(previousDiffers.isEmpty(), qPrintable(previousDiffers));
    const QString ownDiffers = differenceFrom(valuesOf(*window.data()), now, now.time.size());
    QVERIFY2(ownDiffers.isEmpty(), qPrintable(ownDiffers));
    compareAtFiveCursors(window, now, before);
}

void PlotWindowRunsTest::aRunWatchedFromItsStartHasNoPreviousRun_data() {
    QTest::addColumn<Start>("start");
    QTest::newRow("from the launcher") << Start::Launcher;
    QTest::newRow("from a shell") << Start::Shell;
}

void PlotWindowRunsTest::aRunWatchedFromItsStartHasNoPreviousRun() {
    QFETCH(Start, start);
    TempFolder folder;
    const fs::path deck = folder.path() / "sine.cir";
    const fs::path raw = folder.path() / "sine.raw";
    writeSineRc(deck, "1k", "1u", kLongStop);
    Run run(deck, raw, start, false);
    QVERIFY(run.started());
    // Opened as soon as the file holds points to draw, as "Plot" does while the run goes.
    QTRY_VERIFY_WITH_TIMEOUT(korvane::testing::completePoints(raw) > 1, kReadTimeout);
    PlotWindow window({raw.string(), 0, {rawfile::Rawfile(raw.string()).plot(0).find("v(out)")}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    QVERIFY(run.finish());
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && !window.following(), kReadTimeout);
    letTheWindowLookAgain(window);

    QCOMPARE(window.earlierRuns(), std::size_t{0});
    QVERIFY2(!readout(window).contains(QStringLiteral("previous run")),
             qPrintable(readout(window)));
    const QString status = statusOf(window);
    QVERIFY2(!status.contains(QStringLiteral("new run")), qPrintable(status));
    const RunValues written = valuesOf(raw);
    const QString differs = differenceFrom(valuesOf(*window.data()), written, written.time.size());
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void PlotWindowRunsTest::aRunRestartedWhileWatchedLeavesWhatWasOnScreen() {
    TempFolder folder;
    const fs::path deck = folder.path() / "sine.cir";
    const fs::path raw = folder.path() / "sine.raw";
    writeSineRc(deck, "1k", "1u", "4");
    Run first(deck, raw, Start::Shell, false);
    QVERIFY(first.started());
    QTRY_VERIFY_WITH_TIMEOUT(korvane::testing::completePoints(raw) > 1, kReadTimeout);
    PlotWindow window({raw.string(), 0, {rawfile::Rawfile(raw.string()).plot(0).find("v(out)")}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.following() && window.data()->points() > 1000, kReadTimeout);
    // Stopped half way and started again with the deck changed, while the window follows.
    first.kill();
    const fs::path aside = folder.path() / "first.raw";
    fs::copy_file(raw, aside);
    writeSineRc(deck, "300", "1u", kLongStop);
    Run second(deck, raw, Start::Shell, false);
    QVERIFY(second.started() && second.finish());
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && !window.reading() && !window.following(),
                             kReadTimeout);
    letTheWindowLookAgain(window);

    // The previous run is what was on screen of the first, the first's points and no other.
    const plotview::PlotData* previous = previousRun(window);
    QVERIFY(previous != nullptr);
    const RunValues before = valuesOf(aside);
    const RunValues held = valuesOf(*previous);
    QVERIFY2(held.time.size() > 1000 && held.time.size() <= before.time.size(),
             qPrintable(QString::number(held.time.size())));
    const QString previousDiffers = differenceFrom(held, before, held.time.size());
    QVERIFY2(previousDiffers.isEmpty(), qPrintable(previousDiffers));
    const RunValues now = valuesOf(raw);
    const QString ownDiffers = differenceFrom(valuesOf(*window.data()), now, now.time.size());
    QVERIFY2(ownDiffers.isEmpty(), qPrintable(ownDiffers));
}

void PlotWindowRunsTest::aPlotReadFromItsFileKeepsItsValuesWhereTheNewRunIsRenamedOverIt_data() {
    QTest::addColumn<bool>("byRename");
    QTest::newRow("renamed over it") << true;
    QTest::newRow("written in place") << false;
}

void PlotWindowRunsTest::aPlotReadFromItsFileKeepsItsValuesWhereTheNewRunIsRenamedOverIt() {
    QFETCH(bool, byRename);
    // A budget lowered below the 30,001 points of v(out) and time, so that the plot is read
    // from its file.
    struct Budget {
        std::size_t before = plotview::SampleBudget::process().total();
        Budget() { plotview::SampleBudget::process().setTotal(std::size_t{256} << 10); }
        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;
        ~Budget() { plotview::SampleBudget::process().setTotal(before); }
    } budget;
    TempFolder folder;
    const fs::path deck = folder.path() / "sine.cir";
    const fs::path raw = folder.path() / "sine.raw";
    writeSineRc(deck, "1k", "1u", "30m");
    {
        Run first(deck, raw, Start::Shell, byRename);
        QVERIFY(first.started() && first.finish());
    }
    const fs::path aside = folder.path() / "first.raw";
    fs::copy_file(raw, aside);
    PlotWindow window({raw.string(), 0, {rawfile::Rawfile(raw.string()).plot(0).find("v(out)")}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    QVERIFY(!window.data()->inMemory());

    writeSineRc(deck, "300", "1u", "30m");
    Run second(deck, raw, Start::Shell, byRename);
    QVERIFY(second.started() && second.finish());
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && !window.reading() && !window.following(),
                             kReadTimeout);
    letTheWindowLookAgain(window);
    const plotview::PlotData* previous = previousRun(window);
    QVERIFY(previous != nullptr && previous->file());
    if (byRename) {
        // The file held open is the first run's still.
        QVERIFY(!previous->file()->problem());
        const RunValues before = valuesOf(aside);
        const QString differs = differenceFrom(valuesOf(*previous), before, before.time.size());
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    } else {
        // Its samples are gone with the file written again: drawn from its summary, and the
        // new run's values are never taken for the first's.
        QCOMPARE(previous->file()->problem().value_or(std::string()),
                 std::string("the file holds a newer run"));
        QVERIFY(std::isnan(previous->realAt(0, previous->points() / 2)));
    }
    const RunValues now = valuesOf(raw);
    const QString ownDiffers = differenceFrom(valuesOf(*window.data()), now, now.time.size());
    QVERIFY2(ownDiffers.isEmpty(), qPrintable(ownDiffers));
}

// As the class with Q_OBJECT is defined in this source file, its moc output has to be included
// here too.
KORVANE_QTEST_MAIN(PlotWindowRunsTest)
#include "plot_window_runs_test.moc"
