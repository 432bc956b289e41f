#pragma once

#include <optional>
#include <string>

namespace korvane {

// Where the programs keep the settings file and the scratch files: the plot scripts, the
// export `sp_plot.plt` and the user's copy of the workbook. Folder paths end with "/".
struct UserFolders {
    std::string settingsDir;
    std::string scratchDir;
    // True when these are the user's own folders rather than the program folder.
    bool apart = false;
};

// The variables the choice reads; nothing for an unset one.
struct FolderEnvironment {
    std::optional<std::string> home;
    std::optional<std::string> configHome;
    std::optional<std::string> cacheHome;
    std::optional<std::string> runtimeDir;
};

// HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR of this process.
FolderEnvironment processFolderEnvironment();

// The program folder holds everything when it belongs to the running user, who may write
// it, and nobody else may write it. Otherwise several users share it, or none may write it:
// the settings go to the user's configuration folder ($XDG_CONFIG_HOME/korvane/, else
// ~/.config/korvane/) and the scratch files to a folder only the user may enter
// ($XDG_RUNTIME_DIR/korvane/ when that is a private folder of the user's, else
// $XDG_CACHE_HOME/korvane/plots/, else ~/.cache/korvane/plots/). A variable that is empty,
// relative or names something other than a folder counts as unset.
UserFolders chooseUserFolders(const std::string& programDir, const FolderEnvironment& environment);
UserFolders userFolders(const std::string& programDir);

// Makes `dir` with any missing parents, each new one for the user alone (0700); an existing
// folder is left as it is. Throws SettingsWriteError naming `dir` when that fails.
void makeSettingsFolder(const std::string& dir);

// Makes the scratch folder like makeSettingsFolder, then insists that it is a folder (not a
// link) of the user's that nobody else may enter: mode 0700. Anything else throws
// SettingsWriteError naming `dir`, since another user could swap a script there between its
// writing and the simulator reading it.
void makePrivateFolder(const std::string& dir);

// Copies `source` over `target` when the target is missing or older, replacing it whole.
// False when the source is missing or the copy fails.
bool refreshCopy(const std::string& source, const std::string& target);

}  // namespace korvane
