#pragma once

#include <QMainWindow>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/user_dialogs.h"
#include "plotter/header_scanner.h"
#include "plotter/main_form_controls.h"
#include "plotter/plot_file_tracker.h"
#include "plotter/plot_list.h"
#include "plotter/plot_scripts.h"
#include "plotter/plot_walker.h"
#include "plotter/script_files.h"
#include "plotter/spreadsheet_sequence.h"
#include "plotter/system_plot_file_opener.h"
#include "plotter/variable_list.h"
#include "rawfile/plot.h"
#include "shared/file_checks.h"
#include "shared/settings.h"
#include "shared/user_folders.h"

class QTimer;

namespace korvane {

class Automation;
class HelpViewer;
class ProgramStarter;
struct ProgramEnding;
class RunWatch;

namespace plotter {

// What the plotter's form is given from outside.
struct PlotterContext {
    std::string executablePath;
    std::vector<std::string> arguments;
    ProgramStarter& starter;
    UserDialogs& dialogs;
    ApplicationControl& application;
    Automation& automation;
    HelpViewer& help;
    // The user's decimal separator, asked at every export.
    std::function<std::string()> decimalSeparator;
    // The folder the program was started in: a relative plot file on the command line means
    // a file there.
    std::string workingDirectory = {};
};

// The plot file, the simulator and the plots found (the tracker's), and the form's own.
struct PlotterState : PlotFileState {
    std::string ProgramDir;
    // Where korvane.ini and the scratch files (scripts, export, workbook copy) live.
    UserFolders Folders;
    std::string HelpFile;
    // The variables with their ticks, and the page shown.
    VariableList VariableGrid;
};

// The plotter's main window, `Form1`.
class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(PlotterContext context, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    const PlotterState& state() const { return state_; }
    const ScratchList& Memo1() const { return Memo1_; }
    const OpenDialog& OpenDialog1() const { return OpenDialog1_; }
    const OpenDialog& OpenDialog2() const { return OpenDialog2_; }
    const std::vector<std::string>& Memo3() const { return Memo3_; }
    const std::vector<std::string>& Memo4() const { return Memo4_; }
    bool closedByHandler() const { return closedByHandler_; }
    // A walk through the file for its plots is under way.
    bool plotWalkRunning() const { return walker_->walking(); }
    // "plot EXCEL" waits for the export or the spreadsheet; the form's controls are off.
    bool plotExcelRunning() const { return spreadsheet_->running(); }

    void FormCreate();
    // Start-up; runs at the first activation, and again for "new file" and Retry.
    void go();
    void NeuFileClick();
    void QuitButtonClick();

    void PrevButtonClick();
    void NextButtonClick();
    void allButtonClick();
    void CancelbuttonClick();

    void plot_sp_buttonClick();
    void plot_ex_buttonClick();
    // Opens a plot window of the ticked variables of the chosen plot.
    void plot_here_buttonClick();

    // Lists the variables of plot `index` (from 0) of the file.
    void PlotChooserChange(int index);
    // Shows the variables whose names hold the filter's text.
    void FilterEditChange();

    // Writes the boxes of the shown page into the variable table.
    void saveShownPage();

  private:
    void connectControls();
    template <typename Handler>
    void atHandlerEdge(Handler&& handler);

    void startUp();
    // Asks for the simulator or the plot file where start-up needs them.
    StartOutcome answerQuestions(StartOutcome outcome);
    // Offers another file for one that cannot be plotted; true when the user wants to retry.
    bool anotherFileWanted(const StartOutcome& outcome);
    void showClosingSteps();
    void showBoxes(const PageBoxes& boxes);
    void listVariables(const std::vector<std::string>& names, int declaredVariables);
    void startPlotWalk();
    void plotFound(const rawfile::Plot& plot);
    void showChooserEntry(int row, const QString& entry);
    void showPlotGroups();
    void plotWalkEnded(const std::string& problem);
    void walkAgainIfGrown();
    void closeEvent(QCloseEvent* event) override;
    void showPage();
    void resetBoxes();
    void showPlotFile();
    bool simulatorStarted(std::string_view script);
    // While "plot EXCEL" has a call out: the busy cursor and the controls off.
    void setPlotExcelRunning(bool running);
    // Makes the script of a press into `script`; false, with the user told, where there is
    // none to write.
    bool scriptPrepared(ScriptPurpose purpose, std::vector<std::string>& script,
                        std::string separatorCommand = {});
    void showError(const std::string& text, MessageButton button = MessageButton::Abort);
    void closeWindow();

    PlotterContext context_;
    PlotterState state_;
    ScratchList Memo1_{"Memo1"};
    OpenDialog OpenDialog1_;
    OpenDialog OpenDialog2_;
    std::vector<std::string> Memo3_;
    std::vector<std::string> Memo4_;
    bool closedByHandler_ = false;
    UserSettings settings_{Memo1_, state_.Folders};
    SystemPlotFileOpener opener_;
    PlotFileTracker tracker_{state_, settings_, opener_};
    ScriptFiles scriptFiles_{state_.Folders, state_.ProgramDir};

    MainFormControls controls_;
    PlotWalker* walker_ = nullptr;
    // Looks whether a file still being written has grown, to walk it again.
    QTimer* growthTimer_ = nullptr;
    bool plotExcelRunning_ = false;
    // Last: the worker's thread is joined before the members its steps use go.
    std::unique_ptr<SpreadsheetSequence> spreadsheet_;
};

}  // namespace plotter
}  // namespace korvane
