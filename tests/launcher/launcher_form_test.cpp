#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "launcher/main_form.h"
#include "shared/ini_file.h"
#include "support/qt_test_main.h"
#include "support/recording_fakes.h"

using korvane::LauncherContext;
using korvane::MessageButton;
using korvane::MessageType;
using korvane::TForm1;
using korvane::testing::RecordingApplication;
using korvane::testing::RecordingDialogs;
using korvane::testing::RecordingStarter;

namespace {

const std::string kSimulatorNotFound = "Spice3.exe not found !\rPlease correct korvane.ini !";

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A program folder of its own for each test, with the launcher's settings file in it.
struct Launcher {
    QTemporaryDir folder;
    std::string programDir;
    RecordingStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    std::unique_ptr<TForm1> form;

    Launcher() : programDir(folder.path().toStdString() + "/") {}

    std::string path(const std::string& name) const { return programDir + name; }
    std::string settingsPath() const { return path("korvane.ini"); }
    std::string setting(const char* section, const char* key) const {
        return korvane::IniFile(settingsPath()).readString(section, key);
    }
    void putSimulatorBeside() { writeFile(path("spice3"), "#!/bin/sh\n"); }
    std::string makeDeck(const std::string& relative) {
        const std::string deck = path(relative);
        std::filesystem::create_directories(std::filesystem::path(deck).parent_path());
        writeFile(deck, "deck\n.end\n");
        return deck;
    }
    TForm1& create(std::vector<std::string> arguments = {}) {
        form = std::make_unique<TForm1>(
            LauncherContext{path("korvane"), std::move(arguments), starter, dialogs, application});
        return *form;
    }
    TForm1& started(std::vector<std::string> arguments = {}) {
        create(std::move(arguments)).go();
        return *form;
    }
    QLineEdit* edit1() const { return form->findChild<QLineEdit*>("Edit1"); }
    void click(const char* button) const {
        auto* widget = form->findChild<QPushButton*>(button);
        QVERIFY2(widget != nullptr, button);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
};

void verifySingleError(const RecordingDialogs& dialogs, const std::string& text) {
    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QCOMPARE(dialogs.messages[0].type, MessageType::Error);
    QCOMPARE(dialogs.messages[0].text, text);
    QCOMPARE(dialogs.messages[0].buttons, std::vector<MessageButton>{MessageButton::Abort});
}

}  // namespace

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

    void newFileRunsTheChosenDeckInBatchMode();
    void newFileOfAMissingNameKeepsItForTheNextBatchRun();
    void cancelledNewFileChangesNothing();
    void newFileTurnsEveryErrorIntoItsOwnMessage();

    void typingUpdatesInputFileAndDirectoryButNotBaseName();
    void endClosesTheWindowWithoutWriting();
};

void LauncherFormTest::windowShowsEveryControlWhereItBelongs() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.create();

    QCOMPARE(form.windowTitle(), QString("   Korvane    1.6                        "));
    QCOMPARE(form.centralWidget()->size(), QSize(434, 146));
    QCOMPARE(form.font().family(), QString("Arial"));
    QCOMPARE(form.font().pixelSize(), 13);
    QCOMPARE(form.pos(), QPoint(298, 144));

    struct Expected {
        const char* name;
        QRect geometry;
        const char* caption;
        const char* hint;
        int helpContext;
    };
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
        QCOMPARE(widget->toolTip(), QString::fromUtf8(expected.hint));
        QCOMPARE(widget->property("helpContext").toInt(), expected.helpContext);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), QString(expected.caption));
        }
    }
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
    QCOMPARE(form.OpenDialog1().initialDir, std::string("."));
    QCOMPARE(form.OpenDialog2().fileName, std::string("spice3.exe"));

    // A picture of the window for people to look at; start-up is not run for it.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    QDir().mkpath(KORVANE_SCREENSHOT_DIR);
    QVERIFY(form.grab().save(KORVANE_SCREENSHOT_DIR "/launcher.png"));
}

void LauncherFormTest::controlsFollowTheTabOrder() {
    Launcher launcher;
    TForm1& form = launcher.create();
    const char* order[] = {"Edit1",        "BatchButton",    "Interaktiv_Button",
                           "NeuDatButton", "PlotEnd_Button", "PlotButton",
                           "EditButton",   "AusButton",      "Log_Button"};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        // The next control that Tab would reach; frames take no focus.
        QWidget* next = form.findChild<QWidget*>(order[i])->nextInFocusChain();
        while ((next->focusPolicy() & Qt::TabFocus) == 0) {
            next = next->nextInFocusChain();
        }
        QCOMPARE(next->objectName(), QString(order[i + 1]));
    }
}

void LauncherFormTest::firstStartTakesTheSimulatorBesideTheProgramWithoutAsking() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.started();

    QCOMPARE(form.state().ProgramDir, launcher.programDir);
    QCOMPARE(form.state().SpicePath, launcher.path("spice3"));
    QCOMPARE(launcher.setting("SpicePfad", "Pfad"), launcher.path("spice3"));
    QCOMPARE(form.OpenDialog2().title, std::string("Search for Spice3.exe"));
    QCOMPARE(form.OpenDialog2().initialDir, launcher.programDir);
    // No deck stored: only the new-file dialog was shown.
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.openDialogs[0].title,
             std::string("Start SPICE3 with new input file"));
    QCOMPARE(launcher.dialogs.openDialogs[0].initialDir, launcher.programDir);
    QVERIFY(launcher.starter.starts.empty());
}

void LauncherFormTest::storedSimulatorWithOtherLetterCaseAsksInProgramDir() {
    Launcher launcher;
    writeFile(launcher.path("SPICE3"), "#!/bin/sh\n");
    writeFile(launcher.settingsPath(), "[SpicePfad]\r\nPfad=" + launcher.path("SPICE3") + "\r\n");
    launcher.dialogs.openAnswers = {std::nullopt};
    launcher.started();

    QVERIFY(!launcher.dialogs.openDialogs.empty());
    const korvane::OpenDialog& shown = launcher.dialogs.openDialogs[0];
    QCOMPARE(shown.title, std::string("Search for Spice3.exe"));
    QCOMPARE(shown.initialDir, launcher.programDir);
    QCOMPARE(shown.fileName, std::string("spice3.exe"));
}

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
    QCOMPARE(readFile(launcher.settingsPath()), settings);
    QCOMPARE(launcher.edit1()->text(), QString());
    QVERIFY(form.state().InputFile.empty());
}

void LauncherFormTest::chosenSimulatorIsStoredWhateverItsName() {
    Launcher launcher;
    const std::string chosen = launcher.path("elsewhere/ngspice-wrapper");
    launcher.dialogs.openAnswers = {chosen, std::nullopt};
    TForm1& form = launcher.started();

    QCOMPARE(form.state().SpicePath, chosen);
    QCOMPARE(launcher.setting("SpicePfad", "Pfad"), chosen);
    QCOMPARE(launcher.application.terminateRequests, 0);
}

void LauncherFormTest::storedSimulatorThatPassesIsNotWrittenAgain() {
    Launcher launcher;
    const std::string simulator = launcher.path("sim/spice3");
    std::filesystem::create_directories(launcher.path("sim"));
    writeFile(simulator, "#!/bin/sh\n");
    const std::string deck = launcher.makeDeck("decks/amp.cir");
    // Blanks and odd spacing a person may have typed; the file must stay as it is.
    const std::string settings = "[spicepfad]\r\n pfad = " + simulator +
                                 "\r\n[LastFile]\r\nFile=" + deck + "\r\n[Other]\r\nkey=value\r\n";
    writeFile(launcher.settingsPath(), settings);
    TForm1& form = launcher.started();

    QCOMPARE(form.state().SpicePath, simulator);
    QCOMPARE(readFile(launcher.settingsPath()), settings);
    QVERIFY(launcher.dialogs.openDialogs.empty());
}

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
    QCOMPARE(form.state().SpicePath, launcher.path("spice3"));
}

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
    QCOMPARE(launcher.setting("LastFile", "File"), deck);
    QVERIFY(launcher.dialogs.openDialogs.empty());
}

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

void LauncherFormTest::showingTheWindowRunsStartUpOnce() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.create();
    form.show();
    QTRY_COMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    form.activateWindow();
    QTest::qWait(50);
    QApplication::processEvents();
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
}

void LauncherFormTest::batchRunStartsTheSimulatorWithOneArgumentPerPath() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("work dir/amp.old.cir");
    TForm1& form = launcher.started({deck});

    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    const auto& start = launcher.starter.starts[0];
    QCOMPARE(start.fileName, launcher.path("spice3"));
    QCOMPARE(start.dir, launcher.programDir);
    const std::string results = launcher.path("work dir/amp.old");
    QCOMPARE(start.arguments, (std::vector<std::string>{deck, "-b", "-r", results + ".out", "-o",
                                                        results + ".log"}));
    QCOMPARE(form.state().BaseName, std::string("amp.old"));
    QCOMPARE(form.state().LogParams, (std::vector<std::string>{"-o", results + ".log"}));
    QVERIFY(launcher.dialogs.messages.empty());
}

void LauncherFormTest::batchRunOfADeckWithoutDirectory() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(launcher.programDir));
    launcher.makeDeck("-x.cir");
    launcher.started({"-x.cir"});
    QDir::setCurrent(previous);

    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    // A name that starts with "-" must not be taken for an option.
    QCOMPARE(launcher.starter.starts[0].arguments,
             (std::vector<std::string>{"./-x.cir", "-b", "-r", "./-x.out", "-o", "./-x.log"}));
}

void LauncherFormTest::missingDeckIsReportedAndNothingIsStartedOrStored_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("emptyDeck");
    QTest::newRow("batch, missing deck") << "BatchButton" << false;
    QTest::newRow("batch, no deck") << "BatchButton" << true;
    QTest::newRow("interactive, missing deck") << "Interaktiv_Button" << false;
    QTest::newRow("interactive, no deck") << "Interaktiv_Button" << true;
}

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
    launcher.dialogs.messages.clear();
    launcher.click(button.toLatin1().constData());

    verifySingleError(launcher.dialogs, "file " + deck + " not found");
    QVERIFY(launcher.starter.starts.empty());
    QCOMPARE(readFile(launcher.settingsPath()), before);
}

void LauncherFormTest::simulatorNotFoundEndsTheLauncherAfterStoringTheDeck() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    launcher.starter.result = korvane::kShellFileNotFound;
    launcher.started({deck});

    verifySingleError(launcher.dialogs, kSimulatorNotFound);
    QCOMPARE(launcher.application.terminateRequests, 1);
    QCOMPARE(launcher.setting("LastFile", "File"), deck);
}

void LauncherFormTest::unwritableSettingsStopTheBatchRunBeforeTheSimulator() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("amp.cir");
    TForm1& form = launcher.started();  // stores the simulator's path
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

void LauncherFormTest::interactiveStartPassesTheDeckAloneAndSetsBaseName() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    const std::string deck = launcher.makeDeck("filter.longextension");
    TForm1& form = launcher.started();
    launcher.edit1()->setText(QString::fromStdString(deck));
    launcher.click("Interaktiv_Button");

    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
    QCOMPARE(launcher.starter.starts[0].fileName, launcher.path("spice3"));
    QCOMPARE(launcher.starter.starts[0].arguments, std::vector<std::string>{deck});
    QCOMPARE(launcher.starter.starts[0].dir, launcher.programDir);
    QCOMPARE(form.state().BaseName, std::string("filter"));
    QCOMPARE(launcher.setting("LastFile", "File"), deck);
}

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
    QCOMPARE(launcher.starter.starts[1].arguments[3], launcher.path("two/second.out"));
    QCOMPARE(launcher.edit1()->text(), QString::fromStdString(second));
    QCOMPARE(launcher.setting("LastFile", "File"), second);
}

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
    launcher.click("BatchButton");
    verifySingleError(launcher.dialogs, "file " + missing + " not found");
    QCOMPARE(launcher.starter.starts.size(), std::size_t{1});
}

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
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(form.state().InputFile, std::string("/tmp/x/b.ci"));
}

void LauncherFormTest::endClosesTheWindowWithoutWriting() {
    Launcher launcher;
    launcher.putSimulatorBeside();
    TForm1& form = launcher.create();
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    QTRY_COMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    const std::string settings = readFile(launcher.settingsPath());
    launcher.click("PlotEnd_Button");
    QVERIFY(!form.isVisible());
    QCOMPARE(readFile(launcher.settingsPath()), settings);
}

KORVANE_QTEST_MAIN(LauncherFormTest)
#include "launcher_form_test.moc"
