#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/background_job.h"
#include "gui/user_dialogs.h"
#include "launcher/run_status_line.h"
#include "platform/text_editor.h"
#include "shared/settings.h"

class QLineEdit;
class QPushButton;

namespace korvane {

class HelpViewer;
class ProgramStarter;

// What the launcher's form is given from outside: its own path, its command line and the
// interfaces through which it reaches other programs and the user.
struct LauncherContext {
    std::string executablePath;
    std::vector<std::string> arguments;
    ProgramStarter& starter;
    UserDialogs& dialogs;
    ApplicationControl& application;
    HelpViewer& help;
    // The text editor that shows results and decks, looked for anew at each use.
    std::function<TextEditorChoice()> textEditor;
    // The folder the program was started in: relative paths on the command line and in
    // Edit1 mean files there.
    std::string workingDirectory = {};
    // The status line's clock (the steady clock when empty), and how it follows a run's
    // growing rawfile (no progress shown when empty).
    launcher::SteadyClock clock = {};
    launcher::RawfileFollower followRawfile = {};
};

// The launcher's program-wide strings; all empty at start.
struct LauncherState {
    std::string ProgramDir;
    // Where korvane.ini lives: the program folder, or the user's own configuration folder.
    UserFolders Folders;
    std::string SpicePath;
    std::string InputFile;
    std::string InputDir;
    std::string BaseName;
    std::vector<std::string> BatchParams;
    std::vector<std::string> LogParams;
    std::string EditFile;
    std::string HelpFile;
};

// The launcher's main window. Handlers carry the names users of the form know them by;
// those that are bound to controls report their own errors, the others let them pass.
class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(LauncherContext context, QWidget* parent = nullptr);

    const LauncherState& state() const { return state_; }
    const ScratchList& Memo1() const { return Memo1_; }
    const OpenDialog& OpenDialog1() const { return OpenDialog1_; }
    const OpenDialog& OpenDialog2() const { return OpenDialog2_; }
    launcher::RunStatusLine& runStatus() { return *runStatus_; }

    // Start-up; runs once, at the first activation of the window.
    void go();

    void Edit1Change();
    void PlotEnd_ButtonClick();
    void BatchButtonClick(QObject* sender);
    void Interaktiv_ButtonClick(QObject* sender);
    void NeuDatButtonClick(QObject* sender);

    void AusButtonClick(QObject* sender);
    void Log_ButtonClick(QObject* sender);
    void EditButtonClick(QObject* sender);
    void PlotButtonClick(QObject* sender);

    void StartBSPICE1Click(QObject* sender);
    void StartInteraktiv1Click(QObject* sender);
    void neueDatei1Click(QObject* sender);
    void Ende1Click(QObject* sender);
    void StopBSPICE1Click(QObject* sender);
    void Hilfe1Click(QObject* sender);
    void About1Click(QObject* sender);

  private:
    void createControls();
    void createMenu();
    void viewResult(const char* extension);
    // Starts the text editor on `file`, at `line` when it is 1 or more; says what was looked
    // for when none could be started.
    void openInTextEditor(const std::string& file, const std::string& dir, int line = 0);
    QPushButton* addButton(const char* name, int left, int top, const char* caption,
                           const char* hint, int helpContext);
    // Runs a handler bound to a control or an event; an error becomes the error report.
    template <typename Handler>
    void atHandlerEdge(Handler&& handler);

    void startUp();
    // The folder of example decks offered to the user: the program folder's, or the user's
    // copy of them where the program folder is not theirs.
    std::string examplesFolder();
    // Says in the status line what keeps the run from writing a result; true when nothing does.
    bool resultsWritable(const std::string& results);
    bool storedSimulatorPasses() const;
    // Whether a start of the deck whose results are `results` may go on now. While a batch
    // run started here still writes them, asks whether to stop it: on yes it is stopped as
    // Stop does, and `startAgain` runs once it has ended.
    bool noRunWritesTheResults(const std::string& results, std::function<void()> startAgain);
    void putIntoEdit1(const std::string& path);
    void showError(const std::string& text);
    std::string readSetting(std::string_view section, std::string_view key);

    LauncherContext context_;
    LauncherState state_;
    ScratchList Memo1_{"Memo1"};
    OpenDialog OpenDialog1_;
    OpenDialog OpenDialog2_;
    QLineEdit* Edit1_ = nullptr;
    QPushButton* Interaktiv_Button_ = nullptr;
    launcher::RunStatusLine* runStatus_ = nullptr;
    // The bytes last put into Edit1 from code, so that a path the widget cannot show
    // exactly still reaches InputFile unchanged.
    std::string edit1Path_;
    // Batch runs started here that may still go, by the results (path without extension)
    // they write, and the one the status line follows.
    struct StartedRun {
        std::string results;
        std::shared_ptr<RunWatch> watch;
    };
    std::vector<StartedRun> batchRuns_;
    std::shared_ptr<RunWatch> statusRun_;
    // Waits, off the window's thread, for a stopped run's end before the new start; last, so
    // that its thread is joined before the members it uses go.
    BackgroundJob runEndWait_{this};
};

}  // namespace korvane
