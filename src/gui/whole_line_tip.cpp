#include "gui/whole_line_tip.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include "gui/cut_text_tip.h"

namespace korvane {

namespace {

// Where a line edit draws its text, as the style lays it out.
int textRoom(const QLineEdit& field) {
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.contentsRect();
    option.lineWidth =
        field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                         : 0;
    const QRect room = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    // The field keeps a little room each side of its text.
    constexpr int kTextSideRoom = 2;
    return room.width() - margins.left() - margins.right() - 2 * kTextSideRoom;
}

class WholeLineTip final : public QObject {
  public:
    explicit WholeLineTip(QLineEdit* field) : QObject(field), field_(field) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && event->type() == QEvent::ToolTip) {
            showTip(field_, event, wholeLineTip(*field_));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QLineEdit* field_;
};

}  // namespace

QString wholeLineTip(const QLineEdit& field) {
    const QString whole = field.text();
    const bool fits = field.fontMetrics().horizontalAdvance(whole) <= textRoom(field);
    // Any other text stands for what is shown when the whole does not fit.
    return cutTextTip(whole, fits ? whole : QString(), field.toolTip());
}

void tipWholeLine(QLineEdit* field) {
    field->installEventFilter(new WholeLineTip(field));
}

}  // namespace korvane
