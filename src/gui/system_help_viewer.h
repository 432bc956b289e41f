#pragma once

#include <memory>

#include "platform/help_viewer.h"

namespace korvane {

class UserDialogs;

// The system's help: WinHelp on Windows, a help window on the HTML file elsewhere. Problems
// with the help file are shown as error messages.
std::unique_ptr<HelpViewer> systemHelpViewer(UserDialogs& dialogs);

}  // namespace korvane
