#pragma once

#include <QString>

class QEvent;
class QWidget;

namespace korvane {

// The tooltip of a control that may cut its text to fit: the whole text first when `shown`
// is cut, then the control's own hint.
QString cutTextTip(const QString& whole, const QString& shown, const QString& hint);

// Answers a tooltip event of `widget` with `tip`, or hides any tooltip when it is empty.
void showTip(QWidget* widget, QEvent* event, const QString& tip);

}  // namespace korvane
