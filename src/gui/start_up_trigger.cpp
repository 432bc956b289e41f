/*
 * Watches a window's events and runs its start-up function once. Activation calls fire() directly
 * and showing calls it through a timer; fired_ lets only the first through.
 */
#include "gui/start_up_trigger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace korvane {

StartUpTrigger::StartUpTrigger(QWidget* window, std::function<void()> startUp)
    : QObject(window), startUp_(std::move(startUp)) {
    window->installEventFilter(this);
}

bool StartUpTrigger::eventFilter(QObject* watched, QEvent* event) {
    if (!fired_) {
        if (event->type() == QEvent::WindowActivate) {
            fire();
        } else if (event->type() == QEvent::Show) {
            // Waits for the event loop, so an activation handled before the timer wins.
            QTimer::singleShot(0, this, &StartUpTrigger::fire);
        }
    }
    return QObject::eventFilter(watched, event);
}

void StartUpTrigger::fire() {
    if (fired_) {
        return;
    }
    // Set before the call, since a start-up that opens a dialog lets further events in.
    fired_ = true;
    startUp_();
    // For start-up benchmarks only: end once start-up is done.
    if (qEnvironmentVariableIsSet("KORVANE_QUIT_AFTER_START_UP")) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

}  // namespace korvane
