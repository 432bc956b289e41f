#include "platform/run_external.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <new>

#include "platform/win32/owner_window.h"
#include "shared/command_line.h"

namespace korvane {

// The shell starts the program: a bare name is found in `dir`, then along the system's search
// path. No verb, so the shell does its default, which for a program is to run it; the result
// is the shell's own (above 32 started, 2 not found, ...).
int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                const std::string& dir) {
    try {
        const std::string parameters = windowsCommandLine(arguments);
        const HINSTANCE result = ShellExecuteA(win32::ownerWindow(), nullptr, fileName.c_str(),
                                               parameters.c_str(), dir.c_str(), SW_SHOW);
        return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
    } catch (const std::bad_alloc&) {
        return kShellOutOfMemory;
    }
}

}  // namespace korvane
