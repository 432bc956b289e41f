#pragma once

#include <QPoint>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>

#include "plotview/chart_geometry.h"
#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"

class QMenu;
class QPainter;

namespace korvane::plotter {

// The chart of a plot window: paints the scene of its view and turns the mouse and the keys
// into calls on the view and its layout.
//
// Mouse: a click sets the cursor, Shift and a click the second; a box drawn zooms; the wheel
// zooms; the middle button or Shift and a drag pans; a double click shows all. A click on a
// legend entry hides or shows its trace; its context menu moves it to another pane or a new
// one, or removes it; that of an earlier run pins or removes the run; "+N more" lists the
// traces that did not fit. A pane's lower edge drags.
// Keys: Left/Right step the cursor, Up/Down move it to the previous/next step of a sweep,
// Home/End, +/- zoom, 0 shows all; [ and ] choose a trace, Space hides or shows it, Delete
// removes it, Ctrl+Up/Ctrl+Down move it to the pane above or below (below the last: a new
// pane), the menu key (or Shift+F10) opens its menu.
class PlotCanvas final : public QWidget {
    Q_OBJECT

  public:
    explicit PlotCanvas(QWidget* parent = nullptr);

    // Shows `data` through `view`; both outlive the canvas or are replaced before they go.
    void show(const plotview::PlotData* data, plotview::PlotView* view);
    // Builds the scene of the current data, view and size again, to be painted next: called
    // after whatever changed them. A paint only paints the scene last built.
    void refresh();
    // Called after every change of the view by the user.
    void setViewChanged(std::function<void()> changed) { viewChanged_ = std::move(changed); }
    // What the menu of an earlier run's legend entry does: pin or unpin it, or remove it.
    using RunAction = std::function<void(std::size_t run, bool remove)>;
    void setRunAction(RunAction action) { runAction_ = std::move(action); }
    // Called after each scene is built: where it was drawn in part from a summary, the pages
    // it lacked are noted in the files of the plots shown, to be read off the window's thread.
    void setPagesWanted(std::function<void()> wanted) { pagesWanted_ = std::move(wanted); }
    // What "Spectrum…" in a trace's menu does (offered for traces of real values).
    void setSpectrumAction(std::function<void(std::size_t trace)> action) {
        spectrumAction_ = std::move(action);
    }
    // The menu of an earlier run's legend entry: "Pin this run" (or "Unpin"), "Remove this
    // run". The caller owns it.
    QMenu* runMenu(std::size_t run);

    // The scene of the current size and view, built now from exact samples.
    plotview::Scene scene();
    // The scene the canvas paints, as last built.
    const plotview::Scene& drawn() const { return drawn_; }
    // The trace the keys act on.
    std::optional<std::size_t> chosenTrace() const { return chosen_; }
    // The menu of a trace's legend entry: "Hide"/"Show", "Move to" each other pane and "New
    // pane", "Remove". The caller owns it.
    QMenu* traceMenu(std::size_t trace);
    // The menu of a "+N more": each trace it stands for, with its menu.
    QMenu* moreMenu(const plotview::SceneMore& more);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    enum class Drag { None, Box, Pan, Second, Edge };
    plotview::ChartGeometry geometry() const;
    double chartX(QPoint at) const;
    plotview::Hit hitAt(QPoint at) const;
    void changed();
    void chooseNextTrace(int direction);
    void openChosenMenu();
    // Ctrl+C: the picture; Ctrl+Shift+C: the visible range's values as CSV text.
    void copyPicture();
    void copyData();
    void showMenu(QMenu* menu, QPoint at);

    const plotview::PlotData* data_ = nullptr;
    plotview::PlotView* view_ = nullptr;
    std::function<void()> viewChanged_;
    std::function<void()> pagesWanted_;
    RunAction runAction_;
    std::function<void(std::size_t)> spectrumAction_;
    Drag drag_ = Drag::None;
    QPoint pressedAt_;
    QPoint draggedTo_;
    double panFrom_ = 0;
    std::size_t edge_ = 0;  // the pane above the edge being dragged
    std::optional<std::size_t> chosen_;
    // The scene last built: what is painted, and what the mouse points at.
    plotview::Scene drawn_;
    // A refresh came while the canvas was hidden: it builds its scene once shown.
    bool stale_ = false;
};

// Paints a scene: the screen, a PNG and the tests share it.
void paintScene(QPainter& painter, const plotview::Scene& scene);

}  // namespace korvane::plotter
