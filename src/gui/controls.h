#pragma once

#include <QObject>
#include <QPushButton>
#include <QRect>

class QWidget;

namespace korvane {

// A push button as the forms lay them out: named, placed, with its hint as tooltip, and not
// taking Enter for itself.
QPushButton* createButton(QWidget* parent, const char* name, QRect geometry, const char* caption,
                          const char* hint);

// Each button of `table`, a range of {button, handler} pairs, calls `run(button, handler)`
// when clicked; the connections live as long as `receiver`.
template <typename Table, typename Run>
void connectClicks(QObject* receiver, const Table& table, Run run) {
    for (const auto& [button, handler] : table) {
        QObject::connect(button, &QPushButton::clicked, receiver,
                         [run, button = button, handler = handler] { run(button, handler); });
    }
}

}  // namespace korvane
