#pragma once

#include <QComboBox>

namespace korvane {

// A combo box that never cuts its chosen entry silently: where the box is too narrow it
// shows the entry cut with "…", and its tooltip then begins with the whole entry.
// currentText() and toolTip() stay as they are.
class ElidingComboBox final : public QComboBox {
    Q_OBJECT

  public:
    using QComboBox::QComboBox;

    // The chosen entry as it is drawn now.
    QString shownText() const;
    // The tooltip as it is shown now: the whole entry first when it is cut, then toolTip().
    QString shownToolTip() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int textWidth() const;
};

}  // namespace korvane
