// The view recipe on a real rawfile: what it asks to read for the vectors, x, expressions and
// a saved view given, what it leaves out of a view the file does not fit, and the view it
// builds after the read; and the view file reader on real files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "plotview/rawfile_source.h"
#include "plotview/saved_view.h"
#include "plotview/view_file.h"
#include "plotview/view_recipe.h"
#include "rawfile/rawfile_reader.h"
#include "support/temp_folder.h"

namespace {

using korvane::plotview::buildView;
using korvane::plotview::PlotView;
using korvane::plotview::RawfileSource;
using korvane::plotview::readOfRecipe;
using korvane::plotview::readViewFile;
using korvane::plotview::RecipeError;
using korvane::plotview::RecipeRead;
using korvane::plotview::SavedView;
using korvane::plotview::ViewFileProblem;
using korvane::plotview::ViewRecipe;

// Five points of a transient: v(in) = 1 + time, v(out) = 10 * time, i(v1) = -time.
std::string writeTransient(const korvane::testing::TempFolder& folder) {
    // The header's counts have to match the body below: four variables and five points. The
    // variables are numbered from 0 with time first, so the cases below mean v(in) by 1, v(out) by
    // 2 and i(v1) by 3.
    std::string text =
        "Title: recipe\nDate: Thu Dec 17 10:00:00  2026\nPlotname: Transient Analysis\n"
        "Flags: real\nNo. Variables: 4\nNo. Points: 5\nVariables:\n"
        "\t0\ttime\ttime\n\t1\tv(in)\tvoltage\n\t2\tv(out)\tvoltage\n\t3\ti(v1)\tcurrent\n"
        "Values:\n";
    // A point: its index and time, then a value a line.
    const auto field = [&text](const char* before, int value) {
        // Every value is a whole number, so its decimal text is exact and the tests can compare
        // what is read back with EXPECT_EQ.
        text += before;
        text += std::to_string(value);
    };
    for (int i = 0; i < 5; ++i) {
        // Point 3, for example, is written as index 3, time 3, then 4, 30 and -3 on lines of their
        // own. The order of the calls has to follow the order of the variables in the header.
        field(" ", i);
        field("\t", i);
        // One more than the time, so that v(in) on x (1 to 5) can be told from the scale (0 to 4).
        field("\n\t", 1 + i);
        field("\n\t", 10 * i);
        field("\n\t", -i);
        text += "\n\n";
    }
    std::string path = folder.file("recipe.raw");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Fills only the three fields that name things in a plot; a test that needs a range, hidden traces
// or a cursor sets them on the result.
SavedView savedView(std::vector<std::string> vectors, std::optional<std::string> x,
                    std::vector<std::string> expressions) {
    SavedView view;
    view.vectors = std::move(vectors);
    view.xName = std::move(x);
    view.expressions = std::move(expressions);
    return view;
}

struct ReadCase {
    const char* name;
    ViewRecipe recipe;
    // Indexes in the plot's own variable list, in the order expected.
    std::vector<std::size_t> variables;
    // Empty when the plot's scale stays on x, whether no x was named, the scale itself was, or a
    // saved view's x is not in the file.
    std::optional<std::size_t> x;
    // Vectors read only because an expression needs them, spelled as the plot spells them.
    std::vector<std::string> helpers;
    std::vector<std::string> expressions;  // the texts drawn
    // What a saved view names and the plot cannot give, in the order vectors, x, expressions.
    std::vector<std::string> leftOut;
};

TEST(ViewRecipe, AsksToReadWhatTheVectorsXAndExpressionsNeed) {
    const korvane::testing::TempFolder folder;
    const korvane::rawfile::Plot plot = korvane::rawfile::Rawfile(writeTransient(folder)).plot(0);
    // A recipe's braces hold the vectors, x, the expressions and the saved view, in that order. In
    // the case of the saved view alone, v(out) is found as 2, x falls back to the scale because
    // v(none) is missing, and v(in)/2 stays with v(in) as its helper; the other four entries end
    // up in leftOut.
    const std::vector<ReadCase> cases = {
        {"nothing given: every vector against the scale", {}, {1, 2, 3}, {}, {}, {}, {}},
        {"an expression over a vector not drawn reads it as a helper",
         {{"v(out)"}, {}, {"v(in)*2"}, {}},
         {2},
         {},
         {"v(in)"},
         {"v(in)*2"},
         {}},
        {"a helper named twice, in another case, is read once as the plot spells it",
         {{"v(out)"}, {}, {"V(IN)+v(in)", "v(in)-1"}, {}},
         {2},
         {},
         {"v(in)"},
         {"V(IN)+v(in)", "v(in)-1"},
         {}},
        {"a vector drawn or on x is no helper",
         {{"v(out)"}, "v(in)", {"v(in)+v(out)"}, {}},
         {2},
         1,
         {},
         {"v(in)+v(out)"},
         {}},
        {"the scale on x is the scale", {{"v(out)"}, "time", {}, {}}, {2}, {}, {}, {}, {}},
        {"the saved view's vectors, x and expressions, without what the file lacks",
         {{}, {}, {}, savedView({"v(out)", "v(gone)"}, "v(none)", {"v(in)/2", "v(gone)+1", "(("})},
         {2},
         {},
         {"v(in)"},
         {"v(in)/2"},
         {"v(gone)", "v(none)", "v(gone)+1", "(("}},
        {"what is given stands over the saved view",
         {{"i(v1)"}, "v(out)", {"-i(v1)"}, savedView({"v(in)"}, "v(in)", {"v(in)*3"})},
         {3},
         2,
         {},
         {"-i(v1)"},
         {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto planned = readOfRecipe(c.recipe, plot, "plot 1");
        // The streamed message is evaluated only when the check fails, which is when there is an
        // error to get; on a pass std::get would throw.
        ASSERT_TRUE(std::holds_alternative<RecipeRead>(planned))
            << std::get<RecipeError>(planned).message;
        const RecipeRead& read = std::get<RecipeRead>(planned);
        EXPECT_EQ(read.variables, c.variables);
        EXPECT_EQ(read.xVariable, c.x);
        EXPECT_EQ(read.helperNames, c.helpers);
        EXPECT_EQ(read.expressionTexts, c.expressions);
        EXPECT_EQ(read.leftOut, c.leftOut);
        // The request has to carry the plan over unchanged, since it is what the source loads by.
        const korvane::plotview::SourceRequest request = read.request("recipe.raw", 0);
        EXPECT_EQ(request.variables, c.variables);
        EXPECT_EQ(request.xVariable, c.x);
        EXPECT_EQ(request.helperNames, c.helpers);
    }
}

struct RefusalCase {
    const char* name;
    ViewRecipe recipe;
    RecipeError::Kind kind;
    // Only the beginning of the message expected, so the wording after "((: " is left open.
    std::string message;
};

TEST(ViewRecipe, RefusesWhatIsGivenAndThePlotLacks) {
    const korvane::testing::TempFolder folder;
    const korvane::rawfile::Plot plot = korvane::rawfile::Rawfile(writeTransient(folder)).plot(0);
    // The saved view is empty in each case, so the missing name is one given directly. That
    // refuses the whole recipe, where the same gap in a saved view is only left out.
    const std::vector<RefusalCase> cases = {
        {"a vector",
         {{"v(nope)"}, {}, {}, {}},
         RecipeError::Kind::NoSuchVector,
         "no vector v(nope) in plot 2"},
        {"the x vector",
         {{}, "v(nope)", {}, {}},
         RecipeError::Kind::NoSuchVector,
         "no vector v(nope) in plot 2"},
        {"an expression's vector",
         {{}, {}, {"v(nope)*2"}, {}},
         RecipeError::Kind::NoSuchVector,
         "v(nope)*2: no vector v(nope) in plot 2"},
        {"an expression that does not parse",
         {{}, {}, {"(("}, {}},
         RecipeError::Kind::CannotServe,
         "((: "},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The label serves the message alone: the plot is the file's first, yet the errors say
        // "plot 2" because that is what is passed here.
        const auto planned = readOfRecipe(c.recipe, plot, "plot 2");
        ASSERT_TRUE(std::holds_alternative<RecipeError>(planned));
        const RecipeError& error = std::get<RecipeError>(planned);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.message.substr(0, c.message.size()), c.message);
    }
}

TEST(ViewRecipe, BuildsTheViewAfterTheReadAsTheWindowDoes) {
    const korvane::testing::TempFolder folder;
    const std::string path = writeTransient(folder);
    const korvane::rawfile::Plot plot = korvane::rawfile::Rawfile(path).plot(0);
    SavedView saved = savedView({"v(out)"}, "v(in)", {"v(in)*2"});
    // Narrower than v(in)'s 1 to 5, so the range shown and the extent of the data cannot be
    // mistaken for each other below.
    saved.range = std::pair{2.0, 4.0};
    saved.hidden = {{"v(out)", korvane::plotview::Shown::Value}};
    // Nothing is given directly, so vectors, x and expressions all come from the saved view.
    const ViewRecipe recipe{{}, {}, {}, saved};
    auto planned = readOfRecipe(recipe, plot, "plot 1");
    ASSERT_TRUE(std::holds_alternative<RecipeRead>(planned));
    RecipeRead& read = std::get<RecipeRead>(planned);
    std::atomic<std::uint64_t> points{0};
    std::atomic<std::uint64_t> total{0};
    RawfileSource::Loaded loaded =
        RawfileSource(read.request(path, 0), {}).load(points, total, nullptr);
    // Stops the test before the data is dereferenced if the load reported a problem.
    ASSERT_TRUE(loaded.problem.empty()) << loaded.problem;
    // The data is reached through loaded, which is declared before the view and so outlives it.
    korvane::plotview::PlotData& data = *loaded.data;
    PlotView view(data);
    // A result that tests false means the view was built.
    ASSERT_FALSE(buildView(read, recipe, data, view, std::nullopt));

    // v(in) on x, the expression computed from it and drawn, v(out) hidden, the range shown.
    ASSERT_TRUE(view.xVector());
    EXPECT_EQ(data.vectors()[*view.xVector()].name, "v(in)");
    // The computed vector is found under the expression's own text.
    const std::optional<std::size_t> doubled = data.vectorNamed("v(in)*2");
    ASSERT_TRUE(doubled);
    EXPECT_TRUE(data.vectors()[*doubled].traced);
    // Doubling small whole numbers is exact, so no tolerance is needed: at point 3, v(in) is 4 and
    // the expression 8.
    for (std::size_t p = 0; p < data.points(); ++p) {
        EXPECT_EQ(data.realAt(*doubled, p), 2.0 * data.realAt(*view.xVector(), p));
    }
    // Starts false, so the check also fails if the layout has no trace named v(out).
    bool outHidden = false;
    for (const korvane::plotview::Trace& trace : view.layout().traces()) {
        if (trace.name == "v(out)") {
            outHidden = trace.hidden;
        }
    }
    EXPECT_TRUE(outHidden);
    EXPECT_EQ(view.axisRange(), (std::pair{2.0, 4.0}));
    // The x values of the plot itself: v(in) runs from 1 to 5.
    EXPECT_EQ(view.ownXExtent().low, 1.0);
    EXPECT_EQ(view.ownXExtent().high, 5.0);
    EXPECT_TRUE(read.leftOut.empty());
}

struct ViewFileCase {
    const char* name;
    std::optional<std::string> content;  // none: no file
    // None: the file is expected to give back the saved view.
    std::optional<ViewFileProblem> problem;
};

TEST(ViewFile, ReadsAViewAndTellsWhyAFileHoldsNone) {
    const korvane::testing::TempFolder folder;
    SavedView saved = savedView({"v(out)", "v(in)"}, "v(in)", {"db(v(out))"});
    saved.cursorA = 1e-3;
    // The oversized case starts with the same valid text as the first one, so its refusal can only
    // come from the 1,048,577 newlines added after it.
    const std::vector<ViewFileCase> cases = {
        {"a view saved by the window", korvane::plotview::viewText(saved), std::nullopt},
        {"no file", std::nullopt, ViewFileProblem::Unreadable},
        {"another kind of text", "Title: not a view\n", ViewFileProblem::NotAView},
        {"far too large for a view",
         korvane::plotview::viewText(saved) + std::string((1 << 20) + 1, '\n'),
         ViewFileProblem::NotAView},
    };
    int n = 0;
    for (const ViewFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a path of its own, so the case without content finds no file left by
        // another.
        const std::string path = folder.file("view" + std::to_string(n++));
        if (c.content) {
            std::ofstream(path, std::ios::binary) << *c.content;
        }
        const auto read = readViewFile(path);
        if (c.problem) {
            ASSERT_TRUE(std::holds_alternative<ViewFileProblem>(read));
            EXPECT_EQ(std::get<ViewFileProblem>(read), *c.problem);
            // There is no view to compare after a refusal.
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<SavedView>(read));
        const SavedView& view = std::get<SavedView>(read);
        EXPECT_EQ(view.vectors, saved.vectors);
        EXPECT_EQ(view.xName, saved.xName);
        EXPECT_EQ(view.expressions, saved.expressions);
        EXPECT_EQ(view.cursorA, saved.cursorA);
    }
}

}  // namespace
