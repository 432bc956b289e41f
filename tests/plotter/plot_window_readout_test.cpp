// The plot window's readout and cursors on real ngspice runs: every line of the readout reads
// what the measurement table shows at the cursor, plots together and a compared file alike;
// a stop time typed reaches the last sample in the window and on the command line; a wrong
// cursor text goes once the cursor moves another way; "Compare with…" opens in the rawfile's
// folder; F1 opens the plot window's topic of the help.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/qt_help_viewer.h"
#include "plotter/main_form.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "support/ngspice_run.h"
#include "support/plot_window_driver.h"
#include "support/plotter_fakes.h"
#include "support/qt_test_main.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::testing::openWindow;
using korvane::testing::statusOf;
using korvane::testing::TempFolder;
using korvane::testing::typeInto;
namespace fs = std::filesystem;
namespace rawfile = korvane::rawfile;

namespace {

constexpr int kReadTimeout = 120000;

// Three runs of an RC step in one file, written by a control loop, each with its own resistor,
// step and stop time, so that no two share their samples or their end.
fs::path writeTogether(const fs::path& folder) {
    const fs::path raw = folder / "together.raw";
    const std::string write = "write " + raw.string() + " v(in) v(out)\n";
    korvane::testing::writeFile(folder / "together.cir",
                                "RC loop\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\n"
                                "C1 out 0 1u\n.control\nset appendwrite\ntran 7u 3m\n" +
                                    write + "alter r1 2k\ntran 13u 2m\n" + write +
                                    "alter r1 500\ntran 10u 2.5m\n" + write + ".endc\n.end\n");
    // A deck of control lines only runs no analysis of its own: ngspice ends with 1.
    korvane::testing::runNgspice({"-b", (folder / "together.cir").string()},
                                 folder / "together.log");
    return raw;
}

// A batch run of `text` into NAME.raw beside it.
fs::path runDeck(const fs::path& folder, const std::string& name, const std::string& text) {
    korvane::testing::runDeckInto(folder, name, text);
    return folder / (name + ".raw");
}

// A switching source whose breakpoints leave the last sample of `.tran 10u 2m` a little short
// of 2 ms.
const char* const kSwitching =
    "Switching\nV1 in 0 PULSE(0 5 0 10n 10n 2.3u 5u)\nR1 in out 1k\n"
    "C1 out 0 10n\n.tran 10u 2m\n.end\n";

QString readout(const PlotWindow& window) {
    return window.findChild<QPlainTextEdit*>("Cursor")->toPlainText();
}

// The readout's cell after `mark` ("A", "B") on the line of `name`; empty without that line.
QString readoutCell(const QString& text, const QString& name, const QString& mark) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(name + QStringLiteral("   "))) {
            continue;
        }
        for (const QString& cell : line.mid(name.size()).split(QStringLiteral("   "))) {
            if (cell.trimmed().startsWith(mark + QLatin1Char(' '))) {
                return cell.trimmed().mid(mark.size() + 1);
            }
        }
        return QStringLiteral("(no %1)").arg(mark);
    }
    return {};
}

// The table's rows (the Δx row left out): name, and the cell "at A" as the readout must say
// it: the number, marked where the table shows it interpolated (in italics).
std::map<QString, QString> tableAtA(const PlotWindow& window) {
    const auto* table = window.findChild<QTableWidget*>("Measurements");
    std::map<QString, QString> rows;
    for (int r = 0; r + 1 < table->rowCount(); ++r) {
        const QTableWidgetItem* at = table->item(r, 1);
        rows[table->item(r, 0)->text()] =
            at->text() + (at->font().italic() ? QStringLiteral(" (interpolated)") : QString());
    }
    return rows;
}

// The last sample of v(out) of a rawfile's first plot, and its time.
std::pair<double, double> lastSample(const fs::path& raw) {
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot plot = file.plot(0);
    std::pair<double, double> last{0, 0};
    file.read(plot, {0, plot.find("v(out)")}, [&](const double* values, std::size_t points) {
        last = {values[2 * (points - 1)], values[2 * (points - 1) + 1]};
    });
    return last;
}

double number(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : std::nan("");
}

}  // namespace

class PlotWindowReadoutTest : public QObject {
    Q_OBJECT

  private slots:
    void everyLineReadsWhatTheTableShowsAtA();
    void theStopTimeTypedReachesTheLastSample();
    void aWrongCursorTextGoesWhenTheCursorMovesAnotherWay_data();
    void aWrongCursorTextGoesWhenTheCursorMovesAnotherWay();
    void compareWithOpensInTheRawfilesFolder();
    void f1OpensThePlotWindowsTopic();
};

void PlotWindowReadoutTest::everyLineReadsWhatTheTableShowsAtA() {
    TempFolder folder;
    const fs::path raw = writeTogether(folder.path());
    QCOMPARE(rawfile::Rawfile(raw.string()).plots().size(), std::size_t{3});
    const fs::path other =
        runDeck(folder.path(), "other",
                "RC other\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 700\nC1 out 0 1u\n"
                ".tran 11u 1.5m\n.end\n");
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    auto window =
        openWindow({raw.string(), 0, {plot.find("v(in)"), plot.find("v(out)")}, {0, 1, 2}});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->plotsTogether() == 2, kReadTimeout);
    window->setCompareFileAsker([&] { return QString::fromStdString(other.string()); });
    QTest::mouseClick(window->findChild<QPushButton*>("CompareButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->comparing() && window->comparedFiles() == 1, kReadTimeout);

    auto* cursorA = window->findChild<QLineEdit*>("CursorA");
    auto* canvas = window->canvas();
    // Ten moves of cursor A: typed at samples, between them and past the ends of the shorter
    // series, a click, and keys; after each, every row of the table has its readout line.
    const QString pastEnd = QStringLiteral("\u2013");
    struct Move {
        const char* name;
        std::function<void()> make;
        QStringList outside;  // the rows that have no value there
    };
    const QStringList otherRows{QStringLiteral("v(in) \u00b7 other.raw"),
                                QStringLiteral("v(out) \u00b7 other.raw")};
    const QStringList pastSecond = otherRows + QStringList{QStringLiteral("v(in) \u00b7 plot 2"),
                                                           QStringLiteral("v(out) \u00b7 plot 2")};
    const QStringList pastThird = pastSecond + QStringList{QStringLiteral("v(in) \u00b7 plot 3"),
                                                           QStringLiteral("v(out) \u00b7 plot 3")};
    const std::vector<Move> moves{
        {"typed 0", [&] { typeInto(cursorA, QStringLiteral("0")); }, {}},
        {"typed 0.44439m", [&] { typeInto(cursorA, QStringLiteral("0.44439m")); }, {}},
        {"typed 1.2345m", [&] { typeInto(cursorA, QStringLiteral("1.2345m")); }, {}},
        {"a click",
         [&] {
             QTest::mouseClick(canvas, Qt::LeftButton, {},
                               QPoint(canvas->width() * 2 / 5, canvas->height() / 2));
         },
         {}},
        {"one key to the right", [&] { QTest::keyClick(canvas, Qt::Key_Right); }, {}},
        {"typed 1.5m", [&] { typeInto(cursorA, QStringLiteral("1.5m")); }, {}},
        {"typed 1.7m, past the compared file", [&] { typeInto(cursorA, QStringLiteral("1.7m")); },
         otherRows},
        {"typed 2.2m, past plot 2", [&] { typeInto(cursorA, QStringLiteral("2.2m")); }, pastSecond},
        {"typed 2.9m, past plot 3", [&] { typeInto(cursorA, QStringLiteral("2.9m")); }, pastThird},
        {"Home", [&] { QTest::keyClick(canvas, Qt::Key_Home); }, {}},
    };
    for (const Move& move : moves) {
        move.make();
        QApplication::processEvents();
        const QString text = readout(*window);
        const std::map<QString, QString> rows = tableAtA(*window);
        QCOMPARE(rows.size(), std::size_t{8});  // v(in) and v(out) of three plots and the file
        for (const auto& [name, atA] : rows) {
            const QString where = QStringLiteral("%1, %2:\n%3").arg(move.name, name, text);
            QVERIFY2(readoutCell(text, name, QStringLiteral("A")) == atA, qPrintable(where));
            QVERIFY2((atA == pastEnd) == move.outside.contains(name), qPrintable(where));
        }
    }
}

void PlotWindowReadoutTest::theStopTimeTypedReachesTheLastSample() {
    TempFolder folder;
    const fs::path raw = runDeck(folder.path(), "switching", kSwitching);
    const auto [lastTime, lastValue] = lastSample(raw);
    QVERIFY2(lastTime != 2e-3 && std::abs(lastTime - 2e-3) < 1e-15,
             qPrintable(QString::number(lastTime, 'g', 17)));

    // In the window: B typed as the deck's stop time stands on the last sample.
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    auto window = openWindow({raw.string(), 0, {plot.find("v(out)")}});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    typeInto(window->findChild<QLineEdit*>("CursorA"), QStringLiteral("1m"));
    typeInto(window->findChild<QLineEdit*>("CursorB"), QStringLiteral("2m"));
    QCOMPARE(window->view()->secondCursor(),
             std::optional<std::size_t>(window->data()->points() - 1));
    const QString lastText = QString::fromStdString(korvane::exactEngineeringText(lastValue, "V"));
    QCOMPARE(readoutCell(readout(*window), QStringLiteral("v(out)"), QStringLiteral("B")),
             lastText);
    const auto* table = window->findChild<QTableWidget*>("Measurements");
    QCOMPARE(table->item(0, 2)->text(), lastText);
    QCOMPARE(window->findChild<QLineEdit*>("CursorB")->text(),
             QString::fromStdString(korvane::exactEngineeringText(lastTime, "s")));

    // On the command line: --to 2m measures up to the last sample, "at B" being its value.
    QProcess wendrak;
    wendrak.start(
        QStringLiteral(KORVANE_PROGRAM_DIR "wendrak"),
        {QStringLiteral("--measure"), QStringLiteral("--vector"), QStringLiteral("v(out)"),
         QStringLiteral("--from"), QStringLiteral("1m"), QStringLiteral("--to"),
         QStringLiteral("2m"), QString::fromStdString(raw.string())});
    QVERIFY(wendrak.waitForFinished(kReadTimeout));
    QCOMPARE(wendrak.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(wendrak.readAllStandardOutput()).split('\n');
    QVERIFY(lines.size() > 2);
    const QStringList columns = lines[0].split('\t');
    const QStringList row = lines[1].split('\t');
    QCOMPARE(row.value(0), QStringLiteral("v(out)"));
    const qsizetype atB = columns.indexOf(QStringLiteral("at B"));
    QVERIFY(atB > 0);
    QCOMPARE(number(row.value(atB).toStdString()), lastValue);
}

void PlotWindowReadoutTest::aWrongCursorTextGoesWhenTheCursorMovesAnotherWay_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("a click") << QStringLiteral("click");
    QTest::newRow("End") << QStringLiteral("end");
    QTest::newRow("an arrow key") << QStringLiteral("left");
    QTest::newRow("a right text") << QStringLiteral("typed");
}

void PlotWindowReadoutTest::aWrongCursorTextGoesWhenTheCursorMovesAnotherWay() {
    QFETCH(QString, way);
    TempFolder folder;
    const fs::path raw = runDeck(folder.path(), "switching", kSwitching);
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    auto window = openWindow({raw.string(), 0, {plot.find("v(out)")}});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* canvas = window->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      QPoint(canvas->width() / 3, canvas->height() / 2));
    const QString before = statusOf(*window);
    auto* field = window->findChild<QLineEdit*>("CursorA");
    const QString shownBefore = field->text();
    typeInto(field, QStringLiteral("half a ms"));
    QVERIFY(!field->styleSheet().isEmpty());
    QVERIFY2(statusOf(*window).startsWith(QStringLiteral("Cursor A: ")),
             qPrintable(statusOf(*window)));
    // Nothing moved: the field and the status keep saying it.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);  // B moves, not A
    QVERIFY(!field->styleSheet().isEmpty());
    QVERIFY(statusOf(*window).startsWith(QStringLiteral("Cursor A: ")));

    if (way == QStringLiteral("click")) {
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          QPoint(canvas->width() * 2 / 3, canvas->height() / 2));
    } else if (way == QStringLiteral("end")) {
        QTest::keyClick(canvas, Qt::Key_End);
    } else if (way == QStringLiteral("left")) {
        QTest::keyClick(canvas, Qt::Key_Left);
    } else {
        typeInto(field, QStringLiteral("1.25m"));
    }
    QApplication::processEvents();
    QVERIFY(field->styleSheet().isEmpty());
    QCOMPARE(statusOf(*window), before);
    QVERIFY(field->text() != shownBefore);
    QCOMPARE(field->text(), QString::fromStdString(
                                korvane::exactEngineeringText(*window->view()->cursorX(), "s")));
}

void PlotWindowReadoutTest::compareWithOpensInTheRawfilesFolder() {
    TempFolder folder;
    const fs::path inside = folder.path() / "runs";
    fs::create_directory(inside);
    const fs::path raw = runDeck(inside, "switching", kSwitching);
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    auto window = openWindow({raw.string(), 0, {plot.find("v(out)")}});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    // The real dialog, answered once it shows.
    QString shownFolder;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                shownFolder = dialog->directory().absolutePath();
                dialog->reject();
                answer.stop();
            }
        }
    });
    answer.start();
    QTest::mouseClick(window->findChild<QPushButton*>("CompareButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!shownFolder.isEmpty(), 10000);
    QCOMPARE(shownFolder, QString::fromStdString(inside.string()));
    QCOMPARE(window->comparedFiles(), std::size_t{0});
}

void PlotWindowReadoutTest::f1OpensThePlotWindowsTopic() {
    TempFolder folder;
    korvane::testing::PlotterFakes fakes(folder.path());
    const std::string& programDir = fakes.programDir;
    auto& help = fakes.help;
    const fs::path raw = runDeck(folder.path(), "switching", kSwitching);
    korvane::plotter::TForm1 form(fakes.context({raw.string()}));
    form.go();
    auto* chooser = form.findChild<QComboBox*>("PlotChooser");
    QTRY_VERIFY_WITH_TIMEOUT(chooser->count() >= 1, kReadTimeout);
    form.findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    QTest::mouseClick(form.findChild<QPushButton*>("plot_here_button"), Qt::LeftButton);
    const auto windows = form.findChildren<PlotWindow*>();
    QCOMPARE(windows.size(), 1);
    PlotWindow* window = windows[0];
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // From the chart and from a cursor field alike.
    for (QWidget* focused : {static_cast<QWidget*>(window->canvas()),
                             static_cast<QWidget*>(window->findChild<QLineEdit*>("CursorA"))}) {
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        help.topics.clear();
        QTest::keyClick(focused, Qt::Key_F1);
        QCOMPARE(help.topics.size(), std::size_t{1});
        QCOMPARE(help.topics[0].context, korvane::plotter::kPlotWindowHelpContext);
        QCOMPARE(help.topics[0].helpFile, programDir + "KORVANE.html");
    }
    // A spectrum opened from the window is a plot window too.
    std::unique_ptr<PlotWindow> spectrum(
        window->openSpectrum(0, korvane::plotview::SpectrumWindow::Hann));
    QVERIFY(spectrum != nullptr);
    QApplication::setActiveWindow(spectrum.get());
    QVERIFY(QTest::qWaitForWindowActive(spectrum.get()));
    help.topics.clear();
    QTest::keyClick(spectrum.get(), Qt::Key_F1);
    QCOMPARE(help.topics.size(), std::size_t{1});
    QCOMPARE(help.topics[0].context, korvane::plotter::kPlotWindowHelpContext);
    spectrum->setAttribute(Qt::WA_DeleteOnClose, false);
    spectrum->close();

    // The topic is there in the help file beside the programs, and names the window's keys
    // and mouse actions.
    korvane::QtHelpViewer viewer(fakes.dialogs);
    viewer.showTopic(KORVANE_PROGRAM_DIR "KORVANE.html", korvane::plotter::kPlotWindowHelpContext);
    QTextBrowser* browser = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        browser =
            widget->objectName() == "HelpWindow" ? qobject_cast<QTextBrowser*>(widget) : browser;
    }
    QVERIFY(browser != nullptr);
    QCOMPARE(browser->source().fragment(),
             QStringLiteral("context-%1").arg(korvane::plotter::kPlotWindowHelpContext));
    const QString text = browser->toPlainText();
    const int topic = text.indexOf(QStringLiteral("The plot window (plot here)"));
    QVERIFY(topic >= 0);
    const QString body =
        text.mid(topic, text.indexOf(QStringLiteral("Start interact."), topic) - topic);
    for (const char* key :
         {"F1", "mouse wheel", "double click", "Shift+click", "arrow keys", "Home and End", "Alt+A",
          "Alt+E", "Space", "Delete", "Ctrl+Up", "Ctrl+C", "Ctrl+Shift+C", "middle button"}) {
        QVERIFY2(body.contains(QLatin1String(key)), key);
    }
    window->close();
}

KORVANE_QTEST_MAIN(PlotWindowReadoutTest)
#include "plot_window_readout_test.moc"
