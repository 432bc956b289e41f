// The plot window's chart on what simulators really write: nested sweeps drawn as families,
// volts and amperes in panes of their own, a transient against another of its vectors, the
// stepped forms of other simulators, numbers that are not numbers, and hundreds of traces.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/plot_scene.h"
#include "rawfile/rawfile_reader.h"
#include "rawfile/rawfile_writer.h"
#include "support/fixture_bytes.h"
#include "support/plot_window_driver.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::testing::doubles;
using korvane::testing::floats;
using korvane::testing::openWindow;
using korvane::testing::statusOf;
using korvane::testing::TempFolder;
using korvane::testing::utf16;
using korvane::testing::writeBytes;
namespace fs = std::filesystem;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

// Milliseconds, two minutes at most. QTRY_VERIFY_WITH_TIMEOUT polls and goes on as soon as its
// condition holds, so only a read that never ends costs the whole time.
constexpr int kReadTimeout = 120000;

// Runs a deck through ngspice into a binary rawfile and gives the indexes of these variables.
std::vector<std::size_t> runAndFind(const fs::path& deck, const fs::path& raw,
                                    const std::vector<std::string>& names) {
    // A failed run and a missing variable both give an empty vector. Callers compare its size with
    // the number of names they asked for, which ends the test before a window is opened on a bad
    // file.
    if (korvane::testing::runBatch(deck, raw, korvane::testing::RawForm::Binary) != 0) {
        return {};
    }
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    std::vector<std::size_t> found;
    for (const std::string& name : names) {
        // The indexes come in the order of the names, not of the file, so a caller can take
        // found[0] for its first name. An index at or past the number of variables means that the
        // name was not found.
        found.push_back(plot.find(name));
        if (found.back() >= plot.variables.size()) {
            return {};
        }
    }
    return found;
}

// The paths of a saved SVG: title and the points of their d attribute.
struct SvgPath {
    // The text of the title element inside the path, which is how a test tells one curve from
    // another.
    std::string title;
    // The points in the order they are drawn, in the picture's own coordinates and not in volts or
    // seconds.
    std::vector<std::pair<double, double>> points;
};

// Reads the paths with two regular expressions rather than an XML parser, so it depends on how the
// SVG is written: d must be the first attribute, title must follow the opening tag at once, and
// coordinates must be plain decimals with one space between them. A path written otherwise is left
// out without an error, so callers also count what they get.
std::vector<SvgPath> svgPaths(const std::string& svg) {
    std::vector<SvgPath> paths;
    const std::regex path("<path d=\"([^\"]*)\"[^>]*><title>([^<]*)</title></path>");
    // M and L are taken alike, so a curve drawn in several pieces comes back as one run of points,
    // with its gaps not marked.
    const std::regex point("[ML](-?[0-9.]+) (-?[0-9.]+)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
         ++it) {
        SvgPath found{(*it)[2].str(), {}};
        // The copy needs a name: the iterator below keeps positions inside this string, and a
        // temporary would be gone after the loop's first expression.
        const std::string d = (*it)[1].str();
        for (auto p = std::sregex_iterator(d.begin(), d.end(), point); p != std::sregex_iterator();
             ++p) {
            found.points.emplace_back(std::stod((*p)[1].str()), std::stod((*p)[2].str()));
        }
        paths.push_back(std::move(found));
    }
    return paths;
}

// Saves the picture through the window itself and reads the file back whole. A failed save gives
// an empty string, in which the caller's search for the pane titles finds nothing.
std::string savedSvg(PlotWindow& window, const fs::path& name) {
    if (!window.save(QString::fromStdString(name.string()))) {
        return {};
    }
    std::ifstream file(name);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Finds a vector's curves, whether it is drawn as one path under its bare title or as one path per
// step. Asking for the separator after the title keeps v(n1) from also finding v(n10). The
// pointers lead into the scene's own traces, so the scene must outlive them: keep it in a variable
// unless only the count is wanted.
std::vector<const plotview::ScenePath*> pathsOf(const plotview::Scene& scene,
                                                const std::string& title) {
    std::vector<const plotview::ScenePath*> found;
    for (const auto& path : scene.traces) {
        if (path.title == title || path.title.rfind(title + " \u00b7 step ", 0) == 0) {
            found.push_back(&path);
        }
    }
    return found;
}

// The smallest and largest y over all parts of the path, in scene coordinates. A path without
// points gives 1e300 and -1e300, whose difference is hugely negative, so a check for a least
// height fails on it.
std::pair<double, double> ySpan(const plotview::ScenePath& path) {
    double low = 1e300;
    double high = -1e300;
    for (const auto& part : path.parts) {
        for (const auto& point : part) {
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
    }
    return {low, high};
}

}  // namespace

// Each test writes or simulates its own rawfile in a temporary folder, opens a window on it, and
// waits until reading() is false before it looks at the view, the scene or the readout. Qt Test
// finds the tests as private slots, so they share no state and any one can be run alone.
class PlotWindowChartTest : public QObject {
    Q_OBJECT

  private slots:
    void aNestedDcSweepIsAFamilyOfCurves();
    void currentsHaveAPaneOfTheirOwn();
    void aTransientAgainstAnotherOfItsVectors();
    // Qt Test calls this before the slot of the same name without _data, and then runs that slot
    // once for each row.
    void steppedFilesOfOtherSimulators_data();
    void steppedFilesOfOtherSimulators();
    void notANumberAndInfinityLeaveGapsAndFiniteAxes();
    void hundredsOfTracesKeepTheWindowsSize();
};

void PlotWindowChartTest::aNestedDcSweepIsAFamilyOfCurves() {
    TempFolder folder;
    const fs::path deck = folder.path() / "nested.cir";
    // The stream is a temporary, closed at the end of the statement, so the deck is complete on
    // disk before ngspice opens it. The first line of a deck is its title, not an element.
    std::ofstream(deck) << "nmos sweep\nvd d 0 0\nvg g 0 0\nm1 d g 0 0 nm w=10u l=1u\n"
                           ".model nm nmos level=1 vto=0.7 kp=50u\n"
                           ".dc vd 0 3 0.05 vg 1 3 0.5\n.end\n";
    const auto found = runAndFind(deck, folder.path() / "nested.raw", {"v(g)", "i(vd)"});
    QCOMPARE(found.size(), std::size_t{2});
    auto window = openWindow({(folder.path() / "nested.raw").string(), 0, found});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    // vd takes 61 values from 0 to 3 by 0.05 and vg takes 5 from 1 to 3 by 0.5, which makes 61 * 5
    // = 305 points.
    QCOMPARE(statusOf(*window), QStringLiteral("2 vectors, 305 points in 5 steps"));
    QCOMPARE(window->view()->layout().panes().size(), std::size_t{2});

    const std::string svg = savedSvg(*window, folder.path() / "nested.svg");
    QVERIFY(svg.find("<g><title>V</title>") != std::string::npos);
    QVERIFY(svg.find("<g><title>A</title>") != std::string::npos);
    int family = 0;
    for (const SvgPath& path : svgPaths(svg)) {
        // The current's curves are passed over; only the steps of v(g) are counted, one for each
        // value of vg.
        if (path.title.rfind("v(g) \u00b7 step ", 0) != 0) {
            continue;
        }
        ++family;
        // No drawn segment runs from x = 3 back to x = 0.
        for (std::size_t i = 1; i < path.points.size(); ++i) {
            // Equal neighbours pass, as two samples may be drawn at the same x. If two steps were
            // joined in one path, x would fall from the right edge to the left where they meet.
            QVERIFY2(path.points[i].first >= path.points[i - 1].first,
                     qPrintable(QString::fromStdString(path.title)));
        }
    }
    QCOMPARE(family, 5);

    // Up and Down move the cursor to the same x in the steps beside.
    QTest::keyClick(window->canvas(), Qt::Key_Home);
    // Two presses lead from step 1 to step 3, where vg is 1 + 2 * 0.5 = 2 V, while the swept vd
    // stays at 0 V.
    QTest::keyClick(window->canvas(), Qt::Key_Down);
    QTest::keyClick(window->canvas(), Qt::Key_Down);
    const QString readout = window->findChild<QPlainTextEdit*>("Cursor")->toPlainText();
    QVERIFY2(readout.contains(QStringLiteral("A 0 V (step 3 of 5)")), qPrintable(readout));
    QVERIFY2(readout.contains(QStringLiteral("A 2 V")), qPrintable(readout));  // v(g)
}

void PlotWindowChartTest::currentsHaveAPaneOfTheirOwn() {
    TempFolder folder;
    const fs::path deck = folder.path() / "step.cir";
    std::ofstream(deck) << "RC step\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\n"
                           "C1 out 0 1u\n.tran 10u 5m\n.end\n";
    const auto found = runAndFind(deck, folder.path() / "step.raw", {"v(in)", "v(out)", "i(v1)"});
    QCOMPARE(found.size(), std::size_t{3});
    auto window = openWindow({(folder.path() / "step.raw").string(), 0, found});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    const plotview::Scene scene = window->canvas()->scene();
    QCOMPARE(scene.paneTitles, (std::vector<std::string>{"V", "A"}));
    // These pointers lead into the scene held above and stay good while it does, whatever the
    // window draws later.
    const auto current = pathsOf(scene, "i(v1)");
    QCOMPARE(current.size(), std::size_t{1});
    QCOMPARE(current.front()->pane, 1);
    const auto [top, bottom] = ySpan(*current.front());
    const double height = scene.panes[1].height;
    // The current is at most about 1 V / 1k = 1 mA. On an axis shared with a 1 V signal it would
    // be a nearly flat line; filling over 70 % of the pane shows that it has a range of its own.
    QVERIFY2(bottom - top > 0.7 * height,
             qPrintable(QStringLiteral("%1 of %2").arg(bottom - top).arg(height)));
    // The readout gives the current in amperes with a prefix.
    QTest::keyClick(window->canvas(), Qt::Key_End);
    const QString readout = window->findChild<QPlainTextEdit*>("Cursor")->toPlainText();
    // The time constant is 1k * 1u = 1 ms, so at 5 ms the current has decayed to about 1 mA *
    // e^-5, or 6.7 µA, hence the micro prefix. The sign is left open.
    QVERIFY2(readout.contains(QRegularExpression(QStringLiteral("i\\(v1\\) +A -?[0-9.]+ \u00b5A"))),
             qPrintable(readout));

    // Moved into the volts' pane through its legend entry's menu, and back to a pane of its
    // own.
    QMenu* menu = window->canvas()->traceMenu(2);
    // The 2 is the trace's place among those asked for, v(in), v(out), i(v1), and not its index in
    // the file. The menu belongs to the caller, who deletes it, and a new one is fetched after the
    // layout has changed.
    menu->findChild<QAction*>("Pane1")->trigger();
    delete menu;
    // The pane that the current left empty is gone, so one remains of the two.
    QCOMPARE(window->view()->layout().panes().size(), std::size_t{1});
    menu = window->canvas()->traceMenu(2);
    menu->findChild<QAction*>("NewPane")->trigger();
    delete menu;
    QCOMPARE(window->canvas()->scene().paneTitles, (std::vector<std::string>{"V", "A"}));
    // The keys: ] chooses the first trace, Space hides it, Delete removes the chosen one.
    QTest::keyClick(window->canvas(), Qt::Key_BracketRight);
    QTest::keyClick(window->canvas(), Qt::Key_Space);
    QVERIFY(window->view()->layout().traces()[0].hidden);
    // The scene is a temporary here, which is enough because only the emptiness of the result is
    // used before it goes.
    QVERIFY(pathsOf(window->canvas()->scene(), "v(in)").empty());
    QTest::keyClick(window->canvas(), Qt::Key_Delete);
    // A removed trace keeps its entry in the list and is only flagged, so the places of the other
    // traces do not shift.
    QVERIFY(window->view()->layout().traces()[0].removed);
}

void PlotWindowChartTest::aTransientAgainstAnotherOfItsVectors() {
    TempFolder folder;
    const fs::path deck = folder.path() / "loop.cir";
    std::ofstream(deck) << "RC sine\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 0.2u\n"
                           ".tran 5u 3m\n.end\n";
    const auto found = runAndFind(deck, folder.path() / "loop.raw", {"v(out)", "v(in)"});
    QCOMPARE(found.size(), std::size_t{2});
    // Only v(out) ticked: v(in) is read when it is chosen for x.
    auto window = openWindow({(folder.path() / "loop.raw").string(), 0, {found[0]}});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    auto* xAxis = window->findChild<QComboBox*>("XAxis");
    QVERIFY(xAxis->isEnabled());
    QCOMPARE(xAxis->itemText(0), QStringLiteral("time"));
    auto* label = window->findChild<QLabel*>("XAxisLabel");
    QCOMPARE(label->text(), QStringLiteral("&X axis:"));
    QCOMPARE(label->buddy(), xAxis);
    const int inIndex = xAxis->findText(QStringLiteral("v(in)"));
    // findText gives -1 for a missing entry, and 0 is the scale itself, so a real choice is above
    // both.
    QVERIFY(inIndex > 0);
    xAxis->setCurrentIndex(inIndex);
    // Qt sends activated only when a user chooses an entry, not for setCurrentIndex, so the test
    // sends it by hand to act as the user would.
    emit xAxis->activated(inIndex);
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    QVERIFY(window->view() != nullptr);
    QVERIFY(!window->view()->xIsScale());
    QCOMPARE(xAxis->currentText(), QStringLiteral("v(in)"));
    // The vector read for x is not counted among the drawn ones. The nine characters compared end
    // at the comma, as the number of points that follows depends on the simulator's time steps.
    QCOMPARE(statusOf(*window).left(9), QStringLiteral("1 vector,"));

    const plotview::Scene scene = window->canvas()->scene();
    QCOMPARE(scene.texts.back().text, std::string("v(in) [V]"));
    const auto out = pathsOf(scene, "v(out)");
    QCOMPARE(out.size(), std::size_t{1});
    // In file order: the curve goes right and comes back left, again and again.
    int turns = 0;
    for (const auto& part : out.front()->parts) {
        for (std::size_t i = 2; i < part.size(); ++i) {
            const double before = part[i - 1].x - part[i - 2].x;
            const double now = part[i].x - part[i - 1].x;
            // A negative product means that x changed direction between two neighbouring segments.
            // A 1 kHz sine over 3 ms has six extremes, at 0.25, 0.75, up to 2.75 ms. The bound of
            // four leaves room for a turn missed where two points share the same x, which makes
            // the product zero.
            turns += before * now < 0 ? 1 : 0;
        }
    }
    QVERIFY2(turns >= 4, qPrintable(QString::number(turns)));
    // The keys walk the samples in file order; the readout names x first.
    QTest::keyClick(window->canvas(), Qt::Key_Home);
    QTest::keyClick(window->canvas(), Qt::Key_Right);
    QCOMPARE(window->view()->cursor(), std::optional<std::size_t>(1));
    const QString readout = window->findChild<QPlainTextEdit*>("Cursor")->toPlainText();
    QVERIFY2(readout.startsWith(QStringLiteral("v(in) ")), qPrintable(readout));
    // Back to the scale.
    xAxis->setCurrentIndex(0);
    emit xAxis->activated(0);
    // There is no wait for a read before this check: going back to the scale must take effect at
    // once.
    QVERIFY(window->view()->xIsScale());
}

void PlotWindowChartTest::steppedFilesOfOtherSimulators_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Counted from 0, so the Xyce row's 1 opens the second step's plot.
    QTest::addColumn<int>("plot");
    QTest::addColumn<QString>("trace");
    // The two ways of storing steps differ here: LTspice keeps 3 steps of 3 points in one plot,
    // giving 3 curves and 9 points, while one Xyce plot holds a single step, giving 1 curve and 3
    // points.
    QTest::addColumn<int>("curves");
    QTest::addColumn<int>("points");
    // LTspice: a UTF-16 header flagged "stepped", the time a double, the rest floats; each
    // step's time starts at 0 again.
    QTest::newRow("LTspice stepped")
        << QByteArray::fromStdString(
               utf16("Title: * C:\\sim\\rc.asc\nDate: Fri Oct 30 10:07:29 2020\n"
                     "Plotname: Transient Analysis\nFlags: real forward stepped\n"
                     "No. Variables: 2\nNo. Points:            9\n"
                     "Offset:   0.0000000000000000e+000\n"
                     "Command: Linear Technology Corporation LTspice XVII\nVariables:\n"
                     "\t0\ttime\ttime\n\t1\tV(out)\tvoltage\nBinary:\n") +
               doubles({0}) + floats({0}) + doubles({1e-3}) + floats({0.5F}) + doubles({2e-3}) +
               floats({0.75F}) + doubles({0}) + floats({0}) + doubles({1e-3}) + floats({0.6F}) +
               doubles({2e-3}) + floats({0.85F}) + doubles({0}) + floats({0}) + doubles({1e-3}) +
               floats({0.7F}) + doubles({2e-3}) + floats({0.9F}))
        << 0 << QStringLiteral("V(out)") << 3 << 9;
    // Xyce: a plot for each step, each next one's Plotname: right after the data before.
    const auto xyceStep = [](int step, std::initializer_list<double> values) {
        // No line break or other mark stands between one step's data and the next header. Only the
        // counts tell where the data ends: 3 points * 2 variables * 8 bytes = 48 bytes. Title and
        // Date stand once, ahead of the first step.
        return "Plotname: Step Analysis: Step " + std::to_string(step) +
               " of 3 params:  name = TEMP value = " + std::to_string(step * 10) +
               "  Transient Analysis\nFlags: real\nNo. Variables: 2\n"
               "No. Points: 3                 \nVersion: (D)Release 6.0\nVariables:\n"
               "\t0\ttime\ttime\n\t1\tV(1)\tvoltage\nBinary:\n" +
               doubles(values);
    };
    QTest::newRow("Xyce .step") << QByteArray::fromStdString(
                                       "Title: TRAN with step\nDate: Tue Jul 09 03:33:55 2013\n" +
                                       xyceStep(1, {0, 0, 1e-3, 1, 2e-3, 2}) +
                                       xyceStep(2, {0, 0, 1e-3, 2, 2e-3, 4}) +
                                       xyceStep(3, {0, 0, 1e-3, 3, 2e-3, 6}))
                                << 1 << QStringLiteral("V(1)") << 1 << 3;
}

void PlotWindowChartTest::steppedFilesOfOtherSimulators() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, plot);
    QFETCH(QString, trace);
    QFETCH(int, curves);
    QFETCH(int, points);
    TempFolder folder;
    const fs::path path = folder.path() / "stepped.raw";
    writeBytes(path, bytes.toStdString());
    // Variable 0 is the time in both files, so 1 is the voltage.
    auto window = openWindow({path.string(), static_cast<std::size_t>(plot), {1}});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    // Without data the window's status text is printed, which tells more than a null pointer
    // would.
    QVERIFY2(window->data() != nullptr, qPrintable(statusOf(*window)));
    QCOMPARE(window->data()->points(), static_cast<std::size_t>(points));
    const plotview::Scene scene = window->canvas()->scene();
    const auto paths = pathsOf(scene, trace.toStdString());
    QCOMPARE(static_cast<int>(paths.size()), curves);
    std::size_t drawn = 0;
    for (const auto* path : paths) {
        QCOMPARE(path->parts.size(), std::size_t{1});
        drawn += path->parts.front().size();
        // Each curve runs left to right only.
        for (std::size_t i = 1; i < path->parts.front().size(); ++i) {
            // Strictly rising, unlike a check that lets equal x pass: the samples of a step have
            // different times, and a time starting at 0 again inside a curve would fail here.
            QVERIFY(path->parts.front()[i].x > path->parts.front()[i - 1].x);
        }
    }
    QCOMPARE(drawn, static_cast<std::size_t>(points));
}

void PlotWindowChartTest::notANumberAndInfinityLeaveGapsAndFiniteAxes() {
    TempFolder folder;
    const fs::path path = folder.path() / "odd.raw";
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    {
        // The writer lives in a block of its own, so it is finished and destroyed before the
        // window opens the file.
        rawfile::BinaryRawfileWriter writer(path.string(), "odd", "d", "Transient Analysis", false,
                                            {{"time", "time"}, {"v(a)", "voltage"}}, 8);
        // Pairs of time and value, samples 0 to 7. Samples 2, 3 and 6 have a value that is not
        // finite, at good times; sample 4 has a good value, 5, at a time that is not a number.
        const std::vector<double> rows = {0,   1, 1e-3, 2, 2e-3, inf,  3e-3, nan,
                                          nan, 5, 5e-3, 3, 6e-3, -inf, 7e-3, 4};
        writer.write(rows.data(), 8);
        writer.finish();
    }
    auto window = openWindow({path.string(), 0, {1}});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    const plotview::Scene scene = window->canvas()->scene();
    const auto [low, high] = plotview::paneRange(*window->data(), *window->view(), 0);
    // The finite values, 1 to 5 (5 standing at a NaN time counts in the range, undrawn).
    QVERIFY(low > 0.5 && low < 1);
    QVERIFY(high > 5 && high < 5.5);
    std::size_t drawn = 0;
    for (const auto* trace : pathsOf(scene, "v(a)")) {
        for (const auto& part : trace->parts) {
            drawn += part.size();
        }
    }
    QCOMPARE(drawn, std::size_t{4});  // 1, 2, 3 and 4; 5 stands at a NaN time
    // The cursor passes over the sample of no time.
    QTest::keyClick(window->canvas(), Qt::Key_Home);
    // With sample 4 passed over, six presses are enough to get from sample 0 to sample 7. The
    // seventh must leave the cursor on the last sample, which the readout below confirms with 7
    // ms.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(window->canvas(), Qt::Key_Right);
        QVERIFY(std::isfinite(window->data()->scale()[*window->view()->cursor()]));
    }
    const QString readout = window->findChild<QPlainTextEdit*>("Cursor")->toPlainText();
    QVERIFY2(readout.contains(QStringLiteral("A 7 ms")), qPrintable(readout));
}

void PlotWindowChartTest::hundredsOfTracesKeepTheWindowsSize() {
    TempFolder folder;
    const fs::path path = folder.path() / "many.raw";
    constexpr std::size_t kVectors = 322;
    std::vector<rawfile::Variable> variables{{"time", "time"}};
    for (std::size_t n = 0; n < kVectors; ++n) {
        variables.push_back({"v(n" + std::to_string(n) + ")", "voltage"});
    }
    {
        rawfile::BinaryRawfileWriter writer(path.string(), "many", "d", "Transient Analysis", false,
                                            variables, 50);
        std::vector<double> rows;
        for (std::size_t p = 0; p < 50; ++p) {
            rows.push_back(static_cast<double>(p) * 1e-6);
            for (std::size_t n = 0; n < kVectors; ++n) {
                // The odd factor gives the values many digits, so the readout gets long lines that
                // could push the window wider.
                rows.push_back(std::sin(static_cast<double>(p + n) * 0.1) * 1.0123456789);
            }
        }
        writer.write(rows.data(), 50);
        writer.finish();
    }
    std::vector<std::size_t> all;
    // Starts at 1 and includes kVectors, because index 0 is the time: the file has 323 variables
    // in all.
    for (std::size_t n = 1; n <= kVectors; ++n) {
        all.push_back(n);
    }
    auto window = openWindow({path.string(), 0, all});
    // Taken before the wait for the read, so that growth caused by the legend, the readout or the
    // cursors filling up shows in the comparison below.
    const QSize before = window->size();
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    QTest::keyClick(window->canvas(), Qt::Key_End);
    QTest::mouseClick(window->canvas(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(window->canvas()->width() / 2, window->canvas()->height() / 2));
    // Lets layout requests still in the queue take effect; otherwise the size could be compared
    // before a resize had happened.
    QApplication::processEvents();
    QCOMPARE(window->size(), before);
    QVERIFY2(window->minimumSizeHint().width() < 700,
             qPrintable(QString::number(window->minimumSizeHint().width())));
    // Every trace has its line in the readout, reached by scrolling.
    const QString readout = window->findChild<QPlainTextEdit*>("Cursor")->toPlainText();
    // One line for x and one for each vector make 323 lines, and the text has one line break fewer
    // than lines.
    QCOMPARE(readout.count(QLatin1Char('\n')) + 1, static_cast<int>(kVectors) + 1);
    const plotview::Scene scene = window->canvas()->scene();
    QCOMPARE(scene.more.size(), std::size_t{1});
    // Traces without a legend entry of their own are listed under the single "more" entry;
    // together the two must come to all 322.
    QCOMPARE(scene.legend.size() + scene.more.front().traces.size(), kVectors);
}

// Supplies main for the test class. The moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same translation unit.
KORVANE_QTEST_MAIN(PlotWindowChartTest)
#include "plot_window_chart_test.moc"
