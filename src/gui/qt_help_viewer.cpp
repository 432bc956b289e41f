/*
 * Shows HTML help in a text browser that is made at the first request for an existing file and
 * reused for later topics.
 */
#include "gui/qt_help_viewer.h"

#include <QTextBrowser>
#include <QUrl>

#include "gui/path_text.h"
#include "gui/user_dialogs.h"
#include "shared/file_checks.h"

namespace korvane {

QtHelpViewer::~QtHelpViewer() {
    // The window has no parent to delete it. If it is already gone, the QPointer is null and the
    // delete does nothing.
    delete window_;
}

void QtHelpViewer::showTopic(const std::string& helpFile, int context) {
    if (!isExistingFile(helpFile)) {
        dialogs_.showMessage(MessageType::Error, "Help file " + helpFile + " not found",
                             {MessageButton::Ok});
        return;
    }
    if (window_ == nullptr) {
        window_ = new QTextBrowser;
        window_->setObjectName(QStringLiteral("HelpWindow"));
        window_->setWindowTitle(QStringLiteral("Help"));
        window_->setOpenExternalLinks(true);
        window_->resize(560, 420);
    }
    QUrl topic = QUrl::fromLocalFile(pathToText(helpFile));
    // Context 12 leads to the anchor "context-12".
    topic.setFragment(QStringLiteral("context-%1").arg(context));
    window_->setSource(topic);
    window_->show();
    // A reused window may be hidden behind others.
    window_->raise();
    window_->activateWindow();
}

}  // namespace korvane
