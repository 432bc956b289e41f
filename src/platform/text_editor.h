#pragma once

#include <string>
#include <vector>

namespace korvane {

// Graphical text editors in the order they are preferred; the first found along PATH opens
// files for viewing and editing.
const std::vector<std::string>& textEditorCandidates();

// The bare name of the first candidate found along PATH; the first candidate when none is,
// so that starting it reports "not found".
std::string textEditorName();

}  // namespace korvane
