#pragma once

#include <string>
#include <variant>

#include "plotview/saved_view.h"

namespace korvane::plotview {

// Why a file holds no view to apply.
enum class ViewFileProblem {
    Unreadable,  // missing, or it cannot be read
    NotAView,    // read, but no view saved by the plot window (or far too large for one)
};

// The view saved in `path` ("Save view…", or kept per rawfile when a window closes).
std::variant<SavedView, ViewFileProblem> readViewFile(const std::string& path);

}  // namespace korvane::plotview
