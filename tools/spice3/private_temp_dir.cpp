/*
 * Creates private folders and decides who removes them. A PrivateTempDir removes its folder on
 * destruction until release() puts a mark in it and returns the path; from then on removeSession
 * does the removing, and it accepts only folders with that mark.
 */
#include "private_temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "control_script.h"

namespace korvane::spice3 {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "spice3-";
// A file in every folder that release() hands over, the mark removeSession looks for.
constexpr const char* kMark = ".spice3-session";

}  // namespace

std::optional<PrivateTempDir> PrivateTempDir::create() {
    std::vector<std::string> bases;
    const char* tmpdir = std::getenv("TMPDIR");
    // A TMPDIR that ngspice could not read as one word is passed over; /tmp is also the second try
    // when mkdtemp fails under TMPDIR.
    if (tmpdir != nullptr && isPlainWord(tmpdir)) {
        bases.emplace_back(tmpdir);
    }
    bases.emplace_back("/tmp");
    for (const std::string& base : bases) {
        std::string pattern = base + "/" + kPrefix + "XXXXXX";
        // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
        if (mkdtemp(pattern.data()) != nullptr) {
            return PrivateTempDir(pattern);
        }
    }
    return std::nullopt;
}

PrivateTempDir::PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::move(other.path_)) {
    // A moved-from string may keep its text; an empty path is what stops the other object's
    // destructor from removing the folder.
    other.path_.clear();
}

PrivateTempDir::~PrivateTempDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

std::string PrivateTempDir::release() {
    std::FILE* mark = std::fopen((path_ + "/" + kMark).c_str(), "wb");
    // Without its mark the folder is only left behind, never removed by mistake.
    if (mark != nullptr) {
        static_cast<void>(std::fclose(mark));
    }
    std::string path = std::move(path_);
    path_.clear();
    return path;
}

bool removeSession(const std::string& path) {
    struct stat folder {};
    struct stat mark {};
    // The name is tested first, and "/tmp/spice3-ab/" fails it, as its last part is empty. lstat
    // does not follow links, so a symbolic link to a session folder, or one in the mark's place,
    // is refused.
    const bool ours = fs::path(path).filename().string().rfind(kPrefix, 0) == 0 &&
                      ::lstat(path.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
                      folder.st_uid == ::geteuid() &&
                      ::lstat((path + "/" + kMark).c_str(), &mark) == 0 && S_ISREG(mark.st_mode);
    if (!ours) {
        return false;
    }
    std::error_code ignored;
    fs::remove_all(path, ignored);
    return true;
}

}  // namespace korvane::spice3
