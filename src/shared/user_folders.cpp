/*
 * Applies the choice of folders to the running process's own environment.
 */
#include "shared/user_folders.h"

namespace korvane {

UserFolders userFolders(const std::string& programDir) {
    return chooseUserFolders(programDir, processFolderEnvironment());
}

}  // namespace korvane
