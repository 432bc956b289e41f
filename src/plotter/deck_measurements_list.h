#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "gui/background_job.h"
#include "shared/deck_measurements.h"

class QLabel;
class QTableWidget;

namespace korvane::plotter {

// The plot window's "Deck measurements": the results of the `.meas` lines of the deck that
// wrote the rawfile, as its batch run left them beside it (NAME.meas.tsv), shown beside the
// window's own measurements. Hidden while the rawfile has no such table. The table is read
// off the window's thread.
class DeckMeasurementsList final : public QWidget {
    Q_OBJECT

  public:
    explicit DeckMeasurementsList(QWidget* parent = nullptr);

    // Reads the table of `rawfile` again (after each run); `shown` runs once it is shown.
    void readFor(const std::string& rawfile, std::function<void()> shown = {});
    const std::vector<MeasurementResult>& results() const { return results_; }

  private:
    void showResults(std::vector<MeasurementResult> results);

    QLabel* title_;
    QTableWidget* table_;
    std::vector<MeasurementResult> results_;
    BackgroundJob read_{this};
};

}  // namespace korvane::plotter
