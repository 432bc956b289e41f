/*
 * Runs the plotter's main window: it finds a plot file and a simulator, lists the file's variables
 * as pages of tick boxes, and hands the ticked ones to the simulator, a spreadsheet or a plot
 * window. The tracker decides each start-up step and startUp() acts on its answers; a walker then
 * reports the file's plots one by one, and a timer has the file walked again while it is still
 * growing. The boxes hold only the shown page, so their ticks must go into the variable table
 * through saveShownPage() before the page, the filter or a script depends on them. Work that
 * outlives a call, the walk and the spreadsheet sequence, calls back into the form and is
 * therefore ended before the form's members go.
 */
#include "plotter/main_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "gui/context_help.h"
#include "gui/controls.h"
#include "gui/error_report.h"
#include "gui/path_text.h"
#include "gui/program_icon.h"
#include "gui/start_result.h"
#include "gui/start_up_trigger.h"
#include "gui/whole_on_screen.h"
#include "platform/automation.h"
#include "platform/help_viewer.h"
#include "platform/run_external.h"
#include "plotter/page_layout.h"
#include "plotter/plot_scripts.h"
#include "plotter/plot_window.h"
#include "plotter/plotter_texts.h"
#include "shared/file_checks.h"
#include "shared/path_rules.h"
#include "shared/simulator.h"

namespace korvane::plotter {
namespace {

// Pixels left free on each side between the window's border and the client area.
constexpr int kWindowMargin = 8;

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// How often a plot file still being written is looked at for growth.
constexpr int kGrowthLookMs = 1000;

}  // namespace

TForm1::TForm1(PlotterContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(latin1(kWindowCaption));
    QFont font(QStringLiteral("System"));
    font.setPixelSize(13);
    setFont(font);
    setProperty(kHelpContextProperty, 5);
    setWindowIcon(programIcon());
    controls_ = createMainFormControls(*this);
    connectControls();
    // A fixed border: the window keeps the size of its client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The client area keeps its layout; the margin keeps its edge controls (the file name,
    // the filter, the group box) off the window's border.
    setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    // The lambda reads HelpFile when help is asked for, not now: FormCreate() fills it in further
    // down.
    installContextHelp(this, context_.help, [this] { return state_.HelpFile; });
    move(208, 107);
    keepWholeOnScreen(this);

    // These hold the templates only until the first press; scriptPrepared() then replaces them
    // with the script it made.
    Memo3_ = plotScriptTemplate();
    Memo4_ = exportScriptTemplate();
    OpenDialog1_.filter = kPlotFileFilter;
    OpenDialog2_.fileName = kSimulatorDialogFileName;
    OpenDialog2_.filter = kPlotterSimulatorFilter;
    walker_ = new PlotWalker(this);
    growthTimer_ = new QTimer(this);
    growthTimer_->setInterval(kGrowthLookMs);
    // The timer is only set up here. plotWalkEnded() starts it, and only for a file that is still
    // growing.
    connect(growthTimer_, &QTimer::timeout, this, &TForm1::walkAgainIfGrown);
    // The sequence reaches the form through these three callbacks alone: one to switch the busy
    // state, one to run a step at the handler edge, one to show an error.
    spreadsheet_ = std::make_unique<SpreadsheetSequence>(
        this, context_.automation,
        SpreadsheetSequence::Window{
            [this](bool busy) { setPlotExcelRunning(busy); },
            [this](const std::function<void()>& step) { atHandlerEdge(step); },
            [this](const std::string& text) { showError(text); }});
    // This has to come after the controls are made, because a plot file on the command line is
    // written into Edit1 at once.
    FormCreate();
    // Start-up may open dialogs and may close the window, so it waits for the trigger and does not
    // run inside the constructor.
    new StartUpTrigger(this, [this] { go(); });
}

TForm1::~TForm1() {
    // A window can be destroyed without a close event, so the walk is stopped here as well; its
    // callbacks hold a pointer to this form.
    walker_->stop();
    // The spreadsheet goes on the thread that made it, once the call under way is back.
    spreadsheet_.reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing asks the walk through the file to end and waits for its thread, so that
    // nothing of it arrives after.
    walker_->stop();
    QMainWindow::closeEvent(event);
}

void TForm1::connectControls() {
    // The activated signal comes from the user's choice only. Rows inserted, removed or made
    // current by plotFound() and showPlotGroups() therefore do not list the variables again.
    connect(controls_.PlotChooser, &QComboBox::activated, this,
            [this](int index) { atHandlerEdge([this, index] { PlotChooserChange(index); }); });
    connect(controls_.FilterEdit, &QLineEdit::textChanged, this,
            [this] { atHandlerEdge([this] { FilterEditChange(); }); });

    // Each button is paired with the member function its click runs; a new button needs a row here
    // to do anything.
    const std::pair<QPushButton*, void (TForm1::*)()> handlers[] = {
        {controls_.QuitButton, &TForm1::QuitButtonClick},
        {controls_.NeuFile, &TForm1::NeuFileClick},
        {controls_.PrevButton, &TForm1::PrevButtonClick},
        {controls_.NextButton, &TForm1::NextButtonClick},
        {controls_.allButton, &TForm1::allButtonClick},
        {controls_.Cancelbutton, &TForm1::CancelbuttonClick},
        {controls_.plot_sp_button, &TForm1::plot_sp_buttonClick},
        {controls_.plot_ex_button, &TForm1::plot_ex_buttonClick},
        {controls_.plot_here_button, &TForm1::plot_here_buttonClick}};
    connectClicks(this, handlers, [this](QPushButton* /*button*/, auto handler) {
        atHandlerEdge([this, handler] { (this->*handler)(); });
    });
}

// The handlers wired in connectControls(), start-up and the steps of the spreadsheet sequence come
// through here, so they share the same dialogs and application title.
template <typename Handler>
void TForm1::atHandlerEdge(Handler&& handler) {
    runAtHandlerEdge(context_.dialogs, std::string(kApplicationTitle),
                     std::forward<Handler>(handler));
}

// Sets up the paths that do not depend on a dialog. The help file's name is appended to ProgramDir
// without adding a separator. The first argument, if not empty, becomes the plot file: "run.raw"
// with the working directory "/data" means the file in /data. Without one, PlotFile stays as it
// was and start-up has to settle it.
void TForm1::FormCreate() {
    state_.ProgramDir = directoryPart(context_.executablePath);
    state_.Folders = userFolders(state_.ProgramDir);
    state_.HelpFile = state_.ProgramDir + std::string(korvane::kHelpFileName);
    if (!context_.arguments.empty() && !context_.arguments.front().empty()) {
        state_.PlotFile = absolutePath(context_.arguments.front(), context_.workingDirectory);
        state_.PlotDir = directoryPart(state_.PlotFile);
        state_.PlotFileShort = fileNamePart(state_.PlotFile);
        showPlotFile();
    }
}

void TForm1::showPlotFile() {
    controls_.Edit1->setText(pathToText(state_.PlotFile));
}

void TForm1::go() {
    atHandlerEdge([this] { startUp(); });
}

// Brings the boxes to the blank state they have before a file is listed: no text, disabled and not
// ticked. The variable table is not touched, so ticks already kept there stay.
void TForm1::resetBoxes() {
    for (QCheckBox* box : controls_.boxes) {
        box->setText(QString());
        box->setEnabled(false);
        box->setChecked(false);
    }
}

// Each pass of the loop is one complete attempt at a file, starting from an empty window. Only
// Retry in anotherFileWanted() leads to a further pass; the other outcomes leave the function.
void TForm1::startUp() {
    for (;;) {
        resetBoxes();
        // The old walk must end before the chooser is cleared, or a plot it still reports could
        // land in the list of the next file.
        walker_->stop();
        // A look for growth still pending from the last file would otherwise start a walk of its
        // own.
        growthTimer_->stop();
        controls_.PlotChooser->clear();
        controls_.PlotChooser->setEnabled(false);
        const StartOutcome outcome = answerQuestions(tracker_.start());
        switch (outcome.step) {
            case StartStep::AskSimulator:
            case StartStep::AskPlotFile:
                return;  // the plot-file dialog was cancelled: the window has closed
            // Here the user gets only a message. The window stays open with empty boxes and the
            // chooser off, and "new file" can start again.
            case StartStep::FileNotFound:
                context_.dialogs.showMessage(MessageType::Error,
                                             "file " + state_.PlotFile + " not found",
                                             {MessageButton::Abort});
                return;
            case StartStep::CannotOpen:
            case StartStep::Empty:
            case StartStep::BadHeader:
                if (anotherFileWanted(outcome)) {
                    continue;
                }
                return;
            case StartStep::Listed:
                // The order matters: the table is loaded, then the boxes are filled from it, and
                // the walk starts last. A warning shown by showClosingSteps() is thus answered
                // before any plot is reported.
                listVariables(outcome.listing.names, outcome.listing.declaredVariables);
                showClosingSteps();
                startPlotWalk();
                return;
        }
        return;
    }
}

// Asks at most two questions, one after the other: the answer about the simulator can itself lead
// to the question for the plot file, which is why the second test looks at the new outcome. An
// outcome that asks nothing passes through unchanged.
StartOutcome TForm1::answerQuestions(StartOutcome outcome) {
    if (outcome.step == StartStep::AskSimulator) {
        OpenDialog2_.title = kSimulatorDialogTitle;
        // Where the simulator adapter is installed, beside the programs.
        OpenDialog2_.initialDir = state_.ProgramDir;
        // Stays empty when the dialog is cancelled; the tracker is told of that too and decides
        // how to go on.
        std::optional<std::string> chosen;
        if (context_.dialogs.executeOpenDialog(OpenDialog2_)) {
            chosen = OpenDialog2_.fileName;
        }
        outcome = tracker_.simulatorChosen(chosen);
    }
    if (outcome.step == StartStep::AskPlotFile) {
        OpenDialog1_.initialDir = state_.PlotDir;
        OpenDialog1_.title = kPlotFileDialogTitle;
        OpenDialog1_.fileName = state_.PlotFile;
        // On cancel the outcome still says AskPlotFile, and startUp() takes that as the sign to
        // stop.
        if (!context_.dialogs.executeOpenDialog(OpenDialog1_)) {
            closeWindow();
            return outcome;
        }
        outcome = tracker_.plotFileChosen(OpenDialog1_.fileName);
        // For a file that does not exist the field keeps the name it showed before; the message in
        // startUp() names the missing one.
        if (outcome.step != StartStep::FileNotFound) {
            showPlotFile();
        }
    }
    return outcome;
}

// The text depends on whether the file could not be opened, was empty or had a bad header, and
// only the last carries the tracker's reason. Retry prepares the tracker for a new question and
// returns true, so that startUp() goes round again. Any other answer abandons the attempt and
// closes the window.
bool TForm1::anotherFileWanted(const StartOutcome& outcome) {
    std::string text;
    if (outcome.step == StartStep::CannotOpen) {
        text = "Could not open " + state_.PlotFileShort + ",\r\rselect new file !";
    } else if (outcome.step == StartStep::Empty) {
        text = state_.PlotFileShort + ": file empty,\r\rselect new file !";
    } else {
        text = state_.PlotFileShort + ": " + outcome.reason + "\r\rSelect new file !";
    }
    const MessageButton answer = context_.dialogs.showMessage(
        MessageType::Error, text, {MessageButton::Abort, MessageButton::Retry});
    if (answer == MessageButton::Retry) {
        tracker_.askForAnotherFile();
        return true;
    }
    tracker_.abandon();
    closeWindow();
    return false;
}

// Used for the first walk and for each repeat after growth. The callbacks use the form directly,
// so a walk must be stopped before the form goes.
void TForm1::startPlotWalk() {
    walker_->start(
        tracker_.walkStarting(), [this](const rawfile::Plot& plot) { plotFound(plot); },
        [this](const std::string& problem) { plotWalkEnded(problem); });
}

// In the chooser, row and plot index are the same number: the plots fill the rows from 0 and the
// groups follow them. A new plot is inserted at its own index, which pushes the group entries
// down. A change that is neither an addition nor an update leaves the entry's text alone but still
// refreshes its tooltip and the groups.
void TForm1::plotFound(const rawfile::Plot& plot) {
    const PlotList::Change change = tracker_.plotFound(plot);
    const QString entry = QString::fromStdString(state_.Plots.entryText(plot.index));
    const int row = static_cast<int>(plot.index);
    if (change == PlotList::Change::Added) {
        controls_.PlotChooser->insertItem(row, entry);
    } else if (change == PlotList::Change::Updated) {
        controls_.PlotChooser->setItemText(row, entry);
    }
    showChooserEntry(row, entry);
    showPlotGroups();
    // With a single plot there is nothing to choose, so the box stays off until a second one is
    // found.
    controls_.PlotChooser->setEnabled(state_.Plots.size() > 1);
}

void TForm1::showChooserEntry(int row, const QString& entry) {
    // The list opens wide enough for every entry whole; the box itself may cut the chosen one,
    // visibly, with the whole entry in the tooltips.
    controls_.PlotChooser->setItemData(row, entry, Qt::ToolTipRole);
    QAbstractItemView* list = controls_.PlotChooser->view();
    // The text, the item's margins, the frame and a scroll bar.
    const int wanted = list->fontMetrics().horizontalAdvance(entry) + 16 + 2 * list->frameWidth() +
                       list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width only grows, so a short entry never narrows the list for a longer one before it.
    // For example, a text of 120 pixels, a frame of 1 and a scroll bar of 16 ask for 120 + 16 + 2
    // + 16 = 154.
    list->setMinimumWidth(std::max(list->minimumWidth(), wanted));
}

void TForm1::showPlotGroups() {
    // After the plots, an entry for each group of plots of one kind, made again as the walk
    // finds plots.
    const int plots = static_cast<int>(state_.Plots.size());
    // Removing the same row again and again works because the later rows move up. With 3 plots and
    // 5 rows, row 3 is removed twice and rows 0 to 2 remain.
    while (controls_.PlotChooser->count() > plots) {
        controls_.PlotChooser->removeItem(plots);
    }
    const auto groups = state_.Plots.groups();
    for (std::size_t group = 0; group < groups.size(); ++group) {
        const QString entry = QString::fromStdString(state_.Plots.groupEntryText(groups[group]));
        controls_.PlotChooser->addItem(entry);
        showChooserEntry(controls_.PlotChooser->count() - 1, entry);
        // Removing the group entries also took away the current one if a group was chosen, so the
        // choice is set again on its new row.
        if (groups[group] == state_.Plots.together()) {
            controls_.PlotChooser->setCurrentIndex(controls_.PlotChooser->count() - 1);
        }
    }
}

void TForm1::plotWalkEnded(const std::string& problem) {
    // A simulator still writing the file (its last count not final) adds points and plots.
    const bool growing = tracker_.walkEnded(problem);
    if (!problem.empty()) {
        // The plots before it stay usable; the list says where it stopped.
        controls_.PlotChooser->setToolTip(QString::fromStdString(problem));
    }
    if (growing) {
        growthTimer_->start();
    }
}

// Runs at each tick of the growth timer and does nothing while a walk is under way or the file has
// not grown since the last one.
void TForm1::walkAgainIfGrown() {
    if (walker_->walking() || !tracker_.grownSinceWalk()) {
        return;
    }
    // The timer rests during the walk; plotWalkEnded() starts it again if the file is still being
    // written.
    growthTimer_->stop();
    startPlotWalk();
}

// Rows below the number of plots mean a plot, the rows after them a group: with 3 plots, row 1 is
// plot 1 and row 4 is group 4 - 3 = 1. A negative index is tested first, before its converted
// value could be used. If the choice is refused, the variables listed so far stay.
void TForm1::PlotChooserChange(int index) {
    const auto row = static_cast<std::size_t>(index);
    const std::size_t plots = state_.Plots.size();
    if (index < 0 ||
        !(row < plots ? state_.Plots.choose(row) : state_.Plots.chooseGroup(row - plots))) {
        return;
    }
    const PlotListing listing = state_.Plots.listing(state_.Plots.chosen());
    listVariables(listing.names, listing.declaredVariables);
    showClosingSteps();
}

// The ticks are saved first because a new filter changes which variables the boxes stand for.
void TForm1::FilterEditChange() {
    saveShownPage();
    state_.VariableGrid.setFilter(controls_.FilterEdit->text().toStdString());
    showPage();
}

// Loads the table and sets the page buttons for a first page, but leaves the boxes as they are;
// both callers go on to showClosingSteps(), which fills them. Next can be enabled without a test,
// since it is visible only when there is more than one page.
void TForm1::listVariables(const std::vector<std::string>& names, int declaredVariables) {
    state_.VariableGrid.load(names, declaredVariables);
    const bool paged = state_.VariableGrid.pageCount() > 1;
    controls_.PrevButton->setVisible(paged);
    controls_.NextButton->setVisible(paged);
    controls_.PrevButton->setEnabled(false);
    controls_.NextButton->setEnabled(true);
}

// The warning goes by the number of variables the file declares, while the label counts those in
// the list. The label appears only when they do not fit on one page.
void TForm1::showClosingSteps() {
    const VariableList& variables = state_.VariableGrid;
    if (variables.declaredVariables() > kMaxVariables) {
        context_.dialogs.showMessage(
            MessageType::Warning,
            std::to_string(variables.declaredVariables()) + std::string(kTooManyVariables),
            {MessageButton::Ok});
    }
    if (variables.variableCount() > kBoxesPerPage) {
        controls_.Label2->setText(latin1(kVariableCountLabel) +
                                  QString::number(variables.variableCount()));
        // The label has no fixed size, so it must be fitted to the new number or a longer one
        // would be cut off.
        controls_.Label2->adjustSize();
        controls_.Label2->show();
    } else {
        controls_.Label2->hide();
    }
    showBoxes(variables.firstBoxes());
}

void TForm1::showBoxes(const PageBoxes& boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        controls_.boxes[i]->setText(QString::fromStdString(boxes[i].text));
        controls_.boxes[i]->setEnabled(boxes[i].enabled);
        controls_.boxes[i]->setChecked(boxes[i].checked);
    }
}

void TForm1::closeWindow() {
    // Set before close(), so that closedByHandler() already tells the truth while the close event
    // is handled.
    closedByHandler_ = true;
    close();
}

void TForm1::NeuFileClick() {
    resetBoxes();
    state_.VariableGrid.clearFirstPage();
    // The tracker has to know this before startUp() calls its start(); Retry keeps the same order.
    tracker_.askForAnotherFile();
    startUp();
}

void TForm1::QuitButtonClick() {
    context_.application.terminate();
}

// Until this runs, a tick the user has just set exists only in its check box. Whatever replaces
// the boxes or reads the table calls this first.
void TForm1::saveShownPage() {
    PageTicks ticks{};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ticks[i] = controls_.boxes[i]->isChecked();
    }
    state_.VariableGrid.keepPage(ticks);
}

// Fills the boxes from the table, so changes on screen that were not saved before are lost. The
// page buttons follow the current page count, which a filter may have changed.
void TForm1::showPage() {
    showBoxes(state_.VariableGrid.pageBoxes());
    const bool paged = state_.VariableGrid.pageCount() > 1;
    controls_.PrevButton->setVisible(paged);
    controls_.NextButton->setVisible(paged);
    controls_.PrevButton->setEnabled(state_.VariableGrid.hasPreviousPage());
    controls_.NextButton->setEnabled(state_.VariableGrid.hasNextPage());
}

void TForm1::PrevButtonClick() {
    saveShownPage();
    state_.VariableGrid.showPreviousPage();
    showPage();
}

void TForm1::NextButtonClick() {
    saveShownPage();
    state_.VariableGrid.showNextPage();
    showPage();
}

// Ticks the boxes in use on the shown page only, and the manual commands with them. The table
// learns of it at the next saveShownPage().
void TForm1::allButtonClick() {
    controls_.ManInCheck->setChecked(true);
    for (int i = 0; i < state_.VariableGrid.boxesInUse(); ++i) {
        controls_.boxes[static_cast<std::size_t>(i)]->setChecked(true);
    }
}

void TForm1::CancelbuttonClick() {
    controls_.ManInCheck->setChecked(false);
    for (int i = 0; i < kBoxesPerPage; ++i) {
        // The scale's box keeps its state, so that cancelling a selection does not touch it.
        if (!state_.VariableGrid.isScaleBox(i)) {
            controls_.boxes[static_cast<std::size_t>(i)]->setChecked(false);
        }
    }
}

// While a call is out: the busy cursor, and the form's controls off, so that no second press
// starts anything; the window repaints and can be closed meanwhile.
void TForm1::setPlotExcelRunning(bool running) {
    // Override cursors are stacked in Qt, so each one set needs exactly one restore. Ignoring a
    // repeated state keeps the pairs matched.
    if (running == plotExcelRunning_) {
        return;
    }
    plotExcelRunning_ = running;
    // Switching the parent off and on leaves the children's own settings alone: a box that was
    // disabled before stays disabled afterwards.
    centralWidget()->setEnabled(!running);
    if (running) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TForm1::showError(const std::string& text, MessageButton button) {
    context_.dialogs.showMessage(MessageType::Error, text, {button});
}

bool TForm1::simulatorStarted(std::string_view script) {
    const int result = context_.starter.RunExternal(state_.SpicePath, {std::string(script)},
                                                    state_.Folders.scratchDir);
    return takeStartResult(result, std::string(kSimulatorNotFound), context_.dialogs,
                           context_.application) != ProgramStart::ProgramMissing;
}

// Shared by both script buttons, with the purpose choosing the kind of script. False means the
// user has already been told why, so the callers just return.
bool TForm1::scriptPrepared(ScriptPurpose purpose, std::vector<std::string>& script,
                            std::string separatorCommand) {
    std::string load;
    try {
        // The load line is made first: a path that cannot be quoted ends the press before ticks or
        // script are touched.
        load = loadLine(state_.PlotFile);
    } catch (const UnquotablePathError& error) {
        showError(error.what());
        return false;
    }
    saveShownPage();
    const std::string manualCommands = controls_.ManInEdit->text().toStdString();
    // The chosen plot is counted from 0 in the form and from 1 in the script, so plot 2 here is
    // passed as 3.
    PreparedScript prepared =
        prepareScript(purpose, std::move(load),
                      {state_.VariableGrid.rows(), state_.VariableGrid.variableCount(),
                       controls_.ManInCheck->isChecked(), manualCommands},
                      state_.Plots.chosen() + 1, std::move(separatorCommand));
    // The form keeps the script made, also one that names nothing and is not written.
    script = std::move(prepared.lines);
    if (prepared.nothingToPlot) {
        showError(std::string(kNothingToPlot), MessageButton::Retry);
        return false;
    }
    return true;
}

void TForm1::plot_sp_buttonClick() {
    if (!scriptPrepared(ScriptPurpose::Plot, Memo3_)) {
        return;
    }
    scriptFiles_.writePlotScript(Memo3_);
    simulatorStarted(kPlotScriptName);
}

void TForm1::plot_ex_buttonClick() {
    // A second export must not start while the first still waits for the simulator or the
    // spreadsheet.
    if (spreadsheet_->running()) {
        return;
    }
    const std::string separator = context_.decimalSeparator();
    std::string separatorCommand = separatorLine(separator);
    // An empty command means that there is no line for this separator. It is checked before the
    // script is made, so Memo4_ and the export files stay unchanged.
    if (separatorCommand.empty()) {
        showError("Unknown decimal separator " + separator);
        return;
    }
    if (!scriptPrepared(ScriptPurpose::Export, Memo4_, std::move(separatorCommand))) {
        return;
    }
    // The note names the rawfile and plot for the spreadsheet's chart title.
    scriptFiles_.writeExport(Memo4_, state_.PlotFileShort,
                             state_.Plots.chosen() < state_.Plots.size()
                                 ? state_.Plots.plot(state_.Plots.chosen()).plotName
                                 : "");
    // The spreadsheet starts only on an export that arrived, so that a failed one is told at
    // once and in the adapter's own words.
    auto watch = std::make_shared<RunWatch>(true);
    // The watch is shared with the starter, and afterExport() gets the same object to follow this
    // run.
    const int result = context_.starter.RunWatched(
        state_.SpicePath, {std::string(kExportScriptName)}, state_.Folders.exportDir, watch);
    const ProgramStart outcome = takeStartResult(result, std::string(kSimulatorNotFound),
                                                 context_.dialogs, context_.application);
    if (outcome == ProgramStart::ProgramMissing) {
        return;
    }
    if (outcome == ProgramStart::Started) {
        // The spreadsheet follows an export that arrived.
        spreadsheet_->afterExport(watch, state_.SpicePath, scriptFiles_.workbookPath());
        return;
    }
    // Reached when the simulator was neither missing nor started; the spreadsheet then begins
    // without an export to wait for.
    spreadsheet_->start(scriptFiles_.workbookPath());
}

void TForm1::plot_here_buttonClick() {
    saveShownPage();
    PlotRequest request{state_.PlotFile, state_.Plots.chosen(), {}, state_.Plots.together()};
    // Collects the names of the ticked variables from the table, not from the boxes, so pages not
    // shown count too. Row 0 is left out. It is a function because the ticks may change between
    // its two uses below.
    const auto ticked = [this] {
        std::vector<std::string> names;
        const VariableTable& rows = state_.VariableGrid.rows();
        for (int row = 1; row < state_.VariableGrid.variableCount(); ++row) {
            if (rows[static_cast<std::size_t>(row)].selected) {
                names.push_back(rows[static_cast<std::size_t>(row)].name);
            }
        }
        return names;
    };
    // The view the last window on this plot was left in: with nothing ticked its vectors are
    // ticked, and the window opens with it; other ticks than its own open without it.
    if (request.together.size() <= 1) {
        request.viewsDir = state_.Folders.viewsDir;
        std::optional<plotview::SavedView> kept =
            keptView(request.viewsDir, request.path, request.plot);
        if (kept && ticked().empty()) {
            state_.VariableGrid.tick(kept->vectors);
            showPage();
        }
        // Read again, since the kept view's vectors may just have been ticked. Both lists are
        // sorted so that only the names decide and not their order: b, a matches a, b.
        std::vector<std::string> now = ticked();
        std::vector<std::string> theirs = kept ? kept->vectors : std::vector<std::string>{};
        std::sort(now.begin(), now.end());
        std::sort(theirs.begin(), theirs.end());
        if (kept && now == theirs) {
            request.view = std::move(kept);
        }
    }
    // The window wants row numbers where the comparison above wanted names. This loop comes after
    // the kept view was applied, so vectors ticked by it are included.
    const VariableTable& rows = state_.VariableGrid.rows();
    for (int row = 1; row < state_.VariableGrid.variableCount(); ++row) {
        if (rows[static_cast<std::size_t>(row)].selected) {
            request.variables.push_back(static_cast<std::size_t>(row));
        }
    }
    if (request.variables.empty()) {
        showError(std::string(kNothingToPlot), MessageButton::Retry);
        return;
    }
    // A child of the form, so that every plot window goes when the plotter does.
    auto* window = new PlotWindow(std::move(request), this);
    window->show();
}

}  // namespace korvane::plotter
