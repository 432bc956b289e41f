/*
 * Answers F1 in a window with the help topic of the focused widget. Topic numbers are widget
 * properties, searched from the widget up through its parents. The viewer and the help file's
 * getter hang on the window as a child object, from which windows opened later take them over.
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
        // An unset property reads as 0, so 0 means "ask the parent".
        const int context = widget->property(kHelpContextProperty).toInt();
        if (context != 0) {
            return context;
        }
    }
    return 0;
}

namespace {

// The help a window was given, kept beside its F1 key so that the windows it opens find it.
class ContextHelpSource final : public QObject {
  public:
    ContextHelpSource(QWidget* window, HelpViewer& help, std::function<std::string()> helpFile)
        : QObject(window), help_(help), helpFile_(std::move(helpFile)) {}

    HelpViewer& help() const { return help_; }
    const std::function<std::string()>& helpFile() const { return helpFile_; }

  private:
    // Held by reference: the viewer must outlive every window given it.
    HelpViewer& help_;
    std::function<std::string()> helpFile_;
};

const ContextHelpSource* sourceOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        for (const QObject* child : widget->children()) {
            // The class has no Q_OBJECT, so qobject_cast could not find it.
            if (const auto* source = dynamic_cast<const ContextHelpSource*>(child)) {
                return source;
            }
        }
    }
    return nullptr;
}

}  // namespace

void installContextHelpFrom(QWidget* window, const QWidget* opener) {
    // Without a source above the opener, the window gets no F1 key.
    if (const ContextHelpSource* source = sourceOf(opener)) {
        installContextHelp(window, source->help(), source->helpFile());
    }
}

void installContextHelp(QWidget* window, HelpViewer& help, std::function<std::string()> helpFile) {
    // Owned by the window; copies helpFile, which the lambda below moves from.
    new ContextHelpSource(window, help, helpFile);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(
        shortcut, &QShortcut::activated, window, [window, &help, helpFile = std::move(helpFile)] {
            // Null or outside this window, the focus gives way to the window's own topic.
            QWidget* focused = QApplication::focusWidget();
            const int context = helpContextOf(
                focused != nullptr && window->isAncestorOf(focused) ? focused : window);
            if (context != 0) {
                help.showTopic(helpFile(), context);
            }
        });
}

}  // namespace korvane
