// The walk along a search path, plain C++ on every system.
#include "shared/search_path.h"

#include <utility>

namespace korvane {

// For "x" along "/bin::/usr/" the result is "/bin/x", "./x", "/usr/x". An empty path counts as one
// empty entry and gives "./x"; an empty name gives no candidates, as joining it would only name
// folders.
std::vector<std::string> searchPathCandidates(std::string_view name, std::string_view path) {
    std::vector<std::string> candidates;
    if (name.empty()) {
        return candidates;
    }
    for (std::size_t begin = 0;;) {
        const std::size_t end = path.find(':', begin);
        const std::string_view entry =
            path.substr(begin, end == std::string_view::npos ? end : end - begin);
        std::string candidate = entry.empty() ? std::string(".") : std::string(entry);
        // back() is valid here because an empty entry has already become ".".
        if (candidate.back() != '/') {
            candidate += '/';
        }
        candidate += name;
        candidates.push_back(std::move(candidate));
        if (end == std::string_view::npos) {
            return candidates;
        }
        begin = end + 1;
    }
}

}  // namespace korvane
