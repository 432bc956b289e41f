/*
 * Implements the user dialogs and the program's end with Qt. Texts and paths come in as byte
 * strings and are converted for display; the button pressed or the file picked is translated back
 * for the caller. Message boxes and the file dialog run modally inside exec(), so each method
 * returns only after the user has answered.
 */
#include "gui/qt_user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "gui/path_text.h"

namespace korvane {
namespace {

// Message texts mark line breaks with a carriage return.
QString messageText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Pairs go first: replacing single returns first would turn "\r\n" into two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// The role does more than place the button: Qt also uses it to find the button that Escape stands
// for, such as a lone reject or No button.
struct ButtonLook {
    QString caption;
    QMessageBox::ButtonRole role;
};

ButtonLook buttonLook(MessageButton button) {
    switch (button) {
        case MessageButton::Abort:
            return {QStringLiteral("&Abbrechen"), QMessageBox::RejectRole};
        case MessageButton::Retry:
            return {QStringLiteral("&Wiederholen"), QMessageBox::AcceptRole};
        case MessageButton::Yes:
            return {QStringLiteral("&Ja"), QMessageBox::YesRole};
        case MessageButton::No:
            return {QStringLiteral("&Nein"), QMessageBox::NoRole};
        case MessageButton::Ok:
            // Leaves the switch so that the return below also covers a value outside the
            // enumeration.
            break;
    }
    return {QStringLiteral("OK"), QMessageBox::AcceptRole};
}

// "*.*" means every file on Windows; here a name need not have a dot.
QString qtPatterns(const QString& patterns) {
    QStringList result;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        // "*.txt; *.*" becomes "*.txt *", as Qt separates patterns with blanks.
        result << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return result.join(QLatin1Char(' '));
}

}  // namespace

// "Text|*.txt;*.dat|All|*.*" becomes "Text (*.txt *.dat);;All (*)".
QString qtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    // Takes the parts in pairs; a last description without patterns is dropped, and an empty
    // filter gives an empty text.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries << parts[i] + QStringLiteral(" (") + qtPatterns(parts[i + 1]) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

MessageButton QtUserDialogs::showMessage(MessageType type, const std::string& text,
                                         const std::vector<MessageButton>& buttons) {
    // Warning is the preset; the other two types replace both icon and title.
    QMessageBox::Icon icon = QMessageBox::Warning;
    const char* title = kWarningTitle;
    if (type == MessageType::Error) {
        icon = QMessageBox::Critical;
        title = kErrorTitle;
    } else if (type == MessageType::Confirmation) {
        icon = QMessageBox::Question;
        title = kConfirmationTitle;
    }
    QMessageBox box(icon, QString::fromLatin1(title), messageText(text), QMessageBox::NoButton,
                    owner_);
    // clickedButton() gives a widget, so each one is kept with the value it stands for.
    std::vector<std::pair<QAbstractButton*, MessageButton>> added;
    for (MessageButton button : buttons) {
        const ButtonLook look = buttonLook(button);
        added.emplace_back(box.addButton(look.caption, look.role), button);
        // Return alone never says yes to a question that ends something.
        if (button == MessageButton::No) {
            box.setDefaultButton(qobject_cast<QPushButton*>(added.back().first));
        }
    }
    box.exec();
    for (const auto& [widget, button] : added) {
        if (box.clickedButton() == widget) {
            return button;
        }
    }
    // Reached when the clicked button is not one of those added. For an empty list Qt supplies its
    // own OK button, hence the answer Ok.
    return buttons.empty() ? MessageButton::Ok : buttons.front();
}

void QtUserDialogs::showErrorReport(const std::string& title, const std::string& text) {
    // The title is read as UTF-8 here, while the fixed titles of showMessage() are Latin-1.
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), messageText(text),
                    QMessageBox::NoButton, owner_);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

// `dialog` gives the settings and takes the result; when the user cancels, it stays unchanged.
bool QtUserDialogs::executeOpenDialog(OpenDialog& dialog) {
    QFileDialog fileDialog(owner_, QString::fromStdString(dialog.title),
                           pathToText(dialog.initialDir), qtFileFilter(dialog.filter));
    fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Any typed name is taken; whoever uses the choice tests whether it exists.
    fileDialog.setFileMode(QFileDialog::AnyFile);
    fileDialog.setOption(QFileDialog::ReadOnly, false);
    if (!dialog.fileName.empty()) {
        fileDialog.selectFile(pathToText(dialog.fileName));
    }
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty()) {
        return false;
    }
    // A name whose bytes are no text in the file system's encoding does not survive the trip
    // through the dialog: the offered name, taken as it is, keeps its own bytes.
    const QString picked = fileDialog.selectedFiles().constFirst();
    // Qt reports absolute paths, so a relative offered name differs from the pick and is replaced
    // by the absolute one.
    if (dialog.fileName.empty() || picked != pathToText(dialog.fileName)) {
        dialog.fileName = textToPath(picked);
    }
    return true;
}

void QtApplicationControl::terminate() {
    // Queued, so quit() runs only when control is back in the event loop and the calling handler
    // can finish first.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace korvane
