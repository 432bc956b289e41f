#include "platform/text_editor.h"

namespace korvane {

// Every Windows has Notepad; the shell finds it along the system's search path.
const std::vector<std::string>& textEditorCandidates() {
    static const std::vector<std::string> candidates{"notepad.exe"};
    return candidates;
}

TextEditorChoice chooseTextEditor() {
    return {textEditorCandidates().front(), textEditorCandidates()};
}

// Notepad takes no line on its command line.
std::vector<std::string> textEditorArgumentsAt(const std::string& /*program*/,
                                               const std::string& file, int /*line*/) {
    return {file};
}

}  // namespace korvane
