// The plot window on real rawfiles: files written as ngspice writes them, real ngspice runs,
// and hand-made files in the forms other simulators write.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plotter/main_form.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/number_text.h"
#include "plotview/plot_scene.h"
#include "rawfile/rawfile_reader.h"
#include "rawfile/rawfile_writer.h"
#include "shared/engineering_text.h"
#include "support/fixture_bytes.h"
#include "support/ngspice_batch.h"
#include "support/plotter_fakes.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/rawfile_text.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::testing::doubles;
using korvane::testing::TempFolder;
using korvane::testing::utf16;
using korvane::testing::writeBytes;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

// Milliseconds, so two minutes for a read to finish or for the first data to arrive. The QTRY
// macros return as soon as their condition holds, so the long limit costs time only when a test is
// failing.
constexpr int kReadTimeout = 120000;

// A binary transient of `points` points written as ngspice writes it: time, then v(a) with
// `value(i)` and v(b) = -1.
std::string writeTransient(const std::filesystem::path& path, std::size_t points,
                           const std::function<double(std::size_t)>& value) {
    // The point count goes to the writer before any value does, so the loop below has to deliver
    // exactly `points` rows of three. Variable 0 is the scale, and tests ask for v(a) as index 1
    // and v(b) as index 2.
    rawfile::BinaryRawfileWriter writer(
        path.string(), "test", "Wed Dec 16 01:58:03  2026", "Transient Analysis", false,
        {{"time", "time"}, {"v(a)", "voltage"}, {"v(b)", "voltage"}}, points);
    std::vector<double> rows;
    for (std::size_t i = 0; i < points; ++i) {
        // Time runs in steps of 1 ns from zero, so sample i lies at i * 1e-9 s. Tests that turn an
        // index into an axis position rely on this.
        rows.insert(rows.end(), {static_cast<double>(i) * 1e-9, value(i), -1.0});
        // Rows are handed over in blocks of 65536 points to keep memory small for files of
        // millions of points. The second condition sends the last, usually shorter block: 100
        // points go out in one write when i is 99.
        if (rows.size() >= 3 * 65536 || i + 1 == points) {
            writer.write(rows.data(), rows.size() / 3);
            rows.clear();
        }
    }
    writer.finish();
    return path.string();
}

// Owns a window for the length of a test and passes -> on to it, so a test that fails halfway
// still destroys the window.
struct OpenWindow {
    std::unique_ptr<PlotWindow> window;
    PlotWindow* operator->() const { return window.get(); }
};

// Shows a window for the request and returns it without waiting for its read. Callers wait for
// reading() to turn false, or for data() when the file is still growing, before they look at
// points, view or readout.
OpenWindow openAndRead(PlotRequest request) {
    OpenWindow open{std::make_unique<PlotWindow>(std::move(request))};
    // The unique_ptr owns the window. If closing it also deleted it, the pointer would free it a
    // second time.
    open->setAttribute(Qt::WA_DeleteOnClose, false);
    open->show();
    return open;
}

// What a label, a read-only field or the readout shows.
QString text(const QWidget& parent, const char* name) {
    // A name that is not found gives null, and qobject_cast of null is null again, so a missing
    // widget falls through to the empty string just as one of another type does. A wrong name
    // therefore shows up as a failed text comparison, not as a crash.
    auto* widget = parent.findChild<QWidget*>(name);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return line->text();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        return plain->toPlainText();
    }
    return {};
}

// The key goes straight to the canvas, so the result does not depend on which widget has the
// focus.
void press(PlotWindow& window, Qt::Key key) {
    QTest::keyClick(window.canvas(), key);
}

// The values at the first cursor of each line of a readout ("time   A 100 ns   B ..."), read
// back from their engineering form.
std::vector<double> readoutNumbers(const QString& readout) {
    std::vector<double> numbers;
    for (const QString& line : readout.split(QLatin1Char('\n'))) {
        // Three spaces separate the fields of a line, while the single space between number and
        // unit stays inside a field. In "time   A 100 ns   B 200 ns" the fields are "time", "A 100
        // ns" and "B 200 ns", and the middle one yields 1e-7.
        for (const QString& field : line.split(QStringLiteral("   "), Qt::SkipEmptyParts)) {
            const QString cell = field.trimmed();
            if (cell.startsWith(QStringLiteral("A "))) {
                // Drops the "A " mark and cuts at " (", so parts shown in brackets after a value
                // do not reach the number reader. Text that does not read as a number is left out
                // of the result, which is why the caller checks the count before it compares
                // values.
                const std::string value =
                    cell.mid(2).section(QStringLiteral(" ("), 0, 0).toStdString();
                if (const auto number = korvane::readEngineeringText(value)) {
                    numbers.push_back(*number);
                }
            }
        }
    }
    return numbers;
}

// The pixel columns and rows of a picture, inside the panes, drawn in one trace's colour.
// A pixel counts when it is that colour laid over white with an opacity of at least a third
// (the same for every channel): a renderer that smooths its lines blends the colour there.
struct Hits {
    std::set<int> columns;
    std::set<int> rows;
};

// Collects columns and rows separately, not pixel pairs, so two renderers can be compared by how
// far a trace reaches in either direction without agreeing on each pixel. The scene gives the
// panes and must belong to a picture of the same size as `image`.
Hits hitsOf(const QImage& image, const plotview::Scene& scene, plotview::Colour colour) {
    const int wanted[3] = {colour.red, colour.green, colour.blue};
    Hits hits;
    for (const plotview::Box& box : scene.panes) {
        // Starting one pixel inside the box keeps the pane's left and top edge out of the search.
        for (int y = static_cast<int>(box.top) + 1; y < box.top + box.height; ++y) {
            for (int x = static_cast<int>(box.left) + 1; x < box.left + box.width; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const int got[3] = {pixel.red(), pixel.green(), pixel.blue()};
                double low = 1;
                double high = 0;
                bool blend = true;
                for (int channel = 0; channel < 3; ++channel) {
                    // A channel that is nearly white in the trace colour hardly changes when laid
                    // over white, and the division below would have a divisor near zero. Such a
                    // channel only has to stay bright. At least one channel of the colour must be
                    // 240 or less, or there is nothing to measure the opacity by.
                    if (wanted[channel] > 240) {
                        blend = blend && got[channel] > 230;
                        continue;
                    }
                    // Solves the blend over white for the opacity. With a wanted value of 55 and a
                    // pixel value of 155 it is 100 / 200 = 0.5. A true blend gives about the same
                    // figure in the three channels, so low and high stay close together; another
                    // trace's colour or a grey grid line spreads them apart.
                    const double opacity =
                        (255.0 - got[channel]) / (255.0 - static_cast<double>(wanted[channel]));
                    low = std::min(low, opacity);
                    high = std::max(high, opacity);
                }
                if (blend && low >= 0.33 && high - low < 0.2) {
                    hits.columns.insert(x);
                    hits.rows.insert(y);
                }
            }
        }
    }
    return hits;
}

// The members of `these` with none of `those` within `reach`.
std::vector<int> unmatched(const std::set<int>& these, const std::set<int>& those, int reach) {
    std::vector<int> alone;
    for (const int value : these) {
        // The first member at or above value - reach is the only one that has to be looked at: if
        // it lies beyond value + reach, so do those after it. For value 10, reach 2 and members 7
        // and 13, the search from 8 finds 13, which is above 12, so 10 stands alone.
        const auto near = those.lower_bound(value - reach);
        if (near == those.end() || *near > value + reach) {
            alone.push_back(value);
        }
    }
    return alone;
}

// Text for a failure message: at most twelve values, then dots, so that a picture that is wrong
// everywhere still gives a readable line.
QString listed(const std::vector<int>& values) {
    QStringList texts;
    for (std::size_t i = 0; i < values.size() && i < 12; ++i) {
        texts.append(QString::number(values[i]));
    }
    return texts.join(QLatin1Char(' ')) + (values.size() > 12 ? QStringLiteral(" ...") : QString());
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row and fetches its columns by name. The
// tests share no members: each one builds its files in a temporary folder of its own.
class PlotWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void oneSampleSpikeIsVisibleAndTheSavedPicturesHoldIt();
    void readoutShowsTheStoredValuesAndKeysDoEveryStep();
    void acOfAnRcLowPassReadsMinus3DecibelAtItsCorner();
    void complexPlotsOfOtherSimulatorsShowTwoPanes_data();
    void complexPlotsOfOtherSimulatorsShowTwoPanes();
    void operatingPointShowsATable();
    void fileCutShortShowsItsCompletePoints();
    void closingDuringTheReadEndsIt();
    void plotHereOpensWindowsOfTheTickedVariables();
    void followsARunningSimulationUntilItEnds();
    void aKilledRunLeavesItsCompletePointsWithANote();
    void saveTakesTheChosenTypeAndAsksAgainForANameItCannotWrite_data();
    void saveTakesTheChosenTypeAndAsksAgainForANameItCannotWrite();
    void theSavedSvgRendersAsTheWindowDraws_data();
    void theSavedSvgRendersAsTheWindowDraws();
};

void PlotWindowTest::oneSampleSpikeIsVisibleAndTheSavedPicturesHoldIt() {
    TempFolder folder;
    const std::size_t points = 2000000;
    const std::size_t spike = 1234567;
    const std::string path =
        writeTransient(folder.path() / "spike.raw", points, [&](std::size_t i) {
            // One sample of 10 V among two million that stay within 0.1 V. A chart that drew only
            // some of the samples in a pixel column would almost surely lose it, so the test fails
            // unless each column keeps its extremes.
            return i == spike ? 10.0 : std::sin(static_cast<double>(i) * 1e-4) * 0.1;
        });
    auto open = openAndRead({path, 0, {1}});
    PlotWindow& window = *open.window;
    QVERIFY(text(window, "Status").startsWith(QStringLiteral("Reading ")));
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    QCOMPARE(text(window, "Status"), QStringLiteral("1 vector, 2000000 points"));
    QCOMPARE(window.pointsRead(), points);

    // The rendered chart: the spike's column reaches near the pane's top in the trace's colour.
    const QImage image = window.canvas()->grab().toImage();
    const plotview::Scene scene = window.canvas()->scene();
    const auto& pane = scene.panes.front();
    // pixelOf counts from the left edge of the pane, so the pane's own offset is added to get a
    // column of the picture. The spike at about 1.23 ms of 2 ms lies some 62 % across.
    const int column = static_cast<int>(pane.left + window.view()->pixelOf(spike * 1e-9));
    const plotview::Colour colour = plotview::traceColour(0);
    const QColor expected(colour.red, colour.green, colour.blue);
    int top = -1;
    for (int y = static_cast<int>(pane.top); y < pane.top + pane.height && top < 0; ++y) {
        // One column to either side allows for rounding between the computed position and the
        // drawn line. The search runs downwards and stops at the first row with the pure trace
        // colour, which leaves `top` as the highest point of the trace there, or -1 if there is
        // none.
        for (int x = column - 1; x <= column + 1; ++x) {
            if (image.pixelColor(x, y) == expected) {
                top = y;
                break;
            }
        }
    }
    // The rest of the trace stays within 0.1 V of zero, so on an axis that reaches up to 10 V only
    // the spike can colour the top tenth of the pane.
    QVERIFY2(top >= 0 && top < pane.top + pane.height * 0.1, qPrintable(QString::number(top)));

    const QString svgName = QString::fromStdString((folder.path() / "chart.svg").string());
    QVERIFY(window.save(svgName));
    std::ifstream svgFile(svgName.toStdString());
    const std::string svg((std::istreambuf_iterator<char>(svgFile)), {});
    QVERIFY(svg.find("<title>v(a)</title></path>") != std::string::npos);
    const QString pngName = QString::fromStdString((folder.path() / "chart.png").string());
    // Replaces the file dialog, so the click on Save runs through without anyone to answer it. The
    // first filter is the one for PNG.
    window.setFileNameAsker([&](const QString&) {
        return korvane::plotter::PictureChoice{pngName, PlotWindow::pictureFilters().front()};
    });
    QTest::mouseClick(window.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    const QImage png(pngName);
    QCOMPARE(png.size(), window.canvas()->size());
    // The saved picture has the size of the canvas, so the pixel found on the screen can be looked
    // up at the same coordinates.
    QCOMPARE(png.pixelColor(column, top), expected);
    // A type that cannot be written makes save() return false and leaves no file behind.
    QVERIFY(!window.save(QString::fromStdString((folder.path() / "chart.bmp").string())));
    QVERIFY(!std::filesystem::exists(folder.path() / "chart.bmp"));
}

void PlotWindowTest::readoutShowsTheStoredValuesAndKeysDoEveryStep() {
    TempFolder folder;
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> stored(5000);
    for (double& value : stored) {
        // The exponent runs from -20 to 20, so the values go through many unit prefixes and beyond
        // them, with both signs. The readout has to keep enough digits for each to be read back.
        value = uniform(random) * std::pow(10.0, uniform(random) * 20);
    }
    const std::string path = writeTransient(folder.path() / "values.raw", stored.size(),
                                            [&](std::size_t i) { return stored[i]; });
    // The reference: the reader's own values.
    std::vector<double> read;
    rawfile::Rawfile file(path);
    file.read(file.plot(0), {0, 1, 2}, [&](const double* values, std::size_t count) {
        // The reader delivers blocks of rows with the requested variables side by side, so value i
        // of a point is at 3 * point + i. readoutAt below indexes the copy in the same way.
        read.insert(read.end(), values, values + 3 * count);
    });
    auto open = openAndRead({path, 0, {1, 2}});
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    QCOMPARE(window.findChild<QWidget*>("Cursor")->accessibleName(), QStringLiteral("Cursor"));
    QCOMPARE(window.findChild<QWidget*>("Status")->accessibleName(), QStringLiteral("Status"));
    QCOMPARE(window.findChild<QPushButton*>("SaveButton")->text(), QStringLiteral("Save\u2026"));

    const auto readoutAt = [&](std::size_t point) {
        const std::vector<double> numbers = readoutNumbers(text(window, "Cursor"));
        // Time, v(a) and v(b) must each give a number. The check comes first because the loop
        // would otherwise index past the end. A failing QCOMPARE in this lambda leaves the lambda,
        // not the test, but the test is still marked as failed.
        QCOMPARE(numbers.size(), std::size_t{3});
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(numbers[i], read[3 * point + i]);  // bit for bit
        }
    };
    press(window, Qt::Key_Home);
    readoutAt(0);
    QCOMPARE(window.view()->cursor(), std::size_t{0});
    press(window, Qt::Key_End);
    readoutAt(stored.size() - 1);
    // Back to sample 0 before zooming, so that two steps right and one left further down end at
    // sample 1.
    press(window, Qt::Key_Home);
    // Zoomed in so far that each sample has columns of its own: an arrow moves one sample.
    for (int i = 0; i < 6; ++i) {
        press(window, Qt::Key_Plus);
    }
    const auto zoomed = window.view()->axisRange();
    // Six presses at a factor of two each narrow the 4999 ns to about 78 ns. The limit of 5000 /
    // 32, about 156 ns, leaves room for one factor of two.
    QVERIFY(zoomed.second - zoomed.first < 5000e-9 / 32);
    press(window, Qt::Key_Right);
    press(window, Qt::Key_Right);
    press(window, Qt::Key_Left);
    readoutAt(1);
    QCOMPARE(window.view()->cursor(), std::size_t{1});
    press(window, Qt::Key_Minus);
    const auto wider = window.view()->axisRange();
    // One press of minus undoes one press of plus: the width doubles, with a tolerance for
    // rounding.
    QVERIFY(std::abs((wider.second - wider.first) / (zoomed.second - zoomed.first) - 2) < 1e-9);
    press(window, Qt::Key_0);
    QVERIFY(window.view()->showingAll());

    // The mouse: a click puts the cursor, Shift+click the second one, which adds the Δ's.
    const auto pane = window.canvas()->scene().panes.front();
    const int middle = static_cast<int>(pane.top + pane.height / 2);
    QTest::mouseClick(window.canvas(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(pane.left + pane.width / 4), middle));
    const std::size_t first = *window.view()->cursor();
    // A quarter of the way across 5000 samples is about sample 1250. The wide bounds allow for
    // margins of the axis and for whole pixels.
    QVERIFY(first > 1000 && first < 1500);
    QTest::mouseClick(window.canvas(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(static_cast<int>(pane.left + pane.width / 2), middle));
    QVERIFY(window.view()->secondCursor().has_value());
    QVERIFY(text(window, "Cursor").contains(QStringLiteral("\u0394 ")));
    QVERIFY(text(window, "Cursor").contains(QStringLiteral("1/\u0394 ")));
    // A dragged box zooms into it; a double click shows everything again.
    QTest::mousePress(window.canvas(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(pane.left + 100), middle - 20));
    QTest::mouseMove(window.canvas(), QPoint(static_cast<int>(pane.left + 200), middle + 20));
    QTest::mouseRelease(window.canvas(), Qt::LeftButton, {},
                        QPoint(static_cast<int>(pane.left + 200), middle + 20));
    QVERIFY(!window.view()->showingAll());
    // The drag covers 100 pixels across and 40 down, and the box has to set the y range of the
    // pane as well as the x axis.
    QVERIFY(window.view()->layout().panes()[0].yRange.has_value());
    QTest::mouseDClick(window.canvas(), Qt::LeftButton, {},
                       QPoint(static_cast<int>(pane.left + 50), middle));
    QVERIFY(window.view()->showingAll());
}

void PlotWindowTest::acOfAnRcLowPassReadsMinus3DecibelAtItsCorner() {
    TempFolder folder;
    const auto deck = folder.path() / "lowpass.cir";
    // 1 kΩ and 1 µF put the corner at about 159 Hz, well inside the sweep from 1 Hz to 100 kHz.
    // With 100 points per decade, neighbouring points are 0.01 apart in log10 of the frequency.
    std::ofstream(deck) << "RC low pass, AC\nV1 in 0 DC 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n"
                           ".ac dec 100 1 100k\n.end\n";
    const auto raw = folder.path() / "lowpass.raw";
    QCOMPARE(korvane::testing::runBatch(deck, raw, korvane::testing::RawForm::Binary), 0);
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot plot = file.plot(0);
    const std::size_t out = plot.find("v(out)");
    // Checks that the name was found before its index goes into the request.
    QVERIFY(out < plot.variables.size());

    auto open = openAndRead({raw.string(), 0, {out}});
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    const plotview::PlotData& data = *window.data();
    QVERIFY(data.logarithmicScale());
    // A complex vector needs two panes, one for the magnitude in decibels and one for the phase in
    // degrees.
    QCOMPARE(window.view()->layout().panes().size(), std::size_t{2});
    const double corner = 1 / (2 * M_PI * 1e3 * 1e-6);
    // The cursor goes to a stored sample, not to the exact frequency asked for. The nearest sample
    // is at most about 0.005 decades away, which is why the next check allows 0.01.
    window.view()->placeCursor(window.view()->pixelOf(corner));
    const std::size_t at = *window.view()->cursor();
    QVERIFY(std::abs(std::log10(data.scale()[at] / corner)) < 0.01);
    // At the corner a first-order low pass has 20 * log10(1 / sqrt(2)), about -3.01 dB, and -45
    // degrees. The tolerances cover the small distance between the corner and the nearest sample.
    QVERIFY2(std::abs(data.value(0, plotview::Shown::Decibel, at) + 3.0) < 0.1,
             qPrintable(QString::number(data.value(0, plotview::Shown::Decibel, at))));
    QVERIFY(std::abs(data.value(0, plotview::Shown::Degree, at) + 45.0) < 1.0);

    const plotview::Scene scene = window.canvas()->scene();
    QCOMPARE(scene.panes.size(), std::size_t{2});
    QStringList labels;
    for (const auto& item : scene.texts) {
        labels << QString::fromStdString(item.text);
    }
    // The axis has to name each decade of the sweep from 1 to 100k with its prefix, each pane its
    // unit, and the x axis its variable and unit.
    for (const char* decade :
         {"1", "10", "100", "1k", "10k", "100k", "dB", "\u00b0", "frequency [Hz]"}) {
        QVERIFY2(labels.contains(QString::fromUtf8(decade)), decade);
    }
}

void PlotWindowTest::complexPlotsOfOtherSimulatorsShowTwoPanes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("decibel");
    // Xyce: binary, the names in capitals, and the next plot's Plotname: right after the data.
    QTest::newRow("Xyce binary")
        << QByteArray::fromStdString(
               "Title: x\nDate: d\nPlotname: AC Analysis\nFlags: complex\nNo. Variables: 2\n"
               "No. Points: 2                 \nVariables:\n\t0\tFREQUENCY\tfrequency\n"
               "\t1\tV(1)\tvoltage\nBinary:\n" +
               doubles({100, 0, 0.5, -0.5, 1000, 0, 0.1, 0}) +
               "Plotname: AC Analysis\nFlags: complex\nNo. Variables: 2\n"
               "No. Points: 1                 \nVariables:\n\t0\tFREQUENCY\tfrequency\n"
               "\t1\tV(1)\tvoltage\nBinary:\n" +
               doubles({300, 0, 5, 6}))
        << 20 * std::log10(std::sqrt(0.5));
    // LTspice: a UTF-16 header and ASCII values with CR LF.
    QTest::newRow("LTspice ASCII")
        << QByteArray::fromStdString(utf16(
               "Title: C:\\sim\\ac.net\r\nDate: d\r\nPlotname: AC Analysis\r\n"
               "Flags: complex forward log\r\nNo. Variables: 2\r\nNo. Points:            2\r\n"
               "Offset:    0.0000000000000000e+00\r\n"
               "Command: Linear Technology Corporation LTspice\r\nVariables:\r\n"
               "\t0\tfrequency\tfrequency\r\n\t1\tV(out)\tvoltage\r\nValues:\r\n"
               "0\t\t1.000000000000000e+02,0.000000000000000e+00\r\n"
               "\t5.000000000000000e-01,-5.000000000000000e-01\r\n"
               "1\t\t1.000000000000000e+03,0.000000000000000e+00\r\n"
               "\t1.000000000000000e-01,0.000000000000000e+00\r\n"))
        << 20 * std::log10(std::sqrt(0.5));
}

void PlotWindowTest::complexPlotsOfOtherSimulatorsShowTwoPanes() {
    QFETCH(QByteArray, bytes);
    QFETCH(double, decibel);
    TempFolder folder;
    const auto path = folder.path() / "ac.raw";
    writeBytes(path, bytes.toStdString());
    auto open = openAndRead({path.string(), 0, {1}});
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    QCOMPARE(text(window, "Status"), QStringLiteral("1 vector, 2 points"));
    const plotview::PlotData& data = *window.data();
    QCOMPARE(window.view()->layout().panes().size(), std::size_t{2});
    QVERIFY(data.logarithmicScale());
    QVERIFY(std::abs(data.value(0, plotview::Shown::Decibel, 0) - decibel) < 1e-9);
    QCOMPARE(data.value(0, plotview::Shown::Degree, 0), -45.0);
    // The second point is 0.1 + 0i, and 20 * log10(0.1) is -20.
    QCOMPARE(data.value(0, plotview::Shown::Decibel, 1), -20.0);
    press(window, Qt::Key_Home);
    // In dB and degrees as the panes show it, the stored parts beside.
    const QStringList lines = text(window, "Cursor").split(QLatin1Char('\n'));
    // One line for the frequency and one for the vector, with no entry for a second cursor since
    // none was set.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(QStringLiteral("A 100 Hz")), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QString::fromUtf8(
                 korvane::exactEngineeringText(data.value(0, plotview::Shown::Decibel, 0), "dB") +
                 ", -45 \u00b0 (re 500 mV, im -500 mV)")),
             qPrintable(lines[1]));
    QCOMPARE(window.canvas()->scene().panes.size(), std::size_t{2});
}

void PlotWindowTest::operatingPointShowsATable() {
    TempFolder folder;
    const auto path = folder.path() / "op.raw";
    // One point only, so there is no axis to draw along. The last value, 0.1 + 0.2, is not the
    // double nearest to 0.3 and needs 17 digits, which shows whether the table rounds.
    writeBytes(path,
               "Title: op\nDate: d\nPlotname: Operating Point\nFlags: real\nNo. Variables: 3\n"
               "No. Points: 1       \nVariables:\n\t0\tv(a)\tvoltage\n\t1\ti(v1)\tcurrent\n"
               "\t2\tv(b)\tvoltage\nBinary:\n" +
                   doubles({1.5, -2e-3, 0.1 + 0.2}));
    auto open = openAndRead({path.string(), 0, {1, 2}});
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    auto* table = window.findChild<QTableWidget*>("OperatingPointTable");
    QVERIFY(table->isVisible());
    QVERIFY(!window.canvas()->isVisible());
    // The request names variables 1 and 2, but the table lists the three in the file, in file
    // order.
    QCOMPARE(table->rowCount(), 3);
    const QStringList expected = {"v(a)", "1.5", "i(v1)", "-0.002", "v(b)", "0.30000000000000004"};
    for (int row = 0; row < 3; ++row) {
        // `expected` holds name and value in turn, so row 1 uses entries 2 and 3: "i(v1)" and
        // "-0.002".
        QCOMPARE(table->item(row, 0)->text(), expected[2 * row]);
        QCOMPARE(table->item(row, 1)->text(), expected[2 * row + 1]);
    }
    // The status counts what the table lists.
    QCOMPARE(text(window, "Status"), QStringLiteral("3 values, 1 point"));
    // With the table in place of the chart there is no picture to save.
    QVERIFY(!window.findChild<QPushButton*>("SaveButton")->isEnabled());
}

void PlotWindowTest::fileCutShortShowsItsCompletePoints() {
    TempFolder folder;
    const auto whole = folder.path() / "whole.raw";
    writeTransient(whole, 1000, [](std::size_t i) { return static_cast<double>(i); });
    // Cut inside point 501.
    const auto cut = folder.path() / "cut.raw";
    std::filesystem::copy_file(whole, cut);
    // A point is three doubles, 24 bytes. Taking away 499 points and 10 bytes more leaves 500
    // complete points and 14 bytes of the next, while the header still promises 1000.
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) - 499 * 24 - 10);
    auto open = openAndRead({cut.string(), 0, {1}});
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    QCOMPARE(text(window, "Status"),
             QStringLiteral("1 vector, 500 points; the file holds 500 of 1000 points"));
    press(window, Qt::Key_End);
    // The End key must land on the last complete point, index 499. The time is computed as 499 *
    // 1e-9, just as the file's writer did, so both texts come from the same double.
    QCOMPARE(text(window, "Cursor"),
             QString::fromStdString("time   A " + korvane::exactEngineeringText(499 * 1e-9, "s") +
                                    "\nv(a)   A 499 V"));

    // A file that does not exist must end the read too and be named in the status line, instead of
    // leaving the window waiting.
    auto missing = openAndRead({(folder.path() / "none.raw").string(), 0, {1}});
    QTRY_VERIFY_WITH_TIMEOUT(!missing->reading(), kReadTimeout);
    QVERIFY(text(*missing.window, "Status").contains(QStringLiteral("none.raw")));
}

void PlotWindowTest::closingDuringTheReadEndsIt() {
    TempFolder folder;
    const std::size_t points = 4000000;
    const std::string path = writeTransient(folder.path() / "large.raw", points,
                                            [](std::size_t i) { return static_cast<double>(i); });
    // Made with new and without openAndRead, because this window has to keep its habit of deleting
    // itself on close. The QPointer turns null when that happens.
    auto* window = new PlotWindow({path, 0, {1, 2}});
    QPointer<PlotWindow> alive(window);
    window->show();
    // Closed as soon as the first block is in, without going back to the event loop.
    while (window->pointsRead() == 0 && window->reading()) {
        std::this_thread::yield();
    }
    // close() has to stop the read before it returns, since reading() is checked straight after.
    // The window can still be asked here because Qt puts off a deletion on close until the event
    // loop runs.
    QVERIFY(window->close());
    QVERIFY(!window->reading());
    // Fewer points than the file holds prove that the read was broken off and not simply waited
    // for.
    QVERIFY2(window->pointsRead() < points, qPrintable(QString::number(window->pointsRead())));
    QTRY_VERIFY(alive.isNull());  // it deletes itself on close
}

void PlotWindowTest::plotHereOpensWindowsOfTheTickedVariables() {
    TempFolder folder;
    korvane::testing::PlotterFakes fakes(folder.path());
    const std::string& programDir = fakes.programDir;
    auto& dialogs = fakes.dialogs;
    const std::string path = writeTransient(folder.path() / "t.raw", 100,
                                            [](std::size_t i) { return static_cast<double>(i); });
    korvane::plotter::TForm1 form(fakes.context({path}));
    form.go();
    auto* plotHere = form.findChild<QPushButton*>("plot_here_button");
    QVERIFY(plotHere != nullptr);
    QCOMPARE(plotHere->text(), QStringLiteral("plot here"));
    QVERIFY(plotHere->geometry().right() < form.findChild<QPushButton*>("plot_ex_button")->x());
    QCOMPARE(plotHere->y(), form.findChild<QPushButton*>("plot_ex_button")->y());

    // Clears what starting the form may have reported, so that the counts below refer to the
    // clicks alone.
    dialogs.messages.clear();
    QTest::mouseClick(plotHere, Qt::LeftButton);
    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QCOMPARE(dialogs.messages[0].text,
             std::string("Nothing to plot !\r\rPlease choose parameters !"));
    QVERIFY(form.findChildren<PlotWindow*>().isEmpty());

    // The boxes count from one and the variables from zero: CheckBox3 stands for variable 2, v(b),
    // and CheckBox2 for variable 1, v(a).
    form.findChild<QCheckBox*>("CheckBox3")->setChecked(true);
    QTest::mouseClick(plotHere, Qt::LeftButton);
    form.findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    QTest::mouseClick(plotHere, Qt::LeftButton);
    // The windows are children of the form and are listed in the order they were opened, so index
    // 0 belongs to the click with one box ticked and index 1 to the click with two.
    const auto windows = form.findChildren<PlotWindow*>();
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows[0]->request().variables, std::vector<std::size_t>({2}));
    QCOMPARE(windows[1]->request().variables, std::vector<std::size_t>({1, 2}));
    QCOMPARE(windows[1]->request().path, path);
    // A child of the form, yet a window of its own and not a widget placed inside it.
    QVERIFY(windows[1]->isWindow());
    for (PlotWindow* window : windows) {
        QTRY_VERIFY_WITH_TIMEOUT(!window->reading(), kReadTimeout);
    }
    QCOMPARE(text(*windows[1], "Status"), QStringLiteral("2 vectors, 100 points"));
    // Still the one message from the click with nothing ticked: opening windows reports nothing.
    QCOMPARE(dialogs.messages.size(), std::size_t{1});

    // Closed, the window keeps its view for the file; with nothing ticked, "plot here" ticks
    // the view's vectors again and opens with it.
    windows[1]->view()->setCursorX(42);
    windows[1]->close();
    QVERIFY(std::filesystem::exists(korvane::plotter::viewFileOf(programDir + "views/", path, 0)));
    for (const char* box : {"CheckBox2", "CheckBox3"}) {
        form.findChild<QCheckBox*>(box)->setChecked(false);
    }
    QTest::mouseClick(plotHere, Qt::LeftButton);
    // With a stored view to fall back on, a click with nothing ticked no longer brings the
    // "Nothing to plot" message.
    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QVERIFY(form.findChild<QCheckBox*>("CheckBox2")->isChecked());
    QVERIFY(form.findChild<QCheckBox*>("CheckBox3")->isChecked());
    PlotWindow* again = form.findChildren<PlotWindow*>().back();
    QCOMPARE(again->request().variables, std::vector<std::size_t>({1, 2}));
    QVERIFY(again->request().view.has_value());
    // The stored view can be checked only once the data is in and the view exists, so the wait
    // covers both.
    QTRY_VERIFY_WITH_TIMEOUT(!again->reading() && again->view() != nullptr, kReadTimeout);
    QCOMPARE(*again->view()->cursorX(), 42.0);
}

void PlotWindowTest::followsARunningSimulationUntilItEnds() {
    // The rawfile as a simulator writes it: the count 0 until the run ends, the points
    // appended as they are computed, the file held open for writing meanwhile.
    TempFolder folder;
    const auto raw = folder.path() / "long.raw";
    const std::string head =
        "Title: long transient\nDate: Wed Dec 16 01:58:03  2026\nPlotname: Transient Analysis\n"
        "Flags: real\nNo. Variables: 3\nNo. Points: 0      \nVariables:\n\t0\ttime\ttime\n"
        "\t1\tv(in)\tvoltage\n\t2\tv(out)\tvoltage\nBinary:\n";
    const auto points = [](std::size_t first, std::size_t last) {
        std::string bytes;
        for (std::size_t i = first; i < last; ++i) {
            const double x = static_cast<double>(i);
            bytes += doubles({x * 1e-6, std::sin(x * 1e-3), x * 0.5});
        }
        return bytes;
    };
    writeBytes(raw, head + points(0, 2000));
    // Opened to append and kept open, this stream plays the running simulator. The window has to
    // see the file as still being written until the stream is closed.
    std::ofstream writer(raw, std::ios::binary | std::ios::app);
    auto open = openAndRead({raw.string(), 0, {2}});  // v(out)
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(window.data() != nullptr, kReadTimeout);
    QVERIFY(window.following());
    QCOMPARE(window.data()->points(), std::size_t{2000});
    QVERIFY2(text(window, "Status").endsWith(QStringLiteral(" points so far")),
             qPrintable(text(window, "Status")));
    // At the whole-plot view the x axis grows with the data; half a point waits for its rest.
    const double firstEnd = window.data()->scale().back();
    const std::string next = points(2000, 3000);
    // 1000 points are 24000 bytes, and holding back the last 12 leaves 999 complete points and
    // half of one: 2000 + 999 = 2999. The flush is needed for the bytes to reach the file, as the
    // stream would otherwise keep some in its buffer.
    writer << next.substr(0, next.size() - 12) << std::flush;
    QTRY_VERIFY_WITH_TIMEOUT(window.data()->points() == 2999, 10000);
    QVERIFY(window.data()->scale().back() > firstEnd);
    QVERIFY(window.view()->axisRange().second > firstEnd);
    // Zoomed, the view stays where it is.
    window.view()->zoomAt(100, 4.0);
    const auto zoomed = window.view()->axisRange();
    // The other half of point 3000 comes first, then 1000 more points. If the window had dropped
    // or misplaced the half it saw before, the values after it would be shifted.
    writer << next.substr(next.size() - 12) << points(3000, 4000) << std::flush;
    QTRY_VERIFY_WITH_TIMEOUT(window.data()->points() == 4000, 10000);
    QVERIFY(window.following());
    QCOMPARE(window.view()->axisRange(), zoomed);
    // The run ends: the writer lets the file go and the count is put in, in place.
    writer.close();
    {
        // Opened for reading and writing, because a stream opened for writing alone would empty
        // the file, and one opened to append would ignore the seek.
        std::fstream out(raw, std::ios::binary | std::ios::in | std::ios::out);
        // The first "0" followed by six spaces is the count in the header. "4000" overwrites that
        // digit and three of the spaces, so the header keeps its length and the data stays where
        // it is.
        out.seekp(static_cast<std::streamoff>(head.find("0      ")));
        out << "4000";
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window.following(), 10000);
    QCOMPARE(window.data()->scale().back(), 3999e-6);
    QCOMPARE(window.data()->points(), korvane::testing::completePoints(raw));
    QVERIFY2(text(window, "Status").endsWith(QStringLiteral(" points; the run has ended")),
             qPrintable(text(window, "Status")));
    // Nothing more is read once it has stopped following.
    QTest::qWait(700);
    QVERIFY(!window.reading());
    QCOMPARE(window.data()->points(), std::size_t{4000});
    // What was read in pieces is what one read of the finished file gives.
    std::vector<double> whole;
    rawfile::Rawfile file(raw.string());
    // Time and v(out) come side by side here, so sample i has its time at 2 * i and its value at 2
    // * i + 1. The window keeps them apart, in the scale and in vector 0.
    file.read(file.plot(0), {0, 2}, [&](const double* values, std::size_t count) {
        whole.insert(whole.end(), values, values + 2 * count);
    });
    // Steps of 97 compare 42 samples and reach into each of the three pieces: the first 2000, the
    // next 999 and the last 1001.
    for (std::size_t i = 0; i < window.data()->points(); i += 97) {
        QCOMPARE(window.data()->scale()[i], whole[2 * i]);
        QCOMPARE(window.data()->vectors()[0].real[i], whole[2 * i + 1]);
    }
}

void PlotWindowTest::aKilledRunLeavesItsCompletePointsWithANote() {
    TempFolder folder;
    const auto deck = folder.path() / "long.cir";
    const auto raw = folder.path() / "long.raw";
    korvane::testing::writeLongTransient(deck, "20");
    korvane::testing::NgspiceBatch run(deck, raw);
    QVERIFY(run.started());
    // Waits for real data on disk, so that the run is killed in the middle of its output and not
    // while it is starting.
    QTRY_VERIFY_WITH_TIMEOUT(korvane::testing::completePoints(raw) > 1000, 60000);
    auto open = openAndRead({raw.string(), 0, {1, 2}});
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(window.data() != nullptr, kReadTimeout);
    QVERIFY(window.following());
    run.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!window.following(), 30000);
    const QString points =
        QString::fromStdString(korvane::groupedCount(korvane::testing::completePoints(raw)));
    // Counted after the window has stopped following, when the killed process can add nothing
    // more, so both sides refer to the same file.
    QCOMPARE(window.data()->points(), korvane::testing::completePoints(raw));
    // arg() fills both places of %1, as the points shown and the points held must agree. The note
    // differs from the one after a normal end because a killed run does not get to put its count
    // into the header.
    QCOMPARE(text(window, "Status"), QStringLiteral("2 vectors, %1 points; the file holds %1 "
                                                    "points; the run ended early")
                                         .arg(points));
}

void PlotWindowTest::saveTakesTheChosenTypeAndAsksAgainForANameItCannotWrite_data() {
    QTest::addColumn<QStringList>("names");  // the answers to the dialog in turn, then Cancel
    QTest::addColumn<QStringList>("types");  // the type chosen with each: "png" or "svg"
    QTest::addColumn<QString>("saved");      // the file written; empty: none
    QTest::addColumn<QString>("content");    // how the file begins
    QTest::addColumn<int>("refusals");
    // The first four bytes of a PNG file. The escape is the single character U+0089, which
    // toLatin1() in the test turns back into the byte 0x89.
    const QString png = QStringLiteral("\x89PNG");
    const QString svg = QStringLiteral("<?xml");
    QTest::newRow("no extension, PNG chosen")
        << QStringList{"chart"} << QStringList{"png"} << "chart.png" << png << 0;
    QTest::newRow("no extension, SVG chosen")
        << QStringList{"chart"} << QStringList{"svg"} << "chart.svg" << svg << 0;
    QTest::newRow("a bare dot") << QStringList{"chart."} << QStringList{"svg"} << "chart.svg" << svg
                                << 0;
    // The extension typed beats the type chosen, is recognised in capitals, and stays in the file
    // name as typed.
    QTest::newRow("the name's extension wins")
        << QStringList{"Chart.SVG"} << QStringList{"png"} << "Chart.SVG" << svg << 0;
    QTest::newRow("an unknown extension, then none")
        << QStringList{"chart.bmp", "chart"} << QStringList{"png", "png"} << "chart.png" << png
        << 1;
    // Text after a dot counts as an extension, so "v1.2" is refused and does not become
    // "v1.2.svg". Both answers are refused and the third question is cancelled, hence two refusals
    // and no file.
    QTest::newRow("a dot in the name, then cancelled")
        << QStringList{"v1.2", "chart.jpeg"} << QStringList{"svg", "png"} << QString() << QString()
        << 2;
}

void PlotWindowTest::saveTakesTheChosenTypeAndAsksAgainForANameItCannotWrite() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, types);
    QFETCH(QString, saved);
    QFETCH(QString, content);
    QFETCH(int, refusals);
    TempFolder folder;
    // A folder apart from the rawfile's, so that its listing shows nothing but what Save has
    // written.
    const std::filesystem::path pictures = folder.path() / "pictures";
    std::filesystem::create_directory(pictures);
    const std::string path = writeTransient(folder.path() / "small.raw", 300, [](std::size_t i) {
        return std::sin(static_cast<double>(i) * 0.05);
    });
    auto open = openAndRead({path, 0, {1, 2}});
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    const QString status = text(window, "Status");
    QCOMPARE(status, QStringLiteral("2 vectors, 300 points"));

    QStringList refused;
    QStringList statusWhenAsked;
    int asked = 0;
    window.setFileNameAsker([&](const QString& refusal) -> korvane::plotter::PictureChoice {
        // The first question follows the click and has no refusal to report. From the second on,
        // the argument tells why the answer before it was not taken.
        if (asked > 0) {
            refused.append(refusal);
            statusWhenAsked.append(text(window, "Status"));
        }
        // An empty choice stands for Cancel. It also ends the questions when a name is refused
        // unexpectedly, so the test fails on its counts and does not go on asking.
        if (asked == names.size()) {
            return {};
        }
        const QString& type = types[asked];
        const QString name = names[asked++];
        return {QString::fromStdString((pictures / name.toStdString()).string()),
                PlotWindow::pictureFilters()[type == QStringLiteral("png") ? 0 : 1]};
    });
    QTest::mouseClick(window.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);

    // The cancelling call does not count, so this holds both when the last name is accepted and
    // when it is refused. A smaller number would mean that a name meant to be refused had been
    // taken.
    QCOMPARE(asked, static_cast<int>(names.size()));
    QCOMPARE(refused.size(), refusals);
    // Refused in the dialog: the status line still shows the points.
    for (const QString& shown : statusWhenAsked) {
        QCOMPARE(shown, status);
    }
    for (int i = 0; i < refused.size(); ++i) {
        // Refusal i answers names[i]. It has to name the file and mention an extension that would
        // work.
        QVERIFY2(refused[i].contains(names[i]), qPrintable(refused[i]));
        QVERIFY2(refused[i].contains(QStringLiteral(".png")), qPrintable(refused[i]));
    }
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
        written.push_back(entry.path().filename().string());
    }
    if (saved.isEmpty()) {
        QVERIFY(written.empty());
        QCOMPARE(text(window, "Status"), status);
        return;
    }
    // Exactly one file, so a refused name has left nothing behind and the accepted one was not
    // written twice under different names.
    QCOMPARE(written, std::vector<std::string>{saved.toStdString()});
    std::ifstream file(pictures / saved.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // rfind with position 0 tests only the start of the file. The content has to match the name's
    // type, not just carry its extension.
    QVERIFY(bytes.rfind(content.toLatin1().toStdString(), 0) == 0);
    QVERIFY(text(window, "Status").startsWith(QStringLiteral("Saved ")));
}

void PlotWindowTest::theSavedSvgRendersAsTheWindowDraws_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("ngspice AC of a band-pass, two panes") << "ac";
    // Samples between gaps (NaN) stand alone; one vector is nothing else.
    QTest::newRow("a transient with gaps") << "gaps";
    // Zoomed into a box: the traces leave the panes at their edges.
    QTest::newRow("zoomed") << "zoomed";
}

void PlotWindowTest::theSavedSvgRendersAsTheWindowDraws() {
    QFETCH(QString, kind);
    TempFolder folder;
    PlotRequest request;
    if (kind == QStringLiteral("ac")) {
        const auto raw = folder.path() / "bandpass.raw";
        QCOMPARE(korvane::testing::runBatch(
                     std::filesystem::path(KORVANE_PROGRAM_DIR) / "examples" / "bandpass_ac.cir",
                     raw, korvane::testing::RawForm::Binary),
                 0);
        const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
        // Two traces that never lie on each other: where they do, the later one covers the
        // other's pixels in one picture and not in the other.
        request = {raw.string(), 0, {plot.find("v(in)"), plot.find("v(out)")}};
    } else {
        const double gap = std::nan("");
        rawfile::BinaryRawfileWriter writer(
            (folder.path() / "gaps.raw").string(), "test", "Wed Dec 16 01:58:03  2026",
            "Transient Analysis", false,
            {{"time", "time"}, {"v(a)", "voltage"}, {"v(b)", "voltage"}, {"v(c)", "voltage"}}, 200);
        std::vector<double> rows;
        for (std::size_t i = 0; i < 200; ++i) {
            const double t = static_cast<double>(i) * 1e-6;
            // v(a) runs through without a gap, v(b) has 30 samples and then 10 missing in each 40,
            // and v(c) has a sample only at 0, 25, 50 and so on. A single sample has no neighbour
            // to draw a line to, so it shows only if it is drawn as a mark of its own.
            rows.insert(rows.end(), {t, std::sin(t * 3e4), i % 40 < 30 ? std::cos(t * 5e4) : gap,
                                     i % 25 == 0 ? 0.5 : gap});
        }
        writer.write(rows.data(), 200);
        writer.finish();
        request = {(folder.path() / "gaps.raw").string(), 0, {1, 2, 3}};
    }
    auto open = openAndRead(request);
    PlotWindow& window = *open.window;
    QTRY_VERIFY_WITH_TIMEOUT(!window.reading(), kReadTimeout);
    QVERIFY(window.view() != nullptr);
    if (kind == QStringLiteral("zoomed")) {
        // A box over the middle of the first pane.
        const plotview::Box pane = window.canvas()->scene().panes.front();
        const auto at = [&](double x, double y) {
            return QPoint(static_cast<int>(pane.left + pane.width * x),
                          static_cast<int>(pane.top + pane.height * y));
        };
        // The box spans 30 to 60 % of the width and 35 to 65 % of the height. The traces go beyond
        // it, so both pictures have to clip them at the pane in the same way.
        QTest::mousePress(window.canvas(), Qt::LeftButton, {}, at(0.3, 0.35));
        QTest::mouseMove(window.canvas(), at(0.6, 0.65));
        QTest::mouseRelease(window.canvas(), Qt::LeftButton, {}, at(0.6, 0.65));
        QVERIFY(!window.view()->showingAll());
    }
    const auto saveAs = [&](const char* name) {
        const QString fileName = QString::fromStdString((folder.path() / name).string());
        QVERIFY(window.save(fileName));
    };
    saveAs("chart.png");
    saveAs("chart.svg");
    const QString rendered = QString::fromStdString((folder.path() / "rendered.png").string());
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-o"), rendered,
                QString::fromStdString((folder.path() / "chart.svg").string())});
    // waitForFinished also fails when the program cannot be started, and the message then carries
    // the reason together with the name of the package to install.
    QVERIFY2(rsvg.waitForFinished(60000) && rsvg.exitCode() == 0,
             qPrintable(QStringLiteral("rsvg-convert (Debian: librsvg2-bin): ") +
                        rsvg.errorString() + QString::fromLocal8Bit(rsvg.readAllStandardError())));
    const QImage screen(QString::fromStdString((folder.path() / "chart.png").string()));
    const QImage svg(rendered);
    // Columns and rows can be compared, and the panes of one scene used for both pictures, only if
    // the sizes are the same.
    QCOMPARE(svg.size(), screen.size());
    const plotview::Scene scene = window.canvas()->scene();
    std::size_t traced = 0;
    for (std::size_t v = 0; v < window.data()->vectors().size(); ++v) {
        const QString name = QString::fromStdString(window.data()->vectors()[v].name);
        // A trace's colour follows from its position among the vectors, so the same index picks it
        // out in both pictures.
        const Hits drawn = hitsOf(screen, scene, plotview::traceColour(v));
        const Hits shown = hitsOf(svg, scene, plotview::traceColour(v));
        traced += drawn.columns.size();
        // Within two pixels of each other, both ways.
        for (const auto& [these, those, what] :
             {std::tuple{&drawn.columns, &shown.columns, "columns only on the screen"},
              std::tuple{&shown.columns, &drawn.columns, "columns only in the SVG"},
              std::tuple{&drawn.rows, &shown.rows, "rows only on the screen"},
              std::tuple{&shown.rows, &drawn.rows, "rows only in the SVG"}}) {
            const std::vector<int> alone = unmatched(*these, *those, 2);
            QVERIFY2(alone.empty(), qPrintable(name + QStringLiteral(", ") + QLatin1String(what) +
                                               QStringLiteral(": ") + listed(alone)));
        }
    }
    // Two pictures without any trace would agree perfectly. More than 100 coloured columns over
    // the traces together show that there was something to compare.
    QVERIFY(traced > 100);
}

// The class is defined in this source file and not in a header, so the code that moc makes for its
// Q_OBJECT has to be included below, after the definition.
KORVANE_QTEST_MAIN(PlotWindowTest)
#include "plot_window_test.moc"
