#pragma once

#include <string>
#include <vector>

namespace korvane {

// A confirmation asks a question; its buttons are Yes and No.
enum class MessageType { Error, Warning, Confirmation };
enum class MessageButton { Abort, Retry, Ok, Yes, No };

// A file-open dialog as a form keeps it: its settings persist between showings, and the
// file chosen last stays as the preset name of the next showing.
struct OpenDialog {
    std::string title;
    // Entries "description|patterns|description|patterns", patterns separated by ";".
    std::string filter;
    std::string initialDir;
    std::string fileName;
};

// Every question to the user goes through here, so that tests can answer them.
class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    // A modal message box; returns the button pressed (the first one when closed otherwise).
    virtual MessageButton showMessage(MessageType type, const std::string& text,
                                      const std::vector<MessageButton>& buttons) = 0;

    // The report of an error that no handler catches: one OK button, the title given.
    virtual void showErrorReport(const std::string& title, const std::string& text) = 0;

    // Shows the dialog; true when the user picked a file, whose path is then in `fileName`.
    virtual bool executeOpenDialog(OpenDialog& dialog) = 0;
};

// Ending the program at the request of a handler: it takes effect once the handler returned.
class ApplicationControl {
  public:
    virtual ~ApplicationControl() = default;
    virtual void terminate() = 0;
};

}  // namespace korvane
