/*
 * Settles the name and format a picture is saved under, PNG or SVG, and makes its bytes. The
 * extension decides throughout: savable knows only lower case, so callers lower theirs first, and
 * the dialog's filter counts only for a name without one.
 */
#include "plotter/picture_file.h"

#include <QFileInfo>

#include "plotter/scene_picture.h"

namespace korvane::plotter {

namespace {

const QString kPngFilter = QStringLiteral("PNG picture (*.png)");
const QString kSvgFilter = QStringLiteral("SVG picture (*.svg)");

bool savable(const QString& extension) {
    return extension == QStringLiteral("png") || extension == QStringLiteral("svg");
}

}  // namespace

QStringList pictureFilters() {
    return {kPngFilter, kSvgFilter};
}

QString pictureExtensionOf(const QString& filter) {
    const qsizetype from = filter.lastIndexOf(QStringLiteral("(*."));
    const qsizetype to = filter.lastIndexOf(QLatin1Char(')'));
    // Skips the three characters "(*.": in "PNG picture (*.png)" they start at 12 and the bracket
    // closes at 18, so 3 characters from 15 on give "png".
    return from < 0 || to < from + 3 ? QString() : filter.mid(from + 3, to - from - 3);
}

QString pictureFileName(const PictureChoice& choice, QString& refusal) {
    const QFileInfo info(choice.fileName);
    const QString extension = info.suffix().toLower();
    if (extension.isEmpty()) {
        const QString added = pictureExtensionOf(choice.filter).toLower();
        // A name typed with a final dot has an empty suffix too; "plot." becomes "plot.png", not
        // "plot..png".
        QString name = choice.fileName.endsWith(QLatin1Char('.'))
                           ? choice.fileName + added
                           : choice.fileName + QLatin1Char('.') + added;
        // With a filter that yields neither png nor svg, the name falls through to the refusal.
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

bool isPictureName(const QString& fileName) {
    return savable(QFileInfo(fileName).suffix().toLower());
}

std::optional<std::string> pictureBytes(const plotview::Scene& scene, const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QStringLiteral("svg")) {
        return plotview::svgDocument(scene);
    }
    if (suffix == QStringLiteral("png")) {
        return scenePng(scene);
    }
    return std::nullopt;
}

}  // namespace korvane::plotter
