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

// F1 in `window`, a window of its own opened from `opener` (or inside it), shows its topics
// through the help that `opener`'s window, or the nearest window around it, was given; nothing
// when none was.
void installContextHelpFrom(QWidget* window, const QWidget* opener);

}  // namespace korvane
