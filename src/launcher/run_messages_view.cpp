/*
 * Lists a run's messages in a window behind a status-bar button, in a tree of two groups, and
 * turns the activation of an entry into a signal that names a file and a line. The constructor
 * builds the widgets once; showMessages then replaces the stored messages and the tree together.
 * The two must match, because an entry carries just the index of its message, which activate looks
 * up in the stored copy.
 */
#include "launcher/run_messages_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "gui/path_text.h"
#include "shared/path_rules.h"

namespace korvane::launcher {
namespace {

// The index into the messages that an entry stands for; groups hold none.
constexpr int kMessageRole = Qt::UserRole;

enum Column { kMessageColumn, kFileColumn, kLineColumn };

QString wholeText(const LogMessage& message) {
    QString text = pathToText(message.line);
    for (const std::string& detail : message.details) {
        text += QStringLiteral("\n    ") + pathToText(detail);
    }
    return text;
}

// One line: the cause, or the message with the card it echoes ("… from line q1 a b").
QString entryText(const LogMessage& message) {
    const std::string cause = causeText(message);
    // An unchanged line means causeText took nothing from the details, so the first one is added
    // here. A cause that differs already holds a detail, and adding one would repeat it.
    if (cause == message.line && !message.details.empty()) {
        return pathToText(cause + " " + message.details.front());
    }
    return pathToText(cause);
}

}  // namespace

// list_ takes window_ as its parent, so window_ must stay declared before it in the class.
RunMessagesView::RunMessagesView(QStatusBar* bar)
    : QObject(bar),
      button_(new QPushButton(QStringLiteral("Messages"), bar)),
      window_(new QWidget(bar->window(), Qt::Window)),
      list_(new QTreeWidget(window_)) {
    button_->setObjectName(QStringLiteral("MessagesButton"));
    button_->setToolTip(QStringLiteral("list the run's errors and warnings; open one at its line"));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    bar->addPermanentWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        // Showing does nothing for a window that is already open behind another one; raising and
        // activating bring it forward.
        window_->show();
        window_->raise();
        window_->activateWindow();
    });

    window_->setObjectName(QStringLiteral("RunMessages"));
    auto* hint = new QLabel(window_);
    hint->setObjectName(QStringLiteral("RunMessagesHint"));
    hint->setText(
        QStringLiteral("Double-click a message, or press Enter, to open its file at "
                       "the line it names."));
    hint->setWordWrap(true);
    list_->setObjectName(QStringLiteral("RunMessageList"));
    list_->setAccessibleName(QStringLiteral("Errors and warnings"));
    list_->setHeaderLabels(
        {QStringLiteral("Message"), QStringLiteral("File"), QStringLiteral("Line")});
    list_->setRootIsDecorated(true);
    // Lets the tree skip measuring each row, which holds as long as every entry is a single line
    // high.
    list_->setUniformRowHeights(true);
    // Otherwise the line column would stretch as well and take width from the messages.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(kMessageColumn, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(kFileColumn, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(kLineColumn, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(hint);
    layout->addWidget(list_);
    window_->resize(640, 320);
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { activate(item); });
}

void RunMessagesView::showMessages(const std::string& deck,
                                   const std::vector<PlacedMessage>& messages) {
    deck_ = deck;
    // The indexes stored below count in this copy, not in the caller's vector.
    messages_ = messages;
    button_->setVisible(!messages_.empty());
    // No return here: the tree is still rebuilt, so that entries of the run before do not stay in
    // it.
    if (messages_.empty()) {
        window_->hide();
    }
    window_->setWindowTitle(QStringLiteral("Errors and warnings - ") +
                            pathToText(fileNamePart(deck)));
    list_->clear();
    std::size_t errors = 0;
    for (const PlacedMessage& message : messages_) {
        // Whatever is not an error counts as a warning: 5 messages with 2 errors give "Errors (2)"
        // and "Warnings (3)".
        errors += message.kind == MessageKind::Error ? 1 : 0;
    }
    // Filled before the list takes them, which then owns them.
    auto errorGroup =
        std::make_unique<QTreeWidgetItem>(QStringList{QStringLiteral("Errors (%1)").arg(errors)});
    auto warningGroup = std::make_unique<QTreeWidgetItem>(
        QStringList{QStringLiteral("Warnings (%1)").arg(messages_.size() - errors)});
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        const PlacedMessage& message = messages_[i];
        auto item = std::make_unique<QTreeWidgetItem>();
        item->setText(kMessageColumn, entryText(message.message));
        item->setToolTip(kMessageColumn, wholeText(message.message));
        // Without a place both columns stay empty, and activate falls back to the deck.
        if (message.place) {
            item->setText(kFileColumn, pathToText(fileNamePart(message.place->file)));
            item->setToolTip(kFileColumn, pathToText(message.place->file));
            item->setText(kLineColumn, QString::number(message.place->line));
        }
        item->setData(kMessageColumn, kMessageRole, static_cast<qulonglong>(i));
        (message.kind == MessageKind::Error ? errorGroup : warningGroup)->addChild(item.release());
    }
    // The order matters: the selection below expects the errors at index 0 and the warnings at 1.
    list_->addTopLevelItem(errorGroup.release());
    list_->addTopLevelItem(warningGroup.release());
    list_->expandAll();
    // The first message, so that Enter opens it at once; the groups are the list's own.
    QTreeWidgetItem* first = list_->topLevelItem(errors > 0 ? 0 : 1);
    // With no messages at all the warning group is picked, and it has no child to select.
    if (first != nullptr && first->childCount() > 0) {
        list_->setCurrentItem(first->child(0));
    }
}

void RunMessagesView::activate(QTreeWidgetItem* item) {
    // A group yields an invalid QVariant. Converted without the check it would read as 0 and open
    // the first message.
    const QVariant index = item != nullptr ? item->data(kMessageColumn, kMessageRole) : QVariant();
    if (!index.isValid() || index.toULongLong() >= messages_.size()) {
        return;  // a group
    }
    const PlacedMessage& message = messages_[index.toULongLong()];
    if (message.place) {
        emit opened(message.place->file, message.place->line);
    } else {
        emit opened(deck_, 0);
    }
}

}  // namespace korvane::launcher
