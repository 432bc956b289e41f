#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/background_job.h"
#include "plotview/measurement_table.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

class QLineEdit;
class QTimer;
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

    // Why a cursor's text was refused, for the status line, and that it no longer applies: the
    // text was taken after all, or the cursor moved another way (a click, a key), which clears
    // the field's red too.
    void setCursorComplaint(std::function<void(const QString&)> complain,
                            std::function<void()> withdraw) {
        complainOfCursor_ = std::move(complain);
        withdrawCursorComplaint_ = std::move(withdraw);
    }

    QLineEdit* cursorField(bool second) const { return second ? fieldB_ : fieldA_; }
    QTableWidget* table() const { return table_; }
    // The table is being measured apart, the rows shown being those of before.
    bool computing() const { return job_.running(); }
    // The table as Ctrl+C copies it.
    QString copiedText() const { return QString::fromStdString(plotview::measurementTsv(shown_)); }
    void copyToClipboard() const;

  private:
    void applyTyped(bool second);
    // Notes where the cursor stands now; a refused text goes once it moved.
    void followCursor(bool second, std::optional<double> x);
    void clearRefusal(bool second);
    void showField(QLineEdit* field, std::optional<double> x, const std::string& unit);
    void fillTable();
    void fillCells();
    // Measures on a thread of its own, of copies of the plots, then shows the table.
    void measureApart(const plotview::PlotData& data, plotview::MeasurementRequest request);
    void showTable(plotview::MeasurementTable table);

    QLineEdit* fieldA_ = nullptr;
    QLineEdit* fieldB_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::function<void(bool, double)> typed_;
    std::function<void(const QString&)> complain_;
    std::function<void(const QString&)> complainOfCursor_;
    std::function<void()> withdrawCursorComplaint_;
    // Per cursor (A, B): the x its field last followed, and whether its text was refused.
    std::array<std::optional<double>, 2> followedX_;
    std::array<bool, 2> refused_{false, false};
    plotview::MeasurementTable shown_;
    std::string shownKey_;
    // What a table measured apart reads: copies of the plot and those beside, each with the
    // vectors it keeps.
    struct TableCopies {
        struct Copy {
            std::optional<plotview::PlotData> data;
            std::vector<std::size_t> kept;
        };
        Copy data;
        std::vector<Copy> beside;
    };
    std::shared_ptr<TableCopies> copies_;
    QTimer* releaseCopies_ = nullptr;
    // Last, so that it ends before what its work hands back to.
    BackgroundJob job_{this};
};

}  // namespace korvane::plotter
