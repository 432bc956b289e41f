#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "gui/program_icon.h"
#include "gui/qt_user_dialogs.h"
#include "gui/system_help_viewer.h"
#include "launcher/launcher_texts.h"
#include "launcher/main_form.h"
#include "launcher/transient_probe.h"
#include "platform/executable_path.h"
#include "platform/run_external.h"
#include "platform/text_editor.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(
        QString::fromLatin1(korvane::launcher::kApplicationTitle.data(),
                            static_cast<qsizetype>(korvane::launcher::kApplicationTitle.size())));

    // The toolkit has taken its own options out of argv by now; the rest name the deck.
    std::vector<std::string> arguments(argv + 1, argv + argc);

    korvane::SystemProgramStarter starter;
    korvane::QtUserDialogs dialogs;
    korvane::QtApplicationControl control;
    const std::unique_ptr<korvane::HelpViewer> help = korvane::systemHelpViewer(dialogs);
    QApplication::setWindowIcon(korvane::programIcon());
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
    dialogs.setOwner(&form);
    form.show();
    return QApplication::exec();
}
