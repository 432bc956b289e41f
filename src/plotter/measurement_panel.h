#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "plotview/measurement_table.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

class QLineEdit;
class QTableWidget;

namespace korvane::plotter {

// Under the chart: a field per cursor, where an x is typed to put the cursor exactly there,
// and the table of what each visible trace measures at the cursors and between them.
class MeasurementPanel : public QWidget {
  public:
    explicit MeasurementPanel(QWidget* parent = nullptr);

    // Shows the view's cursors and measures; work is done only when the cursors, the traces
    // or the data changed since the last time.
    void showView(const plotview::PlotData& data, const plotview::PlotView& view);
    // What the user typed and Return applied: the cursor (A: false, B: true) and its x.
    void setCursorTyped(std::function<void(bool second, double x)> typed) {
        typed_ = std::move(typed);
    }
    // A message for the window's status line.
    void setComplaint(std::function<void(const QString&)> complain) {
        complain_ = std::move(complain);
    }

    QLineEdit* cursorField(bool second) const { return second ? fieldB_ : fieldA_; }
    QTableWidget* table() const { return table_; }
    // The table as Ctrl+C copies it.
    QString copiedText() const { return QString::fromStdString(plotview::measurementTsv(shown_)); }
    void copyToClipboard() const;

  private:
    void applyTyped(bool second);
    void showField(QLineEdit* field, std::optional<double> x, const std::string& unit);
    void fillTable();

    QLineEdit* fieldA_ = nullptr;
    QLineEdit* fieldB_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::function<void(bool, double)> typed_;
    std::function<void(const QString&)> complain_;
    plotview::MeasurementTable shown_;
    std::string shownKey_;
};

}  // namespace korvane::plotter
