/*
 * Renders a scene off screen with the same paintScene the chart uses, then encodes the pixels as
 * PNG in memory, so no temporary file is involved.
 */
#include "plotter/scene_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QPainter>

#include "plotter/plot_canvas.h"

namespace korvane::plotter {

QImage sceneImage(const plotview::Scene& scene) {
    QImage image(scene.width, scene.height, QImage::Format_RGB32);
    QPainter painter(&image);
    paintScene(painter, scene);
    // Ends painting before the return: an image should not be handed on with a painter still
    // active on it.
    painter.end();
    return image;
}

std::optional<std::string> scenePng(const plotview::Scene& scene) {
    // Text is painted in the toolkit's fonts, which it has only once started.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::nullopt;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!sceneImage(scene).save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes.toStdString();
}

}  // namespace korvane::plotter
