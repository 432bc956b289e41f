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

// The user's own editor when $VISUAL names one of the candidates, then the desktop's default
// application for plain text (its mimeapps.list files; an entry that runs in a terminal does
// not count), then the first candidate found along PATH. Only a regular file that may be run
// counts, and never our own programs, whatever the desktop pairs with a file's type.
TextEditorChoice chooseTextEditor();

// The arguments that open `file` in the editor `program` (a path or a name) with the cursor at
// `line` (from 1): the editor's own option for a line where it has one ("+7" for most,
// "--line 7" for Kate), else the file alone, which then opens at its start.
std::vector<std::string> textEditorArgumentsAt(const std::string& program, const std::string& file,
                                               int line);

}  // namespace korvane
