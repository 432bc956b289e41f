/*
 * Paints the programs' icon in code, back to front: frame, screen, grid, input step and the answer
 * curve on top.
 */
#include "gui/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace korvane {

QImage programIconImage() {
    // Colours of the classic 16-colour palette only.
    const QColor frame(0, 0, 128);
    const QColor screen(0, 0, 0);
    const QColor grid(0, 128, 128);
    const QColor input(255, 255, 0);
    const QColor output(0, 255, 0);

    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the fill keeps the border around the frame transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(frame);
    painter.drawRect(1, 3, 30, 26);
    painter.setBrush(screen);
    painter.drawRect(3, 5, 26, 22);
    painter.setPen(grid);
    painter.drawLine(4, 16, 28, 16);
    painter.drawLine(10, 6, 10, 26);

    // A square input and the RC low-pass's answer to it.
    painter.setPen(QPen(input, 1));
    painter.drawPolyline(QPolygon({QPoint(4, 24), QPoint(10, 24), QPoint(10, 8), QPoint(28, 8)}));
    QPainterPath answer(QPointF(4, 24));
    for (int x = 10; x <= 28; ++x) {
        // y grows downwards, so the curve climbs from 24 towards 8 with a time constant of 4
        // pixels: x = 14 gives 24 - 16 * 0.632, about 13.9.
        answer.lineTo(x, 24.0 - 16.0 * (1.0 - std::exp(-(x - 10) / 4.0)));
    }
    painter.setPen(QPen(output, 2));
    painter.drawPath(answer);
    painter.end();
    return image;
}

// QPixmap needs a running QGuiApplication, unlike the QImage above.
QIcon programIcon() {
    return QIcon(QPixmap::fromImage(programIconImage()));
}

}  // namespace korvane
