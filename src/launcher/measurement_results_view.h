#pragma once

#include <QObject>
#include <vector>

#include "launcher/measurement_rows.h"

class QPushButton;
class QStatusBar;
class QTableWidget;
class QWidget;

namespace korvane::launcher {

// The results of the deck's `.meas` lines after a batch run: a button in the status line,
// shown while there are any, that opens a window with their table (name, value, analysis and
// the reason of a failure, failed ones marked). The table's cells copy as tab-separated text.
class MeasurementResultsView final : public QObject {
    Q_OBJECT

  public:
    explicit MeasurementResultsView(QStatusBar* bar);

    // What to list; nothing hides the button and the window.
    void showRows(const std::vector<MeasurementRow>& rows);
    const std::vector<MeasurementRow>& rows() const { return rows_; }
    // The whole table as tab-separated lines onto the clipboard.
    void copyAll() const;

  private:
    void copySelection() const;

    QPushButton* button_;
    QWidget* window_;
    QTableWidget* table_;
    std::vector<MeasurementRow> rows_;
};

}  // namespace korvane::launcher
