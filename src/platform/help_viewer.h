#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The help file beside the programs: WinHelp's on Windows, HTML elsewhere, where topic N is
// the anchor "context-N".
#ifdef _WIN32
inline constexpr std::string_view kHelpFileName = "KORVANE.hlp";
#else
inline constexpr std::string_view kHelpFileName = "KORVANE.html";
#endif

// Shows topic `context` of a help file; the forms reach help only through this.
class HelpViewer {
  public:
    virtual ~HelpViewer() = default;
    virtual void showTopic(const std::string& helpFile, int context) = 0;
};

}  // namespace korvane
