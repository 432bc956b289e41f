#pragma once

#include <QIcon>
#include <QImage>

namespace korvane {

// The programs' own 32 x 32 picture in 16 colours: a plot screen with a step response.
QImage programIconImage();
QIcon programIcon();

}  // namespace korvane
