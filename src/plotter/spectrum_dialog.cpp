/*
 * Builds a form with two combo boxes, one for the traces handed in and one for the window
 * functions, and reads the picks back from them. Filling and reading the second box go through the
 * same fixed list, so an entry's position in the box is its index in that list.
 */
#include "plotter/spectrum_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane::plotter {

const std::vector<plotview::SpectrumWindow>& spectrumWindows() {
    static const std::vector<plotview::SpectrumWindow> windows{
        plotview::SpectrumWindow::Rectangular, plotview::SpectrumWindow::Hann,
        plotview::SpectrumWindow::Hamming, plotview::SpectrumWindow::BlackmanHarris};
    return windows;
}

SpectrumDialog::SpectrumDialog(const QStringList& traces, int current, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SpectrumDialog"));
    setWindowTitle(QStringLiteral("Spectrum"));
    trace_ = new QComboBox(this);
    trace_->setObjectName(QStringLiteral("SpectrumTrace"));
    trace_->addItems(traces);
    trace_->setCurrentIndex(current);
    window_ = new QComboBox(this);
    window_->setObjectName(QStringLiteral("SpectrumWindow"));
    // choice() turns the position back into a window, so the entries have to stay in list order,
    // without extra ones or sorting.
    for (const plotview::SpectrumWindow window : spectrumWindows()) {
        const std::string_view name = plotview::windowName(window);
        window_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    // Hann by default: a fair compromise between leakage and resolution.
    window_->setCurrentIndex(1);
    auto* traceLabel = new QLabel(QStringLiteral("&Trace:"), this);
    traceLabel->setBuddy(trace_);
    auto* windowLabel = new QLabel(QStringLiteral("&Window:"), this);
    windowLabel->setBuddy(window_);
    auto* form = new QFormLayout;
    form->addRow(traceLabel, trace_);
    form->addRow(windowLabel, window_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SpectrumChoice SpectrumDialog::choice() const {
    // A combo box with nothing selected reports -1: the trace index passes that on to the caller,
    // while the window index is raised to 0, which gives Rectangular.
    return {trace_->currentIndex(),
            spectrumWindows()[static_cast<std::size_t>(std::max(0, window_->currentIndex()))]};
}

}  // namespace korvane::plotter
