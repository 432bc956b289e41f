#pragma once

#include <QImage>
#include <optional>
#include <string>

#include "plotview/plot_scene.h"

namespace korvane::plotter {

// The scene painted as the chart paints it, at the scene's size. Needs the toolkit started
// (a QGuiApplication), for its fonts.
QImage sceneImage(const plotview::Scene& scene);

// The scene as a PNG file's bytes: what the window saves, and the command line writes. None
// when the picture cannot be made, or no toolkit is started to paint it with.
std::optional<std::string> scenePng(const plotview::Scene& scene);

}  // namespace korvane::plotter
