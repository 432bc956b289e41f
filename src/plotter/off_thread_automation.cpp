/*
 * Wraps automation objects so that creating, using and releasing them all pass through one
 * OffThreadCalls. Each wrapper owns the real object and refers to the automation's calls_.
 */
#include "plotter/off_thread_automation.h"

#include <utility>

namespace korvane::plotter {
namespace {

class OffThreadObject final : public AutomationObject {
  public:
    OffThreadObject(OffThreadCalls& calls, std::unique_ptr<AutomationObject> object)
        : calls_(calls), object_(std::move(object)) {}
    OffThreadObject(const OffThreadObject&) = delete;
    OffThreadObject& operator=(const OffThreadObject&) = delete;
    // The release is a call too, and goes where the object was made.
    ~OffThreadObject() override {
        // Resetting here sends the release through run; left to the member's own destructor, it
        // would happen on the calling thread. An exception must not leave a destructor, as that
        // ends the program.
        try {
            calls_.run([this] { object_.reset(); });
        } catch (...) {  // a release that fails changes nothing for the caller
        }
    }

    std::unique_ptr<AutomationObject> getObject(const std::string& member) override {
        // The object found is wrapped in turn, so calls on it take the same way. The lambda may
        // capture by reference because run comes back with its result.
        return std::make_unique<OffThreadObject>(
            calls_, calls_.run([this, &member] { return object_->getObject(member); }));
    }

    void call(const std::string& method, const std::vector<AutomationValue>& arguments) override {
        calls_.run([this, &method, &arguments] { object_->call(method, arguments); });
    }

    void setProperty(const std::string& property, const AutomationValue& value) override {
        calls_.run([this, &property, &value] { object_->setProperty(property, value); });
    }

  private:
    OffThreadCalls& calls_;
    std::unique_ptr<AutomationObject> object_;
};

}  // namespace

std::unique_ptr<AutomationObject> OffThreadAutomation::createObject(
    const std::string& programmaticId) {
    return std::make_unique<OffThreadObject>(calls_, calls_.run([this, &programmaticId] {
        return automation_.createObject(programmaticId);
    }));
}

}  // namespace korvane::plotter
