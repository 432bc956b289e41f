#pragma once

#include <functional>
#include <string>

#include "platform/help_viewer.h"

namespace korvane::win32 {

// Help through WinHelp: topic N is help context N of the help file (KORVANE.hlp). A help file
// that is missing or that WinHelp refuses goes to `reportError` with a text for the user.
class WinHelpViewer final : public HelpViewer {
  public:
    explicit WinHelpViewer(std::function<void(const std::string&)> reportError)
        : reportError_(std::move(reportError)) {}

    void showTopic(const std::string& helpFile, int context) override;

  private:
    std::function<void(const std::string&)> reportError_;
};

}  // namespace korvane::win32
