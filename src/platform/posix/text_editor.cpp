#include "platform/text_editor.h"

#include "shared/search_path.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace korvane {
namespace {

bool isOnPath(const std::string& name) {
    const std::string path = searchPath();
    std::string_view rest = path;
    while (true) {
        const auto colon = rest.find(':');
        std::string candidate(rest.substr(0, colon));
        if (candidate.empty()) {
            candidate.push_back('.');
        }
        candidate.append(1, '/').append(name);
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

const std::vector<std::string>& textEditorCandidates() {
    static const std::vector<std::string> candidates{
        "gnome-text-editor", "gedit", "kate",   "kwrite", "mousepad", "xed", "pluma",
        "featherpad",        "geany", "leafpad"};
    return candidates;
}

std::string textEditorName() {
    for (const std::string& candidate : textEditorCandidates()) {
        if (isOnPath(candidate)) {
            return candidate;
        }
    }
    return textEditorCandidates().front();
}

}  // namespace korvane
