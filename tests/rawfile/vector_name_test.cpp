// The one rule by which a vector's name is found among a plot's names, as the plot, the plot
// window's data, expressions, compared files, saved views and the command line all find it.
#include "rawfile/vector_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rawfile/plot.h"

namespace {

using korvane::rawfile::matchVectorName;

std::optional<std::size_t> match(const std::string& wanted, const std::vector<std::string>& names) {
    return matchVectorName(wanted, names.size(),
                           [&](std::size_t k) -> std::string_view { return names[k]; });
}

TEST(VectorName, ExactThenCaseThenNgspicesOtherSpelling) {
    const struct {
        const char* wanted;
        std::vector<std::string> names;
        std::optional<std::size_t> found;
    } cases[] = {
        {"v(out)", {"time", "v(out)"}, 1},
        // Another simulator's case.
        {"v(out)", {"time", "V(OUT)"}, 1},
        {"V(Out)", {"time", "v(out)"}, 1},
        // The exact name wins over one that differs in case, wherever it stands.
        {"V(out)", {"time", "v(out)", "V(out)"}, 2},
        // The name as written wins over its other spelling.
        {"out", {"v(out)", "out"}, 1},
        {"out", {"time", "v(out)"}, 1},
        {"OUT", {"time", "v(out)"}, 1},
        {"v(out)", {"time", "out"}, 1},
        {"i(v1)", {"time", "v1#branch"}, 1},
        {"I(V1)", {"time", "v1#branch"}, 1},
        {"v1#branch", {"time", "i(v1)"}, 1},
        {"V1#BRANCH", {"time", "I(V1)"}, 1},
        // No spelling turns a voltage into a current or a name into a part of another.
        {"v(v1)", {"time", "v1#branch"}, std::nullopt},
        {"ou", {"time", "v(out)"}, std::nullopt},
        {"v(out", {"time", "v(out)"}, std::nullopt},
        {"", {"time", "v(out)"}, std::nullopt},
        {"v(out)", {}, std::nullopt},
        // Case is that of ASCII letters only.
        {"v(\xC3\xA4)", {"V(\xC3\x84)"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(match(c.wanted, c.names), c.found) << '"' << c.wanted << '"';
    }
}

// The plot's own find takes the same rule and says "none" by its variable count.
TEST(VectorName, APlotFindsByTheSameRule) {
    korvane::rawfile::Plot plot;
    for (const char* name : {"time", "V(OUT)", "v1#branch"}) {
        plot.variables.push_back({name, "voltage"});
    }
    EXPECT_EQ(plot.find("v(out)"), 1u);
    EXPECT_EQ(plot.find("out"), 1u);
    EXPECT_EQ(plot.find("i(v1)"), 2u);
    EXPECT_EQ(plot.find("v(in)"), 3u);
}

}  // namespace
