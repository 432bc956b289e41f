/*
 * Drives the plotter's main window through its real widgets and checks what it shows, stores,
 * writes and starts. A test builds a Plotter, which owns a temporary program folder and recording
 * fakes, puts rawfiles, settings and dialog answers in place, then calls started() and clicks. The
 * outcome is read back from the check boxes, the form's state, korvane.ini, the written scripts
 * and the calls the fakes recorded. Answers for the start have to be queued before started(),
 * because go() already opens the file and shows dialogs. One Excel test does without the fixture
 * and uses the system's own program starter and automation with a real simulator run.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "gui/eliding_combo_box.h"
#include "platform/automation.h"
#include "plotter/main_form.h"
#include "shared/ini_file.h"
#include "support/child_process.h"
#include "support/fixture_bytes.h"
#include "support/other_simulator_rawfiles.h"
#include "support/plotter_fakes.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/rawfile_text.h"
#include "support/recording_fakes.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

using korvane::MessageButton;
using korvane::MessageType;
using korvane::plotter::PlotterContext;
using korvane::plotter::TForm1;
using korvane::testing::rawfileText;
using korvane::testing::readFile;
using korvane::testing::RecordingApplication;
using korvane::testing::RecordingAutomation;
using korvane::testing::RecordingDialogs;
using korvane::testing::RecordingHelp;
using korvane::testing::RecordingStarter;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;
using Buttons = std::vector<MessageButton>;

namespace {

// The buttons of the messages about a plot file that can't be used. The order counts, since the
// vectors are compared element by element.
const Buttons kAbortRetry{MessageButton::Abort, MessageButton::Retry};

// Holds the folder in a base class of its own so that it exists before PlotterFakes, whose
// constructor takes its path. Bases are built in the order they are listed and before members, so
// a folder that was a plain member of Plotter would come too late.
struct PlotterFolder {
    TempFolder folder;
};

// A program folder of its own for each test, with the simulator's path already stored.
struct Plotter : PlotterFolder, korvane::testing::PlotterFakes {
    // Empty until create() runs. As a member it is destroyed before the base classes, so the fakes
    // and the folder outlive the form that was built from them.
    std::unique_ptr<TForm1> form;

    // Passing folder.path() here is valid only because PlotterFolder stands before PlotterFakes in
    // the list of bases.
    Plotter() : PlotterFakes(folder.path()) {}

    // Joins the two texts without adding a separator, so programDir has to end in a slash and the
    // name must not begin with one. Subfolders may be part of the name, as in "old/last.out".
    std::string path(const std::string& name) const { return programDir + name; }
    // Opens the ini file anew for each call, so a test reads what the form has written by then and
    // not a value fetched earlier. A key that was never written reads as an empty string.
    std::string setting(const char* section, const char* key) const {
        return korvane::IniFile(path("korvane.ini")).readString(section, key);
    }
    // Meant to be called before started(), so that the form already finds the value when it looks
    // for the simulator or the last plot file.
    void setSetting(const char* section, const char* key, const std::string& value) const {
        korvane::IniFile(path("korvane.ini")).writeString(section, key, value);
    }
    // The two counts are separate: the first goes into the header as the declared number of
    // variables, the second is how many are listed. rawfile("more.out", 10, 50) declares 10 and
    // lists 50. The names are time, v1, v2 and so on, so row n is called "v" followed by n, except
    // for row 0.
    std::string rawfile(const std::string& name, int declared, int listed) const {
        writeFile(path(name), rawfileText(declared, listed));
        return path(name);
    }
    // Builds the window without go(), so no file is opened and no dialog appears. A second call
    // replaces the form, and references to the former one are then no longer valid.
    TForm1& create(std::vector<std::string> arguments = {}) {
        form = std::make_unique<TForm1>(context(std::move(arguments)));
        return *form;
    }
    // Builds the window and runs its start, which handles the arguments, the simulator path and
    // the plot file before it returns. Fakes that should influence the start need their values
    // before this call.
    TForm1& started(std::vector<std::string> arguments = {}) {
        create(std::move(arguments)).go();
        return *form;
    }
    // Indices count from 0 while object names count from 1: box(0) is CheckBox1 and box(39) is
    // CheckBox40. The result is null outside that range, and the callers use it without a check.
    QCheckBox* box(int index) const {
        return form->findChild<QCheckBox*>(QString("CheckBox%1").arg(index + 1));
    }
    // The class is part of the search: findChild gives null when no child has the name, and also
    // when the child with that name isn't a Widget. The default QWidget suits checks of geometry,
    // visibility and focus.
    template <typename Widget = QWidget>
    Widget* control(const char* name) const {
        return form->findChild<Widget*>(name);
    }
    // "plot EXCEL" goes on off the window's thread: the click waits for its end.
    void click(const char* name) const {
        // The lookup asks for a QPushButton, so a check box can't be pressed this way; tests call
        // setChecked() on those.
        QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton);
        // The wait processes events, which lets the end of the background work reach the window.
        // For other buttons the condition holds at once. QVERIFY leaves just this helper when it
        // fails, so after a timeout the test is marked as failed but goes on to its next line.
        QVERIFY(QTest::qWaitFor([this] { return !form->plotExcelRunning(); }, 30000));
    }
    // Gives all 40 texts, blank ones included, so that list position and box index agree. Tests
    // cut out the part they need with mid().
    QStringList captions() const {
        QStringList result;
        for (int i = 0; i < 40; ++i) {
            result << box(i)->text();
        }
        return result;
    }
    // Indices of the boxes that are enabled / checked.
    std::vector<int> boxesWhere(bool (QCheckBox::*property)() const) const {
        // Indices are collected in ascending order, which lets tests compare the result directly
        // with range() or a literal list.
        std::vector<int> result;
        for (int i = 0; i < 40; ++i) {
            if ((box(i)->*property)()) {
                result.push_back(i);
            }
        }
        return result;
    }
    // isEnabled is inherited from QWidget and isChecked from QAbstractButton. A pointer to a base
    // class member converts to one of the derived class, so both fit the parameter of
    // boxesWhere().
    std::vector<int> enabledBoxes() const { return boxesWhere(&QCheckBox::isEnabled); }
    std::vector<int> checkedBoxes() const { return boxesWhere(&QCheckBox::isChecked); }
};

// Both ends belong to the result: range(0, 3) is {0, 1, 2, 3}. When last is below first, the
// result is empty.
std::vector<int> range(int first, int last) {
    std::vector<int> result;
    for (int i = first; i <= last; ++i) {
        result.push_back(i);
    }
    return result;
}

// Checks one recorded message and says nothing about further ones, so a test that allows exactly
// one compares the number of messages itself. A failed check returns from this helper only, and
// the calling test continues.
void verifyMessage(const RecordingDialogs& dialogs, std::size_t index, MessageType type,
                   const std::string& text, const Buttons& buttons) {
    // Has to come first: the lines below index into the vector, and a missing message should be a
    // failed check and not a read past the end.
    QVERIFY(dialogs.messages.size() > index);
    QCOMPARE(dialogs.messages[index].type, type);
    QCOMPARE(dialogs.messages[index].text, text);
    QCOMPARE(dialogs.messages[index].buttons, buttons);
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the test of the same name. The tests build their own windows and folders, so none depends on
// what an earlier one left behind.
class PlotterFormTest : public QObject {
    Q_OBJECT

  private slots:
    void windowShowsEveryControlWhereItBelongs();

    void rawfileOnTheCommandLineFillsTheFirstPage();
    void rawfileOfARealRunFillsTheFirstPage_data();
    void rawfileOfARealRunFillsTheFirstPage();
    void missingSimulatorPathIsAskedForAndStoredEvenWhenCancelled();
    void withoutFileThePlotFileDialogOffersTheRememberedOne_data();
    void withoutFileThePlotFileDialogOffersTheRememberedOne();
    void cancelledPlotFileDialogClosesTheWindow();
    void pickedNameThatIsNoFileSaysFileNotFoundAndKeepsTheWindowOpen();
    void fileProblemsOfferAbortAndRetry_data();
    void fileProblemsOfferAbortAndRetry();
    void retryShowsThePlotFileDialogAgain();
    void abortRemembersTheFailedFileAndCloses();
    void fileHeldOpenForWritingCannotBeOpened();
    void tooManyVariablesAreWarnedAboutAndCut();
    void moreThanFortyVariablesAreCounted();
    void newFileResetsTheBoxesAndAsksAgain();
    void quitEndsTheProgram();

    void pagingKeepsTheChoiceOfEveryPage();
    void fortyVariablesGiveAnEmptySecondPage();
    void allAndCancelActOnTheShownPageOnly();
    void allOnASmallFileChecksOnlyItsBoxes();
    void headersListingOtherCountsThanDeclared();

    void plotSpiceWritesTheScriptOfEveryPageAndStartsTheSimulator();
    void plotWithNothingChosenWritesAndStartsNothing_data();
    void plotWithNothingChosenWritesAndStartsNothing();
    void plotChooserListsEveryPlotOfARealRun_data();
    void plotChooserListsEveryPlotOfARealRun();
    void filterFindsAVariableAmongThousands();
    void largeAsciiFileShowsItsFirstPageWhileItsPlotsAreFound();
    void otherSimulatorsRawfilesListTheirVariables_data();
    void otherSimulatorsRawfilesListTheirVariables();
    void aRawfileStillBeingWrittenIsListedAsFarAsItGoes();
    void relativeRawfileMeansTheFolderThePlotterWasStartedIn();
    void plotSpiceWithSimulatorMissingEndsTheProgram();
    void plotSpiceRefusesARawfilePathItCannotQuote();
    void unwritableScriptIsReportedAndNothingStarts();
    void plotExcelDrivesTheSpreadsheetInOrder();
    void plotExcelFailures_data();
    void plotExcelFailures();
    void plotExcelWithAnUnknownSeparatorDoesNothing();
    void f1ShowsTheTopicOfThePlotButtonsOrOfTheWindow();
    void plotExcelExportsARealRunThenFindsNoSpreadsheet();

    void thingsThatAreNoPlotFileLeadToThePlotFileDialog_data();
    void thingsThatAreNoPlotFileLeadToThePlotFileDialog();
    void thingsThatAreNoPlotFilePickedInTheDialogSayFileNotFound();
    void unreadablePlotFileSaysCouldNotOpenSelectNewFile();
    void pathsAndNamesOfAnyBytesAreKeptExactly();
    void plotFileHandlesAreClosedOnEveryPath();
};

// Uses create() and not started(), so what is checked is the window before any file is loaded:
// boxes disabled and unticked, the plot chooser disabled, the paging buttons and the variable
// count hidden.
void PlotterFormTest::windowShowsEveryControlWhereItBelongs() {
    Plotter plotter;
    TForm1& form = plotter.create();
    QCOMPARE(form.windowTitle(), QString("Wendrak  3.3  The Korvane developers"));
    QCOMPARE(form.centralWidget()->size(), QSize(513, 371));
    // The window isn't shown here, so a pending layout has to be applied by hand before its size
    // limits can be compared.
    form.layout()->activate();
    QCOMPARE(form.minimumSize(), form.maximumSize());  // not resizable
    QCOMPARE(form.pos(), QPoint(208, 107));
    QCOMPARE(form.font().pixelSize(), 13);
    QCOMPARE(form.property("helpContext").toInt(), 5);

    struct Expected {
        const char* name;
        QRect geometry;
        const char* caption;
        const char* hint;
    };
    // An empty geometry means the position isn't checked, as for PlotChooser and FilterEdit. The
    // caption counts just for buttons, so the empty text of Edit1 or Bevel1 is a filler.
    const Expected controls[] = {
        {"Edit1", {72, 8, 441, 24}, "", ""},
        {"plot_sp_button", {264, 340, 83, 25}, "plot SPICE", "Plot with Spice3f5"},
        {"QuitButton", {432, 340, 75, 25}, "quit", "Quit plot program"},
        {"GroupBox1", {0, 60, 513, 273}, "", ""},
        {"Bevel1", {136, 16, 2, 169}, "", ""},
        {"Bevel2", {265, 16, 2, 169}, "", ""},
        {"Bevel3", {384, 16, 2, 169}, "", ""},
        {"PrevButton", {128, 232, 49, 25}, "prev.", ""},
        {"Cancelbutton", {72, 232, 49, 25}, "cancel", "Cancel parameter selection"},
        {"allButton", {16, 232, 49, 25}, "all", "Select all parameters"},
        {"NextButton", {184, 232, 49, 25}, "next", ""},
        {"ManInCheck",
         {16, 200, 97, 17},
         "commands:",
         "If checked, manually entered commands will be added to plot selection"},
        {"ManInEdit", {120, 200, 385, 24}, "", "Enter plot commands manually"},
        {"NeuFile", {352, 340, 73, 25}, "new file", "Select new file for plotting"},
        {"plot_ex_button", {176, 340, 83, 25}, "plot EXCEL", "Plot with EXCEL"},
        {"PlotChooser", {}, "", "The plot of the file whose variables are listed"},
        {"FilterEdit", {}, "", "Show only the variables whose names hold this text"},
    };
    for (const Expected& expected : controls) {
        auto* widget = plotter.control(expected.name);
        QVERIFY2(widget != nullptr, expected.name);
        // A default QRect has no width or height and is therefore not valid, which is how the
        // table leaves a position open.
        if (expected.geometry.isValid()) {
            QCOMPARE(widget->geometry(), expected.geometry);
        }
        QCOMPARE(widget->toolTip(), QString(expected.hint));
        // The cast gives null for edits, bevels and the group box. Check boxes are buttons too, so
        // the caption "commands:" of ManInCheck is compared here.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), QString(expected.caption));
        }
    }
    QCOMPARE(plotter.control<QLineEdit>("Edit1")->isReadOnly(), true);
    QCOMPARE(plotter.control<QGroupBox>("GroupBox1")->title(), QString("Parameter"));
    QCOMPARE(plotter.control<QLabel>("Label1")->text(), QString("Input file:"));
    QCOMPARE(plotter.control("PlotChooser")->accessibleName(), QString("Plot:"));
    QCOMPARE(plotter.control("FilterEdit")->accessibleName(), QString("Filter:"));
    QVERIFY(!plotter.control("PlotChooser")->isEnabled());
    QCOMPARE(plotter.control<QLabel>("Label2")->pos(), QPoint(296, 198));
    QCOMPARE(plotter.control("plot_ex_button")->property("helpContext").toInt(), 4);
    QCOMPARE(plotter.control("plot_sp_button")->property("helpContext").toInt(), 5);
    // isHidden() tells whether the widget itself was hidden. isVisible() would be of no use, since
    // it is false for every child of a window that isn't shown.
    for (const char* hidden : {"Label2", "PrevButton", "NextButton"}) {
        QVERIFY2(plotter.control(hidden)->isHidden(), hidden);
    }

    // Box i is child i + 4 of the group box, in four columns of ten.
    const QObjectList children = plotter.control("GroupBox1")->children();
    const int lefts[] = {16, 144, 272, 392};
    // The boxes run down a column before the next one begins. Box 23 is in column 23 / 10 = 2 and
    // row 23 % 10 = 3, so it is expected at x = 272 and y = 24 + 16 * 3 = 72.
    for (int i = 0; i < 40; ++i) {
        QCheckBox* box = plotter.box(i);
        QCOMPARE(children.at(i + 4), static_cast<QObject*>(box));
        QCOMPARE(box->geometry(), QRect(lefts[i / 10], 24 + 16 * (i % 10), 97, 17));
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->isChecked());
        // Without the tab bit the Tab key passes over the forty boxes and goes from one of the
        // other controls to the next.
        QVERIFY((box->focusPolicy() & Qt::TabFocus) == 0);
    }
    QCOMPARE(
        form.OpenDialog1().filter,
        std::string("Plotfile (*.out, *.bin)|*.out; *.bin|all (*.*)|*.*|rawfile (*.raw)|*.raw"));

    // Lets the window be drawn into a picture without appearing on a display.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    // The folder has to exist before the picture is saved, because save() doesn't create it.
    // mkpath() also succeeds when the folder is already there.
    QDir().mkpath(KORVANE_SCREENSHOT_DIR);
    QVERIFY(form.grab().save(KORVANE_SCREENSHOT_DIR "/plotter.png"));
}

// The second argument names no file, and it must lead to no message and no dialog: only the first
// argument is taken as the plot file.
void PlotterFormTest::rawfileOnTheCommandLineFillsTheFirstPage() {
    Plotter plotter;
    const std::string rawfile = plotter.rawfile("amp.out", 4, 4);
    TForm1& form = plotter.started({rawfile, "ignored"});

    QVERIFY(plotter.dialogs.messages.empty());
    QVERIFY(plotter.dialogs.openDialogs.empty());
    QCOMPARE(form.state().PlotFile, rawfile);
    QCOMPARE(form.state().PlotFileShort, std::string("amp.out"));
    QCOMPARE(plotter.control<QLineEdit>("Edit1")->text(), QString::fromStdString(rawfile));
    // Five captions for four variables, so that the first box after the list is seen to be blank
    // as well.
    QCOMPARE(plotter.captions().mid(0, 5), (QStringList{"time", "v1", "v2", "v3", ""}));
    QCOMPARE(plotter.enabledBoxes(), range(0, 3));
    // Loading ticks box 0, the scale, by itself; the other variables wait for the user.
    QCOMPARE(plotter.checkedBoxes(), std::vector<int>{0});
    QCOMPARE(form.state().VariableGrid.variableCount(), 4);
    QCOMPARE(form.state().VariableGrid.pageCount(), 1);
    // The tick of box 0 is so far just in the widget. A page's ticks go into the rows when the
    // user turns the page or plots, so right after loading no row is selected, not even the one of
    // the scale.
    for (const auto& row : form.state().VariableGrid.rows()) {
        QCOMPARE(row.selected, false);
    }
    QVERIFY(plotter.control("PrevButton")->isHidden());
    QVERIFY(plotter.control("Label2")->isHidden());
    QCOMPARE(plotter.setting("LastPlotFile", "File"), rawfile);
    QVERIFY(!form.closedByHandler());
}

// Both rows run the same deck, because the form in which the values are stored must make no
// difference to the names that are listed.
void PlotterFormTest::rawfileOfARealRunFillsTheFirstPage_data() {
    QTest::addColumn<QString>("deck");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QStringList>("variables");
    const QStringList transient{"time", "v(in)", "v(out)", "i(v1)"};
    QTest::newRow("transient, binary") << "rc_lowpass.cir" << false << transient;
    QTest::newRow("transient, ASCII") << "rc_lowpass.cir" << true << transient;
}

void PlotterFormTest::rawfileOfARealRunFillsTheFirstPage() {
    QFETCH(QString, deck);
    QFETCH(bool, ascii);
    QFETCH(QStringList, variables);
    Plotter plotter;
    const std::string rawfile = plotter.path("run.out");
    {
        // Stays empty for the binary run, which is the simulator's usual form.
        std::vector<std::string> environment;
        if (ascii) {
            // ngspice reads this variable and then writes its values as text.
            environment.push_back("SPICE_ASCIIRAWFILE=1");
        }
        // The simulator runs in batch mode: -r names the rawfile and -o sends its printed output
        // to a log in the same temporary folder.
        korvane::testing::ChildProcess ngspice(
            KORVANE_PROGRAM_DIR "spice3",
            {KORVANE_PROGRAM_DIR "examples/" + deck.toStdString(), "-b", "-r", rawfile, "-o",
             plotter.path("run.log")},
            environment);
        // The process has to end before the form opens the file, since a half-written rawfile
        // would be treated differently. The wait gives up after 60 seconds and fails the test.
        QTRY_VERIFY_WITH_TIMEOUT(!ngspice.running(), 60000);
    }
    plotter.started({rawfile});
    QVERIFY(plotter.dialogs.messages.empty());
    QCOMPARE(plotter.captions().mid(0, static_cast<int>(variables.size())), variables);
    // The last index is one below the number of names: four variables enable boxes 0 to 3.
    QCOMPARE(plotter.enabledBoxes(), range(0, static_cast<int>(variables.size()) - 1));
    QCOMPARE(plotter.checkedBoxes(), std::vector<int>{0});
}

// The fixture comes with a stored simulator path, so it is blanked first. No dialog answer is
// queued, which counts as Cancel, and the rawfile from the command line must be loaded and
// remembered all the same.
void PlotterFormTest::missingSimulatorPathIsAskedForAndStoredEvenWhenCancelled() {
    Plotter plotter;
    plotter.setSetting("SpicePfad", "Pfad", "");
    const std::string rawfile = plotter.rawfile("amp.out", 2, 2);
    TForm1& form = plotter.started({rawfile});

    QCOMPARE(plotter.dialogs.openDialogs.size(), std::size_t{1});
    QCOMPARE(plotter.dialogs.openDialogs[0].title, std::string("Search for  Spice3.exe"));
    QCOMPARE(form.state().SpicePath, std::string());
    QCOMPARE(plotter.setting("LastPlotFile", "File"), rawfile);
    // The key stays, empty, so the next start asks again.
    QVERIFY(readFile(plotter.path("korvane.ini")).find("Pfad=\r\n") != std::string::npos);

    Plotter picked;
    picked.setSetting("SpicePfad", "Pfad", "");
    // The rawfile comes as an argument, so the single queued answer goes to the dialog that asks
    // for the simulator.
    picked.dialogs.openAnswers = {picked.path("bin/spice3")};
    picked.started({picked.rawfile("amp.out", 2, 2)});
    QCOMPARE(picked.setting("SpicePfad", "Pfad"), picked.path("bin/spice3"));
}

// An argument that names no file has to lead to the same dialog as no argument at all, with the
// remembered file offered.
void PlotterFormTest::withoutFileThePlotFileDialogOffersTheRememberedOne_data() {
    QTest::addColumn<bool>("argumentGiven");
    QTest::addColumn<bool>("remembered");
    QTest::newRow("no argument, nothing remembered") << false << false;
    QTest::newRow("no argument, a remembered file") << false << true;
    QTest::newRow("argument naming no file") << true << true;
}

// The folder old/ isn't created here, so the dialog's start folder has to be cut from the stored
// name: ".../old/last.out" gives ".../old/", with the slash kept. With nothing remembered both
// fields are empty.
void PlotterFormTest::withoutFileThePlotFileDialogOffersTheRememberedOne() {
    QFETCH(bool, argumentGiven);
    QFETCH(bool, remembered);
    Plotter plotter;
    const std::string rememberedFile = plotter.path("old/last.out");
    if (remembered) {
        plotter.setSetting("LastPlotFile", "File", rememberedFile);
    }
    // Written before the start, as the dialog's answer is opened straight away inside started().
    const std::string picked = plotter.rawfile("picked.out", 3, 3);
    plotter.dialogs.openAnswers = {picked};
    std::vector<std::string> arguments;
    if (argumentGiven) {
        arguments.push_back(plotter.path("missing dir/x.out"));
    }
    TForm1& form = plotter.started(arguments);

    QCOMPARE(plotter.dialogs.openDialogs.size(), std::size_t{1});
    const korvane::OpenDialog& shown = plotter.dialogs.openDialogs[0];
    QCOMPARE(shown.title, std::string("Choose plot file"));
    QCOMPARE(shown.fileName, remembered ? rememberedFile : std::string());
    QCOMPARE(shown.initialDir, remembered ? plotter.path("old/") : std::string());
    QCOMPARE(form.state().PlotFile, picked);
    QCOMPARE(plotter.control<QLineEdit>("Edit1")->text(), QString::fromStdString(picked));
    QCOMPARE(plotter.enabledBoxes(), range(0, 2));
    // The picked file replaces the remembered one, so the next start would offer it.
    QCOMPARE(plotter.setting("LastPlotFile", "File"), picked);
}

// Neither an argument nor a queued answer: the dialog is cancelled. The window then closes without
// a message, and no file name is stored.
void PlotterFormTest::cancelledPlotFileDialogClosesTheWindow() {
    Plotter plotter;
    TForm1& form = plotter.started();
    QVERIFY(form.closedByHandler());
    QVERIFY(plotter.dialogs.messages.empty());
    QVERIFY(plotter.setting("LastPlotFile", "File").empty());
}

// A name picked in the dialog is treated more strictly than one on the command line. The missing
// file is reported with Abort as the single button, where an argument would just have led to the
// dialog.
void PlotterFormTest::pickedNameThatIsNoFileSaysFileNotFoundAndKeepsTheWindowOpen() {
    Plotter plotter;
    const std::string missing = plotter.path("nothing.out");
    plotter.dialogs.openAnswers = {missing};
    TForm1& form = plotter.started();

    QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});
    verifyMessage(plotter.dialogs, 0, MessageType::Error, "file " + missing + " not found",
                  {MessageButton::Abort});
    QVERIFY(!form.closedByHandler());
    // The name stays in the form's state but isn't stored in korvane.ini, so a later start doesn't
    // offer it.
    QCOMPARE(form.state().PlotFile, missing);
    QVERIFY(plotter.setting("LastPlotFile", "File").empty());
    QVERIFY(plotter.enabledBoxes().empty());

    // "new file" shows the plot-file dialog again.
    plotter.click("NeuFile");
    QCOMPARE(plotter.dialogs.openDialogs.size(), std::size_t{2});
}

void PlotterFormTest::fileProblemsOfferAbortAndRetry_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    // Fewer than two bytes count as an empty file. From two bytes on the content is looked at, and
    // a text that is no rawfile header gives the message about the format.
    QTest::newRow("empty file") << QByteArray() << "bad.out: file empty,\r\rselect new file !";
    QTest::newRow("one byte") << QByteArray("T") << "bad.out: file empty,\r\rselect new file !";
    QTest::newRow("two bytes") << QByteArray("T\n")
                               << "bad.out: Unknown file format\r\rSelect new file !";
    QTest::newRow("no points") << QByteArray("No. Variables: 1\nVariables:\n\t0\ttime\ttime\n")
                               << "bad.out: No data points\r\rSelect new file !";
    QTest::newRow("count not a number")
        << QByteArray("No. Variables: many\nNo. Points: 3\nVariables:\n")
        << "bad.out: \r\rSelect new file !";
    // A run that has written its header and not one whole point yet: nothing to plot.
    const std::string running =
        "Title: t\nDate: d\nPlotname: Transient Analysis\nFlags: real\n"
        "No. Variables: 2\nNo. Points: 0\nVariables:\n"
        "\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n";
    QTest::newRow("header only, binary") << QByteArray::fromStdString(running + "Binary:\n")
                                         << "bad.out: No data points\r\rSelect new file !";
    QTest::newRow("header only, ASCII") << QByteArray::fromStdString(running + "Values:\n")
                                        << "bad.out: No data points\r\rSelect new file !";
    // One point is two doubles, 16 bytes. Eight bytes of the first value and five of the second
    // make 13, so there is no whole point to show.
    QTest::newRow("cut inside the first point")
        << QByteArray::fromStdString(running + "Binary:\n" +
                                     korvane::testing::doubles({0.0}).substr(0, 8) +
                                     korvane::testing::doubles({1.5}).substr(0, 5))
        << "bad.out: No data points\r\rSelect new file !";
}

// The content may hold zero bytes. QByteArray and std::string both carry their length, so those
// bytes reach the file.
void PlotterFormTest::fileProblemsOfferAbortAndRetry() {
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    Plotter plotter;
    writeFile(plotter.path("bad.out"), content.toStdString());
    // Queued before started(), because the message appears while the file is being opened.
    plotter.dialogs.messageAnswers = {MessageButton::Abort};
    plotter.started({plotter.path("bad.out")});

    QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});
    verifyMessage(plotter.dialogs, 0, MessageType::Error, text.toStdString(), kAbortRetry);
}

void PlotterFormTest::retryShowsThePlotFileDialogAgain() {
    Plotter plotter;
    const std::string good = plotter.rawfile("good.out", 5, 5);
    // This is the name the dialog should offer after Retry. The failed file must not have taken
    // its place in the meantime.
    plotter.setSetting("LastPlotFile", "File", good);
    writeFile(plotter.path("bad.out"), "T");
    plotter.dialogs.messageAnswers = {MessageButton::Retry};
    plotter.dialogs.openAnswers = {good};
    TForm1& form = plotter.started({plotter.path("bad.out")});

    QCOMPARE(plotter.dialogs.openDialogs.size(), std::size_t{1});
    QCOMPARE(plotter.dialogs.openDialogs[0].fileName, good);
    QCOMPARE(form.state().PlotFile, good);
    QCOMPARE(plotter.enabledBoxes(), range(0, 4));
    QCOMPARE(plotter.setting("LastPlotFile", "File"), good);

    // Retry, then Cancel in the plot-file dialog: the program ends.
    Plotter cancelling;
    // An empty file fails to open, Retry leads to the dialog, and with no answer queued the dialog
    // is cancelled.
    writeFile(cancelling.path("bad.out"), "");
    cancelling.dialogs.messageAnswers = {MessageButton::Retry};
    TForm1& cancelled = cancelling.started({cancelling.path("bad.out")});
    QVERIFY(cancelled.closedByHandler());
}

// Abort does store the name of the failed file, unlike a picked name that doesn't exist, so the
// next start offers it again.
void PlotterFormTest::abortRemembersTheFailedFileAndCloses() {
    Plotter plotter;
    writeFile(plotter.path("bad.out"), "T\n");
    plotter.dialogs.messageAnswers = {MessageButton::Abort};
    TForm1& form = plotter.started({plotter.path("bad.out")});
    QVERIFY(form.closedByHandler());
    QCOMPARE(plotter.setting("LastPlotFile", "File"), plotter.path("bad.out"));
}

void PlotterFormTest::fileHeldOpenForWritingCannotBeOpened() {
    Plotter plotter;
    const std::string rawfile = plotter.rawfile("running.out", 3, 3);
    // Append mode leaves the content alone; a plain output stream would empty the file when it
    // opens it. Nothing is written through it, so the open handle is the one thing that sets this
    // file apart from a good one.
    std::ofstream writer(rawfile, std::ios::app);  // as a simulator still writing it
    plotter.dialogs.messageAnswers = {MessageButton::Abort};
    plotter.started({rawfile});
    QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});
    verifyMessage(plotter.dialogs, 0, MessageType::Error,
                  "Could not open running.out,\r\rselect new file !", kAbortRetry);

    // The unchanged file now loads without a message, which shows that the open writer was the
    // cause. It lies in the first Plotter's folder, so that object has to live on while the second
    // one reads it.
    writer.close();
    Plotter after;
    after.started({rawfile});
    QVERIFY(after.dialogs.messages.empty());
    QCOMPARE(after.enabledBoxes(), range(0, 2));
}

void PlotterFormTest::tooManyVariablesAreWarnedAboutAndCut() {
    Plotter plotter;
    TForm1& form = plotter.started({plotter.rawfile("big.out", 1500, 1500)});
    QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});
    verifyMessage(plotter.dialogs, 0, MessageType::Warning,
                  "1500 parameters,\ronly 1000 will be used!", {MessageButton::Ok});
    QCOMPARE(form.state().VariableGrid.variableCount(), 1000);
    // The page count comes from the declared number: 1500 / 40 is 37 in whole numbers, plus one
    // gives 38. The thousand variables that are kept would fill 25 pages.
    QCOMPARE(form.state().VariableGrid.pageCount(), 38);
    QCOMPARE(plotter.control<QLabel>("Label2")->text(), QString("No. of variables: 1000"));
    QVERIFY(!plotter.control("Label2")->isHidden());
    QVERIFY(!plotter.control("NextButton")->isHidden());
    QVERIFY(plotter.control("NextButton")->isEnabled());
    // With several pages both buttons are shown, and the one that leads nowhere is disabled and
    // not hidden.
    QVERIFY(!plotter.control("PrevButton")->isEnabled());
    QCOMPARE(plotter.enabledBoxes(), range(0, 39));
}

// The count label appears from 41 variables on. With 40 it stays hidden, although that file
// already has a second page.
void PlotterFormTest::moreThanFortyVariablesAreCounted() {
    Plotter plotter;
    plotter.started({plotter.rawfile("mid.out", 41, 41)});
    QVERIFY(plotter.dialogs.messages.empty());
    QCOMPARE(plotter.control<QLabel>("Label2")->text(), QString("No. of variables: 41"));
    QVERIFY(!plotter.control("Label2")->isHidden());

    Plotter small;
    small.started({small.rawfile("small.out", 40, 40)});
    QVERIFY(small.control("Label2")->isHidden());
}

void PlotterFormTest::newFileResetsTheBoxesAndAsksAgain() {
    Plotter plotter;
    const std::string first = plotter.rawfile("first.out", 6, 6);
    TForm1& form = plotter.started({first});
    // The boxes are cleared before the dialog is shown, so after Cancel they stay disabled and
    // blank. The dialog offers the first file because loading it had stored its name.
    plotter.click("NeuFile");  // cancelled: the program ends
    QCOMPARE(plotter.dialogs.openDialogs.size(), std::size_t{1});
    QCOMPARE(plotter.dialogs.openDialogs[0].fileName, first);
    QVERIFY(form.closedByHandler());
    QVERIFY(plotter.enabledBoxes().empty());
    QCOMPARE(plotter.captions().mid(0, 2), (QStringList{"", ""}));

    Plotter other;
    const std::string second = other.rawfile("second.out", 2, 2);
    other.started({other.rawfile("first.out", 6, 6)});
    // May be queued after started(), because the start took its file from the argument and showed
    // no dialog.
    other.dialogs.openAnswers = {second};
    other.click("NeuFile");
    QCOMPARE(other.enabledBoxes(), range(0, 1));
    QCOMPARE(other.setting("LastPlotFile", "File"), second);
}

// The fake application counts the request and returns, so the test process goes on and can compare
// the number.
void PlotterFormTest::quitEndsTheProgram() {
    Plotter plotter;
    plotter.started({plotter.rawfile("a.out", 2, 2)});
    plotter.click("QuitButton");
    QCOMPARE(plotter.application.terminateRequests, 1);
}

// 85 variables make pages of 40, 40 and 5. The test ticks a box on two pages and walks to the end
// and back, to see that turning a page saves its ticks into the rows and loads those of the next.
void PlotterFormTest::pagingKeepsTheChoiceOfEveryPage() {
    Plotter plotter;
    TForm1& form = plotter.started({plotter.rawfile("p.out", 85, 85)});
    QCOMPARE(form.state().VariableGrid.pageCount(), 3);

    plotter.box(3)->setChecked(true);
    plotter.click("NextButton");
    // Pages count from 1, so one step from the start leads to page 2, whose box 0 shows row 40.
    QCOMPARE(form.state().VariableGrid.currentPage(), 2);
    QCOMPARE(plotter.box(0)->text(), QString("v40"));
    QCOMPARE(plotter.enabledBoxes(), range(0, 39));
    // Box 0 was ticked on the first page as the scale. On this page it stands for v40 and has to
    // come up empty.
    QVERIFY(plotter.checkedBoxes().empty());
    QVERIFY(plotter.control("PrevButton")->isEnabled());
    // Box 7 on page 2 is row 40 + 7 = 47, which is checked at the end.
    plotter.box(7)->setChecked(true);

    plotter.click("NextButton");
    // The last page holds rows 80 to 84, so five boxes are enabled and the one after them is
    // blank.
    QCOMPARE(plotter.enabledBoxes(), range(0, 4));
    QCOMPARE(plotter.captions().mid(4, 2), (QStringList{"v84", ""}));
    QVERIFY(!plotter.control("NextButton")->isEnabled());

    plotter.click("PrevButton");
    QCOMPARE(plotter.enabledBoxes(), range(0, 39));
    QCOMPARE(plotter.checkedBoxes(), std::vector<int>{7});
    plotter.click("PrevButton");
    // Box 0 comes back ticked next to box 3 because the tick given on loading was saved with the
    // page too.
    QCOMPARE(plotter.checkedBoxes(), (std::vector<int>{0, 3}));
    QVERIFY(!plotter.control("PrevButton")->isEnabled());
    QCOMPARE(form.state().VariableGrid.rows()[47].selected, true);
    QCOMPARE(form.state().VariableGrid.rows()[3].selected, true);
    QCOMPARE(form.state().VariableGrid.rows()[0].selected, true);
    QCOMPARE(form.state().VariableGrid.rows()[4].selected, false);
}

// The page count is 40 / 40 + 1 = 2, so a list that exactly fills a page is followed by one
// without rows. Turning to it has to work, and "all" must find nothing to tick there.
void PlotterFormTest::fortyVariablesGiveAnEmptySecondPage() {
    Plotter plotter;
    TForm1& form = plotter.started({plotter.rawfile("forty.out", 40, 40)});
    QCOMPARE(form.state().VariableGrid.pageCount(), 2);
    QCOMPARE(plotter.enabledBoxes(), range(0, 39));
    plotter.click("NextButton");
    QVERIFY(plotter.enabledBoxes().empty());
    // Forty null strings, which compare equal to the empty captions of the boxes.
    QCOMPARE(plotter.captions(), QStringList(QVector<QString>(40)));
    plotter.click("allButton");
    QVERIFY(plotter.checkedBoxes().empty());
    // "all" ticks the commands box as well, even when the page has no variable.
    QVERIFY(plotter.control<QCheckBox>("ManInCheck")->isChecked());
}

// Each of the three pages is treated differently, and the rows then show whether a button reached
// beyond the page on display.
void PlotterFormTest::allAndCancelActOnTheShownPageOnly() {
    Plotter plotter;
    TForm1& form = plotter.started({plotter.rawfile("p.out", 85, 85)});
    plotter.click("allButton");
    QCOMPARE(plotter.checkedBoxes(), range(0, 39));
    plotter.click("Cancelbutton");
    QCOMPARE(plotter.checkedBoxes(), std::vector<int>{0});  // the scale keeps its state
    QVERIFY(!plotter.control<QCheckBox>("ManInCheck")->isChecked());

    // Saved with page 1 on "next". It has to survive "all" and "cancel" on page 2.
    plotter.box(5)->setChecked(true);
    plotter.click("NextButton");
    plotter.click("allButton");
    QCOMPARE(plotter.checkedBoxes(), range(0, 39));
    plotter.click("Cancelbutton");
    // Here nothing stays ticked, as box 0 of page 2 is an ordinary variable and not the scale.
    QVERIFY(plotter.checkedBoxes().empty());
    plotter.click("NextButton");
    plotter.click("allButton");
    QCOMPARE(plotter.checkedBoxes(), range(0, 4));
    plotter.click("PrevButton");
    plotter.click("PrevButton");
    QCOMPARE(plotter.checkedBoxes(), (std::vector<int>{0, 5}));
    // Row 84 was ticked by "all" on page 3 and saved on leaving it. Row 45 shares its box with row
    // 5 but belongs to page 2, where "cancel" took the ticks away again.
    QCOMPARE(form.state().VariableGrid.rows()[84].selected, true);
    QCOMPARE(form.state().VariableGrid.rows()[45].selected, false);
}

void PlotterFormTest::allOnASmallFileChecksOnlyItsBoxes() {
    Plotter plotter;
    plotter.started({plotter.rawfile("five.out", 5, 5)});
    plotter.click("allButton");
    QCOMPARE(plotter.checkedBoxes(), range(0, 4));
    // Ticking must not enable the 35 boxes that have no variable.
    QCOMPARE(plotter.enabledBoxes(), range(0, 4));
    QVERIFY(plotter.control<QCheckBox>("ManInCheck")->isChecked());
}

void PlotterFormTest::headersListingOtherCountsThanDeclared() {
    Plotter more;
    // Ten variables are declared and fifty are listed. The rows follow the list, while the page
    // count follows the declaration: 10 / 40 + 1 = 1, so there is no button for a next page.
    TForm1& listedMore = more.started({more.rawfile("more.out", 10, 50)});
    QCOMPARE(listedMore.state().VariableGrid.variableCount(), 50);
    QCOMPARE(listedMore.state().VariableGrid.pageCount(), 1);
    QCOMPARE(more.enabledBoxes(), range(0, 39));
    QVERIFY(more.control("NextButton")->isHidden());

    Plotter fewer;
    // The other way round, fifty declared give 50 / 40 + 1 = 2 pages. The whole first page is
    // enabled, although just boxes 0 to 9 have a name.
    TForm1& listedFewer = fewer.started({fewer.rawfile("fewer.out", 50, 10)});
    QCOMPARE(listedFewer.state().VariableGrid.pageCount(), 2);
    QCOMPARE(fewer.enabledBoxes(), range(0, 39));
    QCOMPARE(fewer.captions().mid(9, 2), (QStringList{"v9", ""}));
    // Ticks all forty boxes, thirty of them without a row behind them, so the save that follows
    // has more boxes than rows to write to.
    fewer.click("allButton");
    fewer.click("NextButton");  // saves page 1: rows past the table are not written
    QCOMPARE(listedFewer.state().VariableGrid.rows().size(), std::size_t{10});
    QVERIFY(fewer.enabledBoxes().empty());
    fewer.click("PrevButton");
    // Only the ten ticks that had a row could be saved, so the others are gone when the page is
    // loaded again.
    QCOMPARE(fewer.checkedBoxes(), range(0, 9));
}

// The file name has a space in it, so the load line is right only with quotes around the path.
void PlotterFormTest::plotSpiceWritesTheScriptOfEveryPageAndStartsTheSimulator() {
    Plotter plotter;
    const std::string rawfile = plotter.rawfile("amp run.out", 85, 85);
    plotter.started({rawfile});
    // Box 3 is ticked before box 1, yet the script names v1 first: the order of the rows counts
    // and not that of the clicks.
    plotter.box(3)->setChecked(true);
    plotter.box(1)->setChecked(true);
    plotter.click("NextButton");
    plotter.box(5)->setChecked(true);  // on the shown page, never saved by paging
    plotter.control<QCheckBox>("ManInCheck")->setChecked(true);
    plotter.control<QLineEdit>("ManInEdit")->setText("xlimit 0 1m");
    plotter.click("plot_sp_button");

    QVERIFY(plotter.dialogs.messages.empty());
    // v45 is box 5 of the second page, so the button must have saved the shown page before it
    // wrote the script. The ticked scale isn't part of the plot line, and the typed command
    // follows the last name.
    QCOMPARE(readFile(plotter.path("Wendrak_In.inp")),
             "Plot Output\r\n\r\n.control \r\n\r\nload \"" + rawfile +
                 "\"\r\nplot v1 v3 v45 xlimit 0 1m\r\n\r\n\r\n.endc\r\n");
    QCOMPARE(plotter.starter.starts.size(), std::size_t{1});
    QCOMPARE(plotter.starter.starts[0].fileName, plotter.path("spice3"));
    // The script is passed by its bare name, which works because the simulator is started in the
    // program folder, where the script was written.
    QCOMPARE(plotter.starter.starts[0].arguments, std::vector<std::string>{"Wendrak_In.inp"});
    QCOMPARE(plotter.starter.starts[0].dir, plotter.programDir);
    QCOMPARE(plotter.application.terminateRequests, 0);

    plotter.click("plot_sp_button");  // each press starts one more simulator
    QCOMPARE(plotter.starter.starts.size(), std::size_t{2});
}

void PlotterFormTest::relativeRawfileMeansTheFolderThePlotterWasStartedIn() {
    Plotter plotter;
    // The subfolder has to be there before the rawfile is written into it.
    std::filesystem::create_directories(plotter.path("runs"));
    const std::string rawfile = plotter.rawfile("runs/amp.out", 3, 3);
    // Set before started(), since the relative name is resolved while the form opens the file.
    // From then on the form shows and stores the full path.
    plotter.workingDirectory = plotter.path("runs");
    TForm1& form = plotter.started({"amp.out"});

    QVERIFY(plotter.dialogs.messages.empty());
    QCOMPARE(form.state().PlotFile, rawfile);
    QCOMPARE(plotter.control<QLineEdit>("Edit1")->text(), QString::fromStdString(rawfile));
    QCOMPARE(plotter.setting("LastPlotFile", "File"), rawfile);
    plotter.box(1)->setChecked(true);
    plotter.click("plot_sp_button");
    // The simulator runs in the program folder: the script names the file whole.
    QVERIFY(readFile(plotter.path("Wendrak_In.inp")).find("load \"" + rawfile + "\"") !=
            std::string::npos);
}

void PlotterFormTest::plotWithNothingChosenWritesAndStartsNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("commandsTicked");
    // Each button is combined with the commands box off and on, which makes four rows. The
    // script's name goes along so the test can look for the right file.
    for (const auto& [button, script] : {std::pair{"plot_sp_button", "Wendrak_In.inp"},
                                         std::pair{"plot_ex_button", "ExcelPlot.inp"}}) {
        QTest::addRow("%s, no box", button) << button << script << false;
        QTest::addRow("%s, blank commands", button) << button << script << true;
    }
}

void PlotterFormTest::plotWithNothingChosenWritesAndStartsNothing() {
    QFETCH(QString, button);
    QFETCH(QString, script);
    QFETCH(bool, commandsTicked);
    Plotter plotter;
    // Loading ticks box 0, so "nothing chosen" here includes a ticked scale: the scale by itself
    // is nothing to plot.
    plotter.started({plotter.rawfile("a.out", 5, 5)});
    plotter.control<QCheckBox>("ManInCheck")->setChecked(commandsTicked);
    // Blanks count as no command, so the ticked commands box doesn't help either.
    plotter.control<QLineEdit>("ManInEdit")->setText("   ");
    plotter.click(button.toLatin1().constData());
    verifyMessage(plotter.dialogs, 0, MessageType::Error,
                  "Nothing to plot !\r\rPlease choose parameters !", {MessageButton::Retry});
    QVERIFY(!std::filesystem::exists(plotter.path(script.toStdString())));
    QVERIFY(plotter.starter.starts.empty());
    QVERIFY(plotter.automation.calls.empty());  // no spreadsheet waits for an export
}

void PlotterFormTest::plotSpiceWithSimulatorMissingEndsTheProgram() {
    Plotter plotter;
    plotter.started({plotter.rawfile("a.out", 5, 5)});
    plotter.box(2)->setChecked(true);
    // Has to be set before the click, as the fake starter returns it from the next start. The form
    // answers with one message and then asks the application to end.
    plotter.starter.result = korvane::kShellFileNotFound;
    plotter.click("plot_sp_button");
    verifyMessage(plotter.dialogs, 0, MessageType::Error,
                  "Spice3.exe not found !\rPlease correct korvane.ini !", {MessageButton::Abort});
    QCOMPARE(plotter.application.terminateRequests, 1);
    QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});
}

// The load line puts the path between double quotes, so a path that has such quotes of its own
// can't be written into a script. The form has to refuse before it creates a file or starts a
// program.
void PlotterFormTest::plotSpiceRefusesARawfilePathItCannotQuote() {
    Plotter plotter;
    const std::string rawfile = plotter.rawfile("say \"hi\".out", 3, 3);
    plotter.started({rawfile});
    plotter.box(1)->setChecked(true);
    for (const char* button : {"plot_sp_button", "plot_ex_button"}) {
        // Emptied for each button, so the count of one belongs to the button just pressed.
        plotter.dialogs.messages.clear();
        plotter.click(button);
        QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});
        QCOMPARE(plotter.dialogs.messages[0].type, MessageType::Error);
        QVERIFY(plotter.dialogs.messages[0].text.find(rawfile) != std::string::npos);
    }
    QVERIFY(plotter.starter.starts.empty());
    QVERIFY(!std::filesystem::exists(plotter.path("Wendrak_In.inp")));
    QVERIFY(!std::filesystem::exists(plotter.path("ExcelPlot.inp")));
}

void PlotterFormTest::unwritableScriptIsReportedAndNothingStarts() {
    Plotter plotter;
    plotter.started({plotter.rawfile("a.out", 5, 5)});
    plotter.box(1)->setChecked(true);
    // A folder with the script's name makes creating the file fail. Unlike missing permissions,
    // this also stops a user with full rights.
    QVERIFY(QDir().mkpath(QString::fromStdString(plotter.path("Wendrak_In.inp"))));
    QVERIFY(QDir().mkpath(QString::fromStdString(plotter.path("ExcelPlot.inp"))));
    plotter.click("plot_sp_button");
    plotter.click("plot_ex_button");
    // These failures arrive as error reports and not as messages with buttons, so they are found
    // in a list of their own.
    QCOMPARE(plotter.dialogs.errorReports.size(), std::size_t{2});
    QCOMPARE(plotter.dialogs.errorReports[0].title, std::string("Wendrak"));
    QCOMPARE(plotter.dialogs.errorReports[0].text,
             "Datei " + plotter.path("Wendrak_In.inp") + " kann nicht erstellt werden.");
    QCOMPARE(plotter.dialogs.errorReports[1].text,
             "Datei " + plotter.path("ExcelPlot.inp") + " kann nicht erstellt werden.");
    QVERIFY(plotter.starter.starts.empty());
    QVERIFY(plotter.automation.calls.empty());
}

void PlotterFormTest::plotExcelDrivesTheSpreadsheetInOrder() {
    Plotter plotter;
    plotter.separator = ",";
    const std::string rawfile = plotter.rawfile("amp.out", 4, 4);
    plotter.started({rawfile});
    // The plots of the file are found in the background. The source file checked below names the
    // plot, so the click waits until it is listed.
    QTRY_COMPARE(plotter.control<QComboBox>("PlotChooser")->count(), 1);
    plotter.box(1)->setChecked(true);
    plotter.box(2)->setChecked(true);
    plotter.click("plot_ex_button");

    QVERIFY(plotter.dialogs.messages.empty());
    QVERIFY(plotter.dialogs.errorReports.empty());
    // What the spreadsheet's chart is titled after.
    QCOMPARE(readFile(plotter.path("sp_plot.plt.source")), "amp.out\r\nTransient Analysis\r\n");
    // A comma as separator becomes "komma" in the script. The ticked scale isn't in the exwrite
    // line, just the two chosen variables.
    QCOMPARE(readFile(plotter.path("ExcelPlot.inp")),
             "Save Output for EXCEL\r\n\r\n.control\r\nset dez_sep=komma\r\nload \"" + rawfile +
                 "\"\r\nexwrite sp_plot.plt v1 v2 \r\nquit\r\n.endc\r\n");
    QCOMPARE(plotter.starter.starts.size(), std::size_t{1});
    QCOMPARE(plotter.starter.starts[0].arguments, std::vector<std::string>{"ExcelPlot.inp"});
    QCOMPARE(plotter.starter.starts[0].dir, plotter.programDir);
    // The first release belongs to the workbook collection, which is given up once the workbook is
    // open; the last one is the spreadsheet itself. The macro runs before the window is made
    // visible.
    QCOMPARE(plotter.automation.calls,
             (std::vector<std::string>{
                 "create Excel.Application", "get Workbooks", "Open " + plotter.path("Quillet.XLS"),
                 "release", "Run Quillet.XLS!Modul1.Plot_Start", "Visible=true", "release"}));
    // Each object obtained from the automation must have been given back, otherwise a spreadsheet
    // could be left running.
    QCOMPARE(plotter.automation.liveObjects, 0);

    // Changed while the window is open: the form has to ask for the separator at each press and
    // not keep the first answer. A dot becomes "punkt".
    plotter.separator = ".";
    plotter.click("plot_ex_button");
    QVERIFY(readFile(plotter.path("ExcelPlot.inp")).find("set dez_sep=punkt\r\n") !=
            std::string::npos);
}

void PlotterFormTest::plotExcelFailures_data() {
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("errorReport");
    QTest::addColumn<QString>("lastCall");
    // When nothing could be created there is nothing to release, so the attempt itself is the last
    // call. The later failures all end with a release.
    QTest::newRow("no spreadsheet")
        << "create" << QStringList{"Could not start Microsoft Excel !"} << ""
        << "create Excel.Application";
    // Two things are shown here: the form's own message and, as an error report, the text that
    // came from the server.
    QTest::newRow("no workbook collection")
        << "Workbooks" << QStringList{"Could not start Quillet.xls !"} << "server says no."
        << "release";
    QTest::newRow("workbook missing")
        << "Open" << QStringList{"Could not start Quillet.xls !"} << "server says no."
        << "release";
    // A failing macro is passed over without a message or a report, and so is a window that can't
    // be shown.
    QTest::newRow("macro fails") << "Run" << QStringList{} << ""
                                 << "release";
    QTest::newRow("cannot be shown") << "Visible" << QStringList{} << ""
                                     << "release";
}

void PlotterFormTest::plotExcelFailures() {
    QFETCH(QString, failingCall);
    QFETCH(QStringList, messages);
    QFETCH(QString, errorReport);
    QFETCH(QString, lastCall);
    Plotter plotter;
    plotter.started({plotter.rawfile("amp.out", 4, 4)});
    plotter.box(1)->setChecked(true);
    // Names the step at which the fake automation fails. It is set after the start, since loading
    // a file makes no automation call that matters here.
    plotter.automation.failingCall = failingCall.toStdString();
    plotter.click("plot_ex_button");

    // The simulator is started before the spreadsheet is created, so the export runs even when the
    // spreadsheet can't be used.
    QCOMPARE(plotter.starter.starts.size(), std::size_t{1});
    QCOMPARE(static_cast<qsizetype>(plotter.dialogs.messages.size()), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        verifyMessage(plotter.dialogs, static_cast<std::size_t>(i), MessageType::Error,
                      messages[i].toStdString(), {MessageButton::Abort});
    }
    if (errorReport.isEmpty()) {
        QVERIFY(plotter.dialogs.errorReports.empty());
    } else {
        QCOMPARE(plotter.dialogs.errorReports.size(), std::size_t{1});
        QCOMPARE(plotter.dialogs.errorReports[0].text, errorReport.toStdString());
    }
    QCOMPARE(plotter.automation.calls.back(), lastCall.toStdString());
    // A failure halfway must release what had been obtained up to then.
    QCOMPARE(plotter.automation.liveObjects, 0);
    // After a failure in an earlier step the spreadsheet must not be made visible. The call may
    // appear only in the row where showing it is what fails.
    for (const std::string& call : plotter.automation.calls) {
        QVERIFY2(call != "Visible=true" || failingCall == "Visible", call.c_str());
    }
}

// The separator is checked before anything else, so the press leaves no trace: no saved page, no
// script, no start.
void PlotterFormTest::plotExcelWithAnUnknownSeparatorDoesNothing() {
    Plotter plotter;
    plotter.separator = ";";
    TForm1& form = plotter.started({plotter.rawfile("amp.out", 4, 4)});
    plotter.box(1)->setChecked(true);
    plotter.click("plot_ex_button");
    verifyMessage(plotter.dialogs, 0, MessageType::Error, "Unknown decimal separator ;",
                  {MessageButton::Abort});
    // Row 1 belongs to the box ticked above. It would be selected if the form had saved the shown
    // page before looking at the separator.
    QCOMPARE(form.state().VariableGrid.rows()[1].selected, false);  // not even saved
    QVERIFY(!std::filesystem::exists(plotter.path("ExcelPlot.inp")));
    QVERIFY(plotter.starter.starts.empty());
    QVERIFY(plotter.automation.calls.empty());

    plotter.separator = ".";
    // With a valid separator but no simulator, the form asks the application to end and never
    // turns to the spreadsheet.
    plotter.starter.result = korvane::kShellFileNotFound;
    plotter.click("plot_ex_button");
    QCOMPARE(plotter.application.terminateRequests, 1);
    QVERIFY(plotter.automation.calls.empty());
}

void PlotterFormTest::f1ShowsTheTopicOfThePlotButtonsOrOfTheWindow() {
    Plotter plotter;
    TForm1& form = plotter.create({plotter.rawfile("a.out", 3, 3)});
    // Unlike in the other tests the window has to be shown and active, because a widget gets the
    // keyboard focus only inside an active window.
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // allButton and ManInEdit are expected to give 5, the topic of the window; plot_ex_button has
    // topic 4 of its own.
    const std::pair<const char*, int> controls[] = {
        {"plot_ex_button", 4}, {"plot_sp_button", 5}, {"allButton", 5}, {"ManInEdit", 5}};
    for (const auto& [name, context] : controls) {
        QWidget* control = plotter.control(name);
        control->setFocus();
        // Focus can arrive with a delay, so the key is sent only after the control has it.
        QTRY_COMPARE(QApplication::focusWidget(), control);
        // Emptied per control, so that exactly one topic per key press can be checked.
        plotter.help.topics.clear();
        QTest::keyClick(control, Qt::Key_F1);
        QCOMPARE(plotter.help.topics.size(), std::size_t{1});
        QCOMPARE(plotter.help.topics[0].context, context);
        QCOMPARE(plotter.help.topics[0].helpFile, plotter.path("KORVANE.html"));
    }
}

void PlotterFormTest::plotExcelExportsARealRunThenFindsNoSpreadsheet() {
    // The real adapter, ngspice and automation; no spreadsheet server is installed.
    TempFolder folder;
    const std::string programDir = folder.path().string() + "/";
    // The copy turns the temporary folder into a complete program folder, so scripts, export and
    // settings stay out of the real one.
    QVERIFY(
        QFile::copy(KORVANE_PROGRAM_DIR "spice3", QString::fromStdString(programDir + "spice3")));
    // Stored before the form is built; otherwise the start would ask for the simulator.
    korvane::IniFile(programDir + "korvane.ini")
        .writeString("SpicePfad", "Pfad", programDir + "spice3");
    // The space in the name takes the quoted load line through the real simulator and not just
    // through a text comparison.
    const std::string rawfile = programDir + "runs/rc lowpass.out";
    QDir().mkpath(QString::fromStdString(programDir + "runs"));
    {
        korvane::testing::ChildProcess run(
            programDir + "spice3", {KORVANE_PROGRAM_DIR "examples/rc_lowpass.cir", "-b", "-r",
                                    rawfile, "-o", programDir + "runs/rc.log"});
        QTRY_VERIFY_WITH_TIMEOUT(!run.running(), 60000);
    }

    // The starter, the fakes and the automation are declared before the form, so they are
    // destroyed after it.
    korvane::SystemProgramStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;
    const std::unique_ptr<korvane::Automation> automation =
        korvane::systemAutomation(programDir + "automation/");
    // The first value is the path of the program itself, from which the form takes its folder. The
    // function at the end supplies the decimal separator, here a comma.
    TForm1 form(PlotterContext{
        programDir + "wendrak", {rawfile}, starter, dialogs, application, *automation, help, [] {
            return std::string(",");
        }});
    form.go();
    QVERIFY(dialogs.messages.empty());
    form.findChild<QCheckBox*>("CheckBox3")->setChecked(true);  // v(out)
    form.findChild<QCheckBox*>("CheckBox4")->setChecked(true);  // i(v1)
    // The export goes on in the background after the click returns, so the next line waits for its
    // end, as Plotter::click() does.
    form.findChild<QPushButton*>("plot_ex_button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.plotExcelRunning(), 60000);

    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QCOMPARE(dialogs.messages[0].text, std::string("Could not start Microsoft Excel !"));
    const std::string exportFile = programDir + "sp_plot.plt";
    // The simulator is a process of its own and may still be busy when the message about the
    // spreadsheet is there, so the export file gets time to appear.
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(exportFile), 60000);
    std::ifstream data(exportFile);
    std::string names;
    std::getline(data, names);
    // The scale comes first, although just the two variables were ticked and only those stand in
    // the exwrite line.
    QCOMPARE(names, std::string("time\tv(out)\ti(v1)"));
    std::string row;
    int rows = 0;
    int withComma = 0;
    while (std::getline(data, row)) {
        // Three columns have two tabs between them. The literal is a long because QCOMPARE wants
        // both sides to be of the same type.
        QCOMPARE(std::count(row.begin(), row.end(), '\t'), 2L);
        // Numbers are written as short as they read back exactly: "0" needs no separator.
        QVERIFY2(row.find('.') == std::string::npos, row.c_str());
        withComma += row.find(',') != std::string::npos ? 1 : 0;
        ++rows;
    }
    QVERIFY(rows > 100);
    // Whole numbers have no separator, so not each row needs a comma. More than half of them must
    // have one to show that the setting took effect.
    QVERIFY(withComma > rows / 2);
}

namespace {

// The kinds of path that name no plot file; none of them may block an open.
std::string makeNoPlotFile(const std::string& kind, const std::string& folder) {
    // The kind also serves as the file name, so its text appears in the path that the messages are
    // compared with.
    const std::string path = folder + kind;
    if (kind == "directory") {
        std::filesystem::create_directories(path);
    } else if (kind == "fifo") {
        ::mkfifo(path.c_str(), 0600);
    } else if (kind == "dangling link") {
        // The target is never created, so the link is there but leads nowhere.
        std::filesystem::create_symlink(folder + "nothing", path);
    } else if (kind == "endless device") {
        // Reading this device never reaches an end, so a form that took it for a plot file would
        // not come back from loading it. It needs no entry in the folder.
        return "/dev/zero";
    }
    return path;
}

// The descriptors this process holds open on these files. Only those: the toolkit and the
// threads of earlier cases open and close descriptors of their own at any time.
int openHandlesOn(const std::vector<std::string>& files) {
    int open = 0;
    // On Linux this folder has one link for each descriptor the process has open.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error code is needed because a descriptor can be closed between the listing and this
        // call; such an entry is skipped and doesn't end the test with an exception.
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        for (const std::string& file : files) {
            // The links show the resolved path, so the file's own path is resolved too, in case
            // the temporary folder lies behind a link. A file opened twice counts twice.
            open += !error && target == std::filesystem::weakly_canonical(file) ? 1 : 0;
        }
    }
    return open;
}

}  // namespace

void PlotterFormTest::thingsThatAreNoPlotFileLeadToThePlotFileDialog_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"directory", "fifo", "dangling link", "endless device"}) {
        QTest::newRow(kind) << kind;
    }
}

// On the command line such a path is treated like a missing file: no message, just the dialog.
void PlotterFormTest::thingsThatAreNoPlotFileLeadToThePlotFileDialog() {
    QFETCH(QString, kind);
    Plotter plotter;
    const std::string path = makeNoPlotFile(kind.toStdString(), plotter.programDir);
    TForm1& form = plotter.started({path});
    QCOMPARE(plotter.dialogs.openDialogs.size(), std::size_t{1});
    QVERIFY(plotter.dialogs.messages.empty());
    QVERIFY(form.closedByHandler());  // the dialog was cancelled
}

// Picked by hand, the same paths are reported as not found. Each kind gets a fresh Plotter, so the
// single message belongs to it.
void PlotterFormTest::thingsThatAreNoPlotFilePickedInTheDialogSayFileNotFound() {
    for (const char* kind : {"directory", "fifo", "dangling link", "endless device"}) {
        Plotter plotter;
        const std::string path = makeNoPlotFile(kind, plotter.programDir);
        plotter.dialogs.openAnswers = {path};
        plotter.started();
        QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});
        verifyMessage(plotter.dialogs, 0, MessageType::Error, "file " + path + " not found",
                      {MessageButton::Abort});
    }
}

void PlotterFormTest::unreadablePlotFileSaysCouldNotOpenSelectNewFile() {
    Plotter plotter;
    const std::string rawfile = plotter.rawfile("locked.out", 3, 3);
    // A user with full rights could still read the file, which is why the form has to run without
    // them below.
    std::filesystem::permissions(rawfile, std::filesystem::perms::none);
    plotter.dialogs.messageAnswers = {MessageButton::Abort};
    // The form runs in the child; its messages come back as the child's exit code.
    const int result =
        korvane::testing::runUnprivileged(plotter.folder.path(), [&plotter, &rawfile] {
            plotter.started({rawfile});
            const auto& messages = plotter.dialogs.messages;
            if (messages.size() != 1) {
                return 1;
            }
            const bool expected =
                messages[0].type == MessageType::Error &&
                messages[0].text == "Could not open locked.out,\r\rselect new file !" &&
                messages[0].buttons == kAbortRetry;
            return expected && plotter.form->closedByHandler() ? 0 : 2;
        });
    QVERIFY2(result == 0, ("1: not one message, 2: another message or the window stays; " +
                           korvane::testing::unprivilegedFailure(result))
                              .c_str());
}

void PlotterFormTest::pathsAndNamesOfAnyBytesAreKeptExactly() {
    Plotter plotter;
    // A folder tree that makes the path about 4000 bytes long, with a byte that is no UTF-8.
    std::string folder = plotter.programDir;
    // Each step adds 201 bytes, so the loop ends between 3800 and 4000 bytes. With the file name
    // the path stays below the 4096 bytes Linux allows, and each folder name below the usual limit
    // of 255.
    while (folder.size() < 3800) {
        folder += std::string(200, 'd') + "/";
    }
    std::filesystem::create_directories(folder);
    const std::string rawfile = folder + "run\xff.out";
    std::string text = rawfileText(3, 3);
    const std::string plain = "\t2\tv2\t";
    // Renames the third variable to bytes that are no UTF-8 either. The tabs around the name make
    // sure that this one line is replaced.
    text.replace(text.find(plain), plain.size(), "\t2\tv\xe9\xff\t");
    writeFile(rawfile, text);
    TForm1& form = plotter.started({rawfile});

    QVERIFY(plotter.dialogs.messages.empty());
    QCOMPARE(form.state().PlotFile, rawfile);
    QCOMPARE(plotter.setting("LastPlotFile", "File"), rawfile);
    // The row keeps the bytes as they were read. A detour through QString could have replaced
    // them, and the simulator would then not find the variable.
    QCOMPARE(form.state().VariableGrid.rows()[2].name, std::string("v\xe9\xff"));
    plotter.box(2)->setChecked(true);
    plotter.click("plot_sp_button");
    const std::string script = readFile(plotter.path("Wendrak_In.inp"));
    QVERIFY(script.find("load \"" + rawfile + "\"\r\n") != std::string::npos);
    // A blank follows each name in the plot line, also the last one when no command was typed.
    QVERIFY(script.find("plot v\xe9\xff \r\n") != std::string::npos);
}

void PlotterFormTest::plotFileHandlesAreClosedOnEveryPath() {
    Plotter plotter;
    const std::string good = plotter.rawfile("good.out", 3, 3);
    writeFile(plotter.path("bad.out"), "T\n");
    const std::vector<std::string> files{good, plotter.path("bad.out")};

    // Retry after a bad header, then a good file; then "new file" onto the bad one and Abort.
    plotter.dialogs.messageAnswers = {MessageButton::Retry, MessageButton::Abort};
    plotter.dialogs.openAnswers = {good, plotter.path("bad.out")};
    plotter.started({plotter.path("bad.out")});
    // By now the bad file has been rejected and the good one loaded, and neither may still be
    // open.
    QCOMPARE(openHandlesOn(files), 0);
    plotter.click("NeuFile");
    QVERIFY(plotter.form->closedByHandler());
    QCOMPARE(plotter.dialogs.messages.size(), std::size_t{2});
    QCOMPARE(openHandlesOn(files), 0);
}

namespace {

QStringList chooserEntries(const QComboBox* chooser) {
    QStringList entries;
    for (int i = 0; i < chooser->count(); ++i) {
        entries << chooser->itemText(i);
    }
    return entries;
}

// What a user's pick in the drop-down list does.
void choosePlot(QComboBox* chooser, int index) {
    // Setting the index from code doesn't emit activated(), which Qt keeps for a choice made by
    // the user. The signal is therefore sent by hand; without it the list of variables would stay
    // as it was.
    chooser->setCurrentIndex(index);
    emit chooser->activated(index);
}

// Gives just the names on the page that is shown, in box order, and so checks which boxes are
// enabled and what they say in one comparison.
QStringList enabledBoxTexts(const Plotter& plotter) {
    QStringList texts;
    for (int i = 0; i < 40; ++i) {
        if (plotter.box(i)->isEnabled()) {
            texts << plotter.box(i)->text();
        }
    }
    return texts;
}

}  // namespace

// The same deck runs in both forms, and the entries, the lists and the scripts have to come out
// alike.
void PlotterFormTest::plotChooserListsEveryPlotOfARealRun_data() {
    QTest::addColumn<korvane::testing::RawForm>("form");
    QTest::newRow("binary") << korvane::testing::RawForm::Binary;
    QTest::newRow("ascii") << korvane::testing::RawForm::Ascii;
}

void PlotterFormTest::plotChooserListsEveryPlotOfARealRun() {
    QFETCH(korvane::testing::RawForm, form);
    Plotter plotter;
    const std::string deck = plotter.path("three.cir");
    // Three analyses give one rawfile with three plots. The AC sweep takes 10 points per decade
    // from 1 to 10k, which is 4 * 10 + 1 = 41 points.
    writeFile(deck,
              "three analyses\nv1 in 0 dc 1 ac 1\nr1 in out 1k\nc1 out 0 1u\n.op\n"
              ".ac dec 10 1 10k\n.tran 10u 2m\n.end\n");
    const std::string rawfile = plotter.path("three.out");
    QCOMPARE(korvane::testing::runBatch(deck, rawfile, form), 0);

    TForm1& window = plotter.started({rawfile});
    auto* chooser = plotter.control<QComboBox>("PlotChooser");
    // The entries arrive while events are processed, so both the count and the end of the search
    // are waited for.
    QTRY_COMPARE(chooser->count(), 3);
    QTRY_VERIFY(window.state().Plots.complete());
    // In the order ngspice writes them, whatever the deck's order.
    const QStringList entries = chooserEntries(chooser);
    QCOMPARE(entries[0], QString("1: AC Analysis (4 variables, 41 points)"));
    QCOMPARE(entries[1], QString("2: Operating Point (3 variables, 1 point)"));
    // The simulator chooses its own time steps, so the number of points is left open.
    QVERIFY2(QRegularExpression("^3: Transient Analysis \\(4 variables, \\d+ points\\)$")
                 .match(entries[2])
                 .hasMatch(),
             qPrintable(entries[2]));
    QVERIFY(chooser->isEnabled());
    QCOMPARE(chooser->currentIndex(), 0);
    // The row of the chooser and the filter fits the window, nothing overlaps, and the list
    // shows its longest entry whole (with each entry whole in its tooltip).
    {
        QWidget* client = window.findChild<QWidget*>("ClientArea");
        // For a label the size its text needs is used, since the geometry it was given may be
        // smaller or larger than the words.
        const auto area = [](const QWidget* widget) {
            return qobject_cast<const QLabel*>(widget) != nullptr
                       ? QRect(widget->pos(), widget->sizeHint())
                       : widget->geometry();
        };
        const QWidget* row[] = {plotter.control("PlotLabel"), chooser,
                                plotter.control("FilterLabel"), plotter.control("FilterEdit")};
        for (std::size_t i = 0; i < std::size(row); ++i) {
            QVERIFY2(client->rect().contains(area(row[i])), qPrintable(row[i]->objectName()));
            // Starting at i + 1 compares each pair once and no widget with itself.
            for (std::size_t j = i + 1; j < std::size(row); ++j) {
                QVERIFY2(!area(row[i]).intersects(area(row[j])),
                         qPrintable(row[i]->objectName() + " " + row[j]->objectName()));
            }
        }
        // The widest entry in pixels, measured in the font of the drop-down list, as that list is
        // what has to hold it.
        int longest = 0;
        for (int i = 0; i < chooser->count(); ++i) {
            longest = std::max(
                longest, chooser->view()->fontMetrics().horizontalAdvance(chooser->itemText(i)));
            QCOMPARE(chooser->itemData(i, Qt::ToolTipRole).toString(), chooser->itemText(i));
        }
        QVERIFY2(chooser->view()->minimumWidth() >= longest,
                 qPrintable(QString("%1 < %2").arg(chooser->view()->minimumWidth()).arg(longest)));
        // The closed box shows each entry whole, or cut visibly with the whole entry in its
        // tooltip.
        auto* eliding = qobject_cast<korvane::ElidingComboBox*>(chooser);
        QVERIFY(eliding != nullptr);
        // Only the index is set, without activated(), so the shown text changes while the chosen
        // plot stays the first. The character looked for is the ellipsis.
        for (int i = 0; i < chooser->count(); ++i) {
            chooser->setCurrentIndex(i);
            const QString shown = eliding->shownText();
            QVERIFY2(shown == chooser->itemText(i) || shown.endsWith(QChar(0x2026)),
                     qPrintable(shown));
            if (shown != chooser->itemText(i)) {
                QVERIFY(eliding->shownToolTip().startsWith(chooser->itemText(i)));
            }
        }
        chooser->setCurrentIndex(0);
        // An entry longer than any box is cut visibly, and whole in the tooltip.
        chooser->addItem(QString(200, 'x'));
        chooser->setCurrentIndex(chooser->count() - 1);
        QVERIFY(eliding->shownText().endsWith(QChar(0x2026)));
        // The tooltip has the whole entry first, then a blank line and the tip the chooser has
        // anyway.
        QCOMPARE(eliding->shownToolTip(), QString(200, 'x') + "\n\n" + chooser->toolTip());
        // The trial entry has to go before the picks below, which work on the three real plots.
        chooser->removeItem(chooser->count() - 1);
        chooser->setCurrentIndex(0);
        // The window keeps a margin around its controls.
        window.layout()->activate();
        QVERIFY(client->geometry().left() > 0);
        // right() is the last column inside the area and the window's last one is width() - 1, so
        // at least one column must be left between them.
        QVERIFY(client->geometry().right() < window.width() - 1);
    }
    // The first plot, as the header lists it, is shown at start.
    QCOMPARE(enabledBoxTexts(plotter), (QStringList{"frequency", "v(in)", "v(out)", "i(v1)"}));

    choosePlot(chooser, 2);
    // The index counts from 0, while the script below speaks of plot 3.
    QCOMPARE(window.state().Plots.chosen(), std::size_t{2});
    QCOMPARE(enabledBoxTexts(plotter), (QStringList{"time", "v(in)", "v(out)", "i(v1)"}));
    QVERIFY(plotter.box(0)->isChecked());
    plotter.box(2)->setChecked(true);
    plotter.click("plot_sp_button");
    QVERIFY(plotter.dialogs.messages.empty());
    // The line with the plot's number stands where the script for a first plot has an empty line.
    QCOMPARE(readFile(plotter.path("Wendrak_In.inp")),
             "Plot Output\r\n\r\n.control \r\n* rawfile plot 3\r\nload \"" + rawfile +
                 "\"\r\nplot v(out) \r\n\r\n\r\n.endc\r\n");

    choosePlot(chooser, 1);
    // An operating point has no scale, so the list starts with a voltage.
    QCOMPARE(enabledBoxTexts(plotter), (QStringList{"v(in)", "v(out)", "i(v1)"}));

    // Back to the first: its own list again, and a script without a plot line.
    choosePlot(chooser, 0);
    QCOMPARE(enabledBoxTexts(plotter), (QStringList{"frequency", "v(in)", "v(out)", "i(v1)"}));
    // The scale by itself wouldn't be plotted, so a variable is ticked to get a script written at
    // all.
    plotter.box(1)->setChecked(true);
    plotter.click("plot_sp_button");
    QVERIFY(readFile(plotter.path("Wendrak_In.inp")).find("rawfile plot") == std::string::npos);
}

void PlotterFormTest::filterFindsAVariableAmongThousands() {
    Plotter plotter;
    const std::string rawfile = plotter.rawfile("chip.out", 1500, 1500);  // time, v1 ... v1499
    TForm1& form = plotter.started({rawfile});
    QCOMPARE(plotter.dialogs.messages.size(), std::size_t{1});  // only 1000 will be used
    plotter.dialogs.messages.clear();
    auto* filter = plotter.control<QLineEdit>("FilterEdit");

    QTest::keyClicks(filter, "V74");  // letter case ignored; a match in the middle of the list
    QCOMPARE(enabledBoxTexts(plotter), (QStringList{"v74", "v740", "v741", "v742", "v743", "v744",
                                                    "v745", "v746", "v747", "v748", "v749"}));
    // Eleven matches fit on one page, so paging is switched off while this filter holds.
    QVERIFY(plotter.control("NextButton")->isHidden());
    // The tick belongs to v740 and not to box 1. It has to last while other filters are typed and
    // show up in the script at the end.
    plotter.box(1)->setChecked(true);  // v740

    filter->clear();
    QTest::keyClicks(filter, "v9");  // 111 names over three pages
    // The names are v9, v90 to v99 and v900 to v999, so 1 + 10 + 100 = 111, and 111 / 40 + 1 = 3
    // pages.
    QCOMPARE(form.state().VariableGrid.pageCount(), 3);
    QVERIFY(plotter.control("NextButton")->isVisible() || !form.isVisible());
    QCOMPARE(plotter.box(0)->text(), QString("v9"));
    plotter.click("NextButton");
    // Page 1 takes v9, v90 to v99 and v900 to v928, which makes 40, so page 2 begins with v929.
    QCOMPARE(plotter.box(0)->text(), QString("v929"));
    plotter.click("allButton");  // ticks what the page shows, nothing else
    plotter.click("PrevButton");
    QVERIFY(!plotter.box(0)->isChecked());

    // Typed behind the text that is already there, so the filter becomes "v9zz" and matches
    // nothing.
    QTest::keyClicks(filter, "zz");
    QCOMPARE(enabledBoxTexts(plotter), QStringList{});
    filter->clear();
    QCOMPARE(form.state().VariableGrid.pageCount(), 38);  // by the 1500 declared, as before
    QCOMPARE(plotter.box(0)->text(), QString("time"));

    // Every ticked variable is plotted, shown or not, in row order.
    plotter.click("plot_sp_button");
    std::string expected = "plot v740 ";
    // The forty names of page 2, v929 to v968. "all" ticked the commands box too, but its edit is
    // empty and adds nothing to the line.
    for (int v = 929; v <= 968; ++v) {
        expected += "v" + std::to_string(v) + " ";
    }
    QVERIFY2(readFile(plotter.path("Wendrak_In.inp")).find("\r\n" + expected + "\r\n") !=
                 std::string::npos,
             readFile(plotter.path("Wendrak_In.inp")).c_str());
}

void PlotterFormTest::largeAsciiFileShowsItsFirstPageWhileItsPlotsAreFound() {
    Plotter plotter;
    const std::string rawfile = plotter.path("large.raw");
    {
        std::ofstream out(rawfile, std::ios::binary);
        const auto header = [](const char* name, long points) {
            return std::string("Title: large\nDate: d\nPlotname: ") + name +
                   "\nFlags: real\nNo. Variables: 2\nNo. Points: " + std::to_string(points) +
                   "\nVariables:\n\t0\ttime\ttime\n\t1\tv(big)\tvoltage\nValues:\n";
        };
        out << header("First", 1) << "0\t0\n\t1\n";
        // Several hundred MiB that a walk must read through to find the third plot.
        const std::string point = "0\t1.250000000000000e-03\n\t-2.5e-01\n";
        std::string block;
        // Whole points are added until one MiB is passed, so a block never ends inside a point.
        while (block.size() < (1U << 20)) {
            block += point;
        }
        // The division has no remainder, as the block consists of whole copies. The declared count
        // and the data written therefore agree.
        const long pointsPerBlock = static_cast<long>(block.size() / point.size());
        const int blocks = 300;
        out << header("Long", pointsPerBlock * blocks);
        for (int i = 0; i < blocks; ++i) {
            out << block;
        }
        out << header("Last", 1) << "0\t0\n\t1\n";
    }
    TForm1& form = plotter.started({rawfile});
    // The first page is there before the walk has got far.
    QCOMPARE(enabledBoxTexts(plotter), (QStringList{"time", "v(big)"}));
    auto* chooser = plotter.control<QComboBox>("PlotChooser");
    // One entry is there while the search is still inside the long plot, and the chooser stays
    // disabled during this time.
    QTRY_COMPARE(chooser->count(), 1);
    QVERIFY(!form.state().Plots.complete());
    QVERIFY(form.plotWalkRunning());
    QVERIFY(!chooser->isEnabled());
    // Closing stops the walk: the last plot is never reached.
    form.close();
    // Asked directly after close(), without a wait: the search must have ended by the time close()
    // returns.
    QVERIFY(!form.plotWalkRunning());
    QVERIFY(form.state().Plots.size() < 3);
    // Processes events for a moment, so that a result still on its way would be delivered and
    // counted. None may arrive after closing.
    QTest::qWait(50);
    QVERIFY(form.state().Plots.size() < 3);
    QVERIFY(!form.state().Plots.complete());
}

void PlotterFormTest::otherSimulatorsRawfilesListTheirVariables_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    // The plot chooser's entries: each plot, then each group of plots of one kind.
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("lastEntry");
    // The length is passed along because UTF-16 text is full of zero bytes; built from the bare
    // pointer, the array would end at the first of them.
    const auto bytes = [](const std::string& text) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    };
    QTest::newRow("LTspice UTF-16 binary")
        << bytes(korvane::testing::ltspiceTransientRawfile())
        << QStringList{"time", "V(n001)", "I(L1)"} << 1
        << QStringLiteral("1: Transient Analysis (3 variables, 2 points)");
    // Two plots of the same kind give three entries: each plot by itself, then both together.
    QTest::newRow("Xyce plots joined without line ends")
        << bytes(korvane::testing::xyceStepsRawfile()) << QStringList{"TIME", "V(1)"} << 3
        << QStringLiteral("plots 1\u20132 together: Step 1 (2 variables)");
}

void PlotterFormTest::otherSimulatorsRawfilesListTheirVariables() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(int, entries);
    QFETCH(QString, lastEntry);
    Plotter plotter;
    const std::string rawfile = plotter.path("other.raw");
    writeFile(rawfile, bytes.toStdString());
    TForm1& form = plotter.started({rawfile});
    // The description can be evaluated even when the check succeeds, so the first message is read
    // only if there is one.
    QVERIFY2(plotter.dialogs.messages.empty(),
             plotter.dialogs.messages.empty() ? "" : plotter.dialogs.messages[0].text.c_str());
    QCOMPARE(enabledBoxTexts(plotter), names);
    // The group entry needs the plots it is made of, so the entries are counted after the search
    // has ended.
    QTRY_VERIFY(form.state().Plots.complete());
    auto* chooser = plotter.control<QComboBox>("PlotChooser");
    QCOMPARE(chooser->count(), entries);
    QCOMPARE(chooser->itemText(entries - 1), lastEntry);
    QCOMPARE(plotter.setting("LastPlotFile", "File"), rawfile);
}

// A simulator writes its rawfile point by point with a count of 0, and puts the count in at
// the end: the chooser lists the points there are so far and follows the file.
void PlotterFormTest::aRawfileStillBeingWrittenIsListedAsFarAsItGoes() {
    using korvane::testing::doubles;
    Plotter plotter;
    const std::string rawfile = plotter.path("growing.out");
    // The count is padded to six characters, so that the final number can later be put in its
    // place without moving the data.
    const auto header = [](const std::string& count) {
        return "Title: t\nDate: d\nPlotname: Transient Analysis\nFlags: real\n"
               "No. Variables: 2\nNo. Points: " +
               count + "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\nBinary:\n";
    };
    // Two points of two doubles are 32 bytes. The line below adds 8 more, and 40 bytes hold two
    // whole points of 16, which is why the chooser says 2.
    const std::string data = doubles({0.0, 1.0, 1e-3, 2.0});
    writeFile(rawfile, header("0     ") + data + doubles({2e-3}));  // and half a point
    // Held open for writing as the simulator holds it: this file is read all the same.
    std::ofstream writer(rawfile, std::ios::binary | std::ios::app);
    TForm1& form = plotter.started({rawfile});
    QVERIFY2(plotter.dialogs.messages.empty(),
             plotter.dialogs.messages.empty() ? "" : plotter.dialogs.messages[0].text.c_str());
    QCOMPARE(enabledBoxTexts(plotter), (QStringList{"time", "v(a)"}));
    auto* chooser = plotter.control<QComboBox>("PlotChooser");
    QTRY_COMPARE(chooser->itemText(0),
                 QString("1: Transient Analysis (2 variables, 2 points so far)"));

    std::string more = doubles({1.0});  // the rest of the half point
    // The value above completes the third point, number 2. Numbers 3 to 11999 follow, which are
    // 11997 more, so the file then holds 12000 points.
    for (int i = 3; i < 12'000; ++i) {
        more += doubles({i * 1e-3, 1.0});
    }
    // Without the flush part of the data would stay in the stream's buffer, and the chooser
    // couldn't reach the expected count.
    writer << more << std::flush;
    QTRY_COMPARE_WITH_TIMEOUT(chooser->itemText(0),
                              QString("1: Transient Analysis (2 variables, 12 k points so far)"),
                              10'000);
    QVERIFY(form.state().Plots.growing());

    // The run ends: the count is put in at the end, in place; the file keeps its size.
    writer.close();
    {
        // Opened for reading and writing, because a plain output stream would empty the file.
        std::fstream out(rawfile, std::ios::binary | std::ios::in | std::ios::out);
        // The header is built again to find where the count stands; the digit with its five blanks
        // occurs nowhere earlier in it.
        out.seekp(static_cast<std::streamoff>(header("0     ").find("0     ")));
        // Six characters replace six, so the size stays the same and the form has to notice the
        // change by something other than growth.
        out << "12000 ";
    }
    // The exact number and the missing "so far" show that the header was read again.
    QTRY_COMPARE_WITH_TIMEOUT(chooser->itemText(0),
                              QString("1: Transient Analysis (2 variables, 12000 points)"), 10'000);
    QVERIFY(!form.state().Plots.growing());
    QCOMPARE(chooser->count(), 1);
}

// The include after it brings in the code moc generates for the test class, which is needed here
// because a class with Q_OBJECT is defined in a source file.
KORVANE_QTEST_MAIN(PlotterFormTest)
#include "plotter_form_test.moc"
