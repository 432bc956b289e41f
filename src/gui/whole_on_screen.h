#pragma once

class QWidget;

namespace korvane {

// Opens `window` wholly on the screen it appears on: at its first showing it is moved, and
// made smaller where it can be, so that no edge lies beyond the screen's available area.
void keepWholeOnScreen(QWidget* window);

}  // namespace korvane
