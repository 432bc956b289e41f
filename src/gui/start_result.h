#pragma once

#include <string>

#include "gui/user_dialogs.h"

namespace korvane {

// What a form makes of the code a program start returned (RunExternal's numbering).
enum class ProgramStart {
    Started,
    // A failure other than a missing program: nothing is said, as it never was.
    NotStarted,
    // The program is not there: the user was told and the application ends.
    ProgramMissing,
};

// Sorts a start's code; a missing program is told as an error with `missingText` and ends
// the application once the handler returned.
ProgramStart takeStartResult(int result, const std::string& missingText, UserDialogs& dialogs,
                             ApplicationControl& application);

}  // namespace korvane
