// A plot too large for the memory budget keeps only a summary and reads its samples from the
// file: on real files on disk, with the budget lowered for the test, it draws, reads out and
// measures exactly what the same plot held in memory does.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "plotview/file_samples.h"
#include "plotview/measurement_table.h"
#include "plotview/plot_reading.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"
#include "plotview/readout.h"
#include "plotview/sample_budget.h"
#include "plotview/step_samples.h"
#include "rawfile/rawfile_reader.h"
#include "rawfile/rawfile_writer.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::DraftReads;
using korvane::plotview::FileSamples;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::SampleBudget;
using korvane::plotview::Scene;
using korvane::plotview::Shown;
using korvane::rawfile::Plot;
using korvane::rawfile::Rawfile;
using korvane::testing::TempFolder;

// Not a multiple of any page, so the last page is part full.
constexpr std::size_t kPoints = 200003;
constexpr std::size_t kSpike = 123457;
constexpr int kWidth = 700;
constexpr int kHeight = 400;

enum class Form { Binary, Ascii };
enum class Sweep { Rising, Stepped };

struct Case {
    Form form;
    Sweep sweep;
    const char* name;
};

double scaleOf(std::size_t i, Sweep sweep) {
    // A stepped sweep starts its scale over four times.
    const std::size_t at = sweep == Sweep::Stepped ? i % 50001 : i;
    return static_cast<double>(at + 1) * 1e-9;
}

// v(a): a slow sine with one sample of 10 at kSpike; v(b) falls; both then as stored.
std::vector<double> rowOf(std::size_t i, Sweep sweep) {
    return {scaleOf(i, sweep),
            i == kSpike
                ? 10.0
                : std::sin(static_cast<double>(i) * 1e-4) * 0.1 + 1e-17 * static_cast<double>(i),
            -static_cast<double>(i) / 7};
}

std::string writePlot(const fs::path& path, Form form, Sweep sweep) {
    const std::vector<korvane::rawfile::Variable> variables{
        {"time", "time"}, {"v(a)", "voltage"}, {"v(b)", "voltage"}};
    if (form == Form::Binary) {
        korvane::rawfile::BinaryRawfileWriter writer(
            path.string(), "in file", "Thu Dec 17 10:00:00  2026", "Transient Analysis", false,
            variables, kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            writer.write(rowOf(i, sweep).data(), 1);
        }
        writer.finish();
        return path.string();
    }
    // Each value in its shortest form that reads back as the same double.
    const auto text = [](double value) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    };
    std::string out =
        "Title: in file\nDate: Thu Dec 17 10:00:00  2026\nPlotname: Transient Analysis\n"
        "Flags: real\nNo. Variables: 3\nNo. Points: " +
        std::to_string(kPoints) +
        "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n\t2\tv(b)\tvoltage\nValues:\n";
    for (std::size_t i = 0; i < kPoints; ++i) {
        const std::vector<double> row = rowOf(i, sweep);
        out += " " + std::to_string(i) + "\t" + text(row[0]) + "\n\t" + text(row[1]) + "\n\t" +
               text(row[2]) + "\n\n";
    }
    std::ofstream(path, std::ios::binary) << out;
    return path.string();
}

// One of the process's budget figures set for one test, and set back.
template <std::size_t (SampleBudget::*Get)() const, void (SampleBudget::*Set)(std::size_t)>
class BudgetFigure {
  public:
    explicit BudgetFigure(std::size_t bytes) : before_((SampleBudget::process().*Get)()) {
        (SampleBudget::process().*Set)(bytes);
    }
    BudgetFigure(const BudgetFigure&) = delete;
    BudgetFigure& operator=(const BudgetFigure&) = delete;
    ~BudgetFigure() { (SampleBudget::process().*Set)(before_); }

  private:
    std::size_t before_;
};
// The budget of all plots' samples, and the pages each plot read from its file keeps.
using BudgetOf = BudgetFigure<&SampleBudget::total, &SampleBudget::setTotal>;
using PageBytesOf = BudgetFigure<&SampleBudget::pageBytes, &SampleBudget::setPageBytes>;

std::unique_ptr<PlotData> load(const std::string& path, std::size_t budget) {
    const BudgetOf limit(budget);
    const Plot plot = Rawfile(path).plot(0);
    auto data = std::make_unique<PlotData>(
        "time", "time", false,
        std::vector<PlotVector>{{"v(a)", "voltage", {}, {}}, {"v(b)", "voltage", {}, {}}});
    std::atomic<std::uint64_t> read = 0;
    korvane::plotview::readPlotData(path, plot, {0, 1, 2}, *data, 2, read);
    return data;
}

// Every series' parts, point for point.
void expectSameScene(const Scene& got, const Scene& expected, const std::string& what) {
    ASSERT_EQ(got.traces.size(), expected.traces.size()) << what;
    for (std::size_t t = 0; t < expected.traces.size(); ++t) {
        const auto& a = got.traces[t].parts;
        const auto& b = expected.traces[t].parts;
        ASSERT_EQ(a.size(), b.size()) << what << " series " << t;
        for (std::size_t p = 0; p < b.size(); ++p) {
            ASSERT_EQ(a[p].size(), b[p].size()) << what << " series " << t;
            for (std::size_t i = 0; i < b[p].size(); ++i) {
                ASSERT_EQ(a[p][i].x, b[p][i].x) << what << " series " << t << " at " << i;
                ASSERT_EQ(a[p][i].y, b[p][i].y) << what << " series " << t << " at " << i;
            }
        }
    }
}

// The highest point a scene draws of its first series (the spike's top when it is there).
double topOf(const Scene& scene) {
    double top = 1e300;
    for (const auto& part : scene.traces.front().parts) {
        for (const auto& point : part) {
            top = std::min(top, point.y);
        }
    }
    return top;
}

class PlotInFileTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        path_ = writePlot(temp_.path() / "plot.raw", GetParam().form, GetParam().sweep);
        // Far less than the values take (200003 points × 3 × 8 bytes = 4.8 MB), all of it left
        // for its summary: blocks and pages of 1024 points.
        file_ = load(path_, 256 << 10);
        memory_ = load(path_, SampleBudget::kDefaultBytes);
        ASSERT_TRUE(memory_->inMemory());
        ASSERT_FALSE(file_->inMemory());
        ASSERT_EQ(file_->file()->pagePoints(), 1024U);
    }

    TempFolder temp_;
    std::string path_;
    std::unique_ptr<PlotData> memory_;
    std::unique_ptr<PlotData> file_;
};

TEST_P(PlotInFileTest, KeepsNoValuesAndFindsTheSameStepsAndPoints) {
    EXPECT_TRUE(file_->scale().empty());
    EXPECT_TRUE(file_->vectors()[0].real.empty());
    ASSERT_EQ(file_->points(), kPoints);
    ASSERT_EQ(file_->steps(), memory_->steps());
    EXPECT_EQ(file_->steps(), GetParam().sweep == Sweep::Stepped ? 4U : 1U);
    for (std::size_t step = 0; step < memory_->steps(); ++step) {
        EXPECT_EQ(file_->stepPoints(step), memory_->stepPoints(step));
    }
    EXPECT_EQ(file_->scaleExtent().low, memory_->scaleExtent().low);
    EXPECT_EQ(file_->scaleExtent().high, memory_->scaleExtent().high);
    for (std::size_t i = 0; i < kPoints; i += 997) {
        ASSERT_EQ(file_->scaleAt(i), memory_->scaleAt(i)) << i;
        ASSERT_EQ(file_->realAt(0, i), memory_->realAt(0, i)) << i;
        ASSERT_EQ(file_->realAt(1, i), memory_->realAt(1, i)) << i;
    }
    EXPECT_EQ(file_->realAt(0, kSpike), 10.0);
    EXPECT_EQ(file_->realAt(1, kPoints - 1), memory_->realAt(1, kPoints - 1));
    // x before, on, between and after samples, in every step.
    for (std::size_t step = 0; step < memory_->steps(); ++step) {
        for (const double x : {0.0, 1e-9, 1.5e-9, 7.77e-6, 3.1e-5, 4.99e-5, 5.0001e-5, 1.0}) {
            ASSERT_EQ(file_->pointAtOrAfter(x, step), memory_->pointAtOrAfter(x, step))
                << x << " step " << step;
        }
    }
}

TEST_P(PlotInFileTest, ExtentsOfAnyRangeAreThoseOfTheSamples) {
    for (const auto& [first, last] :
         std::vector<std::pair<std::size_t, std::size_t>>{{0, kPoints},
                                                          {1, kPoints - 1},
                                                          {kSpike, kSpike + 1},
                                                          {kSpike - 1, kSpike},
                                                          {1023, 32769},
                                                          {kSpike - 40000, kSpike + 3},
                                                          {kPoints - 5, kPoints}}) {
        for (std::size_t v = 0; v < 2; ++v) {
            const auto a = file_->extent(v, Shown::Value, first, last);
            const auto b = memory_->extent(v, Shown::Value, first, last);
            EXPECT_EQ(a.low, b.low) << v << " " << first << ".." << last;
            EXPECT_EQ(a.high, b.high) << v << " " << first << ".." << last;
        }
    }
}

TEST_P(PlotInFileTest, DrawsTheSamePictureAtEveryZoom) {
    PlotView inMemory(*memory_);
    PlotView inFile(*file_);
    const double spikeX = memory_->scaleAt(kSpike);
    // The whole; about 4 samples a column; fewer samples than columns; a few around the spike.
    const std::vector<double> spans{0, 2800e-9, 600e-9, 20e-9};
    for (const double span : spans) {
        if (span > 0) {
            inMemory.showRange(spikeX - span / 2, spikeX + span / 2);
            inFile.showRange(spikeX - span / 2, spikeX + span / 2);
        }
        const Scene expected = buildScene(*memory_, inMemory, kWidth, kHeight);
        const Scene got = buildScene(*file_, inFile, kWidth, kHeight);
        expectSameScene(got, expected, "span " + std::to_string(span));
    }
}

TEST_P(PlotInFileTest, ADraftHoldsEveryPeakAndIsExactOnceItsPagesAreRead) {
    // A plot of its own, so that no page is kept yet.
    const std::unique_ptr<PlotData> fresh = load(path_, 256 << 10);
    PlotView inMemory(*memory_);
    PlotView inFile(*fresh);
    const double spikeX = memory_->scaleAt(kSpike);
    for (const double span : {0.0, 100000e-9, 5000e-9}) {
        if (span > 0) {
            inMemory.showRange(spikeX - span / 2, spikeX + span / 2);
            inFile.showRange(spikeX - span / 2, spikeX + span / 2);
        }
        const Scene expected = buildScene(*memory_, inMemory, kWidth, kHeight);
        Scene draft;
        {
            const DraftReads drafting;
            draft = buildScene(*fresh, inFile, kWidth, kHeight);
        }
        // The one-sample spike is there, drafted or not: near the pane's top, where the rest
        // (a hundredth of its height) lies near the bottom. The draft's y range may be a
        // little wider.
        const auto& pane = draft.panes.front();
        EXPECT_LT(topOf(draft), pane.top + pane.height * 0.1) << span;
        EXPECT_LT(topOf(expected), pane.top + pane.height * 0.1) << span;
        // A page read may show where the next one is wanted (a step's end within it): the
        // window fetches in up to three rounds.
        std::vector<std::size_t> wanted = fresh->file()->takeWanted();
        for (int round = 0; round < 3 && !wanted.empty(); ++round) {
            ASSERT_TRUE(fresh->file()->fetch(wanted, nullptr));
            {
                const DraftReads drafting;
                draft = buildScene(*fresh, inFile, kWidth, kHeight);
            }
            wanted = fresh->file()->takeWanted();
        }
        EXPECT_TRUE(wanted.empty()) << span;
        expectSameScene(draft, expected, "draft at span " + std::to_string(span));
    }
}

TEST_P(PlotInFileTest, ReadsOutAndMeasuresTheStoredValues) {
    PlotView inMemory(*memory_);
    PlotView inFile(*file_);
    buildScene(*memory_, inMemory, kWidth, kHeight);
    buildScene(*file_, inFile, kWidth, kHeight);
    // On a sample, between two, across the spike.
    for (const auto& [a, b] : std::vector<std::pair<double, double>>{
             {memory_->scaleAt(kSpike), memory_->scaleAt(kSpike + 3000)},
             {1.23456e-5, 2.5e-5},
             {memory_->scaleAt(kSpike - 10), memory_->scaleAt(kSpike + 10)}}) {
        inMemory.setCursorX(a);
        inMemory.setSecondCursorX(b);
        inFile.setCursorX(a);
        inFile.setSecondCursorX(b);
        EXPECT_EQ(readoutText(*file_, inFile), readoutText(*memory_, inMemory));
        EXPECT_EQ(measurementTsv(measurementTable(*file_, inFile)),
                  measurementTsv(measurementTable(*memory_, inMemory)));
    }
    inFile.stepCursor(1);
    inMemory.stepCursor(1);
    EXPECT_EQ(readoutText(*file_, inFile), readoutText(*memory_, inMemory));
}

INSTANTIATE_TEST_SUITE_P(Files, PlotInFileTest,
                         ::testing::Values(Case{Form::Binary, Sweep::Rising, "binary"},
                                           Case{Form::Binary, Sweep::Stepped, "binary_stepped"},
                                           Case{Form::Ascii, Sweep::Rising, "ascii"},
                                           Case{Form::Ascii, Sweep::Stepped, "ascii_stepped"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlotInFile, APlotGrowingBeyondTheBudgetGoesOnReadFromItsFile) {
    for (const Form form : {Form::Binary, Form::Ascii}) {
        SCOPED_TRACE(form == Form::Binary ? "binary" : "ascii");
        TempFolder temp;
        const std::string path = writePlot(temp.path() / "plot.raw", form, Sweep::Stepped);
        const std::unique_ptr<PlotData> whole = load(path, SampleBudget::kDefaultBytes);
        // The first part as a follower finds it while the run goes on, held in memory.
        const Plot plot = Rawfile(path).plot(0);
        Plot firstPart = plot;
        firstPart.completePoints = kPoints / 2;
        auto growing = std::make_unique<PlotData>(
            "time", "time", false,
            std::vector<PlotVector>{{"v(a)", "voltage", {}, {}}, {"v(b)", "voltage", {}, {}}});
        std::atomic<std::uint64_t> read = 0;
        korvane::plotview::readPlotData(path, firstPart, {0, 1, 2}, *growing, 2, read);
        ASSERT_TRUE(growing->inMemory());
        EXPECT_FALSE(korvane::plotview::keepWithinBudget(*growing, path, firstPart, {0, 1, 2}));
        // The rest comes while the budget has no room left.
        const BudgetOf limit(256 << 10);
        std::vector<double> rest;
        std::size_t at = 0;
        Rawfile(path).read(plot, {0, 1, 2}, [&](const double* rows, std::size_t points) {
            for (std::size_t p = 0; p < points; ++p, ++at) {
                if (at >= kPoints / 2) {
                    rest.insert(rest.end(), rows + p * 3, rows + p * 3 + 3);
                }
            }
        });
        growing->append(rest.data(), rest.size() / 3);
        EXPECT_TRUE(korvane::plotview::keepWithinBudget(*growing, path, plot, {0, 1, 2}));
        ASSERT_FALSE(growing->inMemory());
        EXPECT_TRUE(growing->scale().empty());
        ASSERT_EQ(growing->points(), kPoints);
        EXPECT_EQ(growing->steps(), whole->steps());
        EXPECT_EQ(growing->realAt(0, kSpike), 10.0);
        EXPECT_EQ(growing->realAt(1, kPoints - 1), whole->realAt(1, kPoints - 1));
        EXPECT_EQ(growing->realAt(0, kPoints / 2 + 7), whole->realAt(0, kPoints / 2 + 7));
        PlotView inMemory(*whole);
        PlotView inFile(*growing);
        expectSameScene(buildScene(*growing, inFile, kWidth, kHeight),
                        buildScene(*whole, inMemory, kWidth, kHeight), "grown");
        EXPECT_FALSE(growing->file()->problem().has_value());
    }
}

TEST(PlotInFile, AFileCutAfterItsReadIsReportedNotACrash) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", Form::Binary, Sweep::Rising);
    const std::unique_ptr<PlotData> data = load(path, 256 << 10);
    ASSERT_FALSE(data->inMemory());
    fs::resize_file(path, fs::file_size(path) / 2);
    EXPECT_TRUE(std::isnan(data->realAt(0, kPoints - 10)));
    ASSERT_TRUE(data->file()->problem().has_value());
    EXPECT_NE(data->file()->problem()->find("plot.raw"), std::string::npos)
        << *data->file()->problem();
    // Samples before the cut are still read; the picture is drawn all the same.
    EXPECT_EQ(data->realAt(0, 10), rowOf(10, Sweep::Rising)[1]);
    PlotView view(*data);
    const Scene scene = buildScene(*data, view, kWidth, kHeight);
    EXPECT_FALSE(scene.traces.empty());
}

TEST(PlotInFile, APlotThatFitsIsKeptInMemoryAndGivesItsShareBack) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", Form::Binary, Sweep::Rising);
    const BudgetOf limit(8 << 20);
    const std::size_t left = SampleBudget::process().left();
    {
        const std::unique_ptr<PlotData> data = load(path, 8 << 20);
        EXPECT_TRUE(data->inMemory());
        EXPECT_LT(SampleBudget::process().left(), left);
        // A second one no longer fits beside it: read from its file.
        const std::unique_ptr<PlotData> second = load(path, 8 << 20);
        EXPECT_FALSE(second->inMemory());
    }
    EXPECT_EQ(SampleBudget::process().left(), left);
}

// Every trace of the table copies the span again: it copies no more than half the kept pages
// hold, so that the traces after the first find the span's pages still kept; beyond that,
// only min, max and pk-pk, from the summary.
TEST(PlotInFile, ATableReadsItsSpanOnceAndMeasuresNoMoreThanThePagesKeptHold) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", Form::Binary, Sweep::Rising);
    const PageBytesOf pages(256 << 10);
    const std::unique_ptr<PlotData> file = load(path, 256 << 10);
    const std::unique_ptr<PlotData> memory = load(path, SampleBudget::kDefaultBytes);
    ASSERT_FALSE(file->inMemory());
    const std::size_t most = korvane::plotview::mostCopiedSamples(*file);
    EXPECT_EQ(most, file->file()->pointsKept() / 2);
    ASSERT_LT(most, kPoints / 4);
    EXPECT_EQ(korvane::plotview::mostCopiedSamples(*memory),
              std::numeric_limits<std::size_t>::max());

    PlotView inMemory(*memory);
    PlotView inFile(*file);
    const std::size_t from = 1000;
    const auto setCursors = [&](std::size_t to) {
        for (PlotView* view : {&inMemory, &inFile}) {
            view->setCursorX(memory->scaleAt(from));
            view->setSecondCursorX(memory->scaleAt(to));
        }
    };

    setCursors(from + most - 10);
    const std::uint64_t readBefore = file->file()->pagesRead();
    const auto within = measurementTable(*file, inFile);
    EXPECT_EQ(measurementTsv(within), measurementTsv(measurementTable(*memory, inMemory)));
    ASSERT_EQ(within.rows.size(), 2U);
    EXPECT_TRUE(within.rows[0].span.average.has_value());
    // Both traces' span, read once: its pages and one on either side at most.
    EXPECT_LE(file->file()->pagesRead() - readBefore, most / file->file()->pagePoints() + 2);

    setCursors(from + most + 10);
    const auto beyond = measurementTable(*file, inFile);
    const auto whole = measurementTable(*memory, inMemory);
    ASSERT_EQ(beyond.rows.size(), whole.rows.size());
    for (std::size_t r = 0; r < beyond.rows.size(); ++r) {
        const auto& row = beyond.rows[r];
        EXPECT_TRUE(row.spanTooLong);
        EXPECT_EQ(row.samplesAtMost, most);
        EXPECT_FALSE(row.span.average.has_value());
        EXPECT_EQ(row.span.minimum, whole.rows[r].span.minimum);
        EXPECT_EQ(row.span.maximum, whole.rows[r].span.maximum);
        EXPECT_EQ(row.atB->value, whole.rows[r].atB->value);
    }
}

// The pages kept drop the one used longest ago, whatever order they were read in.
TEST(PlotInFile, TheKeptPagesDropTheOneUsedLongestAgo) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", Form::Binary, Sweep::Rising);
    constexpr std::size_t kPagePoints = 100;
    constexpr std::size_t kKept = 16;
    const FileSamples samples(path, Rawfile(path).plot(0), {0, 1, 2}, kPagePoints,
                              kKept * kPagePoints * 3 * sizeof(double));
    for (std::size_t page = kKept; page-- > 0;) {
        ASSERT_NE(samples.page(page), nullptr);
    }
    EXPECT_EQ(samples.pagesRead(), kKept);
    // Page 15 was read first, but page 14 is now the one used longest ago.
    ASSERT_NE(samples.page(15), nullptr);
    ASSERT_NE(samples.page(kKept), nullptr);
    EXPECT_EQ(samples.pagesRead(), kKept + 1);
    ASSERT_NE(samples.page(15), nullptr);
    EXPECT_EQ(samples.pagesRead(), kKept + 1);
    ASSERT_NE(samples.keptPage(13), nullptr);
    EXPECT_EQ(samples.keptPage(14), nullptr);
    const auto page = samples.page(14);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(samples.pagesRead(), kKept + 2);
    EXPECT_EQ(page->column(1)[7], rowOf(14 * kPagePoints + 7, Sweep::Rising)[1]);
    EXPECT_EQ(page->column(2)[7], rowOf(14 * kPagePoints + 7, Sweep::Rising)[2]);
}

// A plot opened when nothing is left of the budget still reads small pages: its summary takes
// more than is left rather than a page growing to the whole plot.
TEST(PlotInFile, WithNothingLeftOfTheBudgetItsPagesStaySmall) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", Form::Binary, Sweep::Rising);
    constexpr std::size_t kPageBytes = 256 << 10;
    const PageBytesOf pages(kPageBytes);
    const std::unique_ptr<PlotData> data = load(path, 0);
    ASSERT_FALSE(data->inMemory());
    EXPECT_LE(data->file()->pagePoints() * 3 * sizeof(double) * 16, kPageBytes);
    EXPECT_EQ(data->realAt(0, kSpike), 10.0);
    EXPECT_EQ(data->scaleAt(kPoints - 1), scaleOf(kPoints - 1, Sweep::Rising));
}

}  // namespace
