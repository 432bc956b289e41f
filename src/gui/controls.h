#pragma once

#include <QRect>

class QPushButton;
class QWidget;

namespace korvane {

// A push button as the forms lay them out: named, placed, with its hint as tooltip, and not
// taking Enter for itself.
QPushButton* createButton(QWidget* parent, const char* name, QRect geometry, const char* caption,
                          const char* hint);

}  // namespace korvane
