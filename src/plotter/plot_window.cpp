/*
 * Shows one plot of a rawfile in a window and keeps it in step with a file that grows or is
 * written again. startReading loads a fresh source on a worker thread; showLoaded then swaps it
 * in, carries the old view over and gives data and view to the canvas. From there one timer
 * fetches appended points and another looks for a new run, which leads back to startReading. A new
 * x axis or expression changes the view directly when its vectors are held, and otherwise starts
 * another read. Full and appended reads share job_, so several methods check that it is idle
 * before they begin.
 */
#include "plotter/plot_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "gui/accessible_window.h"
#include "gui/context_help.h"
#include "gui/whole_line_tip.h"
#include "gui/whole_on_screen.h"
#include "platform/read_only_file.h"
#include "plotter/deck_measurements_list.h"
#include "plotter/measurement_panel.h"
#include "plotter/plot_canvas.h"
#include "plotview/axis_ticks.h"
#include "plotview/computed_traces.h"
#include "plotview/expression.h"
#include "plotview/number_text.h"
#include "plotview/plot_scene.h"
#include "plotview/readout.h"
#include "plotview/spectrum_plot.h"
#include "plotview/step_samples.h"
#include "plotview/view_file.h"
#include "plotview/view_recipe.h"
#include "rawfile/growing_rawfile.h"
#include "shared/engineering_text.h"
#include "shared/replacing_file.h"
#include "shared/user_folders.h"

namespace korvane::plotter {

namespace {

// How often a plot still being written is looked at again.
constexpr int kFollowMilliseconds = 500;
// How often the status follows a read under way.
constexpr int kProgressMilliseconds = 100;

}  // namespace

// The source built here holds no data yet; it mainly carries the request, which startReading
// copies for the source that is really loaded. The x name and helper vectors of a saved view go
// into that first request, so that one read brings in what its expressions need.
PlotWindow::PlotWindow(PlotRequest request, QWidget* parent)
    : QWidget(parent, Qt::Window),
      request_(std::move(request)),
      source_(std::make_unique<plotview::RawfileSource>(
          plotview::SourceRequest{
              request_.path,
              request_.plot,
              request_.variables,
              {},
              {},
              request_.view ? request_.view->xName : std::nullopt,
              request_.view ? request_.view->helpers : std::vector<std::string>{}},
          &heldOpenForWriting)) {
    // The session must know the saved expressions before the first read is handed over, because
    // showLoaded computes them from the session on the new data.
    if (request_.view) {
        session_.setExpressions(request_.view->expressions);
    }
    // The read goes on while the widgets are made.
    startReading(source_->request(), plotview::ReadReason::First);
    tellAsWindow(metaObject()->className());
    setObjectName(QStringLiteral("PlotWindow"));
    // Closing the window also deletes it, so a pointer to it, such as the one openSpectrum
    // returns, is good only until the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(kHelpContextProperty, kPlotWindowHelpContext);
    installContextHelpFrom(this, parent);
    // Plots are counted from 0 inside and from 1 in what the user reads: plot 0 alone gives "plot
    // 1", and plots 0 and 2 drawn together give "plots 1, 3".
    QString which = QStringLiteral("plot %1").arg(request_.plot + 1);
    if (request_.together.size() > 1) {
        QStringList numbers;
        for (const std::size_t plot : request_.together) {
            numbers << QString::number(plot + 1);
        }
        which = QStringLiteral("plots %1").arg(numbers.join(QStringLiteral(", ")));
    }
    // A title in the request wins over the built one. A spectrum sets its own, since it has no
    // file name to show.
    setWindowTitle(
        request_.title.isEmpty()
            ? QStringLiteral("Wendrak plot - %1, %2")
                  .arg(QFileInfo(QString::fromStdString(request_.path)).fileName(), which)
            : request_.title);
    resize(860, 720);
    keepWholeOnScreen(this);

    canvas_ = new PlotCanvas(this);
    canvas_->setObjectName(QStringLiteral("PlotCanvas"));
    canvas_->setAccessibleName(QStringLiteral("Chart"));
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("OperatingPointTable"));
    table_->setAccessibleName(QStringLiteral("Values"));
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Chart and table share the same place in the layout. The table stays hidden until showTable
    // puts it in the chart's stead.
    table_->hide();
    // The readout takes the same room whatever it holds: a line for each vector, in columns,
    // scrolled where they do not fit. Read-only text, so that it can be selected, copied and
    // read out.
    readout_ = new QPlainTextEdit(this);
    readout_->setObjectName(QStringLiteral("Cursor"));
    readout_->setAccessibleName(QStringLiteral("Cursor"));
    readout_->setReadOnly(true);
    readout_->setLineWrapMode(QPlainTextEdit::NoWrap);
    readout_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Five lines whole, and half a line of room for what the text layout adds.
    readout_->setFixedHeight(readout_->fontMetrics().lineSpacing() * 11 / 2 +
                             2 * readout_->frameWidth() +
                             2 * static_cast<int>(readout_->document()->documentMargin()));
    // Without this the size hint could follow the text, and the layout would shift as vectors come
    // and go.
    readout_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    readout_->setMinimumWidth(120);
    status_ = new QLineEdit(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setAccessibleName(QStringLiteral("Status"));
    status_->setReadOnly(true);
    status_->setFrame(false);
    // The Tab key passes the status by, yet a click still gives it the focus, so its text can be
    // selected and copied.
    status_->setFocusPolicy(Qt::ClickFocus);
    status_->setMinimumWidth(120);
    // A long reason is cut at the window's edge; its tooltip holds it whole.
    tipWholeLine(status_);
    xAxis_ = new QComboBox(this);
    xAxis_->setObjectName(QStringLiteral("XAxis"));
    // The width follows the twelve characters set below instead of the longest vector name, so a
    // long name does not push the buttons aside.
    xAxis_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    xAxis_->setMinimumContentsLength(12);
    // fillXAxisChoice enables the box once a plot is loaded and there is more than the scale to
    // choose from.
    xAxis_->setEnabled(false);
    auto* xLabel = new QLabel(QStringLiteral("&X axis:"), this);
    xLabel->setObjectName(QStringLiteral("XAxisLabel"));
    xLabel->setBuddy(xAxis_);
    save_ = new QPushButton(QStringLiteral("Save\u2026"), this);
    save_->setObjectName(QStringLiteral("SaveButton"));
    save_->setToolTip(QStringLiteral("Save the picture as PNG or SVG"));
    save_->setEnabled(false);

    saveViewButton_ = new QPushButton(QStringLiteral("Save view\u2026"), this);
    saveViewButton_->setObjectName(QStringLiteral("SaveViewButton"));
    saveViewButton_->setToolTip(
        QStringLiteral("Save the traces, panes, x axis, zoom and cursors for wendrak --view"));
    saveViewButton_->setEnabled(false);
    // An empty name means the dialog was cancelled, and nothing is written.
    connect(saveViewButton_, &QPushButton::clicked, this, [this] {
        const QString file = askViewFile_();
        if (!file.isEmpty()) {
            saveView(file);
        }
    });
    // The button reaches the dialog through this member alone, so another function put in its
    // place answers instead of the dialog. The same holds for askSpectrum_, askCompareFile_ and
    // askFileName_.
    askViewFile_ = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save view"), QString(),
                                            QStringLiteral("Views (*.view);;All files (*)"));
    };

    compareButton_ = new QPushButton(QStringLiteral("Compare with\u2026"), this);
    compareButton_->setObjectName(QStringLiteral("CompareButton"));
    compareButton_->setToolTip(
        QStringLiteral("Draw the same vectors of another rawfile beside these, dashed"));
    compareButton_->setEnabled(false);

    expression_ = new QLineEdit(this);
    expression_->setObjectName(QStringLiteral("Expression"));
    expression_->setAccessibleName(QStringLiteral("Expression"));
    expression_->setPlaceholderText(
        QStringLiteral("v(out)/v(in), v(in)*i(v1), deriv(v(out)) \u2026 and Return"));
    expression_->setToolTip(QStringLiteral(
        "An expression over the plot's vectors, as the simulator writes it; Return draws it"));
    expression_->setEnabled(false);
    auto* expressionLabel = new QLabel(QStringLiteral("&Expression:"), this);
    expressionLabel->setBuddy(expression_);
    connect(expression_, &QLineEdit::returnPressed, this,
            [this] { addExpression(expression_->text()); });
    // textEdited comes from the user's typing and not from clear() or setText(), so the red of a
    // refused expression goes at the first change the user makes.
    connect(expression_, &QLineEdit::textEdited, this,
            [this] { expression_->setStyleSheet(QString()); });
    spectrumButton_ = new QPushButton(QStringLiteral("Spectrum\u2026"), this);
    spectrumButton_->setObjectName(QStringLiteral("SpectrumButton"));
    spectrumButton_->setToolTip(
        QStringLiteral("The spectrum of a trace between the cursors, in a window of its own"));
    spectrumButton_->setEnabled(false);
    // The button names no trace, so the dialog starts on the first one offered; the chart's own
    // action further down passes the trace it was asked for.
    connect(spectrumButton_, &QPushButton::clicked, this, [this] { spectrumOf(std::nullopt); });
    askSpectrum_ = [this](const QStringList& traces, int current) -> std::optional<SpectrumChoice> {
        SpectrumDialog dialog(traces, current, this);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.choice();
    };
    auto* expressionRow = new QHBoxLayout;
    expressionRow->addWidget(expressionLabel);
    expressionRow->addWidget(expression_, 1);
    expressionRow->addWidget(spectrumButton_);

    measurements_ = new MeasurementPanel(this);
    measurements_->setObjectName(QStringLiteral("MeasurementPanel"));
    // The panel does not touch the view itself: a typed cursor position goes through typeCursor,
    // which moves the cursor and then redraws chart, readout and panel together.
    measurements_->setCursorTyped([this](bool second, double x) { typeCursor(second, x); });
    measurements_->setComplaint([this](const QString& text) { setStatus(text); });
    measurements_->setCursorComplaint([this](const QString& text) { showCursorComplaint(text); },
                                      [this] { withdrawCursorComplaint(); });

    deckMeasurements_ = new DeckMeasurementsList(this);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(xLabel);
    bottom->addWidget(xAxis_);
    bottom->addWidget(compareButton_);
    bottom->addWidget(saveViewButton_);
    bottom->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(canvas_, 1);
    layout->addWidget(table_, 1);
    layout->addLayout(expressionRow);
    auto* measurementRow = new QHBoxLayout;
    measurementRow->addWidget(measurements_, 3);
    measurementRow->addWidget(deckMeasurements_, 2);
    layout->addLayout(measurementRow);
    layout->addWidget(readout_);
    layout->addLayout(bottom);

    // A changed view may need other pages of the file, so the count that limits fetchWantedPages
    // starts afresh here. Without the reset, exact values would stop being fetched after the third
    // round.
    canvas_->setViewChanged([this] {
        fetchRounds_ = 0;
        showReadout();
    });
    canvas_->setPagesWanted([this] { fetchWantedPages(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveButtonClick(); });
    connect(compareButton_, &QPushButton::clicked, this,
            [this] { compareWith(askCompareFile_()); });
    // The file to compare with most often lies beside this one.
    askCompareFile_ = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Compare with"),
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(request_.path))).absolutePath(),
            QStringLiteral("Rawfiles (*.raw *.out);;All files (*)"));
    };
    // activated is sent for a choice by the user, not for setCurrentIndex, so filling the box from
    // code does not come back here. The item's data holds the variable's index in the rawfile,
    // which is what chooseXVariable expects.
    connect(xAxis_, &QComboBox::activated, this,
            [this](int index) { chooseXVariable(xAxis_->itemData(index).value<std::size_t>()); });
    followTimer_ = new QTimer(this);
    // Each tick is armed by hand, after the points of the one before have been taken in, so a slow
    // read cannot pile up further ones behind it.
    followTimer_->setSingleShot(true);
    followTimer_->setInterval(kFollowMilliseconds);
    connect(followTimer_, &QTimer::timeout, this, [this] { readAppended(); });
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressMilliseconds);
    connect(progressTimer_, &QTimer::timeout, this, [this] { showProgress(); });
    // Twice a second the window looks whether the file was written again.
    runTimer_ = new QTimer(this);
    // The timer is not started here: showLoaded does that once there is something on screen to
    // compare the file with.
    runTimer_->setInterval(kFollowMilliseconds);
    connect(runTimer_, &QTimer::timeout, this, [this] { lookForNewRun(); });
    // The table of the deck's measurements comes when its run has ended, after the rawfile.
    connect(runTimer_, &QTimer::timeout, this, [this] { readDeckMeasurements(); });
    canvas_->setRunAction([this](std::size_t run, bool remove) { earlierRunAction(run, remove); });
    canvas_->setSpectrumAction([this](std::size_t trace) { spectrumOf(trace); });
    askFileName_ = [this](const QString& refusal) { return askInDialog(refusal); };
    // Puts the first progress text up at once instead of after the first tick of the timer.
    showProgress();
    progressTimer_->start();
}

// Also reached when the window is deleted without having been closed, so the stops of closeEvent
// are made here again. The finishing steps of these jobs use the window and must not run once it
// is gone.
PlotWindow::~PlotWindow() {
    compare_.stop();
    together_.stop();
    watch_.stop();
    job_.stop();
}

// The view is kept first, while view_ and source_ still hold what the user last saw.
void PlotWindow::closeEvent(QCloseEvent* event) {
    keepView();
    // Closing stops following the file, asks the read to end and waits for its thread, so
    // that nothing of it arrives after.
    followTimer_->stop();
    // Qt defers the deletion that follows a close, so a timer left running could still fire in
    // between and start a job again.
    progressTimer_->stop();
    runTimer_->stop();
    source_->stopFollowing();
    compare_.stop();
    together_.stop();
    watch_.stop();
    job_.stop();
    QWidget::closeEvent(event);
}

// A line edit scrolls to the end of a text longer than itself; moving the cursor to the start
// shows the beginning, where the message says what it is about.
void PlotWindow::setStatus(const QString& text) {
    status_->setText(text);
    status_->setCursorPosition(0);
}

// Loads into a new source and leaves source_ alone, so the chart on screen stays usable while the
// read goes on and survives if it fails. The worker fills `loaded` and the finishing step reads it
// afterwards; both share ownership, so neither depends on this call's locals. The reason travels
// along because showLoaded treats a first read, a new run and a read for more vectors differently.
void PlotWindow::startReading(plotview::SourceRequest request, plotview::ReadReason reason) {
    // With an error code the size query does not throw. A file that is not there, or the empty
    // path of a plot made here, counts as 0 bytes, and the read itself reports the real problem.
    std::error_code error;
    const std::uint64_t fileBytes = std::filesystem::file_size(request.path, error);
    readingSize_ = QString::fromStdString(plotview::byteSizeText(error ? 0 : fileBytes));
    // The counter still holds the last read's points; without the reset the progress would begin
    // near its end.
    pointsRead_->store(0);
    auto source =
        std::make_shared<plotview::RawfileSource>(std::move(request), &heldOpenForWriting);
    auto loaded = std::make_shared<plotview::RawfileSource::Loaded>();
    job_.start(
        [source, loaded, made = request_.made, read = pointsRead_,
         total = totalPoints_](const JobControl& job) {
            // A plot made here (a spectrum) is held in memory: there is no file to read.
            *loaded = made ? made() : source->load(*read, *total, job.stopFlag());
        },
        [this, source, loaded, reason] {
            // Stopped before the result is shown, or the next tick would write "Reading" over the
            // status that showLoaded sets.
            progressTimer_->stop();
            showLoaded(std::make_unique<plotview::RawfileSource>(std::move(*source)), *loaded,
                       reason);
        });
}

void PlotWindow::readDeckMeasurements() {
    // A plot made here (a spectrum) has no deck.
    if (!request_.made) {
        deckMeasurements_->readFor(request_.path);
    }
}

// The total is raised to at least 1, so nothing is divided by zero before the reader knows it, and
// the count is capped at the total, so the text stays within 100 %. With 250 of 1000 points it
// shows 25, with 1200 of 1000 it shows 100, and with both at 0 it shows 0.
void PlotWindow::showProgress() {
    const std::uint64_t total = std::max<std::uint64_t>(totalPoints_->load(), 1);
    const auto percent =
        static_cast<int>(std::min<std::uint64_t>(pointsRead_->load(), total) * 100 / total);
    setStatus(QStringLiteral("Reading %1 % of %2\u2026").arg(percent).arg(readingSize_));
}

// Takes a finished read over, or leaves the screen as it was. The order matters: the plan is made
// while `loaded` is whole, the canvas lets go of the old data and view before they are replaced,
// the old names are noted before source_ changes, and the old view is destroyed before the data it
// reads.
void PlotWindow::showLoaded(std::unique_ptr<plotview::RawfileSource> source,
                            plotview::RawfileSource::Loaded& loaded, plotview::ReadReason reason) {
    // Decided once here from the reason and the result; the rest of the method follows the plan
    // and does not judge the read again.
    const plotview::HandOver plan =
        plotview::handOver(reason, loaded, request_.together.size() > 1, request_.view.has_value());
    const bool newRun = reason == plotview::ReadReason::NewRun;
    switch (plan.show) {
        case plotview::HandOver::Show::LookAgainSoon:
            // The old chart stays. readNewRun stopped this timer, so it has to be started again
            // for the file to be looked at once more.
            runTimer_->start();
            return;
        case plotview::HandOver::Show::Problem:
            // The expression was waiting for vectors that did not come. Left in place, it would be
            // tried after some later read that has nothing to do with it.
            pendingExpression_.reset();
            setStatus(QString::fromStdString(loaded.problem));
            if (view_) {
                fillXAxisChoice();  // a read for another x axis failed: the chart stays as it was
            }
            return;
        case plotview::HandOver::Show::Table:
        case plotview::HandOver::Show::Nothing:
        case plotview::HandOver::Show::Chart:
            break;
    }
    // Copied out now, since take() moves from `loaded` and the names are needed for the notes
    // further down.
    const std::vector<std::string> missing = loaded.missing;
    source->take(std::move(loaded));
    // The view of what was on screen: a new run or a read for another x axis keeps what the
    // user made of it.
    std::unique_ptr<plotview::PlotView> old = std::move(view_);
    // The canvas was given plain pointers to the old data and view. It must drop them here, before
    // either is moved away or destroyed.
    canvas_->show(nullptr, nullptr);
    std::unique_ptr<plotview::PlotData> previous;
    // The names of the vectors the old layout was made for: another read may order them
    // otherwise.
    std::vector<std::string> oldNames;
    if (old && source_->data() != nullptr) {
        for (const plotview::PlotVector& vector : source_->data()->vectors()) {
            oldNames.push_back(vector.name);
        }
    }
    // The old view reads its data while it hands its zoom and cursors over: kept till then.
    std::unique_ptr<plotview::PlotData> handingOver;
    if (plan.previousRunBeside) {
        // Taking the data out of the old source lets it outlive that source, which is replaced a
        // few lines down, and be drawn later as an earlier run.
        previous = source_->releaseData();
        if (previous && previous->file() && previous->file()->fileStillAtPath()) {
            // Written again in place, its file now holds the new run: the earlier one is drawn
            // from its summary. A file renamed over it leaves the one held open as it was.
            previous->file()->cutOff("the file holds a newer run");
        }
    } else if (old && plan.keepZoomAndCursors) {
        handingOver = source_->releaseData();
    }
    readDeckMeasurements();
    source_ = std::move(source);
    // A read brings in vectors of the file but not the computed ones, so the session works its
    // expressions out again on the new data. This has to come before matchVectors below, which
    // looks for the old traces by name, computed ones included.
    const QString expressionNote =
        QString::fromStdString(session_.addExpressionsTo(*source_->data()));
    const plotview::PlotData& data = *source_->data();
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    // A new run starts the note afresh, and the first read adds to it. A read for another x axis
    // or for helper vectors leaves it as it is, because the run on screen is still the same.
    if (newRun) {
        runNote_ = QStringLiteral("; new run at %1").arg(now);
        for (const std::string& name : missing) {
            runNote_ +=
                QStringLiteral("; %1 is not in the new run").arg(QString::fromStdString(name));
        }
        runNote_ += expressionNote;
    } else if (reason == plotview::ReadReason::First) {
        runNote_ += expressionNote;  // of a view opened with
    }
    showStatus(false);
    // Started ahead of the returns for a table or an empty plot, so the deck's measurements go on
    // being looked for there too. lookForNewRun returns at once in those cases, because view_ is
    // empty.
    runTimer_->start();
    if (plan.show == plotview::HandOver::Show::Table) {
        showTable();
        return;
    }
    if (plan.show == plotview::HandOver::Show::Nothing) {
        return;
    }
    // The view is built on the data that source_ now owns, so the two have to be replaced
    // together.
    view_ = std::make_unique<plotview::PlotView>(data);
    if (old) {
        // A new run, or a read for the vectors an expression needs: zoom and cursors stay.
        if (plan.keepZoomAndCursors) {
            view_->takeOver(*old);
        } else {
            // Here just the arrangement of the traces is carried over; zoom and cursors begin
            // anew, as they may mean nothing on the new x values.
            view_->layout() = old->layout();
        }
        // Traces refer to vectors by index, and an index is good only for the read it came from.
        // If v(out) was vector 0 and now comes second, its trace has to be pointed at vector 1,
        // which the old names make possible.
        view_->layout().matchVectors(oldNames, data);
    } else if (request_.magnitudeOnly) {
        // The plot has a phase beside the magnitude, and the request wants the magnitude alone, so
        // the traces in degrees are taken out of the fresh layout.
        for (std::size_t trace = 0; trace < view_->layout().traces().size(); ++trace) {
            if (view_->layout().traces()[trace].shown == plotview::Shown::Degree) {
                view_->layout().removeTrace(trace);
            }
        }
    }
    // The request counts variables as the rawfile does, while the view counts the vectors that
    // were read; vectorOf translates from one to the other.
    if (const auto x = source_->request().xVariable) {
        view_->setXVector(source_->vectorOf(*x));
    }
    if (plan.applySavedView) {
        for (const std::string& name : plotview::applyView(*request_.view, data, *view_)) {
            runNote_ += QStringLiteral("; %1 of the view kept is not in the file")
                            .arg(QString::fromStdString(name));
        }
        // The status was written before the view was applied, so it is put together again with the
        // names that were missing.
        showStatus(false);
    }
    // The view goes first and its data second, since the view reads from the data.
    old.reset();
    handingOver.reset();
    // readAt_ still holds the time of the read before this one, which is the right label for the
    // earlier run. It is set to the present time only after this step.
    if (previous) {
        session_.keepAsEarlierRun(std::move(previous), readAt_.toStdString());
    }
    if (request_.together.size() > 1) {
        view_->setOwnLabel("plot " + std::to_string(source_->request().plot + 1));
        if (plan.readTogether) {
            readTogether();
        }
    }
    readAt_ = now;
    showBeside();
    // Filled anew with each read, because another run may hold other variables or the same ones in
    // another order.
    fillXAxisChoice();
    canvas_->show(&data, view_.get());
    save_->setEnabled(true);
    compareButton_->setEnabled(true);
    expression_->setEnabled(true);
    spectrumButton_->setEnabled(true);
    saveViewButton_->setEnabled(true);
    // A new run arrives unasked, and taking the focus then would interrupt a user who is typing an
    // expression or a cursor position.
    if (!newRun) {
        canvas_->setFocus();
    }
    showReadout();
    // The text is copied and the pending one cleared before the call, because addExpression may
    // set it again if it finds that more vectors must be read.
    if (plan.planExpressionAgain && pendingExpression_) {
        const QString text = *pendingExpression_;
        pendingExpression_.reset();
        addExpression(text);
    }
    if (source_->following()) {
        followTimer_->start();
    }
}

// Rebuilds the view's list of overlays from the session, which owns their data. It has to follow
// each change of the session's plots, or the view would go on drawing the old set. Without a view
// there is nothing to draw them on.
void PlotWindow::showBeside() {
    if (!view_) {
        return;
    }
    view_->setOverlays(session_.overlays());
}

// Reads the other plots of the request on a job of their own, after the main one is on screen.
// They are asked for by the names of the vectors shown, since an index in one plot may stand for
// another variable in the next.
void PlotWindow::readTogether() {
    // Read again with each new run; files compared with stay.
    session_.replacePlotsTogether({}, {});
    const plotview::PlotData& data = *source_->data();
    std::vector<plotview::SourceRequest> requests;
    for (const std::size_t plot : request_.together) {
        // The window's own plot is already loaded and needs no overlay of itself.
        if (plot == source_->request().plot) {
            continue;
        }
        requests.push_back(plotview::requestByName(request_.path, plot, data));
    }
    auto loaded = std::make_shared<std::vector<plotview::RawfileSource::Loaded>>();
    together_.start(
        [requests, loaded](const JobControl& job) {
            // load() wants counters to report to, but the progress of these reads is not shown, so
            // they live and end with the job.
            std::atomic<std::uint64_t> read = 0;
            std::atomic<std::uint64_t> total = 0;
            for (const auto& request : requests) {
                if (job.stopRequested()) {
                    return;
                }
                loaded->push_back(
                    plotview::RawfileSource(request, {}).load(read, total, job.stopFlag()));
            }
        },
        [this, loaded, requests] {
            std::vector<std::unique_ptr<plotview::PlotData>> plots;
            std::vector<std::string> labels;
            // Results were added in the order of the requests and can be fewer if the job was
            // stopped, so counting over the results keeps each index valid in both lists.
            for (std::size_t n = 0; n < loaded->size(); ++n) {
                plots.push_back(std::move((*loaded)[n].data));
                labels.push_back("plot " + std::to_string(requests[n].plot + 1));
            }
            session_.replacePlotsTogether(std::move(plots), std::move(labels));
            showBeside();
            canvas_->refresh();
            showReadout();
        });
}

// Draws the same vectors of another rawfile beside these. An empty path is what a cancelled dialog
// gives and is ignored. The read has its own job, so following the window's own file goes on
// meanwhile.
void PlotWindow::compareWith(const QString& path) {
    if (!view_ || path.isEmpty()) {
        return;
    }
    const plotview::PlotData& data = *source_->data();
    // The x vector too, where one is read.
    plotview::SourceRequest request = plotview::requestByName(path.toStdString(), 0, data);
    auto loaded = std::make_shared<plotview::RawfileSource::Loaded>();
    auto read = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto total = std::make_shared<std::atomic<std::uint64_t>>(0);
    setStatus(QStringLiteral("Reading %1\u2026").arg(QFileInfo(path).fileName()));
    compare_.start(
        [request, like = source_->plot(), loaded, read, total](const JobControl& job) mutable {
            try {
                // The plot number 0 in the request only held the place: the plot that corresponds
                // to this window's is looked for here, on the worker, because it means reading the
                // other file. A failure is turned into the problem text, which the finishing step
                // shows.
                request.plot = plotview::plotLike(request.path, like);
            } catch (const std::exception& failure) {
                loaded->problem = failure.what();
                return;
            }
            *loaded = plotview::RawfileSource(request, {}).load(*read, *total, job.stopFlag());
        },
        [this, loaded, name = QFileInfo(path).fileName()] {
            // A refusal without a problem text means the read itself went through but gave nothing
            // to draw, hence the words about missing points.
            if (!session_.addComparedFile(std::move(loaded->data), name.toStdString())) {
                setStatus(QStringLiteral("Could not compare with %1: %2")
                              .arg(name, QString::fromStdString(loaded->problem.empty()
                                                                    ? "it has no points"
                                                                    : loaded->problem)));
                return;
            }
            QString text = QStringLiteral("Compared with %1").arg(name);
            for (const std::string& missing : loaded->missing) {
                text += QStringLiteral("; %1 is not there").arg(QString::fromStdString(missing));
            }
            setStatus(text);
            showBeside();
            canvas_->refresh();
            showReadout();
        });
}

// An entry of the legend is turned into the session's own identifier before anything is changed.
// If there is none for that place, the click is ignored. After a change the overlays, chart and
// readout are brought up to date together.
void PlotWindow::earlierRunAction(std::size_t run, bool remove) {
    // `run` counts the overlays as the legend lists them.
    const std::optional<plotview::PlotSession::BesideId> id = session_.idAt(run);
    if (!id) {
        return;
    }
    if (remove) {
        session_.remove(*id);
    } else {
        switch (session_.togglePin(*id)) {
            case plotview::PlotSession::PinOutcome::TooManyPinned:
                setStatus(QStringLiteral("At most %1 runs stay pinned: remove one first")
                              .arg(kMostPinned));
                return;
            case plotview::PlotSession::PinOutcome::NotARun:
                return;  // a file compared with or a plot drawn together only goes
            case plotview::PlotSession::PinOutcome::Pinned:
            case plotview::PlotSession::PinOutcome::Unpinned:
                break;
        }
    }
    showBeside();
    canvas_->refresh();
    showReadout();
}

// Takes a stamp of the file on a worker and compares it with the one known from the last read.
// Nothing is done while a read or an earlier look is under way, or while the file is followed,
// since the appended read notices a new run itself.
void PlotWindow::lookForNewRun() {
    if (!view_ || job_.running() || watch_.running() || source_->following() || !source_->stamp()) {
        return;
    }
    auto now = std::make_shared<std::optional<plotview::RunStamp>>();
    watch_.start(
        [path = source_->request().path, plot = source_->request().plot, known = source_->stamp(),
         now](const JobControl& /*job*/) { *now = plotview::stampOf(path, plot, known); },
        [this, now] {
            // Asked again because the window went on working while the stamp was taken: the user
            // may have started a read for another x axis, and the comparison would then be with a
            // source about to be replaced.
            if (!*now || !source_->stamp() || job_.running() || source_->following()) {
                return;
            }
            if (plotview::isNewRun(*source_->stamp(), **now)) {
                readNewRun();
                return;
            }
            // The same run: ended, grown by plots appended after it, or by points
            // written after the following ended, which are read now.
            source_->restamp(**now);
            // Following had ended, so it is switched on again first; readAppended returns at once
            // for a source that does not follow.
            if (plotview::grewBeyondRead(**now)) {
                source_->resumeFollowing();
                readAppended();
            }
        });
}

// Both timers stop so that neither starts work on the old source while the new run is read.
// showLoaded starts the run timer again, and the follow timer if the new file is still growing.
void PlotWindow::readNewRun() {
    runTimer_->stop();
    followTimer_->stop();
    startReading(plotview::newRunRequest(*source_), plotview::ReadReason::NewRun);
    progressTimer_->start();
}

// Lists the first point of the plot alone. Row 0 is the scale and vector v stands in row v + 1,
// which is why there is one row more than there are vectors. A complex value is written as real
// part, comma, imaginary part, such as "1.5,-2".
void PlotWindow::showTable() {
    const plotview::PlotData& data = *source_->data();
    canvas_->hide();
    table_->show();
    table_->setRowCount(static_cast<int>(data.vectors().size()) + 1);
    const auto row = [this](int at, const std::string& name, const std::string& value) {
        table_->setItem(at, 0, new QTableWidgetItem(QString::fromStdString(name)));
        table_->setItem(at, 1, new QTableWidgetItem(QString::fromStdString(value)));
    };
    row(0, data.scaleName(), plotview::shortestText(data.scaleAt(0)));
    for (std::size_t v = 0; v < data.vectors().size(); ++v) {
        const auto& vector = data.vectors()[v];
        std::string value = plotview::shortestText(data.realAt(v, 0));
        if (data.complex()) {
            value += "," + plotview::shortestText(data.imaginaryAt(v, 0));
        }
        row(static_cast<int>(v) + 1, vector.name, value);
    }
}

// Drawing notes which pages of a file it lacked; this collects them for the main plot and the
// overlays, reads them on a worker and redraws. The shared pointers keep the samples alive even if
// their plot is replaced before the job is done.
void PlotWindow::fetchWantedPages() {
    using Wanted = std::pair<std::shared_ptr<plotview::FileSamples>, std::vector<std::size_t>>;
    std::vector<Wanted> wanted;
    const auto add = [&wanted](const plotview::PlotData* data) {
        if (data != nullptr && data->file()) {
            std::vector<std::size_t> pages = data->file()->takeWanted();
            if (!pages.empty()) {
                wanted.emplace_back(data->file(), std::move(pages));
            }
        }
    };
    add(source_ ? source_->data() : nullptr);
    if (view_) {
        for (const plotview::Overlay& overlay : view_->overlays()) {
            add(overlay.data);
        }
    }
    constexpr int kMostRounds = 3;
    // The redraw after a fetch may ask for pages again and so come back here. With the count at 0,
    // three fetches are made and the fourth call stops at this test, until a changed view sets the
    // count back to 0.
    if (wanted.empty() || fetchRounds_ >= kMostRounds) {
        return;
    }
    ++fetchRounds_;
    auto failed = std::make_shared<std::string>();
    fetch_.start(
        [wanted, failed](const JobControl& job) {
            for (const auto& [file, pages] : wanted) {
                // A fetch can end without success and without a problem, and the empty text then
                // keeps the status line quiet.
                if (!file->fetch(pages, job.stopFlag())) {
                    *failed = file->problem().value_or(std::string());
                }
            }
        },
        [this, failed] {
            if (!failed->empty()) {
                setStatus(QStringLiteral("Exact values cannot be read: %1")
                              .arg(QString::fromStdString(*failed)));
            }
            canvas_->refresh();
        });
}

// Needs a plot with at least one variable, the scale, which is taken from the front of the list
// without a test. Each entry carries the variable's index as its data, so callers look entries up
// by that and not by row.
void PlotWindow::fillXAxisChoice() {
    const rawfile::Plot& plot = source_->plot();
    xAxis_->clear();
    // The scale first, then every real vector of the plot: a complex one has no place on x.
    xAxis_->addItem(QString::fromStdString(plot.variables.front().name),
                    QVariant::fromValue<std::size_t>(0));
    if (!plot.complex) {
        for (std::size_t index = 1; index < plot.variables.size(); ++index) {
            xAxis_->addItem(QString::fromStdString(plot.variables[index].name),
                            QVariant::fromValue<std::size_t>(index));
        }
    }
    const std::size_t chosen = source_->request().xVariable.value_or(0);
    // findData gives -1 for a variable that has no entry, and the scale in row 0 is then shown. In
    // a real plot, variable 3 is found in row 3.
    xAxis_->setCurrentIndex(std::max(0, xAxis_->findData(QVariant::fromValue(chosen))));
    const bool inFile = source_->data() != nullptr && !source_->data()->inMemory();
    // Locked when the scale is the one choice, and when the samples stay in the file. showAppended
    // relies on the box being disabled in that second case.
    xAxis_->setEnabled(xAxis_->count() > 1 && !inFile);
    xAxis_->setToolTip(inFile ? QStringLiteral("A plot read from its file is drawn against its "
                                               "scale only")
                              : QString());
}

// Variable 0 is the scale, which the view knows as having no x vector. A variable already read is
// set on the view directly; for another one the plot is read again and showLoaded finishes the
// change.
void PlotWindow::chooseXVariable(std::size_t variable) {
    if (!view_ || job_.running()) {
        return;
    }
    if (variable == 0) {
        view_->setXVector(std::nullopt);
    } else if (const auto vector = source_->vectorOf(variable)) {
        view_->setXVector(vector);
    } else {
        // Not read yet: read the plot again with it, the view kept.
        followTimer_->stop();
        // A copy of the present request with one field changed, so the plot, the vectors and the
        // helpers of earlier expressions are read as before.
        plotview::SourceRequest request = source_->request();
        request.xVariable = variable;
        startReading(std::move(request), plotview::ReadReason::XAxis);
        progressTimer_->start();
        return;
    }
    // Keeps the box in step when the choice was not made in it. Setting the index from code does
    // not send activated, so this does not call itself again.
    const int item = xAxis_->findData(QVariant::fromValue(variable));
    if (item >= 0) {
        xAxis_->setCurrentIndex(item);
    }
    canvas_->refresh();
    showReadout();
}

// Puts the line together from three parts: what was read, the notes on the run, and the request's
// own note. It replaces the whole status, so callers that add something of their own do it
// afterwards.
void PlotWindow::showStatus(bool followed) {
    setStatus(QString::fromStdString(plotview::readStatusText(*source_, followed)) + runNote_ +
              (request_.note.isEmpty() ? QString() : QStringLiteral("; ") + request_.note));
}

// The reader gathers new points on the worker into `appended`, and they join the plot's data in
// showAppended, so the chart does not see its data change while it draws. It runs on job_, which
// keeps it from going on beside a full read.
void PlotWindow::readAppended() {
    if (!view_ || !source_->following()) {
        return;
    }
    auto appended = std::make_shared<plotview::RawfileSource::Appended>();
    job_.start([reader = source_->appendedReader(),
                appended](const JobControl& job) { *appended = reader(job.stopFlag()); },
               [this, appended] { showAppended(*appended); });
}

// Ends one round of following. A new run hands over to readNewRun, a problem ends the following
// with the points so far still on screen, and otherwise the points are taken in and the next round
// is armed.
void PlotWindow::showAppended(plotview::RawfileSource::Appended& appended) {
    if (appended.newRun) {
        // Written again while it grew: what is on screen is the previous run.
        source_->stopFollowing();
        readNewRun();
        return;
    }
    if (!appended.problem.empty()) {
        source_->stopFollowing();
        setStatus(QString::fromStdString(appended.problem));
        return;
    }
    if (source_->take(std::move(appended)) > 0) {
        // The enabled box tells that the plot was in memory until now. fillXAxisChoice disables
        // it, so this change is made once and not with each later round.
        if (!source_->data()->inMemory() && xAxis_->isEnabled()) {
            // Grown beyond the memory budget: read from its file from now on.
            if (view_->xVector()) {
                view_->setXVector(std::nullopt);
            }
            fillXAxisChoice();
        }
        pointsRead_->store(source_->data()->points());
        // The view has to learn of the new points before the canvas draws them and the readout is
        // made from them.
        view_->dataGrew();
        canvas_->refresh();
        showReadout();
    }
    showStatus(true);
    // take() may have found the end of the plot and stopped the following; the single-shot timer
    // then simply stays off.
    if (source_->following()) {
        followTimer_->start();
    }
}

void PlotWindow::showReadout() {
    if (view_) {
        const QString text =
            QString::fromStdString(plotview::readoutText(*source_->data(), *view_));
        // Setting the text drops the user's selection and scroll position, so an unchanged readout
        // is left alone.
        if (readout_->toPlainText() != text) {
            readout_->setPlainText(text);
        }
        measurements_->showView(*source_->data(), *view_);
    }
}

// The path of a position typed in the measurement panel: it moves one of the two cursors in the
// view, then redraws, and showReadout passes the view back to the panel.
void PlotWindow::typeCursor(bool second, double x) {
    if (!view_) {
        return;
    }
    if (second) {
        view_->setSecondCursorX(x);
    } else {
        view_->setCursorX(x);
    }
    canvas_->refresh();
    showReadout();
}

void PlotWindow::showCursorComplaint(const QString& text) {
    // Only a text that is not itself the last complaint is remembered. With "Saved a.png" on the
    // line and two complaints in a row, withdrawing the second one brings "Saved a.png" back and
    // not the first complaint.
    if (status_->text() != complaint_) {
        beforeComplaint_ = status_->text();
    }
    complaint_ = text;
    setStatus(text);
}

void PlotWindow::withdrawCursorComplaint() {
    // Only while nothing else has been said since.
    if (!complaint_.isEmpty() && status_->text() == complaint_) {
        setStatus(beforeComplaint_);
    }
    complaint_.clear();
}

// The typed text stays in the field for the user to correct. The red goes with the next edit or
// once an expression is drawn.
void PlotWindow::showExpressionProblem(const QString& message) {
    expression_->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd0d0; }"));
    setStatus(message);
}

// Returns true when the expression is drawn or when a read for its vectors has begun, and false
// when nothing will come of it. It needs job_ idle, because a read under way is about to replace
// the data it would add to.
bool PlotWindow::addExpression(const QString& typed) {
    if (!view_ || job_.running()) {
        return false;
    }
    plotview::PlotData& data = *source_->data();
    // Planning comes before anything is changed, so a refused or already drawn expression leaves
    // data and layout as they were.
    const plotview::ExpressionPlan plan =
        session_.planExpression(typed.trimmed().toStdString(), data, source_->plot());
    switch (plan.outcome) {
        case plotview::ExpressionPlan::Outcome::Problem:
            showExpressionProblem(QString::fromStdString(plan.message));
            return false;
        case plotview::ExpressionPlan::Outcome::DrawnAlready:
            setStatus(QString::fromStdString(plan.message));
            return false;
        case plotview::ExpressionPlan::Outcome::ReadFirst: {
            // Read first, the view kept; planned again once they are read.
            plotview::SourceRequest request = source_->request();
            // Added to the helpers already asked for, not put in their place: expressions drawn
            // earlier are worked out again after the read and still need theirs.
            request.helperNames.insert(request.helperNames.end(), plan.toRead.begin(),
                                       plan.toRead.end());
            followTimer_->stop();
            // The text is kept as typed and goes through addExpression once more when showLoaded
            // has the new vectors.
            pendingExpression_ = typed;
            startReading(std::move(request), plotview::ReadReason::ExpressionHelpers);
            progressTimer_->start();
            return true;
        }
        case plotview::ExpressionPlan::Outcome::Ready:
            break;
    }
    const plotview::Expression& expression = *plan.expression;
    const auto added = session_.addExpression(data, expression);
    // Planning can succeed and the computation still fail, so the result holds either an error or
    // the index of the new vector. The field keeps its text in the first case.
    if (const auto* error = std::get_if<plotview::ExpressionError>(&added)) {
        showExpressionProblem(QString::fromStdString(error->message));
        return false;
    }
    const std::size_t vector = std::get<std::size_t>(added);
    view_->layout().addVector(data, vector);
    expression_->setStyleSheet(QString());
    expression_->clear();
    canvas_->refresh();
    showReadout();
    // Samples with no number (a division by zero, the logarithm of a negative number) are
    // left out of the picture; the status counts them.
    const plotview::Column& values = data.vectors()[vector].real;
    const auto notNumbers =
        std::count_if(values.begin(), values.end(), [](double value) { return std::isnan(value); });
    // showStatus writes the line anew, so the count of left-out samples is added to it afterwards.
    showStatus(false);
    if (notNumbers > 0) {
        setStatus(status_->text() + QStringLiteral("; %1: %2 of %3 samples are not numbers")
                                        .arg(QString::fromStdString(expression.text()))
                                        .arg(notNumbers)
                                        .arg(values.size()));
    }
    return true;
}

// Offers the traces that can have a spectrum and opens one for the trace picked. A trace given by
// the caller is preselected if it is among those offered; otherwise the first one is.
void PlotWindow::spectrumOf(std::optional<std::size_t> trace) {
    if (!view_) {
        return;
    }
    // Traces of real values: a complex vector's spectrum is not what a transient's is.
    QStringList names;
    std::vector<std::size_t> offered;
    int current = 0;
    const auto& traces = view_->layout().traces();
    for (std::size_t t = 0; t < traces.size(); ++t) {
        // Removed traces still stand in the list, marked as such, so places in the dialog and in
        // the layout differ. With traces 1 and 2 offered, `offered` is {1, 2}; asking for trace 2
        // preselects entry 1, and entry 1 leads back to trace 2.
        if (!traces[t].removed && traces[t].shown == plotview::Shown::Value) {
            if (trace == t) {
                current = static_cast<int>(offered.size());
            }
            names << QString::fromStdString(traces[t].name);
            offered.push_back(t);
        }
    }
    if (offered.empty()) {
        setStatus(QStringLiteral("No trace of real values to take a spectrum of"));
        return;
    }
    const std::optional<SpectrumChoice> choice = askSpectrum_(names, current);
    // The answer comes from a replaceable function, so its index is checked against the list
    // before it is used.
    if (!choice || choice->trace < 0 || static_cast<std::size_t>(choice->trace) >= offered.size()) {
        return;
    }
    openSpectrum(offered[static_cast<std::size_t>(choice->trace)], choice->window);
}

// Computes the spectrum from this window's trace and opens it as a plot in a window of its own. It
// returns null when there is no such trace, when the span holds too many samples to copy, or when
// fewer than two frequencies result; the last two also set the status.
PlotWindow* PlotWindow::openSpectrum(std::size_t trace, plotview::SpectrumWindow window) {
    if (!view_ || trace >= view_->layout().traces().size()) {
        return nullptr;
    }
    const plotview::PlotData& data = *source_->data();
    const plotview::Spectrum spectrum = plotview::traceSpectrum(data, *view_, trace, window);
    if (spectrum.spanTooLong) {
        setStatus(QStringLiteral("A spectrum takes at most %1 samples of a plot read from its "
                                 "file: set cursors A and B closer together")
                      .arg(plotview::mostCopiedSamples(data)));
        return nullptr;
    }
    if (spectrum.frequency.size() < 2) {
        setStatus(QStringLiteral("Too few samples for a spectrum"));
        return nullptr;
    }
    const plotview::Trace& chosen = view_->layout().traces()[trace];
    // The spectrum is a plot of its own, held in memory by its window.
    const std::string date = QDateTime::currentDateTime()
                                 .toString(QStringLiteral("ddd MMM d HH:mm:ss yyyy"))
                                 .toStdString();
    PlotRequest request{{}, 0, {1}};
    // Everything is captured by value, because the new window calls this on its own worker, when
    // this window may already have closed or read other data.
    request.made = [spectrum, name = chosen.name, type = data.vectors()[chosen.vector].type, date] {
        return plotview::spectrumPlot(spectrum, name, type, date);
    };
    const std::string_view windowText = plotview::windowName(window);
    request.title = QStringLiteral("Spectrum of %1").arg(QString::fromStdString(chosen.name));
    // The step is given in the unit of the scale only while the scale is on x. With another vector
    // there, the scale's type says nothing about the step, and an empty type is passed instead.
    request.note =
        QStringLiteral("%1 samples, step %2, %3 window")
            .arg(spectrum.points)
            .arg(QString::fromStdString(exactEngineeringText(
                spectrum.step, plotview::unitOfType(view_->xIsScale() ? data.scaleType() : ""))))
            .arg(QString::fromUtf8(windowText.data(), static_cast<qsizetype>(windowText.size())));
    // Besides dropping the phase traces, this keeps the window from storing a view when it closes,
    // as there is no file to store it for.
    request.magnitudeOnly = true;
    // Made without a parent, so the spectrum stays open when this window closes and deletes itself
    // when it is closed in turn. Context help has to be linked to this window by hand for the same
    // reason.
    auto* opened = new PlotWindow(std::move(request));
    installContextHelpFrom(opened, this);
    opened->show();
    return opened;
}

// The name is made from the absolute, normalised path, so "x.raw" and "sub/../x.raw" in the same
// folder lead to the same view file. viewsDir is put in front as it stands and has to end with its
// separator.
std::string viewFileOf(const std::string& viewsDir, const std::string& rawfile, std::size_t plot) {
    std::error_code ignored;
    const std::filesystem::path path = std::filesystem::absolute(rawfile, ignored);
    return viewsDir + plotview::viewFileName(path.lexically_normal().string(), plot);
}

// The reading side of keepView, which uses the same file name. A view file that is missing or
// cannot be read counts as no view, so the plot then opens with its usual layout.
std::optional<plotview::SavedView> keptView(const std::string& viewsDir, const std::string& rawfile,
                                            std::size_t plot) {
    if (viewsDir.empty()) {
        return std::nullopt;
    }
    auto read = plotview::readViewFile(viewFileOf(viewsDir, rawfile, plot));
    if (auto* view = std::get_if<plotview::SavedView>(&read)) {
        return std::move(*view);
    }
    return std::nullopt;
}

// Before the first chart is there, this gives back the view the window was opened with, or an
// empty one, so a caller gets an answer at any time.
plotview::SavedView PlotWindow::currentView() const {
    if (!view_) {
        return request_.view.value_or(plotview::SavedView{});
    }
    return plotview::viewOf(*source_->data(), *view_, session_.expressions());
}

bool PlotWindow::saveView(const QString& fileName) {
    if (!view_) {
        return false;
    }
    // Writes the same text as keepView, but to a name the user chose, and reports the outcome in
    // the status.
    const std::string text = plotview::viewText(currentView());
    const std::optional<std::string> failure =
        tryReplaceWhole(QFile::encodeName(fileName).toStdString(), text);
    setStatus(failure ? QStringLiteral("Could not save the view in %1: %2")
                            .arg(fileName, QString::fromStdString(*failure))
                      : QStringLiteral("Saved the view in %1").arg(fileName));
    return !failure;
}

// Stores the view as the window closes, for keptView to find next time. Without a chart there is
// nothing to store, and an empty folder name means that views are not kept.
void PlotWindow::keepView() {
    // A plot made here (a spectrum) and plots drawn together have no view of their own.
    if (!view_ || request_.viewsDir.empty() || request_.magnitudeOnly ||
        request_.together.size() > 1) {
        return;
    }
    try {
        makeSettingsFolder(request_.viewsDir);
    } catch (const std::exception&) {
        return;  // no folder for views: the window closes all the same
    }
    // The result is left aside: the window is closing, and there is no status line left to tell
    // the user of a failure.
    tryReplaceWhole(viewFileOf(request_.viewsDir, request_.path, request_.plot),
                    plotview::viewText(currentView()));
}

QStringList PlotWindow::pictureFilters() {
    // The namespace has to be written out. Inside the class the bare name means this very method,
    // which would then call itself without end.
    return plotter::pictureFilters();
}

// Shows why the last name was refused, if there was one, and asks again. A cancelled dialog gives
// an empty choice, which saveButtonClick takes as the end.
PictureChoice PlotWindow::askInDialog(const QString& refusal) {
    if (!refusal.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Save picture"), refusal);
    }
    QFileDialog dialog(this, QStringLiteral("Save picture"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(pictureFilters());
    // The dialog adds the chosen type's extension itself where it can, and then asks
    // before replacing that file.
    dialog.setDefaultSuffix(pictureExtensionOf(pictureFilters().front()));
    // The suffix has to follow the type the user picks, or a picture saved as the second type
    // would get the extension of the first.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(pictureExtensionOf(filter));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return {dialog.selectedFiles().front(), dialog.selectedNameFilter()};
}

// Returns false without a word for a missing chart or a name that is no picture's, since
// saveButtonClick has settled the name before. Failures to draw or to write are told in the
// status.
bool PlotWindow::save(const QString& fileName) {
    if (!view_) {
        return false;
    }
    if (!isPictureName(fileName)) {
        return false;
    }
    const std::optional<std::string> bytes = pictureBytes(canvas_->scene(), fileName);
    if (!bytes) {
        setStatus(QStringLiteral("Could not save %1: the picture could not be made").arg(fileName));
        return false;
    }
    // Whole or not at all: a full disk leaves the file that was there.
    const std::optional<std::string> failure =
        tryReplaceWhole(QFile::encodeName(fileName).toStdString(), *bytes);
    setStatus(failure ? QStringLiteral("Could not save %1: %2")
                            .arg(fileName, QString::fromStdString(*failure))
                      : QStringLiteral("Saved %1").arg(fileName));
    return !failure;
}

void PlotWindow::saveButtonClick() {
    QString refusal;
    // Asks until the user cancels or pictureFileName accepts the choice; a refusal is carried into
    // the next question as its reason. A save that fails does not ask again, since save() has
    // already put the cause in the status.
    for (;;) {
        const PictureChoice choice = askFileName_(refusal);
        if (choice.fileName.isEmpty()) {
            return;
        }
        refusal.clear();
        const QString fileName = pictureFileName(choice, refusal);
        if (!fileName.isEmpty()) {
            save(fileName);
            return;
        }
    }
}

}  // namespace korvane::plotter
