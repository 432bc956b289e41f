#include "plotter/plot_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace korvane::plotter {

namespace {

QColor qColour(plotview::Colour c) {
    return {c.red, c.green, c.blue};
}

constexpr double kZoomStep = 1.25;
// Pixels the pointer may move before a press becomes a drag.
constexpr int kDragThreshold = 4;

}  // namespace

void paintScene(QPainter& painter, const plotview::Scene& scene) {
    painter.fillRect(QRect(0, 0, scene.width, scene.height), Qt::white);
    for (const auto& line : scene.lines) {
        QPen pen(qColour(line.colour));
        pen.setStyle(line.dashed ? Qt::DashLine : Qt::SolidLine);
        painter.setPen(pen);
        painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
    }
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const auto& text : scene.texts) {
        const QString shown = QString::fromStdString(text.text);
        double x = text.at.x;
        if (text.anchor != plotview::Anchor::Start) {
            const double width = metrics.horizontalAdvance(shown);
            x -= text.anchor == plotview::Anchor::Middle ? width / 2 : width;
        }
        painter.setPen(qColour(text.colour));
        painter.drawText(QPointF(x, text.at.y), shown);
    }
    QList<QPointF> points;
    for (const auto& trace : scene.traces) {
        const auto& box = scene.panes[static_cast<std::size_t>(trace.pane)];
        painter.save();
        painter.setClipRect(QRectF(box.left, box.top, box.width + 1, box.height + 1));
        QPen pen(qColour(trace.colour), 1);
        pen.setCosmetic(true);  // a polyline of thin lines: no outline to compute
        painter.setPen(pen);
        for (const auto& part : trace.parts) {
            points.clear();
            for (const auto& point : part) {
                points.append(QPointF(point.x, point.y));
            }
            if (points.size() == 1) {
                points.append(points.front() + QPointF(0.5, 0));
            }
            painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
        }
        painter.restore();
    }
}

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(240, 160);
}

void PlotCanvas::show(const plotview::PlotData* data, plotview::PlotView* view) {
    data_ = data;
    view_ = view;
    update();
}

plotview::Scene PlotCanvas::scene() {
    return plotview::buildScene(*data_, *view_, width(), height());
}

void PlotCanvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (data_ == nullptr) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    paintScene(painter, scene());
    if (drag_ == Drag::Box) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        painter.drawRect(QRect(pressedAt_, draggedTo_).normalized());
    }
}

double PlotCanvas::chartX(QPoint at) const {
    return at.x() - plotview::paneBoxes(data_->panes(), width(), height()).front().left;
}

void PlotCanvas::changed() {
    update();
    if (viewChanged_) {
        viewChanged_();
    }
}

void PlotCanvas::keyPressEvent(QKeyEvent* event) {
    if (view_ == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            view_->zoomAroundCursor(2.0);
            break;
        case Qt::Key_Minus:
            view_->zoomAroundCursor(0.5);
            break;
        case Qt::Key_Right:
            view_->stepCursor(1);
            break;
        case Qt::Key_Left:
            view_->stepCursor(-1);
            break;
        case Qt::Key_Home:
            view_->cursorToFirst();
            break;
        case Qt::Key_End:
            view_->cursorToLast();
            break;
        case Qt::Key_0:
            view_->showAll();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    changed();
}

void PlotCanvas::mousePressEvent(QMouseEvent* event) {
    if (view_ == nullptr) {
        return;
    }
    pressedAt_ = draggedTo_ = event->position().toPoint();
    panFrom_ = chartX(pressedAt_);
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->button() == Qt::MiddleButton) {
        drag_ = Drag::Pan;
    } else if (event->button() == Qt::LeftButton) {
        drag_ = shift ? Drag::Second : Drag::Box;
    }
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::None) {
        return;
    }
    draggedTo_ = event->position().toPoint();
    if (drag_ == Drag::Second && (draggedTo_ - pressedAt_).manhattanLength() >= kDragThreshold) {
        drag_ = Drag::Pan;  // Shift and a drag pans
    }
    if (drag_ == Drag::Pan) {
        const double x = chartX(draggedTo_);
        view_->panPixels(x - panFrom_);
        panFrom_ = x;
        changed();
    } else {
        update();
    }
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ == Drag::None) {
        return;
    }
    const QPoint to = event->position().toPoint();
    const bool moved = (to - pressedAt_).manhattanLength() >= kDragThreshold;
    const Drag drag = drag_;
    drag_ = Drag::None;
    if (drag == Drag::Box && moved) {
        const auto boxes = plotview::paneBoxes(data_->panes(), width(), height());
        for (std::size_t pane = 0; pane < boxes.size(); ++pane) {
            const auto& box = boxes[pane];
            const plotview::Point start{static_cast<double>(pressedAt_.x()),
                                        static_cast<double>(pressedAt_.y())};
            if (box.contains(start) && std::abs(to.y() - pressedAt_.y()) >= kDragThreshold) {
                const auto [low, high] =
                    plotview::paneRange(*data_, *view_, static_cast<int>(pane));
                const auto valueAt = [&](double y) {
                    return high - (y - box.top) / box.height * (high - low);
                };
                view_->setYRange(static_cast<int>(pane), valueAt(to.y()), valueAt(start.y));
            }
        }
        view_->zoomToPixels(chartX(pressedAt_), chartX(to));
        changed();
    } else if (drag == Drag::Box) {
        view_->placeCursor(chartX(to));
        changed();
    } else if (drag == Drag::Second && !moved) {
        view_->placeSecondCursor(chartX(to));
        changed();
    } else {
        update();
    }
}

void PlotCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (view_ != nullptr && event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        view_->showAll();
        changed();
    }
}

void PlotCanvas::wheelEvent(QWheelEvent* event) {
    if (view_ == nullptr) {
        return;
    }
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0) {
        view_->zoomAt(chartX(event->position().toPoint()), std::pow(kZoomStep, steps));
        changed();
    }
}

}  // namespace korvane::plotter
