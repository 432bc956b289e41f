/*
 * Turns a caught exception into a report dialog, its message closed by a full stop.
 */
#include "gui/error_report.h"

#include "gui/user_dialogs.h"

namespace korvane {

std::string errorReportText(const std::string& message) {
    // Unsigned, so that a last byte above 0x7F also sorts after ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

void reportError(UserDialogs& dialogs, const std::string& applicationTitle,
                 const std::exception& error) {
    dialogs.showErrorReport(applicationTitle, errorReportText(error.what()));
}

}  // namespace korvane
