#pragma once

#include <optional>
#include <string>

namespace korvane {

// Where the programs keep the settings file, the plot script, the spreadsheet's export with
// the user's copy of the workbook, and the example decks the user is offered. Folder paths
// end with "/".
struct UserFolders {
    std::string settingsDir;
    std::string scratchDir;
    // True when these are the user's own folders rather than the program folder.
    bool apart = false;
    // The export script, `sp_plot.plt` and the workbook copy: exports can be large, so they
    // go to a folder on disk rather than the runtime folder, which is memory on most systems.
    std::string exportDir = {};
    // The example decks as offered to the user: the program folder's own, or the user's copy.
    std::string examplesDir = {};
    // The user's home folder, where a file dialog starts with nothing better to offer.
    std::string homeDir = {};
    // The views of the plot windows, one file per rawfile: the program folder's `views/`, or
    // the user's state folder's.
    std::string viewsDir = {};
};

// The variables the choice reads; nothing for an unset one.
struct FolderEnvironment {
    std::optional<std::string> home;
    std::optional<std::string> configHome;
    std::optional<std::string> cacheHome;
    std::optional<std::string> runtimeDir;
    std::optional<std::string> dataHome = {};
    std::optional<std::string> stateHome = {};
};

// HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR, XDG_DATA_HOME and XDG_STATE_HOME of
// this process.
FolderEnvironment processFolderEnvironment();

// The program folder holds everything when it belongs to the running user, who may write
// it, nobody else may write it, and the package manager did not install it (a folder under
// /usr/ outside /usr/local/: root's too, since dpkg would find its files changed). Otherwise
// several users share it, or none may write it: the settings go to the user's configuration
// folder ($XDG_CONFIG_HOME/korvane/, else ~/.config/korvane/), the plot script to a folder
// only the user may enter ($XDG_RUNTIME_DIR/korvane/ when that is a private folder of the
// user's, else the export folder), the export to $XDG_CACHE_HOME/korvane/plots/, else
// ~/.cache/korvane/plots/, the examples are offered from $XDG_DATA_HOME/korvane/examples/,
// else ~/.local/share/korvane/examples/, and the plot windows' views are kept in
// $XDG_STATE_HOME/korvane/views/, else ~/.local/state/korvane/views/. A variable that is empty,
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

// True for a folder that the package manager owns: under /usr/ and not under /usr/local/,
// with links resolved.
bool isPackagedFolder(const std::string& dir);

// Copies the example decks (`*.cir`, `*.sp`) of `programExamples` into `userExamples`, made
// for the user alone when missing; decks already there, which the user may have changed,
// are kept. False when the folder cannot be made or no deck could be copied.
bool copyExamples(const std::string& programExamples, const std::string& userExamples);

// Why `file` could not be written by this process now: the system's text for a file that is
// there but closed to us, or for a folder that takes no new file; empty when nothing stands
// in the way that can be known before writing.
std::string cannotWriteReason(const std::string& file);

// Copies `source` over `target` when the target is missing or older, replacing it whole.
// False when the source is missing or the copy fails.
bool refreshCopy(const std::string& source, const std::string& target);

}  // namespace korvane
