#pragma once

#include <string_view>

namespace korvane {

// Letter case is ignored for the ASCII letters only, as names in the settings file are.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace korvane
