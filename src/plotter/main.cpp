#include <QApplication>
#include <string>
#include <vector>

#include "gui/qt_user_dialogs.h"
#include "platform/executable_path.h"
#include "platform/run_external.h"
#include "plotter/main_form.h"
#include "plotter/plotter_texts.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::string_view title = korvane::plotter::kApplicationTitle;
    QApplication::setApplicationDisplayName(
        QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size())));

    // The toolkit has taken its own options out of argv by now; the first one left is the
    // plot file.
    std::vector<std::string> arguments(argv + 1, argv + argc);

    korvane::SystemProgramStarter starter;
    korvane::QtUserDialogs dialogs;
    korvane::QtApplicationControl control;
    korvane::plotter::TForm1 form(korvane::plotter::PlotterContext{
        korvane::executablePath(), arguments, starter, dialogs, control});
    dialogs.setOwner(&form);
    form.show();
    return QApplication::exec();
}
