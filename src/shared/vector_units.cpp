/*
 * Finds a vector type's unit by searching a small fixed table from the top.
 */
#include "shared/vector_units.h"

#include <array>
#include <utility>

#include "shared/text_rules.h"

namespace korvane {

std::string unitOfVectorType(std::string_view type) {
    // The count is part of the type: a fifteenth row does not compile until it is raised.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kUnits{{
        {"time", "s"},
        {"frequency", "Hz"},
        {"voltage", "V"},
        {"current", "A"},
        {"device_current", "A"},
        {"voltage-density", "V/√Hz"},
        {"current-density", "A/√Hz"},
        {"power", "W"},
        {"impedance", "Ω"},
        {"res-sweep", "Ω"},
        {"admittance", "S"},
        {"capacitance", "F"},
        {"charge", "C"},
        {"decibel", "dB"},
    }};
    for (const auto& [name, unit] : kUnits) {
        // Whole names are compared, so "current-density" never matches the earlier "current" row.
        if (equalsIgnoringCase(type, name)) {
            return std::string(unit);
        }
    }
    return {};
}

}  // namespace korvane
