#pragma once

#include <functional>
#include <string>

class QWidget;

namespace korvane {

class HelpViewer;

// The property that carries a control's help context number.
inline constexpr const char* kHelpContextProperty = "helpContext";

// The context number of `widget`, or of its nearest parent with one; 0 when none has.
int helpContextOf(const QWidget* widget);

// F1 in `window` shows the topic of the focused control (or its nearest parent with one).
void installContextHelp(QWidget* window, HelpViewer& help, std::function<std::string()> helpFile);

}  // namespace korvane
