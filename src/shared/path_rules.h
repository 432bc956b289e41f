#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Windows paths end their directory part at the last `\`, `:` or `/`; POSIX paths at the
// last `/`. The style is a parameter so that both are tested on every system.
enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// Text up to and including the last separator; empty when there is none.
std::string directoryPart(std::string_view path, PathStyle style = kNativePathStyle);

// Text after the last separator.
std::string fileNamePart(std::string_view path, PathStyle style = kNativePathStyle);

// The file-name part without its extension (the last dot and what follows it).
std::string baseName(std::string_view path, PathStyle style = kNativePathStyle);

// `path` made absolute against `workingDir` (the folder the program was started in), so that
// it means the same file wherever it is stored or passed on. An absolute or empty path, or
// an empty `workingDir`, leaves it as it is; leading "./" parts are dropped.
std::string absolutePath(std::string_view path, std::string_view workingDir,
                         PathStyle style = kNativePathStyle);

// A path handed to another program as one argument: a relative path that starts with `-`
// would be taken for an option, so it gets the current-directory prefix.
std::string asArgument(std::string_view path, PathStyle style = kNativePathStyle);

}  // namespace korvane
