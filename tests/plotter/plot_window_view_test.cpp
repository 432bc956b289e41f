// A plot window's view, kept per rawfile when it closes and opened again with the next
// window; saved for the command line, which draws the same picture from it.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/saved_view.h"
#include "rawfile/rawfile_reader.h"
#include "support/plot_window_driver.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::keptView;
using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::plotter::viewFileOf;
using korvane::testing::openAndRead;
using korvane::testing::statusOf;
using korvane::testing::TempFolder;
namespace fs = std::filesystem;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

// Milliseconds, so two minutes: the longest wait for the child process in waitForFinished, and the
// limit handed to openAndRead.
constexpr int kTimeout = 120000;

// A PlotRequest takes vector indexes while tests and views hold names, so the names are looked up
// in plot 0, keeping their order. What find returns is passed on unchecked: callers give names the
// rawfile has.
std::vector<std::size_t> indexesOf(const fs::path& raw, const std::vector<std::string>& names) {
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    std::vector<std::size_t> found;
    for (const std::string& name : names) {
        found.push_back(plot.find(name));
    }
    return found;
}

// A name without a trace gives the number of traces, one past the last valid index, so indexing
// with the result presupposes that the trace exists.
std::size_t traceNamed(PlotWindow& window, const std::string& name) {
    const auto& traces = window.view()->layout().traces();
    for (std::size_t t = 0; t < traces.size(); ++t) {
        if (traces[t].name == name) {
            return t;
        }
    }
    return traces.size();
}

// Read in binary, so that a comparison covers the exact bytes. A file that cannot be opened reads
// as empty.
std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

// The tests share one rawfile: initTestCase sets raw_, the others only read it. Each opens windows
// of its own, so no view state passes between tests except through files in folder_.
class PlotWindowViewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void aClosedWindowKeepsItsViewAndTheNextOpensWithIt();
    void whatTheFileLacksIsNamedAndTheRestApplied();
    void theCommandLineDrawsASavedView();
    void copyGivesThePictureAndTheVisibleValues();

  private:
    // The RC step with everything a user does to it: an expression, i(v1) moved into the
    // volts' pane, v(in) hidden, a zoom and two cursors typed.
    std::unique_ptr<PlotWindow> shapedWindow(const std::string& viewsDir);

    TempFolder folder_;
    fs::path raw_;
};

// Qt Test calls this once before the other slots and skips them if it fails, so none runs without
// the rawfile.
void PlotWindowViewTest::initTestCase() {
    raw_ = folder_.path() / "rc.raw";
    QCOMPARE(korvane::testing::runBatch(fs::path(KORVANE_PROGRAM_DIR "examples") / "rc_lowpass.cir",
                                        raw_, korvane::testing::RawForm::Binary),
             0);
}

// Returns null if the window does not open or refuses the expression. QVERIFY cannot be used here,
// since it leaves with a plain return, so each caller checks the pointer.
std::unique_ptr<PlotWindow> PlotWindowViewTest::shapedWindow(const std::string& viewsDir) {
    PlotRequest request{raw_.string(), 0, indexesOf(raw_, {"v(in)", "v(out)", "i(v1)"})};
    request.viewsDir = viewsDir;
    auto window = openAndRead(std::move(request), kTimeout);
    if (!window || !window->addExpression(QStringLiteral("v(in)*i(v1)"))) {
        return nullptr;
    }
    plotview::PlotView& view = *window->view();
    // Each trace is looked up by name just before its use, so no index taken before the move is
    // used after it.
    view.layout().moveTrace(traceNamed(*window, "i(v1)"), 0);
    view.layout().setHidden(traceNamed(*window, "v(in)"), true);
    // In seconds: 1 ms to 4 ms, with both cursors inside. The copy test repeats these limits, so
    // change them together.
    view.showRange(1e-3, 4e-3);
    view.setCursorX(1.5e-3);
    view.setSecondCursorX(3e-3);
    return window;
}

void PlotWindowViewTest::aClosedWindowKeepsItsViewAndTheNextOpensWithIt() {
    // Neither folder is made here, so finding the view file after close also shows that they were
    // created.
    const std::string views = (folder_.path() / "state" / "views").string() + "/";
    auto first = shapedWindow(views);
    QVERIFY(first);
    const std::string before = plotview::viewText(first->currentView());
    first->close();
    // Kept in the folder, under a name of the rawfile's path and plot.
    QVERIFY(fs::exists(viewFileOf(views, raw_.string(), 0)));
    const auto kept = keptView(views, raw_.string(), 0);
    QVERIFY(kept.has_value());
    QCOMPARE(plotview::viewText(*kept), before);
    // Another plot of the file has none.
    QVERIFY(!keptView(views, raw_.string(), 1).has_value());

    // The view stores vectors by name, so they are turned into indexes again for the new request.
    PlotRequest request{raw_.string(), 0, indexesOf(raw_, kept->vectors)};
    request.viewsDir = views;
    request.view = kept;
    auto second = openAndRead(std::move(request), kTimeout);
    QVERIFY(second);
    QCOMPARE(plotview::viewText(second->currentView()), before);
    // The text comparison would miss whatever viewText leaves out on both sides, so the shaped
    // parts are also checked one by one in the window itself.
    QCOMPARE(second->expressions(), std::vector<std::string>{"v(in)*i(v1)"});
    QCOMPARE(*second->view()->cursorX(), 1.5e-3);
    QCOMPARE(*second->view()->secondCursorX(), 3e-3);
    const auto& layout = second->view()->layout();
    QCOMPARE(layout.paneOf(traceNamed(*second, "i(v1)")),
             layout.paneOf(traceNamed(*second, "v(out)")));
    QVERIFY(layout.traces()[traceNamed(*second, "v(in)")].hidden);
}

void PlotWindowViewTest::whatTheFileLacksIsNamedAndTheRestApplied() {
    // Tab-separated fields, one record a line. v(zz) is not in the rawfile, v(out) is; the pane
    // names both, so a record that applies only in part is covered too.
    const auto view = plotview::readViewText(
        "view\t1\nvector\tv(out)\nvector\tv(zz)\nexpression\t2*v(zz)\n"
        "pane\t1\tv(zz)\tvalue\tv(out)\tvalue\ncursor\tA\t0.002\n");
    QVERIFY(view.has_value());
    PlotRequest request{raw_.string(), 0, indexesOf(raw_, {"v(out)"})};
    request.view = view;
    auto window = openAndRead(std::move(request), kTimeout);
    QVERIFY(window);
    const QString status = statusOf(*window);
    QVERIFY2(status.contains(QStringLiteral("v(zz) of the view kept is not in the file")),
             qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("2*v(zz) cannot be computed")), qPrintable(status));
    QCOMPARE(*window->view()->cursorX(), 2e-3);
    // Only v(out) remains: neither the lacking vector nor the expression built on it leaves a
    // trace.
    QVERIFY(window->view()->layout().traces().size() == 1);
}

void PlotWindowViewTest::theCommandLineDrawsASavedView() {
    auto window = shapedWindow({});
    QVERIFY(window);
    const fs::path viewFile = folder_.path() / "zoomed.view";
    // Stands in for the question for a path, so it must be set before the click. It holds viewFile
    // by reference and may be called only while that variable lives.
    window->setViewFileAsker([&viewFile] { return QString::fromStdString(viewFile.string()); });
    QTest::mouseClick(window->findChild<QPushButton*>("SaveViewButton"), Qt::LeftButton);
    QVERIFY(fs::exists(viewFile));
    QVERIFY(statusOf(*window).startsWith(QStringLiteral("Saved the view in ")));

    // The command below is given no size, so the canvas takes the one its SVG must match: the two
    // files are compared byte for byte.
    window->canvas()->resize(820, 600);
    const fs::path theirs = folder_.path() / "window.svg";
    QVERIFY(window->save(QString::fromStdString(theirs.string())));
    const fs::path ours = folder_.path() / "ours.svg";
    QProcess wendrak;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits neither an X display nor a choice of Qt platform from the test, so it has
    // to draw without them.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    wendrak.setProcessEnvironment(environment);
    wendrak.start(QStringLiteral(KORVANE_PROGRAM_DIR "wendrak"),
                  {QStringLiteral("--view"), QString::fromStdString(viewFile.string()),
                   QStringLiteral("--svg"), QString::fromStdString(ours.string()),
                   QString::fromStdString(raw_.string())});
    // Also false if the program could not start, so the exit code is read only after a real end.
    // Even a warning on standard error fails the test.
    QVERIFY(wendrak.waitForFinished(kTimeout));
    QCOMPARE(wendrak.exitCode(), 0);
    QCOMPARE(wendrak.readAllStandardError(), QByteArray());
    QVERIFY(contentOf(ours) == contentOf(theirs));
}

void PlotWindowViewTest::copyGivesThePictureAndTheVisibleValues() {
    auto window = shapedWindow({});
    QVERIFY(window);
    window->canvas()->resize(640, 400);
    QTest::keyClick(window->canvas(), Qt::Key_C, Qt::ControlModifier);
    const QImage picture = QApplication::clipboard()->image();
    QCOMPARE(picture.size(), QSize(640, 400));

    QTest::keyClick(window->canvas(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Skipping empty parts drops the piece after a final newline, so the lines are the header and
    // one for each point.
    const QStringList lines =
        QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    // v(in) has its column although shapedWindow hid it: the range limits the rows, hiding a trace
    // does not limit the columns.
    QCOMPARE(lines.front(), QStringLiteral("time,v(in),v(out),i(v1),v(in)*i(v1)"));
    // The values of the visible range only (1 ms to 4 ms), every one as stored.
    const plotview::PlotData& data = *window->data();
    // Counted from the window's own data, both limits included. The count shows that no row is
    // lost, the loop below that none lies outside the range.
    std::size_t inRange = 0;
    for (std::size_t p = 0; p < data.points(); ++p) {
        inRange += data.scale()[p] >= 1e-3 && data.scale()[p] <= 4e-3 ? 1 : 0;
    }
    QCOMPARE(static_cast<std::size_t>(lines.size() - 1), inRange);
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QStringList cells = lines[l].split(QLatin1Char(','));
        const double time = std::strtod(cells[0].toUtf8().constData(), nullptr);
        QVERIFY(time >= 1e-3 && time <= 4e-3);
    }
}

KORVANE_QTEST_MAIN(PlotWindowViewTest)
#include "plot_window_view_test.moc"
