#include "platform/text_editor.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "shared/search_path.h"

namespace korvane {
namespace {

// The program `name` names: itself when it holds a slash, else the first match along PATH.
// A folder or a file without the right to run it is no program, whatever its name.
std::optional<std::string> programNamed(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return isExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    }
    std::string found = findProgram(name, searchPath());
    return found.empty() ? std::nullopt : std::optional<std::string>(std::move(found));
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
        if (auto found = programNamed(name)) {
            choice.program = std::move(*found);
            break;
        }
    }
    return choice;
}

}  // namespace korvane
