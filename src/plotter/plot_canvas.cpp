/*
 * Draws a plot view as a widget and turns keys, mouse, wheel and menus into changes of that view.
 * refresh builds the scene drawn_ from data_ and view_; paintEvent paints it and hitAt looks up
 * the pointer in it, so a hit matches what is on screen. Most input alters the view and then calls
 * changed, which tells the owner and refreshes. A mouse press settles the kind of drag in drag_,
 * and the moves and the release that follow act by it.
 */
#include "plotter/plot_canvas.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "plotter/scene_picture.h"
#include "plotview/series_list.h"
#include "plotview/values_csv.h"

namespace korvane::plotter {

namespace {

QColor qColour(plotview::Colour c) {
    return {c.red, c.green, c.blue};
}

Qt::PenStyle penStyle(plotview::Dash dash) {
    switch (dash) {
        case plotview::Dash::Dashed:
            return Qt::DashLine;
        case plotview::Dash::Dotted:
            return Qt::DotLine;
        case plotview::Dash::DashDotted:
            return Qt::DashDotLine;
        case plotview::Dash::Solid:
            break;
    }
    // Reached for solid lines, and for a value outside the enumeration.
    return Qt::SolidLine;
}

plotview::Point scenePoint(QPoint at) {
    return {static_cast<double>(at.x()), static_cast<double>(at.y())};
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

constexpr double kZoomStep = 1.25;
// Pixels the pointer may move before a press becomes a drag.
constexpr int kDragThreshold = 4;

}  // namespace

// Paints in layers: background, lines, texts, then the traces, which so lie over the grid and the
// labels.
void paintScene(QPainter& painter, const plotview::Scene& scene) {
    painter.fillRect(QRect(0, 0, scene.width, scene.height), Qt::white);
    for (const auto& line : scene.lines) {
        QPen pen(qColour(line.colour));
        pen.setStyle(penStyle(line.dash));
        painter.setPen(pen);
        painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
    }
    QFont font = painter.font();
    // Sized in pixels like the scene's coordinates, and set before measuring, so that the widths
    // below are those of the text as drawn.
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const auto& text : scene.texts) {
        const QString shown = QString::fromStdString(text.text);
        double x = text.at.x;
        if (text.anchor != plotview::Anchor::Start) {
            const double width = metrics.horizontalAdvance(shown);
            // drawText starts at the left, so other anchors shift the start: a text 30 wide
            // anchored at x = 100 starts at 85 for the middle and at 70 for the end.
            x -= text.anchor == plotview::Anchor::Middle ? width / 2 : width;
        }
        painter.setPen(qColour(text.colour));
        painter.drawText(QPointF(x, text.at.y), shown);
    }
    QList<QPointF> points;
    for (const auto& trace : scene.traces) {
        const auto& box = scene.panes[static_cast<std::size_t>(trace.pane)];
        // Saved and restored around each trace, so that one pane's clip does not cut the traces of
        // the next.
        painter.save();
        // One more pixel each way lets a curve on the right or bottom border show: a box at 10 of
        // width 100 includes x = 110.
        painter.setClipRect(QRectF(box.left, box.top, box.width + 1, box.height + 1));
        QPen pen(qColour(trace.colour), 1);
        pen.setStyle(penStyle(trace.dash));
        pen.setCosmetic(true);  // a polyline of thin lines: no outline to compute
        painter.setPen(pen);
        for (const auto& part : trace.parts) {
            points.clear();
            for (const auto& point : part) {
                points.append(QPointF(point.x, point.y));
            }
            if (points.size() == 1) {
                // A polyline of one point draws nothing; half a pixel of length makes a lone
                // sample visible.
                points.append(points.front() + QPointF(0.5, 0));
            }
            painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
        }
        painter.restore();
    }
}

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent) {
    // The keys reach the canvas only with the focus, which it takes by Tab and by click.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // the pointer's shape tells what a press would take
    setMinimumSize(240, 160);
}

void PlotCanvas::show(const plotview::PlotData* data, plotview::PlotView* view) {
    data_ = data;
    view_ = view;
    // The chosen trace is an index and outlives a change of view only if the new layout has it:
    // index 5 is dropped when the view has three traces.
    if (chosen_ && (view_ == nullptr || *chosen_ >= view_->layout().traces().size())) {
        chosen_.reset();
    }
    refresh();
}

// Rebuilds the scene. A canvas that is not visible only notes that it is stale, and showEvent
// catches up. The old scene is cleared first in either case, so that nothing is hit or painted
// from it.
void PlotCanvas::refresh() {
    drawn_ = {};
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    if (data_ != nullptr && view_ != nullptr) {
        // Drawn at once from what is in memory; a plot read from its file notes what it
        // lacked, which the window reads meanwhile and has drawn exactly then.
        const plotview::DraftReads draft;
        // Built while draft is in scope; copyPicture calls scene() outside any such scope.
        drawn_ = scene();
    }
    update();
    // Asked after the scene is built, since it is the drawing that notes what was lacking.
    if (pagesWanted_ && data_ != nullptr && view_ != nullptr) {
        pagesWanted_();
    }
}

void PlotCanvas::resizeEvent(QResizeEvent* /*event*/) {
    refresh();
}

void PlotCanvas::showEvent(QShowEvent* /*event*/) {
    if (stale_) {
        refresh();
    }
}

// Lays the scene out at the widget's present size. Both data_ and view_ must be set.
plotview::Scene PlotCanvas::scene() {
    return plotview::buildScene(*data_, *view_, width(), height());
}

void PlotCanvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (data_ == nullptr || view_ == nullptr || drawn_.panes.empty()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    paintScene(painter, drawn_);
    if (drag_ == Drag::Box) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        // Normalized because the box may be dragged up or to the left, which gives a negative
        // size.
        painter.drawRect(QRect(pressedAt_, draggedTo_).normalized());
    }
    if (chosen_ && hasFocus()) {
        // The chosen trace's legend entry, or the "+N more" that stands for it.
        std::optional<plotview::Box> frame;
        for (const auto& entry : drawn_.legend) {
            // The conditional keeps an earlier match when this entry is not the chosen trace.
            frame = entry.trace == *chosen_ ? std::optional(entry.box) : frame;
        }
        for (const auto& more : drawn_.more) {
            if (std::find(more.traces.begin(), more.traces.end(), *chosen_) != more.traces.end()) {
                frame = more.box;
            }
        }
        if (frame) {
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            // Begins 2 pixels left of the box and ends at its right edge, since the width grows by
            // the same 2.
            painter.drawRect(QRectF(frame->left - 2, frame->top, frame->width + 2, frame->height));
        }
    }
}

// Made anew for each call, so it follows the current size and layout; view_ must be set.
plotview::ChartGeometry PlotCanvas::geometry() const {
    return {view_->layout(), width(), height()};
}

double PlotCanvas::chartX(QPoint at) const {
    return geometry().chartX(at.x());
}

plotview::Hit PlotCanvas::hitAt(QPoint at) const {
    return plotview::hitTest(drawn_, scenePoint(at));
}

// The owner is told before the scene is rebuilt, so that whatever it adjusts in the view is drawn
// in the same pass.
void PlotCanvas::changed() {
    if (viewChanged_) {
        viewChanged_();
    }
    refresh();
}

// The menu of one trace, empty if there is no such trace. The actions run after this method has
// returned, so they capture the index and fetch the layout from view_ again rather than keep a
// reference.
QMenu* PlotCanvas::traceMenu(std::size_t trace) {
    auto* menu = new QMenu(this);
    if (view_ == nullptr || trace >= view_->layout().traces().size()) {
        return menu;
    }
    plotview::ChartLayout& layout = view_->layout();
    const plotview::Trace& t = layout.traces()[trace];
    // Named as its legend entry names it.
    menu->setTitle(
        text(data_ != nullptr ? plotview::traceLabel(*data_, layout, trace) : layout.label(trace)));
    QAction* hide = menu->addAction(t.hidden ? QStringLiteral("&Show") : QStringLiteral("&Hide"));
    hide->setObjectName(QStringLiteral("HideOrShow"));
    connect(hide, &QAction::triggered, this, [this, trace] {
        auto& layout = view_->layout();
        layout.setHidden(trace, !layout.traces()[trace].hidden);
        changed();
    });
    QMenu* move = menu->addMenu(QStringLiteral("&Move to"));
    move->setObjectName(QStringLiteral("MoveTo"));
    const std::size_t own = layout.paneOf(trace);
    // Runs one past the last pane, where the index stands for a new one. With two panes and the
    // trace in the first, the menu offers "Pane 2" and "New pane".
    for (std::size_t pane = 0; pane <= layout.panes().size(); ++pane) {
        if (pane == own) {
            continue;
        }
        const QString name =
            pane == layout.panes().size()
                ? QStringLiteral("&New pane")
                : QStringLiteral("Pane &%1 (%2)").arg(pane + 1).arg(text(layout.paneTitle(pane)));
        QAction* to = move->addAction(name);
        to->setObjectName(pane == layout.panes().size() ? QStringLiteral("NewPane")
                                                        : QStringLiteral("Pane%1").arg(pane + 1));
        connect(to, &QAction::triggered, this, [this, trace, pane] {
            view_->layout().moveTrace(trace, pane);
            changed();
        });
    }
    // Offered only when the owner has set a handler and the trace shows the plain value.
    if (spectrumAction_ && t.shown == plotview::Shown::Value) {
        QAction* spectrum = menu->addAction(QStringLiteral("S&pectrum\u2026"));
        spectrum->setObjectName(QStringLiteral("Spectrum"));
        connect(spectrum, &QAction::triggered, this, [this, trace] { spectrumAction_(trace); });
    }
    QAction* remove = menu->addAction(QStringLiteral("&Remove"));
    remove->setObjectName(QStringLiteral("RemoveTrace"));
    connect(remove, &QAction::triggered, this, [this, trace] {
        view_->layout().removeTrace(trace);
        // Otherwise the keys would go on acting on the removed trace.
        if (chosen_ == trace) {
            chosen_.reset();
        }
        changed();
    });
    return menu;
}

QMenu* PlotCanvas::runMenu(std::size_t run) {
    auto* menu = new QMenu(this);
    if (view_ == nullptr || run >= view_->overlays().size()) {
        return menu;
    }
    QAction* pin = menu->addAction(view_->overlays()[run].pinned ? QStringLiteral("Un&pin this run")
                                                                 : QStringLiteral("&Pin this run"));
    pin->setObjectName(QStringLiteral("PinRun"));
    // The flag handed to runAction_ tells the two actions apart: false pins or unpins, true
    // removes. The view is left to the handler; changed is not called here.
    connect(pin, &QAction::triggered, this, [this, run] {
        if (runAction_) {
            runAction_(run, false);
        }
    });
    QAction* remove = menu->addAction(QStringLiteral("&Remove this run"));
    remove->setObjectName(QStringLiteral("RemoveRun"));
    connect(remove, &QAction::triggered, this, [this, run] {
        if (runAction_) {
            runAction_(run, true);
        }
    });
    return menu;
}

QMenu* PlotCanvas::moreMenu(const plotview::SceneMore& more) {
    auto* menu = new QMenu(this);
    for (const std::size_t trace : more.traces) {
        QMenu* own = traceMenu(trace);
        // addMenu does not take ownership, so each submenu is handed to the outer menu and goes
        // with it. The flags are passed along because setParent would otherwise clear them and the
        // submenu would no longer be a popup.
        own->setParent(menu, own->windowFlags());
        menu->addMenu(own);
    }
    return menu;
}

void PlotCanvas::showMenu(QMenu* menu, QPoint at) {
    // popup returns at once, so the menu must delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(at));
}

void PlotCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (view_ == nullptr) {
        return;
    }
    // From the keyboard the pointer's place means nothing, so the chosen trace's menu opens.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openChosenMenu();
        return;
    }
    const plotview::Hit hit = hitAt(event->pos());
    // An entry with an overlay belongs to a run beside, so it is tested before the entries of the
    // plot's own traces.
    if (hit.kind == plotview::Hit::Kind::LegendEntry && hit.overlay) {
        showMenu(runMenu(*hit.overlay), event->pos());
    } else if (hit.kind == plotview::Hit::Kind::LegendEntry) {
        chosen_ = hit.trace;
        showMenu(traceMenu(hit.trace), event->pos());
    } else if (hit.kind == plotview::Hit::Kind::More) {
        for (const auto& more : drawn_.more) {
            if (more.pane == hit.pane) {
                showMenu(moreMenu(more), event->pos());
            }
        }
    }
}

void PlotCanvas::openChosenMenu() {
    // With no trace chosen yet, the first step forward picks one; if there is still none, no menu
    // opens.
    if (!chosen_) {
        chooseNextTrace(1);
    }
    if (!chosen_) {
        return;
    }
    // The middle of the canvas serves when the legend has no entry for the trace, as when "+N
    // more" stands for it; otherwise the menu opens just below the entry.
    QPoint at(width() / 2, height() / 2);
    for (const auto& entry : drawn_.legend) {
        if (entry.trace == *chosen_) {
            at = QPoint(static_cast<int>(entry.box.left),
                        static_cast<int>(entry.box.top + entry.box.height));
        }
    }
    showMenu(traceMenu(*chosen_), at);
}

void PlotCanvas::chooseNextTrace(int direction) {
    chosen_ = view_->layout().nextTrace(chosen_, direction);
}

// Keys that break out of the switch end in changed; copying returns before it, since the view
// stays as it was. Other keys go to QWidget, which lets the parent have them.
void PlotCanvas::keyPressEvent(QKeyEvent* event) {
    if (view_ == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    // With Shift the arrows move cursor B, as Shift+click places it.
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->key() == Qt::Key_C && control) {
        // Ctrl+C copies the picture, Ctrl+Shift+C the values behind it.
        shift ? copyData() : copyPicture();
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
            shift ? view_->stepSecondCursor(1) : view_->stepCursor(1);
            break;
        case Qt::Key_Left:
            shift ? view_->stepSecondCursor(-1) : view_->stepCursor(-1);
            break;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int direction = event->key() == Qt::Key_Up ? -1 : 1;
            // Up is -1 and Down is 1. Plain, they take the cursor to a step; with Ctrl they move
            // the chosen trace, and do nothing to the layout if none is chosen.
            if (!control) {
                view_->cursorToStep(direction);
            } else if (chosen_) {
                view_->layout().moveTraceBy(*chosen_, direction);
            }
            break;
        }
        case Qt::Key_Home:
            view_->cursorToFirst();
            break;
        case Qt::Key_End:
            view_->cursorToLast();
            break;
        case Qt::Key_0:
            view_->showAll();
            break;
        case Qt::Key_BracketLeft:
            chooseNextTrace(-1);
            break;
        case Qt::Key_BracketRight:
            chooseNextTrace(1);
            break;
        case Qt::Key_Space:
            if (chosen_) {
                view_->layout().setHidden(*chosen_, !view_->layout().traces()[*chosen_].hidden);
            }
            break;
        case Qt::Key_Delete:
            if (chosen_) {
                view_->layout().removeTrace(*chosen_);
                chosen_.reset();
            }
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
    // pressedAt_ stays, to tell a click from a drag; draggedTo_ and panFrom_ follow the pointer,
    // so that each move is applied as a step from the last.
    pressedAt_ = draggedTo_ = event->position().toPoint();
    panFrom_ = chartX(pressedAt_);
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->button() == Qt::MiddleButton) {
        drag_ = Drag::Pan;
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const plotview::Hit hit = hitAt(pressedAt_);
    switch (hit.kind) {
        case plotview::Hit::Kind::LegendEntry:
            if (hit.overlay) {
                showMenu(runMenu(*hit.overlay), pressedAt_);
                return;
            }
            chosen_ = hit.trace;
            // A legend entry acts on the press and starts no drag, so the release that follows
            // finds Drag::None and does nothing.
            view_->layout().setHidden(hit.trace, !view_->layout().traces()[hit.trace].hidden);
            changed();
            return;
        case plotview::Hit::Kind::More:
            for (const auto& more : drawn_.more) {
                if (more.pane == hit.pane) {
                    showMenu(moreMenu(more), pressedAt_);
                }
            }
            return;
        case plotview::Hit::Kind::PaneEdge:
            drag_ = Drag::Edge;
            edge_ = hit.pane;
            return;
        case plotview::Hit::Kind::Pane:
        case plotview::Hit::Kind::Nothing:
            break;
    }
    // What the press means is still open: without Shift it ends as cursor A or a zoom box, with
    // Shift as cursor B or a pan.
    drag_ = shift ? Drag::Second : Drag::Box;
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_ == Drag::None) {
        // Without a button held, a move only sets the pointer's shape: a resize arrow on a pane's
        // edge, a hand on what can be clicked in the legend.
        if (view_ != nullptr) {
            const auto kind = hitAt(at).kind;
            setCursor(kind == plotview::Hit::Kind::PaneEdge ? Qt::SizeVerCursor
                      : kind == plotview::Hit::Kind::LegendEntry ||
                              kind == plotview::Hit::Kind::More
                          ? Qt::PointingHandCursor
                          : Qt::ArrowCursor);
        }
        return;
    }
    if (drag_ == Drag::Edge) {
        // Measured from the last move, not from the press: from y = 200 to 206 the edge moves by
        // 6. When no share comes back the edge stays where it is.
        if (const auto share = geometry().edgeShare(edge_, at.y() - draggedTo_.y())) {
            view_->layout().moveEdge(edge_, *share);
        }
        draggedTo_ = at;
        refresh();
        return;
    }
    draggedTo_ = at;
    // The distance is the sum of both directions, so 2 across and 2 down already reach the
    // threshold of 4. Once a pan, the drag stays one even if the pointer comes back.
    if (drag_ == Drag::Second && (draggedTo_ - pressedAt_).manhattanLength() >= kDragThreshold) {
        drag_ = Drag::Pan;  // Shift and a drag pans
    }
    if (drag_ == Drag::Pan) {
        const double x = chartX(draggedTo_);
        // panFrom_ still holds the place of the press at the first step, so the pixels spent on
        // reaching the threshold are panned too.
        view_->panPixels(x - panFrom_);
        panFrom_ = x;
        changed();
    } else {
        // Only the box follows the pointer, so the scene is repainted as it is, not rebuilt.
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
    // Reset before the view changes, so that the repaint no longer shows the box.
    drag_ = Drag::None;
    if (drag == Drag::Box && moved) {
        plotview::zoomToBox(*data_, *view_, geometry(), scenePoint(pressedAt_), scenePoint(to));
        changed();
    } else if (drag == Drag::Box) {
        // A press that hardly moved is a click and places cursor A where the button was let go.
        view_->placeCursor(chartX(to));
        changed();
    } else if (drag == Drag::Second && !moved) {
        view_->placeSecondCursor(chartX(to));
        changed();
    } else {
        // Pans and edge moves were applied as they happened, so only a repaint remains.
        update();
    }
}

void PlotCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (view_ != nullptr && event->button() == Qt::LeftButton &&
        hitAt(event->position().toPoint()).kind == plotview::Hit::Kind::Pane) {
        // The double click comes in place of the second press; with no drag set, the release after
        // it does not place the cursor again.
        drag_ = Drag::None;
        view_->showAll();
        changed();
    }
}

void PlotCanvas::wheelEvent(QWheelEvent* event) {
    if (view_ == nullptr) {
        return;
    }
    // A usual wheel reports 120 per notch: one notch zooms by 1.25, one back by 0.8, and a
    // touchpad's 30 by about 1.06. A purely sideways turn gives 0 and is ignored.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0) {
        view_->zoomAt(chartX(event->position().toPoint()), std::pow(kZoomStep, steps));
        changed();
    }
}

void PlotCanvas::copyPicture() {
    // Built afresh rather than taken from drawn_, which may be a draft of a plot still being read
    // from its file.
    const plotview::Scene drawn = scene();
    QApplication::clipboard()->setImage(sceneImage(drawn));
}

void PlotCanvas::copyData() {
    if (view_ == nullptr || data_ == nullptr) {
        return;
    }
    // The visible range is given in the axis's own terms, so both ends go through fromAxis before
    // they bound the rows copied.
    const auto [from, to] = view_->axisRange();
    QApplication::clipboard()->setText(QString::fromStdString(plotview::csvOfRange(
        *data_, *view_, std::pair{view_->fromAxis(from), view_->fromAxis(to)})));
}

}  // namespace korvane::plotter
