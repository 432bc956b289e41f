#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

#include "plotview/spectrum.h"

class QComboBox;

namespace korvane::plotter {

// What "Spectrum…" is told: which of the offered traces, through which window.
struct SpectrumChoice {
    int trace = 0;  // into the traces offered
    plotview::SpectrumWindow window = plotview::SpectrumWindow::Hann;
};

// Asks for a trace and a window function: "Trace:" and "Window:", each a choice its label
// names.
class SpectrumDialog final : public QDialog {
  public:
    SpectrumDialog(const QStringList& traces, int current, QWidget* parent = nullptr);

    SpectrumChoice choice() const;

  private:
    QComboBox* trace_ = nullptr;
    QComboBox* window_ = nullptr;
};

// The windows in the order the dialog offers them.
const std::vector<plotview::SpectrumWindow>& spectrumWindows();

}  // namespace korvane::plotter
