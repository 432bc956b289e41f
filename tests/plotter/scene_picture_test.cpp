// The one PNG painter of a chart: it refuses to paint before the toolkit is started (the
// command line starts it in main only), and then gives the PNG of the very image it paints.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "plotter/scene_picture.h"
#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"

namespace {

using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;

TEST(ScenePicture, PaintsThePngOnlyOnceTheToolkitIsStarted) {
    PlotData data("time", "time", false, {PlotVector{"v(out)", "voltage", {}, {}}});
    const std::vector<double> rows{0, 0, 1e-3, 0.5, 2e-3, 1};
    data.append(rows.data(), 3);
    korvane::plotview::PlotView view(data);
    const korvane::plotview::Scene scene = korvane::plotview::buildScene(data, view, 320, 200);

    EXPECT_FALSE(korvane::plotter::scenePng(scene));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "scene_picture_test";
    char* argv[] = {name, nullptr};
    const QGuiApplication toolkit(argc, argv);
    const std::optional<std::string> png = korvane::plotter::scenePng(scene);
    ASSERT_TRUE(png);
    const QImage read = QImage::fromData(QByteArray::fromStdString(*png), "PNG");
    EXPECT_EQ(read.size(), QSize(320, 200));
    EXPECT_TRUE(read.convertToFormat(QImage::Format_RGB32) == korvane::plotter::sceneImage(scene));
    // Something is drawn on the white page: the frame, the ticks, the trace.
    int drawn = 0;
    for (int y = 0; y < read.height(); ++y) {
        for (int x = 0; x < read.width(); ++x) {
            drawn += read.pixelColor(x, y) != Qt::white ? 1 : 0;
        }
    }
    EXPECT_GT(drawn, 0);
}

}  // namespace
