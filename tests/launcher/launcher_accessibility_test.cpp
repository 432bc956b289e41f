// The status line as a screen reader meets it: the real window on a virtual X screen,
// registered on an accessibility bus of the test's own (with_accessibility_bus.sh), and read
// back by a separate program through D-Bus alone (accessible_names.py). Only the simulator
// run is recorded instead of started, and its rawfile's progress is told by the test.
#include <QAccessible>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "launcher/main_form.h"
#include "launcher/transient_probe.h"
#include "support/qt_test_main.h"
#include "support/recording_fakes.h"
#include "support/temp_folder.h"

using korvane::LauncherContext;
using korvane::TForm1;
using korvane::testing::RecordingApplication;
using korvane::testing::RecordingDialogs;
using korvane::testing::RecordingHelp;
using korvane::testing::RecordingStarter;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

namespace {

// A program folder with a simulator in it, and a run of a deck that the rawfile shows half
// done.
struct HalfDoneRun {
    TempFolder folder;
    std::string programDir = folder.path().string() + "/";
    RecordingStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;
    std::string workingDirectory;
    std::unique_ptr<TForm1> form;

    HalfDoneRun() {
        writeFile(programDir + "spice3", "#!/bin/sh\n");
        starter.watchedEnding = std::nullopt;  // the run goes on
        const std::string deck = programDir + "amp.cir";
        writeFile(deck, "amp\n.tran 1u 10m\n");
        form = std::make_unique<TForm1>(
            LauncherContext{programDir + "korvane",
                            {deck},
                            starter,
                            dialogs,
                            application,
                            help,
                            [] {
                                return korvane::TextEditorChoice{"test-editor", {"test-editor"}};
                            },
                            workingDirectory,
                            [] { return std::chrono::steady_clock::time_point{}; },
                            [](const std::string&) {
                                return [](const std::atomic<bool>*) {
                                    return korvane::launcher::RawfileSeen{5e-3, 0};
                                };
                            }});
        form->go();
    }
    QLabel* status() const { return form->findChild<QLabel*>("RunStatus"); }
    QProgressBar* progress() const { return form->findChild<QProgressBar*>("RunProgress"); }
};

}  // namespace

class LauncherAccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void statusLineReachesTheAccessibilityBus();
};

void LauncherAccessibilityTest::statusLineReachesTheAccessibilityBus() {
    HalfDoneRun run;
    run.form->show();
    QTRY_VERIFY((run.form->runStatus().refresh(), run.progress()->value() == 50));

    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(run.status());
    QVERIFY(text != nullptr);
    QCOMPARE(text->text(QAccessible::Name), run.status()->text());
    QVERIFY(text->text(QAccessible::Name).endsWith("(50 %)"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(run.progress());
    QVERIFY(bar != nullptr && bar->valueInterface() != nullptr);
    QCOMPARE(bar->valueInterface()->currentValue().toInt(), 50);
    QCOMPARE(bar->text(QAccessible::Name), QString("Simulated time"));

    // The window answers the reader's questions from its event loop, which runs meanwhile.
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start("/usr/bin/python3", {ACCESSIBLE_NAMES, "--named", run.status()->text(), "--valued",
                                      "Simulated time", "50"});
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 60000);
    const QByteArray said = reader.readAll();
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
             said.constData());
    run.form->close();
}

KORVANE_QTEST_MAIN(LauncherAccessibilityTest)
#include "launcher_accessibility_test.moc"
