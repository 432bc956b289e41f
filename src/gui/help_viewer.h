#pragma once

#include <string>

namespace korvane {

// Shows topic `context` of a help file; the forms reach help only through this.
class HelpViewer {
  public:
    virtual ~HelpViewer() = default;
    virtual void showTopic(const std::string& helpFile, int context) = 0;
};

}  // namespace korvane
