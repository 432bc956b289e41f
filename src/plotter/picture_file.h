#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "plotview/plot_scene.h"

namespace korvane::plotter {

// What "Save…" is told: the name typed, and the file type chosen in the dialog (one of
// pictureFilters()), whose extension a name without one gets.
struct PictureChoice {
    QString fileName;
    QString filter;
};

// The file types "Save…" offers, the first chosen at first.
QStringList pictureFilters();
// "png" of "PNG picture (*.png)"; empty for a filter of another form.
QString pictureExtensionOf(const QString& filter);
// The name a choice saves under: a name without an extension gets the chosen type's. Empty
// with `refusal` set when the name has an extension no picture is saved as.
QString pictureFileName(const PictureChoice& choice, QString& refusal);
// The picture of `scene` as a file of that name holds it, PNG or SVG by its extension; none
// for another extension or when it cannot be made.
std::optional<std::string> pictureBytes(const plotview::Scene& scene, const QString& fileName);
// A name a picture is saved under: one ending in .png or .svg in any case.
bool isPictureName(const QString& fileName);

}  // namespace korvane::plotter
