// POSIX half of the user's folders: the base-directory rules and the folders' owners and modes.
#include "shared/user_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "shared/file_text.h"
#include "shared/ini_file.h"
#include "shared/replacing_file.h"

namespace korvane {
namespace {

// The closing slash lets a subfolder name follow directly.
constexpr const char* kFolderName = "korvane/";

// Keeps an unset variable apart from an empty one and copies the text, since getenv's pointer may
// not outlast a change to the environment.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Empty text becomes "/", the root folder.
std::string withSeparator(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A base folder from the environment as the base-directory rules take it: absolute, and not
// something that could not hold our folder.
std::optional<std::string> usableBase(const std::optional<std::string>& value) {
    // A relative base would mean a different folder for each working folder, so it is ignored like
    // an unset one.
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    struct stat info {};
    // A base that does not exist yet is accepted, as makeSettingsFolder can create it; only
    // something else in its place rules it out.
    if (stat(value->c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return withSeparator(*value);
}

std::string homeDir(const FolderEnvironment& environment) {
    if (environment.home && !environment.home->empty() && environment.home->front() == '/') {
        return withSeparator(*environment.home);
    }
    // Without a usable HOME the account's own home folder stands in.
    if (const passwd* account = getpwuid(geteuid());
        account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/') {
        return withSeparator(account->pw_dir);
    }
    // The last resort keeps the promise that the result is absolute and ends with a slash.
    return "/";
}

// The runtime folder counts only when it is what the rules promise: the user's alone.
bool isPrivateFolder(const std::string& path, bool followLink) {
    struct stat info {};
    // With lstat a link is judged as a link and fails the folder test, even when it leads to a
    // private folder.
    const int result = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    // The comparison covers the special bits as well, so mode 01700 fails just as 0750 does.
    return result == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 07777) == 0700;
}

// Decides whether the program's folder can hold the user's files: it must be the user's own,
// closed to writing by group and others, and writable now. Packaged folders are ruled out first,
// because root would otherwise pass these tests for a folder such as /usr/bin.
bool belongsToUserAlone(const std::string& programDir) {
    const std::string dir = programDir.empty() ? "." : programDir;
    if (isPackagedFolder(dir)) {
        return false;
    }
    struct stat info {};
    return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

bool isPackagedFolder(const std::string& dir) {
    // Links are resolved first, so a folder reached through a link is judged by where it really
    // lies. realpath allocates its result with malloc, hence the release through free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(dir.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return false;
    }
    // The added slash makes "/usr" itself match, while "/usrdata" does not.
    const std::string path = withSeparator(resolved.get());
    return path.starts_with("/usr/") && !path.starts_with("/usr/local/");
}

FolderEnvironment processFolderEnvironment() {
    return {variable("HOME"),           variable("XDG_CONFIG_HOME"),
            variable("XDG_CACHE_HOME"), variable("XDG_RUNTIME_DIR"),
            variable("XDG_DATA_HOME"),  variable("XDG_STATE_HOME")};
}

// Picks one of two layouts: everything in the program's folder, or separate base folders from the
// environment with defaults under the home folder. It only builds names and creates nothing.
// programDir must be empty or end with a slash, because subfolder names are appended to it
// directly.
UserFolders chooseUserFolders(const std::string& programDir, const FolderEnvironment& environment) {
    if (belongsToUserAlone(programDir)) {
        return {
            programDir,           programDir,           false, programDir, programDir + "examples/",
            homeDir(environment), programDir + "views/"};
    }
    const std::string home = homeDir(environment);
    UserFolders folders;
    folders.homeDir = home;
    folders.apart = true;
    // With no usable configHome and the home "/home/u/", this gives "/home/u/.config/korvane/".
    folders.settingsDir =
        usableBase(environment.configHome).value_or(home + ".config/") + kFolderName;
    folders.exportDir =
        usableBase(environment.cacheHome).value_or(home + ".cache/") + kFolderName + "plots/";
    // The runtime folder has no default under the home folder: when it is missing or not private,
    // scratch files share the export folder.
    if (const auto runtime = usableBase(environment.runtimeDir);
        runtime && isPrivateFolder(*runtime, true)) {
        folders.scratchDir = *runtime + kFolderName;
    } else {
        folders.scratchDir = folders.exportDir;
    }
    folders.examplesDir = usableBase(environment.dataHome).value_or(home + ".local/share/") +
                          kFolderName + "examples/";
    folders.viewsDir =
        usableBase(environment.stateHome).value_or(home + ".local/state/") + kFolderName + "views/";
    return folders;
}

// Creates each missing level from the top down, open to the user alone; levels that exist keep
// their mode. For "/a/b/" the loop visits "/a", "/a/b" and "/a/b/", the last already being a
// folder by then.
void makeSettingsFolder(const std::string& dir) {
    std::string path;
    for (std::size_t at = 0; at < dir.size();) {
        const std::size_t next = dir.find('/', at + 1);
        path = dir.substr(0, next == std::string::npos ? dir.size() : next);
        at = next == std::string::npos ? dir.size() : next;
        if (path.empty() || path == "/" || isFolder(path)) {
            continue;
        }
        // Another process may create the folder between the test and mkdir, so EEXIST is fine as
        // long as a folder is there.
        if (mkdir(path.c_str(), 0700) != 0 && !(errno == EEXIST && isFolder(path))) {
            throw SettingsWriteError(dir);
        }
    }
    // Also catches an empty name, for which the loop does nothing.
    if (!isFolder(dir)) {
        throw SettingsWriteError(dir);
    }
}

// A folder that already exists with another owner or a wider mode is refused, not corrected.
void makePrivateFolder(const std::string& dir) {
    makeSettingsFolder(dir);
    std::string path = dir;
    // With a slash at the end, lstat would follow a link to its folder, so the slashes go first;
    // "/" itself is kept.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (!isPrivateFolder(path, false)) {
        throw SettingsWriteError(dir);
    }
}

// Empty text means that no obstacle was found. An existing file is tested itself; otherwise its
// folder must allow new entries, which takes both write and search permission.
std::string cannotWriteReason(const std::string& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return std::strerror(EISDIR);
        }
        return faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? std::string()
                                                                        : std::strerror(errno);
    }
    const std::size_t slash = file.rfind('/');
    // A slash at index 0 is the folder itself: "/a.ini" gives "/", while "/a/b.ini" gives "/a".
    const std::string folder =
        slash == std::string::npos ? std::string(".") : file.substr(0, slash == 0 ? 1 : slash);
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? std::string()
                                                                             : std::strerror(errno);
}

// True when at least one example is in the user's folder afterwards, whether copied now or there
// before. One file that cannot be copied does not stop the others.
bool copyExamples(const std::string& programExamples, const std::string& userExamples) {
    try {
        makeSettingsFolder(userExamples);
    } catch (const SettingsWriteError&) {
        return false;
    }
    struct Closer {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, Closer> folder(opendir(programExamples.c_str()));
    if (!folder) {
        return false;
    }
    bool any = false;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (!name.ends_with(".cir") && !name.ends_with(".sp")) {
            continue;
        }
        const std::string target = withSeparator(userExamples) + name;
        struct stat existing {};
        // An existing entry is left alone, so the user's changes survive; lstat makes even a link
        // that leads nowhere count as existing.
        if (lstat(target.c_str(), &existing) == 0) {
            any = true;
            continue;
        }
        const std::string source = withSeparator(programExamples) + name;
        struct stat from {};
        if (stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) {
            continue;
        }
        const std::string content = readFileText(source);
        // readFileText returns empty text on failure, so comparing with the size from stat keeps a
        // failed or short read from being stored as an example.
        if (content.size() == static_cast<std::size_t>(from.st_size) &&
            !tryReplaceWhole(target, content).has_value()) {
            any = true;
        }
    }
    return any;
}

// True means the target is at least as new as the source, either already or through the copy made
// here.
bool refreshCopy(const std::string& source, const std::string& target) {
    struct stat from {};
    if (stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) {
        return false;
    }
    struct stat to {};
    // Nanoseconds decide only when the seconds are equal, and equal times count as current, so 5.2
    // s against 5.2 s copies nothing.
    if (stat(target.c_str(), &to) == 0 && S_ISREG(to.st_mode) &&
        (to.st_mtim.tv_sec > from.st_mtim.tv_sec || (to.st_mtim.tv_sec == from.st_mtim.tv_sec &&
                                                     to.st_mtim.tv_nsec >= from.st_mtim.tv_nsec))) {
        return true;
    }
    const std::string content = readFileText(source);
    // A failed or short read must not replace an older copy that is still whole.
    if (content.size() != static_cast<std::size_t>(from.st_size)) {
        return false;
    }
    return !tryReplaceWhole(target, content).has_value();
}

}  // namespace korvane
