/*
 * Paints a combo box with its entry elided and answers tooltip events to match. Both paths take
 * the cut text from shownText(), so the picture and the tooltip agree on whether something is cut.
 */
#include "gui/eliding_combo_box.h"

#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "gui/cut_text_tip.h"

namespace korvane {

// Asks the style for the edit field, since frame and arrow take a share of the box that differs
// between styles.
int ElidingComboBox::textWidth() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .width();
}

QString ElidingComboBox::shownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textWidth());
}

QString ElidingComboBox::shownToolTip() const {
    return cutTextTip(currentText(), shownText(), toolTip());
}

void ElidingComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Replaces the text in the local option only.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool ElidingComboBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        showTip(this, event, shownToolTip());
        // Passing the event on would let the base class show the plain toolTip().
        return true;
    }
    return QComboBox::event(event);
}

}  // namespace korvane
