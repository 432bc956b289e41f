#pragma once

// Recording stand-ins for the user's answers and for program starts: a test cannot click
// a real modal dialog without blocking, and the programs started here are checked for
// real in the platform and end-to-end tests.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/user_dialogs.h"
#include "platform/automation.h"
#include "platform/help_viewer.h"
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
    // For a watched start: the test tells it how the program ended.
    std::shared_ptr<RunWatch> watch = {};
};

class RecordingStarter final : public ProgramStarter {
  public:
    int result = kShellStarted;
    // How a watched start ends: at once, as a quick run that went well, unless a test holds
    // it (nullopt) to tell its end itself.
    std::optional<ProgramEnding> watchedEnding = ProgramEnding{true, 0};
    std::vector<RecordedStart> starts;

    int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                    const std::string& dir) override {
        starts.push_back({fileName, arguments, dir});
        return result;
    }
    int RunWatched(const std::string& fileName, const std::vector<std::string>& arguments,
                   const std::string& dir, const std::shared_ptr<RunWatch>& watch) override {
        starts.push_back({fileName, arguments, dir, watch});
        if (watch && watchedEnding && result > kShellLastFailure) {
            watch->end(*watchedEnding);
        }
        return result;
    }
};

struct ShownTopic {
    std::string helpFile;
    int context;
};

class RecordingHelp final : public HelpViewer {
  public:
    std::vector<ShownTopic> topics;
    void showTopic(const std::string& helpFile, int context) override {
        topics.push_back({helpFile, context});
    }
};

class RecordingApplication final : public ApplicationControl {
  public:
    int terminateRequests = 0;
    void terminate() override { ++terminateRequests; }
};

// Records automation calls as text ("create Excel.Application", "Open /p/Quillet.XLS", ...).
// The real servers are tested in the platform tests; forms need no process for this.
class RecordingAutomation final : public Automation {
  public:
    std::vector<std::string> calls;
    // A call named here fails with the given text ("create", "Workbooks", "Open", "Run",
    // "Visible").
    std::string failingCall;
    std::string failureText = "server says no";
    int liveObjects = 0;

    std::unique_ptr<AutomationObject> createObject(const std::string& programmaticId) override {
        record("create", "create " + programmaticId);
        return std::make_unique<Object>(*this);
    }

  private:
    class Object final : public AutomationObject {
      public:
        explicit Object(RecordingAutomation& owner) : owner_(owner) { ++owner_.liveObjects; }
        ~Object() override {
            --owner_.liveObjects;
            owner_.calls.push_back("release");
        }
        std::unique_ptr<AutomationObject> getObject(const std::string& member) override {
            owner_.record(member, "get " + member);
            return std::make_unique<Object>(owner_);
        }
        void call(const std::string& method,
                  const std::vector<AutomationValue>& arguments) override {
            std::string text = method;
            for (const AutomationValue& argument : arguments) {
                text += " " + std::get<std::string>(argument);
            }
            owner_.record(method, text);
        }
        void setProperty(const std::string& property, const AutomationValue& value) override {
            owner_.record(property, property + "=" + (std::get<bool>(value) ? "true" : "false"));
        }

      private:
        RecordingAutomation& owner_;
    };

    void record(const std::string& name, const std::string& text) {
        calls.push_back(text);
        if (name == failingCall) {
            throw AutomationError(failureText);
        }
    }
};

}  // namespace korvane::testing
