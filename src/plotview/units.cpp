#include "plotview/units.h"

#include <array>
#include <utility>

namespace korvane::plotview {

std::string unitOfType(std::string_view type) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kUnits{{
        {"time", "s"},
        {"voltage", "V"},
        {"current", "A"},
        {"device_current", "A"},
        {"frequency", "Hz"},
    }};
    for (const auto& [name, unit] : kUnits) {
        if (type == name) {
            return std::string(unit);
        }
    }
    return {};
}

}  // namespace korvane::plotview
