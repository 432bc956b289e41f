#pragma once

// Recording stand-ins for the user's answers and for program starts: a test cannot click
// a real modal dialog without blocking, and the programs started here are checked for
// real in the platform and end-to-end tests.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "gui/user_dialogs.h"
#include "platform/run_external.h"

namespace korvane::testing {

struct ShownMessage {
    MessageType type;
    std::string text;
    std::vector<MessageButton> buttons;
};

struct ShownErrorReport {
    std::string title;
    std::string text;
};

class RecordingDialogs final : public UserDialogs {
  public:
    // Answers for the next open dialogs, in order: a path picks it, nullopt cancels.
    // With no answer left the dialog is cancelled.
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<MessageButton> messageAnswers;

    std::vector<ShownMessage> messages;
    std::vector<ShownErrorReport> errorReports;
    std::vector<OpenDialog> openDialogs;  // each dialog as it was when shown

    MessageButton showMessage(MessageType type, const std::string& text,
                              const std::vector<MessageButton>& buttons) override {
        messages.push_back({type, text, buttons});
        if (messageAnswers.empty()) {
            return buttons.empty() ? MessageButton::Ok : buttons.front();
        }
        const MessageButton answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }

    void showErrorReport(const std::string& title, const std::string& text) override {
        errorReports.push_back({title, text});
    }

    bool executeOpenDialog(OpenDialog& dialog) override {
        openDialogs.push_back(dialog);
        if (openAnswers.empty()) {
            return false;
        }
        const std::optional<std::string> answer = openAnswers.front();
        openAnswers.pop_front();
        if (!answer) {
            return false;
        }
        dialog.fileName = *answer;
        return true;
    }
};

struct RecordedStart {
    std::string fileName;
    std::vector<std::string> arguments;
    std::string dir;
};

class RecordingStarter final : public ProgramStarter {
  public:
    int result = kShellStarted;
    std::vector<RecordedStart> starts;

    int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                    const std::string& dir) override {
        starts.push_back({fileName, arguments, dir});
        return result;
    }
};

class RecordingApplication final : public ApplicationControl {
  public:
    int terminateRequests = 0;
    void terminate() override { ++terminateRequests; }
};

}  // namespace korvane::testing
