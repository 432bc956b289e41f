#include <QApplication>
#include <cstdio>
#include <iostream>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/program_icon.h"
#include "gui/qt_user_dialogs.h"
#include "gui/system_help_viewer.h"
#include "platform/automation.h"
#include "platform/run_external.h"
#include "platform/user_locale.h"
#include "plotter/command_line_render.h"
#include "plotter/main_form.h"
#include "shared/executable_path.h"
#include "shared/path_rules.h"
#include "shared/program_options.h"
#include "shared/user_folders.h"

namespace {

// The toolkit started without a window: no options of its own, and quiet.
int offscreenToolkitArgc = 1;
char offscreenToolkitName[] = "wendrak";
char* offscreenToolkitArgv[] = {offscreenToolkitName, nullptr};

void beQuietOffscreen() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's notes (no runtime folder, a font substituted) would break the one line a
    // failure is told in.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            (void)std::fprintf(stderr, "wendrak: %s\n", qPrintable(text));
        }
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts, which needs a display and ends the process without.
    {
        const korvane::ProgramDescription program{
            "wendrak", "RAWFILE",
            "Lists the variables of the SPICE rawfile RAWFILE and plots the ticked ones in\n"
            "a window of its own (\"plot here\"), with ngspice (\"plot SPICE\") or exports\n"
            "them to a spreadsheet (\"plot EXCEL\"); without RAWFILE it offers the last\n"
            "rawfile in a file dialog. With --svg, --png, --csv or --measure it writes the\n"
            "plot window's picture, the values or the measurements of RAWFILE instead and\n"
            "exits, without a window or a display.\n",
            korvane::plotter::kRenderOptionsHelp};
        const korvane::plotter::ParsedCommandLine line =
            korvane::plotter::parseCommandLine({argv + 1, argv + argc});
        if (const std::optional<korvane::EarlyAnswer> answer =
                korvane::answerOptions(line.rest, program)) {
            std::cout << answer->standardOutput << std::flush;
            std::cerr << answer->standardError << std::flush;
            return answer->exitStatus;
        }
        const auto usage = [](const std::string& error) {
            std::cerr << "wendrak: " << error << " (wendrak --help lists the options)" << std::endl;
            return 2;
        };
        if (!line.error.empty()) {
            return usage(line.error);
        }
        if (line.options.anyOutput()) {
            const std::vector<std::string> operands =
                korvane::operandsWithoutToolkitOptions(line.rest);
            if (operands.size() != 1) {
                return usage(operands.empty()
                                 ? "the RAWFILE to read is missing"
                                 : "one RAWFILE only, not " + std::to_string(operands.size()));
            }
#ifdef _WIN32
            // A PNG or SVG on standard output goes out byte for byte.
            _setmode(_fileno(stdout), _O_BINARY);
#endif
            // A PNG's text is painted in the toolkit's fonts: it starts on the offscreen
            // platform, so that no display is needed.
            std::optional<QApplication> toolkit;
            if (line.options.png) {
                beQuietOffscreen();
                toolkit.emplace(offscreenToolkitArgc, offscreenToolkitArgv);
            }
            return korvane::plotter::renderFromCommandLine(line.options, operands.front(),
                                                           std::cout, std::cerr);
        }
        if (const std::optional<int> status = korvane::answerBeforeWindow(line.rest, program)) {
            return *status;
        }
    }
    QApplication application(argc, argv);
    // No display name: the toolkit would add it to every caption, which names the program
    // already.

    // The toolkit has taken its own options out of argv by now; the first one left is the
    // plot file.
    const std::vector<std::string> arguments =
        korvane::operandsOf(std::vector<std::string>(argv + 1, argv + argc));

    korvane::SystemProgramStarter starter;
    korvane::QtUserDialogs dialogs;
    korvane::QtApplicationControl control;
    const std::unique_ptr<korvane::HelpViewer> help = korvane::systemHelpViewer(dialogs);
    QApplication::setWindowIcon(korvane::programIcon());
    const std::string executable = korvane::executablePath();
    const std::string programDir = korvane::directoryPart(executable);
    // Automation servers live in their own folder beside the programs; the spreadsheet
    // starts where the workbook and the export are.
    const std::unique_ptr<korvane::Automation> automation = korvane::systemAutomation(
        programDir + "automation/", korvane::userFolders(programDir).exportDir);
    korvane::plotter::TForm1 form(korvane::plotter::PlotterContext{
        executable, arguments, starter, dialogs, control, *automation, *help,
        korvane::userDecimalSeparator, korvane::workingDirectory()});
    dialogs.setOwner(&form);
    form.show();
    return QApplication::exec();
}
