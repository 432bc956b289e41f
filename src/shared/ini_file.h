#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/ini_text.h"

namespace korvane {

// Raised when the settings file cannot be written; the text is the one the user sees.
class SettingsWriteError : public std::runtime_error {
  public:
    explicit SettingsWriteError(const std::string& filePath);
    const std::string& filePath() const { return filePath_; }

  private:
    std::string filePath_;
};

// A profile file on disk. It keeps only its path: every read and write goes to the file.
class IniFile {
  public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // Never fails: a missing or unreadable file reads as empty.
    std::vector<IniEntry> readSection(std::string_view section) const;
    std::string readString(std::string_view section, std::string_view key) const;

    // Atomic replace under an advisory lock; throws SettingsWriteError on any failure, and
    // the file then keeps its earlier content.
    void writeString(std::string_view section, std::string_view key, std::string_view value) const;

  private:
    std::string path_;
};

}  // namespace korvane
