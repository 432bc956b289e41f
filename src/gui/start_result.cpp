#include "gui/start_result.h"

#include "platform/run_external.h"

namespace korvane {

StartOutcome takeStartResult(int result, const std::string& missingText, UserDialogs& dialogs,
                             ApplicationControl& application) {
    if (result == kShellFileNotFound) {
        dialogs.showMessage(MessageType::Error, missingText, {MessageButton::Abort});
        application.terminate();
        return StartOutcome::ProgramMissing;
    }
    return result > kShellLastFailure ? StartOutcome::Started : StartOutcome::NotStarted;
}

}  // namespace korvane
