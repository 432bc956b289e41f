/*
 * Converts paths to text and back with QFile's name encoding, the same one in both directions.
 */
#include "gui/path_text.h"

#include <QFile>

namespace korvane {

QString pathToText(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string textToPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace korvane
