/*
 * Reads a whole file into memory, up to a fixed limit, and hands the text to readViewText.
 */
#include "plotview/view_file.h"

#include <cstddef>
#include <fstream>
#include <optional>

namespace korvane::plotview {

std::variant<SavedView, ViewFileProblem> readViewFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return ViewFileProblem::Unreadable;
    }
    // A view is a few lines; a far larger file is no view.
    constexpr std::size_t kLargestView = 1 << 20;
    // The one byte beyond the limit tells a file of exactly 1048576 bytes, still accepted, from a
    // larger one.
    std::string text(kLargestView + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the fail bit together with the end bit, so failure
    // without the end is the error.
    if (in.bad() || (!in && !in.eof())) {
        return ViewFileProblem::Unreadable;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestView) {
        return ViewFileProblem::NotAView;
    }
    std::optional<SavedView> view = readViewText(text);
    if (!view) {
        return ViewFileProblem::NotAView;
    }
    return std::move(*view);
}

}  // namespace korvane::plotview
