#include "platform/text_editor.h"

#include "shared/search_path.h"

namespace korvane {

const std::vector<std::string>& textEditorCandidates() {
    static const std::vector<std::string> candidates{
        "gnome-text-editor", "gedit", "kate",   "kwrite", "mousepad", "xed", "pluma",
        "featherpad",        "geany", "leafpad"};
    return candidates;
}

std::string textEditorName() {
    for (const std::string& candidate : textEditorCandidates()) {
        if (!findProgram(candidate, searchPath()).empty()) {
            return candidate;
        }
    }
    return textEditorCandidates().front();
}

}  // namespace korvane
