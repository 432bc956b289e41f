// Numbers and names as a user types them and a file holds them, in the real plot window and
// the real wendrak under a German locale (decimal comma), as on a user's machine: expressions
// read numbers as ngspice does, the cursor fields and --from/--to as the axes write them, and
// a compared file's vector is found whatever the case of its name.
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plotter/command_line_render.h"
#include "plotter/plot_canvas.h"
#include "plotter/plot_window.h"
#include "plotview/plot_scene.h"
#include "rawfile/rawfile_reader.h"
#include "support/plot_window_driver.h"
#include "support/qt_test_main.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

using korvane::plotter::PlotRequest;
using korvane::plotter::PlotWindow;
using korvane::testing::field;
using korvane::testing::openWindow;
using korvane::testing::statusOf;
using korvane::testing::TempFolder;
using korvane::testing::typeInto;
namespace fs = std::filesystem;
namespace plotview = korvane::plotview;
namespace rawfile = korvane::rawfile;

namespace {

// In milliseconds, the limit for each wait on a read, a comparison or the started program. The
// waits end as soon as their condition holds, so a larger limit costs a passing test nothing.
constexpr int kReadTimeout = 120000;
// 1k and 1u give a time constant of 1 ms, so v(out) keeps changing over the 3 ms run; the pulse is
// 1 s wide and does not fall within it.
constexpr const char* kRcStep =
    "RC step\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 3m\n.end\n";
// The sweep from 1 Hz to 1 GHz holds every position the cursor rows type, from 1.5 Hz to 100 MHz.
// Its vectors are complex, unlike those of the step.
constexpr const char* kRcAc =
    "RC low pass\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1n\n"
    ".ac dec 10 1 1g\n.end\n";

// A binary rawfile of the deck, run by ngspice.
fs::path run(const fs::path& folder, const std::string& name, const char* deck) {
    const fs::path cir = folder / (name + ".cir");
    const fs::path raw = folder / (name + ".raw");
    // The unnamed stream closes at the end of this statement, so the whole deck is on disk before
    // ngspice reads it.
    std::ofstream(cir) << deck;
    // A failed run gives an empty path, which initTestCase turns into a failure.
    if (korvane::testing::runBatch(cir, raw, korvane::testing::RawForm::Binary) != 0) {
        return {};
    }
    return raw;
}

// The indexes come in the order of the names. What find returns goes in unchecked, so each name
// has to be in the first plot.
std::vector<std::size_t> indexesOf(const fs::path& raw, const std::vector<std::string>& names) {
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(0);
    std::vector<std::size_t> found;
    for (const std::string& name : names) {
        found.push_back(plot.find(name));
    }
    return found;
}

// Every value (the real part of a complex one) of this vector of the file's first plot.
std::vector<double> valuesOf(const fs::path& raw, const std::string& name) {
    rawfile::Rawfile file(raw.string());
    const rawfile::Plot plot = file.plot(0);
    // A complex vector comes as pairs of real and imaginary part: point 3 is then at read[6], not
    // read[3].
    const std::size_t stride = plot.complex ? 2 : 1;
    std::vector<double> values;
    // Values are appended, so the result is the same whether the points arrive in one call or in
    // several.
    file.read(plot, {plot.find(name)}, [&](const double* read, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p) {
            values.push_back(read[p * stride]);
        }
    });
    return values;
}

}  // namespace

// Qt Test runs initTestCase first, and the tests then share the two rawfiles it made and only read
// them. Each window test opens a window of its own, and the comparison writes its changed copy to
// another file. A slot ending in _data supplies the rows for the slot of the same name without
// that ending.
class PlotWindowNumbersTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void anExpressionReadsNumbersAsNgspiceDoes_data();
    void anExpressionReadsNumbersAsNgspiceDoes();
    void cursorBTakesTheAxesForm_data();
    void cursorBTakesTheAxesForm();
    void fromAndToTakeTheAxesForm_data();
    void fromAndToTakeTheAxesForm();
    void theCommandLineCutsAtTheSameNumbers();
    void aComparedFileWhoseNamesDifferInCaseIsDrawn();

  private:
    TempFolder folder_;
    fs::path step_;
    fs::path ac_;
};

// The locale is checked first, because with a decimal point in force the tests could pass without
// showing anything about the comma. When this slot fails, Qt Test runs none of the others.
void PlotWindowNumbersTest::initTestCase() {
    // The toolkit took the environment's locale, whose decimal mark is a comma.
    QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
    step_ = run(folder_.path(), "step", kRcStep);
    ac_ = run(folder_.path(), "ac", kRcAc);
    QVERIFY(!step_.empty() && !ac_.empty());
}

void PlotWindowNumbersTest::anExpressionReadsNumbersAsNgspiceDoes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("factor");
    QTest::newRow("a decimal point") << "v(out)*1.5" << 1.5;
    QTest::newRow("micro") << "v(out)*2.2u" << 2.2e-6;
    // The same "1M" is a million in the cursor fields and in --from/--to; only expressions follow
    // ngspice here.
    QTest::newRow("M is milli") << "v(out)*1M" << 1e-3;
    QTest::newRow("MEG a million") << "v(out)*1MEG" << 1e6;
    QTest::newRow("an exponent") << "v(out)*2.5e-1" << 0.25;
    // The k scales and the letters after it count for nothing: 0.5 times 1000 is 500.
    QTest::newRow("a unit after it") << "v(out)*0.5kohm" << 500.0;
}

void PlotWindowNumbersTest::anExpressionReadsNumbersAsNgspiceDoes() {
    QFETCH(QString, typed);
    QFETCH(double, factor);
    auto window = openWindow({step_.string(), 0, indexesOf(step_, {"v(out)"})});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    typeInto(field(*window, QStringLiteral("Expression")), typed);
    // The computed vector is named by the typed text itself, so finding that name also shows that
    // the expression has been worked out.
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->data()->vectorNamed(typed.toStdString()),
                             kReadTimeout);
    const plotview::PlotData& data = *window->data();
    const auto& computed = data.vectors()[*data.vectorNamed(typed.toStdString())].real;
    // The plain v(out) comes straight from the file, so the check does not lean on the window's
    // own data.
    const std::vector<double> out = valuesOf(step_, "v(out)");
    QCOMPARE(computed.size(), out.size());
    for (std::size_t p = 0; p < out.size(); ++p) {
        // QCOMPARE allows doubles a tiny relative difference, which absorbs rounding in the
        // product; a sample of zero still has to give exactly zero.
        QCOMPARE(computed[p], out[p] * factor);
    }
}

void PlotWindowNumbersTest::cursorBTakesTheAxesForm_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("x");
    QTest::newRow("meg") << "1meg" << 1e6;
    QTest::newRow("M is mega") << "1M" << 1e6;
    QTest::newRow("with a unit") << "2.5 MHz" << 2.5e6;
    QTest::newRow("MEG with a unit") << "100MEGHz" << 1e8;
    QTest::newRow("k") << "10k" << 1e4;
    QTest::newRow("m is milli") << "1500m" << 1.5;
    QTest::newRow("an exponent") << "3e2" << 300.0;
}

void PlotWindowNumbersTest::cursorBTakesTheAxesForm() {
    QFETCH(QString, typed);
    QFETCH(double, x);
    auto window = openWindow({ac_.string(), 0, indexesOf(ac_, {"v(out)"})});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    typeInto(field(*window, QStringLiteral("Cursor A")), QStringLiteral("1"));
    typeInto(field(*window, QStringLiteral("Cursor B")), typed);
    QVERIFY(window->view()->secondCursorX().has_value());
    // The cursor stands where it was typed, not on the nearest sample: 1.5 Hz lies between the
    // sweep's points near 1.26 and 1.58 Hz.
    QCOMPARE(*window->view()->secondCursorX(), x);

    // A decimal comma is no number here, whatever the locale: the cursor stays.
    typeInto(field(*window, QStringLiteral("Cursor B")), QStringLiteral("1,5k"));
    // No row expects 1500 or 1, so a comma read as a decimal mark, or a number cut off at it,
    // would show here.
    QCOMPARE(*window->view()->secondCursorX(), x);
}

void PlotWindowNumbersTest::fromAndToTakeTheAxesForm_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("x");
    QTest::newRow("meg") << "100meg" << 1e8;
    QTest::newRow("M is mega") << "1M" << 1e6;
    QTest::newRow("a decimal point") << "1.5" << 1.5;
    QTest::newRow("micro sign and unit") << "2.5 \u00b5s" << 2.5e-6;
}

void PlotWindowNumbersTest::fromAndToTakeTheAxesForm() {
    QFETCH(QString, typed);
    QFETCH(double, x);
    // Only the parser runs; no a.raw is made, so the arguments have to parse without the file.
    const auto parsed = korvane::plotter::parseCommandLine(
        {"--from", "0", "--to", typed.toStdString(), "--csv", "-", "a.raw"});
    QVERIFY2(parsed.error.empty(), parsed.error.c_str());
    QVERIFY(parsed.options.to.has_value());
    QCOMPARE(*parsed.options.to, x);
}

// The real program, started in the same locale: its CSV holds the points from 1 MHz to
// 100 MHz, so "1meg" and "100meg" are read as the window reads them.
void PlotWindowNumbersTest::theCommandLineCutsAtTheSameNumbers() {
    QProcess wendrak;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, so the rest of the inherited environment
    // can stay as it is.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    wendrak.setProcessEnvironment(environment);
    wendrak.start(
        QStringLiteral(KORVANE_PROGRAM_DIR "wendrak"),
        {QStringLiteral("--vector"), QStringLiteral("v(out)"), QStringLiteral("--from"),
         QStringLiteral("1meg"), QStringLiteral("--to"), QStringLiteral("100meg"),
         QStringLiteral("--csv"), QStringLiteral("-"), QString::fromStdString(ac_.string())});
    QVERIFY(wendrak.waitForFinished(kReadTimeout));
    QVERIFY2(wendrak.exitCode() == 0, wendrak.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(wendrak.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    std::vector<double> frequencies;
    for (qsizetype l = 1; l < lines.size(); ++l) {
        frequencies.push_back(lines[l].section(QLatin1Char(','), 0, 0).toDouble());
    }
    // The file's own frequencies between the two, every digit.
    std::vector<double> expected;
    for (const double f : valuesOf(ac_, "frequency")) {
        if (f >= 1e6 && f <= 1e8) {
            expected.push_back(f);
        }
    }
    QVERIFY(expected.size() > 10);
    // Whole vectors are compared with ==, without the tolerance single doubles get, so the CSV has
    // to carry enough digits to give back the same double.
    QCOMPARE(frequencies, expected);
}

// Another simulator writes "V(OUT)" where ngspice writes "v(out)": the same rawfile with its
// names so written, the values untouched.
void PlotWindowNumbersTest::aComparedFileWhoseNamesDifferInCaseIsDrawn() {
    const fs::path other = folder_.path() / "colleague.raw";
    {
        std::ifstream in(step_, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // The text header ends at this marker and raw doubles follow, so names may be changed only
        // before it.
        const std::size_t body = bytes.find("Binary:\n");
        QVERIFY(body != std::string::npos);
        for (const std::string name : {"v(out)", "v(in)"}) {
            // The tabs on both sides make the match a whole name in the header's list of
            // variables.
            const std::size_t at = bytes.find("\t" + name + "\t");
            // This also catches a missing name, since npos is larger than any position.
            QVERIFY(at < body);
            std::string upper = name;
            for (char& c : upper) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            // The new name is as long as the old, 6 characters for v(out), so no byte after it
            // shifts and body still holds for the second name. The 1 skips the leading tab.
            bytes.replace(at + 1, name.size(), upper);
        }
        std::ofstream(other, std::ios::binary) << bytes;
    }
    auto window = openWindow({step_.string(), 0, indexesOf(step_, {"v(in)", "v(out)"})});
    QTRY_VERIFY_WITH_TIMEOUT(!window->reading() && window->view() != nullptr, kReadTimeout);
    // The asker answers in place of the file dialog, which would otherwise wait for a user.
    window->setCompareFileAsker([&] { return QString::fromStdString(other.string()); });
    QTest::mouseClick(window->findChild<QPushButton*>("CompareButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->comparing() && window->comparedFiles() == 1, kReadTimeout);
    QCOMPARE(statusOf(*window), QStringLiteral("Compared with colleague.raw"));
    const plotview::Scene scene = window->canvas()->scene();
    for (const char* name : {"v(in)", "v(out)"}) {
        const std::string title = std::string(name) + " \u00b7 colleague.raw";
        bool drawn = false;
        for (const auto& path : scene.traces) {
            // The title keeps this window's lower-case name, the dashes mark the compared file,
            // and a trace without parts would have nothing to show.
            drawn = drawn || (path.title == title && path.dash == plotview::Dash::Dashed &&
                              !path.parts.empty());
        }
        QVERIFY2(drawn, title.c_str());
    }
}

// The locale is the one given to the started program through LC_ALL; change both together.
KORVANE_QTEST_MAIN_IN_LOCALE(PlotWindowNumbersTest, "de_DE.UTF-8")
#include "plot_window_numbers_test.moc"
