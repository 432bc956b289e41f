#include "platform/read_only_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>

namespace korvane {

namespace {

// The handle becomes a run-time descriptor, so that the class stays the same on every system.
int openForReading(const std::string& path, DWORD shareMode) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
    }
    return descriptor;
}

}  // namespace

std::optional<ReadOnlyFile> ReadOnlyFile::openShared(const std::string& path) {
    const int descriptor =
        openForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (descriptor < 0) {
        return std::nullopt;
    }
    return ReadOnlyFile(descriptor);
}

// Sharing only reading, the open fails while another program holds the file open for
// writing, and keeps writers out while the file is read.
std::optional<ReadOnlyFile> ReadOnlyFile::openExclusive(const std::string& path) {
    const int descriptor = openForReading(path, FILE_SHARE_READ);
    if (descriptor < 0) {
        return std::nullopt;
    }
    return ReadOnlyFile(descriptor);
}

void ReadOnlyFile::closeDescriptor(int descriptor) {
    ::_close(descriptor);
}

long ReadOnlyFile::read(char* buffer, std::size_t size) {
    if (descriptor_ < 0) {
        return -1;
    }
    // One read call hands out at most INT_MAX bytes.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        size = static_cast<std::size_t>(INT_MAX);
    }
    return static_cast<long>(::_read(descriptor_, buffer, static_cast<unsigned>(size)));
}

}  // namespace korvane
