/*
 * Composes the tooltip of a control that elides its text, and answers the tooltip event with it.
 */
#include "gui/cut_text_tip.h"

#include <QHelpEvent>
#include <QToolTip>

namespace korvane {

QString cutTextTip(const QString& whole, const QString& shown, const QString& hint) {
    if (shown == whole) {
        return hint;
    }
    return hint.isEmpty() ? whole : whole + QStringLiteral("\n\n") + hint;
}

void showTip(QWidget* widget, QEvent* event, const QString& tip) {
    if (tip.isEmpty()) {
        QToolTip::hideText();
        // An ignored tooltip event goes on to the parent widget, which may show its own.
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, widget);
    }
}

}  // namespace korvane
