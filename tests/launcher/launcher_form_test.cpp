/*
 * Drives the launcher's window through its real widgets and checks what it starts, asks, stores
 * and shows. Most tests build a Launcher, whose fakes record program starts, dialogs and help
 * calls, and whose clock and simulated time the test sets. They create the form, let start-up run
 * through go() or by showing it, click, and then read the records, the form's state and
 * korvane.ini. A recorded batch run ends when the test calls end() on its watch; the status line
 * learns of that at the next refresh(). Other tests use SystemProgramStarter, some of them with
 * real ngspice runs.
 */
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <QDialog>
#include <QDir>
#include <QFile>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>

#include "gui/eliding_label.h"
#include "gui/qt_help_viewer.h"
#include "launcher/main_form.h"
#include "launcher/transient_probe.h"
#include "rawfile/rawfile_reader.h"
#include "shared/ini_file.h"
#include "support/proc_info.h"
#include "support/qt_test_main.h"
#include "support/recording_fakes.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

using korvane::LauncherContext;
using korvane::MessageButton;
using korvane::MessageType;
using korvane::TForm1;
using korvane::testing::readFile;
using korvane::testing::RecordingApplication;
using korvane::testing::RecordingDialogs;
using korvane::testing::RecordingHelp;
using korvane::testing::RecordingStarter;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

namespace {

// What a batch start says when the simulator is gone; an interactive start names the simulator's
// path instead. The lines are parted by a bare carriage return, which the comparison with the
// recorded text includes.
const std::string kSimulatorNotFound = "Spice3.exe not found !\rPlease correct korvane.ini !";

// A program folder of its own for each test, with the launcher's settings file in it.
struct Launcher {
    // Declared before the form and the fakes, so it is destroyed after them: members go in reverse
    // order, and the files outlast the form that works on them.
    TempFolder folder;
    // Ends in a slash, so path() can append a name directly, and tests can compare it with the
    // folders the form reports, which end in one too.
    std::string programDir;
    RecordingStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;
    // The editor found, then the names that were looked for. The form asks for it through a
    // function that returns the present value, so a test may change it after start-up; an empty
    // first part means that no editor was found.
    korvane::TextEditorChoice editor{"test-editor", {"test-editor"}};
    // Handed over while the form is made, so a test that wants relative paths resolved has to set
    // it before create() or started().
    std::string workingDirectory;
    // The status line's clock, moved on by the test, and the simulated time the rawfile
    // shows it.
    std::chrono::steady_clock::time_point now{};
    // Without a value the rawfile shows no time yet, which the status line of a transient run
    // gives as "0 s" and 0 %.
    std::optional<double> simulatedTime;
    // The number of points the rawfile is said to hold, which the status line tells once a run has
    // been stopped.
    std::uint64_t points = 0;
    // Looks run off the window's thread.
    std::atomic<int> probes = 0;
    // Last among the members, so it is destroyed first, while the fakes it works with still exist.
    std::unique_ptr<TForm1> form;

    // Relies on `folder` being declared before `programDir`: members are initialized in the order
    // of their declaration, whatever the list says.
    Launcher() : programDir(folder.path().string() + "/") {}

    std::string path(const std::string& name) const { return programDir + name; }
    std::string settingsPath() const { return path("korvane.ini"); }
    // Opens the file anew at each call, so a test sees what has really been stored and not what
    // the form holds in memory.
    std::string setting(const char* section, const char* key) const {
        return korvane::IniFile(settingsPath()).readString(section, key);
    }
    // Start-up takes a simulator of this name beside the program without asking. With the
    // recording starter the script isn't run; that it exists is enough.
    void putSimulatorBeside() { writeFile(path("spice3"), "#!/bin/sh\n"); }
    // Makes the missing folders on the way and returns the full path. The deck has no .tran line,
    // so a run of it shows its time alone, without a share simulated.
    std::string makeDeck(const std::string& relative) {
        const std::string deck = path(relative);
        std::filesystem::create_directories(std::filesystem::path(deck).parent_path());
        writeFile(deck, "deck\n.end\n");
        return deck;
    }
    // Makes the window without running start-up, so a test can look at it untouched or show it,
    // which runs start-up too. The fakes stay the launcher's own: what the form does with them can
    // be read there afterwards.
    TForm1& create(std::vector<std::string> arguments = {}) {
        form = std::make_unique<TForm1>(LauncherContext{
            path("korvane"), std::move(arguments), starter, dialogs, application, help,
            [this] { return editor; }, workingDirectory, [this] { return now; },
            [this](const std::string&) {
                // Takes the place of reading a rawfile: it counts the look and answers with the
                // values the test has set at that moment. The path isn't used, so the answer is
                // the same for any deck.
                return [this](const std::atomic<bool>*) {
                    ++probes;
                    return korvane::launcher::RawfileSeen{simulatedTime, points};
                };
            }});
        return *form;
    }
    // Calls go() directly, so start-up is done on return and the window need not be shown. Dialogs
    // that start-up opens take their answers from `dialogs`, so these must be set before.
    TForm1& started(std::vector<std::string> arguments = {}) {
        create(std::move(arguments)).go();
        return *form;
    }
    QLineEdit* edit1() const { return form->findChild<QLineEdit*>("Edit1"); }
    // Clicks as a user would, through the mouse, so a disabled button would do nothing. A wrong
    // name fails the running test with the name as the message; QVERIFY2 then returns from this
    // helper, not from the test that called it.
    void click(const char* button) const {
        auto* widget = form->findChild<QPushButton*>(button);
        QVERIFY2(widget != nullptr, button);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
};

// Demands exactly one message since the records were last cleared, so a test whose earlier steps
// may have shown one clears them first. Errors carry the Abort button alone; warnings have Ok and
// are checked by their tests themselves.
void verifySingleError(const RecordingDialogs& dialogs, const std::string& text) {
    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QCOMPARE(dialogs.messages[0].type, MessageType::Error);
    QCOMPARE(dialogs.messages[0].text, text);
    QCOMPARE(dialogs.messages[0].buttons, std::vector<MessageButton>{MessageButton::Abort});
}

}  // namespace

// Qt Test calls the private slots one by one; a slot whose name ends in _data gives the rows for
// the slot of the same name without it. Tests make their launcher and folder anew, so they don't
// depend on each other's files or records. The variables of the process are the exception: a test
// that changes the current folder or the environment has to limit that itself.
class LauncherFormTest : public QObject {
    Q_OBJECT

  private slots:
    void windowShowsEveryControlWhereItBelongs();
    void controlsFollowTheTabOrder();

    void firstStartTakesTheSimulatorBesideTheProgramWithoutAsking();
    void storedSimulatorWithOtherLetterCaseAsksInProgramDir();
    void cancelledSimulatorDialogEndsWithoutWritingOrStarting();
    void chosenSimulatorIsStoredWhateverItsName();
    void storedSimulatorThatPassesIsNotWrittenAgain();
    void unwritableSettingsAtStartUpAreReportedAndStartUpStops();
    void argumentsAreJoinedIntoTheDeckAndRunAtOnce();
    void relativePathsMeanTheFolderTheLauncherWasStartedIn();
    void storedLastDeckIsShownAndNothingStarts();
    void noStoredDeckAndCancelledDialogLeavesEverythingEmpty();
    void showingTheWindowRunsStartUpOnce();

    void batchRunStartsTheSimulatorWithOneArgumentPerPath();
    void batchRunOfADeckWithoutDirectory();
    void missingDeckIsReportedAndNothingIsStartedOrStored_data();
    void missingDeckIsReportedAndNothingIsStartedOrStored();
    void simulatorNotFoundEndsTheLauncherAfterStoringTheDeck();
    void unwritableSettingsStopTheBatchRunBeforeTheSimulator();
    void interactiveStartPassesTheDeckAloneAndSetsBaseName();
    void interactiveStartWithSimulatorMissingNamesItsPath();
    void runThatCannotWriteItsResultsSaysSoAndDoesNotStart();
    void firstStartOnASharedProgramFolderOffersTheUsersCopyOfTheExamples();

    void newFileRunsTheChosenDeckInBatchMode();
    void newFileOfAMissingNameKeepsItForTheNextBatchRun();
    void cancelledNewFileChangesNothing();
    void newFileTurnsEveryErrorIntoItsOwnMessage();

    void viewersOpenTheResultInTheEditor_data();
    void viewersOpenTheResultInTheEditor();
    void plotHandsTheRawfileToThePlotter();
    void plotUsesTheLastBaseNameUntilAViewerRecomputesIt();
    void plotRightAfterStartUpComputesTheBaseName();
    void missingPlotterIsWarnedAboutAndTheLauncherGoesOn();
    void editInputOpensTheChosenDeckWithoutChangingIt();
    void withoutATextEditorTheUserIsToldWhatWasLookedFor_data();
    void withoutATextEditorTheUserIsToldWhatWasLookedFor();
    void viewOutputStartsTheEditorFoundOnPathOrSaysThereIsNone_data();
    void viewOutputStartsTheEditorFoundOnPathOrSaysThereIsNone();
    void menuItemsRunTheHandlersOfTheirControls_data();
    void menuItemsRunTheHandlersOfTheirControls();
    void menuBarHoldsEveryItemInOrder();
    void helpShowsTheWindowsTopicAndF1TheFocusedControls();
    void aboutBoxIsMadeAnewForEachShowing();
    void helpWindowShowsTheTopicAskedFor();
    void plotStartsTheRealPlotterOnTheRawfileOfARealRun();

    void aDirectoryIsNoDeck();
    void blanksAndQuotesInTheDeckPathArriveWhole();
    void brokenSimulatorsGiveNoFalseNotFound_data();
    void brokenSimulatorsGiveNoFalseNotFound();

    void typingUpdatesInputFileAndDirectoryButNotBaseName();

    void statusLineFollowsABatchRunToItsEnd();
    void statusLineShowsAFailedRunAndItsFirstError();
    void statusLineOfADeckWithoutTransientShowsTimeOnly();
    void laterStartsReplaceWhatTheStatusLineShows();
    void plotDuringARunStartsThePlotterOnTheGrowingRawfile();
    void stopEndsTheRunAndSaysWhatTheFileHolds();
    void aLongStatusIsCutVisiblyWithTheWholeTextInItsTooltip();
    void statusLineOfRealRuns();
    void aSecondStartOfARunningDeckAsksWhetherToStopTheFirst();
    void endClosesTheWindowWithoutWriting();
};

// Holds the window to fixed pixels: sizes, places, texts, hints and help numbers. The form is made
// but start-up isn't run, so the dialogs and the edit field still have the values they were built
// with.
void LauncherFormTest::windowShowsEveryControlWhereItBelongs() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.create();

    QCOMPARE(form.windowTitle(), QString("   Korvane    1.6                        "));
    QCOMPARE(form.centralWidget()->size(), QSize(434, 146));
    // Works out the layout at once; otherwise the size limits compared next could still be those
    // from before the menu and status bars were counted in.
    form.layout()->activate();
    QCOMPARE(form.minimumSize(), form.maximumSize());  // not resizable
    QCOMPARE(form.font().family(), QString("Arial"));
    QCOMPARE(form.font().pixelSize(), 13);
    QCOMPARE(form.pos(), QPoint(298, 144));

    // One row for each control of the window's body. The geometry is x, y, width and height; the
    // caption is compared for push buttons alone, so the edit field's empty one isn't looked at.
    struct Expected {
        const char* name;
        QRect geometry;
        const char* caption;
        const char* hint;
        int helpContext;
    };
    // The buttons stand in two rows at y 62 and 104, in columns 104 pixels apart: 16, 120, 224 and
    // 328. The help numbers are the ones the F1 test expects, and there is no control with number
    // 5 or 10.
    const Expected controls[] = {
        {"Edit1", {8, 15, 417, 24}, "", "Startdatei, manuelle Eingabe möglich", 1},
        {"BatchButton", {16, 62, 81, 25}, "Start batch", "start SPICE3 in batch mode", 2},
        {"NeuDatButton", {120, 62, 81, 25}, "New file", "select new input file", 3},
        {"PlotButton", {224, 62, 81, 25}, "Plot", "plot output file", 11},
        {"PlotEnd_Button", {328, 62, 81, 25}, "End", "quit Korvane", 4},
        {"Interaktiv_Button",
         {16, 104, 81, 25},
         "Start interact.",
         "start Spice3f5 in interactive mode",
         6},
        {"EditButton", {120, 104, 81, 25}, "Edit input", "edit the displayed input file", 7},
        {"AusButton", {224, 104, 81, 25}, "View output", "view output file", 8},
        {"Log_Button", {328, 104, 81, 25}, "View *.log", "view log file", 9},
    };
    for (const Expected& expected : controls) {
        auto* widget = form.findChild<QWidget*>(expected.name);
        QVERIFY2(widget != nullptr, expected.name);
        QCOMPARE(widget->geometry(), expected.geometry);
        // The edit field's hint has an umlaut, written in this file as UTF-8, so it is decoded as
        // such before the comparison.
        QCOMPARE(widget->toolTip(), QString::fromUtf8(expected.hint));
        QCOMPARE(widget->property("helpContext").toInt(), expected.helpContext);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), QString(expected.caption));
        }
    }
    // The frames are drawn round the controls. Bevel1 starts at y 48 and is 97 high, so it ends at
    // 145, inside the body's 146 pixels; the two rows of buttons, the lower one ending at 129, lie
    // within it.
    const std::pair<const char*, QRect> bevels[] = {
        {"Bevel3", {0, 0, 433, 2}}, {"Bevel2", {0, 8, 433, 37}}, {"Bevel1", {0, 48, 433, 97}}};
    for (const auto& [name, geometry] : bevels) {
        auto* bevel = form.findChild<QFrame*>(name);
        QVERIFY2(bevel != nullptr, name);
        QCOMPARE(bevel->geometry(), geometry);
    }
    QCOMPARE(form.Memo1(), std::vector<std::string>{"Memo1"});
    QCOMPARE(form.OpenDialog1().title, std::string("Start"));
    QCOMPARE(form.OpenDialog1().filter,
             std::string("SPICE input (*.cir, *.sp)|*.cir; *.sp|all (*.*)|*.*"));
    // The values before start-up. Later the handlers set title and folder for each use, as the
    // tests of the dialogs show.
    QCOMPARE(form.OpenDialog1().initialDir, std::string("."));
    QCOMPARE(form.OpenDialog2().fileName, std::string("spice3"));

    // A picture of the window for people to look at; start-up is not run for it.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    // Succeeds too where the folder is already there, so repeated runs need no cleaning up.
    QDir().mkpath(KORVANE_SCREENSHOT_DIR);
    QVERIFY(form.grab().save(KORVANE_SCREENSHOT_DIR "/launcher.png"));
}

// Compares the order by following the focus chain and not by pressing Tab, so the window needs
// neither to be shown nor to be active.
void LauncherFormTest::controlsFollowTheTabOrder() {
    Launcher launcher;
    TForm1& form = launcher.create();
    const char* order[] = {"Edit1",        "BatchButton",    "Interaktiv_Button",
                           "NeuDatButton", "PlotEnd_Button", "PlotButton",
                           "EditButton",   "AusButton",      "Log_Button"};
    // Nine controls give eight steps; the last has no successor in the list, so the bound keeps
    // order[i + 1] inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        // The next control that Tab would reach; frames take no focus.
        QWidget* next = form.findChild<QWidget*>(order[i])->nextInFocusChain();
        // The chain is a ring through all widgets of the window, frames and labels included. The
        // loop ends because the controls themselves take the Tab key, so at least one widget in
        // the ring stops it.
        while ((next->focusPolicy() & Qt::TabFocus) == 0) {
            next = next->nextInFocusChain();
        }
        QCOMPARE(next->objectName(), QString(order[i + 1]));
    }
}

// With an empty folder but for the simulator, start-up finds it, stores its path and goes on to
// ask for a deck. No answer is prepared for that dialog, which the recording dialogs treat as
// cancelled, so nothing is started.
void LauncherFormTest::firstStartTakesTheSimulatorBesideTheProgramWithoutAsking() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.started();

    QCOMPARE(form.state().ProgramDir, launcher.programDir);
    QCOMPARE(form.state().SpicePath, launcher.path("spice3"));
    QCOMPARE(launcher.setting("SpicePfad", "Pfad"), launcher.path("spice3"));
    // The simulator dialog is made ready although it isn't shown: its title and folder are set,
    // but the record below holds the new-file dialog alone.
    QCOMPARE(form.OpenDialog2().title, std::string("Search for Spice3.exe"));
    QCOMPARE(form.OpenDialog2().initialDir, launcher.programDir);
    // No deck stored: only the new-file dialog was shown.
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.openDialogs[0].title,
             std::string("Start SPICE3 with new input file"));
    QCOMPARE(launcher.dialogs.openDialogs[0].initialDir, launcher.programDir);
    QVERIFY(launcher.starter.starts.empty());
}

// The stored file exists, but its name is SPICE3 and not spice3. Letter case counts here, so the
// path doesn't pass and the user is asked, with the program folder and the expected name offered.
void LauncherFormTest::storedSimulatorWithOtherLetterCaseAsksInProgramDir() {
    Launcher launcher;
    writeFile(launcher.path("SPICE3"), "#!/bin/sh\n");
    writeFile(launcher.settingsPath(), "[SpicePfad]\r\nPfad=" + launcher.path("SPICE3") + "\r\n");
    // An answer without a value stands for Cancel.
    launcher.dialogs.openAnswers = {std::nullopt};
    launcher.started();

    QVERIFY(!launcher.dialogs.openDialogs.empty());
    const korvane::OpenDialog& shown = launcher.dialogs.openDialogs[0];
    QCOMPARE(shown.title, std::string("Search for Spice3.exe"));
    QCOMPARE(shown.initialDir, launcher.programDir);
    QCOMPARE(shown.fileName, std::string("spice3"));
}

// Without a simulator the launcher can do nothing: it asks to be ended once and leaves the rest of
// start-up undone. That is why the deck given as an argument, though it exists, reaches neither
// the edit field nor the state.
void LauncherFormTest::cancelledSimulatorDialogEndsWithoutWritingOrStarting() {
    Launcher launcher;
    const std::string settings = "[SpicePfad]\r\nPfad=/nowhere/spice3\r\n";
    writeFile(launcher.settingsPath(), settings);
    const std::string deck = launcher.makeDeck("amp.cir");
    launcher.dialogs.openAnswers = {std::nullopt};
    TForm1& form = launcher.started({deck});

    QCOMPARE(launcher.application.terminateRequests, 1);
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    QVERIFY(launcher.starter.starts.empty());
    // The whole file is compared, so even a rewrite with the same values in another layout would
    // be noticed.
    QCOMPARE(readFile(launcher.settingsPath()), settings);
    QCOMPARE(launcher.edit1()->text(), QString());
    QVERIFY(form.state().InputFile.empty());
}

// The user's choice is taken as it is. The chosen file is called neither spice3 nor does it exist
// in the folder, and still it is stored and the launcher goes on.
void LauncherFormTest::chosenSimulatorIsStoredWhateverItsName() {
    Launcher launcher;
    const std::string chosen = launcher.path("elsewhere/ngspice-wrapper");
    // Answers are used in the order of the dialogs: first the one for the simulator, then the one
    // for a new deck, which is cancelled.
    launcher.dialogs.openAnswers = {chosen, std::nullopt};
    TForm1& form = launcher.started();

    QCOMPARE(form.state().SpicePath, chosen);
    QCOMPARE(launcher.setting("SpicePfad", "Pfad"), chosen);
    QCOMPARE(launcher.application.terminateRequests, 0);
}

// A path that passes is read and left alone. The simulator lies in a folder of its own, so the
// stored path is really used and not replaced by one beside the program.
void LauncherFormTest::storedSimulatorThatPassesIsNotWrittenAgain() {
    Launcher launcher;
    const std::string simulator = launcher.path("sim/spice3");
    std::filesystem::create_directories(launcher.path("sim"));
    writeFile(simulator, "#!/bin/sh\n");
    const std::string deck = launcher.makeDeck("decks/amp.cir");
    // Blanks and odd spacing a person may have typed; the file must stay as it is.
    const std::string settings = "[spicepfad]\r\n pfad = " + simulator +
                                 "\r\n[LastFile]\r\nFile=" + deck + "\r\n[Other]\r\nkey=value\r\n";
    // The section name is in small letters and the key has blanks round it, yet the value is
    // found. The unknown section [Other] must survive as well, which the comparison of the whole
    // file shows.
    writeFile(launcher.settingsPath(), settings);
    TForm1& form = launcher.started();

    QCOMPARE(form.state().SpicePath, simulator);
    QCOMPARE(readFile(launcher.settingsPath()), settings);
    QVERIFY(launcher.dialogs.openDialogs.empty());
}

// Start-up finds the simulator beside the program and wants to store its path, which fails. The
// failure goes to the error reports under the program's title, not to the message boxes.
void LauncherFormTest::unwritableSettingsAtStartUpAreReportedAndStartUpStops() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    // A folder in the settings file's place cannot be replaced, for root neither.
    QVERIFY(QDir().mkpath(QString::fromStdString(launcher.settingsPath())));
    TForm1& form = launcher.started();

    QCOMPARE(launcher.dialogs.errorReports.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.errorReports[0].title, std::string("Korvane"));
    QCOMPARE(launcher.dialogs.errorReports[0].text,
             "nach " + launcher.settingsPath() + " kann nicht geschrieben werden.");
    QVERIFY(launcher.dialogs.openDialogs.empty());
    QCOMPARE(launcher.edit1()->text(), QString());
    // The path is already in the state when storing it fails. What comes after the storing is left
    // out, so there is no new-file dialog and no deck.
    QCOMPARE(form.state().SpicePath, launcher.path("spice3"));
}

// An unquoted path with blanks arrives as several arguments. They are joined with one blank: "My"
// and "Circuits/amp.cir" give "My Circuits/amp.cir", which exists, and its batch run starts
// without a click.
void LauncherFormTest::argumentsAreJoinedIntoTheDeckAndRunAtOnce() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("My Circuits/amp.cir");
    const std::string firstPart = launcher.path("My");
    TForm1& form = launcher.started({firstPart, "Circuits/amp.cir"});

    QCOMPARE(form.state().InputFile, deck);
    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(deck));
    QCOMPARE(form.state().InputDir, launcher.path("My Circuits/"));
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].arguments[0], deck);
    // The deck that was run becomes the last file, offered at the next start.
    QCOMPARE(launcher.setting("LastFile", "File"), deck);
    QVERIFY(launcher.dialogs.openDialogs.empty());
}

// The arguments are joined first and then resolved: "My" and "Circuits/amp.cir" in the folder
// "work" mean "work/My Circuits/amp.cir". The simulator and the settings get the full path,
// because the run starts in the deck's folder, where the relative one would lead elsewhere.
void LauncherFormTest::relativePathsMeanTheFolderTheLauncherWasStartedIn() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("work/My Circuits/amp.cir");
    // Set before started(), which hands the folder to the form.
    launcher.workingDirectory = launcher.path("work");
    TForm1& form = launcher.started({"My", "Circuits/amp.cir"});

    QCOMPARE(form.state().InputFile, deck);
    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(deck));
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].arguments,
             (std::vector<std::string>{deck, "-b", "-r", launcher.path("work/My Circuits/amp.out"),
                                       "-o", launcher.path("work/My Circuits/amp.log")}));
    QCOMPARE(launcher.setting("LastFile", "File"), deck);

    // Typed into Edit1 likewise, before it is checked, stored or passed on.
    const std::string other = launcher.makeDeck("work/rc.cir");
    // Emptied first, since the typed letters are added to what the field holds. After the last
    // letter "./rc.cir" stands for rc.cir in "work", and the leading "./" is gone from the path in
    // the state.
    launcher.edit1()->clear();
    QTest::keyClicks(launcher.edit1(), "./rc.cir");
    QCOMPARE(form.state().InputFile, other);
    QCOMPARE(form.state().InputDir, launcher.path("work/"));
    launcher.click("BatchButton");
    QCOMPARE(launcher.starter.starts.size(), std::size_t{2});
    QCOMPARE(launcher.starter.starts[1].arguments[0], other);
    QCOMPARE(launcher.setting("LastFile", "File"), other);
}

// A deck from the last session is offered but not run, unlike one given as an argument. Its folder
// doesn't exist, and no message says so: whether the deck is there matters once it is used.
void LauncherFormTest::storedLastDeckIsShownAndNothingStarts() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.path("gone/amp.cir");  // not tested at start-up
    writeFile(launcher.settingsPath(), "[LastFile]\r\nFile=" + deck + "\r\n");
    TForm1& form = launcher.started();

    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(deck));
    QCOMPARE(form.state().InputFile, deck);
    QCOMPARE(form.state().InputDir, launcher.path("gone/"));
    QVERIFY(launcher.starter.starts.empty());
    QVERIFY(launcher.dialogs.openDialogs.empty());
    QVERIFY(launcher.dialogs.messages.empty());
}

// A key that is there but empty counts as no stored deck, so the user is asked as at the first
// start. After Cancel the window stays open with nothing chosen.
void LauncherFormTest::noStoredDeckAndCancelledDialogLeavesEverythingEmpty() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    writeFile(launcher.settingsPath(), "[LastFile]\r\nFile=\r\n");
    TForm1& form = launcher.started();

    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    QVERIFY(form.state().InputFile.empty());
    QCOMPARE(launcher.edit1()->text(), QString());
    QVERIFY(launcher.starter.starts.empty());
    QVERIFY(launcher.dialogs.messages.empty());
}

// Here start-up is set off by showing the window. It comes from the event loop after show() has
// returned, so the test waits for its dialog instead of looking at once.
void LauncherFormTest::showingTheWindowRunsStartUpOnce() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.create();
    form.show();
    QTRY_COMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    // Becoming active again must not run start-up a second time. The short wait gives a second
    // dialog the time to appear before the count is taken.
    form.activateWindow();
    QTest::qWait(50);
    QApplication::processEvents();
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
}

// Arguments are handed over as a list, so the blank in "work dir" needs no quoting. The results
// are named after the deck without its last extension: amp.old.cir gives amp.old.out and
// amp.old.log.
void LauncherFormTest::batchRunStartsTheSimulatorWithOneArgumentPerPath() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("work dir/amp.old.cir");
    TForm1& form = launcher.started({deck});

    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    const auto& start = launcher.starter.starts[0];
    QCOMPARE(start.fileName, launcher.path("spice3"));
    // In the deck's own folder, where what its control block writes belongs.
    QCOMPARE(start.dir, launcher.path("work dir/"));
    const std::string results = launcher.path("work dir/amp.old");
    QCOMPARE(start.arguments, (std::vector<std::string>{deck, "-b", "-r", results + ".out", "-o",
                                                        results + ".log"}));
    QCOMPARE(form.state().BaseName, std::string("amp.old"));
    // The same two arguments that end the simulator's list, kept apart in the state.
    QCOMPARE(form.state().LogParams, (std::vector<std::string>{"-o", results + ".log"}));
    QVERIFY(launcher.dialogs.messages.empty());
}

// A bare name belongs to the process's current folder, so the test moves there for the start. As
// no working folder is handed over, the name isn't made a full path and gets "./" in front
// instead; the results take it on.
void LauncherFormTest::batchRunOfADeckWithoutDirectory() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(launcher.programDir));
    launcher.makeDeck("-x.cir");
    launcher.started({"-x.cir"});
    // Moved back before the checks: a failed one returns at once and would otherwise leave the
    // tests that follow in this folder.
    QDir::setCurrent(previous);

    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    // A name that starts with "-" must not be taken for an option.
    QCOMPARE(launcher.starter.starts[0].arguments,
             (std::vector<std::string>{"./-x.cir", "-b", "-r", "./-x.out", "-o", "./-x.log"}));
}

// Both kinds of start, each with a stored deck that isn't there and with none at all.
void LauncherFormTest::missingDeckIsReportedAndNothingIsStartedOrStored_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("emptyDeck");
    QTest::newRow("batch, missing deck") << "BatchButton" << false;
    QTest::newRow("batch, no deck") << "BatchButton" << true;
    QTest::newRow("interactive, missing deck") << "Interaktiv_Button" << false;
    QTest::newRow("interactive, no deck") << "Interaktiv_Button" << true;
}

// The settings hold the simulator's path already, so start-up has nothing to write and the file
// can be compared byte for byte after the click.
void LauncherFormTest::missingDeckIsReportedAndNothingIsStartedOrStored() {
    QFETCH(QString, button);
    QFETCH(bool, emptyDeck);
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = emptyDeck ? "" : launcher.path("missing.cir");
    writeFile(launcher.settingsPath(), "[SpicePfad]\r\nPfad=" + launcher.path("spice3") +
                                           "\r\n[LastFile]\r\nFile=" + deck + "\r\n");
    const std::string before = readFile(launcher.settingsPath());
    launcher.started();
    // Whatever start-up may have said is not the subject here; the check below wants the click's
    // message alone.
    launcher.dialogs.messages.clear();
    launcher.click(button.toLatin1().constData());

    // Without a deck the name in the message is empty, so the text has two blanks in a row: "file
    // not found".
    verifySingleError(launcher.dialogs, "file " + deck + " not found");
    QVERIFY(launcher.starter.starts.empty());
    QCOMPARE(readFile(launcher.settingsPath()), before);
}

// The deck is given as an argument, so its run starts during start-up. The path is stored first
// and the simulator started after that, so the deck is remembered although the launcher then asks
// to be ended.
void LauncherFormTest::simulatorNotFoundEndsTheLauncherAfterStoringTheDeck() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    // Set before started(), since the failing start happens inside it. The script beside the
    // program exists; it's the starter that tells the launcher there is nothing to start.
    launcher.starter.result = korvane::kShellFileNotFound;
    launcher.started({deck});

    verifySingleError(launcher.dialogs, kSimulatorNotFound);
    QCOMPARE(launcher.application.terminateRequests, 1);
    QCOMPARE(launcher.setting("LastFile", "File"), deck);
}

// A batch run stores the deck before it starts the simulator, so a failure to store ends the
// attempt there. The deck stays in the edit field and in the state, ready for another try.
void LauncherFormTest::unwritableSettingsStopTheBatchRunBeforeTheSimulator() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    TForm1& form = launcher.started();  // stores the simulator's path
    // Start-up needed a file it could write. Now a folder takes its place, which makes the next
    // write fail.
    std::filesystem::remove(launcher.settingsPath());
    QVERIFY(QDir().mkpath(QString::fromStdString(launcher.settingsPath())));
    launcher.edit1()->setText(QString::fromStdString(deck));
    launcher.click("BatchButton");

    QVERIFY(launcher.starter.starts.empty());
    QCOMPARE(launcher.dialogs.errorReports.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.errorReports[0].text,
             "nach " + launcher.settingsPath() + " kann nicht geschrieben werden.");
    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(deck));
    QCOMPARE(form.state().InputFile, deck);
}

// Interactive mode gets no -b and no names for results. The base name is what precedes the last
// dot, however long the extension: filter.longextension gives "filter", which Plot uses later.
void LauncherFormTest::interactiveStartPassesTheDeckAloneAndSetsBaseName() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("decks/filter.longextension");
    TForm1& form = launcher.started();
    launcher.edit1()->setText(QString::fromStdString(deck));
    launcher.click("Interaktiv_Button");

    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].fileName, launcher.path("spice3"));
    QCOMPARE(launcher.starter.starts[0].arguments, std::vector<std::string>{deck});
    QCOMPARE(launcher.starter.starts[0].dir, launcher.path("decks/"));
    QCOMPARE(form.state().BaseName, std::string("filter"));
    QCOMPARE(launcher.setting("LastFile", "File"), deck);
}

// Root may write into any folder, so a folder named like the log stands in the run's way here;
// a folder the user may not write is tried by the package test as an ordinary user.
void LauncherFormTest::runThatCannotWriteItsResultsSaysSoAndDoesNotStart() {
    // The run is refused before the simulator is started, because the listing's name belongs to a
    // folder. The reason shows in the status line with the system's own words, not in a message
    // box, and the deck is stored all the same.
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("work/amp.cir");
    std::filesystem::create_directories(launcher.path("work/amp.log"));
    launcher.started({deck});

    QVERIFY(launcher.starter.starts.empty());
    QVERIFY(launcher.dialogs.messages.empty());
    QCOMPARE(launcher.form->findChild<QLabel*>("RunStatus")->text(),
             QString::fromStdString("amp.cir: not started, amp.log cannot be written in " +
                                    launcher.path("work/") + ": Is a directory"));
    QCOMPARE(launcher.setting("LastFile", "File"), deck);

    // Once the folder is out of the way, the same click works: the refusal isn't remembered.
    std::filesystem::remove(launcher.path("work/amp.log"));
    launcher.click("BatchButton");
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
}

// A program folder the user does not own alone: the examples are offered from the user's
// own copy, where a run can write its results beside the deck.
void LauncherFormTest::firstStartOnASharedProgramFolderOffersTheUsersCopyOfTheExamples() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    // The user's folders lie inside the test's own, and all the variables that could lead to the
    // real ones point there, so nothing outside is read or written.
    const std::string user = launcher.path("user/");
    const korvane::testing::ScopedVariable home("HOME", user);
    const korvane::testing::ScopedVariable data("XDG_DATA_HOME", user + "data");
    const korvane::testing::ScopedVariable config("XDG_CONFIG_HOME", user + "config");
    const korvane::testing::ScopedVariable cache("XDG_CACHE_HOME", user + "cache");
    writeFile(launcher.path("examples/rc_lowpass.cir"), "rc\n.end\n");
    writeFile(launcher.path("examples/amp.sp"), "amp\n.end\n");
    writeFile(launcher.path("examples/README"), "not a deck\n");
    ::chmod(launcher.programDir.c_str(), 0775);
    // Follows from XDG_DATA_HOME, which is "data" in the user's folder here. The slash at the end
    // matters, as the dialog's folder is compared as text.
    const std::string copy = user + "data/korvane/examples/";

    TForm1& form = launcher.started();  // no deck stored: the new-file dialog, cancelled
    // The chmod to 0775 lets the group write into the program folder, so it isn't the user's alone
    // any more. The launcher then keeps its settings and the examples it offers apart from it.
    QVERIFY(form.state().Folders.apart);
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.openDialogs[0].initialDir, copy);
    QCOMPARE(readFile(copy + "rc_lowpass.cir"), std::string("rc\n.end\n"));
    QCOMPARE(readFile(copy + "amp.sp"), std::string("amp\n.end\n"));
    // Decks are copied, here a .cir and a .sp file; what has neither extension stays behind.
    QVERIFY(!std::filesystem::exists(copy + "README"));
    struct stat info {};
    QCOMPARE(::stat(copy.c_str(), &info), 0);
    // The mask keeps the permission bits and the three special ones and drops the file type. 0700
    // means that the copy's folder is open to its user alone.
    QCOMPARE(info.st_mode & 07777, mode_t{0700});

    // The user's own changes to the copy are kept.
    writeFile(copy + "rc_lowpass.cir", "mine\n.end\n");
    // The copy is made ready again whenever examples are offered. This dialog is cancelled; it
    // serves to show that a deck already there isn't written over.
    launcher.click("EditButton");
    QCOMPARE(launcher.dialogs.openDialogs.back().initialDir, copy);
    QCOMPARE(readFile(copy + "rc_lowpass.cir"), std::string("mine\n.end\n"));

    // A deck chosen from the copy runs there, with the settings in the user's folder.
    launcher.dialogs.openAnswers = {copy + "rc_lowpass.cir"};
    launcher.click("NeuDatButton");
    QCOMPARE(launcher.dialogs.openDialogs.back().initialDir, copy);
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].dir, copy);
    QCOMPARE(korvane::IniFile(user + "config/korvane/korvane.ini").readString("LastFile", "File"),
             copy + "rc_lowpass.cir");
    // Nothing was written into the shared folder, not even at start-up, when the simulator's path
    // was found.
    QVERIFY(!std::filesystem::exists(launcher.settingsPath()));
}

// The result is changed after start-up, which had no deck to run, so the click's start is the one
// that fails. As with a batch run the launcher asks to be ended, but the message names the path
// that was tried.
void LauncherFormTest::interactiveStartWithSimulatorMissingNamesItsPath() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    launcher.started();
    launcher.edit1()->setText(QString::fromStdString(deck));
    launcher.dialogs.messages.clear();
    launcher.starter.result = korvane::kShellFileNotFound;
    launcher.click("Interaktiv_Button");

    verifySingleError(launcher.dialogs, launcher.path("spice3") + " not found!");
    QCOMPARE(launcher.application.terminateRequests, 1);
}

// The deck chosen in the dialog becomes the current one and runs at once. The dialog opens in the
// folder of the deck before it, so the user finds neighbouring decks first.
void LauncherFormTest::newFileRunsTheChosenDeckInBatchMode() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string first = launcher.makeDeck("one/first.cir");
    const std::string second = launcher.makeDeck("two/second.sp");
    launcher.started({first});
    launcher.dialogs.openAnswers = {second};
    launcher.click("NeuDatButton");

    const korvane::OpenDialog& shown = launcher.dialogs.openDialogs.back();
    QCOMPARE(shown.title, std::string("Start SPICE3 with new input file"));
    QCOMPARE(shown.initialDir, launcher.path("one/"));
    QCOMPARE(launcher.starter.starts.size(), std::size_t{2});
    QCOMPARE(launcher.starter.starts[1].arguments[0], second);
    // The fourth argument is the rawfile: the list is the deck, -b, -r, the rawfile, -o and the
    // listing.
    QCOMPARE(launcher.starter.starts[1].arguments[3], launcher.path("two/second.out"));
    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(second));
    QCOMPARE(launcher.setting("LastFile", "File"), second);
}

// The dialog can return a name that doesn't exist. The state takes the new path, while its folder
// and the edit field keep those of the deck before, so the field and InputFile differ from here
// on.
void LauncherFormTest::newFileOfAMissingNameKeepsItForTheNextBatchRun() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    TForm1& form = launcher.started({deck});
    const std::string missing = launcher.path("other/missing.cir");
    launcher.dialogs.openAnswers = {missing};
    launcher.click("NeuDatButton");

    verifySingleError(launcher.dialogs, "file " + missing + " not found");
    QCOMPARE(form.state().InputFile, missing);
    QCOMPARE(form.state().InputDir, launcher.programDir);
    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(deck));

    launcher.dialogs.messages.clear();
    // A batch run goes by InputFile and not by the text in the field: the missing deck is reported
    // again, although the field still names one that exists.
    launcher.click("BatchButton");
    verifySingleError(launcher.dialogs, "file " + missing + " not found");
    // The one start is that of the deck given at start-up.
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
}

// No answer is prepared, so the dialog counts as cancelled. The settings are read after start-up,
// which had stored the simulator and the deck, so a difference could come from the click alone.
void LauncherFormTest::cancelledNewFileChangesNothing() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    TForm1& form = launcher.started({deck});
    const std::string settings = readFile(launcher.settingsPath());
    launcher.click("NeuDatButton");

    QCOMPARE(form.state().InputFile, deck);
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(readFile(launcher.settingsPath()), settings);
    QVERIFY(launcher.dialogs.messages.empty());
}

// The deck exists, but storing it fails. The batch button reports that as a failed write; here the
// same failure becomes the handler's own "not found" message, and the error reports stay empty.
void LauncherFormTest::newFileTurnsEveryErrorIntoItsOwnMessage() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    launcher.started();
    const std::string deck = launcher.makeDeck("amp.cir");
    std::filesystem::remove(launcher.settingsPath());
    QVERIFY(QDir().mkpath(QString::fromStdString(launcher.settingsPath())));
    launcher.dialogs.openAnswers = {deck};
    launcher.click("NeuDatButton");

    verifySingleError(launcher.dialogs, "file " + deck + " not found");
    QVERIFY(launcher.dialogs.errorReports.empty());
    QVERIFY(launcher.starter.starts.empty());
}

// Each change of the text is taken over at once, whether or not the file exists. The base name
// stays "amp", that of the last run, because Plot is meant to go on showing that run's rawfile
// name until another handler computes it anew.
void LauncherFormTest::typingUpdatesInputFileAndDirectoryButNotBaseName() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    TForm1& form = launcher.started({deck});
    QLineEdit* edit = launcher.edit1();
    edit->clear();
    QTest::keyClicks(edit, "/tmp/x/b.cir");
    QCOMPARE(form.state().InputFile, std::string("/tmp/x/b.cir"));
    QCOMPARE(form.state().InputDir, std::string("/tmp/x/"));
    QCOMPARE(form.state().BaseName, std::string("amp"));
    // Taking away one letter is a change like any other: b.cir becomes b.ci without the field
    // being left.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(form.state().InputFile, std::string("/tmp/x/b.ci"));
}

// The window is really shown, without appearing on a screen, so that there is something to close
// and isVisible() can tell the difference.
void LauncherFormTest::endClosesTheWindowWithoutWriting() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.create();
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    QTRY_COMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    // Read after start-up has stored the simulator's path, so the comparison covers the closing
    // alone.
    const std::string settings = readFile(launcher.settingsPath());
    launcher.click("PlotEnd_Button");
    QVERIFY(!form.isVisible());
    QCOMPARE(readFile(launcher.settingsPath()), settings);
}

void LauncherFormTest::viewersOpenTheResultInTheEditor_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("extension");
    QTest::newRow("View output") << "AusButton"
                                 << ".out";
    QTest::newRow("View *.log") << "Log_Button"
                                << ".log";
}

// First without the result file, then with it. The launcher checks for the file itself and starts
// no editor on one that is missing; its message gives the name without the folder.
void LauncherFormTest::viewersOpenTheResultInTheEditor() {
    QFETCH(QString, button);
    QFETCH(QString, extension);
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("work dir/amp.cir");
    launcher.started({deck});
    // Start-up ran the deck. With that start out of the record, the first entry is the editor's.
    launcher.starter.starts.clear();

    launcher.click(button.toLatin1().constData());
    verifySingleError(launcher.dialogs, "File amp" + extension.toStdString() + " not found");
    QVERIFY(launcher.starter.starts.empty());

    const std::string result = launcher.path("work dir/amp" + extension.toStdString());
    writeFile(result, "result\n");
    launcher.click(button.toLatin1().constData());
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].fileName, std::string("test-editor"));
    // The editor gets the full path as one argument, blank included, so it doesn't matter that it
    // is started in the program folder and not beside the file.
    QCOMPARE(launcher.starter.starts[0].arguments, std::vector<std::string>{result});
    QCOMPARE(launcher.starter.starts[0].dir, launcher.programDir);
}

// Plot is started even without a rawfile, since the plotter can open another one. It gets the full
// path as one argument, and the missing file is noted in the status line instead of a message box.
void LauncherFormTest::plotHandsTheRawfileToThePlotter() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("my runs/amp.cir");
    launcher.started({deck});
    launcher.starter.starts.clear();
    launcher.click("PlotButton");  // whether or not the rawfile exists
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].fileName, std::string("wendrak"));
    QCOMPARE(launcher.starter.starts[0].arguments,
             std::vector<std::string>{launcher.path("my runs/amp.out")});
    QCOMPARE(launcher.starter.starts[0].dir, launcher.programDir);
    QVERIFY(launcher.dialogs.messages.empty());
    // The plotter will offer another file: the status line says why.
    QCOMPARE(launcher.form->findChild<QLabel*>("RunStatus")->text(),
             QString::fromStdString("amp.cir: this deck's rawfile " +
                                    launcher.path("my runs/amp.out") + " is missing"));

    writeFile(launcher.path("my runs/amp.out"), "rawfile\n");
    // Emptied so that the check can tell whether the second click writes anything: with the
    // rawfile there it leaves the line alone.
    launcher.form->findChild<QLabel*>("RunStatus")->clear();
    launcher.click("PlotButton");
    QCOMPARE(launcher.starter.starts.size(), std::size_t{2});
    QCOMPARE(launcher.form->findChild<QLabel*>("RunStatus")->text(), QString());
}

// The rawfile's path is put together from two sources: the folder of the present deck and the base
// name of the last run. After "amp" was run and "other/filter.cir" entered, Plot asks for
// other/amp.out.
void LauncherFormTest::plotUsesTheLastBaseNameUntilAViewerRecomputesIt() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    launcher.started({launcher.makeDeck("work/amp.cir")});
    const std::string other = launcher.path("other/filter.cir");
    launcher.edit1()->setText(QString::fromStdString(other));
    launcher.starter.starts.clear();
    launcher.click("PlotButton");
    QCOMPARE(launcher.starter.starts.back().arguments,
             std::vector<std::string>{launcher.path("other/amp.out")});

    // The viewer computes the base name before it looks for the file, so even its failure has an
    // effect: Plot now asks for other/filter.out.
    launcher.click("AusButton");  // the file is missing, but the name is taken anew
    launcher.click("PlotButton");
    QCOMPARE(launcher.starter.starts.back().arguments,
             std::vector<std::string>{launcher.path("other/filter.out")});
}

void LauncherFormTest::plotRightAfterStartUpComputesTheBaseName() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    writeFile(launcher.settingsPath(),
              "[LastFile]\r\nFile=" + launcher.path("old/rc.cir") + "\r\n");
    TForm1& form = launcher.started();
    QVERIFY(form.state().BaseName.empty());
    launcher.click("PlotButton");
    QCOMPARE(launcher.starter.starts.back().arguments,
             std::vector<std::string>{launcher.path("old/rc.out")});
}

// The launcher is of use without the plotter, so this is a warning with an Ok button and no
// request to end, unlike a missing simulator. The result is changed after the simulator has been
// started, so it meets Plot alone.
void LauncherFormTest::missingPlotterIsWarnedAboutAndTheLauncherGoesOn() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    launcher.started({launcher.makeDeck("amp.cir")});
    launcher.starter.result = korvane::kShellFileNotFound;
    launcher.click("PlotButton");
    QCOMPARE(launcher.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.messages[0].type, MessageType::Warning);
    QCOMPARE(launcher.dialogs.messages[0].text,
             "wendrak.exe not found!\r\rPlease copy file to \r" + launcher.programDir);
    QCOMPARE(launcher.dialogs.messages[0].buttons, std::vector<MessageButton>{MessageButton::Ok});
    QCOMPARE(launcher.application.terminateRequests, 0);
}

// Editing works on a file of its own choice: the chosen path goes to EditFile, while the current
// deck, the edit field and the settings stay as they were.
void LauncherFormTest::editInputOpensTheChosenDeckWithoutChangingIt() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    writeFile(launcher.settingsPath(), "[LastFile]\r\nFile=\r\n");
    TForm1& form = launcher.started();  // new-file dialog cancelled: no deck
    launcher.click("EditButton");       // cancelled
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{2});
    // Entry 0 is the new-file dialog of start-up. With no deck to go by, the edit dialog offers
    // the examples folder and no name.
    const korvane::OpenDialog& first = launcher.dialogs.openDialogs[1];
    QCOMPARE(first.title, std::string("Edit input file for SPICE3"));
    QCOMPARE(first.initialDir, launcher.path("examples"));
    QCOMPARE(first.fileName, std::string());
    QVERIFY(launcher.starter.starts.empty());

    const std::string deck = launcher.makeDeck("amp.cir");
    launcher.edit1()->setText(QString::fromStdString(deck));
    // This file isn't created: the launcher hands the name on and leaves it to the editor to open
    // or make it.
    const std::string chosen = launcher.path("examples/other deck.cir");
    const std::string settings = readFile(launcher.settingsPath());
    launcher.dialogs.openAnswers = {chosen};
    launcher.click("EditButton");
    // With a deck in the field, that deck is the name offered first.
    QCOMPARE(launcher.dialogs.openDialogs.back().fileName, deck);
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].fileName, std::string("test-editor"));
    QCOMPARE(launcher.starter.starts[0].arguments, std::vector<std::string>{chosen});
    // No folder is set for this start, whereas the viewers start the editor in the program folder.
    QCOMPARE(launcher.starter.starts[0].dir, std::string());
    QCOMPARE(form.state().EditFile, chosen);
    QCOMPARE(form.state().InputFile, deck);
    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(deck));
    QCOMPARE(readFile(launcher.settingsPath()), settings);
    QCOMPARE(form.OpenDialog1().fileName, chosen);  // offered again next time
}

// Three buttons with three ways to have no editor, nine rows in all: none was found, the one found
// has gone by the time it is started, or the system refuses to run it.
void LauncherFormTest::withoutATextEditorTheUserIsToldWhatWasLookedFor_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("found");  // found, but not started after all
    QTest::addColumn<int>("startResult");
    for (const char* button : {"AusButton", "Log_Button", "EditButton"}) {
        QTest::addRow("%s, none found", button) << button << false << korvane::kShellStarted;
        QTest::addRow("%s, gone when started", button)
            << button << true << korvane::kShellFileNotFound;
        QTest::addRow("%s, refused when started", button)
            << button << true << korvane::kShellAccessDenied;
    }
}

// However the editor is missing, the user gets the same warning with the names that were looked
// for, and the launcher goes on.
void LauncherFormTest::withoutATextEditorTheUserIsToldWhatWasLookedFor() {
    QFETCH(QString, button);
    QFETCH(bool, found);
    QFETCH(int, startResult);
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    // Both results exist, so the viewers pass their own check for the file and get as far as the
    // editor.
    writeFile(launcher.path("amp.out"), "result\n");
    writeFile(launcher.path("amp.log"), "log\n");
    TForm1& form = launcher.started({deck});
    launcher.starter.starts.clear();
    // Replaced after start-up, which works because the form asks for the editor when it needs it.
    launcher.editor = {found ? "/usr/bin/kate" : "", {"mousepad", "gedit", "kate"}};
    launcher.starter.result = startResult;
    // Meant for the edit button, the one of the three that opens a dialog first; without an answer
    // it would count as cancelled and no editor would be wanted.
    launcher.dialogs.openAnswers = {deck};
    launcher.click(button.toLatin1().constData());

    // When none was found, nothing may be started; when one was found, the start is tried once and
    // its failure leads to the warning.
    QCOMPARE(launcher.starter.starts.size(), found ? std::size_t{1} : std::size_t{0});
    QCOMPARE(launcher.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.messages[0].type, MessageType::Warning);
    QCOMPARE(launcher.dialogs.messages[0].text,
             std::string("No text editor found!\r\rLooked for: mousepad, gedit, kate"));
    QCOMPARE(launcher.dialogs.messages[0].buttons, std::vector<MessageButton>{MessageButton::Ok});
    QCOMPARE(launcher.application.terminateRequests, 0);
    QVERIFY(form.isEnabled());
}

// Every combination of the two conditions: an editor on PATH or not, and a desktop that names our
// own programs for plain text or not.
void LauncherFormTest::viewOutputStartsTheEditorFoundOnPathOrSaysThereIsNone_data() {
    QTest::addColumn<bool>("editorOnPath");
    QTest::addColumn<bool>("desktopNamesUs");
    QTest::newRow("an editor on PATH") << true << false;
    QTest::newRow("none on PATH") << false << false;
    QTest::newRow("the desktop's default names our programs") << true << true;
    QTest::newRow("the desktop names our programs, no editor") << false << true;
}

void LauncherFormTest::viewOutputStartsTheEditorFoundOnPathOrSaysThereIsNone() {
    QFETCH(bool, editorOnPath);
    QFETCH(bool, desktopNamesUs);
    // The real choice and the real start, on a PATH that holds at most a stand-in editor
    // which writes down the file it was given. Stand-ins for our own programs, which the
    // desktop may pair with plain text, write down that they were started.
    TempFolder folder;
    const std::string root = folder.path().string() + "/";
    const std::string opened = root + "opened";
    const std::string ours = root + "ours started";
    std::filesystem::create_directories(root + "bin/kate");  // a folder is no editor
    if (editorOnPath) {
        writeFile(root + "bin/gedit", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n",
                  std::filesystem::perms::owner_all);
    }
    // The desktop's defaults name the launcher and the plotter for plain text, and both can be
    // found and run. Taking one as the editor would open the launcher on its own result, so the
    // choice has to pass over them.
    if (desktopNamesUs) {
        for (const char* program : {"korvane", "wendrak"}) {
            writeFile(root + "bin/" + program,
                      std::string("#!/bin/sh\necho ") + program + " >> '" + ours + "'\n",
                      std::filesystem::perms::owner_all);
            writeFile(root + "share/applications/" + program + ".desktop",
                      std::string("[Desktop Entry]\nExec=") + program + " %f\n");
        }
        writeFile(root + "config/mimeapps.list",
                  "[Default Applications]\ntext/plain=korvane.desktop;wendrak.desktop\n"
                  "text/x-spice-deck=korvane.desktop\n");
    }
    writeFile(root + "amp.cir", "deck\n.end\n");
    writeFile(root + "amp.out", "result\n");
    writeFile(root + "spice3", "#!/bin/sh\n", std::filesystem::perms::owner_all);
    const korvane::testing::ScopedVariable path("PATH", root + "bin");
    // No value means that the variable is unset, so the user's own editor setting plays no part.
    const korvane::testing::ScopedVariable visual("VISUAL", std::nullopt);
    // No desktop defaults but the test's own (none).
    const korvane::testing::ScopedVariable configHome("XDG_CONFIG_HOME", root + "config");
    const korvane::testing::ScopedVariable configDirs("XDG_CONFIG_DIRS", root + "etc");
    const korvane::testing::ScopedVariable dataHome("XDG_DATA_HOME", root + "data");
    const korvane::testing::ScopedVariable dataDirs("XDG_DATA_DIRS", root + "share");
    korvane::SystemProgramStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;
    TForm1 form(LauncherContext{root + "korvane",
                                {root + "amp.cir"},
                                starter,
                                dialogs,
                                application,
                                help,
                                korvane::chooseTextEditor});
    // Runs the empty simulator script for the deck, a real start. The listing of start-up messages
    // must stay empty, so that a later one can be put down to the click.
    form.go();
    QVERIFY(dialogs.messages.empty());
    form.findChild<QPushButton*>("AusButton")->click();

    if (editorOnPath) {
        QVERIFY(dialogs.messages.empty());
        // The editor is a process of its own and may take a while to write its file, hence the
        // long limit. Its content is the path of the output, which proves that the right file was
        // handed over.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(opened), root + "amp.out", 30000);
        QVERIFY(!std::filesystem::exists(ours));
        return;
    }
    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QCOMPARE(dialogs.messages[0].type, MessageType::Warning);
    // The names from the desktop come first in the list, ours included, followed by the editors
    // known to the launcher. Being looked for is not being started, which the last check shows.
    QCOMPARE(dialogs.messages[0].text,
             std::string("No text editor found!\r\rLooked for: ") +
                 (desktopNamesUs ? "korvane, wendrak, " : "") +
                 "gnome-text-editor, gedit, kate, kwrite, mousepad, xed, pluma, featherpad, "
                 "geany, leafpad");
    // A program started by mistake would need a moment to leave its mark; without the wait the
    // check could come too early to see it.
    QTest::qWait(200);
    QVERIFY(!std::filesystem::exists(ours));
}

// Pairs of a menu item and the button that does the same, by object name.
void LauncherFormTest::menuItemsRunTheHandlersOfTheirControls_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("button");
    QTest::newRow("Start SPICE batch") << "StartBSPICE1"
                                       << "BatchButton";
    QTest::newRow("Start SPICE interactiv") << "StartInteraktiv1"
                                            << "Interaktiv_Button";
    QTest::newRow("New file") << "neueDatei1"
                              << "NeuDatButton";
    QTest::newRow("End") << "Ende1"
                         << "PlotEnd_Button";
    QTest::newRow("Plot") << "Plot1"
                          << "PlotButton";
    QTest::newRow("*.log") << "log1"
                           << "Log_Button";
}

// Compares the outcomes instead of naming them: what the item does is right if it equals what the
// button does, and the buttons have tests of their own.
void LauncherFormTest::menuItemsRunTheHandlersOfTheirControls() {
    QFETCH(QString, item);
    QFETCH(QString, button);
    // The same launcher twice, once for the item and once for the button: same outcome.
    struct Outcome {
        std::vector<std::vector<std::string>> startArguments;
        std::vector<std::string> messages;
        std::vector<std::string> dialogTitles;
        // The one trace that End leaves, as it starts nothing and shows no dialog.
        bool visible;
    };
    // Makes a launcher of its own for each call, so the second run can't see anything of the
    // first. Whatever is needed later is copied into the outcome before the launcher goes.
    const auto run = [](const QString& trigger, bool viaMenu) -> Outcome {
        Launcher launcher;
        launcher.putSimulatorBeside();
        const std::string deck = launcher.makeDeck("amp.cir");
        writeFile(launcher.path("amp.log"), "log\n");
        TForm1& form = launcher.create({deck});
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.show();
        // QVERIFY returns without a value when it fails and so can't be used in a function that
        // returns an Outcome. The wait gives a warning instead, and the comparisons after both
        // runs decide.
        if (!QTest::qWaitFor([&] { return launcher.starter.starts.size() == 1; })) {
            qWarning("start-up did not run");
        }
        // New file takes this answer and runs the same deck again; for the other items it lies
        // unused.
        launcher.dialogs.openAnswers = {deck};
        if (viaMenu) {
            form.findChild<QAction*>(trigger)->trigger();
        } else {
            launcher.click(trigger.toLatin1().constData());
        }
        // Each run has a folder of its own; compare what lies in it.
        const auto relative = [&launcher](std::string text) {
            // Searches from the start after each replacement and ends when the folder no longer
            // occurs. It does end, because the text put in doesn't contain the folder's path.
            for (auto at = text.find(launcher.programDir); at != std::string::npos;
                 at = text.find(launcher.programDir)) {
                text.replace(at, launcher.programDir.size(), "<folder>/");
            }
            return text;
        };
        Outcome outcome;
        for (const auto& start : launcher.starter.starts) {
            std::vector<std::string> arguments;
            for (const std::string& argument : start.arguments) {
                arguments.push_back(relative(argument));
            }
            outcome.startArguments.push_back(arguments);
        }
        for (const auto& message : launcher.dialogs.messages) {
            outcome.messages.push_back(relative(message.text));
        }
        for (const auto& dialog : launcher.dialogs.openDialogs) {
            outcome.dialogTitles.push_back(dialog.title);
        }
        outcome.visible = form.isVisible();
        return outcome;
    };
    const Outcome byItem = run(item, true);
    const Outcome byButton = run(button, false);
    // Guards against two outcomes that are equal because nothing happened. Start-up alone leaves
    // one start and no dialog, which makes 1; an item has to add to that, as a second batch run
    // does with 2, or hide the window.
    QVERIFY(byItem.startArguments.size() + byItem.dialogTitles.size() > 1 || !byItem.visible);
    QCOMPARE(byItem.startArguments, byButton.startArguments);
    QCOMPARE(byItem.messages, byButton.messages);
    QCOMPARE(byItem.dialogTitles, byButton.dialogTitles);
    QCOMPARE(byItem.visible, byButton.visible);
}

// Checks the texts as well as the order. In a menu text, "&" marks the letter to press, so "S&top"
// is reached with t, as "&Start" already has the s.
void LauncherFormTest::menuBarHoldsEveryItemInOrder() {
    Launcher launcher;
    TForm1& form = launcher.create();
    QMenuBar* bar = form.findChild<QMenuBar*>("MainMenu1");
    QVERIFY(bar != nullptr);
    QStringList top;
    for (QAction* action : bar->actions()) {
        top << action->text();
    }
    QCOMPARE(top, (QStringList{"File", "Plot", "Log File", "Help", "About"}));
    QStringList file;
    // Name and text are joined so that one comparison covers both and a failure shows the whole
    // menu.
    for (QAction* action : form.findChild<QMenu*>("Datei1")->actions()) {
        file << action->objectName() + "=" + action->text();
    }
    QCOMPARE(file, (QStringList{
                       "StartBSPICE1=&Start SPICE batch", "StartInteraktiv1=Start SPICE interactiv",
                       "StopBSPICE1=S&top SPICE batch", "neueDatei1=New file", "Ende1=End"}));
    QCOMPARE(form.findChild<QMenu*>("logDatei1")->actions().at(0)->text(), QString("*.log"));
    form.layout()->activate();
    // The body starts right below the menu bar. A native bar is drawn outside the window, and then
    // the body starts at the top.
    QCOMPARE(form.centralWidget()->geometry().top(), bar->isNativeMenuBar() ? 0 : bar->height());
}

// F1 asks for the topic of the control with the focus, the Help menu for the window's own, which
// is 1 whatever has the focus. Both are tried for each control in turn.
void LauncherFormTest::helpShowsTheWindowsTopicAndF1TheFocusedControls() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.create();
    form.show();
    QTRY_COMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    // Focus belongs to the active window, so without this setFocus() would not make a control the
    // application's focus widget.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // The same numbers as in the window's list of controls; the help window's test checks that the
    // help file has a topic for each.
    const std::pair<const char*, int> controls[] = {
        {"Edit1", 1},          {"BatchButton", 2},       {"NeuDatButton", 3},
        {"PlotEnd_Button", 4}, {"Interaktiv_Button", 6}, {"EditButton", 7},
        {"AusButton", 8},      {"Log_Button", 9},        {"PlotButton", 11}};
    for (const auto& [name, context] : controls) {
        QWidget* control = form.findChild<QWidget*>(name);
        control->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), control);
        launcher.help.topics.clear();
        QTest::keyClick(control, Qt::Key_F1);
        QCOMPARE(launcher.help.topics.size(), std::size_t{1});
        QCOMPARE(launcher.help.topics[0].context, context);
        // Help is looked for in the program folder, independent of the deck's folder.
        QCOMPARE(launcher.help.topics[0].helpFile, launcher.path("KORVANE.html"));

        launcher.help.topics.clear();
        form.findChild<QAction*>("Hilfe1")->trigger();
        QCOMPARE(launcher.help.topics.size(), std::size_t{1});
        QCOMPARE(launcher.help.topics[0].context, 1);
    }
}

namespace {

// What a showing of the about box looked like, taken while it was open.
struct AboutBoxLook {
    QString objectName;
    QString title;
    QSize size;
    // Counts the dialogs the form owns while this one is open. More than one would mean that an
    // earlier box is still there.
    qsizetype dialogsOfTheForm = 0;
    std::map<QString, QRect> labels;  // every label by name, bold ones only
    QString productName;
    QString version;
    QRect panel;
    QRect icon;
    QRect ok;
    // Whether Enter closes the box.
    bool okIsDefault = false;
    // Whether the box was hidden right after the click on OK.
    bool okClosedIt = false;
};

// Copies everything into plain values without checking, as it runs inside the box's event loop.
// The click on OK comes last, because the geometry and texts have to be read while the box is
// open.
AboutBoxLook lookAt(QDialog& box, const QWidget& form) {
    AboutBoxLook look;
    look.objectName = box.objectName();
    look.title = box.windowTitle();
    look.size = box.size();
    look.dialogsOfTheForm = form.findChildren<QDialog*>().size();
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        // Labels in normal type are left out, so one that should be bold and isn't goes missing
        // from the map, which the test reports by name.
        if (label->font().bold()) {
            look.labels[label->objectName()] = label->geometry();
        }
    }
    // A missing label gives an empty text instead of a failure; the comparison with the expected
    // text catches it after the box is closed. The lambda below does the same with an empty
    // rectangle.
    const auto text = [&box](const char* name) {
        const auto* label = box.findChild<QLabel*>(name);
        return label != nullptr ? label->text() : QString();
    };
    const auto geometry = [&box](const char* name) {
        const auto* widget = box.findChild<QWidget*>(name);
        return widget != nullptr ? widget->geometry() : QRect();
    };
    look.productName = text("ProductName");
    look.version = text("Version");
    look.panel = geometry("Panel1");
    look.icon = geometry("ProgramIcon");
    look.ok = geometry("OKButton");
    if (auto* ok = box.findChild<QPushButton*>("OKButton")) {
        look.okIsDefault = ok->isDefault();
        QTest::mouseClick(ok, Qt::LeftButton);
        look.okClosedIt = !box.isVisible();
    }
    return look;
}

}  // namespace

// Opens the box twice and compares both looks with the same values, so a box that keeps something
// from its first showing would be noticed.
void LauncherFormTest::aboutBoxIsMadeAnewForEachShowing() {
    Launcher launcher;
    TForm1& form = launcher.create();
    std::vector<AboutBoxLook> seen;
    for (int showing = 0; showing < 2; ++showing) {
        // The box is looked at and closed before anything is checked: a failed check inside
        // the box's own event loop would leave it open and the test hanging.
        QTimer::singleShot(0, &form, [&form, &seen] {
            // Runs while trigger() below is still waiting for the box to close, because the timer
            // fires in the event loop that the box itself runs.
            QWidget* modal = QApplication::activeModalWidget();
            auto* box = qobject_cast<QDialog*>(modal);
            if (box == nullptr) {
                // Some other modal window has opened instead. It is closed so that trigger() can
                // return; no look is recorded, and the count of two fails the test.
                if (modal != nullptr) {
                    modal->close();
                }
                return;
            }
            // One picture is enough, so it is taken at the first showing.
            if (seen.empty()) {
                QDir().mkpath(KORVANE_SCREENSHOT_DIR);
                box->grab().save(KORVANE_SCREENSHOT_DIR "/about.png");
            }
            seen.push_back(lookAt(*box, form));
            if (box->isVisible()) {  // OK failed to close it: the check below says so
                box->reject();
            }
        });
        // Comes back once the box is closed, so at this point the look is already in `seen`.
        form.findChild<QAction*>("About1")->trigger();
        QVERIFY(form.findChildren<QDialog*>().isEmpty());  // freed when closed
    }
    QCOMPARE(seen.size(), std::size_t{2});
    // Only the upper left corner is fixed, since a label's width depends on the font. The right
    // edge is checked against 289 below, which is also the panel's width.
    const std::map<QString, QPoint> places = {{"ProductName", {80, 16}}, {"Version", {80, 40}},
                                              {"Author", {16, 72}},      {"Comments", {200, 72}},
                                              {"Label1", {16, 96}},      {"Label2", {136, 112}},
                                              {"Label3", {16, 136}}};
    for (const AboutBoxLook& look : seen) {
        QCOMPARE(look.objectName, QString("AboutBox"));
        QCOMPARE(look.title, QString("About"));
        QCOMPARE(look.size, QSize(306, 213));
        QCOMPARE(look.dialogsOfTheForm, 1);
        for (const auto& [name, place] : places) {
            const auto label = look.labels.find(name);
            QVERIFY2(label != look.labels.end(), qPrintable(name + " missing or not bold"));
            QCOMPARE(label->second.topLeft(), place);
            QVERIFY2(label->second.right() < 289, qPrintable(name));
        }
        QCOMPARE(look.productName, QString("Korvane"));
        QCOMPARE(look.version, QString("Version 1.6 for Windows98/ME/NT"));
        QCOMPARE(look.panel, QRect(8, 8, 289, 161));
        QCOMPARE(look.icon, QRect(8, 8, 49, 41));
        QCOMPARE(look.ok, QRect(111, 178, 77, 27));
        QVERIFY(look.okIsDefault);
        QVERIFY(look.okClosedIt);
    }
}

// Uses the real help viewer on the real help file; the dialogs alone are recorded.
void LauncherFormTest::helpWindowShowsTheTopicAskedFor() {
    RecordingDialogs dialogs;
    korvane::QtHelpViewer viewer(dialogs);
    const std::string helpFile = KORVANE_PROGRAM_DIR "KORVANE.html";
    const std::string text = readFile(helpFile);
    // Every number either program asks for has its topic.
    for (int context : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}) {
        QVERIFY2(text.find("id=\"context-" + std::to_string(context) + "\"") != std::string::npos,
                 std::to_string(context).c_str());
    }
    viewer.showTopic(helpFile, 1);
    // Finds the viewer's window among all top-level ones by its object name. The cast in the last
    // line gives both returns the same type, and a null result stays null and fails the check
    // below.
    auto* window = qobject_cast<QTextBrowser*>([] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "HelpWindow") {
                return widget;
            }
        }
        return static_cast<QWidget*>(nullptr);
    }());
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(window->toPlainText().contains("Start batch"));
    QCOMPARE(window->source().fragment(), QString("context-1"));
    // Topic 1 comes before topic 11 in the file, so a greater value afterwards shows that the text
    // was really scrolled and not just the address changed.
    const int topOfFirst = window->verticalScrollBar()->value();
    viewer.showTopic(helpFile, 11);
    QCOMPARE(window->source().fragment(), QString("context-11"));
    QTRY_VERIFY(window->verticalScrollBar()->value() > topOfFirst);
    QVERIFY(dialogs.messages.empty());

    // A file that isn't there is reported with its path in a message.
    viewer.showTopic("/nowhere/KORVANE.html", 2);
    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QCOMPARE(dialogs.messages[0].text, std::string("Help file /nowhere/KORVANE.html not found"));
}

// Goes the whole way with real programs: the launcher runs the example deck through the adapter,
// the status line sees its end, and the plotter opens the rawfile. Only the dialogs, the help and
// the request to end are recorded.
void LauncherFormTest::plotStartsTheRealPlotterOnTheRawfileOfARealRun() {
    TempFolder folder;
    const std::string programDir = folder.path().string() + "/";
    // Both programs are copied into the test's folder, so the settings that the launcher and the
    // plotter write there stay out of the build's own. QFile::copy takes the permissions along,
    // and they can be run.
    for (const char* program : {"wendrak", "spice3"}) {
        QVERIFY(QFile::copy(QString(KORVANE_PROGRAM_DIR) + program,
                            QString::fromStdString(programDir) + program));
    }
    // The blank in the folder's name has to survive both the start of the simulator and that of
    // the plotter.
    const std::string deck = programDir + "run here/rc_lowpass.cir";
    QDir().mkpath(QString::fromStdString(programDir + "run here"));
    QVERIFY(
        QFile::copy(KORVANE_PROGRAM_DIR "examples/rc_lowpass.cir", QString::fromStdString(deck)));

    korvane::SystemProgramStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;
    TForm1 form(
        LauncherContext{programDir + "korvane", {deck}, starter, dialogs, application, help, [] {
                            return korvane::TextEditorChoice{"true", {"true"}};
                        }});
    form.go();
    const std::string rawfile = programDir + "run here/rc_lowpass.out";
    // In a binary rawfile this line ends the header and the values follow, so from here on the
    // simulator has begun to write its results.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(rawfile).find("Binary:") != std::string::npos, 60000);
    // The status line learns of the end from the run itself.
    auto* status = form.findChild<QLabel*>("RunStatus");
    QVERIFY(status != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("rc_lowpass.cir: finished in "), 60000);
    QVERIFY2(status->text().endsWith(" s, 0 errors, 0 warnings"), qPrintable(status->text()));

    // The plotter ends itself once it has shown its first page.
    qputenv("KORVANE_QUIT_AFTER_START_UP", "1");
    // The variable is set for just this start: the new process takes over the environment at its
    // start, and the test's own is put back right after.
    form.findChild<QPushButton*>("PlotButton")->click();
    qunsetenv("KORVANE_QUIT_AFTER_START_UP");
    QVERIFY(dialogs.messages.empty());
    // The plotter notes the file it has opened in the settings it shares with the launcher. That
    // entry is the proof, visible from outside, that it got the right path and could read the
    // file.
    QTRY_COMPARE_WITH_TIMEOUT(
        korvane::IniFile(programDir + "korvane.ini").readString("LastPlotFile", "File"), rawfile,
        60000);
}

// The name exists and has the extension of a deck, but a run needs a file. A folder is treated
// like a missing deck.
void LauncherFormTest::aDirectoryIsNoDeck() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string folder = launcher.path("decks.cir");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    launcher.started({folder});
    verifySingleError(launcher.dialogs, "file " + folder + " not found");
    QVERIFY(launcher.starter.starts.empty());
}

// Quotes of both kinds and blanks would break a command line put together as text. Handed over as
// a list, the paths reach the simulator unchanged, and so do the names made from the deck's.
void LauncherFormTest::blanksAndQuotesInTheDeckPathArriveWhole() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("it's \"my\" deck/a b.cir");
    launcher.started({deck});
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].arguments,
             (std::vector<std::string>{deck, "-b", "-r", launcher.path("it's \"my\" deck/a b.out"),
                                       "-o", launcher.path("it's \"my\" deck/a b.log")}));
}

// Two simulators that exist and still do no work: one without the right to be executed, and one
// that ends itself with a segmentation fault. `$0` is the script's own path, so its process number
// lands in spice3.pid.
void LauncherFormTest::brokenSimulatorsGiveNoFalseNotFound_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("runs");
    QTest::newRow("not executable") << QByteArray("#!/bin/sh\nexit 0\n") << 0644 << false;
    // The script leaves its process number behind, so that the test can wait for its end.
    QTest::newRow("crashes mid-run")
        << QByteArray("#!/bin/sh\necho $$ > \"$0.pid\"\nkill -SEGV $$\n") << 0755 << true;
}

// "Not found" may be said when the file is missing and at no other time. Neither a refused start
// nor a crash may bring up a message or end the launcher.
void LauncherFormTest::brokenSimulatorsGiveNoFalseNotFound() {
    QFETCH(QByteArray, script);
    QFETCH(int, mode);
    QFETCH(bool, runs);
    TempFolder folder;
    const std::string programDir = folder.path().string() + "/";
    writeFile(programDir + "spice3", script.toStdString());
    std::filesystem::permissions(programDir + "spice3", static_cast<std::filesystem::perms>(mode));
    writeFile(programDir + "amp.cir", "deck\n.end\n");
    korvane::SystemProgramStarter starter;  // the real start, so the real result code
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;
    TForm1 form(LauncherContext{
        programDir + "korvane", {programDir + "amp.cir"}, starter, dialogs, application, help, [] {
            return korvane::TextEditorChoice{"true", {"true"}};
        }});
    form.go();
    if (runs) {
        const std::string pidFile = programDir + "spice3.pid";
        // Waits for the line end, not just for the file, so that the number is complete when it is
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(pidFile).find('\n') != std::string::npos, 30000);
        const pid_t pid = std::stoi(readFile(pidFile));
        // Gone from the process table once it has crashed and been reaped; a zombie stays.
        QTRY_VERIFY_WITH_TIMEOUT(!korvane::testing::procStat(pid).has_value(), 30000);
        // Lets the form deal with whatever the end of the process has set off, so a wrong message
        // would be on record before the checks.
        QApplication::processEvents();
    }
    QVERIFY(dialogs.messages.empty());
    QVERIFY(dialogs.errorReports.empty());
    QCOMPARE(application.terminateRequests, 0);
}

namespace {

// Looked up anew at each call, as some tests replace the launcher's form and an earlier pointer
// would then be dangling.
QLabel* runStatus(const Launcher& launcher) {
    return launcher.form->findChild<QLabel*>("RunStatus");
}
QProgressBar* runProgress(const Launcher& launcher) {
    return launcher.form->findChild<QProgressBar*>("RunProgress");
}

}  // namespace

// Follows one run through all its stages by moving the clock, the simulated time and the end by
// hand. A refresh stands for the status line's regular look; answers that come from another thread
// are waited for.
void LauncherFormTest::statusLineFollowsABatchRunToItsEnd() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    // No value means that the run doesn't end by itself. It goes on until the test calls end() on
    // the watch of its start, so this is set before the deck is started.
    launcher.starter.watchedEnding = std::nullopt;
    const std::string deck = launcher.path("amp.cir");
    writeFile(deck, "amp\nv1 in 0 1\n.tran 1u 10m\n.end\n");
    TForm1& form = launcher.started({deck});
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QVERIFY(launcher.starter.starts[0].watch != nullptr);
    // The deck is read off the window's thread too.
    QTRY_COMPARE(runStatus(launcher)->text(),
                 QString("amp.cir: running, 0 s, 0 s of 10 ms simulated (0 %)"));
    QVERIFY(runProgress(launcher)->isVisible() || !form.isVisible());
    QCOMPARE(runProgress(launcher)->value(), 0);

    launcher.now += std::chrono::seconds(3);
    // 2.5 ms of the 10 ms in the deck's .tran line make 25 %.
    launcher.simulatedTime = 2.5e-3;
    // The rawfile is read off the window's thread; its answer shows at a later look.
    QTRY_VERIFY2(
        (form.runStatus().refresh(),
         runStatus(launcher)->text() == "amp.cir: running, 3 s, 2.5 ms of 10 ms simulated (25 %)"),
        qPrintable(runStatus(launcher)->text()));
    QCOMPARE(runProgress(launcher)->value(), 25);
    launcher.simulatedTime = 1e-3;  // never backwards
    // Waits until two more looks have begun after the time was set back, so that the smaller value
    // has had its chance to arrive. The bar must still show 25 and not 10.
    const int probesBefore = launcher.probes;
    QTRY_VERIFY((form.runStatus().refresh(), launcher.probes > probesBefore + 1));
    form.runStatus().refresh();
    QCOMPARE(runProgress(launcher)->value(), 25);

    // The listing is written before the end is told, because it is read once the run has ended.
    // Its one warning makes the count and the tooltip.
    writeFile(launcher.path("amp.log"), "Circuit: amp\nWarning: r1: resistance to low\n");
    // Three seconds before and two now make the five that the final text gives.
    launcher.now += std::chrono::seconds(2);
    // The run exited by itself with status 0; `false` in the first place would mean that a signal
    // killed it, with the signal's number in the second.
    launcher.starter.starts[0].watch->end({true, 0});
    form.runStatus().refresh();
    // The listing is read off the window's thread.
    QTRY_COMPARE(runStatus(launcher)->text(),
                 QString("amp.cir: finished in 5 s, 0 errors, 1 warning"));
    QCOMPARE(runStatus(launcher)->toolTip(), QString("Warning: r1: resistance to low"));
    QCOMPARE(runProgress(launcher)->value(), 100);
    // Ended: nothing changes any more.
    launcher.now += std::chrono::seconds(60);
    // The end was seen at five seconds, and a minute more on the clock doesn't change it.
    form.runStatus().refresh();
    QCOMPARE(runStatus(launcher)->text(), QString("amp.cir: finished in 5 s, 0 errors, 1 warning"));
    QVERIFY(launcher.dialogs.messages.empty());
}

// The same listing with two endings: an exit with status 1, and a kill. The text gives the way it
// ended, the time, the counts and the first error with its line of the deck.
void LauncherFormTest::statusLineShowsAFailedRunAndItsFirstError() {
    struct Case {
        korvane::ProgramEnding ending;
        QString text;
    };
    const Case cases[] = {
        {{true, 1},
         "bad.cir: failed with exit status 1 after 1 s, 2 errors, 1 warning: could not find a "
         "valid modelname (line 3: d1 in out nosuchmodel)"},
        {{false, SIGKILL},
         QString("bad.cir: failed, killed by signal 9 (%1) after 1 s, 2 errors, 1 warning: could "
                 "not find a valid modelname (line 3: d1 in out nosuchmodel)")
             .arg(strsignal(SIGKILL))},
    };
    for (const Case& c : cases) {
        Launcher launcher;
        launcher.putSimulatorBeside();
        launcher.starter.watchedEnding = std::nullopt;
        const std::string deck = launcher.makeDeck("bad.cir");
        TForm1& form = launcher.started({deck});
        writeFile(launcher.path("bad.log"),
                  "warning, can't find model 'nosuchmodel' from line\n"
                  "Error on line 3 or its substitute:\n  d1 in out nosuchmodel\n"
                  "could not find a valid modelname\n\nERROR: fatal\n");
        // 1500 ms are shown as 1 s: the time is cut to whole seconds, not rounded.
        launcher.now += std::chrono::milliseconds(1500);
        launcher.starter.starts[0].watch->end(c.ending);
        form.runStatus().refresh();
        QTRY_COMPARE(runStatus(launcher)->text(), c.text);
        // The tooltip has the errors first and the warnings after them, though the warning is the
        // first line of the listing. Lines that belong to an error follow it, indented.
        QCOMPARE(runStatus(launcher)->toolTip(),
                 QString("Error on line 3 or its substitute:\n    d1 in out nosuchmodel\n"
                         "    could not find a valid modelname\nERROR: fatal\n"
                         "warning, can't find model 'nosuchmodel' from line"));
    }
}

// An AC analysis has no stop time to measure progress by. The bar stays hidden and the text gives
// the time alone.
void LauncherFormTest::statusLineOfADeckWithoutTransientShowsTimeOnly() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    launcher.starter.watchedEnding = std::nullopt;
    const std::string deck = launcher.path("ac.cir");
    writeFile(deck, "ac\nv1 in 0 ac 1\n.ac dec 10 1 1meg\n.end\n");
    TForm1& form = launcher.started({deck});
    launcher.now += std::chrono::seconds(42);
    form.runStatus().refresh();
    QCOMPARE(runStatus(launcher)->text(), QString("ac.cir: running, 42 s"));
    QVERIFY(runProgress(launcher)->isHidden());
    QCOMPARE(launcher.probes, 0);  // no stop time: the rawfile is not read
}

// The line speaks of the latest start. Earlier runs go on, but what becomes of them must not show
// up under the name of another deck.
void LauncherFormTest::laterStartsReplaceWhatTheStatusLineShows() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    launcher.starter.watchedEnding = std::nullopt;
    const std::string first = launcher.makeDeck("first.cir");
    const std::string second = launcher.makeDeck("second.cir");
    TForm1& form = launcher.started({first});
    QCOMPARE(runStatus(launcher)->text(), QString("first.cir: running, 0 s"));

    launcher.dialogs.openAnswers.push_back(second);
    launcher.click("NeuDatButton");
    QCOMPARE(launcher.starter.starts.size(), std::size_t{2});
    QCOMPARE(runStatus(launcher)->text(), QString("second.cir: running, 0 s"));
    // The first run's end is no longer shown.
    launcher.starter.starts[0].watch->end({true, 1});
    form.runStatus().refresh();
    QCOMPARE(runStatus(launcher)->text(), QString("second.cir: running, 0 s"));

    // Another deck started interactively (the same one would first ask about its batch run).
    const std::string third = launcher.makeDeck("third.cir");
    form.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(third));
    launcher.click("Interaktiv_Button");
    QVERIFY(launcher.dialogs.messages.empty());
    QCOMPARE(runStatus(launcher)->text(), QString("third.cir: started interactively"));
    // An interactive start replaces the batch run as well: neither the end of the second run nor
    // the time that passes changes the text.
    launcher.starter.starts[1].watch->end({true, 0});
    launcher.now += std::chrono::seconds(5);
    form.runStatus().refresh();
    QCOMPARE(runStatus(launcher)->text(), QString("third.cir: started interactively"));
}

// Results can be looked at before the run is over. The plotter gets the same rawfile that the
// simulator is still writing, and starting it must not disturb the status line.
void LauncherFormTest::plotDuringARunStartsThePlotterOnTheGrowingRawfile() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    launcher.starter.watchedEnding = std::nullopt;
    const std::string deck = launcher.path("amp.cir");
    writeFile(deck, "amp\nv1 in 0 1\n.tran 1u 10m\n.end\n");
    launcher.simulatedTime = 2.5e-3;
    TForm1& form = launcher.started({deck});
    // Each try refreshes first and then looks, because the answer of one look is shown at a later
    // one: 2.5 ms of 10 ms are 25 %.
    QTRY_VERIFY((form.runStatus().refresh(), runProgress(launcher)->value() == 25));
    const QString running = runStatus(launcher)->text();
    launcher.click("PlotButton");
    QCOMPARE(launcher.starter.starts.size(), std::size_t{2});
    QCOMPARE(launcher.starter.starts[1].fileName, std::string("wendrak"));
    QCOMPARE(launcher.starter.starts[1].arguments,
             std::vector<std::string>{launcher.path("amp.out")});
    // The status line goes on showing the run.
    QCOMPARE(runStatus(launcher)->text(), running);
    QCOMPARE(runProgress(launcher)->value(), 25);
    QVERIFY(form.runStatus().running());
    QVERIFY(launcher.dialogs.messages.empty());
}

// Covers Stop by button and by menu, and the three ways to tell what is left: many points with the
// time reached, no point, and a single point of an analysis without a stop time.
void LauncherFormTest::stopEndsTheRunAndSaysWhatTheFileHolds() {
    struct Case {
        const char* deckText;
        bool viaMenu;
        std::uint64_t points;
        QString text;
    };
    const Case cases[] = {
        {"amp\nv1 in 0 1\n.tran 1u 10m\n.end\n", false, 1234,
         "amp.cir: stopped by you after 3 s, the file holds 1234 points (2.5 ms of 10 ms "
         "simulated)"},
        {"amp\nv1 in 0 1\n.tran 1u 10m\n.end\n", true, 0,
         "amp.cir: stopped by you after 3 s, the file holds no point"},
        {"amp\nv1 in 0 ac 1\n.ac dec 10 1 1meg\n.end\n", false, 1,
         "amp.cir: stopped by you after 3 s, the file holds 1 point"},
    };
    for (const Case& c : cases) {
        Launcher launcher;
        launcher.putSimulatorBeside();
        launcher.starter.watchedEnding = std::nullopt;
        const std::string deck = launcher.path("amp.cir");
        writeFile(deck, c.deckText);
        // A file without points can't show a time either, so the two are set to agree.
        launcher.simulatedTime = c.points > 0 ? std::optional<double>(2.5e-3) : std::nullopt;
        launcher.points = c.points;
        // A form without a run, to see Stop hidden and its menu item disabled. It is then thrown
        // away, and both widgets have to be looked up again in the form that started() makes.
        TForm1& form = launcher.create();
        auto* stop = form.findChild<QPushButton*>("StopButton");
        auto* item = form.findChild<QAction*>("StopBSPICE1");
        QVERIFY(stop != nullptr && item != nullptr);
        QVERIFY(stop->isHidden());
        QVERIFY(!item->isEnabled());
        launcher.form.reset();
        launcher.started({deck});
        stop = launcher.form->findChild<QPushButton*>("StopButton");
        item = launcher.form->findChild<QAction*>("StopBSPICE1");
        TForm1& running = *launcher.form;
        QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
        // Beside the progress bar, only while the run goes; the eight buttons stay as they were.
        QVERIFY(!stop->isHidden());
        QVERIFY(item->isEnabled());
        QCOMPARE(stop->text(), QString("Stop"));
        QCOMPARE(stop->parentWidget(), running.statusBar());
        // Stop belongs to the status bar, so the window's body still has its eight buttons in
        // their fixed places.
        QCOMPARE(running.centralWidget()->findChildren<QPushButton*>().size(), qsizetype{8});

        // The fake start cannot end a process: the stop it is asked for is recorded, and the
        // run's end follows as the system would tell it.
        const std::shared_ptr<korvane::RunWatch> watch = launcher.starter.starts[0].watch;
        int stopsAsked = 0;
        // Takes the part of whatever would end the process and answers that it has been done. The
        // counter shows that one click or one menu choice asks once.
        watch->setStopper([&] {
            ++stopsAsked;
            return true;
        });
        launcher.now += std::chrono::seconds(3);
        if (c.viaMenu) {
            item->trigger();
        } else {
            QTest::mouseClick(stop, Qt::LeftButton);
        }
        QCOMPARE(stopsAsked, 1);
        // The system would tell a death by SIGTERM. Since the user asked for it, the text says
        // "stopped by you" and not "failed, killed by signal".
        watch->end({false, SIGTERM});
        running.runStatus().refresh();
        // Stop goes away as soon as the end is seen. The text may take longer, as the count of
        // points comes from a look at the rawfile, so that is waited for.
        QVERIFY(stop->isHidden());
        QVERIFY(!item->isEnabled());
        QVERIFY(!running.runStatus().running());
        QTRY_COMPARE(runStatus(launcher)->text(), c.text);
        QVERIFY(launcher.dialogs.messages.empty());
    }
}

// The window can't grow, so a long text has to be cut. text() must still give the whole, with
// shownText() and shownToolTip() giving what the user sees.
void LauncherFormTest::aLongStatusIsCutVisiblyWithTheWholeTextInItsTooltip() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    launcher.starter.watchedEnding = std::nullopt;
    const std::string deck = launcher.path("a_deck_with_a_rather_long_name_of_its_own.cir");
    writeFile(deck, "amp\nv1 in 0 1\n.tran 1u 10m\n.end\n");
    launcher.simulatedTime = 7.4e-3;
    TForm1& form = launcher.create({deck});
    form.setAttribute(Qt::WA_DontShowOnScreen);
    // Shown so that the layout gives the label its real width, on which the cut depends; the
    // attribute keeps the window off the screen.
    form.show();
    QTRY_COMPARE(launcher.starter.starts.size(), std::size_t{1});
    // 7.4 ms of 10 ms are 74 %, the share that also ends the text.
    QTRY_VERIFY((form.runStatus().refresh(), runProgress(launcher)->value() == 74));
    auto* status = form.findChild<korvane::ElidingLabel*>("RunStatus");
    QVERIFY(status != nullptr);
    const QString whole =
        "a_deck_with_a_rather_long_name_of_its_own.cir: running, 0 s, 7.4 ms of "
        "10 ms simulated (74 %)";
    QCOMPARE(status->text(), whole);
    // The window keeps its size; the line shows where it is cut, and the tooltip the rest.
    QVERIFY2(status->shownText().endsWith(QChar(0x2026)), qPrintable(status->shownText()));
    QVERIFY(status->shownText().size() < whole.size());
    QCOMPARE(status->shownToolTip(), whole);
    // The long text hasn't pushed the status bar beyond the window's right edge.
    QVERIFY(form.statusBar()->geometry().right() <= form.rect().right());

    writeFile(launcher.path("a_deck_with_a_rather_long_name_of_its_own.log"),
              "Error: no such vector v(nowhere)\n");
    launcher.starter.starts[0].watch->end({true, 1});
    form.runStatus().refresh();
    // The text is still too long, and the label now has a tooltip of its own, the error from the
    // listing. Both are shown, the whole text first and a blank line between them.
    QTRY_COMPARE(status->shownToolTip(), status->text() + "\n\nError: no such vector v(nowhere)");
    // Short texts are shown whole, with the tooltip as it is.
    launcher.edit1()->setText(QString::fromStdString(launcher.makeDeck("amp.cir")));
    launcher.click("Interaktiv_Button");
    QCOMPARE(status->text(), QString("amp.cir: started interactively"));
    QCOMPARE(status->shownText(), status->text());
    // The interactive start has also taken away the error of the run before.
    QCOMPARE(status->shownToolTip(), QString());
    form.close();
}

namespace {

// The pid of the running program whose command line holds `text`, or 0.
std::vector<pid_t> processesWithArgument(const std::string& text) {
    // Goes through /proc and collects the processes whose command line starts with "ngspice" and
    // contains the text, usually the deck's path. Having the whole list lets a test notice a
    // second simulator on the same deck.
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries named by digits alone; the others, such as /proc/meminfo, are
        // passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string commandLine = readFile(entry.path().string() + "/cmdline");
        // The system ends each argument with a zero byte. Blanks in their place make one readable
        // line that can be searched.
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        // The start of the line is the program's name, so the adapter and other processes that
        // have the deck among their arguments don't count.
        if (commandLine.find(text) != std::string::npos && commandLine.find("ngspice") == 0) {
            found.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return found;
}

// For callers that expect a single simulator: the first one found, or 0 while there is none, which
// makes it easy to wait on.
pid_t processWithArgument(const std::string& text) {
    const std::vector<pid_t> found = processesWithArgument(text);
    return found.empty() ? 0 : found.front();
}

}  // namespace

// A program folder with the real simulator adapter in it, and what a form there is given:
// forms on it start real programs and follow real rawfiles.
struct RealRunFolder {
    // First among the members, so the folder is there when the next ones are initialized and is
    // removed after the others are gone. Forms made here have to be destroyed before this object,
    // whose fakes and starter they use.
    QTemporaryDir folder;
    std::string programDir = folder.path().toStdString() + "/";
    // Kept as a value because a constructor can't make a test fail with QVERIFY; the tests check
    // it before anything else.
    bool adapterCopied = QFile::copy(QString(KORVANE_PROGRAM_DIR) + "spice3",
                                     QString::fromStdString(programDir) + "spice3");
    korvane::SystemProgramStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;

    // A form on `deck`, which it runs at once.
    std::unique_ptr<TForm1> form(const std::string& deck) {
        // The two empty places are those where Launcher puts its working folder and its clock, so
        // nothing is set by hand here. The last function follows the rawfile that the simulator
        // really writes.
        auto made = std::make_unique<TForm1>(
            LauncherContext{programDir + "korvane",
                            {deck},
                            starter,
                            dialogs,
                            application,
                            help,
                            [] {
                                // Any program that can be started would do as the editor, as these
                                // tests don't open one.
                                return korvane::TextEditorChoice{"true", {"true"}};
                            },
                            {},
                            {},
                            korvane::launcher::followRunRawfile});
        made->go();
        return made;
    }
};

// Real runs of ngspice through the real adapter, watched by the real status line.
void LauncherFormTest::statusLineOfRealRuns() {
    // Declared before the forms, which are made in inner blocks and so are gone before the folder
    // and the starter.
    RealRunFolder real;
    QVERIFY(real.adapterCopied);
    const std::string& programDir = real.programDir;
    RecordingDialogs& dialogs = real.dialogs;
    // Writes the deck and starts it in one step. The returned form owns the status line, so it has
    // to be kept for as long as the run is followed.
    const auto run = [&](const std::string& name, const std::string& deckText) {
        const std::string deck = programDir + name;
        writeFile(deck, deckText);
        return real.form(deck);
    };
    const auto status = [](const TForm1& form) {
        return form.findChild<QLabel*>("RunStatus")->text();
    };

    // A transient of a few seconds: the share simulated rises, then the run finishes. The
    // second run of the same deck starts beside the first one's complete rawfile, which must
    // not count as its progress.
    for (int round = 0; round < 2; ++round) {
        // 20 ms in steps of at most 10 ns give some two million points. That takes the simulator
        // long enough for the bar to be seen between its ends.
        auto form = run("long.cir",
                        "long transient\nv1 in 0 sin(0 1 1k)\nr1 in out 1k\nc1 out 0 1u\n"
                        ".tran 10n 20m\n.end\n");
        auto* bar = form->findChild<QProgressBar*>("RunProgress");
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0 && bar->value() < 100, 30000);
        // Bar and text are read with no event loop in between, so both come from the same look and
        // the percentages have to agree.
        const int early = bar->value();
        QVERIFY2(status(*form).contains(QString("(%1 %)").arg(early)), qPrintable(status(*form)));
        // The run may be over before a higher value is seen, so the end counts as progress too.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > early || status(*form).contains("finished"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(status(*form).contains("finished"), 60000);
        QVERIFY2(status(*form).startsWith("long.cir: finished in ") &&
                     status(*form).endsWith(" s, 0 errors, 0 warnings"),
                 qPrintable(status(*form)));
        QCOMPARE(bar->value(), 100);
    }
    // An unknown model: ngspice stops with its error, which the status line shows.
    {
        auto form = run("bad.cir",
                        "bad model\nv1 in 0 dc 1\nd1 in out nosuchmodel\nr1 out 0 1k\n"
                        ".tran 1u 1m\n.end\n");
        QTRY_VERIFY_WITH_TIMEOUT(status(*form).contains("failed"), 60000);
        QVERIFY2(status(*form).startsWith("bad.cir: failed with exit status 1 after ") &&
                     status(*form).endsWith(": could not find a valid modelname (line 3: d1 in "
                                            "out nosuchmodel)"),
                 qPrintable(status(*form)));
        QVERIFY(form->findChild<QLabel*>("RunStatus")->toolTip().contains("nosuchmodel"));
    }
    // No transient: the time alone, then the end.
    {
        // In a quick analysis the first look may already find the end, so the check right after
        // the start allows for both texts.
        auto form = run("ac.cir",
                        "ac\nv1 in 0 dc 0 ac 1\nr1 in out 1k\nc1 out 0 1u\n.ac dec 5 1 1k\n"
                        ".end\n");
        QVERIFY(form->findChild<QProgressBar*>("RunProgress")->isHidden());
        QVERIFY2(
            status(*form).startsWith("ac.cir: running, ") || status(*form).contains("finished"),
            qPrintable(status(*form)));
        QTRY_VERIFY_WITH_TIMEOUT(status(*form).contains("finished"), 60000);
        // Neither while it ran nor at its end is a share simulated given.
        QVERIFY(!status(*form).contains("simulated"));
    }
    // Killed from outside while it runs.
    {
        const std::string deck = programDir + "killed.cir";
        auto form = run("killed.cir",
                        "killed\nv1 in 0 sin(0 1 1k)\nr1 in out 1k\nc1 out 0 1u\n"
                        ".tran 1n 100m\n.end\n");
        pid_t ngspice = 0;
        // The simulator appears a little after the start, because the adapter runs first. The
        // assignment inside the condition keeps the number that ended the wait.
        QTRY_VERIFY_WITH_TIMEOUT((ngspice = processWithArgument(deck)) != 0, 30000);
        // Kills ngspice itself and not the adapter, so the signal has to find its way through the
        // adapter to the status line.
        QVERIFY(kill(ngspice, SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(status(*form).contains("failed"), 30000);
        QVERIFY2(status(*form).startsWith("killed.cir: failed, killed by signal 9"),
                 qPrintable(status(*form)));
    }
    // Stopped from the status line while it runs: the simulator ends, the file keeps its points.
    {
        const std::string deck = programDir + "stopped.cir";
        auto form = run("stopped.cir",
                        "stopped\nv1 in 0 sin(0 1 1k)\nr1 in out 1k\nc1 out 0 1u\n"
                        ".tran 1n 100m\n.end\n");
        auto* bar = form->findChild<QProgressBar*>("RunProgress");
        // Above 0 means that points have been written, so there is something for the file to keep
        // when the run is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 30000);
        // Taken before the click, since the process can't be found by its deck any more once it
        // has ended.
        const pid_t ngspice = processWithArgument(deck);
        QVERIFY(ngspice != 0);
        auto* stop = form->findChild<QPushButton*>("StopButton");
        QVERIFY(!stop->isHidden());
        stop->click();
        // This part of the text comes last, when the rawfile has been counted, so the complete
        // text can be checked after it.
        QTRY_VERIFY_WITH_TIMEOUT(status(*form).contains(" points ("), 30000);
        QVERIFY2(status(*form).startsWith("stopped.cir: stopped by you after ") &&
                     status(*form).contains(" s, the file holds ") &&
                     status(*form).endsWith(" of 100 ms simulated)"),
                 qPrintable(status(*form)));
        QVERIFY(stop->isHidden());
        // The process has either left the table or is no longer listed as an ngspice with this
        // deck. The second covers an entry that remains for a moment after the end.
        QTRY_VERIFY_WITH_TIMEOUT(
            !korvane::testing::procStat(ngspice).has_value() || processWithArgument(deck) == 0,
            30000);
    }
    QVERIFY(dialogs.messages.empty());
}

// Two simulators on one deck would write one rawfile and one listing at once: a second start
// asks first, and only one run is ever left writing them.
void LauncherFormTest::aSecondStartOfARunningDeckAsksWhetherToStopTheFirst() {
    RealRunFolder real;
    QVERIFY(real.adapterCopied);
    const std::string& programDir = real.programDir;
    RecordingDialogs& dialogs = real.dialogs;
    const std::string deck = programDir + "twice.cir";
    const std::string other = programDir + "other.cir";
    // 100 ms in steps of at most 1 ns are a hundred million points, far more than can be done
    // while the test runs. So this run is still going whenever the test asks about it.
    const char* longRun =
        "long\nv1 in 0 sin(0 1 1k)\nr1 in out 1k\nc1 out 0 1u\n.tran 1n 100m\n.end\n";
    writeFile(deck, longRun);
    writeFile(other, longRun);
    const std::unique_ptr<TForm1> shown = real.form(deck);
    TForm1& form = *shown;
    const auto status = [&form] { return form.findChild<QLabel*>("RunStatus")->text(); };
    auto* batch = form.findChild<QPushButton*>("BatchButton");
    auto* interactive = form.findChild<QPushButton*>("Interaktiv_Button");
    auto* bar = form.findChild<QProgressBar*>("RunProgress");
    // Waits until the simulator is really at work and its rawfile grows, so the process can be
    // found and counted.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 30000);
    const std::vector<pid_t> first = processesWithArgument(deck);
    QCOMPARE(first.size(), std::size_t{1});

    // No, to either start: the run goes on alone, and the status line still speaks of it.
    for (QPushButton* button : {batch, interactive}) {
        // The answer is prepared before the click, as the question is asked and answered inside
        // it.
        dialogs.messageAnswers = {MessageButton::No};
        const std::size_t asked = dialogs.messages.size();
        button->click();
        QCOMPARE(dialogs.messages.size(), asked + 1);
        const korvane::testing::ShownMessage& question = dialogs.messages.back();
        QCOMPARE(question.type, MessageType::Confirmation);
        QCOMPARE(question.buttons,
                 (std::vector<MessageButton>{MessageButton::No, MessageButton::Yes}));
        QCOMPARE(question.text,
                 std::string("twice.cir is still running in batch mode and writing twice.out.\r\r"
                             "Stop that run and start anew?"));
        // A second simulator started in spite of the No would need a moment to appear. After the
        // wait the list has to be the same, down to the process number.
        QTest::qWait(300);
        QCOMPARE(processesWithArgument(deck), first);
        QVERIFY2(status().startsWith("twice.cir: running"), qPrintable(status()));
    }

    // A run of another deck is not asked about and leaves this one running.
    form.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(other));
    const std::size_t askedBefore = dialogs.messages.size();
    batch->click();
    QCOMPARE(dialogs.messages.size(), askedBefore);
    // Both decks now run side by side; the status line turns to the later one, while the first
    // keeps its process.
    QTRY_VERIFY_WITH_TIMEOUT(processesWithArgument(other).size() == 1, 30000);
    QCOMPARE(processesWithArgument(deck), first);
    QTRY_VERIFY_WITH_TIMEOUT(status().startsWith("other.cir: running"), 30000);

    // Yes: the first run is stopped and has ended before the new one starts, which then writes
    // the rawfile alone; the deck is shorter now, so its rawfile tells whose it is.
    writeFile(deck, "short\nv1 in 0 sin(0 1 1k)\nr1 in out 1k\nc1 out 0 1u\n.tran 10u 2m\n.end\n");
    // Goes back to the deck whose run is no longer the one shown. The launcher has to remember it
    // all the same and ask again.
    form.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(deck));
    dialogs.messageAnswers = {MessageButton::Yes};
    batch->click();
    QCOMPARE(dialogs.messages.size(), askedBefore + 1);
    // Either the old process has gone from the table or the list of simulators on this deck has
    // changed, be it empty or with the new one in it.
    QTRY_VERIFY_WITH_TIMEOUT(!korvane::testing::procStat(first.front()).has_value() ||
                                 processesWithArgument(deck) != first,
                             30000);
    // None or one, depending on how far the new start has got, but not both at once.
    QVERIFY(processesWithArgument(deck).size() <= 1);
    QTRY_VERIFY_WITH_TIMEOUT(status().startsWith("twice.cir: finished"), 60000);
    QVERIFY(processesWithArgument(deck).empty());
    // Now the file itself is read. Two simulators writing at once could leave a second plot or a
    // wrong count of points, so there has to be one plot, and it has to be complete.
    std::size_t plots = 0;
    korvane::rawfile::Plot plot;
    korvane::rawfile::Rawfile(programDir + "twice.out")
        .walk([&](const korvane::rawfile::Plot& found) {
            ++plots;
            plot = found;
            // Asks the reader to go on, so that further plots would be counted too.
            return true;
        });
    QCOMPARE(plots, std::size_t{1});
    // The header's number of points is matched by the points that are really there.
    QCOMPARE(plot.completePoints, plot.declaredPoints);
    const std::optional<double> reached =
        korvane::launcher::transientTimeReached(programDir + "twice.out");
    QVERIFY(reached.has_value());
    // 2 ms is the stop time of the short deck; the long one would have gone on towards 100 ms. So
    // the file was written by the new run.
    QCOMPARE(*reached, 2e-3);
    QCOMPARE(real.application.terminateRequests, 0);

    // The other deck's run was left alone all along.
    QCOMPARE(processesWithArgument(other).size(), std::size_t{1});
    // Ended by hand, because it would go on for long after the test.
    kill(processesWithArgument(other).front(), SIGTERM);
}

KORVANE_QTEST_MAIN(LauncherFormTest)
#include "launcher_form_test.moc"
