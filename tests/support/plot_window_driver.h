#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <utility>

#include "plotter/plot_window.h"

// What the plot window tests do to a real window as a user would: open it, find a field by
// the name a screen reader gives it, type into it, read the status line.
namespace korvane::testing {

// A window shown for the request; the test, not the window's closing, ends it.
inline std::unique_ptr<plotter::PlotWindow> openWindow(plotter::PlotRequest request) {
    auto window = std::make_unique<plotter::PlotWindow>(std::move(request));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

// A window shown for the request once it has read its plot and built its view; null when it
// has not within `timeoutMs`.
inline std::unique_ptr<plotter::PlotWindow> openAndRead(plotter::PlotRequest request,
                                                        int timeoutMs) {
    auto window = openWindow(std::move(request));
    if (!QTest::qWaitFor([&] { return !window->reading() && window->view() != nullptr; },
                         timeoutMs)) {
        return nullptr;
    }
    return window;
}

// The window's text field of this accessible name; null when it has none.
inline QLineEdit* field(const QWidget& window, const QString& accessibleName) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == accessibleName) {
            return edit;
        }
    }
    return nullptr;
}

// Types the text over what the field holds and presses Return.
inline void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// What the window's status line says.
inline QString statusOf(const QWidget& window) {
    return window.findChild<QLineEdit*>("Status")->text();
}

}  // namespace korvane::testing
