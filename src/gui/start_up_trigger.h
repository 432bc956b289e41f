#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace korvane {

// Runs a window's start-up once: at its first activation, or, where nothing activates
// windows (no window manager, the offscreen platform), right after it is first shown.
class StartUpTrigger : public QObject {
    Q_OBJECT

  public:
    StartUpTrigger(QWidget* window, std::function<void()> startUp);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fire();

    std::function<void()> startUp_;
    bool fired_ = false;
};

}  // namespace korvane
