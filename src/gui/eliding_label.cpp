#include "gui/eliding_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include "gui/cut_text_tip.h"

namespace korvane {

QString ElidingLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QString ElidingLabel::shownToolTip() const {
    return cutTextTip(text(), shownText(), toolTip());
}

QSize ElidingLabel::minimumSizeHint() const {
    // Room for a few letters and the mark of the cut, so that the line may be narrow.
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMMM…")));
    return size;
}

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

bool ElidingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        showTip(this, event, shownToolTip());
        return true;
    }
    return QLabel::event(event);
}

}  // namespace korvane
