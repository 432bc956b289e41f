#include "platform/win32/win_help.h"

#include <windows.h>

#include "platform/win32/owner_window.h"
#include "shared/file_checks.h"

namespace korvane::win32 {

// WinHelp itself would show its own box about a missing file and leave the program waiting
// for it; the test before keeps that to our one message.
void WinHelpViewer::showTopic(const std::string& helpFile, int context) {
    if (!isExistingFile(helpFile)) {
        reportError_("Help file " + helpFile + " not found");
        return;
    }
    if (WinHelpA(ownerWindow(), helpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(context)) ==
        0) {
        reportError_("Help file " + helpFile + " cannot be shown");
    }
}

}  // namespace korvane::win32
