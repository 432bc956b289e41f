#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// Read-modify-write of `path` (not a link) under an advisory lock on its folder. The new
// content goes to a fresh file beside it, which then replaces the old one by rename, so
// readers and a crash see the old or the new content, never a mix. A file without write
// permission for its owner counts as write-protected. False on any failure, the old file
// then unchanged.
bool editFileUnderLock(const std::string& path,
                       const std::function<std::string(std::string_view)>& edit);

}  // namespace korvane
