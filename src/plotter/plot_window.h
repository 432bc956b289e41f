#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/background_job.h"
#include "plotter/picture_file.h"
#include "plotter/spectrum_dialog.h"
#include "plotview/plot_data.h"
#include "plotview/plot_session.h"
#include "plotview/plot_view.h"
#include "plotview/rawfile_source.h"
#include "plotview/saved_view.h"
#include "plotview/spectrum.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace korvane::plotter {

class MeasurementPanel;
class DeckMeasurementsList;
class PlotCanvas;

// What a plot window shows: chosen vectors (indexes into the plot's variables, the scale
// being 0) of one plot of one file.
struct PlotRequest {
    std::string path;
    std::size_t plot = 0;
    std::vector<std::size_t> variables;
    // Plots of the same kind drawn together, `plot` first; empty for one plot.
    std::vector<std::size_t> together = {};
    // A window of a plot made here (a spectrum): its title, a note for its status line, the
    // plot itself, held in memory and made afresh for each read in place of reading `path`,
    // and its magnitude drawn without the phase.
    QString title = {};
    QString note = {};
    std::function<plotview::RawfileSource::Loaded()> made = {};
    bool magnitudeOnly = false;
    // Where the window keeps its view when it closes (none: nowhere), and a view to open with.
    std::string viewsDir = {};
    std::optional<plotview::SavedView> view = {};
};

// The plot window's topic in the help file, which F1 there opens.
inline constexpr int kPlotWindowHelpContext = 12;

// The file a view of this plot of this rawfile is kept in, in `viewsDir`.
std::string viewFileOf(const std::string& viewsDir, const std::string& rawfile, std::size_t plot);
// The view kept there; none when there is none or it cannot be read.
std::optional<plotview::SavedView> keptView(const std::string& viewsDir, const std::string& rawfile,
                                            std::size_t plot);

// A window of its own for ticked vectors of a plot. It shows at once and reads the data off
// its thread, once (a large binary plot in ranges, a thread for each processor up to four);
// closing it ends the read. A plot of one point (an operating point) shows a table of its
// values instead of a chart. While a simulator still writes the plot, the window reads what
// was appended every half second and grows with it. "X axis:" puts the scale or any real
// vector of the plot on the x axis; one not ticked is read then. When the file is written
// again (a new run), the window reads it, keeps its traces, panes, zoom and cursors, and draws
// the run before beside it, faded, until the next run or the user removes it; a run pinned
// stays.
class PlotWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit PlotWindow(PlotRequest request, QWidget* parent = nullptr);
    ~PlotWindow() override;
    PlotWindow(const PlotWindow&) = delete;
    PlotWindow& operator=(const PlotWindow&) = delete;

    const PlotRequest& request() const { return request_; }
    bool reading() const { return job_.running(); }
    // Pages of a plot read from its file that the picture lacks are being read.
    bool fetchingPages() const { return fetch_.running(); }
    // The plot is still being written and the window follows it.
    bool following() const { return source_->following(); }
    // Points read so far by the read under way or ended.
    std::uint64_t pointsRead() const { return pointsRead_->load(); }
    // Nothing before the read has ended.
    const plotview::PlotData* data() const { return source_->data(); }
    plotview::PlotView* view() { return view_.get(); }
    PlotCanvas* canvas() const { return canvas_; }

    // The runs drawn beside the current one, oldest first.
    std::size_t earlierRuns() const { return session_.earlierRuns(); }
    // The files compared with, drawn dashed.
    std::size_t comparedFiles() const { return session_.comparedFiles(); }
    // Draws the same vectors of another rawfile beside the plot, matched by name, dashed; the
    // status names those it lacks. "Compare with…" asks for the file.
    void compareWith(const QString& path);
    // A read of a file to compare with, or of the plots drawn together, is under way.
    bool comparing() const { return compare_.running() || together_.running(); }
    // The other plots drawn together with this one, as read so far.
    std::size_t plotsTogether() const { return session_.plotsTogether(); }
    // Asks which file "Compare with…" compares with; empty when the user cancels.
    void setCompareFileAsker(std::function<QString()> ask) { askCompareFile_ = std::move(ask); }
    // Adds a trace of what the expression gives (typed into "Expression", Return): false with
    // the field red and the status saying why when it cannot. A vector it reads that is not
    // drawn is read first.
    bool addExpression(const QString& text);
    // The expressions drawn, in the order they were added; each is computed again on a new run.
    const std::vector<std::string>& expressions() const { return session_.expressions(); }
    // Opens a window of the spectrum of a trace (over the span between the cursors where both
    // stand); none when it has too few samples (the status says so).
    PlotWindow* openSpectrum(std::size_t trace, plotview::SpectrumWindow window);
    // The view of the window as it is now: traces, panes, x axis, zoom and cursors.
    plotview::SavedView currentView() const;
    // Writes the view to a file for `wendrak --view`; false when it cannot (the status says
    // why). "Save view…" asks for the file.
    bool saveView(const QString& fileName);
    void setViewFileAsker(std::function<QString()> ask) { askViewFile_ = std::move(ask); }
    // Asks which trace and window "Spectrum…" takes; none when the user cancels.
    using SpectrumAsker =
        std::function<std::optional<SpectrumChoice>(const QStringList& traces, int current)>;
    void setSpectrumAsker(SpectrumAsker ask) { askSpectrum_ = std::move(ask); }

    // Pins or unpins an earlier run, or removes it.
    void pinEarlierRun(std::size_t run) { earlierRunAction(run, false); }
    void removeEarlierRun(std::size_t run) { earlierRunAction(run, true); }
    // At most this many runs stay pinned: as many as a legend shows.
    static constexpr std::size_t kMostPinned = plotview::PlotSession::kMostPinned;

    // Saves the chart as PNG or SVG by the name's extension, whole or not at all; false when
    // it cannot: the status says why, but for a name of another extension, which it leaves
    // alone.
    bool save(const QString& fileName);
    // Asks where "Save…" saves; an empty name when the user cancels. `refusal` is empty at
    // first, else why the last answer was refused, to be shown before asking again. A file
    // dialog unless replaced.
    using FileNameAsker = std::function<PictureChoice(const QString& refusal)>;
    void setFileNameAsker(FileNameAsker ask) { askFileName_ = std::move(ask); }
    // The file types "Save…" offers, the first chosen at first.
    static QStringList pictureFilters();
    // Puts a variable of the plot (0: the scale) on the x axis, reading it first when it was
    // not read.
    void chooseXVariable(std::size_t variable);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // `reason` tells the hand-over of the read what to keep of what is on screen.
    void startReading(plotview::SourceRequest request, plotview::ReadReason reason);
    void showProgress();
    void readDeckMeasurements();
    void showLoaded(std::unique_ptr<plotview::RawfileSource> source,
                    plotview::RawfileSource::Loaded& loaded, plotview::ReadReason reason);
    void lookForNewRun();
    void readNewRun();
    void showBeside();
    void readTogether();
    void earlierRunAction(std::size_t run, bool remove);
    void showTable();
    void fetchWantedPages();
    void fillXAxisChoice();
    void readAppended();
    void showAppended(plotview::RawfileSource::Appended& appended);
    void showStatus(bool followed);
    void showReadout();
    void typeCursor(bool second, double x);
    // A wrong cursor text's message, kept in the status until the cursor moves another way.
    void showCursorComplaint(const QString& text);
    void withdrawCursorComplaint();
    void showExpressionProblem(const QString& message);
    void spectrumOf(std::optional<std::size_t> trace);
    // Keeps the view for the rawfile in the views folder.
    void keepView();
    void setStatus(const QString& text);
    void saveButtonClick();
    PictureChoice askInDialog(const QString& refusal);

    PlotRequest request_;
    std::unique_ptr<plotview::RawfileSource> source_;
    std::unique_ptr<plotview::PlotView> view_;
    PlotCanvas* canvas_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLineEdit* status_ = nullptr;
    QPlainTextEdit* readout_ = nullptr;
    MeasurementPanel* measurements_ = nullptr;
    // The results of the deck's .meas lines, beside the window's own.
    DeckMeasurementsList* deckMeasurements_ = nullptr;
    QLineEdit* expression_ = nullptr;
    QPushButton* spectrumButton_ = nullptr;
    // An expression waiting for a read of the vectors it needs.
    std::optional<QString> pendingExpression_;
    SpectrumAsker askSpectrum_;
    QPushButton* saveViewButton_ = nullptr;
    std::function<QString()> askViewFile_;
    QComboBox* xAxis_ = nullptr;
    QPushButton* save_ = nullptr;
    QTimer* followTimer_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QTimer* runTimer_ = nullptr;
    // The earlier runs, the files compared with and the plots drawn together.
    plotview::PlotSession session_;
    QPushButton* compareButton_ = nullptr;
    std::function<QString()> askCompareFile_;
    QString readAt_;   // when the run on screen was read
    QString runNote_;  // "; new run at 14:02:31", for the status
    // The status that a wrong cursor text's message stands over, and that message.
    QString beforeComplaint_;
    QString complaint_;
    QString readingSize_;  // "1.0 GiB", for the status during the read
    FileNameAsker askFileName_;
    std::shared_ptr<std::atomic<std::uint64_t>> pointsRead_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    // The points of the plot being read, once its header is read.
    std::shared_ptr<std::atomic<std::uint64_t>> totalPoints_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    // Last: their threads are joined before the members they hand results to go.
    BackgroundJob watch_{this};
    // One job for each purpose, so that no purpose cancels another's result: the files
    // compared with, and the plots drawn together.
    BackgroundJob compare_{this};
    BackgroundJob together_{this};
    BackgroundJob job_{this};
    // Reads the pages of plots read from their files that a picture lacked.
    BackgroundJob fetch_{this};
    // Reads since the view last changed: a picture needing more pages than are kept stops
    // asking after a few.
    int fetchRounds_ = 0;
};

}  // namespace korvane::plotter
