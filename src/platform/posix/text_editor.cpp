#include "platform/text_editor.h"

#include "shared/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace korvane {
namespace {

// A folder or a file without the right to run it is no program, whatever its name.
bool isProgram(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The path of the program `name` names: itself when it holds a slash, else the first match
// along PATH.
std::optional<std::string> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return isProgram(name) ? std::optional<std::string>(name) : std::nullopt;
    }
    const std::string path = searchPath();
    std::string_view rest = path;
    while (true) {
        const auto colon = rest.find(':');
        std::string candidate(rest.substr(0, colon));
        if (candidate.empty()) {
            candidate.push_back('.');
        }
        candidate.append(1, '/').append(name);
        if (isProgram(candidate)) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(colon + 1);
    }
}

// $VISUAL may name a terminal editor, which would open in no window at all; only one of the
// graphical candidates, given alone by name or path, is taken.
std::optional<std::string> visualEditor() {
    const char* visual = std::getenv("VISUAL");
    if (visual == nullptr || *visual == '\0') {
        return std::nullopt;
    }
    const std::string value = visual;
    if (value.find_first_of(" \t") != std::string::npos) {
        return std::nullopt;
    }
    const std::string name = value.substr(value.rfind('/') + 1);
    const auto& candidates = textEditorCandidates();
    if (std::find(candidates.begin(), candidates.end(), name) == candidates.end()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const std::vector<std::string>& textEditorCandidates() {
    static const std::vector<std::string> candidates{
        "gnome-text-editor", "gedit", "kate",   "kwrite", "mousepad", "xed", "pluma",
        "featherpad",        "geany", "leafpad"};
    return candidates;
}

TextEditorChoice chooseTextEditor() {
    std::vector<std::string> names;
    if (const auto visual = visualEditor()) {
        names.push_back(*visual);
    }
    names.emplace_back("xdg-open");
    for (const std::string& candidate : textEditorCandidates()) {
        if (std::find(names.begin(), names.end(), candidate) == names.end()) {
            names.push_back(candidate);
        }
    }
    TextEditorChoice choice;
    for (const std::string& name : names) {
        choice.searched.push_back(name);
        if (auto found = findProgram(name)) {
            choice.program = std::move(*found);
            break;
        }
    }
    return choice;
}

}  // namespace korvane
