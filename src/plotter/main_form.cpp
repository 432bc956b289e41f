/*
 * Builds the plotter's window and carries a press from the ticked variables to a plot window, a
 * simulator script or the spreadsheet. startUp gets a file from tracker_, lists its variables in
 * VariableGrid and then starts a background walk that fills the plot chooser, repeated while the
 * file grows. The check boxes show one page of VariableGrid at a time. So saveShownPage has to run
 * before ticks are read from the grid or the page changes, and showPage after the grid has
 * changed.
 */
#include "plotter/main_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "gui/context_help.h"
#include "gui/controls.h"
#include "gui/eliding_combo_box.h"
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

constexpr int kClientWidth = 513;
constexpr int kWindowMargin = 8;
// The row of the plot chooser and the filter, between the file name and the pages.
constexpr int kChooserRowHeight = 28;
// The chooser row is added to both the height and the buttons' top, so everything below it moves
// down together: 343 + 28 = 371 high, with the buttons at 312 + 28 = 340. They are 25 high and end
// at 365, inside the client area.
constexpr int kClientHeight = 343 + kChooserRowHeight;
constexpr int kBottomButtonsTop = 312 + kChooserRowHeight;
// One left edge for each column of ten boxes. The index is i / 10, so kBoxesPerPage must not go
// above 40 without a further entry here.
constexpr int kBoxColumnLefts[] = {16, 144, 272, 392};

// The length is passed along because a string_view need not end in a zero byte.
QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// How often a plot file still being written is looked at for growth.
constexpr int kGrowthLookMs = 1000;

}  // namespace

// The order matters: FormCreate writes to Edit1_, so createControls comes first, and startUp stops
// walker_ and growthTimer_, so both exist before go() is handed to the start-up trigger.
TForm1::TForm1(PlotterContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(latin1(kWindowCaption));
    QFont font(QStringLiteral("System"));
    font.setPixelSize(13);
    setFont(font);
    setProperty(kHelpContextProperty, 5);
    setWindowIcon(programIcon());
    createControls();
    // A fixed border: the window keeps the size of its client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The client area keeps its layout; the margin keeps its edge controls (the file name,
    // the filter, the group box) off the window's border.
    setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    // The lambda reads HelpFile at the time help is asked for, because FormCreate fills it only
    // further down.
    installContextHelp(this, context_.help, [this] { return state_.HelpFile; });
    // The fixed position comes first, so that keepWholeOnScreen works from the place the window is
    // meant to have.
    move(208, 107);
    keepWholeOnScreen(this);

    Memo3_ = plotScriptTemplate();
    Memo4_ = exportScriptTemplate();
    OpenDialog1_.filter = kPlotFileFilter;
    OpenDialog2_.fileName = kSimulatorDialogFileName;
    OpenDialog2_.filter = kPlotterSimulatorFilter;
    walker_ = new PlotWalker(this);
    growthTimer_ = new QTimer(this);
    growthTimer_->setInterval(kGrowthLookMs);
    connect(growthTimer_, &QTimer::timeout, this, &TForm1::walkAgainIfGrown);
    // The three callbacks lend the sequence this form's busy state, error handling and message
    // box. They hold a bare this, so the sequence must not outlive the form.
    spreadsheet_ = std::make_unique<SpreadsheetSequence>(
        this, context_.automation,
        SpreadsheetSequence::Window{
            [this](bool busy) { setPlotExcelRunning(busy); },
            [this](const std::function<void()>& step) { atHandlerEdge(step); },
            [this](const std::string& text) { showError(text); }});
    FormCreate();
    new StartUpTrigger(this, [this] { go(); });
}

// Child widgets and objects go only in the base class's destructor, after this class's own
// members. The walk is therefore ended here, while the state its callbacks write to still exists.
TForm1::~TForm1() {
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

// Positions are fixed pixels in the client area or in the group box. Qt takes the order of
// creation as the first tab order, so moving a block also changes how the keyboard travels through
// the window.
void TForm1::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    auto* label1 = new QLabel(QStringLiteral("Input file:"), client);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(8, 8);
    Edit1_ = new QLineEdit(client);
    Edit1_->setObjectName(QStringLiteral("Edit1"));
    Edit1_->setGeometry(72, 8, 441, 24);
    Edit1_->setReadOnly(true);

    QPushButton* plotSpice = addButton(client, "plot_sp_button", {264, kBottomButtonsTop, 83, 25},
                                       "plot SPICE", "Plot with Spice3f5");
    plotSpice->setProperty(kHelpContextProperty, 5);
    QPushButton* quit = addButton(client, "QuitButton", {432, kBottomButtonsTop, 75, 25}, "quit",
                                  "Quit plot program");

    GroupBox1_ = new QGroupBox(QStringLiteral("Parameter"), client);
    GroupBox1_->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1_->setGeometry(0, 32 + kChooserRowHeight, 513, 273);
    const int bevelLefts[] = {136, 265, 384};
    // Each line stands in the gap between two columns: the first column ends at 16 + 97 = 113 and
    // the second starts at 144, with the line at 136. Their lower end, 16 + 169 = 185, is that of
    // the last row of boxes, 168 + 17.
    for (int i = 0; i < 3; ++i) {
        auto* bevel = new QFrame(GroupBox1_);
        bevel->setObjectName(QStringLiteral("Bevel%1").arg(i + 1));
        bevel->setFrameShape(QFrame::VLine);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setGeometry(bevelLefts[i], 16, 2, 169);
    }
    Label2_ = new QLabel(GroupBox1_);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Label2_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label2_->move(296, 198);
    Label2_->hide();
    // Boxes fill a column from top to bottom before the next one starts. For i = 13 the column is
    // 1 and the row 3, so CheckBox14 sits at left 144, top 24 + 16 * 3 = 72.
    for (int i = 0; i < kBoxesPerPage; ++i) {
        auto* box = new QCheckBox(GroupBox1_);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        box->setGeometry(kBoxColumnLefts[i / 10], 24 + 16 * (i % 10), 97, 17);
        box->setEnabled(false);
        // With click focus only, the Tab key passes over the boxes instead of stopping at every
        // one of them.
        box->setFocusPolicy(Qt::ClickFocus);
        boxes_[static_cast<std::size_t>(i)] = box;
    }
    PrevButton_ = addButton(GroupBox1_, "PrevButton", {128, 232, 49, 25}, "prev.", "");
    PrevButton_->setFocusPolicy(Qt::ClickFocus);
    PrevButton_->hide();
    QPushButton* cancel = addButton(GroupBox1_, "Cancelbutton", {72, 232, 49, 25}, "cancel",
                                    "Cancel parameter selection");
    QPushButton* all =
        addButton(GroupBox1_, "allButton", {16, 232, 49, 25}, "all", "Select all parameters");
    NextButton_ = addButton(GroupBox1_, "NextButton", {184, 232, 49, 25}, "next", "");
    NextButton_->hide();
    ManInCheck_ = new QCheckBox(QStringLiteral("commands:"), GroupBox1_);
    ManInCheck_->setObjectName(QStringLiteral("ManInCheck"));
    ManInCheck_->setGeometry(16, 200, 97, 17);
    ManInCheck_->setToolTip(
        QStringLiteral("If checked, manually entered commands will be added to plot selection"));
    ManInEdit_ = new QLineEdit(GroupBox1_);
    ManInEdit_->setObjectName(QStringLiteral("ManInEdit"));
    ManInEdit_->setGeometry(120, 200, 385, 24);
    ManInEdit_->setToolTip(QStringLiteral("Enter plot commands manually"));

    QPushButton* newFile = addButton(client, "NeuFile", {352, kBottomButtonsTop, 73, 25},
                                     "new file", "Select new file for plotting");
    QPushButton* plotExcel = addButton(client, "plot_ex_button", {176, kBottomButtonsTop, 83, 25},
                                       "plot EXCEL", "Plot with EXCEL");
    plotExcel->setProperty(kHelpContextProperty, 4);
    QPushButton* plotHere =
        addButton(client, "plot_here_button", {88, kBottomButtonsTop, 83, 25}, "plot here",
                  "Plot in a window of this program (without the commands)");

    auto* plotLabel = new QLabel(QStringLiteral("Plot:"), client);
    plotLabel->setObjectName(QStringLiteral("PlotLabel"));
    plotLabel->move(8, 38);
    PlotChooser_ = new ElidingComboBox(client);
    PlotChooser_->setObjectName(QStringLiteral("PlotChooser"));
    PlotChooser_->setAccessibleName(QStringLiteral("Plot:"));
    PlotChooser_->setToolTip(QStringLiteral("The plot of the file whose variables are listed"));
    // Beside its label as the font makes it, up to the filter's label.
    const int chooserLeft = plotLabel->x() + plotLabel->sizeHint().width() + 6;
    // The right edge stays at 386, just before the filter's label at 392, whatever the font. A
    // label 30 pixels wide gives a left edge of 8 + 30 + 6 = 44 and a width of 342.
    PlotChooser_->setGeometry(chooserLeft, 34, 386 - chooserLeft, 24);
    PlotChooser_->setEnabled(false);
    plotLabel->setBuddy(PlotChooser_);
    auto* filterLabel = new QLabel(QStringLiteral("Filter:"), client);
    filterLabel->setObjectName(QStringLiteral("FilterLabel"));
    filterLabel->move(392, 38);
    FilterEdit_ = new QLineEdit(client);
    FilterEdit_->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit_->setAccessibleName(QStringLiteral("Filter:"));
    FilterEdit_->setToolTip(QStringLiteral("Show only the variables whose names hold this text"));
    FilterEdit_->setClearButtonEnabled(true);
    // Beside its label as the font makes it, up to the client area's edge.
    const int filterLeft = filterLabel->x() + filterLabel->sizeHint().width() + 2;
    FilterEdit_->setGeometry(filterLeft, 34, kClientWidth - filterLeft, 24);
    filterLabel->setBuddy(FilterEdit_);
    // The activated signal comes only from a choice by the user. plotFound and showPlotGroups can
    // thus change the entries and the current index without listing the variables anew and losing
    // the ticks.
    connect(PlotChooser_, &QComboBox::activated, this,
            [this](int index) { atHandlerEdge([this, index] { PlotChooserChange(index); }); });
    // This signal comes at every change of the text, so the page is filtered again with each key
    // typed.
    connect(FilterEdit_, &QLineEdit::textChanged, this,
            [this] { atHandlerEdge([this] { FilterEditChange(); }); });

    // Pairs each button with its member function, so that one connection below wraps them all in
    // atHandlerEdge. A new button needs an entry here to do anything.
    const std::pair<QPushButton*, void (TForm1::*)()> handlers[] = {
        {quit, &TForm1::QuitButtonClick},
        {newFile, &TForm1::NeuFileClick},
        {PrevButton_, &TForm1::PrevButtonClick},
        {NextButton_, &TForm1::NextButtonClick},
        {all, &TForm1::allButtonClick},
        {cancel, &TForm1::CancelbuttonClick},
        {plotSpice, &TForm1::plot_sp_buttonClick},
        {plotExcel, &TForm1::plot_ex_buttonClick},
        {plotHere, &TForm1::plot_here_buttonClick}};
    connectClicks(this, handlers, [this](QPushButton* /*button*/, auto handler) {
        atHandlerEdge([this, handler] { (this->*handler)(); });
    });
}

QPushButton* TForm1::addButton(QWidget* parent, const char* name, QRect geometry,
                               const char* caption, const char* hint) {
    return createButton(parent, name, geometry, caption, hint);
}

// Gives the steps passed to it one place where an error that escapes them is dealt with, since an
// exception must not travel on into Qt's event loop. The button, chooser and filter handlers,
// startUp and the spreadsheet's steps run through it.
template <typename Handler>
void TForm1::atHandlerEdge(Handler&& handler) {
    runAtHandlerEdge(context_.dialogs, std::string(kApplicationTitle),
                     std::forward<Handler>(handler));
}

// Settles the folders and takes the plot file from the first argument, if there is one that is not
// empty. HelpFile is joined on without a separator, which relies on directoryPart leaving one at
// the end.
void TForm1::FormCreate() {
    state_.ProgramDir = directoryPart(context_.executablePath);
    state_.Folders = userFolders(state_.ProgramDir);
    state_.HelpFile = state_.ProgramDir + std::string(korvane::kHelpFileName);
    if (!context_.arguments.empty() && !context_.arguments.front().empty()) {
        // A relative name is resolved against the working directory, so that the simulator, run
        // from another folder, still finds the file. For /d/run/a.raw the file name part shown in
        // messages is a.raw.
        state_.PlotFile = absolutePath(context_.arguments.front(), context_.workingDirectory);
        state_.PlotDir = directoryPart(state_.PlotFile);
        state_.PlotFileShort = fileNamePart(state_.PlotFile);
        showPlotFile();
    }
}

void TForm1::showPlotFile() {
    Edit1_->setText(pathToText(state_.PlotFile));
}

void TForm1::go() {
    atHandlerEdge([this] { startUp(); });
}

// Clears only the widgets. The ticks held in VariableGrid stay until the grid itself is loaded or
// cleared.
void TForm1::resetBoxes() {
    for (QCheckBox* box : boxes_) {
        box->setText(QString());
        box->setEnabled(false);
        box->setChecked(false);
    }
}

// Each turn of the loop is one attempt to open a file, and only a Retry after a file that could
// not be used starts another. The old walk and the growth timer are stopped before the tracker
// starts anew, so nothing found in the former file lands in the emptied chooser.
void TForm1::startUp() {
    for (;;) {
        resetBoxes();
        walker_->stop();
        growthTimer_->stop();
        PlotChooser_->clear();
        PlotChooser_->setEnabled(false);
        const StartOutcome outcome = answerQuestions(tracker_.start());
        switch (outcome.step) {
            case StartStep::AskSimulator:
            case StartStep::AskPlotFile:
                return;  // the plot-file dialog was cancelled: the window has closed
            case StartStep::FileNotFound:
                // Here the window stays open with its boxes empty and disabled, and "new file"
                // starts another attempt.
                context_.dialogs.showMessage(MessageType::Error,
                                             "file " + state_.PlotFile + " not found",
                                             {MessageButton::Abort});
                return;
            case StartStep::CannotOpen:
            case StartStep::Empty:
            case StartStep::BadHeader:
                if (anotherFileWanted(outcome)) {
                    // anotherFileWanted has already told the tracker to ask, so the next turn does
                    // not simply try the same file again.
                    continue;
                }
                return;
            case StartStep::Listed:
                // The grid is loaded first because showClosingSteps fills the boxes from it. The
                // walk comes last, so a warning about too many variables has been answered before
                // plots begin to arrive.
                listVariables(outcome.listing.names, outcome.listing.declaredVariables);
                showClosingSteps();
                startPlotWalk();
                return;
        }
        // Reached only with a step that no case names; without it the loop would start over with
        // the same question.
        return;
    }
}

// Puts the tracker's questions to the user and returns the step that follows from the answers. The
// two checks follow each other instead of excluding each other, because the answer about the
// simulator can lead on to the question about the plot file.
StartOutcome TForm1::answerQuestions(StartOutcome outcome) {
    if (outcome.step == StartStep::AskSimulator) {
        OpenDialog2_.title = kSimulatorDialogTitle;
        // Where the simulator adapter is installed, beside the programs.
        OpenDialog2_.initialDir = state_.ProgramDir;
        // Stays without a value when the dialog is cancelled, and the tracker is told so and
        // decides what comes next.
        std::optional<std::string> chosen;
        if (context_.dialogs.executeOpenDialog(OpenDialog2_)) {
            chosen = OpenDialog2_.fileName;
        }
        outcome = tracker_.simulatorChosen(chosen);
    }
    if (outcome.step == StartStep::AskPlotFile) {
        // The dialog's fields are set at each use, so it opens on the present file and folder and
        // not on those of an earlier choice.
        OpenDialog1_.initialDir = state_.PlotDir;
        OpenDialog1_.title = kPlotFileDialogTitle;
        OpenDialog1_.fileName = state_.PlotFile;
        if (!context_.dialogs.executeOpenDialog(OpenDialog1_)) {
            closeWindow();
            // The step is still AskPlotFile here, which startUp takes as the sign to stop.
            return outcome;
        }
        outcome = tracker_.plotFileChosen(OpenDialog1_.fileName);
        // When the chosen file is not there, the field goes on showing the name it had.
        if (outcome.step != StartStep::FileNotFound) {
            showPlotFile();
        }
    }
    return outcome;
}

// Tells why the file could not be used and offers another. Anything but Retry gives up and closes
// the window, so the caller must do no more with the file after false.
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

// Used for the first walk and for each repeat on a file that has grown. Both callbacks change
// widgets, so they have to run on the form's thread.
void TForm1::startPlotWalk() {
    walker_->start(
        tracker_.walkStarting(), [this](const rawfile::Plot& plot) { plotFound(plot); },
        [this](const std::string& problem) { plotWalkEnded(problem); });
}

// The chooser holds the plots first, each at the row of its index, and the groups after them. With
// three plots and one group, a new plot of index 3 goes in at row 3 and pushes the group to row 4,
// where showPlotGroups replaces it.
void TForm1::plotFound(const rawfile::Plot& plot) {
    const PlotList::Change change = tracker_.plotFound(plot);
    const QString entry = QString::fromStdString(state_.Plots.entryText(plot.index));
    const int row = static_cast<int>(plot.index);
    if (change == PlotList::Change::Added) {
        PlotChooser_->insertItem(row, entry);
    } else if (change == PlotList::Change::Updated) {
        PlotChooser_->setItemText(row, entry);
    }
    showChooserEntry(row, entry);
    showPlotGroups();
    // With a single plot there is nothing to choose, so the box stays off until a second one is
    // found.
    PlotChooser_->setEnabled(state_.Plots.size() > 1);
}

void TForm1::showChooserEntry(int row, const QString& entry) {
    // The list opens wide enough for every entry whole; the box itself may cut the chosen one,
    // visibly, with the whole entry in the tooltips.
    PlotChooser_->setItemData(row, entry, Qt::ToolTipRole);
    QAbstractItemView* list = PlotChooser_->view();
    // The text, the item's margins, the frame and a scroll bar.
    const int wanted = list->fontMetrics().horizontalAdvance(entry) + 16 + 2 * list->frameWidth() +
                       list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width only grows, so a short entry does not narrow the list for a longer one. Text of
    // 300 pixels with a frame of 1 and a scroll bar of 16 asks for 300 + 16 + 2 + 16 = 334.
    list->setMinimumWidth(std::max(list->minimumWidth(), wanted));
}

void TForm1::showPlotGroups() {
    // After the plots, an entry for each group of plots of one kind, made again as the walk
    // finds plots.
    const int plots = static_cast<int>(state_.Plots.size());
    // Rows from the number of plots onwards are groups. Removing at that same row each time works
    // because the later entries move up.
    while (PlotChooser_->count() > plots) {
        PlotChooser_->removeItem(plots);
    }
    const auto groups = state_.Plots.groups();
    for (std::size_t group = 0; group < groups.size(); ++group) {
        const QString entry = QString::fromStdString(state_.Plots.groupEntryText(groups[group]));
        PlotChooser_->addItem(entry);
        showChooserEntry(PlotChooser_->count() - 1, entry);
        // Removing the entries also took away the chosen group's row, so its new row is selected
        // again. The variables are not listed again, and ticks made meanwhile stay.
        if (groups[group] == state_.Plots.together()) {
            PlotChooser_->setCurrentIndex(PlotChooser_->count() - 1);
        }
    }
}

// Runs after a walk has come to its end, with an empty text if nothing stopped it. The tracker
// judges from this whether the file may still grow, and only then does the timer begin to look.
void TForm1::plotWalkEnded(const std::string& problem) {
    // A simulator still writing the file (its last count not final) adds points and plots.
    const bool growing = tracker_.walkEnded(problem);
    if (!problem.empty()) {
        // The plots before it stay usable; the list says where it stopped.
        PlotChooser_->setToolTip(QString::fromStdString(problem));
    }
    if (growing) {
        growthTimer_->start();
    }
}

void TForm1::walkAgainIfGrown() {
    // The walk is asked about first, so the file is not looked at while it is still being read.
    if (walker_->walking() || !tracker_.grownSinceWalk()) {
        return;
    }
    // The timer rests during the new walk, and plotWalkEnded starts it again if the file is still
    // not complete.
    growthTimer_->stop();
    startPlotWalk();
}

// Rows below the number of plots are plots and the rest are groups: with three plots, row 4 is
// group 1. A negative index or a choice that Plots turns down leaves the list as it is. Otherwise
// the variables of the chosen plot are loaded in place of those shown.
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

void TForm1::FilterEditChange() {
    // The ticks go to the grid by box position, so they are kept before the filter gives the boxes
    // other variables.
    saveShownPage();
    state_.VariableGrid.setFilter(FilterEdit_->text().toStdString());
    showPage();
}

// Loads the grid and sets the paging buttons for the first page, but leaves the boxes alone.
// showClosingSteps has to follow to fill them.
void TForm1::listVariables(const std::vector<std::string>& names, int declaredVariables) {
    state_.VariableGrid.load(names, declaredVariables);
    const bool paged = state_.VariableGrid.pageCount() > 1;
    PrevButton_->setVisible(paged);
    NextButton_->setVisible(paged);
    PrevButton_->setEnabled(false);
    // Switched on even for a single page, where the button is hidden anyway.
    NextButton_->setEnabled(true);
}

void TForm1::showClosingSteps() {
    const VariableList& variables = state_.VariableGrid;
    // This compares the number the file declares, not the number of rows in the grid, so the
    // warning can name the full figure.
    if (variables.declaredVariables() > kMaxVariables) {
        context_.dialogs.showMessage(
            MessageType::Warning,
            std::to_string(variables.declaredVariables()) + std::string(kTooManyVariables),
            {MessageButton::Ok});
    }
    if (variables.variableCount() > kBoxesPerPage) {
        Label2_->setText(latin1(kVariableCountLabel) + QString::number(variables.variableCount()));
        Label2_->adjustSize();
        Label2_->show();
    } else {
        Label2_->hide();
    }
    showBoxes(variables.firstBoxes());
}

void TForm1::showBoxes(const PageBoxes& boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        boxes_[i]->setText(QString::fromStdString(boxes[i].text));
        boxes_[i]->setEnabled(boxes[i].enabled);
        boxes_[i]->setChecked(boxes[i].checked);
    }
}

void TForm1::closeWindow() {
    closedByHandler_ = true;
    close();
}

// Empties the boxes and the grid's first page, and has the tracker ask for a file before startUp
// runs, as it would otherwise have no reason to put the question again.
void TForm1::NeuFileClick() {
    resetBoxes();
    state_.VariableGrid.clearFirstPage();
    tracker_.askForAnotherFile();
    startUp();
}

void TForm1::QuitButtonClick() {
    context_.application.terminate();
}

// Copies the ticks from the widgets to the grid, which does not hear of a tick when it is made. It
// is needed before a page turn, a new filter and each of the three plot buttons; without it the
// last ticks on the shown page would be missing.
void TForm1::saveShownPage() {
    PageTicks ticks{};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ticks[i] = boxes_[i]->isChecked();
    }
    state_.VariableGrid.keepPage(ticks);
}

// The counterpart of saveShownPage: it fills the boxes from the grid. The paging buttons are
// worked out again too, as a filter can change the number of pages.
void TForm1::showPage() {
    showBoxes(state_.VariableGrid.pageBoxes());
    const bool paged = state_.VariableGrid.pageCount() > 1;
    PrevButton_->setVisible(paged);
    NextButton_->setVisible(paged);
    PrevButton_->setEnabled(state_.VariableGrid.hasPreviousPage());
    NextButton_->setEnabled(state_.VariableGrid.hasNextPage());
}

void TForm1::PrevButtonClick() {
    // Kept before the page turns; afterwards the same boxes would stand for the variables of
    // another page.
    saveShownPage();
    state_.VariableGrid.showPreviousPage();
    showPage();
}

void TForm1::NextButtonClick() {
    saveShownPage();
    state_.VariableGrid.showNextPage();
    showPage();
}

void TForm1::allButtonClick() {
    ManInCheck_->setChecked(true);
    // Only the boxes in use on the page shown are ticked, so variables on other pages keep their
    // state. The grid learns of it at the next saveShownPage.
    for (int i = 0; i < state_.VariableGrid.boxesInUse(); ++i) {
        boxes_[static_cast<std::size_t>(i)]->setChecked(true);
    }
}

void TForm1::CancelbuttonClick() {
    ManInCheck_->setChecked(false);
    for (int i = 0; i < kBoxesPerPage; ++i) {
        // The scale's box keeps its tick, and the ticks on other pages are not touched either.
        if (!state_.VariableGrid.isScaleBox(i)) {
            boxes_[static_cast<std::size_t>(i)]->setChecked(false);
        }
    }
}

// A folder of the user's own is made, and checked to be theirs alone, before each write.
std::string TForm1::scratchPath(std::string_view name) {
    if (state_.Folders.apart) {
        makePrivateFolder(state_.Folders.scratchDir);
    }
    // The name is joined on directly, so scratchDir must end in a separator; the same holds for
    // exportDir.
    return state_.Folders.scratchDir + std::string(name);
}

// Exports can be large: they go to the user's folder on disk, which is private too.
std::string TForm1::exportPath(std::string_view name) {
    if (state_.Folders.apart) {
        makePrivateFolder(state_.Folders.exportDir);
    }
    return state_.Folders.exportDir + std::string(name);
}

// While a call is out: the busy cursor, and the form's controls off, so that no second press
// starts anything; the window repaints and can be closed meanwhile.
void TForm1::setPlotExcelRunning(bool running) {
    // Qt stacks override cursors, so each one set needs one restore. Ignoring a repeated value
    // keeps them paired; otherwise two calls with true and one with false would leave the wait
    // cursor on.
    if (running == plotExcelRunning_) {
        return;
    }
    plotExcelRunning_ = running;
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

std::string TForm1::selectionLine(std::string_view prefix) {
    // The qualified name is needed because the plain one would find this method itself. The rows
    // come from the grid, so saveShownPage must have run, while the typed commands are read
    // straight from their widgets.
    return plotter::selectionLine(prefix, state_.VariableGrid.rows(),
                                  state_.VariableGrid.variableCount(), ManInCheck_->isChecked(),
                                  ManInEdit_->text().toStdString());
}

// Passes the script by its bare name with scratchDir beside it, so the script must already have
// been written there. The result is false only when the program is missing, which takeStartResult
// has dealt with by then.
bool TForm1::simulatorStarted(std::string_view script) {
    const int result = context_.starter.RunExternal(state_.SpicePath, {std::string(script)},
                                                    state_.Folders.scratchDir);
    return takeStartResult(result, std::string(kSimulatorNotFound), context_.dialogs,
                           context_.application) != ProgramStart::ProgramMissing;
}

void TForm1::plot_sp_buttonClick() {
    std::string load;
    try {
        // Tried before anything else, so a path that cannot be quoted in a script ends the press
        // with no file written.
        load = loadLine(state_.PlotFile);
    } catch (const UnquotablePathError& error) {
        showError(error.what());
        return;
    }
    saveShownPage();
    std::string selection = selectionLine(kPlotPrefix);
    // Asked before the next line moves the selection away.
    const bool nothing = nothingToPlot(selection, kPlotPrefix);
    // The chosen plot counts from 0 and the script from 1, so the first plot goes in as 1.
    Memo3_ = plotScript(std::move(load), std::move(selection), state_.Plots.chosen() + 1);
    if (nothing) {
        showError(std::string(kNothingToPlot), MessageButton::Retry);
        return;
    }
    // A failed write leaves by an exception, so the simulator is not started on the script of an
    // earlier press.
    writeScriptFile(scratchPath(kPlotScriptName), Memo3_);
    simulatorStarted(kPlotScriptName);
}

void TForm1::plot_ex_buttonClick() {
    // A second export would write over the files that the running one still uses.
    if (spreadsheet_->running()) {
        return;
    }
    const std::string separator = context_.decimalSeparator();
    std::string separatorCommand = separatorLine(separator);
    // An empty command means the separator is one that separatorLine does not know. Stopping here
    // keeps numbers from reaching the spreadsheet in a form it would misread.
    if (separatorCommand.empty()) {
        showError("Unknown decimal separator " + separator);
        return;
    }
    std::string load;
    try {
        load = loadLine(state_.PlotFile);
    } catch (const UnquotablePathError& error) {
        showError(error.what());
        return;
    }
    saveShownPage();
    std::string selection = selectionLine(kExportPrefix);
    const bool nothing = nothingToPlot(selection, kExportPrefix);
    Memo4_ = exportScript(std::move(separatorCommand), std::move(load), std::move(selection),
                          state_.Plots.chosen() + 1);
    if (nothing) {
        showError(std::string(kNothingToPlot), MessageButton::Retry);
        return;
    }
    writeScriptFile(exportPath(kExportScriptName), Memo4_);
    writeExportSource();
    if (state_.Folders.apart) {
        // The macro finds the export beside the workbook: the user's copy sits with it.
        refreshCopy(state_.ProgramDir + std::string(kWorkbookName), exportPath(kWorkbookName));
        // When both folders are the same, the removal below would delete the script and the
        // workbook just put there.
        if (state_.Folders.scratchDir != state_.Folders.exportDir) {
            // What an earlier version left in the runtime folder, which is memory.
            for (const std::string_view name :
                 {kExportScriptName, kWorkbookName, kExportFileName}) {
                // The result is not looked at, since a file that is not there is the usual case.
                std::remove((state_.Folders.scratchDir + std::string(name)).c_str());
            }
        }
    }
    // The spreadsheet starts only on an export that arrived, so that a failed one is told at
    // once and in the adapter's own words.
    auto watch = std::make_shared<RunWatch>(true);
    const int result = context_.starter.RunWatched(
        state_.SpicePath, {std::string(kExportScriptName)}, state_.Folders.exportDir, watch);
    const ProgramStart outcome = takeStartResult(result, std::string(kSimulatorNotFound),
                                                 context_.dialogs, context_.application);
    // The missing program has been dealt with in takeStartResult, so only the spreadsheet remains
    // to be held back.
    if (outcome == ProgramStart::ProgramMissing) {
        return;
    }
    if (outcome == ProgramStart::Started) {
        // The spreadsheet follows an export that arrived.
        spreadsheet_->afterExport(watch, state_.SpicePath,
                                  state_.Folders.exportDir + std::string(kWorkbookName));
        return;
    }
    spreadsheet_->start(state_.Folders.exportDir + std::string(kWorkbookName));
}

// Names the export's rawfile and plot for the spreadsheet's chart. The export is whole
// without it, so a failed write costs only the title, and an earlier press's note goes
// rather than naming the wrong file.
void TForm1::writeExportSource() {
    const std::string path = exportPath(kExportSourceName);
    // The check keeps plot() from being asked for an index outside the list, as when no plot has
    // been found yet; the name is then left empty.
    const std::string plot = state_.Plots.chosen() < state_.Plots.size()
                                 ? state_.Plots.plot(state_.Plots.chosen()).plotName
                                 : "";
    try {
        writeScriptFile(path, {state_.PlotFileShort, plot});
    } catch (const ScriptWriteError&) {
        // The write may have stopped halfway, so what is there is removed along with any older
        // note.
        std::remove(path.c_str());
    }
}

// Gathers the ticked rows into a request and opens a window on it. Row 0 is passed over both when
// names are collected and when rows are, so it does not count as something to plot.
void TForm1::plot_here_buttonClick() {
    saveShownPage();
    PlotRequest request{state_.PlotFile, state_.Plots.chosen(), {}, state_.Plots.together()};
    // A function and not a stored list, because the ticks may change between its two uses below.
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
            // showPage has to follow: the boxes would otherwise still be empty, and the next
            // saveShownPage would write that over the ticks just set.
            state_.VariableGrid.tick(kept->vectors);
            showPage();
        }
        std::vector<std::string> now = ticked();
        std::vector<std::string> theirs = kept ? kept->vectors : std::vector<std::string>{};
        // Both lists are sorted so that order does not count: v(out), v(in) equals a kept v(in),
        // v(out). A kept name that the list no longer holds makes them differ, and the window then
        // opens without the view.
        std::sort(now.begin(), now.end());
        std::sort(theirs.begin(), theirs.end());
        if (kept && now == theirs) {
            request.view = std::move(kept);
        }
    }
    // Read only now, after a kept view may have set ticks. The request carries row numbers instead
    // of names, so ticks on rows 1 and 4 give 1, 4.
    const VariableTable& rows = state_.VariableGrid.rows();
    for (int row = 1; row < state_.VariableGrid.variableCount(); ++row) {
        if (rows[static_cast<std::size_t>(row)].selected) {
            request.variables.push_back(static_cast<std::size_t>(row));
        }
    }
    // Checked this late because a kept view can supply the ticks, so an empty page alone is no
    // error.
    if (request.variables.empty()) {
        showError(std::string(kNothingToPlot), MessageButton::Retry);
        return;
    }
    // A child of the form, so that every plot window goes when the plotter does.
    auto* window = new PlotWindow(std::move(request), this);
    window->show();
}

}  // namespace korvane::plotter
