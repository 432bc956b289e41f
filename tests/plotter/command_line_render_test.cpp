// The plotter from the command line, run as the built program without a display on rawfiles of
// real ngspice runs: its SVG and PNG are the plot window's picture, its CSV reads back to the
// file's values bit for bit, its --measure is the window's measurement table, a wrong command
// line or file ends with the right status and one line why, and a failed write keeps the file.
// What it leaves out it says: a file cut short, figures a span too long to measure lacks.
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

#include "gui/whole_line_tip.h"
#include "plotter/command_line_render.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/measurement_table.h"
#include "plotview/sample_budget.h"
#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotWindow;
using korvane::testing::TempFolder;
namespace fs = std::filesystem;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

// In milliseconds, and an upper bound: the waits that use it end as soon as their condition holds,
// so a generous value costs time only when something hangs.
constexpr int kTimeout = 120000;

// What one run of the program left behind. The output is kept as bytes because a PNG may come
// through it.
struct Ran {
    int status = -1;  // -1: it did not end normally
    QByteArray out;
    QByteArray err;
};

// The built program, with no display to be had: no DISPLAY, no WAYLAND_DISPLAY, no platform.
Ran wendrak(const QStringList& arguments, const std::function<void()>& inChild = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: a value such as "offscreen" inherited from the test run
    // would give the child a platform without any display, and the check for "no display" would
    // fail.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    if (inChild) {
        // Has to be set before start(): the function runs in the child between fork and exec, so
        // what it changes, such as a resource limit, does not touch the test itself.
        process.setChildProcessModifier(inChild);
    }
    // The macro and the name are joined as adjacent literals, so KORVANE_PROGRAM_DIR must end with
    // a separator.
    process.start(QStringLiteral(KORVANE_PROGRAM_DIR "wendrak"), arguments);
    Ran ran;
    // A program that does not start, one that runs past the timeout and one that crashes all leave
    // the status at -1, which no expected status equals.
    if (process.waitForFinished(kTimeout) && process.exitStatus() == QProcess::NormalExit) {
        ran.status = process.exitCode();
    }
    // QProcess collects both channels while it waits, so a large CSV or picture does not block the
    // child on a full pipe.
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Read in binary, as pictures and rawfiles are compared byte by byte. A file that cannot be opened
// gives an empty string, so equality alone does not show that something was written.
std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Rows of the chosen variables of a plot as the reader hands them (complex: re, im of each).
std::vector<std::vector<double>> pointsOf(const fs::path& raw,
                                          const std::vector<std::string>& names) {
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot plot = file.plot(0);
    std::vector<std::size_t> chosen;
    for (const std::string& name : names) {
        chosen.push_back(plot.find(name));
    }
    // Doubles in one row: the number of vectors times the doubles in a value. For frequency and
    // v(out) of the complex AC plot that is 2 * 2 = 4: re, im, re, im.
    const std::size_t width = chosen.size() * plot.valueWidth();
    std::vector<std::vector<double>> rows;
    // The reader may hand over the points in several blocks, each with its rows one after another.
    // Row p of a block starts at p * width, and appending keeps the file's order across blocks.
    file.read(plot, chosen, [&](const double* values, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p) {
            rows.emplace_back(values + p * width, values + (p + 1) * width);
        }
    });
    return rows;
}

// A count in threes, "114,192", as the command line writes counts on standard error.
std::string inThrees(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Works from the right so that the positions still to come stay valid: "1234567" becomes
    // "1234,567" at 4 and "1,234,567" at 1. Stopping at 0 avoids a leading comma for "114192". The
    // index is signed because a count of one or two digits starts below 0.
    for (int end = static_cast<int>(digits.size()) - 3; end > 0; end -= 3) {
        digits.insert(static_cast<std::size_t>(end), ",");
    }
    return digits;
}

// The plotter's rendering run in this process, where its memory budget can be lowered.
struct Rendered {
    // The sample budget belongs to a process, so lowering it here would have no effect on a
    // program started by wendrak().
    int status = -1;
    std::string out;
    std::string err;
};

// The rawfile is passed beside the arguments, not among them. A command line that does not parse
// gives status 2, as the program does, and leaves both texts empty.
Rendered renderHere(const std::vector<std::string>& arguments, const fs::path& raw) {
    const auto parsed = korvane::plotter::parseCommandLine(arguments);
    std::ostringstream out;
    std::ostringstream err;
    Rendered rendered;
    rendered.status = parsed.error.empty() ? korvane::plotter::renderFromCommandLine(
                                                 parsed.options, raw.string(), out, err)
                                           : 2;
    rendered.out = out.str();
    rendered.err = err.str();
    return rendered;
}

// A memory budget so small that a long transient is read from its file and keeps few pages.
class SmallBudget {
  public:
    // The old values are read in the initializer list, before the body changes them. The new total
    // is 262,144 bytes in pages of 65,536, so four pages fit. The long transient needs 120,009 * 4
    // * 8 = 3,840,288 bytes as doubles, far more than that.
    SmallBudget()
        : total_(plotview::SampleBudget::process().total()),
          pageBytes_(plotview::SampleBudget::process().pageBytes()) {
        plotview::SampleBudget::process().setTotal(256 << 10);
        plotview::SampleBudget::process().setPageBytes(64 << 10);
    }
    // Restores the budget even where a failed QVERIFY returns from the test early, so later tests
    // in this process run with the usual one.
    ~SmallBudget() {
        plotview::SampleBudget::process().setTotal(total_);
        plotview::SampleBudget::process().setPageBytes(pageBytes_);
    }
    // A copy would put the old values back a second time, at the end of its own life.
    SmallBudget(const SmallBudget&) = delete;
    SmallBudget& operator=(const SmallBudget&) = delete;

  private:
    std::size_t total_;
    std::size_t pageBytes_;
};

// The cells of the table's line for `trace`, "trace" first, as --measure writes them.
std::vector<std::string> tableLine(const std::string& table, const std::string& trace) {
    // The first cell is compared whole, so "v(out)" does not match the line of "v(out) · plot 1".
    // With no such line the result is empty, which callers notice by its size or through at().
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');) {
            cells.push_back(cell);
        }
        if (!cells.empty() && cells.front() == trace) {
            return cells;
        }
    }
    return {};
}

// Finds the field by its object name; the window must have a QLineEdit called "Status".
QString statusOf(const PlotWindow& window) {
    return window.findChild<QLineEdit*>("Status")->text();
}

// Goes by the accessible name, the one a screen reader announces. Returns nullptr when no field
// has it, which type() does not expect.
QLineEdit* fieldNamed(const PlotWindow& window, const QString& accessibleName) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == accessibleName) {
            return edit;
        }
    }
    return nullptr;
}

// Enters text as a user would. Selecting everything first makes the keys replace the old content,
// and Return confirms the entry.
void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A window on the vectors of a plot (plots together where given), its read and theirs done.
std::unique_ptr<PlotWindow> openWindow(const fs::path& raw, const std::vector<std::string>& names,
                                       std::vector<std::size_t> together = {}) {
    // Opened here just to turn names into the variable indexes that the request wants; this
    // Rawfile is gone once the statement ends.
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    std::vector<std::size_t> variables;
    for (const std::string& name : names) {
        variables.push_back(plot.find(name));
    }
    // The window counts the plots it shows besides its own, so {0, 1, 2, 3} gives 3. An empty list
    // is handled apart because size() - 1 would wrap around, and the count is taken before
    // `together` is moved into the request.
    const std::size_t others = together.empty() ? 0 : together.size() - 1;
    auto window = std::make_unique<PlotWindow>(
        korvane::plotter::PlotRequest{raw.string(), 0, variables, std::move(together)});
    // The unique_ptr owns the window. If closing also deleted it, it would be deleted twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // qWaitFor keeps the event loop running, which the reading needs to finish. With plots
    // together, the window's own read being done is not enough: the others must have arrived too.
    if (!QTest::qWaitFor(
            [&] {
                return !window->reading() && window->view() != nullptr && !window->comparing() &&
                       window->plotsTogether() == others;
            },
            kTimeout)) {
        // A timeout is reported as a null pointer, which the callers turn into a test failure.
        return nullptr;
    }
    return window;
}

// A loop that appends a run for each of four resistors to one rawfile, as ngspice's control
// language writes it: four plots of one kind.
bool writeSweep(const fs::path& raw) {
    const fs::path deck = raw.parent_path() / "sweep.cir";
    // The stream is a temporary, so the deck is closed and complete before ngspice starts. With 1
    // µF the four resistors give time constants of 0.5, 1, 2 and 4 ms, so the curves differ and
    // plots drawn in the wrong order would show. "set appendwrite" makes each write add a plot
    // instead of replacing the file.
    std::ofstream(deck) << "RC sweep\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\n"
                           "C1 out 0 1u\n.control\nset appendwrite\n"
                           "foreach rv 500 1k 2k 4k\n  alter r1 $rv\n  tran 10u 3m\n"
                           "  write "
                        << raw.string() << " v(out)\nend\n.endc\n.end\n";
    QProcess ngspice;
    ngspice.setWorkingDirectory(QString::fromStdString(raw.parent_path().string()));
    ngspice.start(QStringLiteral("ngspice"),
                  {QStringLiteral("-b"), QString::fromStdString(deck.string())});
    // ngspice's status after a control block in batch mode says nothing: the plots do.
    return ngspice.waitForFinished(kTimeout) && rawfile::Rawfile(raw.string()).plots().size() == 4;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and also usable for NaN, which == never
// finds equal to itself.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What the user does in a window, and the same on the command line.
struct Shape {
    bool ac = false;                   // the band-pass's AC plot, else the RC step
    std::vector<std::string> vectors;  // empty: every vector
    std::vector<std::string> expressions;
    std::string x;  // empty: the scale
    std::string from;
    std::string to;
    // The number that the text in `from` stands for, as "1.5 ms" and 1.5e-3. The command line gets
    // the text and the window gets the number, so the two must agree for the comparison to mean
    // anything. The same holds for `to`.
    double fromValue = 0;
    double toValue = 0;
};

// Gives only what shapes the plot; the caller appends the output option and the rawfile.
QStringList argumentsOf(const Shape& shape) {
    QStringList arguments;
    for (const std::string& vector : shape.vectors) {
        arguments << QStringLiteral("--vector") << q(vector);
    }
    for (const std::string& expression : shape.expressions) {
        arguments << QStringLiteral("--expression") << q(expression);
    }
    if (!shape.x.empty()) {
        arguments << QStringLiteral("--x") << q(shape.x);
    }
    // `from` decides for both ends: when it is empty, `to` is not passed either.
    if (!shape.from.empty()) {
        arguments << QStringLiteral("--from") << q(shape.from) << QStringLiteral("--to")
                  << q(shape.to);
    }
    return arguments;
}

}  // namespace

// Qt Test runs the slots on one object, initTestCase() first, so the simulations are run once and
// shared. The tests only read these rawfiles and write under other names in folder_, which keeps
// them independent of each other.
class CommandLineRenderTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void theSvgIsTheWindowsPicture();
    void thePngIsTheWindowsPictureOnStandardOutput();
    void theCsvReadsBackToTheFilesValues();
    void measureIsTheWindowsTable();
    void wrongCommandLinesAndFiles();
    void aFailedWriteKeepsTheFile();
    void helpListsTheOptionsWithoutADisplay();
    void aFileCutShortIsReadWithAWarning();
    void measureSaysWhyFiguresAreLeftOut();
    void measureTakesTheViewsCursors();
    void plotTakesANumberOrAGroup();
    void aGroupOfPlotsIsDrawnTogether();

  private:
    fs::path rawOf(const Shape& shape) const { return shape.ac ? ac_ : rc_; }
    // A window on the plot shaped as `shape` says, its chart at this size.
    std::unique_ptr<PlotWindow> windowFor(const Shape& shape, QSize size);

    TempFolder folder_;
    fs::path rc_;
    fs::path ac_;
    // A sine into an RC, 120 ms in steps of 1 µs: 120 009 points of four vectors.
    fs::path long_;
    // The run of long_ once more in text form, where a point takes several lines instead of a
    // fixed number of bytes.
    fs::path longAscii_;
    fs::path sweep_;
};

void CommandLineRenderTest::initTestCase() {
    rc_ = folder_.path() / "rc.raw";
    ac_ = folder_.path() / "bandpass.raw";
    const fs::path examples = KORVANE_PROGRAM_DIR "examples";
    // A check that fails in initTestCase() makes Qt Test skip the other tests, so they need not
    // ask whether their rawfiles exist.
    QCOMPARE(korvane::testing::runBatch(examples / "rc_lowpass.cir", rc_,
                                        korvane::testing::RawForm::Binary),
             0);
    QCOMPARE(korvane::testing::runBatch(examples / "bandpass_ac.cir", ac_,
                                        korvane::testing::RawForm::Binary),
             0);
    const fs::path deck = folder_.path() / "long.cir";
    // The last figure of .tran caps the simulator's step at 1 µs. Without it ngspice could take
    // longer steps, and the file might be too small for the tests that need a long one.
    std::ofstream(deck) << "long transient\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n"
                           ".tran 1u 120m 0 1u\n.end\n";
    long_ = folder_.path() / "long.raw";
    longAscii_ = folder_.path() / "long_ascii.raw";
    QCOMPARE(korvane::testing::runBatch(deck, long_, korvane::testing::RawForm::Binary), 0);
    QCOMPARE(korvane::testing::runBatch(deck, longAscii_, korvane::testing::RawForm::Ascii), 0);
    sweep_ = folder_.path() / "sweep.raw";
    QVERIFY(writeSweep(sweep_));
}

// Does in a window, step by step, what argumentsOf() asks of the command line, so that the two
// results can be compared. Returns nullptr if a step does not finish in time.
std::unique_ptr<PlotWindow> CommandLineRenderTest::windowFor(const Shape& shape, QSize size) {
    const fs::path raw = rawOf(shape);
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    std::vector<std::size_t> variables;
    // Runs only when no vector is named. It begins at 1 because variable 0 is the scale, time or
    // frequency, which belongs on the x axis.
    for (std::size_t v = 1; shape.vectors.empty() && v < plot.variables.size(); ++v) {
        variables.push_back(v);
    }
    for (const std::string& name : shape.vectors) {
        variables.push_back(plot.find(name));
    }
    auto window =
        std::make_unique<PlotWindow>(korvane::plotter::PlotRequest{raw.string(), 0, variables});
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // Asked again after each step below, since a step may start another read.
    const auto ready = [&window] { return !window->reading() && window->view() != nullptr; };
    if (!QTest::qWaitFor(ready, kTimeout)) {
        return nullptr;
    }
    if (!shape.x.empty()) {
        window->chooseXVariable(plot.find(shape.x));
        // Having no read under way is not enough, as it may not have begun yet; the view must also
        // show that it took the new x vector.
        if (!QTest::qWaitFor([&] { return ready() && window->view()->xVector().has_value(); },
                             kTimeout)) {
            return nullptr;
        }
    }
    // One at a time, each waited for until its vector exists, so the traces are added in the order
    // the command line gives them.
    for (const std::string& expression : shape.expressions) {
        window->addExpression(q(expression));
        if (!QTest::qWaitFor(
                [&] { return ready() && window->data()->vectorNamed(expression).has_value(); },
                kTimeout)) {
            return nullptr;
        }
    }
    plotview::PlotView& view = *window->view();
    if (!shape.from.empty()) {
        // The range is given in the axis's own coordinates, hence toAxis(); on the AC plot the
        // axis is logarithmic. It is set last, when no read is pending.
        view.showRange(view.toAxis(shape.fromValue), view.toAxis(shape.toValue));
    }
    // Sizes the chart itself and not the window around it, since the picture has the chart's size.
    window->canvas()->resize(size);
    return window;
}

void CommandLineRenderTest::theSvgIsTheWindowsPicture() {
    struct Case {
        const char* name;
        Shape shape;
        std::vector<std::string> titles;  // of the paths drawn
        std::vector<std::string> ends;    // the tick labels at the range's ends
    };
    // Chosen to differ in how the picture comes about. The range typed as "1.5 ms" and "4e-3" must
    // still be labelled "1.5m" and "4m", so the labels come from the values and not from the text.
    // On the AC plot the complex v(out) draws two paths, in dB and in degrees, while db(v(out)) is
    // real and draws one.
    const Case cases[] = {
        {"one vector over a range",
         {false, {"v(out)"}, {}, "", "1m", "3m", 1e-3, 3e-3},
         {"v(out)"},
         {"1m", "3m"}},
        {"every vector, the range in another form",
         {false, {}, {}, "", "1.5 ms", "4e-3", 1.5e-3, 4e-3},
         {"v(in)", "v(out)", "i(v1)"},
         {"1.5m", "4m"}},
        {"an expression reading a vector not drawn",
         {false, {"v(out)"}, {"v(in)*i(v1)"}, "", "", "", 0, 0},
         {"v(out)", "v(in)*i(v1)"},
         {}},
        {"another vector on the x axis",
         {false, {"i(v1)"}, {}, "v(out)", "", "", 0, 0},
         {"i(v1)"},
         {}},
        {"a logarithmic axis",
         {true, {"v(out)"}, {"db(v(out))"}, "", "1k", "100k", 1e3, 1e5},
         {"v(out) [dB]", "v(out) [\u00b0]", "db(v(out))"},
         {"1k", "100k"}},
    };
    for (const Case& c : cases) {
        // Both names are used again by each case. The status is checked before the file is read,
        // so a run that failed is not judged by the picture of the case before.
        const fs::path ours = folder_.path() / "ours.svg";
        const fs::path theirs = folder_.path() / "window.svg";
        const Ran ran = wendrak(argumentsOf(c.shape) << QStringLiteral("--svg") << q(ours.string())
                                                     << q(rawOf(c.shape).string()));
        QVERIFY2(ran.status == 0, qPrintable(QString::fromLatin1(c.name) + ": " + ran.err));
        QVERIFY2(ran.err.isEmpty(), c.name);
        auto window = windowFor(c.shape, QSize(820, 600));
        QVERIFY2(window, c.name);
        // A layout could have changed the size again. Checked here, because otherwise it would
        // show merely as two pictures that differ. No --size was given, so 820 by 600 is also what
        // the program takes by default.
        QCOMPARE(window->canvas()->size(), QSize(820, 600));
        QVERIFY2(window->save(q(theirs.string())), c.name);
        const std::string svg = contentOf(ours);
        QVERIFY2(svg == contentOf(theirs), c.name);
        for (const std::string& title : c.titles) {
            // Two equal pictures could both be empty, so the expected curves are looked for as
            // well. The closing tags tie the title to a path.
            QVERIFY2(svg.find("<title>" + title + "</title></path>") != std::string::npos,
                     qPrintable(QString::fromLatin1(c.name) + ": no path " + q(title)));
        }
        for (const std::string& end : c.ends) {
            // The characters before the label make it match whole: "1m" is not found inside "11m".
            QVERIFY2(svg.find("\">" + end + "</text>") != std::string::npos,
                     qPrintable(QString::fromLatin1(c.name) + ": no tick " + q(end)));
        }
    }
}

void CommandLineRenderTest::thePngIsTheWindowsPictureOnStandardOutput() {
    // The range begins at 0.5 ms and the size is not the usual one, so a picture that ignored
    // either option would not match.
    const Shape shape{false, {"v(out)", "i(v1)"}, {}, "", "0.5m", "2m", 0.5e-3, 2e-3};
    const Ran ran =
        wendrak(argumentsOf(shape) << QStringLiteral("--png") << QStringLiteral("-")
                                   << QStringLiteral("--size=400x300") << q(rc_.string()));
    QCOMPARE(ran.status, 0);
    QVERIFY2(ran.err.isEmpty(), ran.err.constData());
    // Standard output must hold the picture and nothing else; a stray message there would spoil
    // the data.
    const QImage ours = QImage::fromData(ran.out, "PNG");
    QCOMPARE(ours.size(), QSize(400, 300));
    auto window = windowFor(shape, QSize(400, 300));
    QVERIFY(window);
    const fs::path theirs = folder_.path() / "window.png";
    QVERIFY(window->save(q(theirs.string())));
    QVERIFY(ours == QImage(q(theirs.string()), "PNG"));
    // One painter and one encoder: the very bytes the window saves.
    QVERIFY(ran.out.toStdString() == contentOf(theirs));
}

void CommandLineRenderTest::theCsvReadsBackToTheFilesValues() {
    struct Case {
        const char* name;
        bool ac;
        QStringList arguments;
        std::vector<std::string> header;
        std::vector<std::string> names;  // read from the file for the columns, in order
        double from;
        double to;
        // A column after the file's: twice the first vector's (real) value.
        bool doubled;
    };
    // `names` are read from the file while `header` is what the CSV must print, and they differ
    // for complex values. v(out) becomes two columns, re and im, but the frequency keeps its real
    // part alone. The infinite bounds let each point through.
    const Case cases[] = {
        {"vectors and an expression over a range",
         false,
         {"--vector", "v(out)", "--vector", "i(v1)", "--expression", "v(out)*2", "--from", "1m",
          "--to", "3m"},
         {"time", "v(out)", "i(v1)", "v(out)*2"},
         {"time", "v(out)", "i(v1)"},
         1e-3,
         3e-3,
         true},
        {"every vector, every point",
         false,
         {},
         {"time", "v(in)", "v(out)", "i(v1)"},
         {"time", "v(in)", "v(out)", "i(v1)"},
         -INFINITY,
         INFINITY,
         false},
        {"complex values as two columns",
         true,
         {"--vector", "v(out)", "--from", "1k", "--to", "100k"},
         {"frequency", "v(out) re", "v(out) im"},
         {"frequency", "v(out)"},
         1e3,
         1e5,
         false},
    };
    for (const Case& c : cases) {
        const fs::path raw = c.ac ? ac_ : rc_;
        const Ran ran = wendrak(QStringList(c.arguments) << QStringLiteral("--csv")
                                                         << QStringLiteral("-") << q(raw.string()));
        QVERIFY2(ran.status == 0, qPrintable(QString::fromLatin1(c.name) + ": " + ran.err));
        std::istringstream lines(ran.out.toStdString());
        std::string line;
        std::getline(lines, line);
        std::vector<std::string> header;
        std::istringstream names(line);
        for (std::string name; std::getline(names, name, ',');) {
            header.push_back(name);
        }
        QVERIFY2(header == c.header, qPrintable(QString::fromLatin1(c.name) + ": " + q(line)));

        // Each point of the file in the range, in order; the complex scale's real part.
        std::vector<std::vector<double>> expected;
        // The expected rows come from the reader directly, so the CSV is not checked against
        // itself.
        for (const std::vector<double>& row : pointsOf(raw, c.names)) {
            // Both ends belong to the range: a point exactly at --from or --to is expected in the
            // CSV.
            if (row.front() < c.from || row.front() > c.to) {
                continue;
            }
            std::vector<double> values{row.front()};
            // Skips the scale, which takes two doubles in a complex plot: {f, 0, re, im} becomes
            // {f, re, im}. A real row {t, a, b} stays {t, a, b}.
            values.insert(values.end(), row.begin() + (c.ac ? 2 : 1), row.end());
            if (c.doubled) {
                // values[1] is the first vector after the scale. Doubling is exact in binary
                // floating point, so this column can be compared bit for bit too.
                values.push_back(2 * values[1]);
            }
            expected.push_back(values);
        }
        // Without this a range that matched nothing would pass with an empty CSV.
        QVERIFY2(expected.size() > 10, c.name);
        std::size_t point = 0;
        for (; std::getline(lines, line); ++point) {
            // Stops at a line too many before it is used as an index; lines too few show in the
            // count after the loop.
            QVERIFY2(point < expected.size(), c.name);
            std::vector<double> read;
            const char* at = line.c_str();
            // strtod leaves `end` at the first character it did not use. For "1,2" it reads 1,
            // stops at the comma, goes on one past it, reads 2 and ends at the terminator.
            // Anything else after a number fails the line.
            for (char* end = nullptr;; at = end + 1) {
                read.push_back(std::strtod(at, &end));
                if (*end != ',') {
                    QVERIFY2(*end == '\0', qPrintable(q(line)));
                    break;
                }
            }
            QVERIFY2(read.size() == expected[point].size(), qPrintable(q(line)));
            for (std::size_t column = 0; column < read.size(); ++column) {
                // Compared by bits because the CSV is to lose nothing; a double may need 17
                // significant digits to come back unchanged, and fewer would fail here.
                QVERIFY2(sameBits(read[column], expected[point][column]),
                         qPrintable(QString::fromLatin1(c.name) + ": " + q(line)));
            }
        }
        QCOMPARE(point, expected.size());
    }

    // A file holds what standard output shows.
    const fs::path csv = folder_.path() / "values.csv";
    const Ran toFile = wendrak({"--csv", q(csv.string()), q(rc_.string())});
    const Ran toOutput = wendrak({"--csv", "-", q(rc_.string())});
    QCOMPARE(toFile.status, 0);
    // With a file as the target, nothing goes to standard output, so scripts can tell the two
    // apart.
    QVERIFY(toFile.out.isEmpty());
    QCOMPARE(QByteArray::fromStdString(contentOf(csv)), toOutput.out);
}

void CommandLineRenderTest::measureIsTheWindowsTable() {
    const Shape shapes[] = {
        {false, {"v(out)", "i(v1)"}, {}, "", "1m", "3m", 1e-3, 3e-3},
        {true, {"v(out)"}, {}, "", "1k", "100k", 1e3, 1e5},
    };
    for (const Shape& shape : shapes) {
        const Ran ran =
            wendrak(argumentsOf(shape) << QStringLiteral("--measure") << q(rawOf(shape).string()));
        QVERIFY2(ran.status == 0, ran.err.constData());
        auto window = windowFor(shape, QSize(820, 600));
        QVERIFY(window);
        plotview::PlotView& view = *window->view();
        // With --measure the range given stands for the two cursors, so the window's are put at
        // its ends. They take plain x values, also on the logarithmic axis, unlike showRange(),
        // which wants the axis's coordinates.
        view.setCursorX(shape.fromValue);
        view.setSecondCursorX(shape.toValue);
        const std::string table =
            plotview::measurementTsv(plotview::measurementTable(*window->data(), view));
        QCOMPARE(ran.out.toStdString(), table);
        // Something was measured: a row per vector and one of Δx.
        QVERIFY(std::count(table.begin(), table.end(), '\n') >= 3);
    }
}

void CommandLineRenderTest::wrongCommandLinesAndFiles() {
    struct Case {
        const char* name;
        QStringList arguments;  // "RAW": the RC step's rawfile, "AC": the band-pass's
        int status;
        const char* said;  // part of the line on standard error
    };
    // Status 2 answers a command line that is wrong in itself or names an unknown vector; 1
    // answers a file that cannot be read, or a plot that is not there or cannot be drawn as asked.
    // "1m" and "1e-3" are one value in two spellings, so that range is empty. In "v(out) * (2" the
    // parenthesis is expected at 12, one past the 11 characters of the text, so positions count
    // from 1.
    const Case cases[] = {
        {"unknown option", {"--bogus", "RAW"}, 2, "unknown option --bogus"},
        {"missing value", {"RAW", "--svg"}, 2, "--svg needs a file"},
        {"an option for a file", {"--png", "--csv", "OUT", "RAW"}, 2, "--png needs a file"},
        {"empty file name", {"--csv=", "RAW"}, 2, "--csv needs a file"},
        {"bad number", {"--svg", "OUT", "--from", "abc", "RAW"}, 2, "--from needs a number"},
        {"empty range", {"--svg", "OUT", "--from", "1m", "--to", "1e-3", "RAW"}, 2, "no range"},
        {"--from after --to",
         {"--svg", "OUT", "--to", "1m", "--from", "3 ms", "RAW"},
         2,
         "--from 3 ms lies after --to 1m"},
        {"the values of a group",
         {"--csv", "OUT", "--plot", "1-4", "RAW"},
         2,
         "--csv writes the values of one plot, not of --plot 1-4"},
        {"bad size", {"--png", "OUT", "--size", "820", "RAW"}, 2, "--size needs a size"},
        {"plot 0", {"--csv", "OUT", "--plot", "0", "RAW"}, 2, "--plot needs a plot number"},
        {"bad expression",
         {"--csv", "OUT", "--expression", "v(out) * (2", "RAW"},
         2,
         "')' expected at 12"},
        {"nothing to write", {"--vector", "v(out)", "RAW"}, 2, "--vector needs --svg"},
        {"two outputs on standard output", {"--svg", "-", "--measure", "RAW"}, 2, "only one"},
        {"no rawfile", {"--svg", "OUT"}, 2, "RAWFILE to read is missing"},
        {"two rawfiles", {"--svg", "OUT", "RAW", "AC"}, 2, "one RAWFILE only"},
        {"missing file", {"--svg", "OUT", "MISSING"}, 1, "missing.raw: cannot open"},
        {"unknown vector",
         {"--svg", "OUT", "--vector", "v(outt)", "RAW"},
         2,
         "rc.raw: no vector v(outt) in plot 1"},
        {"unknown vector to measure",
         {"--measure", "--vector", "v(out)", "--vector", "v(outt)", "RAW"},
         2,
         "rc.raw: no vector v(outt) in plot 1"},
        {"unknown x vector",
         {"--csv", "OUT", "--x", "v(nowhere)", "RAW"},
         2,
         "rc.raw: no vector v(nowhere) in plot 1"},
        {"plot out of range",
         {"--csv", "OUT", "--plot", "2", "RAW"},
         1,
         "rc.raw: there is no plot 2, only 1"},
        {"an expression's unknown vector",
         {"--csv", "OUT", "--expression", "2*v(zz)", "RAW"},
         2,
         "rc.raw: 2*v(zz): no vector v(zz) in plot 1"},
        {"x against a complex plot",
         {"--svg", "OUT", "--x", "v(out)", "AC"},
         1,
         "bandpass.raw: plot 1 is complex"},
        {"a log axis below 0",
         {"--svg", "OUT", "--from", "-1", "--to", "1k", "AC"},
         1,
         "logarithmic x axis"},
    };
    // One path for all the cases: no case may create it, and the check at the end of each names
    // the one that did.
    const fs::path out = folder_.path() / "never.out";
    for (const Case& c : cases) {
        QStringList arguments;
        for (const QString& argument : c.arguments) {
            // The paths exist only at run time, so the table uses words in their place. A word is
            // replaced only when it is the whole argument; anything else passes through as it
            // stands.
            arguments << (argument == QStringLiteral("RAW")   ? q(rc_.string())
                          : argument == QStringLiteral("AC")  ? q(ac_.string())
                          : argument == QStringLiteral("OUT") ? q(out.string())
                          : argument == QStringLiteral("MISSING")
                              ? q((folder_.path() / "missing.raw").string())
                              : argument);
        }
        const Ran ran = wendrak(arguments);
        const QString name = QString::fromLatin1(c.name);
        QVERIFY2(ran.status == c.status,
                 qPrintable(name + ": status " + QString::number(ran.status) + ", " + ran.err));
        // One line and no more, led by the program's name, so that the message can be told from
        // others in a script's output.
        QVERIFY2(
            ran.err.startsWith("wendrak: ") && ran.err.endsWith('\n') && ran.err.count('\n') == 1,
            qPrintable(name + ": " + ran.err));
        QVERIFY2(ran.err.contains(c.said), qPrintable(name + ": " + ran.err));
        QVERIFY2(ran.out.isEmpty(), qPrintable(name));
        QVERIFY2(!fs::exists(out), qPrintable(name));
    }
}

void CommandLineRenderTest::aFailedWriteKeepsTheFile() {
    // A folder of its own, so that counting its entries at the end sees nothing but what this run
    // left.
    TempFolder folder;
    const fs::path kept = folder.path() / "kept.csv";
    std::ofstream(kept) << "old\n";
    // A full disk for any user, root too: a file-size limit smaller than the CSV.
    const Ran ran = wendrak({"--csv", q(kept.string()), q(rc_.string())}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is 1024 bytes, less than the CSV needs. With SIGXFSZ ignored, which lasts
        // through exec, a write beyond it fails with an error that the program can report.
        // Otherwise the signal would end the program, and the status would be -1.
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(ran.status, 1);
    QVERIFY2(ran.err.startsWith("wendrak: " + QByteArray::fromStdString(kept.string()) + ": ") &&
                 ran.err.count('\n') == 1,
             ran.err.constData());
    // The old content must be whole, so the new values may not be written over it before they are
    // complete.
    QCOMPARE(contentOf(kept), std::string("old\n"));
    // Nothing is left beside it either.
    QCOMPARE(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

void CommandLineRenderTest::helpListsTheOptionsWithoutADisplay() {
    // Help is given although "--svg -" asks for a picture and there is no rawfile, so --help comes
    // before the check for these.
    const Ran help = wendrak({"--svg", "-", "--help"});
    QCOMPARE(help.status, 0);
    for (const char* option : {"--plot N", "--vector NAME", "--expression EXPR", "--x NAME",
                               "--from X, --to X", "--svg FILE", "--png FILE", "--size WxH",
                               "--csv FILE", "--measure", "--help", "--version"}) {
        QVERIFY2(help.out.contains(option), option);
    }
    const Ran version = wendrak({"--version"});
    QCOMPARE(version.status, 0);
    QVERIFY(version.out.startsWith("wendrak "));
    // Without an output to write, the window still needs a display.
    const Ran window = wendrak({q(rc_.string())});
    // This works only because wendrak() takes the display variables out of the environment; on a
    // desktop the window would otherwise open and the run would last until the timeout.
    QCOMPARE(window.status, 1);
    QVERIFY2(window.err.contains("no display"), window.err.constData());
}

void CommandLineRenderTest::aFileCutShortIsReadWithAWarning() {
    struct Case {
        const char* name;
        fs::path full;
        bool ascii;
    };
    // The two forms are cut in different ways: a binary point has a fixed size, while a text point
    // has to be searched for.
    const Case cases[] = {{"binary", long_, false}, {"ASCII", longAscii_, true}};
    for (const Case& c : cases) {
        const korvane::testing::WrittenHeader header = korvane::testing::readWrittenHeader(c.full);
        const std::string content = contentOf(c.full);
        // Cut in the middle of a point, as `head -c` cuts a file: the points before it stay.
        const std::uint64_t kept = static_cast<std::uint64_t>(header.points) * 2 / 5;
        std::size_t cutAt = 0;
        if (c.ascii) {
            // A point's line begins with its number; its values follow on lines of their own.
            const std::string begins = "\n" + std::to_string(kept) + "\t";
            // Points are numbered from 0, so the one numbered `kept` is the first not held whole.
            // The search starts one character before the end of the header, whose last newline
            // could be the one sought. The newline and the tab keep the number from matching
            // inside another one, and 5 more characters end the file within the point's first
            // value.
            cutAt = content.find(begins, header.size - 1) + begins.size() + 5;
        } else {
            const std::size_t pointBytes = header.names.size() * sizeof(double);
            // With four vectors a point takes 4 * 8 = 32 bytes, so the cut falls 16 bytes into the
            // point after the last whole one.
            cutAt = header.size + kept * pointBytes + pointBytes / 2;
        }
        QVERIFY2(cutAt < content.size(), c.name);
        const TempFolder caseFolder;
        const fs::path cut = caseFolder.path() / "cut.raw";
        std::ofstream(cut, std::ios::binary) << content.substr(0, cutAt);
        // The counts are grouped in threes. Of 120,009 points two fifths are kept, rounded down:
        // 48,003.
        const QByteArray warning = QByteArray::fromStdString(
            "wendrak: " + cut.string() + " holds " + inThrees(kept) + " of " +
            inThrees(static_cast<std::uint64_t>(header.points)) + " points\n");
        const QString name = QString::fromLatin1(c.name);

        // Measured over what it holds as the whole file is, with the warning.
        const QStringList measure{"--measure", "--vector", "v(out)", "--from", "1m", "--to", "3m"};
        const Ran ofCut = wendrak(QStringList(measure) << q(cut.string()));
        const Ran ofFull = wendrak(QStringList(measure) << q(c.full.string()));
        QVERIFY2(ofCut.status == 0, qPrintable(name + ": " + ofCut.err));
        QCOMPARE(ofCut.err, warning);
        QVERIFY2(ofFull.err.isEmpty(), qPrintable(name + ": " + ofFull.err));
        // The tables can be equal because the span measured ends at 3 ms, while 48,003 points in
        // steps of about 1 µs reach to some 48 ms. A span beyond the cut would measure
        // differently.
        QVERIFY2(ofCut.out == ofFull.out && !ofCut.out.isEmpty(), qPrintable(name));

        // Every point it holds, and no more.
        const Ran csv = wendrak({"--csv", "-", "--vector", "v(out)", q(cut.string())});
        QCOMPARE(csv.status, 0);
        QCOMPARE(csv.err, warning);
        // One line more than the points, for the header.
        QCOMPARE(static_cast<std::uint64_t>(csv.out.count('\n')), kept + 1);

        // The window says so in its status.
        auto window = openWindow(cut, {"v(out)"});
        QVERIFY2(window, c.name);
        QCOMPARE(window->data()->points(), kept);
        const QString said =
            QStringLiteral("the file holds %1 of %2 points")
                .arg(q(korvane::groupedCount(kept)),
                     q(korvane::groupedCount(static_cast<std::uint64_t>(header.points))));
        QVERIFY2(statusOf(*window).contains(said), qPrintable(name + ": " + statusOf(*window)));

        // The window has the file open for its samples, so it is closed before the file is
        // overwritten.
        window.reset();

        // Cut right after its header: nothing to draw, and so said.
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << content.substr(0, header.size);
        const Ran none = wendrak({"--measure", q(cut.string())});
        // A file without a single point is an error, unlike one cut short, which is measured with
        // a warning and status 0.
        QCOMPARE(none.status, 1);
        QCOMPARE(none.err,
                 QByteArray::fromStdString(
                     "wendrak: " + cut.string() + ": plot 1 holds no points of the " +
                     inThrees(static_cast<std::uint64_t>(header.points)) + " its header says\n"));
    }
}

void CommandLineRenderTest::measureSaysWhyFiguresAreLeftOut() {
    const std::vector<std::string> measure{"--measure", "--vector", "v(out)", "--from",
                                           "1m",        "--to",     "100m"};
    // Declared outside the block so that both outlast the small budget and can be compared once
    // the usual one is back.
    QString status;
    Rendered tooLong;
    {
        // Must come before the window is opened, because the budget decides how the samples are
        // held when they are read.
        const SmallBudget small;
        // The window, its cursors typed: the reason in its status, whole in its tooltip.
        auto window = openWindow(long_, {"v(out)"});
        QVERIFY(window);
        // Makes sure of the premise: with the samples in memory every figure could be worked out
        // and there would be no reason to show.
        QVERIFY(!window->data()->inMemory());
        type(fieldNamed(*window, QStringLiteral("Cursor A")), QStringLiteral("1m"));
        // From 1 ms to 100 ms are 99 ms, some 99,000 points at steps of 1 µs.
        type(fieldNamed(*window, QStringLiteral("Cursor B")), QStringLiteral("100m"));
        status = statusOf(*window);
        QVERIFY2(status.startsWith(QStringLiteral("A to B spans over ")), qPrintable(status));
        window->resize(window->minimumSizeHint().width(), window->height());
        QTRY_VERIFY(window->width() < 860);
        auto* field = window->findChild<QLineEdit*>("Status");
        // The tooltip matters only when the line does not fit, so the window is made narrow first
        // and the text is shown to be wider than its field.
        QVERIFY2(field->fontMetrics().horizontalAdvance(status) > field->width(),
                 qPrintable(QStringLiteral("%1 pixels wide").arg(field->width())));
        QVERIFY2(korvane::wholeLineTip(*field).startsWith(status),
                 qPrintable(korvane::wholeLineTip(*field)));
        // Run inside the block, under the same small budget as the window, so that both have the
        // same reason to give.
        tooLong = renderHere(measure, long_);
    }
    // Figures left out are no failure: the table is still written, with the reason on standard
    // error in the very words of the window's status.
    QCOMPARE(tooLong.status, 0);
    QCOMPARE(q(tooLong.err), QStringLiteral("wendrak: %1: %2\n").arg(q(long_.string()), status));

    // Held in memory, every figure is there and nothing is said.
    const Ran whole = wendrak(
        {"--measure", "--vector", "v(out)", "--from", "1m", "--to", "100m", q(long_.string())});
    QCOMPARE(whole.status, 0);
    QVERIFY2(whole.err.isEmpty(), whole.err.constData());
    const std::vector<std::string> short_ = tableLine(tooLong.out, "v(out)");
    const std::vector<std::string> full = tableLine(whole.out.toStdString(), "v(out)");
    const auto& columns = plotview::measurementColumns();
    // Both lines need a cell for each column, as the loop below uses one index for all three.
    QCOMPARE(short_.size(), columns.size());
    QCOMPARE(full.size(), columns.size());
    // The sine's extremes lie inside the span: the samples' own, in both.
    double lowest = INFINITY;
    double highest = -INFINITY;
    // The reference is taken straight from the file's samples, with both ends of the span
    // included, as the table's own min and max are under test.
    for (const std::vector<double>& row : pointsOf(long_, {"time", "v(out)"})) {
        if (row[0] >= 1e-3 && row[0] <= 100e-3) {
            lowest = std::min(lowest, row[1]);
            highest = std::max(highest, row[1]);
        }
    }
    // Starts at 1 because column 0 holds the trace's name. The en dash is the mark of a figure
    // left out. The full table may have none, while the short one must have it for the figures
    // that need the samples in between. Columns named in neither branch are checked in the full
    // table alone.
    for (std::size_t column = 1; column < columns.size(); ++column) {
        const std::string& named = columns[column];
        const QString which = q(named + ": " + short_[column] + " against " + full[column]);
        QVERIFY2(full[column] != "\u2013", qPrintable(which));
        if (named == "min" || named == "max") {
            QVERIFY2(short_[column] == full[column], qPrintable(which));
            // QCOMPARE allows doubles a small relative difference, so the printed figure may be
            // rounded in its last digits.
            QCOMPARE(std::strtod(short_[column].c_str(), nullptr),
                     named == "min" ? lowest : highest);
        } else if (named == "average" || named == "RMS" || named == "integral" ||
                   named.starts_with("rise") || named.starts_with("fall") || named == "frequency") {
            QVERIFY2(short_[column] == "\u2013", qPrintable(which));
        }
    }
}

void CommandLineRenderTest::measureTakesTheViewsCursors() {
    struct Case {
        const char* name;
        QString cursorA;
        QString cursorB;  // empty: none
        QStringList range;
        double a;  // where the table's cursors stand
        double b;
    };
    // The view shown runs from 0.5 ms to 4 ms, so with cursor A alone at 1.5 ms the table's B
    // stands at 4 ms. In the last case --from and --to win over both saved cursors, even though
    // 4.5 ms lies outside that view.
    const Case cases[] = {
        {"both cursors", "1m", "3m", {}, 1e-3, 3e-3},
        {"only A: B at the view's end", "1.5m", "", {}, 1.5e-3, 4e-3},
        {"a range given stands over them",
         "1m",
         "3m",
         {"--from", "2m", "--to", "4.5m"},
         2e-3,
         4.5e-3},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // A new window for each case, so that cursor B of the case before does not linger where
        // none is wanted.
        auto window = openWindow(rc_, {"v(out)", "i(v1)"});
        QVERIFY(window);
        window->view()->showRange(0.5e-3, 4e-3);
        type(fieldNamed(*window, QStringLiteral("Cursor A")), c.cursorA);
        if (!c.cursorB.isEmpty()) {
            type(fieldNamed(*window, QStringLiteral("Cursor B")), c.cursorB);
        }
        const fs::path view = folder_.path() / "cursors.view";
        QVERIFY(window->saveView(q(view.string())));
        const Ran ran = wendrak(QStringList{"--measure", "--view", q(view.string())}
                                << c.range << q(rc_.string()));
        QVERIFY2(ran.status == 0, qPrintable(name + ": " + ran.err));
        QVERIFY2(ran.err.isEmpty(), qPrintable(name + ": " + ran.err));
        plotview::PlotView& shown = *window->view();
        // Moved only after the view was saved: the file holds just the cursors that were typed,
        // and the program has to find the places expected here by itself.
        shown.setCursorX(c.a);
        shown.setSecondCursorX(c.b);
        const std::string table =
            plotview::measurementTsv(plotview::measurementTable(*window->data(), shown));
        QVERIFY2(ran.out.toStdString() == table, qPrintable(name + ":\n" + ran.out));
        // A check that does not rest on the window: for 1.5 ms and 4 ms the line of Δx must read
        // 2.5 ms, so cursors wrong in the same way on both sides would be noticed.
        QVERIFY2(std::abs(std::strtod(tableLine(table, "\u0394x").at(1).c_str(), nullptr) -
                          (c.b - c.a)) < 1e-12,
                 qPrintable(name));
    }
}

void CommandLineRenderTest::plotTakesANumberOrAGroup() {
    struct Case {
        std::string value;
        std::size_t plot;  // 0: refused
        std::vector<std::size_t> together;
    };
    // Plots count from 1 here. A group comes out in rising order with its lowest as the plot
    // itself: "5, 1-2" gives plot 1 and {1, 2, 5}. "2-2" is a single plot and no group. A plot
    // named twice is refused, also inside a range, as in "1-3,2". The huge ranges must be refused
    // without listing their members, and the longest number does not even fit 64 bits.
    const Case cases[] = {
        {"2", 2, {}},
        {"1-4", 1, {1, 2, 3, 4}},
        {"3\u20135", 3, {3, 4, 5}},
        {" 1 , 3 ", 1, {1, 3}},
        {"5, 1-2", 1, {1, 2, 5}},
        {"2-2", 2, {}},
        {"0", 0, {}},
        {"1-", 0, {}},
        {"-3", 0, {}},
        {"4-1", 0, {}},
        {"1,1", 0, {}},
        {"1-3,2", 0, {}},
        {"1,,2", 0, {}},
        {"1-9223372036854775807", 0, {}},
        {"2,1-9223372036854775807", 0, {}},
        {"1-99999999999999999999", 0, {}},
        {"1.5", 0, {}},
    };
    for (const Case& c : cases) {
        // Only the parser runs and no file is opened, so plot numbers may be used here that no
        // rawfile has.
        const auto parsed = korvane::plotter::parseCommandLine({"--plot", c.value, "--svg", "-"});
        if (c.plot == 0) {
            QVERIFY2(parsed.error.starts_with("--plot needs a plot number"), c.value.c_str());
            continue;
        }
        QVERIFY2(parsed.error.empty(), qPrintable(q(c.value + ": " + parsed.error)));
        QCOMPARE(parsed.options.plot, c.plot);
        QVERIFY2(parsed.options.together == c.together, c.value.c_str());
    }
}

void CommandLineRenderTest::aGroupOfPlotsIsDrawnTogether() {
    // The window's request counts plots from 0 while --plot counts from 1, so these four are "1-4"
    // below. The sweep's plots hold only v(out) besides the time, so the command line needs no
    // --vector to draw the same.
    auto window = openWindow(sweep_, {"v(out)"}, {0, 1, 2, 3});
    QVERIFY(window);
    window->canvas()->resize(820, 600);
    const fs::path theirs = folder_.path() / "together.svg";
    QVERIFY(window->save(q(theirs.string())));
    const std::string svg = contentOf(theirs);
    for (int plot = 1; plot <= 4; ++plot) {
        const std::string title = "v(out) \u00b7 plot " + std::to_string(plot);
        // Looked for in the window's own picture first, so that the comparisons below are made
        // with one known to show all four plots.
        QVERIFY2(svg.find("<title>" + title + "</title></path>") != std::string::npos,
                 title.c_str());
    }
    // The group as the chooser lists it, and as a list.
    for (const QString& group : {QStringLiteral("1-4"), QStringLiteral("1\u20134"),
                                 QStringLiteral("1, 2, 3, 4"), QStringLiteral("1,2,3-4")}) {
        const fs::path ours = folder_.path() / "ours.svg";
        const Ran ran = wendrak({"--svg", q(ours.string()), "--plot", group, q(sweep_.string())});
        QVERIFY2(ran.status == 0, qPrintable(group + ": " + ran.err));
        QVERIFY2(ran.err.isEmpty(), qPrintable(group + ": " + ran.err));
        // The spellings name one group, so the pictures must be the same to the byte.
        QVERIFY2(contentOf(ours) == svg, qPrintable(group));
    }
    // Measured together: a line for each plot, the window's values.
    const Ran measured =
        wendrak({"--measure", "--plot", "1-4", "--from", "1m", "--to", "2m", q(sweep_.string())});
    QVERIFY2(measured.status == 0, measured.err.constData());
    // Put where --from 1m and --to 2m place the cursors for the command line.
    window->view()->setCursorX(1e-3);
    window->view()->setSecondCursorX(2e-3);
    const std::string table =
        plotview::measurementTsv(plotview::measurementTable(*window->data(), *window->view()));
    QCOMPARE(measured.out.toStdString(), table);
    for (int plot = 1; plot <= 4; ++plot) {
        QVERIFY2(!tableLine(table, "v(out) \u00b7 plot " + std::to_string(plot)).empty(),
                 qPrintable(q(table)));
    }

    // What is no group, told in one line.
    struct Case {
        QString plots;
        int status;
        std::string said;
    };
    // "3-1" is refused by the parser with status 2, before the file matters. "1-3" and "2-5" are
    // well formed and fail with status 1, when the file's plots are known. Plots 1 to 3 all exist,
    // but the group that goes together is the whole sweep, so the message names 1–4 as what can be
    // asked for.
    const Case cases[] = {
        {"1-3", 1,
         "sweep.raw: plots 1\u20133 are not plots of one kind; it has plots 1\u20134 together: "
         "Transient Analysis (2 variables)"},
        {"1, 3", 1, "sweep.raw: plots 1, 3 are not plots of one kind"},
        {"2-5", 1, "sweep.raw: there is no plot 5, only 4"},
        {"3-1", 2, "--plot needs a plot number from 1 or a group such as 1-4, not \"3-1\""},
        {"1,1", 2, "--plot needs a plot number from 1 or a group"},
        {"1-", 2, "--plot needs a plot number from 1 or a group"},
    };
    const fs::path never = folder_.path() / "never.svg";
    for (const Case& c : cases) {
        const Ran ran =
            wendrak({"--svg", q(never.string()), "--plot", c.plots, q(sweep_.string())});
        QVERIFY2(ran.status == c.status,
                 qPrintable(c.plots + ": status " + QString::number(ran.status) + ", " + ran.err));
        QVERIFY2(ran.err.startsWith("wendrak: ") && ran.err.count('\n') == 1 &&
                     ran.err.contains(QByteArray::fromStdString(c.said)),
                 qPrintable(c.plots + ": " + ran.err));
        // A group that is refused must not leave an empty or half-written picture behind.
        QVERIFY(!fs::exists(never));
    }
}

// The class with Q_OBJECT is defined in this source and not in a header, so the output of moc has
// to be included below, after the class.
KORVANE_QTEST_MAIN(CommandLineRenderTest)
#include "command_line_render_test.moc"
