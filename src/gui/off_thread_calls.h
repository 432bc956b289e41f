#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace korvane {

// Runs blocking calls, one after the other, on a thread of its own while the caller's event
// loop keeps turning: windows repaint, the mouse shows it is busy, and the user's clicks and
// keys are dropped until the call is back. Each call returns its result or throws its
// exception in the caller's thread, as if it had run there.
//
// All calls go to the same thread, since some objects (COM's) must be used on the thread
// that made them. Should the application quit meanwhile, the caller waits for the call that
// runs without the event loop: nothing is left behind half done.
class OffThreadCalls {
  public:
    OffThreadCalls();
    OffThreadCalls(const OffThreadCalls&) = delete;
    OffThreadCalls& operator=(const OffThreadCalls&) = delete;
    // Ends the thread; every call has returned by then.
    ~OffThreadCalls();

    template <typename Call>
    auto run(Call&& call) -> std::invoke_result_t<Call&> {
        using Result = std::invoke_result_t<Call&>;
        if constexpr (std::is_void_v<Result>) {
            runTask(std::function<void()>(std::forward<Call>(call)));
        } else {
            std::optional<Result> result;
            runTask([&result, &call] { result.emplace(call()); });
            return std::move(*result);
        }
    }

  private:
    // Runs `task` on the thread and waits for it; rethrows what it threw.
    void runTask(std::function<void()> task);
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace korvane
