#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"

class QPainter;

namespace korvane::plotter {

// The chart of a plot window: paints the scene of its view and turns the mouse and the keys
// into calls on the view.
class PlotCanvas final : public QWidget {
    Q_OBJECT

  public:
    explicit PlotCanvas(QWidget* parent = nullptr);

    // Shows `data` through `view`; both outlive the canvas or are replaced before they go.
    void show(const plotview::PlotData* data, plotview::PlotView* view);
    // Called after every change of the view by the user.
    void setViewChanged(std::function<void()> changed) { viewChanged_ = std::move(changed); }

    // The scene of the current size and view.
    plotview::Scene scene();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    enum class Drag { None, Box, Pan, Second };
    double chartX(QPoint at) const;
    void changed();

    const plotview::PlotData* data_ = nullptr;
    plotview::PlotView* view_ = nullptr;
    std::function<void()> viewChanged_;
    Drag drag_ = Drag::None;
    QPoint pressedAt_;
    QPoint draggedTo_;
    double panFrom_ = 0;
};

// Paints a scene: the screen, a PNG and the tests share it.
void paintScene(QPainter& painter, const plotview::Scene& scene);

}  // namespace korvane::plotter
