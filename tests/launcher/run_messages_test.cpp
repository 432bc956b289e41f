// The launcher's list of a run's errors and warnings: a real run of ngspice through the real
// adapter, the real form on the offscreen platform, and test editors found along PATH as the
// real ones are (small scripts that write down their command line: no real editor can open a
// window here).
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/main_form.h"
#include "launcher/transient_probe.h"
#include "platform/run_external.h"
#include "shared/search_path.h"
#include "support/qt_test_main.h"
#include "support/recording_fakes.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

using korvane::LauncherContext;
using korvane::TForm1;
using korvane::testing::readFile;
using korvane::testing::RecordingApplication;
using korvane::testing::RecordingDialogs;
using korvane::testing::RecordingHelp;
using korvane::testing::ScopedVariable;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

namespace {

namespace fs = std::filesystem;

// A deck whose line 7 holds an unknown model; the file it includes lacks a model on line 3.
constexpr const char* kDeck =
    "amp with an unknown model\n"
    "* a comment\n"
    "v1 in 0 dc 1\n"
    "r1 in mid\n"
    "+ 1k\n"
    ".include sub/parts.lib\n"
    "d1 mid 0 nosuchmodel\n"
    "r2 mid 0 2k\n"
    ".op\n"
    ".end\n";
constexpr const char* kParts = "* parts\nr9 in 0 1k\nq1 a b\n";

// A folder of programs that is the whole PATH: ngspice, for the adapter, and the one test
// editor of the moment, so that no editor of the machine is found instead.
struct ProgramPath {
    TempFolder folder;
    fs::path bin = folder.path() / "bin";
    fs::path record = folder.path() / "editor-arguments";
    ScopedVariable path{"PATH", bin.string()};
    ScopedVariable visual{"VISUAL", std::nullopt};
    // No desktop's choice of editor either.
    ScopedVariable configHome{"XDG_CONFIG_HOME", (folder.path() / "config").string()};
    ScopedVariable configDirs{"XDG_CONFIG_DIRS", (folder.path() / "config").string()};
    ScopedVariable dataHome{"XDG_DATA_HOME", (folder.path() / "share").string()};
    ScopedVariable dataDirs{"XDG_DATA_DIRS", (folder.path() / "share").string()};

    explicit ProgramPath(const std::string& ngspice) {
        fs::create_directories(bin);
        fs::create_symlink(ngspice, bin / "ngspice");
    }
    // The only editor on PATH from now on: it writes its arguments, one a line.
    void useEditor(const std::string& name) {
        for (const auto& entry : fs::directory_iterator(bin)) {
            if (entry.path().filename() != "ngspice") {
                fs::remove(entry.path());
            }
        }
        fs::remove(record);
        writeFile(bin / name,
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".part'\n/bin/mv '" +
                      record.string() + ".part' '" + record.string() + "'\n",
                  fs::perms::owner_all);
    }
    bool recorded() const { return fs::exists(record); }
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        std::string text = readFile(record);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
};

QTreeWidgetItem* entry(QTreeWidget* list, int group, int index) {
    QTreeWidgetItem* top = list->topLevelItem(group);
    return top != nullptr ? top->child(index) : nullptr;
}

}  // namespace

class RunMessagesTest : public QObject {
    Q_OBJECT

  private slots:
    void eachMessageOfARealRunOpensItsFileAtItsLine();
};

void RunMessagesTest::eachMessageOfARealRunOpensItsFileAtItsLine() {
    const std::string ngspice = korvane::findProgram("ngspice", korvane::searchPath());
    QVERIFY2(!ngspice.empty(), "ngspice is installed by scripts/setup.sh");
    ProgramPath path(ngspice);
    QTemporaryDir programFolder;
    const std::string programDir = programFolder.path().toStdString() + "/";
    QVERIFY(QFile::copy(QString(KORVANE_PROGRAM_DIR) + "spice3",
                        QString::fromStdString(programDir) + "spice3"));
    const std::string deck = programDir + "amp.cir";
    const std::string parts = programDir + "sub/parts.lib";
    writeFile(deck, kDeck);
    fs::create_directories(programDir + "sub");
    writeFile(parts, kParts);

    korvane::SystemProgramStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingHelp help;
    TForm1 form(LauncherContext{programDir + "korvane",
                                {deck},
                                starter,
                                dialogs,
                                application,
                                help,
                                [] { return korvane::chooseTextEditor(); },
                                {},
                                {},
                                korvane::launcher::followRunRawfile});
    auto* button = form.findChild<QPushButton*>("MessagesButton");
    QVERIFY(button != nullptr);
    QVERIFY(button->isHidden());
    form.show();  // which starts it up, and with it the run of the deck
    auto* status = form.findChild<QLabel*>("RunStatus");
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("failed"), 60000);
    QVERIFY2(status->text().contains("1 error, 2 warnings"), qPrintable(status->text()));
    QTRY_VERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    auto* window = form.findChild<QWidget*>("RunMessages");
    QVERIFY(window != nullptr && window->isVisible());
    auto* list = window->findChild<QTreeWidget*>("RunMessageList");
    QVERIFY(list != nullptr);

    // Errors apart from warnings, each with its file and line.
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QString("Errors (1)"));
    QCOMPARE(list->topLevelItem(1)->text(0), QString("Warnings (2)"));
    struct Shown {
        int group;
        int index;
        QString message;
        QString file;
        QString line;
    };
    const Shown shown[] = {
        {0, 0, "could not find a valid modelname (line 3: q1 a b)", "parts.lib", "3"},
        {1, 0, "warning, can't find model 'b' from line q1 a b", "parts.lib", "3"},
        {1, 1, "warning, can't find model 'nosuchmodel' from line d1 mid 0 nosuchmodel", "amp.cir",
         "7"},
    };
    for (const Shown& s : shown) {
        QTreeWidgetItem* item = entry(list, s.group, s.index);
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(0), s.message);
        QCOMPARE(item->text(1), s.file);
        QCOMPARE(item->text(2), s.line);
    }

    // Enter on an entry starts the editor on its file, told the line its own way.
    struct Opened {
        const char* editor;
        int group;
        int index;
        std::vector<std::string> arguments;
    };
    const Opened opened[] = {
        {"gedit", 1, 1, {"+7", deck}},
        {"gedit", 0, 0, {"+3", parts}},
        {"kate", 1, 1, {"--line", "7", deck}},
        {"mousepad", 0, 0, {"--line=3", parts}},
        // No option for a line: the file at its start.
        {"gnome-text-editor", 1, 1, {deck}},
    };
    for (const Opened& o : opened) {
        path.useEditor(o.editor);
        list->setCurrentItem(entry(list, o.group, o.index));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(path.recorded(), 30000);
        QCOMPARE(path.arguments(), o.arguments);
    }
    // A group is no message: nothing is opened.
    path.useEditor("gedit");
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Return);
    QTest::qWait(200);
    QVERIFY(!path.recorded());

    // Mended, the deck runs clean: the list of the run before goes with it.
    writeFile(deck,
              "amp mended\nv1 in 0 dc 1\nr1 in mid 1k\nd1 mid 0 dmod\n.model dmod d\n.op\n.end\n");
    QTest::mouseClick(form.findChild<QPushButton*>("BatchButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("finished"), 60000);
    QVERIFY2(status->text().endsWith("0 errors, 0 warnings"), qPrintable(status->text()));
    QVERIFY(button->isHidden());
    QVERIFY(window->isHidden());
    QVERIFY(dialogs.messages.empty());
    QVERIFY(dialogs.errorReports.empty());
}

KORVANE_QTEST_MAIN(RunMessagesTest)
#include "run_messages_test.moc"
