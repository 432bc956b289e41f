#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "launcher/message_place.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane::launcher {

// The errors and warnings of the last batch run, errors apart from warnings, each with the
// file and line it is about. Activating one (double-click, Enter) asks for that file at that
// line; a message that names no line asks for the deck.
class RunMessagesWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit RunMessagesWindow(QWidget* parent);

    // What to list, for the run of `deck`.
    void showMessages(const std::string& deck, const std::vector<PlacedMessage>& messages);
    const std::vector<PlacedMessage>& messages() const { return messages_; }

  signals:
    // The file to open, and the line to show (0: none).
    void opened(const std::string& file, int line);

  private:
    void activate(QTreeWidgetItem* item);

    QLabel* hint_;
    QTreeWidget* list_;
    std::string deck_;
    std::vector<PlacedMessage> messages_;
};

}  // namespace korvane::launcher
