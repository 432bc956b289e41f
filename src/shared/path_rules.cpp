/*
 * Splits and joins paths purely as text: nothing asks the file system, so a path need not exist,
 * and ".." parts and links stay unresolved. The folder and file-name splits share one separator
 * search, so their results put together give the input back, and the base name is cut from the
 * file-name split. The style argument reaches the separator tests, which keeps the Windows and
 * POSIX rules apart within the same functions.
 */
#include "shared/path_rules.h"

namespace korvane {
namespace {

// The colon counts on Windows so that "C:a.ini" splits into "C:" and "a.ini".
std::string_view::size_type lastSeparator(std::string_view path, PathStyle style) {
    return style == PathStyle::Windows ? path.find_last_of("\\:/") : path.find_last_of('/');
}

bool isSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

bool hasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::string absolutePath(std::string_view path, std::string_view workingDir, PathStyle style) {
    if (path.empty() || workingDir.empty() || isSeparator(path.front(), style)) {
        // With the working folder "D:\work", "\data" becomes "D:\data"; a path starting with two
        // separators names a network share and stays as it is.
        if (style == PathStyle::Windows && !path.empty() && !workingDir.empty() &&
            isSeparator(path.front(), style) && !(path.size() > 1 && isSeparator(path[1], style)) &&
            hasDriveLetter(workingDir)) {
            // Rooted but without a drive: the root of the working folder's drive.
            return std::string(workingDir.substr(0, 2)) + std::string(path);
        }
        return std::string(path);
    }
    // A drive letter with or without a separator: absolute, or relative to a drive's own
    // current folder, which only the system knows.
    if (style == PathStyle::Windows && hasDriveLetter(path)) {
        return std::string(path);
    }
    // The inner loop takes doubled separators too, so ".//./a" ends as "a"; "../a" does not match
    // and is kept.
    while (path.size() >= 2 && path[0] == '.' && isSeparator(path[1], style)) {
        path.remove_prefix(2);
        while (!path.empty() && isSeparator(path.front(), style)) {
            path.remove_prefix(1);
        }
    }
    std::string result(workingDir);
    if (!isSeparator(result.back(), style)) {
        result += style == PathStyle::Windows ? '\\' : '/';
    }
    // A lone "." means the working folder itself, so only its name with a closing separator is
    // returned.
    result += path == "." ? std::string_view() : path;
    return result;
}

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
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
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
