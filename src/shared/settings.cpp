#include "shared/settings.h"

#include "shared/ini_file.h"
#include "shared/text_rules.h"

namespace korvane {

std::string settingsFilePath(std::string_view programDir) {
    return std::string(programDir) + std::string(kSettingsFileName);
}

std::string readSetting(ScratchList& scratch, std::string_view programDir, std::string_view section,
                        std::string_view key) {
    scratch.clear();
    const IniFile settings(settingsFilePath(programDir));
    for (const IniEntry& entry : settings.readSection(section)) {
        if (!entry.value.empty()) {
            scratch.push_back(entry.key + "=" + entry.value);
        }
    }
    for (const std::string& line : scratch) {
        const auto equals = line.find('=');
        if (equalsIgnoringCase(std::string_view(line).substr(0, equals), key)) {
            return line.substr(equals + 1);
        }
    }
    return {};
}

void writeSetting(std::string_view programDir, std::string_view section, std::string_view key,
                  std::string_view value) {
    const IniFile settings(settingsFilePath(programDir));
    settings.writeString(section, key, value);
}

}  // namespace korvane
