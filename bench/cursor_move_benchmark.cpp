// A cursor move in the plot window with every vector of a rawfile drawn and both cursors
// standing (A at a quarter, B at three quarters of the plot): Right pressed on the chart again
// and again. For each press: how long the window is held (the key event's own time, then until
// an event posted after it runs), how long until the chart is repainted, and how long until the
// measurement table shows the figures of the new place. Then the parts on their own, on the
// window's thread: the readout text, the table's figures, the chart's repaint. Medians and
// maxima in milliseconds. Run by cursor_move_benchmark.sh.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "plotter/measurement_panel.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/measurement_table.h"
#include "plotview/readout.h"
#include "rawfile/rawfile_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double median() {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }
    double most() const {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    }
};

void print(const char* name, Figures& figures) {
    const double median = figures.median();
    std::printf("%s_median_ms\t%.2f\n%s_max_ms\t%.2f\n", name, median, name, figures.most());
}

// Waits, the window's events running, until an event posted now has run: the time the
// window takes to answer.
double answerTime() {
    const Clock::time_point posted = Clock::now();
    bool ran = false;
    QTimer::singleShot(0, qApp, [&ran] { ran = true; });
    while (!ran) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return millisecondsSince(posted);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cursor_move_benchmark RAWFILE [PRESSES]\n");
        return 2;
    }
    QApplication application(argc, argv);
    const int presses = argc > 2 ? std::stoi(argv[2]) : 15;
    korvane::plotter::PlotRequest request{argv[1], 0, {}};
    {
        korvane::rawfile::Rawfile file(argv[1]);
        const korvane::rawfile::Plot plot = file.plot(0);
        for (std::size_t v = 1; v < plot.variables.size(); ++v) {
            request.variables.push_back(v);
        }
    }
    korvane::plotter::PlotWindow window(request);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1200, 800);
    window.show();
    while (window.reading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const korvane::plotview::PlotData* data = window.data();
    auto* view = window.view();
    if (data == nullptr || view == nullptr) {
        std::fprintf(stderr, "nothing read\n");
        return 1;
    }
    // Not a Q_OBJECT: found by its name.
    auto* panel = static_cast<korvane::plotter::MeasurementPanel*>(
        window.findChild<QWidget*>(QStringLiteral("MeasurementPanel")));
    auto* canvas = window.canvas();
    view->setCursorX(data->scaleAt(data->points() / 4));
    view->setSecondCursorX(data->scaleAt(data->points() * 3 / 4));
    canvas->update();
    canvas->setFocus();
    // The picture and the first table, before anything is timed.
    for (int i = 0; i < 3; ++i) {
        answerTime();
    }
    const auto tableShown = [panel] { return panel == nullptr || !panel->computing(); };
    while (!tableShown()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    Figures held;
    Figures answered;
    Figures table;
    bool painted = false;
    Figures repainted;
    Clock::time_point pressed;
    struct PaintWatch : QObject {
        bool* painted = nullptr;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                *painted = true;
            }
            return false;
        }
    } watch;
    watch.painted = &painted;
    canvas->installEventFilter(&watch);
    for (int i = 0; i < presses; ++i) {
        painted = false;
        pressed = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &press);
        held.add(millisecondsSince(pressed));
        answered.add(answerTime() + held.values.back());
        while (!painted) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        repainted.add(millisecondsSince(pressed));
        while (!tableShown()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        table.add(millisecondsSince(pressed));
    }
    canvas->removeEventFilter(&watch);

    // The parts one by one on this thread.
    Figures readout;
    Figures figures;
    Figures repaint;
    for (int i = 0; i < presses; ++i) {
        view->stepCursor(1);
        Clock::time_point start = Clock::now();
        const std::string text = korvane::plotview::readoutText(*data, *view);
        readout.add(millisecondsSince(start));
        start = Clock::now();
        const korvane::plotview::MeasurementTable measured =
            korvane::plotview::measurementTable(*data, *view);
        figures.add(millisecondsSince(start));
        start = Clock::now();
        canvas->repaint();
        repaint.add(millisecondsSince(start));
        if (text.empty() || measured.rows.empty()) {
            std::fprintf(stderr, "no readout or table\n");
            return 1;
        }
    }
    std::printf("traces\t%zu\npoints\t%zu\n", view->layout().traces().size(), data->points());
    print("key_event", held);
    print("answer", answered);
    print("repainted", repainted);
    print("table_shown", table);
    print("readout_text", readout);
    print("table_figures", figures);
    print("repaint", repaint);
    return 0;
}
