#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "launcher/message_place.h"

class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace korvane::launcher {

// The errors and warnings of the last batch run: a button in the status line, shown while
// there are any, that opens a window listing them, errors apart from warnings, each with the
// file and line it is about. Activating one (double-click, Enter) asks for that file at that
// line; a message that names no line asks for the deck.
class RunMessagesView final : public QObject {
    Q_OBJECT

  public:
    explicit RunMessagesView(QStatusBar* bar);

    // What to list, for the run of `deck`; nothing hides the button and the window.
    void showMessages(const std::string& deck, const std::vector<PlacedMessage>& messages);
    const std::vector<PlacedMessage>& messages() const { return messages_; }

  signals:
    // The file to open, and the line to show (0: none).
    void opened(const std::string& file, int line);

  private:
    void activate(QTreeWidgetItem* item);

    QPushButton* button_;
    QWidget* window_;
    QTreeWidget* list_;
    std::string deck_;
    std::vector<PlacedMessage> messages_;
};

}  // namespace korvane::launcher
