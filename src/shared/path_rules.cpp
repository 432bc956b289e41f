#include "shared/path_rules.h"

namespace korvane {
namespace {

std::string_view::size_type lastSeparator(std::string_view path, PathStyle style) {
    return style == PathStyle::Windows ? path.find_last_of("\\:/") : path.find_last_of('/');
}

}  // namespace

std::string directoryPart(std::string_view path, PathStyle style) {
    const auto separator = lastSeparator(path, style);
    if (separator == std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(0, separator + 1));
}

std::string fileNamePart(std::string_view path, PathStyle style) {
    const auto separator = lastSeparator(path, style);
    if (separator == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(separator + 1));
}

std::string baseName(std::string_view path, PathStyle style) {
    std::string name = fileNamePart(path, style);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

std::string asArgument(std::string_view path, PathStyle style) {
    if (!path.empty() && path.front() == '-') {
        return std::string(style == PathStyle::Windows ? ".\\" : "./") + std::string(path);
    }
    return std::string(path);
}

}  // namespace korvane
