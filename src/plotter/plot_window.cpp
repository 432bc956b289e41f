#include "plotter/plot_window.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "gui/whole_on_screen.h"
#include "platform/read_only_file.h"
#include "plotter/plot_canvas.h"
#include "plotview/number_text.h"
#include "plotview/plot_reading.h"
#include "plotview/plot_scene.h"
#include "plotview/readout.h"
#include "rawfile/growing_rawfile.h"
#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "shared/replacing_file.h"

namespace korvane::plotter {

struct PlotWindow::ReadResult {
    std::unique_ptr<plotview::PlotData> data;
    std::vector<std::size_t> chosen;
    rawfile::Plot plot;
    std::string problem;
    // Another program held the file open for writing when the first read began.
    bool heldForWriting = false;
    // A simulator still wrote the plot when the read of what was appended began.
    bool stillWritten = false;
    // Points appended since the last read, as the reader hands them, and the follower that
    // read them.
    std::vector<double> rows;
    std::optional<rawfile::RawfileFollower> follower;
};

namespace {

// How often a plot still being written is looked at again.
constexpr int kFollowMilliseconds = 500;
// How often the status follows a read under way.
constexpr int kProgressMilliseconds = 100;

const QString kPngFilter = QStringLiteral("PNG picture (*.png)");
const QString kSvgFilter = QStringLiteral("SVG picture (*.svg)");

// "png" of "PNG picture (*.png)"; empty for a filter of another form.
QString extensionOf(const QString& filter) {
    const qsizetype from = filter.lastIndexOf(QStringLiteral("(*."));
    const qsizetype to = filter.lastIndexOf(QLatin1Char(')'));
    return from < 0 || to < from + 3 ? QString() : filter.mid(from + 3, to - from - 3);
}

bool savable(const QString& extension) {
    return extension == QStringLiteral("png") || extension == QStringLiteral("svg");
}

// The name a choice saves under: a name without an extension gets the chosen type's. Empty
// with `refusal` set when the name has an extension no picture is saved as.
QString pictureFileName(const PictureChoice& choice, QString& refusal) {
    const QFileInfo info(choice.fileName);
    const QString extension = info.suffix().toLower();
    if (extension.isEmpty()) {
        const QString added = extensionOf(choice.filter).toLower();
        const QString name = choice.fileName.endsWith(QLatin1Char('.'))
                                 ? choice.fileName + added
                                 : choice.fileName + QLatin1Char('.') + added;
        if (savable(added)) {
            return name;
        }
    } else if (savable(extension)) {
        return choice.fileName;
    }
    refusal = QStringLiteral(
                  "%1 cannot be saved: a picture is saved as PNG or SVG, so its "
                  "name ends in .png or .svg, or has no extension and takes the "
                  "chosen type's.")
                  .arg(info.fileName());
    return {};
}

}  // namespace

PlotWindow::PlotWindow(PlotRequest request, QWidget* parent)
    : QWidget(parent, Qt::Window), request_(std::move(request)) {
    // The read goes on while the widgets are made.
    startReading();
    setObjectName(QStringLiteral("PlotWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Wendrak plot - %1, plot %2")
                       .arg(QFileInfo(QString::fromStdString(request_.path)).fileName())
                       .arg(request_.plot + 1));
    resize(820, 560);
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
    table_->hide();
    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("Cursor"));
    readout_->setAccessibleName(QStringLiteral("Cursor"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setAccessibleName(QStringLiteral("Status"));
    save_ = new QPushButton(QStringLiteral("Save\u2026"), this);
    save_->setObjectName(QStringLiteral("SaveButton"));
    save_->setToolTip(QStringLiteral("Save the picture as PNG or SVG"));
    save_->setEnabled(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(canvas_, 1);
    layout->addWidget(table_, 1);
    layout->addWidget(readout_);
    layout->addLayout(bottom);

    canvas_->setViewChanged([this] { showReadout(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveButtonClick(); });
    followTimer_ = new QTimer(this);
    followTimer_->setSingleShot(true);
    followTimer_->setInterval(kFollowMilliseconds);
    connect(followTimer_, &QTimer::timeout, this, [this] { readAppended(); });
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressMilliseconds);
    connect(progressTimer_, &QTimer::timeout, this, [this] { showProgress(); });
    askFileName_ = [this](const QString& refusal) { return askInDialog(refusal); };
    showProgress();
    progressTimer_->start();
}

PlotWindow::~PlotWindow() {
    job_.stop();
}

void PlotWindow::closeEvent(QCloseEvent* event) {
    // Closing stops following the file, asks the read to end and waits for its thread, so
    // that nothing of it arrives after.
    followTimer_->stop();
    progressTimer_->stop();
    following_ = false;
    job_.stop();
    QWidget::closeEvent(event);
}

void PlotWindow::startReading() {
    std::uint64_t fileBytes = 0;
    std::error_code error;
    fileBytes = std::filesystem::file_size(request_.path, error);
    readingSize_ = QString::fromStdString(plotview::byteSizeText(error ? 0 : fileBytes));
    auto result = std::make_shared<ReadResult>();
    job_.start(
        [request = request_, result, read = pointsRead_,
         total = totalPoints_](const JobControl& job) {
            try {
                result->heldForWriting = heldOpenForWriting(request.path);
                rawfile::Plot plot = rawfile::Rawfile(request.path).plot(request.plot);
                total->store(plot.completePoints);
                std::vector<plotview::PlotVector> vectors;
                std::vector<std::size_t> chosen{0};
                for (const std::size_t index : request.variables) {
                    if (index > 0 && index < plot.variables.size()) {
                        vectors.push_back(
                            {plot.variables[index].name, plot.variables[index].type, {}, {}});
                        chosen.push_back(index);
                    }
                }
                auto data = std::make_unique<plotview::PlotData>(plot.variables.front().name,
                                                                 plot.variables.front().type,
                                                                 plot.complex, std::move(vectors));
                plotview::readPlotData(request.path, plot, chosen, *data,
                                       plotview::readingThreads(), *read, job.stopFlag());
                result->data = std::move(data);
                result->chosen = std::move(chosen);
                result->plot = std::move(plot);
            } catch (const std::exception& failure) {
                result->problem = failure.what();
            }
        },
        [this, result] {
            progressTimer_->stop();
            showResult(*result);
        });
}

void PlotWindow::showProgress() {
    const std::uint64_t total = std::max<std::uint64_t>(totalPoints_->load(), 1);
    const auto percent =
        static_cast<int>(std::min<std::uint64_t>(pointsRead_->load(), total) * 100 / total);
    status_->setText(QStringLiteral("Reading %1 % of %2\u2026").arg(percent).arg(readingSize_));
}

void PlotWindow::showResult(ReadResult& result) {
    if (!result.problem.empty() || !result.data) {
        status_->setText(QString::fromStdString(result.problem));
        return;
    }
    data_ = std::move(result.data);
    chosen_ = result.chosen;
    follower_.emplace(request_.path, result.plot, &heldOpenForWriting);
    const std::size_t points = data_->points();
    following_ = points > 1 && rawfile::stillWritten(result.plot, result.heldForWriting);
    showStatus(result, false);
    if (points == 1) {
        canvas_->hide();
        table_->show();
        table_->setRowCount(static_cast<int>(data_->vectors().size()) + 1);
        const auto row = [this](int at, const std::string& name, const std::string& value) {
            table_->setItem(at, 0, new QTableWidgetItem(QString::fromStdString(name)));
            table_->setItem(at, 1, new QTableWidgetItem(QString::fromStdString(value)));
        };
        row(0, data_->scaleName(), plotview::shortestText(data_->scale()[0]));
        for (std::size_t v = 0; v < data_->vectors().size(); ++v) {
            const auto& vector = data_->vectors()[v];
            std::string value = plotview::shortestText(vector.real[0]);
            if (data_->complex()) {
                value += "," + plotview::shortestText(vector.imaginary[0]);
            }
            row(static_cast<int>(v) + 1, vector.name, value);
        }
        return;
    }
    if (points == 0) {
        return;
    }
    view_ = std::make_unique<plotview::PlotView>(*data_);
    canvas_->show(data_.get(), view_.get());
    save_->setEnabled(true);
    canvas_->setFocus();
    if (following_) {
        followTimer_->start();
    }
}

void PlotWindow::showStatus(const ReadResult& result, bool followed) {
    const std::size_t points = data_->points();
    // The table of one point lists the scale too; the chart draws it as the x axis.
    const std::size_t listed = data_->vectors().size() + (points == 1 ? 1 : 0);
    std::string text = std::to_string(listed) +
                       (points == 1 ? (listed == 1 ? " value, " : " values, ")
                                    : (listed == 1 ? " vector, " : " vectors, ")) +
                       groupedCount(points) + (points == 1 ? " point" : " points");
    const rawfile::Plot& plot = result.plot;
    if (following_) {
        text += " so far";
    } else if (plot.declaredPoints == 0 && plot.completePoints > 0) {
        text += "; the file holds " + groupedCount(plot.completePoints) +
                " points; the run ended early";
    } else if (plot.cutShort()) {
        text += "; the file " + plot.pointsText();
    } else if (followed) {
        text += "; the run has ended";
    }
    status_->setText(QString::fromStdString(text));
}

void PlotWindow::readAppended() {
    if (!data_ || !following_ || !follower_) {
        return;
    }
    auto result = std::make_shared<ReadResult>();
    job_.start(
        [follower = *follower_, chosen = chosen_, result](const JobControl& job) mutable {
            try {
                // Only what was appended since the last look is read.
                const rawfile::RawfileFollower::Look look = follower.look(
                    [&chosen](const rawfile::Plot&) { return chosen; },
                    [&](const rawfile::Plot& plot, const double* values, std::size_t points) {
                        const std::size_t width = chosen.size() * plot.valueWidth();
                        result->rows.insert(result->rows.end(), values, values + points * width);
                    },
                    job.stopFlag());
                result->stillWritten = look.stillWritten;
                result->plot = *follower.plot();
                result->follower = std::move(follower);
            } catch (const std::exception& failure) {
                result->problem = failure.what();
            }
        },
        [this, result] { appendResult(*result); });
}

void PlotWindow::appendResult(ReadResult& result) {
    if (!result.problem.empty()) {
        following_ = false;
        status_->setText(QString::fromStdString(result.problem));
        return;
    }
    follower_ = std::move(result.follower);
    const std::size_t width = chosen_.size() * (data_->complex() ? 2 : 1);
    if (!result.rows.empty()) {
        data_->append(result.rows.data(), result.rows.size() / width);
        pointsRead_->store(data_->points());
        view_->dataGrew();
        canvas_->update();
        showReadout();
    }
    following_ = result.stillWritten;
    showStatus(result, true);
    if (following_) {
        followTimer_->start();
    }
}

void PlotWindow::showReadout() {
    if (data_ && view_) {
        readout_->setText(QString::fromStdString(plotview::readoutText(*data_, *view_)));
    }
}

QStringList PlotWindow::pictureFilters() {
    return {kPngFilter, kSvgFilter};
}

PictureChoice PlotWindow::askInDialog(const QString& refusal) {
    if (!refusal.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Save picture"), refusal);
    }
    QFileDialog dialog(this, QStringLiteral("Save picture"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(pictureFilters());
    // The dialog adds the chosen type's extension itself where it can, and then asks
    // before replacing that file.
    dialog.setDefaultSuffix(extensionOf(kPngFilter));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(extensionOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return {dialog.selectedFiles().front(), dialog.selectedNameFilter()};
}

bool PlotWindow::save(const QString& fileName) {
    if (!data_ || !view_) {
        return false;
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!savable(suffix)) {
        return false;
    }
    const plotview::Scene scene = canvas_->scene();
    QByteArray bytes;
    if (suffix == QStringLiteral("svg")) {
        bytes = QByteArray::fromStdString(plotview::svgDocument(scene));
    } else {
        QImage image(scene.width, scene.height, QImage::Format_RGB32);
        QPainter painter(&image);
        paintScene(painter, scene);
        painter.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            status_->setText(
                QStringLiteral("Could not save %1: the picture could not be made").arg(fileName));
            return false;
        }
    }
    // Whole or not at all: a full disk leaves the file that was there.
    const std::optional<std::string> failure =
        tryReplaceWhole(QFile::encodeName(fileName).toStdString(),
                        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
    status_->setText(failure ? QStringLiteral("Could not save %1: %2")
                                   .arg(fileName, QString::fromStdString(*failure))
                             : QStringLiteral("Saved %1").arg(fileName));
    return !failure;
}

void PlotWindow::saveButtonClick() {
    QString refusal;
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
