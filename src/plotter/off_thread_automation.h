#pragma once

#include <memory>
#include <string>

#include "gui/off_thread_calls.h"
#include "platform/automation.h"

namespace korvane::plotter {

// An automation whose every call, releases included, runs through OffThreadCalls: the
// window stays alive while a spreadsheet works, and the caller sees the same results and
// errors in the same order. Its objects must go before it does.
class OffThreadAutomation final : public Automation {
  public:
    explicit OffThreadAutomation(Automation& automation) : automation_(automation) {}

    std::unique_ptr<AutomationObject> createObject(const std::string& programmaticId) override;

  private:
    Automation& automation_;
    OffThreadCalls calls_;
};

}  // namespace korvane::plotter
