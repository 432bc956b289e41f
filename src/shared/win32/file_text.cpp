/*
 * Reads a whole file from disk; a missing file, a folder, a device and a failed read all give the
 * same empty text as an empty file.
 */
#include "shared/file_text.h"

#include "shared/win32/disk_file.h"

namespace korvane {

std::string readFileText(const std::string& path) {
    win32::Handle file(win32::openForReading(path));
    if (!file.isOpen() || !win32::isDiskFile(file.get())) {
        return {};
    }
    return win32::readAll(file.get()).value_or(std::string());
}

}  // namespace korvane
