// The plot window on a rawfile, as "plot here" opens it: the time from the window's creation
// to the whole picture drawn, then the time of a repaint after each of a series of zoom and
// pan steps, and the process's peak resident memory. Run by plot_window_benchmark.sh.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "rawfile/rawfile_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
    window.canvas()->repaint();
    const double drawn = millisecondsSince(pressed);
    if (window.data() == nullptr) {
        std::fprintf(stderr, "nothing read\n");
        return 1;
    }

    // Zoom in around the middle step by step down to a few samples, then pan, then back out.
    std::vector<double> repaints;
    auto* view = window.view();
    const auto timedRepaint = [&] {
        const Clock::time_point start = Clock::now();
        window.canvas()->repaint();
        repaints.push_back(millisecondsSince(start));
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
    std::sort(repaints.begin(), repaints.end());
    std::printf(
        "points\t%zu\nshown_ms\t%.1f\ndrawn_ms\t%.1f\nrepaint_median_ms\t%.2f\n"
        "repaint_max_ms\t%.2f\npeak_rss\t%s\n",
        window.data()->points(), shown, drawn, repaints[repaints.size() / 2], repaints.back(),
        peakResident().c_str());
    return 0;
}
