#pragma once

#include <array>

#include "plotter/page_layout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;

namespace korvane::plotter {

// The plotter form's controls at their places, with their names, captions and hints; the
// form connects them to its handlers.
struct MainFormControls {
    QLineEdit* Edit1 = nullptr;
    QComboBox* PlotChooser = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QCheckBox*, kBoxesPerPage> boxes{};
    QPushButton* PrevButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* allButton = nullptr;
    QPushButton* Cancelbutton = nullptr;
    QCheckBox* ManInCheck = nullptr;
    QLineEdit* ManInEdit = nullptr;
    QPushButton* plot_here_button = nullptr;
    QPushButton* plot_ex_button = nullptr;
    QPushButton* plot_sp_button = nullptr;
    QPushButton* NeuFile = nullptr;
    QPushButton* QuitButton = nullptr;
};

// Builds the client area and its controls as the central widget of `form`.
MainFormControls createMainFormControls(QMainWindow& form);

}  // namespace korvane::plotter
