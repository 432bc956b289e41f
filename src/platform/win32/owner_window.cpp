/*
 * Climbs from this thread's active window to its root owner, and without an active window lets a
 * callback search the thread's windows.
 */
#include "platform/win32/owner_window.h"

namespace korvane::win32 {
namespace {

BOOL CALLBACK takeUnownedVisible(HWND window, LPARAM found) {
    if (IsWindowVisible(window) != 0 && GetWindow(window, GW_OWNER) == nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND ownerWindow() {
    if (const HWND active = GetActiveWindow()) {
        return GetAncestor(active, GA_ROOTOWNER);
    }
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), takeUnownedVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace korvane::win32
