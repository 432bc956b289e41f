// The real message boxes and file dialogs of the dialog layer, driven on the offscreen
// platform as a user would: buttons, keys and typed names.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "gui/path_text.h"
#include "gui/qt_user_dialogs.h"
#include "support/qt_test_main.h"
#include "support/temp_folder.h"

using korvane::MessageButton;
using korvane::MessageType;
using korvane::OpenDialog;
using korvane::QtUserDialogs;

namespace {

// Runs `act` on the modal dialog once it is shown. Should the dialog still be open after it
// (the action failed to close it), it is closed, so that a fault fails the test instead of
// leaving it waiting.
void whenShown(const std::function<void(QWidget&)>& act) {
    // The timer fires once an event loop turns, which here is the dialog's own. So whenShown()
    // must be called before the call that opens the dialog, as that one blocks until the dialog is
    // closed.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        // The action is then never run, and what the test recorded keeps its defaults, which its
        // checks reject.
        if (modal == nullptr) {
            return;
        }
        act(*modal);
        // A message box without an escape button refuses close(); done() ends any dialog.
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && modal->isVisible()) {
            dialog->done(QDialog::Rejected);
        }
    });
}

// The texts keep their '&' mnemonic marks, so expected captions are written with them, as in
// "&Ja".
QStringList captions(const QMessageBox& box) {
    QStringList result;
    for (const QAbstractButton* button : box.buttons()) {
        result << button->text();
    }
    result.sort();  // the platform's style decides their order on screen
    return result;
}

}  // namespace

// Each test first arranges with whenShown() what the user will do, then makes the blocking call.
// The action only records what it sees, and the checks follow once the call has returned.
class QtUserDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void messageBoxesShowTheTextAndReturnTheButtonPressed_data();
    void messageBoxesShowTheTextAndReturnTheButtonPressed();
    void errorReportShowsItsTitleAndOneButton();
    void openDialogsOfferTheFiltersAndTakeTheTypedName_data();
    void openDialogsOfferTheFiltersAndTakeTheTypedName();
};

void QtUserDialogsTest::messageBoxesShowTheTextAndReturnTheButtonPressed_data() {
    // Each row streams its values in the order of these columns. The enums travel as int, which Qt
    // Test can store and print without registering a type.
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<QString>("action");  // a caption to click, or a key: "Escape", "Return"
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("answer");

    const int error = static_cast<int>(MessageType::Error);
    const int warning = static_cast<int>(MessageType::Warning);
    const int abort = static_cast<int>(MessageButton::Abort);
    const int retry = static_cast<int>(MessageButton::Retry);
    const int ok = static_cast<int>(MessageButton::Ok);
    const int confirmation = static_cast<int>(MessageType::Confirmation);
    const int yes = static_cast<int>(MessageButton::Yes);
    const int no = static_cast<int>(MessageButton::No);
    // Written in sorted order because captions() sorts what it finds; the order of the buttons on
    // offer is a separate matter, given in the second column.
    const QStringList noYes{"&Ja", "&Nein"};
    const int question = QMessageBox::Question;
    const QStringList abortRetry{"&Abbrechen", "&Wiederholen"};
    const int critical = QMessageBox::Critical;
    QTest::newRow("error, abort clicked")
        << error << QList<int>{abort} << "&Abbrechen"
        << "Fehler" << critical << QStringList{"&Abbrechen"} << abort;
    QTest::newRow("error, abort by Escape")
        << error << QList<int>{abort} << "Escape"
        << "Fehler" << critical << QStringList{"&Abbrechen"} << abort;
    QTest::newRow("abort or retry, retry clicked")
        << error << QList<int>{abort, retry} << "&Wiederholen"
        << "Fehler" << critical << abortRetry << retry;
    QTest::newRow("abort or retry, abort clicked")
        << error << QList<int>{abort, retry} << "&Abbrechen"
        << "Fehler" << critical << abortRetry << abort;
    // With two buttons on offer, Escape has to pick the one that gives up, not the first or the
    // default by chance.
    QTest::newRow("abort or retry, Escape aborts") << error << QList<int>{abort, retry} << "Escape"
                                                   << "Fehler" << critical << abortRetry << abort;
    // A lone button is also the answer to Escape, even when it is Retry, so the box can always be
    // left by key.
    QTest::newRow("retry alone, by Escape")
        << error << QList<int>{retry} << "Escape"
        << "Fehler" << critical << QStringList{"&Wiederholen"} << retry;
    QTest::newRow("warning, OK by Return")
        << warning << QList<int>{ok} << "Return"
        << "Warnung" << static_cast<int>(QMessageBox::Warning) << QStringList{"OK"} << ok;
    QTest::newRow("warning, OK by Escape")
        << warning << QList<int>{ok} << "Escape"
        << "Warnung" << static_cast<int>(QMessageBox::Warning) << QStringList{"OK"} << ok;
    // A question whose "yes" ends something: any way out but the yes button means no.
    QTest::newRow("question, yes clicked") << confirmation << QList<int>{no, yes} << "&Ja"
                                           << "Best\u00e4tigen" << question << noYes << yes;
    QTest::newRow("question, no clicked") << confirmation << QList<int>{no, yes} << "&Nein"
                                          << "Best\u00e4tigen" << question << noYes << no;
    // Return presses the default button, so this row fixes that "no" is the default.
    QTest::newRow("question, Return says no") << confirmation << QList<int>{no, yes} << "Return"
                                              << "Best\u00e4tigen" << question << noYes << no;
    QTest::newRow("question, Escape says no") << confirmation << QList<int>{no, yes} << "Escape"
                                              << "Best\u00e4tigen" << question << noYes << no;
}

void QtUserDialogsTest::messageBoxesShowTheTextAndReturnTheButtonPressed() {
    QFETCH(int, type);
    QFETCH(QList<int>, buttons);
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QStringList, captions);
    QFETCH(int, answer);
    std::vector<MessageButton> offered;
    for (int button : buttons) {
        offered.push_back(static_cast<MessageButton>(button));
    }
    // The defaults describe a box that was never seen. An icon of -1 matches none of the message
    // box icons, so a missing box cannot pass for a right one.
    struct Seen {
        bool box = false;
        QString title;
        int icon = -1;
        QString text;
        QStringList captions;
        bool closedByTheUser = false;  // by the key or click alone
    } seen;
    // Capturing by reference is sound because the action runs inside showMessage(), while both
    // locals are alive.
    whenShown([&seen, &action](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (box == nullptr) {
            return;
        }
        // Recorded before any key or click, while the box is still open. The leading :: is needed
        // because the fetched column named captions hides the function.
        seen = {true,        box->windowTitle(), static_cast<int>(box->icon()),
                box->text(), ::captions(*box),   false};
        if (action == "Escape" || action == "Return") {
            QTest::keyClick(box, action == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
        }
        // After a key this loop finds nothing to click, since no caption reads "Escape" or
        // "Return".
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == action) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        // Has to be read here, before whenShown() closes a box that is left open; afterwards a box
        // that ignored the key would look the same as one that obeyed it.
        seen.closedByTheUser = !box->isVisible();
    });
    QtUserDialogs dialogs;
    // Line breaks are carriage returns, alone or before a line feed.
    const MessageButton pressed = dialogs.showMessage(static_cast<MessageType>(type),
                                                      "file a.out\rnot found\r\nagain", offered);

    QVERIFY(seen.box);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.icon, icon);
    // The lone carriage return and the pair each become one line feed, so the text has three lines
    // and no empty one between them.
    QCOMPARE(seen.text, QString("file a.out\nnot found\nagain"));
    QCOMPARE(seen.captions, captions);
    QVERIFY(seen.closedByTheUser);
    QCOMPARE(static_cast<int>(pressed), answer);
}

void QtUserDialogsTest::errorReportShowsItsTitleAndOneButton() {
    QStringList seen;
    whenShown([&seen](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            seen << box->windowTitle() << box->text() << ::captions(*box);
            // The report has a single button, so Escape is enough to close it and the call
            // returns.
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    QtUserDialogs dialogs;
    dialogs.showErrorReport("Korvane", "Datei x kann nicht\rerstellt werden.");
    // All three entries are added in one go, so an empty list means that no message box came up.
    QCOMPARE(seen, (QStringList{"Korvane", "Datei x kann nicht\nerstellt werden.", "OK"}));
}

void QtUserDialogsTest::openDialogsOfferTheFiltersAndTakeTheTypedName_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::addColumn<QByteArray>("preset");  // a file in the folder, offered by the dialog
    QTest::addColumn<QByteArray>("typed");   // typed over the preset; empty: none typed
    QTest::addColumn<bool>("cancel");        // Escape instead of Return
    QTest::addColumn<QByteArray>("chosen");  // empty: the dialog reports no choice

    // Labels and patterns alternate between the bars, so this text holds two filters. "*.cir;
    // *.sp" becomes "(*.cir *.sp)" behind its label, and "*.*" becomes "(*)", because Qt would
    // take "*.*" to need a dot in the name.
    const QString decks = "SPICE input (*.cir, *.sp)|*.cir; *.sp|all (*.*)|*.*";
    const QStringList deckFilters{"SPICE input (*.cir, *.sp) (*.cir *.sp)", "all (*.*) (*)"};
    QTest::newRow("preset taken") << decks << deckFilters << QByteArray("amp.cir") << QByteArray()
                                  << false << QByteArray("amp.cir");
    QTest::newRow("other deck typed") << decks << deckFilters << QByteArray("amp.cir")
                                      << QByteArray("rc.cir") << false << QByteArray("rc.cir");
    // The typed file does not exist in the folder, yet the dialog must accept it, which is why the
    // test also looks for the AnyFile mode.
    QTest::newRow("name of no file yet")
        << decks << deckFilters << QByteArray("amp.cir") << QByteArray("new deck.sp") << false
        << QByteArray("new deck.sp");
    // The byte 0xff cannot occur in UTF-8. Taking the preset unchanged must give back the same
    // byte, although the dialog itself works with Unicode text.
    QTest::newRow("preset with a byte that is no UTF-8")
        << decks << deckFilters << QByteArray("run\xff.cir") << QByteArray() << false
        << QByteArray("run\xff.cir");
    // A name is typed before Escape, so this also shows that it is dropped and does not replace
    // the preset.
    QTest::newRow("cancelled") << "rawfile (*.out)|*.out" << QStringList{"rawfile (*.out) (*.out)"}
                               << QByteArray("amp.out") << QByteArray("rc.out") << true
                               << QByteArray();
}

void QtUserDialogsTest::openDialogsOfferTheFiltersAndTakeTheTypedName() {
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QFETCH(QByteArray, preset);
    QFETCH(QByteArray, typed);
    QFETCH(bool, cancel);
    QFETCH(QByteArray, chosen);
    korvane::testing::TempFolder folder;
    const std::string dir = folder.path().string();
    // These cover the presets and typed names of all rows but "new deck.sp", which is meant to be
    // missing.
    for (const char* name : {"amp.cir", "rc.cir", "amp.out", "rc.out", "run\xff.cir"}) {
        korvane::testing::writeFile(dir + "/" + name, "deck\n");
    }
    const std::string presetPath = dir + "/" + preset.toStdString();

    struct Seen {
        bool dialog = false;
        QString title;
        QStringList nameFilters;
        QString directory;
        QStringList selected;
        bool anyFile = false;
    } seen;
    whenShown([&seen, &typed, cancel](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        // Taken before anything is typed, since typing changes the selected files and the preset
        // could no longer be checked.
        seen = {true,
                dialog->windowTitle(),
                dialog->nameFilters(),
                dialog->directory().absolutePath(),
                dialog->selectedFiles(),
                dialog->fileMode() == QFileDialog::AnyFile &&
                    dialog->acceptMode() == QFileDialog::AcceptOpen};
        // These are the object names inside Qt's own file dialog. A native dialog of the platform
        // has no such child widgets, and the action then gives up and leaves the closing to
        // whenShown().
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        // Its rows tell when the folder has been read. The deck filter leaves three of the files
        // and the rawfile filter leaves amp.out and rc.out, so waiting for two rows serves both.
        auto* list = dialog->findChild<QListView*>("listView");
        if (name == nullptr || list == nullptr) {
            return;
        }
        // The folder is read in the background; what is typed is matched against it.
        if (!QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) >= 2; })) {
            return;
        }
        // The dialog drops the preset from its choice only for keys typed into the focused
        // name field, as a user types them.
        QApplication::setActiveWindow(dialog);
        name->setFocus();
        if (!typed.isEmpty()) {
            // The preset stands in the field already; selecting it makes the first key replace it
            // instead of adding to it.
            name->selectAll();
            QTest::keyClicks(name, QString::fromLatin1(typed));
        }
        QTest::keyClick(name, cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
    OpenDialog dialog{"Start", filter.toStdString(), dir, presetPath};
    // The choice comes back in dialog.fileName and the return value says only whether there was
    // one, so both are checked below.
    const bool accepted = QtUserDialogs().executeOpenDialog(dialog);

    QVERIFY(seen.dialog);
    QCOMPARE(seen.title, QString("Start"));
    QCOMPARE(seen.nameFilters, nameFilters);
    QCOMPARE(seen.directory, korvane::pathToText(dir));
    // The expected name goes through the same conversion as the path, so the row with the 0xff
    // byte compares equal as text too.
    QCOMPARE(seen.selected, QStringList{korvane::pathToText(presetPath)});
    QVERIFY(seen.anyFile);
    QCOMPARE(accepted, !chosen.isEmpty());
    // A cancelled dialog keeps the name it was given.
    const std::string expected = chosen.isEmpty() ? presetPath : dir + "/" + chosen.toStdString();
    // Compared as bytes, not as text, so a name damaged on its way through Unicode cannot slip by.
    QCOMPARE(QByteArray::fromStdString(dialog.fileName), QByteArray::fromStdString(expected));
}

KORVANE_QTEST_MAIN(QtUserDialogsTest)
#include "qt_user_dialogs_test.moc"
