/*
 * Builds a form's push button in one step from Latin-1 strings and a fixed rectangle.
 */
#include "gui/controls.h"

#include <QPushButton>

namespace korvane {

QPushButton* createButton(QWidget* parent, const char* name, QRect geometry, const char* caption,
                          const char* hint) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // `hint` must not be null; an empty one sets no tooltip.
    if (*hint != '\0') {
        button->setToolTip(QString::fromLatin1(hint));
    }
    button->setAutoDefault(false);
    return button;
}

}  // namespace korvane
