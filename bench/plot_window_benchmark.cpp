// The plot window on a rawfile, as "plot here" opens it: the time from the window's creation
// to the whole picture drawn, then the time of a repaint after each of a series of zoom and
// pan steps, and the process's peak resident memory. The traces are spread over PANES panes
// (2 unless set) as the user would move them. Run by plot_window_benchmark.sh.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/readout.h"
#include "rawfile/rawfile_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return line.substr(6);
        }
    }
    return "?";
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plot_window_benchmark RAWFILE VECTOR...\n");
        return 2;
    }
    QApplication application(argc, argv);
    const Clock::time_point pressed = Clock::now();
    korvane::plotter::PlotRequest request{argv[1], 0, {}};
    {
        korvane::rawfile::Rawfile file(argv[1]);
        const korvane::rawfile::Plot plot = file.plot(0);
        for (int i = 2; i < argc; ++i) {
            request.variables.push_back(plot.find(argv[i]));
        }
    }
    korvane::plotter::PlotWindow window(request);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QApplication::processEvents();
    const double shown = millisecondsSince(pressed);
    while (window.reading()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const char* panesWanted = std::getenv("PANES");
    const std::size_t panes = panesWanted != nullptr ? std::strtoul(panesWanted, nullptr, 10) : 2;
    if (window.view() != nullptr) {
        auto& layout = window.view()->layout();
        for (std::size_t trace = 1; trace < layout.traces().size() && layout.panes().size() < panes;
             ++trace) {
            layout.moveTrace(trace, layout.panes().size());
        }
    }
    // A plot read from its file is drawn from its summary first, then exactly once the pages
    // it lacked are read.
    const auto exactRepaint = [&window] {
        window.canvas()->repaint();
        while (window.fetchingPages()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        window.canvas()->repaint();
    };
    exactRepaint();
    const double drawn = millisecondsSince(pressed);
    if (window.data() == nullptr) {
        std::fprintf(stderr, "nothing read\n");
        return 1;
    }

    // Zoom in around the middle step by step down to a few samples, then pan, then back out.
    std::vector<double> repaints;
    if (std::getenv("REPAINTS") != nullptr) {
        const Clock::time_point start = Clock::now();
        const auto scene = window.canvas()->scene();
        std::printf("scene_ms\t%.2f\n", millisecondsSince(start));
    }
    auto* view = window.view();
    // A zoom to 10,000 points in the middle, drawn exactly; then cursor steps there, each with
    // its readout.
    const korvane::plotview::PlotData& data = *window.data();
    const std::size_t middle = data.points() / 2;
    double zoomed = 0;
    std::vector<double> readouts;
    if (data.points() > middle + 10000) {
        const Clock::time_point start = Clock::now();
        view->showRange(data.scaleAt(middle), data.scaleAt(middle + 10000));
        exactRepaint();
        zoomed = millisecondsSince(start);
        view->setCursorX(data.scaleAt(middle + 5000));
        for (int i = 0; i < 21; ++i) {
            const Clock::time_point step = Clock::now();
            view->stepCursor(1);
            const std::string text = korvane::plotview::readoutText(data, *view);
            readouts.push_back(millisecondsSince(step));
            if (text.empty()) {
                std::fprintf(stderr, "no readout\n");
                return 1;
            }
        }
        std::sort(readouts.begin(), readouts.end());
        view->showAll();
    }
    // Thread CPU time too: on a busy machine the wall time also counts the other programs.
    std::vector<double> cpu;
    const auto timedRepaint = [&] {
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        window.canvas()->repaint();
        repaints.push_back(millisecondsSince(start));
        cpu.push_back(threadCpuMilliseconds() - cpuStart);
    };
    for (int i = 0; i < 20; ++i) {
        view->zoomAt(view->width() / 2.0, 2.0);
        timedRepaint();
    }
    for (int i = 0; i < 20; ++i) {
        view->panPixels(i % 2 == 0 ? 37 : -61);
        timedRepaint();
    }
    for (int i = 0; i < 20; ++i) {
        view->zoomAt(view->width() / 3.0, 0.5);
        view->panPixels(13);
        timedRepaint();
    }
    const std::vector<double> inOrder = repaints;
    std::sort(repaints.begin(), repaints.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf(
        "panes\t%zu\npoints\t%zu\nshown_ms\t%.1f\ndrawn_ms\t%.1f\nrepaint_median_ms\t%.2f\n"
        "repaint_max_ms\t%.2f\nrepaint_cpu_median_ms\t%.2f\nrepaint_cpu_max_ms\t%.2f\n"
        "zoom_10000_points_ms\t%.1f\nreadout_step_median_ms\t%.2f\nreadout_step_max_ms\t%.2f\n"
        "in_memory\t%d\npeak_rss\t%s\n",
        view->layout().panes().size(), window.data()->points(), shown, drawn,
        repaints[repaints.size() / 2], repaints.back(), cpu[cpu.size() / 2], cpu.back(), zoomed,
        readouts.empty() ? 0.0 : readouts[readouts.size() / 2],
        readouts.empty() ? 0.0 : readouts.back(), data.inMemory() ? 1 : 0, peakResident().c_str());
    if (std::getenv("REPAINTS") != nullptr) {  // every repaint, in the order of the steps
        for (const double milliseconds : inOrder) {
            std::printf("%.2f ", milliseconds);
        }
        std::printf("\n");
    }
    return 0;
}
