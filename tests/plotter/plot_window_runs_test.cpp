// The designer's loop on real ngspice runs: the plot window open on a rawfile redraws when a
// new run writes it again, with the run before drawn beside it, and runs pinned kept.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plotter/main_form.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_list.h"
#include "plotter/plot_window.h"
#include "plotview/plot_scene.h"
#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "shared/ini_file.h"
#include "support/fixture_bytes.h"
#include "support/ngspice_batch.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/recording_fakes.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotWindow;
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

// Titles in the order the scene draws its traces, with repeated ones kept.
std::vector<std::string> pathTitles(const plotview::Scene& scene) {
    std::vector<std::string> titles;
    for (const auto& path : scene.traces) {
        titles.push_back(path.title);
    }
    return titles;
}

}  // namespace

// QtTest runs the private slots as tests; the one ending in _data supplies the rows for the test
// it is named after. The windows are separate for each test, and so are the folders.
class PlotWindowRunsTest : public QObject {
    Q_OBJECT

  private slots:
    void aNewRunRedrawsBesideThePreviousOne_data();
    void aNewRunRedrawsBesideThePreviousOne();
    void aVectorGoneFromTheNewRunIsNamed();
    void anotherFileIsComparedByName();
    void aSweepsPlotsAreDrawnTogether();
    void thePlotterListsThemTogetherAndPlotsThemHere();
    void aNewRunKilledHalfWayKeepsItsPointsAndThePreviousRun();
    void aRunThatHasOnlyBegunLeavesTheChartUntilItHasPoints();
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
    // The window lives on the stack, so closing it must not delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.view() != nullptr, kReadTimeout);
    // A zoom and a cursor at 1 ms, which the new runs keep.
    window.view()->zoomAt(window.view()->pixelOf(1e-3), 2.0);
    window.view()->placeCursor(window.view()->pixelOf(1e-3));
    window.canvas()->update();
    // The cursor was placed on the view directly; these keys go through the canvas's own handling
    // before the readout is compared.
    QTest::keyClick(window.canvas(), Qt::Key_Right);
    QTest::keyClick(window.canvas(), Qt::Key_Left);
    const auto range = window.view()->axisRange();
    // The cursor is an index into the scale, so this is the time of the sample it stands on, which
    // need not be exactly 1 ms.
    const double time = window.data()->scale()[*window.view()->cursor()];
    // Taken now, because the next run replaces rc.raw and the first run's value can then no longer
    // be read from it.
    const QString first = exact(valueAt(raw, time));
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out)")), first);

    // The second run: the window reads it and keeps the first beside it.
    QVERIFY(runRc(folder.path(), "300", byRename));
    // Both conditions are needed: the count shows that the new run was noticed, and reading() that
    // its data are in.
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && !window.reading(), kNoticeTimeout);
    QVERIFY2(window.findChild<QLineEdit*>("Status")->text().contains(QStringLiteral("new run at ")),
             qPrintable(window.findChild<QLineEdit*>("Status")->text()));
    QCOMPARE(window.view()->axisRange(), range);
    QVERIFY(window.view()->cursor().has_value());
    const double secondTime = window.data()->scale()[*window.view()->cursor()];
    // Another resistor can give other time points, so the cursor may land on a slightly different
    // sample. Two of the deck's 10 µs steps are allowed.
    QVERIFY(std::abs(secondTime - time) < 2e-5);
    const QString second = exact(valueAt(raw, secondTime));
    // Guards the comparisons that follow, which would prove nothing if both runs gave the same
    // text. Near 1 ms the 1k run is at about 0.63 V and the 300 ohm run at about 0.96 V.
    QVERIFY(second != first);
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out)")), second);
    // When the file was written in place the first run is no longer on disk, so this number has to
    // come from what the window kept.
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out) \u00b7 previous run")), first);
    // One scene serves for three checks: the traces drawn, the legend's texts and the exported
    // SVG, where the title stands inside the path it belongs to.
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
    QVERIFY(runRc(folder.path(), "3k", byRename));
    // The two earlier runs are now the pinned first one and the second, which has become the
    // previous run.
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 2 && !window.reading(), kNoticeTimeout);
    QVERIFY(readout(window).contains(QStringLiteral("v(out) \u00b7 run of ")));
    QCOMPARE(valueOnLine(window, QStringLiteral("v(out) \u00b7 previous run")), second);
    QVERIFY(runRc(folder.path(), "2k", byRename));
    const QString third = valueOnLine(window, QStringLiteral("v(out)"));
    QTRY_VERIFY_WITH_TIMEOUT(
        valueOnLine(window, QStringLiteral("v(out) \u00b7 previous run")) == third, kNoticeTimeout);
    // Still two after the fourth run: the pinned first and the third. The second was not pinned,
    // so it made room, and its value must be gone from the readout while the first run's is still
    // there.
    QCOMPARE(window.earlierRuns(), std::size_t{2});
    const QString pinned = readout(window);
    QVERIFY2(
        pinned.contains(QStringLiteral("run of ")) && pinned.contains(QStringLiteral("A ") + first),
        qPrintable(pinned));
    QVERIFY(!pinned.contains(QStringLiteral("A ") + second));
    // Removed by the user, a run is gone.
    window.removeEarlierRun(0);
    // Index 0 was the pinned run, as the missing "run of" label shows; the previous run stays.
    QCOMPARE(window.earlierRuns(), std::size_t{1});
    QVERIFY(!readout(window).contains(QStringLiteral("run of ")));
}

void PlotWindowRunsTest::aVectorGoneFromTheNewRunIsNamed() {
    TempFolder folder;
    QVERIFY(runRc(folder.path(), "1k", false));
    const fs::path raw = folder.path() / "rc.raw";
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    // Two vectors are plotted so that one of them survives the renamed node and the window still
    // has something to draw.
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
    QVERIFY2(window.findChild<QLineEdit*>("Status")->text().endsWith(
                 QStringLiteral("; v(out) is not in the new run")),
             qPrintable(window.findChild<QLineEdit*>("Status")->text()));
    // Only v(in) is left. The vectors are found again by name, so v(o2) is not drawn in place of
    // v(out) even though it is the same node of the circuit.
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
    // The source steps to 2 V here and to 1 V in the window's own run, so the values of the two
    // v(in) traces cannot be mistaken for each other.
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
    // Answers in place of a file dialog, which would wait for a user. The path is captured by
    // reference and is declared before the window, so it outlives it.
    window.setCompareFileAsker([&] { return QString::fromStdString(other.string()); });
    QTest::mouseClick(compare, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.comparing() && window.comparedFiles() == 1, kReadTimeout);
    QCOMPARE(window.findChild<QLineEdit*>("Status")->text(),
             QStringLiteral("Compared with colleague.raw; v(out) is not there"));
    const plotview::Scene scene = window.canvas()->scene();
    bool dashed = false;
    for (const auto& path : scene.traces) {
        // Title, dashes and drawn points must all belong to the same path; checked apart, they
        // could be met by different traces.
        dashed = dashed || (path.title == "v(in) \u00b7 colleague.raw" &&
                            path.dash == plotview::Dash::Dashed && !path.parts.empty());
    }
    QVERIFY(dashed);
    // End moves the cursor to the last sample, at 3 ms. The pulse is 1 s wide, so the colleague's
    // source is still at its full 2 V there.
    QTest::keyClick(window.canvas(), Qt::Key_End);
    QCOMPARE(valueOnLine(window, QStringLiteral("v(in) \u00b7 colleague.raw")), exact(2));
    // Removed through its legend entry's menu.
    window.removeEarlierRun(0);
    // Compared files are removed by the same call, and with the same index, as earlier runs.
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
    // The four plots have the same kind and variables and so form one group. Its text counts plots
    // from 1, and the two variables are time and v(out).
    const auto groups = list.groups();
    QCOMPARE(groups.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(list.groupEntryText(groups[0])),
             QStringLiteral("plots 1\u20134 together: Transient Analysis (2 variables)"));
    QVERIFY(list.chooseGroup(0));

    // Variable 1 is v(out), since the deck writes only that vector and time comes first. The last
    // member lists the plots to be drawn together, as the chooser gave them.
    PlotWindow window({raw.string(), list.chosen(), {1}, list.together()});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Wendrak plot - sweep.raw, plots 1, 2, 3, 4"));
    // Three and not four: the count leaves out the plot the window itself was opened on. The
    // others are loaded as comparisons, hence the second wait before the scene is taken.
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading() && window.plotsTogether() == 3, kReadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!window.comparing(), kReadTimeout);
    const plotview::Scene scene = window.canvas()->scene();
    const std::string svg = plotview::svgDocument(scene);
    for (int plot = 1; plot <= 4; ++plot) {
        const std::string title = "v(out) \u00b7 plot " + std::to_string(plot);
        QVERIFY2(svg.find("<title>" + title + "</title></path>") != std::string::npos,
                 title.c_str());
    }
    // At a cursor each plot's line holds that plot's own value.
    window.view()->placeCursor(window.view()->pixelOf(1e-3));
    QTest::keyClick(window.canvas(), Qt::Key_Right);
    // The time comes from the window's own plot. The other plots have time points of their own, so
    // the loop below looks in each for the sample nearest to it, the way valueAt() does for a
    // single plot.
    const double time = window.data()->scale()[*window.view()->cursor()];
    for (std::size_t plot = 0; plot < 4; ++plot) {
        rawfile::Rawfile file(raw.string());
        double value = 0;
        double distance = 1e300;
        file.read(file.plot(plot), {0, 1}, [&](const double* values, std::size_t points) {
            for (std::size_t p = 0; p < points; ++p) {
                if (std::abs(values[2 * p] - time) < distance) {
                    distance = std::abs(values[2 * p] - time);
                    value = values[2 * p + 1];
                }
            }
        });
        const QString line = QStringLiteral("v(out) \u00b7 plot %1").arg(plot + 1);
        QCOMPARE(valueOnLine(window, line), exact(value));
    }
}

void PlotWindowRunsTest::thePlotterListsThemTogetherAndPlotsThemHere() {
    TempFolder folder;
    // The slash at the end matters, because the paths below are made by appending names to this
    // text.
    const std::string programDir = folder.path().string() + "/";
    // The recording objects stand in for the program's surroundings. They are declared before the
    // form so that they outlive it, and the messages are looked at in the last line.
    korvane::testing::RecordingStarter starter;
    korvane::testing::RecordingDialogs dialogs;
    korvane::testing::RecordingApplication application;
    korvane::testing::RecordingAutomation automation;
    korvane::testing::RecordingHelp help;
    korvane::IniFile(programDir + "korvane.ini")
        .writeString("SpicePfad", "Pfad", programDir + "spice3");
    const std::string path = writeSweep(folder.path()).string();
    korvane::plotter::TForm1 form(korvane::plotter::PlotterContext{programDir + "wendrak",
                                                                   {path},
                                                                   starter,
                                                                   dialogs,
                                                                   application,
                                                                   automation,
                                                                   help,
                                                                   [] { return std::string("."); },
                                                                   {}});
    form.go();
    auto* chooser = form.findChild<QComboBox*>("PlotChooser");
    // Four single plots and the group after them, which puts the group at index 4. The list fills
    // while the file is being read, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(chooser->count(), 5, kReadTimeout);
    QCOMPARE(chooser->itemText(4),
             QStringLiteral("plots 1\u20134 together: Transient Analysis (2 variables)"));
    // Setting the index from code does not emit activated(), which Qt sends only for a user's
    // choice, so the signal is emitted by hand.
    chooser->setCurrentIndex(4);
    emit chooser->activated(4);
    form.findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    QTest::mouseClick(form.findChild<QPushButton*>("plot_here_button"), Qt::LeftButton);
    const auto windows = form.findChildren<PlotWindow*>();
    QCOMPARE(windows.size(), 1);
    // The request counts plots from 0, although the chooser's text counts them from 1.
    QCOMPARE(windows[0]->request().together, (std::vector<std::size_t>{0, 1, 2, 3}));
    QTRY_VERIFY_WITH_TIMEOUT(windows[0]->plotsTogether() == 3, kReadTimeout);
    // No message box was asked for on the way.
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
    // Kept to show at the end that the first run had points at all, so that a previous run without
    // any could not pass.
    const std::size_t before = window.data()->points();

    // The next run writes the same file in place; the window follows it as it grows.
    korvane::testing::writeLongTransient(deck, "20");
    // Runs beside the test and does not block it, so the window's event loop can follow the file
    // while it grows.
    korvane::testing::NgspiceBatch run(deck, raw);
    QVERIFY(run.started());
    QTRY_VERIFY_WITH_TIMEOUT(window.earlierRuns() == 1 && window.following(), 60000);
    // Waits for a good number of points before the kill, so that the run is stopped in the middle
    // and not before it has begun.
    QTRY_VERIFY_WITH_TIMEOUT(window.data()->points() > 1000, 60000);
    run.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!window.following(), 30000);
    const QString status = window.findChild<QLineEdit*>("Status")->text();
    QVERIFY2(status.contains(QStringLiteral("the run ended early")), qPrintable(status));
    // A killed run can leave its last point half written. The window must show exactly the points
    // that are whole in the file.
    QCOMPARE(window.data()->points(), korvane::testing::completePoints(raw));
    QCOMPARE(window.earlierRuns(), std::size_t{1});
    const plotview::Scene scene = window.canvas()->scene();
    // A trace may be drawn in several parts, so their points are added up; a title without any
    // points would not count as the previous run being shown.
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

// As the class with Q_OBJECT is defined in this source file, its moc output has to be included
// here too.
KORVANE_QTEST_MAIN(PlotWindowRunsTest)
#include "plot_window_runs_test.moc"
