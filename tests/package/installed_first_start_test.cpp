// The first start of an installed package, run by package_test.sh as an ordinary user and as
// root: the real launcher form given the installed program folder and the real program
// starts, with a fresh home and no settings. The deck dialog is answered by the test.
//
// KORVANE_INSTALLED_DIR: the installed program folder, ending in "/"
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "launcher/main_form.h"
#include "platform/run_external.h"
#include "platform/text_editor.h"
#include "shared/user_folders.h"
#include "support/qt_test_main.h"
#include "support/recording_fakes.h"

using korvane::LauncherContext;
using korvane::TForm1;
namespace fs = std::filesystem;

namespace {

// The order of the members matters: folders is worked out from programDir, and form comes last so
// that it is destroyed before the starter and the fakes it was given.
struct InstalledLauncher {
    std::string programDir = qEnvironmentVariable("KORVANE_INSTALLED_DIR").toStdString();
    korvane::UserFolders folders = korvane::userFolders(programDir);
    korvane::SystemProgramStarter starter;
    korvane::testing::RecordingDialogs dialogs;
    korvane::testing::RecordingApplication application;
    korvane::testing::RecordingHelp help;
    std::unique_ptr<TForm1> form;

    // Answers for the dialogs have to be set before this call, because go() may already ask for a
    // deck.
    TForm1& started() {
        form = std::make_unique<TForm1>(
            LauncherContext{programDir + "korvane", {}, starter, dialogs, application, help, [] {
                                return korvane::chooseTextEditor();
                            }});
        form->go();
        return *form;
    }
    QString status() const { return form->findChild<QLabel*>("RunStatus")->text(); }
};

bool hasData(const std::string& path) {
    std::error_code error;
    // For a missing file file_size returns the largest unsigned value, which is above 0, so the
    // error code has to be checked as well.
    return fs::file_size(path, error) > 0 && !error;
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration. The second one relies on the
// deck that the first one's start has stored.
class InstalledFirstStartTest : public QObject {
    Q_OBJECT

  private slots:
    void firstStartOffersTheUsersCopyOfTheExamples();
    void packagedExampleIsNotRunWhereItLies();
};

void InstalledFirstStartTest::firstStartOffersTheUsersCopyOfTheExamples() {
    InstalledLauncher launcher;
    QVERIFY2(!launcher.programDir.empty(), "KORVANE_INSTALLED_DIR names the program folder");
    QVERIFY2(launcher.folders.apart, "the installed program folder is nobody's own");
    const std::string deck = launcher.folders.examplesDir + "rc_lowpass.cir";
    launcher.dialogs.openAnswers = {deck};
    launcher.started();

    // Exactly one dialog, so a start that asks again after the answer fails here.
    QCOMPARE(launcher.dialogs.openDialogs.size(), std::size_t{1});
    QCOMPARE(launcher.dialogs.openDialogs[0].initialDir, launcher.folders.examplesDir);
    QVERIFY(fs::exists(deck));
    const std::string results = launcher.folders.examplesDir + "rc_lowpass";
    // Keeps the event loop going for up to two minutes while the simulator runs. A run that fails
    // never shows this word and ends in the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(launcher.status().contains(QStringLiteral("finished")), 120000);
    QVERIFY(hasData(results + ".out"));
    QVERIFY(hasData(results + ".log"));
    // The description may be evaluated even when the check holds, so the first message is read
    // only if there is one.
    QVERIFY2(launcher.dialogs.messages.empty(),
             launcher.dialogs.messages.empty() ? "" : launcher.dialogs.messages[0].text.c_str());
}

void InstalledFirstStartTest::packagedExampleIsNotRunWhereItLies() {
    InstalledLauncher launcher;
    launcher.started();  // the deck stored by the first start is shown, nothing runs
    const std::string packaged = launcher.programDir + "examples/diode_dc.cir";
    // Replaces the deck shown at the start, so the button below acts on the packaged one.
    launcher.form->findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(packaged));
    launcher.form->BatchButtonClick(nullptr);

    // Compares the beginning alone; the reason after the last colon is left open.
    QVERIFY2(launcher.status().startsWith(QString::fromStdString(
                 "diode_dc.cir: not started, diode_dc.out cannot be written in " +
                 launcher.programDir + "examples/: ")),
             qPrintable(launcher.status()));
    // Neither result file may appear, which shows that the refusal left nothing behind in the
    // program folder.
    QVERIFY(!fs::exists(launcher.programDir + "examples/diode_dc.out"));
    QVERIFY(!fs::exists(launcher.programDir + "examples/diode_dc.log"));
}

KORVANE_QTEST_MAIN(InstalledFirstStartTest)
#include "installed_first_start_test.moc"
