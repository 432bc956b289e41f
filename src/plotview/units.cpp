/*
 * Hands the lookup on to the shared code, keeping no table of its own.
 */
#include "plotview/units.h"

#include "shared/vector_units.h"

namespace korvane::plotview {

std::string unitOfType(std::string_view type) {
    return unitOfVectorType(type);
}

}  // namespace korvane::plotview
