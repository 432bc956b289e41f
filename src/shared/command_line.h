#pragma once

#include <string>
#include <vector>

namespace korvane {

// The parameter text that the Windows run-time (and CommandLineToArgvW) splits back into
// exactly `arguments`: blanks, quotes, backslashes and empty arguments arrive whole.
std::string windowsCommandLine(const std::vector<std::string>& arguments);

}  // namespace korvane
