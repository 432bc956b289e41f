/*
 * Builds the launcher's fixed-size window and turns its buttons and menu items into starts of the
 * simulator, the plotter and the text editor. Start-up finds the simulator and the deck; after
 * that the path in Edit1 decides what is run or shown, and Edit1Change carries each change of it
 * into the shared state. A batch start checks the deck, a run still going on the same results and
 * the result files, then hands a shared watch to the status line. Handlers bound to controls run
 * through atHandlerEdge, so that an exception ends in an error report and not in the event loop.
 */
#include "launcher/main_form.h"

#include <QFont>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>
#include <utility>

#include "gui/context_help.h"
#include "gui/controls.h"
#include "gui/error_report.h"
#include "gui/path_text.h"
#include "gui/program_icon.h"
#include "gui/start_result.h"
#include "gui/start_up_trigger.h"
#include "gui/whole_on_screen.h"
#include "launcher/launcher_texts.h"
#include "launcher/ueber.h"
#include "platform/help_viewer.h"
#include "platform/run_external.h"
#include "shared/file_checks.h"
#include "shared/path_rules.h"
#include "shared/program_options.h"
#include "shared/simulator.h"
#include "shared/user_folders.h"

namespace korvane {
namespace {

using namespace launcher;

// Controls are placed by absolute coordinates within this area; no layout moves them, so a change
// of size means new positions too.
constexpr int kClientWidth = 434;
constexpr int kClientHeight = 146;
constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 25;

// The parent widget owns the frame, so callers may ignore the returned pointer.
QFrame* addBevel(QWidget* parent, const char* name, QRect geometry, QFrame::Shape shape) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(geometry);
    return bevel;
}

}  // namespace

// The context is moved into context_ first, so the body must read context_ and not the emptied
// parameter. The menu has to exist before the stop item is looked up, and the status line before
// that item is connected to it.
TForm1::TForm1(LauncherContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("TForm1"));
    // A string_view need not end in a null character, so the length is passed along.
    setWindowTitle(
        QString::fromLatin1(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    setProperty(kHelpContextProperty, 1);
    setWindowIcon(programIcon());
    createControls();
    createMenu();
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    runStatus_ = new launcher::RunStatusLine(statusBar(), context_.clock, context_.followRawfile);
    // Found by the object name that createMenu gives it. The two names must stay equal, or the
    // search yields null and the next line fails.
    auto* stopItem = findChild<QAction*>(QStringLiteral("StopBSPICE1"));
    stopItem->setEnabled(false);
    // The stop item can be chosen only while the status line reports a run.
    connect(runStatus_, &launcher::RunStatusLine::runningChanged, stopItem, &QAction::setEnabled);
    // The editor is started in the folder of the file the message names, at the line it gives.
    connect(runStatus_, &launcher::RunStatusLine::messageOpened, this,
            [this](const std::string& file, int line) {
                atHandlerEdge([&] { openInTextEditor(file, directoryPart(file), line); });
            });
    // A fixed border: the window keeps the size of its client area and menu.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The help file is asked for at each use, because startUp fills it in only after this
    // constructor has ended.
    installContextHelp(this, context_.help, [this] { return state_.HelpFile; });
    move(298, 144);
    // Comes after the move, since it has to judge the final position.
    keepWholeOnScreen(this);

    OpenDialog1_.title = kInputDialogTitle;
    OpenDialog1_.filter = kInputDeckFilter;
    OpenDialog1_.initialDir = ".";
    OpenDialog2_.filter = kLauncherSimulatorFilter;
    // The name the start-up test asks for, so that accepting the preset passes it next time.
    OpenDialog2_.fileName = kSimulatorFileName;
    // Start-up may open dialogs and start a run, so it waits for the window's activation and does
    // not happen in the constructor.
    new StartUpTrigger(this, [this] { go(); });
}

// Needs to run before createMenu and the first use of Edit1_. The client area becomes the central
// widget first, because addButton places its buttons there.
void TForm1::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    addBevel(client, "Bevel3", QRect(0, 0, 433, 2), QFrame::HLine);
    addBevel(client, "Bevel2", QRect(0, 8, 433, 37), QFrame::Box);
    Edit1_ = new QLineEdit(client);
    Edit1_->setObjectName(QStringLiteral("Edit1"));
    Edit1_->setGeometry(8, 15, 417, 24);
    Edit1_->setToolTip(QStringLiteral("Startdatei, manuelle Eingabe möglich"));
    Edit1_->setProperty(kHelpContextProperty, 1);
    // The signal also comes when code sets the text, so putIntoEdit1 reaches the state through the
    // same handler as typing does.
    connect(Edit1_, &QLineEdit::textChanged, this,
            [this] { atHandlerEdge([this] { Edit1Change(); }); });
    addBevel(client, "Bevel1", QRect(0, 48, 433, 97), QFrame::Box);

    // The buttons stand in columns 104 pixels apart: 16 + 81 ends at 97, and 23 pixels of gap lead
    // to the next at 120. The last argument is the button's help topic.
    QPushButton* batch =
        addButton("BatchButton", 16, 62, "Start batch", "start SPICE3 in batch mode", 2);
    QPushButton* newFile =
        addButton("NeuDatButton", 120, 62, "New file", "select new input file", 3);
    QPushButton* plot = addButton("PlotButton", 224, 62, "Plot", "plot output file", 11);
    QPushButton* end = addButton("PlotEnd_Button", 328, 62, "End", "quit Korvane", 4);
    QPushButton* interactive = addButton("Interaktiv_Button", 16, 104, "Start interact.",
                                         "start Spice3f5 in interactive mode", 6);
    QPushButton* edit =
        addButton("EditButton", 120, 104, "Edit input", "edit the displayed input file", 7);
    QPushButton* output = addButton("AusButton", 224, 104, "View output", "view output file", 8);
    QPushButton* log = addButton("Log_Button", 328, 104, "View *.log", "view log file", 9);

    // Each button runs its handler with itself as sender.
    const std::pair<QPushButton*, void (TForm1::*)(QObject*)> handlers[] = {
        {batch, &TForm1::BatchButtonClick},    {interactive, &TForm1::Interaktiv_ButtonClick},
        {newFile, &TForm1::NeuDatButtonClick}, {plot, &TForm1::PlotButtonClick},
        {edit, &TForm1::EditButtonClick},      {output, &TForm1::AusButtonClick},
        {log, &TForm1::Log_ButtonClick}};
    connectClicks(this, handlers, [this](QPushButton* button, auto handler) {
        atHandlerEdge([this, button, handler] { (this->*handler)(button); });
    });
    // Connected apart from the table, because its handler takes no sender.
    connect(end, &QPushButton::clicked, this,
            [this] { atHandlerEdge([this] { PlotEnd_ButtonClick(); }); });
    // Kept so that the menu item can click this button.
    Interaktiv_Button_ = interactive;

    const QWidget* tabOrder[] = {Edit1_, batch, interactive, newFile, end, plot, edit, output, log};
    // Links each widget to its successor, so the loop stops one short of the end: nine widgets
    // give eight links.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
        setTabOrder(const_cast<QWidget*>(tabOrder[i]), const_cast<QWidget*>(tabOrder[i + 1]));
    }
}

// The object names given here are what findChild searches for, so renaming an item can break the
// constructor.
void TForm1::createMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Each item runs the handler of the control it stands for, with the item as sender.
    const auto addItem = [this](QWidget* menu, const char* name, const char* caption,
                                void (TForm1::*handler)(QObject*)) {
        // The menu owns the action. The lambda below copies the pointer and the handler, since it
        // outlives this call.
        auto* action = new QAction(QString::fromLatin1(caption), menu);
        action->setObjectName(QString::fromLatin1(name));
        menu->addAction(action);
        connect(action, &QAction::triggered, this, [this, action, handler] {
            atHandlerEdge([this, action, handler] { (this->*handler)(action); });
        });
    };
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("Datei1"));
    addItem(file, "StartBSPICE1", "&Start SPICE batch", &TForm1::StartBSPICE1Click);
    addItem(file, "StartInteraktiv1", "Start SPICE interactiv", &TForm1::StartInteraktiv1Click);
    addItem(file, "StopBSPICE1", "S&top SPICE batch", &TForm1::StopBSPICE1Click);
    addItem(file, "neueDatei1", "New file", &TForm1::neueDatei1Click);
    addItem(file, "Ende1", "End", &TForm1::Ende1Click);
    // A menu bar takes actions just as a menu does, so these entries run their handler directly
    // without opening a list.
    addItem(bar, "Plot1", "Plot", &TForm1::PlotButtonClick);
    QMenu* logFile = bar->addMenu(QStringLiteral("Log File"));
    logFile->setObjectName(QStringLiteral("logDatei1"));
    addItem(logFile, "log1", "*.log", &TForm1::Log_ButtonClick);
    addItem(bar, "Hilfe1", "Help", &TForm1::Hilfe1Click);
    addItem(bar, "About1", "About", &TForm1::About1Click);
}

// Works only once the central widget is set, since that is the button's parent.
QPushButton* TForm1::addButton(const char* name, int left, int top, const char* caption,
                               const char* hint, int helpContext) {
    QPushButton* button = createButton(
        centralWidget(), name, QRect(left, top, kButtonWidth, kButtonHeight), caption, hint);
    button->setProperty(kHelpContextProperty, helpContext);
    return button;
}

// Private and used only in this file, so the template can be defined here and not in the header.
template <typename Handler>
void TForm1::atHandlerEdge(Handler&& handler) {
    runAtHandlerEdge(context_.dialogs, std::string(kApplicationTitle),
                     std::forward<Handler>(handler));
}

void TForm1::go() {
    atHandlerEdge([this] { startUp(); });
}

// The order matters: the program folder leads to the user's folders, these to the settings, and
// the settings to the simulator and the last deck. With a deck on the command line the run starts
// at once; a remembered deck is only shown.
void TForm1::startUp() {
    state_.ProgramDir = directoryPart(context_.executablePath);
    state_.Folders = userFolders(state_.ProgramDir);
    state_.BaseName.clear();
    state_.HelpFile = state_.ProgramDir + std::string(korvane::kHelpFileName);

    state_.SpicePath = readSetting(kSimulatorSection, kSimulatorKey);
    // A stored path that fails the test is replaced by the simulator beside this program, and only
    // when there is none by the user's choice.
    if (!storedSimulatorPasses()) {
        OpenDialog2_.title = kSimulatorDialogTitle;
        OpenDialog2_.initialDir = state_.ProgramDir;
        const std::string besideUs = state_.ProgramDir + std::string(kSimulatorFileName);
        if (isExistingFile(besideUs)) {
            state_.SpicePath = besideUs;
        } else if (context_.dialogs.executeOpenDialog(OpenDialog2_)) {
            state_.SpicePath = OpenDialog2_.fileName;
        } else {
            // Without a simulator nothing can be run, so start-up ends here and leaves settings
            // and deck untouched.
            context_.application.terminate();
            return;
        }
        // Stored so that the next start finds it without asking.
        writeSetting(state_.Folders, kSimulatorSection, kSimulatorKey, state_.SpicePath);
    }

    if (context_.arguments.empty()) {
        state_.InputFile = readSetting(kLastFileSection, kFileKey);
        if (state_.InputFile.empty()) {
            // No deck is remembered, so the user picks one, which is also started. If the dialog
            // is cancelled, InputFile stays empty.
            NeuDatButtonClick(nullptr);
        }
        putIntoEdit1(state_.InputFile);
    } else {
        // Several operands form one path: "my" and "deck.cir" become "my deck.cir", taken relative
        // to the folder the program was started in.
        state_.InputFile =
            absolutePath(pathOfOperands(context_.arguments), context_.workingDirectory);
        // Setting the text runs Edit1Change, which fills InputDir before the batch start builds
        // its result paths from it.
        putIntoEdit1(state_.InputFile);
        BatchButtonClick(nullptr);
    }
    // Set here as well, because the field sends no signal when its text stays the same.
    state_.InputDir = directoryPart(state_.InputFile);
}

// The name must match exactly, so a stored path to an existing file of another name does not pass.
// The empty test comes first and spares the look at the disk.
bool TForm1::storedSimulatorPasses() const {
    return !state_.SpicePath.empty() && isExistingFile(state_.SpicePath) &&
           fileNamePart(state_.SpicePath) == kSimulatorFileName;
}

std::string TForm1::readSetting(std::string_view section, std::string_view key) {
    // The qualified name is needed: inside the class this method hides the free function. Folders
    // must already be set.
    return korvane::readSetting(Memo1_, state_.Folders.settingsDir, section, key);
}

void TForm1::putIntoEdit1(const std::string& path) {
    // Has to precede setText, which calls Edit1Change before it returns, and that compares against
    // this path.
    edit1Path_ = path;
    Edit1_->setText(pathToText(path));
}

void TForm1::Edit1Change() {
    const QString text = Edit1_->text();
    // While the field shows what code put there, the exact bytes are used; any other text is the
    // user's and is made absolute. Typing the shown path back therefore restores the original
    // bytes.
    state_.InputFile = text == pathToText(edit1Path_)
                           ? edit1Path_
                           : absolutePath(textToPath(text), context_.workingDirectory);
    state_.InputDir = directoryPart(state_.InputFile);
}

void TForm1::PlotEnd_ButtonClick() {
    close();
}

void TForm1::showError(const std::string& text) {
    context_.dialogs.showMessage(MessageType::Error, text, {MessageButton::Abort});
}

// Serves the button, the menu, the file dialog and start-up, with a null sender from the last.
// Every check comes before the start, and only a run that really started is recorded.
void TForm1::BatchButtonClick(QObject* sender) {
    if (!isExistingFile(state_.InputFile)) {
        showError("file " + state_.InputFile + " not found");
        return;
    }
    // A restart after the wait enters this method from the top, so it takes the deck that
    // InputFile names by then.
    if (!noRunWritesTheResults(state_.InputDir + baseName(state_.InputFile),
                               [this, sender] { BatchButtonClick(sender); })) {
        return;
    }
    // The file dialog sets InputFile without touching the field, so the field is brought into line
    // here.
    putIntoEdit1(state_.InputFile);
    // Written before the start, so the deck is remembered even if the run cannot begin.
    writeSetting(state_.Folders, kLastFileSection, kFileKey, state_.InputFile);
    state_.BaseName = baseName(state_.InputFile);

    // The common stem of the result files: for /work/rc.cir it is /work/rc, which gives
    // /work/rc.out and /work/rc.log.
    const std::string results = state_.InputDir + state_.BaseName;
    state_.LogParams = batchLogParams(results);
    state_.BatchParams = batchParams(state_.InputFile, results);
    // Tested before the simulator starts; the status line has already told the reason when this
    // returns.
    if (!resultsWritable(results)) {
        return;
    }

    // The deck's own folder: what its control block or the user writes lands beside it.
    auto watch = std::make_shared<RunWatch>();
    // The watch is shared: the starter gets it here, and the list of runs and the status line keep
    // it to ask for the run's end or to stop it.
    const int result =
        context_.starter.RunWatched(state_.SpicePath, state_.BatchParams, state_.InputDir, watch);
    if (takeStartResult(result, std::string(kSimulatorNotFound), context_.dialogs,
                        context_.application) == ProgramStart::Started) {
        // Copied here and for statusRun_, and moved only in its last use below.
        batchRuns_.push_back({results, watch});
        statusRun_ = watch;
        runStatus_->watchBatchRun(state_.InputFile, results + ".out", results + ".log",
                                  std::move(watch));
    }
}

// Passes the deck as the only argument and has no watch, so an interactive session never enters
// batchRuns_ and cannot be stopped from here.
void TForm1::Interaktiv_ButtonClick(QObject* sender) {
    if (!isExistingFile(state_.InputFile)) {
        showError("file " + state_.InputFile + " not found");
        return;
    }
    // The folder is derived from InputFile itself, so the comparison does not depend on InputDir.
    if (!noRunWritesTheResults(directoryPart(state_.InputFile) + baseName(state_.InputFile),
                               [this, sender] { Interaktiv_ButtonClick(sender); })) {
        return;
    }
    writeSetting(state_.Folders, kLastFileSection, kFileKey, state_.InputFile);
    putIntoEdit1(state_.InputFile);
    state_.BaseName = baseName(state_.InputFile);

    const int result = context_.starter.RunExternal(
        state_.SpicePath, {asArgument(state_.InputFile)}, directoryPart(state_.InputFile));
    if (takeStartResult(result, state_.SpicePath + " not found!", context_.dialogs,
                        context_.application) == ProgramStart::Started) {
        // Only the start can be shown, since RunExternal is given nothing through which to follow
        // the run.
        runStatus_->showInteractiveStart(state_.InputFile);
    }
}

namespace {

// Compares the paths as text without looking at the disk: /work/sub/../rc equals /work/rc, but two
// links to one folder count as different.
bool sameResults(const std::string& a, const std::string& b) {
    return std::filesystem::path(a).lexically_normal() ==
           std::filesystem::path(b).lexically_normal();
}

// How often the wait for a stopped run looks whether it has ended.
constexpr std::chrono::milliseconds kRunEndLook{20};

}  // namespace

// False tells the caller to give up this start, whether the user declined or a restart is pending.
bool TForm1::noRunWritesTheResults(const std::string& results, std::function<void()> startAgain) {
    // Runs that have ended are dropped first, so that they neither raise the question nor pile up
    // in the list.
    std::erase_if(batchRuns_,
                  [](const StartedRun& run) { return run.watch->ending().has_value(); });
    const auto running =
        std::find_if(batchRuns_.begin(), batchRuns_.end(),
                     [&](const StartedRun& run) { return sameResults(run.results, results); });
    if (running == batchRuns_.end()) {
        return true;
    }
    // Two simulators writing one rawfile and one listing would leave neither run's results.
    const std::string text = fileNamePart(state_.InputFile) +
                             " is still running in batch mode and writing " +
                             fileNamePart(results) + ".out.\r\rStop that run and start anew?";
    // Any answer but Yes, a closed dialog included, leaves the run going.
    if (context_.dialogs.showMessage(MessageType::Confirmation, text,
                                     {MessageButton::No, MessageButton::Yes}) !=
        MessageButton::Yes) {
        return false;
    }
    // A copy of the shared pointer keeps the watch alive for the waiting job, even after the list
    // entry has been erased.
    const std::shared_ptr<RunWatch> watch = running->watch;
    // If the status line follows this very run, the stop goes through it, as with the menu item. A
    // run it no longer follows is stopped through its own watch.
    if (watch == statusRun_ && runStatus_->running()) {
        runStatus_->stopRun();
    } else {
        watch->stop();
    }
    // The first function only waits and must not touch widgets; the second takes over once the
    // wait is done.
    runEndWait_.start(
        [watch](const JobControl& job) {
            // Also ends when the job itself is told to stop, so that closing the window need not
            // wait for the simulator. The pause keeps the loop from using up a processor.
            while (!job.stopRequested() && !watch->ending()) {
                std::this_thread::sleep_for(kRunEndLook);
            }
        },
        [this, startAgain = std::move(startAgain)] {
            // The status line takes in the end of the old run before the new start gives it
            // another one to follow.
            runStatus_->refresh();
            atHandlerEdge(startAgain);
        });
    // False even after a Yes: the old run may still be writing, and startAgain makes the new start
    // later.
    return false;
}

// Choosing a file also starts it in batch mode. A cancelled dialog leaves the current deck as it
// was.
void TForm1::NeuDatButtonClick(QObject* sender) {
    try {
        if (!state_.InputFile.empty()) {
            OpenDialog1_.initialDir = directoryPart(state_.InputFile);
        } else {
            // With no deck yet, the dialog opens in the examples if the user's folders lie apart
            // from the program's, else in the program folder.
            OpenDialog1_.initialDir = state_.Folders.apart ? examplesFolder() : state_.ProgramDir;
        }
        OpenDialog1_.title = kNewFileDialogTitle;
        if (!context_.dialogs.executeOpenDialog(OpenDialog1_)) {
            return;
        }
        state_.InputFile = OpenDialog1_.fileName;
        if (!isExistingFile(state_.InputFile)) {
            showError("file " + state_.InputFile + " not found");
            return;
        }
        // BatchButtonClick reads InputDir before it updates the field, so without this line it
        // would look for results in the previous deck's folder.
        state_.InputDir = directoryPart(state_.InputFile);
        BatchButtonClick(sender);
    } catch (const std::exception&) {
        // Whatever fails here, the user learns it as a deck that could not be used.
        showError("file " + state_.InputFile + " not found");
    }
}

// Falls back to the home folder when the examples cannot be copied, so the dialogs still have a
// place to open in.
std::string TForm1::examplesFolder() {
    if (!state_.Folders.apart) {
        return state_.ProgramDir + "examples";
    }
    // Made on first use, so that a run writes its results beside the deck.
    if (copyExamples(state_.ProgramDir + "examples", state_.Folders.examplesDir)) {
        return state_.Folders.examplesDir;
    }
    return state_.Folders.homeDir;
}

bool TForm1::resultsWritable(const std::string& results) {
    // Both files are tested, and the first that cannot be written is the one reported.
    for (const char* extension : {".out", ".log"}) {
        const std::string file = results + extension;
        // Empty when the path names no folder; the test then uses the current folder, and the note
        // shows it as "./".
        const std::string folder = directoryPart(file);
        // The package manager's files are nobody's to add to, root's included.
        const std::string reason = isPackagedFolder(folder.empty() ? "." : folder)
                                       ? std::string(kPackagedFolder)
                                       : cannotWriteReason(file);
        if (!reason.empty()) {
            // Shown in the status line and not in a dialog, so the user need not close anything.
            runStatus_->showNote(fileNamePart(state_.InputFile) + ": not started, " +
                                 fileNamePart(file) + " cannot be written in " +
                                 (folder.empty() ? std::string("./") : folder) + ": " + reason);
            return false;
        }
    }
    return true;
}

void TForm1::viewResult(const char* extension) {
    // Derived anew from the field's path, so the result shown belongs to the deck now displayed,
    // even if another one ran last.
    state_.BaseName = baseName(state_.InputFile);
    const std::string result = state_.InputDir + state_.BaseName + extension;
    if (!isExistingFile(result)) {
        showError("File " + state_.BaseName + extension + " not found");
        return;
    }
    openInTextEditor(result, state_.ProgramDir);
}

void TForm1::openInTextEditor(const std::string& file, const std::string& dir, int line) {
    const TextEditorChoice editor = context_.textEditor();
    // With no editor found, the starter is not called at all; the result is set to the same code
    // as for a missing file, so both cases share the message below.
    const int result =
        editor.program.empty()
            ? kShellFileNotFound
            : context_.starter.RunExternal(
                  editor.program, textEditorArgumentsAt(editor.program, asArgument(file), line),
                  dir);
    // Whatever kept it from starting, nothing was opened.
    if (result > kShellLastFailure) {
        return;
    }
    std::string text(kTextEditorNotFound);
    // The separator goes before every name but the first, so none is left at the end.
    for (std::size_t i = 0; i < editor.searched.size(); ++i) {
        text += (i == 0 ? "" : ", ") + editor.searched[i];
    }
    context_.dialogs.showMessage(MessageType::Warning, text, {MessageButton::Ok});
}

void TForm1::AusButtonClick(QObject* /*sender*/) {
    viewResult(".out");
}

void TForm1::Log_ButtonClick(QObject* /*sender*/) {
    viewResult(".log");
}

void TForm1::EditButtonClick(QObject* /*sender*/) {
    OpenDialog1_.initialDir = examplesFolder();
    OpenDialog1_.title = kEditDialogTitle;
    // Presets the current deck, though the user may choose another one.
    OpenDialog1_.fileName = state_.InputFile;
    if (!context_.dialogs.executeOpenDialog(OpenDialog1_)) {
        return;
    }
    // Kept apart from InputFile: editing another deck does not change which one is run.
    state_.EditFile = OpenDialog1_.fileName;
    openInTextEditor(state_.EditFile, "");
}

void TForm1::PlotButtonClick(QObject* /*sender*/) {
    if (state_.BaseName.empty()) {
        state_.BaseName = baseName(state_.InputFile);
    }
    // A rawfile the simulator is still writing is plotted as far as it has got.
    const std::string rawfile = state_.InputDir + state_.BaseName + ".out";
    // The plotter then offers another file; the user should know why. A run that has not
    // written its rawfile yet keeps its own line.
    if (!runStatus_->running() && !isExistingFile(rawfile)) {
        runStatus_->showNote(fileNamePart(state_.InputFile) + ": this deck's rawfile " + rawfile +
                             " is missing");
    }
    // The plotter is started even if the rawfile is missing, with the program folder as its
    // working folder.
    const int result = context_.starter.RunExternal(std::string(kPlotterFileName),
                                                    {asArgument(rawfile)}, state_.ProgramDir);
    if (result == kShellFileNotFound) {
        context_.dialogs.showMessage(MessageType::Warning,
                                     std::string(kPlotterNotFound) + state_.ProgramDir,
                                     {MessageButton::Ok});
    }
}

void TForm1::StartBSPICE1Click(QObject* sender) {
    BatchButtonClick(sender);
}

void TForm1::StartInteraktiv1Click(QObject* /*sender*/) {
    // Goes through the button, so the handler sees the button as sender and not the menu item.
    Interaktiv_Button_->click();
}

void TForm1::neueDatei1Click(QObject* sender) {
    NeuDatButtonClick(sender);
}

void TForm1::Ende1Click(QObject* /*sender*/) {
    close();
}

void TForm1::StopBSPICE1Click(QObject* /*sender*/) {
    // Acts on the run the status line follows; earlier runs still going are not touched.
    runStatus_->stopRun();
}

void TForm1::Hilfe1Click(QObject* /*sender*/) {
    // Opens topic 1, the same topic the window itself carries as its help context.
    context_.help.showTopic(state_.HelpFile, 1);
}

void TForm1::About1Click(QObject* /*sender*/) {
    // The box lives on the stack: exec returns when it is closed, and it is destroyed before the
    // form that is its parent.
    TAboutBox box(this);
    box.exec();
}

}  // namespace korvane
