#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::testing {

// A file of /proc/PID; its process may end while it is read, which streams throw for.
inline std::string readProcFile(pid_t pid, const char* name) {
    std::string text;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY);
    if (fd < 0) {
        return text;
    }
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

struct ProcStat {
    char state = '?';
    pid_t ppid = 0;
    pid_t session = 0;
};

// Nothing once the process has gone.
inline std::optional<ProcStat> procStat(pid_t pid) {
    const std::string text = readProcFile(pid, "stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 1));
    ProcStat stat;
    pid_t group = 0;
    fields >> stat.state >> stat.ppid >> group >> stat.session;
    if (!fields) {
        return std::nullopt;
    }
    return stat;
}

// The children of this process, or only those that have become zombies.
inline std::vector<pid_t> ourChildren(bool zombiesOnly) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        const auto stat = procStat(pid);
        if (stat && stat->ppid == ::getpid() && (!zombiesOnly || stat->state == 'Z')) {
            children.push_back(pid);
        }
    }
    return children;
}

}  // namespace korvane::testing
