// "plot EXCEL" while the spreadsheet takes its time: the real plotter window on the offscreen
// platform and the real automation client, talking to the recording test server, which is
// told to hold the macro's call. The simulator is a recording stand-in: the wait is the
// spreadsheet's, and no export is read here.
#include <signal.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/automation.h"
#include "plotter/main_form.h"
#include "shared/ini_file.h"
#include "support/qt_test_main.h"
#include "support/rawfile_text.h"
#include "support/recording_fakes.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotterContext;
using korvane::plotter::TForm1;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const fs::path& file) {
    std::vector<std::string> result;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// Counts the paint events one widget gets.
class PaintCounter final : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// A program folder whose "Excel.Application" is the test server, holding `Run` for a while,
// and a plotter window on a small rawfile with its first variable ticked.
struct SlowSpreadsheet {
    bool startedUp = false;  // the first page showed
    korvane::testing::TempFolder folder{"korvane-wait-"};
    std::string programDir = folder.path().string() + "/";
    korvane::testing::RecordingStarter starter;
    korvane::testing::RecordingDialogs dialogs;
    korvane::testing::RecordingApplication application;
    korvane::testing::RecordingHelp help;
    std::unique_ptr<korvane::Automation> automation;
    std::unique_ptr<TForm1> form;

    explicit SlowSpreadsheet(int runMilliseconds) {
        fs::create_directories(folder.path() / "automation");
        fs::create_symlink(AUTOMATION_TEST_SERVER,
                           folder.path() / "automation" / "Excel.Application");
        std::ofstream(folder.path() / "Excel.Application.conf")
            << "on Run delay " << runMilliseconds << "\n";
        korvane::IniFile(programDir + "korvane.ini")
            .writeString("SpicePfad", "Pfad", programDir + "spice3");
        std::ofstream(folder.path() / "run.raw", std::ios::binary)
            << korvane::testing::rawfileText(3, 3);
        automation = korvane::systemAutomation(programDir + "automation/");
        form = std::make_unique<TForm1>(PlotterContext{programDir + "wendrak",
                                                       {programDir + "run.raw"},
                                                       starter,
                                                       dialogs,
                                                       application,
                                                       *automation,
                                                       help,
                                                       [] { return std::string("."); }});
        // Shown, the window starts up on its first activation, as in the program.
        form->show();
        startedUp = QTest::qWaitFor([this] { return box(1)->isEnabled(); }, 10000);
        box(1)->setChecked(true);
    }

    QCheckBox* box(int index) const {
        return form->findChild<QCheckBox*>(QString("CheckBox%1").arg(index + 1));
    }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    std::vector<std::string> requests() const {
        return lines(folder.path() / "Excel.Application.log");
    }
    long requestsStartingWith(const std::string& start) const {
        const std::vector<std::string> all = requests();
        return std::count_if(all.begin(), all.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
    pid_t serverPid() const {
        std::ifstream in(folder.path() / "Excel.Application.pid");
        long pid = -1;
        in >> pid;
        return static_cast<pid_t>(pid);
    }
};

}  // namespace

class SpreadsheetWaitTest : public QObject {
    Q_OBJECT

  private slots:
    void theWindowStaysAliveAndIgnoresItsButtonsWhileTheMacroRuns();
    void closingTheWindowDuringTheWaitLeavesNothingRunning();
};

void SpreadsheetWaitTest::theWindowStaysAliveAndIgnoresItsButtonsWhileTheMacroRuns() {
    SlowSpreadsheet plotter(2500);
    QVERIFY(plotter.startedUp);
    QVERIFY(plotter.dialogs.messages.empty());
    QVERIFY(plotter.box(1)->isChecked());
    QWidget* client = plotter.form->centralWidget();
    PaintCounter counter;
    client->installEventFilter(&counter);

    bool pressRunning = false;
    bool heardDuringPress = false;
    int paintsDuringPress = 0;
    Qt::CursorShape cursorDuringPress = Qt::ArrowCursor;
    bool secondBoxAfterCancel = false;
    // Half a second into the wait: ask for a repaint, then press buttons as a user would.
    QTimer::singleShot(500, [&] {
        heardDuringPress = pressRunning;
        counter.paints = 0;
        client->update();
        QTimer::singleShot(300, [&] {
            paintsDuringPress = counter.paints;
            const QCursor* cursor = QApplication::overrideCursor();
            cursorDuringPress = cursor == nullptr ? Qt::ArrowCursor : cursor->shape();
            QTest::mouseClick(plotter.button("plot_ex_button"), Qt::LeftButton);
            QTest::mouseClick(plotter.button("Cancelbutton"), Qt::LeftButton);
            secondBoxAfterCancel = plotter.box(1)->isChecked();
        });
    });
    pressRunning = true;
    QTest::mouseClick(plotter.button("plot_ex_button"), Qt::LeftButton);
    // The calls go on off the window's thread; the press is through when they are.
    QVERIFY(QTest::qWaitFor([&] { return !plotter.form->plotExcelRunning(); }, 20000));
    pressRunning = false;

    QVERIFY2(heardDuringPress, "the event loop did not turn while the macro ran");
    QVERIFY(paintsDuringPress > 0);
    QCOMPARE(cursorDuringPress, Qt::WaitCursor);
    QVERIFY(secondBoxAfterCancel);  // "cancel" was ignored too
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(plotter.dialogs.messages.empty());
    QCOMPARE(plotter.starter.starts.size(), std::size_t{1});
    // The calls in the order they always came, each once; the references released.
    const std::vector<std::string> expected = {
        "CREATE 1 Excel.Application",
        "GET 1 Workbooks",
        "CALL 2 Open s:" + plotter.programDir + "Quillet.XLS",
        "RELEASE 2",
        "CALL 1 Run s:Quillet.XLS%21Modul1.Plot_Start",
        "PUT 1 Visible b:1",
        "RELEASE 1",
    };
    QCOMPARE(plotter.requests(), expected);

    // Once the calls are back the buttons work again.
    QTest::mouseClick(plotter.button("Cancelbutton"), Qt::LeftButton);
    QVERIFY(!plotter.box(1)->isChecked());
}

void SpreadsheetWaitTest::closingTheWindowDuringTheWaitLeavesNothingRunning() {
    SlowSpreadsheet plotter(2000);
    QVERIFY(plotter.startedUp);
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    // As in the program: the press comes from the running event loop, and the user closes
    // the window while the macro runs, which ends that loop.
    QTimer::singleShot(
        0, [&] { QTest::mouseClick(plotter.button("plot_ex_button"), Qt::LeftButton); });
    QTimer macroAsked;
    macroAsked.setInterval(20);
    QObject::connect(&macroAsked, &QTimer::timeout, [&] {
        if (plotter.requestsStartingWith("CALL 1 Run") > 0) {
            macroAsked.stop();
            plotter.form->close();
        }
    });
    macroAsked.start();
    QElapsedTimer clock;
    clock.start();
    QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(quitOnClose);

    QVERIFY(!plotter.form->isVisible());
    // As in the program, the window goes once the event loop has ended.
    plotter.form.reset();
    // The calls were seen through, not left hanging, and the server has gone with them.
    QCOMPARE(plotter.requestsStartingWith("PUT "), 1L);
    QCOMPARE(plotter.requestsStartingWith("RELEASE "), 2L);
    const pid_t pid = plotter.serverPid();
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid, 0) != 0);
    QVERIFY(clock.elapsed() < 20000);
}

KORVANE_QTEST_MAIN(SpreadsheetWaitTest)
#include "spreadsheet_wait_test.moc"
