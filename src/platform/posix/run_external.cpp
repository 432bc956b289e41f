#include "platform/run_external.h"

#include "platform/posix/spawn_setup.h"
#include "shared/search_path.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

extern char** environ;

namespace korvane {

namespace {

// Any failure the shell numbering has no closer code for: too many processes, an argument
// list over the system's limit, a busy executable, ...
constexpr int kShellOtherFailure = 31;

std::string currentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

// `path` made absolute against `base`: the child changes directory before exec, so a
// relative name would otherwise be looked up in the wrong place.
std::string absoluteFrom(const std::string& base, const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    if (base.empty() || base.back() == '/') {
        return base + path;
    }
    return base + '/' + path;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isExecutable(const std::string& path) {
    return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

struct Lookup {
    std::optional<std::string> program;
    int failure = kShellFileNotFound;
};

// A bare name: `workDir` first, then each PATH entry (an empty entry is the caller's own
// directory). Like execvp, a file that cannot be executed is passed over in favour of a later
// one, and reported only when nothing runnable turns up.
Lookup findBareName(const std::string& name, const std::string& workDir,
                    const std::string& callerDir) {
    Lookup result;
    auto consider = [&](const std::string& candidate) {
        if (!isRegularFile(candidate)) {
            return false;
        }
        if (!isExecutable(candidate)) {
            result.failure = kShellAccessDenied;
            return false;
        }
        result.program = candidate;
        return true;
    };
    if (consider(absoluteFrom(workDir, name))) {
        return result;
    }
    for (const std::string& candidate : searchPathCandidates(name, searchPath())) {
        if (consider(absoluteFrom(callerDir, candidate))) {
            return result;
        }
    }
    return result;
}

int shellCodeForSpawnError(int error) {
    switch (error) {
        case ENOENT:
            return kShellFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kShellPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kShellAccessDenied;
        case ENOEXEC:
        case ELIBBAD:
            return kShellBadFormat;
        case ENOMEM:
            return kShellOutOfMemory;
        default:
            return kShellOtherFailure;
    }
}

int runExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                const std::string& dir, std::shared_ptr<RunWatch> watch) {
    const std::string callerDir = currentDirectory();
    std::string workDir = callerDir;
    if (!dir.empty()) {
        workDir = absoluteFrom(callerDir, dir);
        if (!isDirectory(workDir)) {
            return kShellPathNotFound;
        }
    }
    if (fileName.empty()) {
        return kShellFileNotFound;
    }

    std::string program;
    if (fileName.find('/') != std::string::npos) {
        program = absoluteFrom(workDir, fileName);
    } else {
        Lookup found = findBareName(fileName, workDir, callerDir);
        if (!found.program) {
            return found.failure;
        }
        program = std::move(*found.program);
    }

    // posix_spawn takes non-const pointers but leaves the strings alone.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(fileName.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // The child's standard error through a pipe, for a watch that keeps it.
    int errorPipe[2] = {-1, -1};
    if (watch && watch->keepsErrorOutput() && pipe2(errorPipe, O_CLOEXEC) != 0) {
        return shellCodeForSpawnError(errno);
    }
    const auto closePipe = [&errorPipe] {
        for (int& end : errorPipe) {
            if (end >= 0) {
                close(end);
                end = -1;
            }
        }
    };
    posix::SpawnSetup setup;
    if (const int error =
            setup.prepare(dir.empty() ? std::string() : workDir, -1, -1, errorPipe[1])) {
        closePipe();
        return shellCodeForSpawnError(error);
    }
    pid_t pid = 0;
    // glibc reports the child's failed chdir or exec as the result, with the child reaped.
    const int error = posix_spawn(&pid, program.c_str(), setup.fileActions(), setup.attributes(),
                                  argv.data(), environ);
    if (error != 0) {
        closePipe();
        return shellCodeForSpawnError(error);
    }
    if (errorPipe[1] >= 0) {
        close(errorPipe[1]);
    }
    posix::reapInBackground(pid, std::move(watch), errorPipe[0]);
    return kShellStarted;
}

}  // namespace

int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                const std::string& dir) {
    return RunExternal(fileName, arguments, dir, nullptr);
}

int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                const std::string& dir, const std::shared_ptr<RunWatch>& watch) {
    try {
        return runExternal(fileName, arguments, dir, watch);
    } catch (const std::bad_alloc&) {
        return kShellOutOfMemory;
    }
}

}  // namespace korvane
