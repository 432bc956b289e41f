#pragma once

#include <string>
#include <vector>

namespace korvane {

// Graphical text editors in the order they are preferred after the desktop's own choice.
const std::vector<std::string>& textEditorCandidates();

// The program that opens files for viewing and editing, and what was looked for to find it.
struct TextEditorChoice {
    std::string program;                // the path of the program; empty when none was found
    std::vector<std::string> searched;  // the names looked for, in order
};

// The user's own editor when $VISUAL names one of the candidates, then the desktop's opener,
// then the first candidate found along PATH; only a regular file that may be run counts.
TextEditorChoice chooseTextEditor();

}  // namespace korvane
