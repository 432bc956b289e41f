// Windows form of the settings writer: the same promises as the POSIX one, kept with a named
// mutex in place of flock; the replacing file does the writing.
#include "shared/locked_file_edit.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "shared/path_rules.h"
#include "shared/replacing_file.h"
#include "shared/win32/disk_file.h"

namespace korvane {
namespace {

using win32::Handle;
using win32::isDiskFile;
using win32::openForReading;
using win32::readAll;

std::string fullPath(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// Writers of the same file, in this process or another, take turns. A mutex of the session
// named after the file stands in for a lock on its folder; the name may hold no backslash,
// so it carries a hash of the full path, letter case ignored as the file system does.
std::string lockName(const std::string& path) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : fullPath(path)) {
        char lower = c;
        if (lower >= 'A' && lower <= 'Z') {
            lower = static_cast<char>(lower - 'A' + 'a');
        } else if (lower == '/') {
            lower = '\\';
        }
        hash = (hash ^ static_cast<unsigned char>(lower)) * 0x100000001B3ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "Local\\korvane-file-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kHex[(hash >> shift) & 0xF];
    }
    return name;
}

class FileLock {
  public:
    explicit FileLock(const std::string& path)
        : mutex_(CreateMutexA(nullptr, FALSE, lockName(path).c_str())) {
        if (mutex_.isOpen()) {
            // An owner that ended without letting go still leaves the file whole: it only
            // ever renames a finished file into place.
            const DWORD waited = WaitForSingleObject(mutex_.get(), INFINITE);
            held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (held_) {
            ReleaseMutex(mutex_.get());
        }
    }
    bool held() const { return held_; }

  private:
    Handle mutex_;
    bool held_ = false;
};

}  // namespace

bool editFileUnderLock(const std::string& path,
                       const std::function<std::string(std::string_view)>& edit) {
    if (fileNamePart(path, PathStyle::Windows).empty()) {
        return false;
    }
    const FileLock lock(path);
    if (!lock.held()) {
        return false;
    }

    std::string oldText;
    {
        Handle old(openForReading(path));
        if (old.isOpen()) {
            BY_HANDLE_FILE_INFORMATION info{};
            if (!isDiskFile(old.get()) || GetFileInformationByHandle(old.get(), &info) == 0 ||
                (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
                return false;
            }
            auto text = readAll(old.get());
            if (!text) {
                return false;
            }
            oldText = std::move(*text);
        } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
            // A missing folder (ERROR_PATH_NOT_FOUND), a folder in the file's place, a file
            // held by another program: nothing to write into.
            return false;
        }
    }
    return !tryReplaceWhole(path, edit(oldText), Durability::Synced, Attributes::OfTarget)
                .has_value();
}

}  // namespace korvane
