#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/user_folders.h"

namespace korvane {

// Section and key names of the settings file, shared by both programs.
inline constexpr std::string_view kSettingsFileName = "korvane.ini";
inline constexpr std::string_view kSimulatorSection = "SpicePfad";
inline constexpr std::string_view kSimulatorKey = "Pfad";
inline constexpr std::string_view kLastFileSection = "LastFile";
inline constexpr std::string_view kLastPlotFileSection = "LastPlotFile";
inline constexpr std::string_view kFileKey = "File";

// The lines key=value a section is copied into before a value is picked from it.
using ScratchList = std::vector<std::string>;

// `settingsDir` is the folder that UserFolders chose for the settings file.
std::string settingsFilePath(std::string_view settingsDir);

// Empties `scratch`, copies the section into it (keys with empty values get no line) and
// returns the value of the first line whose key matches without regard to letter case.
std::string readSetting(ScratchList& scratch, std::string_view settingsDir,
                        std::string_view section, std::string_view key);

// Throws SettingsWriteError when the file cannot be written.
void writeSetting(std::string_view settingsDir, std::string_view section, std::string_view key,
                  std::string_view value);

// Into the settings folder chosen for the user, made first when it is the user's own;
// throws SettingsWriteError naming the folder or the file that cannot be written.
void writeSetting(const UserFolders& folders, std::string_view section, std::string_view key,
                  std::string_view value);

}  // namespace korvane
