#pragma once

#include <string_view>

namespace korvane::plotter {

// The task bar shows the program's name; the error report uses it as its title.
inline constexpr std::string_view kApplicationTitle = "Wendrak";
inline constexpr std::string_view kWindowCaption = "Wendrak  3.3  The Korvane developers";

// The rawfiles the package registers (*.raw) after the filters the users know.
inline constexpr std::string_view kPlotFileFilter =
    "Plotfile (*.out, *.bin)|*.out; *.bin|all (*.*)|*.*|rawfile (*.raw)|*.raw";
inline constexpr std::string_view kPlotFileDialogTitle = "Choose plot file";
inline constexpr std::string_view kSimulatorDialogTitle = "Search for  Spice3.exe";

#ifdef _WIN32
inline constexpr std::string_view kSimulatorDialogFileName = "Spice3.exe";
inline constexpr std::string_view kPlotterSimulatorFilter = "Anwendung (*.exe)|*.exe";
#else
inline constexpr std::string_view kSimulatorDialogFileName = "spice3";
inline constexpr std::string_view kPlotterSimulatorFilter =
    "Anwendung (spice3)|spice3|all (*.*)|*.*";
#endif

inline constexpr std::string_view kTooManyVariables = " parameters,\ronly 1000 will be used!";
inline constexpr std::string_view kVariableCountLabel = "No. of variables: ";

inline constexpr std::string_view kNothingToPlot =
    "Nothing to plot !\r\rPlease choose parameters !";

inline constexpr std::string_view kSpreadsheetClass = "Excel.Application";
inline constexpr std::string_view kWorkbooksMember = "Workbooks";
inline constexpr std::string_view kWorkbookName = "Quillet.XLS";
inline constexpr std::string_view kWorkbookMacro = "Quillet.XLS!Modul1.Plot_Start";
inline constexpr std::string_view kCouldNotStartSpreadsheet = "Could not start Microsoft Excel !";
inline constexpr std::string_view kCouldNotStartWorkbook = "Could not start Quillet.xls !";
// Followed by what the simulator adapter said, or how it ended when it said nothing.
inline constexpr std::string_view kExportFailed = "The export for the spreadsheet failed:\r\r";

}  // namespace korvane::plotter
