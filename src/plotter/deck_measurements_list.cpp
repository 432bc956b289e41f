/*
 * Loads a rawfile's measurement table in a background job and shows it as read-only rows, one per
 * result. The job fills a vector shared with the completion callback, which passes it on to be
 * compared with the results already on display. Only a difference rebuilds the rows and decides
 * whether the widget is visible.
 */
#include "plotter/deck_measurements_list.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "gui/path_text.h"
#include "shared/engineering_text.h"
#include "shared/file_text.h"

namespace korvane::plotter {

DeckMeasurementsList::DeckMeasurementsList(QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(QStringLiteral("Deck measurements"), this)),
      table_(new QTableWidget(0, 3, this)) {
    setObjectName(QStringLiteral("DeckMeasurements"));
    table_->setObjectName(QStringLiteral("DeckMeasurementTable"));
    table_->setAccessibleName(QStringLiteral("Deck measurements"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Analysis")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Eight text lines at most, header included: a line spacing of 16 pixels gives 128, and
    // further rows scroll.
    table_->setMaximumHeight(table_->fontMetrics().lineSpacing() * 8);
    title_->setBuddy(table_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title_);
    layout->addWidget(table_);
    // Stays hidden until a reading brings at least one result.
    hide();
}

void DeckMeasurementsList::readFor(const std::string& rawfile, std::function<void()> shown) {
    auto results = std::make_shared<std::vector<MeasurementResult>>();
    // The table's path is worked out here, before the job starts, so the job never touches the
    // caller's `rawfile` reference.
    read_.start(
        [results, table = measurementTablePath(rawfile)](const JobControl& /*job*/) {
            *results = readMeasurementTable(readFileText(table));
        },
        [this, results, shown = std::move(shown)] {
            // Stored before `shown` runs, so the callback finds the new list in results(); it runs
            // for an unchanged table too.
            showResults(std::move(*results));
            if (shown) {
                shown();
            }
        });
}

void DeckMeasurementsList::showResults(std::vector<MeasurementResult> results) {
    // Read again at every look: the same table leaves the selection alone.
    if (results == results_) {
        // A first reading without results also ends here, since results_ starts empty.
        return;
    }
    results_ = std::move(results);
    table_->setRowCount(static_cast<int>(results_.size()));
    for (int row = 0; row < static_cast<int>(results_.size()); ++row) {
        const MeasurementResult& result = results_[static_cast<std::size_t>(row)];
        const bool failed = !result.value;
        const QString value = failed
                                  ? QStringLiteral("failed: ") + pathToText(result.failure)
                                  : QString::fromStdString(exactEngineeringText(*result.value, {}));
        const QString cells[] = {QString::fromStdString(result.name), value,
                                 QString::fromStdString(result.analysis)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (failed) {
                item->setForeground(QColor(Qt::red));
            }
            // The table owns the item and deletes the one it replaces.
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
    setVisible(!results_.empty());
}

}  // namespace korvane::plotter
