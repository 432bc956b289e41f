/*
 * Builds the whole dialog in its constructor: a raised panel with an icon and texts, and below it
 * an OK button that closes the dialog through accept. There is no layout; the panel and the button
 * sit at fixed coordinates of the dialog, the icon and the texts at those of the panel. Each child
 * is owned by its parent widget, so nothing is deleted by hand.
 */
#include "launcher/ueber.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include "gui/program_icon.h"

namespace korvane {
namespace {

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QPoint place, bool black) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(place);
    if (black) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }
    // The size comes from the text and the font inherited from the parent at this moment, as no
    // layout will resize the label later.
    label->adjustSize();
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(306, 213);
    // Where the classic face is missing, one of the same narrow build keeps the texts inside
    // the panel.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setBold(true);
    // Set before any child exists: addLabel measures its text with this font, and a later change
    // would leave the labels at their old size.
    setFont(font);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // Panel and button share the height of 213: the panel ends at 8 + 161 = 169, the button spans
    // 178 to 178 + 27 = 205.
    panel->setGeometry(8, 8, 289, 161);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(8, 8, 49, 41);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap::fromImage(programIconImage()));

    addLabel(panel, "ProductName", QStringLiteral("Korvane"), {80, 16}, true);
    addLabel(panel, "Version", QStringLiteral("Version 1.6 for Windows98/ME/NT"), {80, 40}, true);
    addLabel(panel, "Author", QStringLiteral("The Korvane developers"), {16, 72}, true);
    QLabel* date = addLabel(panel, "Comments", QStringLiteral("December 2026"), {200, 72}, true);
    date->setWordWrap(true);
    addLabel(panel, "Label1", QStringLiteral("The simulator SPICE3 comes from"), {16, 96}, false);
    addLabel(panel, "Label2", QStringLiteral("UC Berkeley."), {136, 112}, false);
    addLabel(panel, "Label3", QStringLiteral("On Linux: ngspice, by the ngspice team"), {16, 136},
             false);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(111, 178, 77, 27);
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace korvane
