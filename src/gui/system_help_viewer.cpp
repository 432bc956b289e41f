/*
 * Picks the help viewer for the platform at compile time and hands its ownership to the caller.
 */
#include "gui/system_help_viewer.h"

#include "gui/user_dialogs.h"

#ifdef _WIN32
#include "platform/win32/win_help.h"
#else
#include "gui/qt_help_viewer.h"
#endif

namespace korvane {

// The viewer keeps a reference to `dialogs`, which must outlive it.
std::unique_ptr<HelpViewer> systemHelpViewer(UserDialogs& dialogs) {
#ifdef _WIN32
    return std::make_unique<win32::WinHelpViewer>([&dialogs](const std::string& text) {
        dialogs.showMessage(MessageType::Error, text, {MessageButton::Ok});
    });
#else
    return std::make_unique<QtHelpViewer>(dialogs);
#endif
}

}  // namespace korvane
