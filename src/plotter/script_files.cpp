#include "plotter/script_files.h"

#include <cstdio>

#include "plotter/plot_scripts.h"
#include "plotter/plotter_texts.h"

namespace korvane::plotter {

std::string ScriptFiles::scratchPath(std::string_view name) const {
    if (folders_.apart) {
        makePrivateFolder(folders_.scratchDir);
    }
    return folders_.scratchDir + std::string(name);
}

std::string ScriptFiles::exportPath(std::string_view name) const {
    if (folders_.apart) {
        makePrivateFolder(folders_.exportDir);
    }
    return folders_.exportDir + std::string(name);
}

void ScriptFiles::writePlotScript(const std::vector<std::string>& script) const {
    writeScriptFile(scratchPath(kPlotScriptName), script);
}

void ScriptFiles::writeExport(const std::vector<std::string>& script,
                              const std::string& rawfileName, const std::string& plotName) const {
    writeScriptFile(exportPath(kExportScriptName), script);
    writeExportSource(rawfileName, plotName);
    if (!folders_.apart) {
        return;
    }
    // The macro finds the export beside the workbook: the user's copy sits with it.
    refreshCopy(programDir_ + std::string(kWorkbookName), exportPath(kWorkbookName));
    if (folders_.scratchDir != folders_.exportDir) {
        // What an earlier version left in the runtime folder, which is memory.
        for (const std::string_view name : {kExportScriptName, kWorkbookName, kExportFileName}) {
            // Nothing there, or nothing to do about one that stays.
            static_cast<void>(std::remove((folders_.scratchDir + std::string(name)).c_str()));
        }
    }
}

std::string ScriptFiles::workbookPath() const {
    return folders_.exportDir + std::string(kWorkbookName);
}

// The export is whole without the note, so a failed write costs only the chart's title, and
// an earlier press's note goes rather than naming the wrong file.
void ScriptFiles::writeExportSource(const std::string& rawfileName,
                                    const std::string& plotName) const {
    const std::string path = exportPath(kExportSourceName);
    try {
        writeScriptFile(path, {rawfileName, plotName});
    } catch (const ScriptWriteError&) {
        // One that cannot go either is passed over: the chart can do without its title.
        static_cast<void>(std::remove(path.c_str()));
    }
}

}  // namespace korvane::plotter
