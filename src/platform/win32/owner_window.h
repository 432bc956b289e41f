#pragma once

#include <windows.h>

namespace korvane::win32 {

// The window that owns what the shell or help shows for us: the program's main window (the
// root owner of the active window, else the first visible window of this thread without an
// owner); none in a program without windows.
HWND ownerWindow();

}  // namespace korvane::win32
