#include "gui/off_thread_calls.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <future>

namespace korvane {
namespace {

// While it lives: the busy cursor, and the user's input to any window dropped, so that no
// button starts anything while a call is out. Repaints, moves and closing pass.
class BusyWhileWaiting final : public QObject {
  public:
    BusyWhileWaiting() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    BusyWhileWaiting(const BusyWhileWaiting&) = delete;
    BusyWhileWaiting& operator=(const BusyWhileWaiting&) = delete;
    ~BusyWhileWaiting() override {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            default:
                return false;
        }
    }
};

// What the thread tells the waiting caller; shared, as the caller may have stopped
// listening by the time the call comes back.
struct Completion {
    std::promise<void> done;
    QEventLoop* loop = nullptr;  // touched in the caller's thread only
};

}  // namespace

OffThreadCalls::OffThreadCalls() : thread_([this] { serve(); }) {}

OffThreadCalls::~OffThreadCalls() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void OffThreadCalls::serve() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

void OffThreadCalls::runTask(std::function<void()> task) {
    auto completion = std::make_shared<Completion>();
    std::future<void> done = completion->done.get_future();
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back([completion, task = std::move(task)] {
            try {
                task();
                completion->done.set_value();
            } catch (...) {
                completion->done.set_exception(std::current_exception());
            }
            // The result is set before the loop is woken, so a loop that ends without it
            // was ended by the application quitting.
            QMetaObject::invokeMethod(
                qApp,
                [completion] {
                    if (completion->loop != nullptr) {
                        completion->loop->quit();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    wake_.notify_one();

    {
        const BusyWhileWaiting busy;
        QEventLoop loop;
        completion->loop = &loop;
        if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            loop.exec();
        }
        completion->loop = nullptr;
    }
    // Ready, or the application is quitting and the call is seen through without the loop.
    done.get();
}

}  // namespace korvane
