// Windows form of the replacing file: FlushFileBuffers and MoveFileExA in place of fsync and
// rename.
#include "shared/replacing_file.h"

#include <windows.h>

#include <chrono>
#include <cstdint>

#include "shared/temporary_name.h"

namespace korvane {

namespace {

[[noreturn]] void fail(DWORD error) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    throw ReplaceError(message.empty() ? "error " + std::to_string(error) : message);
}

std::string temporaryNameNow(const std::string& target) {
    return temporaryName(
        target, GetCurrentProcessId(),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// A reader (the other program, a virus scanner, an indexer) that has the file open for a
// moment keeps it from being replaced; Wine even refuses while anyone has it open. Such a
// moment is waited out, a file held longer counts as held by another program. The system's
// error when it fails, else ERROR_SUCCESS.
DWORD moveIntoPlace(const std::string& temporary, const std::string& target, DWORD flags) {
    constexpr int kAttempts = 50;
    constexpr DWORD kPauseMs = 20;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(temporary.c_str(), target.c_str(), flags) != 0) {
            return ERROR_SUCCESS;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt == kAttempts) {
            return error;
        }
        Sleep(kPauseMs);
    }
}

}  // namespace

// Links are the system's business here: MoveFileExA replaces what the path names.
std::optional<std::string> linkTarget(std::string path) {
    return path;
}

struct ReplacingFile::System {
    std::string target;
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    Durability durability = Durability::Renamed;
    Attributes attributes = Attributes::New;
};

// Links are the system's business here: MoveFileExA replaces what the path names.
ReplacingFile::ReplacingFile(const std::string& target, Durability durability,
                             Attributes attributes)
    : system_(std::make_unique<System>()) {
    System& s = *system_;
    s.target = target;
    s.durability = durability;
    s.attributes = attributes;
    for (int attempt = 0; attempt < 100 && s.file == INVALID_HANDLE_VALUE; ++attempt) {
        s.temporary = temporaryNameNow(target);
        s.file = CreateFileA(s.temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (s.file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        s.temporary.clear();
        fail(error);
    }
    buffer_.reserve(kWriteBytes + 4096);
}

ReplacingFile::~ReplacingFile() {
    if (system_->file != INVALID_HANDLE_VALUE) {
        CloseHandle(system_->file);
    }
    if (!system_->temporary.empty()) {
        DeleteFileA(system_->temporary.c_str());
    }
}

void ReplacingFile::flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const DWORD chunk = rest.size() > (1U << 30) ? (1U << 30) : static_cast<DWORD>(rest.size());
        DWORD written = 0;
        if (WriteFile(system_->file, rest.data(), chunk, &written, nullptr) == 0 || written == 0) {
            fail(GetLastError());
        }
        rest.remove_prefix(written);
    }
    buffer_.clear();
}

void ReplacingFile::commit() {
    System& s = *system_;
    flush();
    if (s.durability == Durability::Synced && FlushFileBuffers(s.file) == 0) {
        fail(GetLastError());
    }
    const HANDLE file = s.file;
    s.file = INVALID_HANDLE_VALUE;
    if (CloseHandle(file) == 0) {
        fail(GetLastError());
    }
    if (s.attributes == Attributes::OfTarget) {
        // The new file looks like the old one to Explorer: hidden stays hidden.
        const DWORD old = GetFileAttributesA(s.target.c_str());
        const DWORD kept =
            old == INVALID_FILE_ATTRIBUTES
                ? 0
                : old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept != 0) {
            SetFileAttributesA(s.temporary.c_str(), kept);
        }
    }
    const DWORD flags = MOVEFILE_REPLACE_EXISTING |
                        (s.durability == Durability::Synced ? MOVEFILE_WRITE_THROUGH : 0);
    if (const DWORD error = moveIntoPlace(s.temporary, s.target, flags); error != ERROR_SUCCESS) {
        fail(error);
    }
    s.temporary.clear();
}

}  // namespace korvane
