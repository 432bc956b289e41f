/*
 * Reads and writes single values of the settings file. Each call builds its own IniFile from the
 * folder's path, so no settings are held between calls.
 */
#include "shared/settings.h"

#include "shared/ini_file.h"
#include "shared/text_rules.h"
#include "shared/user_folders.h"

namespace korvane {

// Adds no separator, so `settingsDir` has to end with one for the file to lie inside the folder.
std::string settingsFilePath(std::string_view settingsDir) {
    return std::string(settingsDir) + std::string(kSettingsFileName);
}

std::string readSetting(ScratchList& scratch, std::string_view settingsDir,
                        std::string_view section, std::string_view key) {
    scratch.clear();
    const IniFile settings(settingsFilePath(settingsDir));
    for (const IniEntry& entry : settings.readSection(section)) {
        // Skipping empty values lets a later line with the same key and a real value be found.
        if (!entry.value.empty()) {
            scratch.push_back(entry.key + "=" + entry.value);
        }
    }
    for (const std::string& line : scratch) {
        // The first "=" divides key from value, so "File=a=b" yields "a=b".
        const auto equals = line.find('=');
        if (equalsIgnoringCase(std::string_view(line).substr(0, equals), key)) {
            return line.substr(equals + 1);
        }
    }
    // A missing key and an empty value look the same to the caller.
    return {};
}

void writeSetting(std::string_view settingsDir, std::string_view section, std::string_view key,
                  std::string_view value) {
    const IniFile settings(settingsFilePath(settingsDir));
    settings.writeString(section, key, value);
}

void writeSetting(const UserFolders& folders, std::string_view section, std::string_view key,
                  std::string_view value) {
    // The user's own settings folder may not be there yet on the first start; a program
    // folder that has gone stays an error of the file.
    if (folders.apart) {
        // Must precede the write, which needs the folder to exist.
        makeSettingsFolder(folders.settingsDir);
    }
    writeSetting(folders.settingsDir, section, key, value);
}

}  // namespace korvane
