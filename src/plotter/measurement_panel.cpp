/*
 * Keeps two cursor fields and a table of figures in step with a plot view. showView is the way in:
 * it updates the fields, then compares a key of what the table depends on with the last one and
 * stops there if they are equal. Otherwise a small request is measured at once and a larger one by
 * a background job that reads copies of the plots; both end in showTable, which fills the cells.
 * Typed text goes the other way, from applyTyped to the owner's callback, and refused_ remembers a
 * refused text until it is replaced or its cursor moves.
 */
#include "plotter/measurement_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "plotview/axis_ticks.h"
#include "shared/engineering_text.h"

namespace korvane::plotter {

namespace {

constexpr int kShownRows = 4;
// A table over at most this many samples is measured at once, in about a millisecond (a
// plot kept in its file reads a few pages for it); a larger one apart, so that the window
// goes on answering.
constexpr std::size_t kMeasuredAtOnce = 100000;
// Each measurement apart starts this wait anew, so the copies last through a run of cursor moves
// and are let go three seconds after the last.
constexpr int kCopiesKeptMilliseconds = 3000;

// Converted once, at the first call; the list of columns must not be empty.
const QString& traceColumn() {
    static const QString name = QString::fromStdString(plotview::measurementColumns().front());
    return name;
}

QString dash() {
    return QStringLiteral("\u2013");
}

// What decides the table: the cursors' x, the points read, the traces shown and the runs beside.
std::string tableKey(const plotview::PlotData& data, const plotview::PlotView& view) {
    // The key holds raw bytes, not text: it serves only to be compared with the key before it.
    std::string key;
    const auto add = [&key](const void* bytes, std::size_t size) {
        key.append(static_cast<const char*>(bytes), size);
    };
    for (const std::optional<double>& x : {view.cursorX(), view.secondCursorX()}) {
        // The flag goes in beside the value, so that no cursor and a cursor at x = 0, which both
        // give the value 0, have different keys.
        const double value = x.value_or(0);
        const bool has = x.has_value();
        add(&has, sizeof has);
        add(&value, sizeof value);
    }
    // The number of points stands for the data itself: a plot that grows from 500 to 600 points is
    // measured again, though nobody touched the cursors.
    const std::size_t points = data.points();
    add(&points, sizeof points);
    // The largest size_t stands for a view that names no x vector, as no index reaches it.
    const std::size_t xVector = view.xVector().value_or(static_cast<std::size_t>(-1));
    add(&xVector, sizeof xVector);
    for (const plotview::Trace& trace : view.layout().traces()) {
        // One character per trace, in the layout's order: three traces with the second hidden give
        // "+-+". Hidden and removed count alike, since neither is shown.
        key += trace.hidden || trace.removed ? '-' : '+';
    }
    for (const plotview::Overlay& overlay : view.overlays()) {
        const std::size_t overlayPoints = overlay.data->points();
        // Which plot it is: its address.
        const auto address = reinterpret_cast<std::uintptr_t>(overlay.data);
        add(&address, sizeof address);
        add(&overlayPoints, sizeof overlayPoints);
        key += overlay.label;
    }
    return key + view.ownLabel();
}

}  // namespace

MeasurementPanel::MeasurementPanel(QWidget* parent) : QWidget(parent) {
    const auto makeField = [this](const QString& name, const QString& caption,
                                  const QString& label) {
        auto* field = new QLineEdit(this);
        field->setObjectName(name);
        field->setAccessibleName(caption);
        field->setToolTip(
            QStringLiteral("Type an x (1.5m, 2e-3, 10k) and press Return to put the cursor there"));
        auto* buddy = new QLabel(label, this);
        // The buddy makes the label's & work: Alt+A or Alt+B then puts the focus in the field.
        buddy->setBuddy(field);
        return std::pair{buddy, field};
    };
    const auto [labelA, fieldA] = makeField(QStringLiteral("CursorA"), QStringLiteral("Cursor A"),
                                            QStringLiteral("Cursor &A:"));
    const auto [labelB, fieldB] = makeField(QStringLiteral("CursorB"), QStringLiteral("Cursor B"),
                                            QStringLiteral("Cursor &B:"));
    fieldA_ = fieldA;
    fieldB_ = fieldB;
    connect(fieldA_, &QLineEdit::returnPressed, this, [this] { applyTyped(false); });
    connect(fieldB_, &QLineEdit::returnPressed, this, [this] { applyTyped(true); });
    for (QLineEdit* field : {fieldA_, fieldB_}) {
        // Red only until the text changes again.
        connect(field, &QLineEdit::textEdited, field, [field] { field->setStyleSheet(QString()); });
    }

    // The copies the table is measured from go once the cursors have rested a while.
    releaseCopies_ = new QTimer(this);
    releaseCopies_->setSingleShot(true);
    releaseCopies_->setInterval(kCopiesKeptMilliseconds);
    connect(releaseCopies_, &QTimer::timeout, this, [this] {
        // A running job holds the copies as well, so dropping them now would free nothing and
        // would make the next measurement copy everything afresh; the timer goes another round
        // instead.
        if (job_.running()) {
            releaseCopies_->start();
        } else {
            copies_.reset();
        }
    });
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("Measurements"));
    table_->setAccessibleName(QStringLiteral("Measurements"));
    const std::vector<std::string>& columns = plotview::measurementColumns();
    table_->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const std::string& column : columns) {
        headers << QString::fromStdString(column);
    }
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Room for a few rows whole, under a scroll bar for the columns that do not fit.
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() +
                           kShownRows * table_->verticalHeader()->defaultSectionSize() +
                           table_->horizontalScrollBar()->sizeHint().height() +
                           2 * table_->frameWidth());
    auto* copy = new QAction(QStringLiteral("Copy"), table_);
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C copies the table only while the table has the focus; elsewhere, as on the chart, the
    // key keeps its own meaning.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, [this] { copyToClipboard(); });
    table_->addAction(copy);
    // The table's own actions make up its context menu, so the one Copy action serves both the
    // menu and the shortcut.
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* fields = new QHBoxLayout;
    fields->addWidget(labelA);
    fields->addWidget(fieldA_, 1);
    fields->addWidget(labelB);
    fields->addWidget(fieldB_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields);
    layout->addWidget(table_);
}

void MeasurementPanel::applyTyped(bool second) {
    QLineEdit* field = cursorField(second);
    // Held in a variable because the string_view below points into its bytes.
    const QByteArray text = field->text().trimmed().toUtf8();
    const std::optional<double> x = readEngineeringText(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // An infinity or NaN is refused like text that cannot be read, since no cursor can stand
    // there. The typed text is left in the field for correction.
    if (!x || !std::isfinite(*x)) {
        field->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd0d0; }"));
        refused_[second ? 1 : 0] = true;
        if (complainOfCursor_) {
            complainOfCursor_(
                QStringLiteral("Cursor %1: \"%2\" is no x value (try 1.5m, 2e-3 or 10k)")
                    .arg(second ? QStringLiteral("B") : QStringLiteral("A"), field->text()));
        }
        return;
    }
    clearRefusal(second);
    // Done before the callback: showField leaves a modified field with the focus alone, so a
    // showView set off by the callback could not write the cursor's x into it otherwise.
    field->setModified(false);
    if (typed_) {
        typed_(second, *x);
    }
}

void MeasurementPanel::clearRefusal(bool second) {
    cursorField(second)->setStyleSheet(QString());
    // The exchange comes first in the condition, so the flag falls even when no callback is set,
    // and a complaint is withdrawn only if one was made.
    if (std::exchange(refused_[second ? 1 : 0], false) && withdrawCursorComplaint_) {
        withdrawCursorComplaint_();
    }
}

// Told of the cursor at each showView, moved or not. A call made only because the data grew leaves
// a refused text standing; optionals are compared, so a cursor that appears or vanishes counts as
// moved.
void MeasurementPanel::followCursor(bool second, std::optional<double> x) {
    std::optional<double>& followed = followedX_[second ? 1 : 0];
    const bool moved = x != followed;
    followed = x;
    if (moved && refused_[second ? 1 : 0]) {
        clearRefusal(second);
        // Without this, showField would take the refused text for typing still under way and keep
        // it.
        cursorField(second)->setModified(false);
    }
}

void MeasurementPanel::showField(QLineEdit* field, std::optional<double> x,
                                 const std::string& unit) {
    // What the user is typing stays until Return.
    if (field->hasFocus() && field->isModified()) {
        return;
    }
    const QString text = x ? QString::fromStdString(exactEngineeringText(*x, unit)) : QString();
    // Setting equal text would still move the caret to the end and drop the selection and the undo
    // history.
    if (field->text() != text) {
        field->setText(text);
    }
}

void MeasurementPanel::showView(const plotview::PlotData& data, const plotview::PlotView& view) {
    // The x axis is either the plot's scale or one of its vectors; xVector() must hold an index in
    // the second case.
    const std::string unit = plotview::unitOfType(
        view.xIsScale() ? data.scaleType() : data.vectors()[*view.xVector()].type);
    // Both cursors are followed before the fields are shown, because followCursor may release a
    // field that showField would otherwise leave alone.
    followCursor(false, view.cursorX());
    followCursor(true, view.secondCursorX());
    showField(fieldA_, view.cursorX(), unit);
    showField(fieldB_, view.secondCursorX(), unit);
    std::string key = tableKey(data, view);
    if (key == shownKey_) {
        return;
    }
    // Stored before the measuring starts, so that further calls for the same view do not restart a
    // job under way.
    shownKey_ = std::move(key);
    plotview::MeasurementRequest request = plotview::measurementRequest(data, view);
    if (plotview::measuredSamples(data, request) <= kMeasuredAtOnce) {
        // Anything still measured apart is of an older view.
        job_.stop();
        showTable(plotview::measurementTable(data, request));
        return;
    }
    measureApart(data, std::move(request));
}

// The copies are made and refreshed on the calling thread; only the measuring itself runs on the
// job's.
void MeasurementPanel::measureApart(const plotview::PlotData& data,
                                    plotview::MeasurementRequest request) {
    // The plots may grow, or go, while the table is measured: it reads copies of what it
    // needs, kept from one cursor move to the next and brought up to date, so that a plot
    // that did not change is not copied again. The job under way reads them: it ends first.
    job_.stop();
    std::vector<std::size_t> kept;
    for (const plotview::MeasurementRequest::Row& row : request.traces) {
        kept.push_back(row.vector);
    }
    if (request.xVector) {
        kept.push_back(*request.xVector);
    }
    if (!copies_) {
        copies_ = std::make_shared<TableCopies>();
    }
    // Brings one copy up to date. The same list of vectors, say 2 and 5 again, only updates it;
    // another list, or another order, copies the plot anew.
    const auto refresh = [](TableCopies::Copy& copy, const plotview::PlotData& from,
                            std::vector<std::size_t> vectors) {
        if (!copy.data || copy.kept != vectors) {
            copy.data.emplace(from.copyKeeping(vectors));
            copy.kept = std::move(vectors);
        } else {
            from.updateCopy(*copy.data, copy.kept);
        }
    };
    refresh(copies_->data, data, kept);
    // Sized before the loop, since the request will point into these elements and a later growth
    // could move them.
    copies_->beside.resize(request.overlays.size());
    for (std::size_t i = 0; i < request.overlays.size(); ++i) {
        const plotview::PlotData& other = *request.overlays[i].data;
        std::vector<std::size_t> named;
        for (const std::size_t vector : kept) {
            // A run beside may hold the same vector at another index, so vectors are matched by
            // name; one it lacks is left out of its copy.
            if (const auto match = other.vectorNamed(data.vectors()[vector].name)) {
                named.push_back(*match);
            }
        }
        refresh(copies_->beside[i], other, std::move(named));
        // From here on the request reads the copy, not the live plot, which may change during the
        // job.
        request.overlays[i].data = &*copies_->beside[i].data;
    }
    // The rows of before stay visible meanwhile; showTable puts the plain heading back.
    if (QTableWidgetItem* header = table_->horizontalHeaderItem(0)) {
        header->setText(traceColumn() + QStringLiteral(" (measuring\u2026)"));
    }
    releaseCopies_->start();
    // The job shares ownership of the copies, which keeps the request's overlay pointers valid for
    // as long as it runs.
    job_.start([this, copies = copies_, request = std::move(request)](const JobControl& control) {
        auto table = std::make_shared<plotview::MeasurementTable>(
            plotview::measurementTable(*copies->data.data, request, control.stopFlag()));
        // A job is stopped when a newer view is to be measured, so its result is dropped rather
        // than shown over the newer one.
        if (control.stopRequested()) {
            return;
        }
        // Widgets may be touched only on the GUI thread, so the finished table is posted there.
        control.post([this, table] { showTable(std::move(*table)); });
    });
}

void MeasurementPanel::showTable(plotview::MeasurementTable table) {
    // Stored first: fillCells and copiedText both read shown_.
    shown_ = std::move(table);
    if (QTableWidgetItem* header = table_->horizontalHeaderItem(0)) {
        header->setText(traceColumn());
    }
    fillTable();
    const std::string leftOut = plotview::leftOutFigures(shown_);
    if (complain_ && !leftOut.empty()) {
        complain_(QString::fromStdString(leftOut));
    }
}

void MeasurementPanel::fillTable() {
    // Sized to the contents once when all is in: sized at each cell, the header would measure
    // every cell of a column again for each one put, hundreds of milliseconds for 40 rows.
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    fillCells();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void MeasurementPanel::fillCells() {
    // One row more than there are traces, for the distance between the cursors: three traces make
    // four rows. Without traces the table is empty, without even that row.
    const std::size_t rows = shown_.rows.empty() ? 0 : shown_.rows.size() + 1;
    table_->setRowCount(static_cast<int>(rows));
    const auto put = [this](std::size_t row, std::size_t column, const QString& text,
                            bool interpolated = false) {
        auto* item = new QTableWidgetItem(text);
        if (interpolated) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setToolTip(QStringLiteral("interpolated between the samples around it"));
        }
        // The table owns the item and deletes the one it replaces.
        table_->setItem(static_cast<int>(row), static_cast<int>(column), item);
    };
    const auto number = [](const std::optional<double>& value, const std::string& unit) {
        return value ? QString::fromStdString(exactEngineeringText(*value, unit)) : dash();
    };
    for (std::size_t r = 0; r < shown_.rows.size(); ++r) {
        const plotview::MeasurementRow& row = shown_.rows[r];
        put(r, 0, QString::fromStdString(row.name));
        const std::vector<std::optional<double>> figures = plotview::rowFigures(row);
        for (std::size_t c = 0; c < figures.size(); ++c) {
            // Column 0 holds the name, so figure c goes to column c + 1. Figures 0 and 1 are the
            // values at cursors A and B, the only ones marked as interpolated.
            const bool interpolated = (c == 0 && row.atA && row.atA->interpolated) ||
                                      (c == 1 && row.atB && row.atB->interpolated);
            put(r, c + 1, number(figures[c], plotview::columnUnit(row, c + 1)), interpolated);
        }
    }
    if (rows > 0) {
        const std::size_t last = rows - 1;
        put(last, 0, QStringLiteral("\u0394x"));
        // The inverse of the distance: 0.002 gives 500. It stays empty, and shows as a dash, when
        // there is no distance or it is zero.
        std::optional<double> inverse;
        if (shown_.deltaX && *shown_.deltaX != 0.0) {
            inverse = 1.0 / *shown_.deltaX;
        }
        put(last, 1, number(shown_.deltaX, shown_.xUnit));
        put(last, 2, number(inverse, plotview::inverseUnit(shown_.xUnit)));
        // Blank items overwrite what an earlier table left here: when five rows shrink to three,
        // the last row had held a trace's figures.
        for (int c = 3; c < table_->columnCount(); ++c) {
            put(last, static_cast<std::size_t>(c), QString());
        }
    }
}

void MeasurementPanel::copyToClipboard() const {
    // Takes the whole table from shown_, whichever cells are selected.
    QApplication::clipboard()->setText(copiedText());
}

}  // namespace korvane::plotter
