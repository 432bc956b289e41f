/*
 * Shows measurement rows in a separate table window, reached through a button in the status bar.
 * The constructor builds the widgets once and leaves the button hidden; showRows then refills the
 * table and decides what is visible. It also keeps a copy of the rows, which serves both to skip a
 * refill with equal data and as the source for copying everything. Copying a selection reads the
 * table's cells instead.
 */
#include "launcher/measurement_results_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "gui/path_text.h"

namespace korvane::launcher {
namespace {

constexpr int kColumns = 4;

QString textOf(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Qt parents own everything here: the view and the button belong to the bar, the results window to
// the bar's top-level window. That parent is looked up now, so the bar should already sit in its
// main window. The table is created inside window_, which therefore has to be declared before
// table_.
MeasurementResultsView::MeasurementResultsView(QStatusBar* bar)
    : QObject(bar),
      button_(new QPushButton(QStringLiteral("Measurements"), bar)),
      window_(new QWidget(bar->window(), Qt::Window)),
      table_(new QTableWidget(0, kColumns, window_)) {
    button_->setObjectName(QStringLiteral("MeasurementsButton"));
    button_->setToolTip(QStringLiteral("list the results of the deck's .meas lines"));
    // Clicking the button leaves the keyboard focus where it was.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    bar->addPermanentWidget(button_);

    window_->setObjectName(QStringLiteral("MeasurementResults"));
    window_->setWindowTitle(QStringLiteral("Deck measurements"));
    table_->setObjectName(QStringLiteral("MeasurementTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"),
                                       QStringLiteral("Analysis"),
                                       QStringLiteral("Failed because")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* copy = new QAction(QStringLiteral("&Copy"), table_);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the table itself has the focus, so it does not compete with
    // Copy elsewhere in the application.
    copy->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(copy);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, this, &MeasurementResultsView::copySelection);
    auto* copyAllButton = new QPushButton(QStringLiteral("Copy all"), window_);
    copyAllButton->setObjectName(QStringLiteral("CopyMeasurements"));
    connect(copyAllButton, &QPushButton::clicked, this, &MeasurementResultsView::copyAll);
    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(table_);
    layout->addWidget(copyAllButton, 0, Qt::AlignRight);
    window_->resize(560, 300);

    connect(button_, &QPushButton::clicked, this, [this] {
        // Showing a window that is already open does not bring it forward, hence the raise and the
        // activation.
        window_->show();
        window_->raise();
        window_->activateWindow();
    });
}

void MeasurementResultsView::showRows(const std::vector<MeasurementRow>& rows) {
    // Equal rows leave the table untouched, with its selection and scroll position. The initial
    // state, no rows and a hidden button, already fits an empty first call.
    if (rows == rows_) {
        return;
    }
    rows_ = rows;
    table_->setRowCount(static_cast<int>(rows.size()));
    // An empty value is the mark of a failed measurement, here and for each row below.
    const bool anyFailed = std::any_of(rows.begin(), rows.end(),
                                       [](const MeasurementRow& row) { return row.value.empty(); });
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const MeasurementRow& row = rows[static_cast<std::size_t>(i)];
        const bool failed = row.value.empty();
        const QString cells[kColumns] = {textOf(row.name),
                                         failed ? QStringLiteral("failed") : textOf(row.value),
                                         textOf(row.analysis), pathToText(row.failure)};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (failed) {
                item->setForeground(QColor(Qt::red));
            }
            if (column == 1) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The table takes ownership of the item and deletes the one it replaces, so refilling
            // needs no clearing.
            table_->setItem(i, column, item);
        }
    }
    // The last column holds the failure reasons and is shown only when some row has failed.
    table_->setColumnHidden(kColumns - 1, !anyFailed);
    table_->resizeColumnsToContents();
    button_->setText(anyFailed ? QStringLiteral("Measurements (failed)")
                               : QStringLiteral("Measurements"));
    button_->setVisible(!rows.empty());
    if (rows.empty()) {
        window_->hide();
    }
}

// Works from rows_, not from the cells: the reasons are included even while their column is
// hidden, and a failed value is copied as an empty field, not as the word "failed".
void MeasurementResultsView::copyAll() const {
    QApplication::clipboard()->setText(pathToText(measurementRowsText(rows_)));
}

void MeasurementResultsView::copySelection() const {
    // Ordered maps sort the selected items by row, then by column, whatever order Qt returns them
    // in. Unselected cells leave no gap: a name in row 0 and a value in row 2 become two lines of
    // one field each.
    std::map<int, std::map<int, QString>> cells;
    for (const QTableWidgetItem* item : table_->selectedItems()) {
        cells[item->row()][item->column()] = item->text();
    }
    QString text;
    for (const auto& [row, columns] : cells) {
        QStringList line;
        for (const auto& [column, cell] : columns) {
            line << cell;
        }
        text += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

}  // namespace korvane::launcher
