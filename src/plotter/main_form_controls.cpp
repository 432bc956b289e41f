/*
 * Builds the widgets of the plotter's main window at fixed pixel positions and returns pointers to
 * those the form works with. The widgets belong to the client area, which belongs to the form, so
 * the returned struct owns nothing and must not be used after the form is gone. Controls that
 * depend on a loaded file start disabled or hidden, and the form switches them on once it has
 * something to show. No signals are connected here.
 */
#include "plotter/main_form_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include "gui/context_help.h"
#include "gui/controls.h"
#include "gui/eliding_combo_box.h"

namespace korvane::plotter {
namespace {

// Also the right edge of the filter field, the file name field (72 + 441) and the group box.
constexpr int kClientWidth = 513;
// The row of the plot chooser and the filter, between the file name and the pages.
constexpr int kChooserRowHeight = 28;
// What lies below the chooser row is moved down by its height: the client area becomes 343 + 28 =
// 371 high.
constexpr int kClientHeight = 343 + kChooserRowHeight;
// Gives 340. The group box ends at 60 + 273 = 333, just above, and buttons 25 high end at 365,
// inside the 371 of the client area.
constexpr int kBottomButtonsTop = 312 + kChooserRowHeight;
// One left edge for each column of ten boxes, so these four columns have room for at most 40
// boxes; a larger kBoxesPerPage needs more entries.
constexpr int kBoxColumnLefts[] = {16, 144, 272, 392};

QLabel* addLabel(QWidget* parent, const char* name, const char* text, QPoint at) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    return label;
}

// A field of the chooser row: beside its label as the font makes it, `gap` after it and up to
// `right`, named by the label and reached by its mnemonic.
void placeBesideLabel(QWidget* field, QLabel* label, int gap, int right, const char* name,
                      const char* hint) {
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label->text());
    field->setToolTip(QString::fromLatin1(hint));
    // The field starts where the label's text really ends in the current font. A label at 8 that
    // is 26 wide, with a gap of 6, puts it at 40; with a right edge of 386 it becomes 346 wide.
    const int left = label->x() + label->sizeHint().width() + gap;
    field->setGeometry(left, 34, right - left, 24);
    label->setBuddy(field);
}

}  // namespace

// The controls are made in the order the Tab key takes through them.
MainFormControls createMainFormControls(QMainWindow& form) {
    MainFormControls controls;
    auto* client = new QWidget(&form);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    form.setCentralWidget(client);

    addLabel(client, "Label1", "Input file:", {8, 8});
    controls.Edit1 = new QLineEdit(client);
    controls.Edit1->setObjectName(QStringLiteral("Edit1"));
    controls.Edit1->setGeometry(72, 8, 441, 24);
    // The name is only shown here; the form sets it when a file is chosen, and typing cannot
    // change it.
    controls.Edit1->setReadOnly(true);

    controls.plot_sp_button =
        createButton(client, "plot_sp_button", {264, kBottomButtonsTop, 83, 25}, "plot SPICE",
                     "Plot with Spice3f5");
    controls.plot_sp_button->setProperty(kHelpContextProperty, 5);
    controls.QuitButton = createButton(client, "QuitButton", {432, kBottomButtonsTop, 75, 25},
                                       "quit", "Quit plot program");

    auto* groupBox = new QGroupBox(QStringLiteral("Parameter"), client);
    groupBox->setObjectName(QStringLiteral("GroupBox1"));
    groupBox->setGeometry(0, 32 + kChooserRowHeight, 513, 273);
    const int bevelLefts[] = {136, 265, 384};
    // Each line stands in the gap between two columns: the first, at 136, between boxes that end
    // at 16 + 97 = 113 and those that start at 144.
    for (int i = 0; i < 3; ++i) {
        auto* bevel = new QFrame(groupBox);
        bevel->setObjectName(QStringLiteral("Bevel%1").arg(i + 1));
        bevel->setFrameShape(QFrame::VLine);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setGeometry(bevelLefts[i], 16, 2, 169);
    }
    controls.Label2 = new QLabel(groupBox);
    controls.Label2->setObjectName(QStringLiteral("Label2"));
    controls.Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    controls.Label2->move(296, 198);
    // Stays hidden until a file has more variables than fit on one page.
    controls.Label2->hide();
    for (int i = 0; i < kBoxesPerPage; ++i) {
        auto* box = new QCheckBox(groupBox);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        // The boxes run down a column before going on to the next. Box 23 is in column 23 / 10 = 2
        // at row 3, so its left is 272 and its top 24 + 16 * 3 = 72; its object name counts from 1
        // and is CheckBox24.
        box->setGeometry(kBoxColumnLefts[i / 10], 24 + 16 * (i % 10), 97, 17);
        box->setEnabled(false);
        // Click focus keeps the boxes out of the Tab order, so the key does not have to pass
        // through a whole page of them.
        box->setFocusPolicy(Qt::ClickFocus);
        controls.boxes[static_cast<std::size_t>(i)] = box;
    }
    controls.PrevButton = createButton(groupBox, "PrevButton", {128, 232, 49, 25}, "prev.", "");
    controls.PrevButton->setFocusPolicy(Qt::ClickFocus);
    // Both page buttons appear only when the variables need more than one page.
    controls.PrevButton->hide();
    controls.Cancelbutton = createButton(groupBox, "Cancelbutton", {72, 232, 49, 25}, "cancel",
                                         "Cancel parameter selection");
    controls.allButton =
        createButton(groupBox, "allButton", {16, 232, 49, 25}, "all", "Select all parameters");
    controls.NextButton = createButton(groupBox, "NextButton", {184, 232, 49, 25}, "next", "");
    controls.NextButton->hide();
    controls.ManInCheck = new QCheckBox(QStringLiteral("commands:"), groupBox);
    controls.ManInCheck->setObjectName(QStringLiteral("ManInCheck"));
    controls.ManInCheck->setGeometry(16, 200, 97, 17);
    controls.ManInCheck->setToolTip(
        QStringLiteral("If checked, manually entered commands will be added to plot selection"));
    controls.ManInEdit = new QLineEdit(groupBox);
    controls.ManInEdit->setObjectName(QStringLiteral("ManInEdit"));
    controls.ManInEdit->setGeometry(120, 200, 385, 24);
    controls.ManInEdit->setToolTip(QStringLiteral("Enter plot commands manually"));

    // These buttons stand in the bottom row beside the first two, but are made after the group box
    // so that Tab reaches them after its controls.
    controls.NeuFile = createButton(client, "NeuFile", {352, kBottomButtonsTop, 73, 25}, "new file",
                                    "Select new file for plotting");
    controls.plot_ex_button =
        createButton(client, "plot_ex_button", {176, kBottomButtonsTop, 83, 25}, "plot EXCEL",
                     "Plot with EXCEL");
    controls.plot_ex_button->setProperty(kHelpContextProperty, 4);
    controls.plot_here_button =
        createButton(client, "plot_here_button", {88, kBottomButtonsTop, 83, 25}, "plot here",
                     "Plot in a window of this program (without the commands)");

    QLabel* plotLabel = addLabel(client, "PlotLabel", "Plot:", {8, 38});
    controls.PlotChooser = new ElidingComboBox(client);
    // Up to the filter's label.
    placeBesideLabel(controls.PlotChooser, plotLabel, 6, 386, "PlotChooser",
                     "The plot of the file whose variables are listed");
    // Turned on by the form once the walk has found a second plot.
    controls.PlotChooser->setEnabled(false);
    QLabel* filterLabel = addLabel(client, "FilterLabel", "Filter:", {392, 38});
    controls.FilterEdit = new QLineEdit(client);
    // Clearing the field changes its text, so the form's filter handler runs and the variables are
    // shown without a filter again.
    controls.FilterEdit->setClearButtonEnabled(true);
    // Up to the client area's edge.
    placeBesideLabel(controls.FilterEdit, filterLabel, 2, kClientWidth, "FilterEdit",
                     "Show only the variables whose names hold this text");
    return controls;
}

}  // namespace korvane::plotter
