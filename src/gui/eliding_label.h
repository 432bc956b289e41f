#pragma once

#include <QLabel>

namespace korvane {

// A one-line label that never cuts its text silently: where the room is too small it shows
// the text cut with "…", and its tooltip then begins with the whole text. text() and the
// accessible name keep the whole text.
class ElidingLabel final : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

    // The text as it is drawn now.
    QString shownText() const;
    // The tooltip as it is shown now: the whole text first when it is cut, then toolTip().
    QString shownToolTip() const;

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace korvane
