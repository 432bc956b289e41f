/*
 * Fits a window into its screen's available area once, through an event filter that waits for the
 * first Show event. The filter is a child of the window, so a window that is never shown still
 * takes it along when destroyed; after the fit it removes itself.
 */
#include "gui/whole_on_screen.h"

#include <QEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace korvane {
namespace {

class WholeOnScreen final : public QObject {
  public:
    explicit WholeOnScreen(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            fit();
            // Later showings keep where the user put the window.
            window_->removeEventFilter(this);
            // Deletion is left to the event loop, because this object is still inside its own
            // eventFilter call.
            deleteLater();
        }
        return false;
    }

  private:
    void fit() {
        const QScreen* screen = window_->screen();
        if (screen == nullptr) {
            return;
        }
        const QRect available = screen->availableGeometry();
        QRect frame = window_->frameGeometry();
        const int borderWidth = frame.width() - window_->width();
        const int borderHeight = frame.height() - window_->height();
        if (frame.width() > available.width() || frame.height() > available.height()) {
            const QSize wanted(std::min(frame.width(), available.width()) - borderWidth,
                               std::min(frame.height(), available.height()) - borderHeight);
            // The minimum size wins over the screen, so the frame can stay too large.
            window_->resize(wanted.expandedTo(window_->minimumSize()));
            frame = window_->frameGeometry();
        }
        // QRect's right() is left + width - 1, hence the + 1: with 0 to 1919 available, a frame
        // 450 wide starts at 1470 at most. The max keeps clamp's bounds in order when the frame is
        // too wide.
        const int left =
            std::clamp(frame.left(), available.left(),
                       std::max(available.left(), available.right() - frame.width() + 1));
        const int top =
            std::clamp(frame.top(), available.top(),
                       std::max(available.top(), available.bottom() - frame.height() + 1));
        if (left != frame.left() || top != frame.top()) {
            window_->move(left, top);
        }
    }

    QWidget* window_;
};

}  // namespace

void keepWholeOnScreen(QWidget* window) {
    window->installEventFilter(new WholeOnScreen(window));
}

}  // namespace korvane
