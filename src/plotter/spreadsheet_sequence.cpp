/*
 * Chains the calls that drive a spreadsheet: an optional wait for an export, then creating the
 * application, opening the workbook and running its macro. Each stage hands its blocking call to
 * the worker through step(), and the handler of its outcome starts the next stage, shows an error
 * or lets the application go. The session is shared between the member and the calls in flight,
 * until the last stage or a failure moves it out.
 */
#include "plotter/spreadsheet_sequence.h"

#include <utility>

#include "platform/automation.h"
#include "plotter/plotter_texts.h"
#include "shared/path_rules.h"

namespace korvane::plotter {

// The spreadsheet's objects: made, used and let go on the worker's thread only.
struct SpreadsheetSequence::Session {
    std::unique_ptr<AutomationObject> application;
};

SpreadsheetSequence::SpreadsheetSequence(QObject* context, Automation& automation, Window window)
    : automation_(automation), window_(std::move(window)), worker_(context) {}

// Once runMacro() or release() has moved session_ out, there is nothing left to let go here;
// before that, the reset is queued behind the calls already handed over.
SpreadsheetSequence::~SpreadsheetSequence() {
    setRunning(false);
    if (session_) {
        worker_.call([session = std::move(session_)] { session->application.reset(); },
                     [](CallOutcome<void>& /*released*/) {});
    }
}

// The flag is cleared before `done` runs, because `done` may start the next step: cleared
// afterwards, it would mark that step as idle while its call is still out. What `done` throws
// reaches atHandlerEdge().
template <typename Call, typename Done>
void SpreadsheetSequence::step(Call call, Done done) {
    setRunning(true);
    worker_.call(std::move(call), [this, done = std::move(done)](auto& outcome) {
        setRunning(false);
        window_.atHandlerEdge([&] { done(outcome); });
    });
}

void SpreadsheetSequence::setRunning(bool running) {
    if (running == running_) {
        return;
    }
    running_ = running;
    window_.busy(running);
}

void SpreadsheetSequence::afterExport(std::shared_ptr<RunWatch> watch, std::string simulator,
                                      std::string workbook) {
    step([watch] { return watch->waitForEnding(); },
         [this, watch, simulator = std::move(simulator),
          workbook = std::move(workbook)](CallOutcome<std::optional<ProgramEnding>>& outcome) {
             if (exportArrived(outcome.take(), *watch, simulator)) {
                 start(workbook);
             }
         });
}

bool SpreadsheetSequence::exportArrived(const std::optional<ProgramEnding>& ending,
                                        const RunWatch& watch, const std::string& simulator) {
    // No ending at all counts as success, as exit status 0 does; past this test `ending` holds a
    // value.
    if (!ending || (ending->exited && ending->code == 0)) {
        return true;
    }
    std::string reason = watch.errorOutput();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
        reason.pop_back();
    }
    // With exit status 3 and nothing but line ends on the error output, the message closes with "
    // ended with exit status 3".
    if (reason.empty()) {
        reason = fileNamePart(simulator) +
                 (ending->exited ? " ended with exit status " : " was ended by signal ") +
                 std::to_string(ending->code);
    }
    window_.showError(std::string(kExportFailed) + reason);
    return false;
}

// The calls may take minutes on a long run, so they go to the worker, one step after the
// other, and the window stays alive meanwhile; the dialogs are still shown there, in the same
// order.
void SpreadsheetSequence::start(std::string workbook) {
    session_ = std::make_shared<Session>();
    step(
        [session = session_, &automation = automation_] {
            session->application = automation.createObject(std::string(kSpreadsheetClass));
        },
        [this, workbook = std::move(workbook)](CallOutcome<void>& outcome) {
            // Done before take(), which throws the failure: one that is not an AutomationError
            // leaves this handler at once.
            if (outcome.failed()) {
                session_.reset();  // nothing was made
            }
            try {
                outcome.take();
            } catch (const AutomationError&) {
                window_.showError(std::string(kCouldNotStartSpreadsheet));
                return;
            }
            openWorkbook(workbook);
        });
}

void SpreadsheetSequence::openWorkbook(std::string workbook) {
    step(
        [session = session_, workbook = std::move(workbook)] {
            const std::unique_ptr<AutomationObject> workbooks =
                session->application->getObject(std::string(kWorkbooksMember));
            workbooks->call("Open", {workbook});
        },
        [this](CallOutcome<void>& outcome) {
            try {
                outcome.take();
            } catch (const AutomationError&) {
                window_.showError(std::string(kCouldNotStartWorkbook));
                // Its own text follows in the error report.
                release(std::current_exception());
                return;
            } catch (...) {
                release(std::current_exception());
                return;
            }
            runMacro();
        });
}

void SpreadsheetSequence::runMacro() {
    // Moving session_ out leaves the member empty, and the local `application` ends with the call,
    // so the hold on the spreadsheet ends on the worker's thread whether or not the macro ran.
    step(
        [session = std::move(session_)] {
            const std::unique_ptr<AutomationObject> application = std::move(session->application);
            try {
                application->call("Run", {std::string(kWorkbookMacro)});
                application->setProperty("Visible", true);
            } catch (const AutomationError&) {
                // The spreadsheet is there and tells its own story; nothing to add.
            }
        },
        [](CallOutcome<void>& outcome) { outcome.take(); });
}

// The exception is kept as a pointer and thrown again only in the handler, after the application
// has been let go, so atHandlerEdge() gets it.
void SpreadsheetSequence::release(std::exception_ptr failure) {
    step([session = std::move(session_)] { session->application.reset(); },
         [failure](CallOutcome<void>& /*released*/) { std::rethrow_exception(failure); });
}

}  // namespace korvane::plotter
