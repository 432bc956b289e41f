#pragma once

#include <exception>
#include <string>
#include <utility>

namespace korvane {

class UserDialogs;

// The text of the error report: a full stop is appended when the message's last character
// sorts after "." (so not after ".", "!" or a blank).
std::string errorReportText(const std::string& message);

// Shows the report of `error` titled with the application's title. Handlers call this at
// their edge, since no exception may cross the event loop.
void reportError(UserDialogs& dialogs, const std::string& applicationTitle,
                 const std::exception& error);

// Runs a handler bound to a control or an event; an error it lets out becomes the report.
template <typename Handler>
void runAtHandlerEdge(UserDialogs& dialogs, const std::string& applicationTitle,
                      Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        reportError(dialogs, applicationTitle, error);
    }
}

}  // namespace korvane
