/*
 * Binds F1 in a window to help: the shortcut looks for a context number from the focused control
 * outwards and passes it to the viewer.
 */
#include "gui/context_help.h"

#include <QApplication>
#include <QShortcut>
#include <QVariant>
#include <QWidget>
#include <utility>

#include "platform/help_viewer.h"

namespace korvane {

int helpContextOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const int context = widget->property(kHelpContextProperty).toInt();
        // An unset property converts to 0, so the walk goes on to the parent.
        if (context != 0) {
            return context;
        }
    }
    return 0;
}

// `help` is kept by reference and must outlive the connection; `helpFile` is asked anew at each
// F1.
void installContextHelp(QWidget* window, HelpViewer& help, std::function<std::string()> helpFile) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(
        shortcut, &QShortcut::activated, window, [window, &help, helpFile = std::move(helpFile)] {
            QWidget* focused = QApplication::focusWidget();
            // isAncestorOf() is false for the window itself, which is then the start anyway.
            const int context = helpContextOf(
                focused != nullptr && window->isAncestorOf(focused) ? focused : window);
            if (context != 0) {
                help.showTopic(helpFile(), context);
            }
        });
}

}  // namespace korvane
