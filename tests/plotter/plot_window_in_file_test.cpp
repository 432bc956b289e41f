// The plot window on a plot too large for its memory budget (lowered here), on a real ngspice
// run: it draws the same picture and reads out the same values as a window holding the plot
// in memory, reads what a zoom lacks off its thread, and says what such a plot cannot do.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plotter/command_line_render.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/sample_budget.h"
#include "rawfile/rawfile_reader.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::plotview::SampleBudget;
using korvane::testing::TempFolder;
namespace fs = std::filesystem;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

constexpr int kReadTimeout = 120000;

// A pulse into an RC, 400 001 points of time, v(in), v(out) and i(v1): about 12 MB.
const char* const kDeck =
    "RC pulses\nV1 in 0 PULSE(0 1 0 1n 1n 5u 10u)\nR1 in out 1k\nC1 out 0 1n\n"
    ".tran 1n 400u 0 1n\n.end\n";

std::unique_ptr<PlotWindow> openWindow(const fs::path& raw, std::size_t budget) {
    const std::size_t before = SampleBudget::process().total();
    SampleBudget::process().setTotal(budget);
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    PlotRequest request{raw.string(), 0, {plot.find("v(out)"), plot.find("i(v1)")}};
    auto window = std::make_unique<PlotWindow>(std::move(request));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(860, 720);
    window->show();
    const bool read = QTest::qWaitFor([&] { return !window->reading(); }, kReadTimeout);
    SampleBudget::process().setTotal(before);
    return read ? std::move(window) : nullptr;
}

// Repaints until no page the picture lacks is being read.
bool drawnExactly(PlotWindow& window) {
    window.canvas()->repaint();
    return QTest::qWaitFor([&] { return !window.fetchingPages(); }, kReadTimeout);
}

QString statusOf(const PlotWindow& window) {
    return window.findChild<QLineEdit*>("Status")->text();
}

QString readoutOf(const PlotWindow& window) {
    return window.findChild<QPlainTextEdit*>("Cursor")->toPlainText();
}

void expectSameScene(const plotview::Scene& got, const plotview::Scene& expected) {
    QCOMPARE(got.traces.size(), expected.traces.size());
    for (std::size_t t = 0; t < expected.traces.size(); ++t) {
        QCOMPARE(got.traces[t].parts.size(), expected.traces[t].parts.size());
        for (std::size_t p = 0; p < expected.traces[t].parts.size(); ++p) {
            const auto& a = got.traces[t].parts[p];
            const auto& b = expected.traces[t].parts[p];
            QCOMPARE(a.size(), b.size());
            for (std::size_t i = 0; i < b.size(); ++i) {
                QCOMPARE(a[i].x, b[i].x);
                QCOMPARE(a[i].y, b[i].y);
            }
        }
    }
}

}  // namespace

class PlotWindowInFileTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        deck_ = temp_.path() / "pulses.cir";
        raw_ = temp_.path() / "pulses.raw";
        std::ofstream(deck_) << kDeck;
        QCOMPARE(korvane::testing::runBatch(deck_, raw_, korvane::testing::RawForm::Binary), 0);
    }

    void drawsAndReadsOutAsThePlotInMemoryDoes() {
        const auto inMemory = openWindow(raw_, SampleBudget::kDefaultBytes);
        const auto inFile = openWindow(raw_, 256 << 10);
        QVERIFY(inMemory && inFile);
        QVERIFY(inMemory->data()->inMemory());
        QVERIFY(!inFile->data()->inMemory());
        QCOMPARE(inFile->data()->points(), inMemory->data()->points());
        QVERIFY(inFile->data()->points() > 300000);

        // The whole, then zoomed to two pulses, then to a few hundred samples.
        const double end = inMemory->data()->scaleExtent().high;
        const std::vector<std::pair<double, double>> ranges{
            {0, end}, {100e-6, 120e-6}, {105e-6 - 150e-9, 105e-6 + 150e-9}};
        for (const auto& [from, to] : ranges) {
            for (PlotWindow* window : {inMemory.get(), inFile.get()}) {
                window->view()->showRange(from, to);
                QVERIFY(drawnExactly(*window));
            }
            expectSameScene(inFile->canvas()->scene(), inMemory->canvas()->scene());
            QVERIFY(!statusOf(*inFile).contains(QStringLiteral("cannot be read")));
        }

        // The cursor on the end of the plot, then a step back: the same text, every digit.
        for (PlotWindow* window : {inMemory.get(), inFile.get()}) {
            window->canvas()->setFocus();
            QTest::keyClick(window->canvas(), Qt::Key_End);
            QTest::keyClick(window->canvas(), Qt::Key_Left);
        }
        QVERIFY(!readoutOf(*inFile).isEmpty());
        QCOMPARE(readoutOf(*inFile), readoutOf(*inMemory));
    }

    void aPaintNeverReadsTheSceneRebuildDoes() {
        // Few pages kept, so that a zoom lacks some of those it draws.
        const std::size_t pageBytes = SampleBudget::process().pageBytes();
        SampleBudget::process().setPageBytes(256 << 10);
        const auto window = openWindow(raw_, 256 << 10);
        SampleBudget::process().setPageBytes(pageBytes);
        QVERIFY(window);
        QVERIFY(!window->data()->inMemory());
        const auto& file = window->data()->file();
        // Drawn exactly at a few hundred samples, the window free to read more: a trace chosen
        // by key is a change by the user.
        window->view()->showRange(100e-6, 100e-6 + 300e-9);
        QTest::keyClick(window->canvas(), Qt::Key_BracketRight);
        QVERIFY(QTest::qWaitFor([&] { return !window->fetchingPages(); }, kReadTimeout));
        // Then zoomed far from there behind the canvas's back: painting shows the scene last
        // built and reads nothing.
        window->view()->showRange(200e-6, 200e-6 + 300e-9);
        const std::uint64_t before = file->pagesRead();
        for (int paint = 0; paint < 3; ++paint) {
            window->canvas()->repaint();
            QVERIFY(!window->fetchingPages());
            QCoreApplication::processEvents();
        }
        QCOMPARE(file->pagesRead(), before);
        // A zoom by key rebuilds the scene, drafted from what is kept, and has the window read
        // what it lacked off its thread; the scene built once that is read is the exact one.
        QTest::keyClick(window->canvas(), Qt::Key_Plus);
        QVERIFY(window->fetchingPages());
        QVERIFY(QTest::qWaitFor([&] { return !window->fetchingPages(); }, kReadTimeout));
        QVERIFY(file->pagesRead() > before);
        expectSameScene(window->canvas()->drawn(), window->canvas()->scene());
    }

    void saysWhatAPlotReadFromItsFileCannotDo() {
        const auto window = openWindow(raw_, 256 << 10);
        QVERIFY(window);
        QVERIFY(!window->data()->inMemory());
        QVERIFY(drawnExactly(*window));
        // Another vector on x would read the whole file for each picture.
        QVERIFY(!window->findChild<QComboBox*>("XAxis")->isEnabled());
        // An expression's values would take as much memory as the plot's.
        QLineEdit* expression = nullptr;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            expression = edit->accessibleName() == QStringLiteral("Expression") ? edit : expression;
        }
        QVERIFY(expression != nullptr);
        const std::size_t traces = window->view()->layout().traces().size();
        expression->setFocus();
        QTest::keyClicks(expression, QStringLiteral("v(out)*2"));
        QTest::keyClick(expression, Qt::Key_Return);
        QVERIFY2(statusOf(*window).contains(QStringLiteral("read from its file")),
                 qPrintable(statusOf(*window)));
        QCOMPARE(window->view()->layout().traces().size(), traces);
        QCOMPARE(expression->text(), QStringLiteral("v(out)*2"));  // kept to be mended
    }

    void theCommandLineSaysSoBeforeReadingThroughTheFile() {
        const std::size_t before = SampleBudget::process().total();
        SampleBudget::process().setTotal(256 << 10);
        const auto render = [&](const std::vector<std::string>& arguments, std::string& error) {
            const auto parsed = korvane::plotter::parseCommandLine(arguments);
            std::ostringstream out;
            std::ostringstream err;
            const int status =
                korvane::plotter::renderFromCommandLine(parsed.options, raw_.string(), out, err);
            error = err.str();
            return status;
        };
        std::string error;
        const fs::path svg = temp_.path() / "picture.svg";
        for (const auto& asked : std::vector<std::vector<std::string>>{
                 {"--expression", "v(out)*2", "--svg", svg.string()},
                 {"--x", "v(in)", "--svg", svg.string()}}) {
            QCOMPARE(render(asked, error), 1);
            QVERIFY2(error.find("read from its file") != std::string::npos, error.c_str());
            QVERIFY(!fs::exists(svg));
        }
        // Its own vectors over a range: drawn and measured from the file.
        QCOMPARE(
            render({"--vector", "v(out)", "--from", "100u", "--to", "120u", "--svg", svg.string()},
                   error),
            0);
        QVERIFY(fs::file_size(svg) > 1000);
        SampleBudget::process().setTotal(before);
    }

  private:
    TempFolder temp_;
    fs::path deck_;
    fs::path raw_;
};

KORVANE_QTEST_MAIN(PlotWindowInFileTest)
#include "plot_window_in_file_test.moc"
