#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/background_job.h"
#include "platform/run_external.h"

class QObject;

namespace korvane {

class Automation;

namespace plotter {

// What "plot EXCEL" does once the export has been started: waits for the simulator adapter's
// export, then starts the spreadsheet, opens the workbook and runs its macro. Each call runs
// on one ordered worker, since the automation server expects its calls in order from one
// client; each outcome comes back on the window's thread, which hands the worker the next.
class SpreadsheetSequence {
  public:
    // What the sequence asks of its window.
    struct Window {
        // A call is out (true) or back (false): the window takes no second press meanwhile.
        std::function<void(bool busy)> busy;
        // Runs a step where the window reports what it throws.
        std::function<void(const std::function<void()>& step)> atHandlerEdge;
        std::function<void(const std::string& text)> showError;
    };

    SpreadsheetSequence(QObject* context, Automation& automation, Window window);
    // Lets a spreadsheet still held go on the thread that made it.
    ~SpreadsheetSequence();
    SpreadsheetSequence(const SpreadsheetSequence&) = delete;
    SpreadsheetSequence& operator=(const SpreadsheetSequence&) = delete;

    bool running() const { return running_; }
    // Waits for the export that `watch` follows (made by `simulator`), then opens `workbook`
    // in the spreadsheet, unless the export failed: that is said in the adapter's words.
    void afterExport(std::shared_ptr<RunWatch> watch, std::string simulator, std::string workbook);
    // Opens `workbook` in the spreadsheet at once.
    void start(std::string workbook);

  private:
    struct Session;
    template <typename Call, typename Done>
    void step(Call call, Done done);
    void setRunning(bool running);
    bool exportArrived(const std::optional<ProgramEnding>& ending, const RunWatch& watch,
                       const std::string& simulator);
    void openWorkbook(std::string workbook);
    void runMacro();
    // Lets the spreadsheet go, then reports `failure`.
    void release(std::exception_ptr failure);

    Automation& automation_;
    Window window_;
    std::shared_ptr<Session> session_;
    bool running_ = false;
    // Last: its thread is joined before the members its calls use go.
    OrderedWorker worker_;
};

}  // namespace plotter
}  // namespace korvane
