#pragma once

#include <string>

namespace korvane {

// The first character (whole, also when it takes several bytes) of the decimal separator of
// the user's regional settings; a full stop when they give none.
std::string userDecimalSeparator();

}  // namespace korvane
