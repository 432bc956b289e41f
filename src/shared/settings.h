#pragma once

#include <string>
#include <string_view>
#include <vector>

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

std::string settingsFilePath(std::string_view programDir);

// Empties `scratch`, copies the section into it (keys with empty values get no line) and
// returns the value of the first line whose key matches without regard to letter case.
std::string readSetting(ScratchList& scratch, std::string_view programDir, std::string_view section,
                        std::string_view key);

// Throws SettingsWriteError when the file cannot be written.
void writeSetting(std::string_view programDir, std::string_view section, std::string_view key,
                  std::string_view value);

}  // namespace korvane
