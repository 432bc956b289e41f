/*
 * Sorts the return code of a program start into three outcomes, handling the missing program
 * itself.
 */
#include "gui/start_result.h"

#include "platform/run_external.h"

namespace korvane {

ProgramStart takeStartResult(int result, const std::string& missingText, UserDialogs& dialogs,
                             ApplicationControl& application) {
    if (result == kShellFileNotFound) {
        dialogs.showMessage(MessageType::Error, missingText, {MessageButton::Abort});
        // Comes after the message, so that the user has answered it before the end is requested.
        application.terminate();
        return ProgramStart::ProgramMissing;
    }
    return result > kShellLastFailure ? ProgramStart::Started : ProgramStart::NotStarted;
}

}  // namespace korvane
