#include "shared/user_folders.h"

#include "shared/file_text.h"
#include "shared/replacing_file.h"

namespace korvane {

// On Windows the programs keep everything in their own folder, as they always have.
FolderEnvironment processFolderEnvironment() {
    return {};
}

UserFolders chooseUserFolders(const std::string& programDir, const FolderEnvironment&) {
    return {programDir,
            programDir,
            false,
            programDir,
            programDir + "examples\\",
            {},
            programDir + "views\\"};
}

// The program folder is there already; a write into it reports its own failure.
void makeSettingsFolder(const std::string&) {}

void makePrivateFolder(const std::string&) {}

bool isPackagedFolder(const std::string&) {
    return false;
}

// The examples are offered from the program folder itself.
// The write itself reports what stands in its way.
std::string cannotWriteReason(const std::string&) {
    return {};
}

bool copyExamples(const std::string&, const std::string&) {
    return false;
}

bool refreshCopy(const std::string& source, const std::string& target) {
    const std::string content = readFileText(source);
    return !content.empty() && !tryReplaceWhole(target, content).has_value();
}

}  // namespace korvane
