#pragma once

#include <string>
#include <vector>

namespace korvane {

// Start results in the shell's numbering: above 32 means started (a start here returns
// exactly kShellStarted), 32 and below are the shell's error codes. Callers act on
// kShellFileNotFound only.
inline constexpr int kShellOutOfMemory = 0;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellBadFormat = 11;
inline constexpr int kShellStarted = 33;

// Starts `fileName` with `arguments` (each one argument, never split or quoted) in the
// working directory `dir` (the caller's own when empty), and returns at once: the started
// program is neither waited for nor left behind as a zombie.
//
// A name without a directory is looked for in `dir`, then along PATH; a relative path is
// taken relative to `dir`.
int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                const std::string& dir);

// The interface the forms are given, so that tests can record the starts.
class ProgramStarter {
  public:
    virtual ~ProgramStarter() = default;
    virtual int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                            const std::string& dir) = 0;
};

class SystemProgramStarter final : public ProgramStarter {
  public:
    int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                    const std::string& dir) override {
        return korvane::RunExternal(fileName, arguments, dir);
    }
};

}  // namespace korvane
