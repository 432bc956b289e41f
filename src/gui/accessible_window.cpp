/*
 * Keeps one list of class names for the whole process and a single Qt accessibility factory that
 * consults it, so registering another class only adds a name.
 */
#include "gui/accessible_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace korvane {

namespace {

QStringList& windowClasses() {
    static QStringList classes;
    return classes;
}

QAccessibleInterface* windowInterface(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null leaves the object to Qt's other factories, as for a registered widget embedded in
    // another.
    if (widget == nullptr || !widget->isWindow() || !windowClasses().contains(className)) {
        return nullptr;
    }
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

void tellAsWindow(const char* className) {
    const QString name = QString::fromLatin1(className);
    // The list is empty only before the first registration, so the factory is installed once.
    if (windowClasses().isEmpty()) {
        QAccessible::installFactory(&windowInterface);
    }
    if (!windowClasses().contains(name)) {
        windowClasses().append(name);
    }
}

}  // namespace korvane
