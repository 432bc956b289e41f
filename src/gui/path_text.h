#pragma once

#include <QString>
#include <string>

namespace korvane {

// Paths are byte strings; widgets show text. These convert as the file system names files.
QString pathToText(const std::string& path);
std::string textToPath(const QString& text);

}  // namespace korvane
