/*
 * Answers what can be settled on the command line first and opens the launcher's window only when
 * nothing there has ended the process. A measuring run goes through measureDeck, writes to the
 * standard streams and returns its status without a window. Otherwise the toolkit starts, the
 * remaining arguments become the deck's path, and the form gets its starter, dialogs and help
 * viewer from here. From then on the event loop drives the program.
 */
#include <QApplication>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/program_icon.h"
#include "gui/qt_user_dialogs.h"
#include "gui/system_help_viewer.h"
#include "launcher/main_form.h"
#include "launcher/measure_command.h"
#include "launcher/transient_probe.h"
#include "platform/run_external.h"
#include "platform/text_editor.h"
#include "shared/executable_path.h"
#include "shared/path_rules.h"
#include "shared/program_options.h"
#include "shared/simulator.h"

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts, which needs a display and ends the process without.
    {
        const korvane::ProgramDescription program{
            "korvane", "DECK",
            "Runs the SPICE input deck DECK with ngspice in batch mode at once and shows\n"
            "how the run goes; without DECK it shows the deck of the last run. Several\n"
            "arguments are joined with blanks into one path.\n",
            "  --measure    run DECK in batch mode without a window, write its results\n"
            "               beside it and print its .meas results, one line each: name,\n"
            "               value, analysis and the reason of a failure, tab-separated;\n"
            "               exit 0, 1 when the run fails, 3 when a measurement fails\n"};
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        // A deck here means a measuring run, which ends in this block: both ways out of it return.
        if (const std::optional<std::string> deck = korvane::launcher::measuredDeck(arguments)) {
            std::vector<std::string> others = arguments;
            // The measuring option goes first, so that answerOptions judges only the remaining
            // arguments.
            std::erase(others, std::string(korvane::launcher::kMeasureOption));
            if (const std::optional<korvane::EarlyAnswer> answer =
                    korvane::answerOptions(others, program)) {
                std::cout << answer->standardOutput << std::flush;
                std::cerr << answer->standardError << std::flush;
                return answer->exitStatus;
            }
            // The simulator is the one beside this program; the path stored in the settings plays
            // no part here.
            return korvane::launcher::measureDeck(
                *deck,
                korvane::directoryPart(korvane::executablePath()) +
                    std::string(korvane::kSimulatorFileName),
                std::cout, std::cerr);
        }
        if (const std::optional<int> status =
                korvane::answerBeforeWindow({argv + 1, argv + argc}, program)) {
            return *status;
        }
    }
    // argc is taken by reference, and it and argv must stay valid as long as the application
    // object lives.
    QApplication application(argc, argv);
    // No display name: the toolkit would add it to every caption, which names the program
    // already ("Korvane 1.6", "Fehler").

    // The toolkit has taken its own options out of argv by now; the rest name the deck.
    const std::vector<std::string> arguments =
        korvane::operandsOf(std::vector<std::string>(argv + 1, argv + argc));

    // The form's context refers to these objects without owning them. Declared before the form,
    // they are destroyed after it.
    korvane::SystemProgramStarter starter;
    korvane::QtUserDialogs dialogs;
    korvane::QtApplicationControl control;
    const std::unique_ptr<korvane::HelpViewer> help = korvane::systemHelpViewer(dialogs);
    QApplication::setWindowIcon(korvane::programIcon());
    // The context is filled by position, so the values must follow the order of its members; the
    // empty braces select the steady clock.
    korvane::TForm1 form(korvane::LauncherContext{korvane::executablePath(),
                                                  arguments,
                                                  starter,
                                                  dialogs,
                                                  control,
                                                  *help,
                                                  korvane::chooseTextEditor,
                                                  korvane::workingDirectory(),
                                                  {},
                                                  korvane::launcher::followRunRawfile});
    // The form needs the dialogs to be built, so they learn their owner only afterwards.
    dialogs.setOwner(&form);
    form.show();
    return QApplication::exec();
}
