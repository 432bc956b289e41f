#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/user_folders.h"

namespace korvane::plotter {

// Where the scripts of "plot SPICE" and "plot EXCEL" and what goes with an export are
// written: the plot script to the scratch folder, the export script, the note of its source
// and the workbook copy to the export folder. A folder of the user's own is made, and
// checked to be theirs alone, before each write into it.
class ScriptFiles {
  public:
    // Both are read at each call: the form learns its folders after it is made.
    ScriptFiles(const UserFolders& folders, const std::string& programDir)
        : folders_(folders), programDir_(programDir) {}

    // The path of `name` in the scratch folder, the folder made first where it is the user's.
    std::string scratchPath(std::string_view name) const;
    // The same in the export folder: exports can be large, so it lies on disk.
    std::string exportPath(std::string_view name) const;

    // Writes the plot script (ScriptWriteError, SettingsWriteError for an unsafe folder).
    void writePlotScript(const std::vector<std::string>& script) const;

    // Writes the export script (failing as writePlotScript does) and the note naming the
    // exported rawfile and plot; in the user's own folders, brings the workbook copy up to
    // date beside them and removes what an earlier version left in the scratch folder. A note
    // or copy that cannot be written is passed over.
    void writeExport(const std::vector<std::string>& script, const std::string& rawfileName,
                     const std::string& plotName) const;

    // The workbook the spreadsheet opens for the export.
    std::string workbookPath() const;

  private:
    void writeExportSource(const std::string& rawfileName, const std::string& plotName) const;

    const UserFolders& folders_;
    const std::string& programDir_;
};

}  // namespace korvane::plotter
