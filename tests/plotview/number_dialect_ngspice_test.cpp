// The SPICE dialects of the one reader of numbers against ngspice itself: each text once read
// by us and once by ngspice, as its `let` takes it in a command and as a capacitor's value in
// a netlist, both written by ngspice into a binary rawfile so that every digit is compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "rawfile/rawfile_reader.h"
#include "shared/number_reader.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::NumberDialect;
using korvane::readNumber;
using korvane::testing::runNgspice;
using korvane::testing::TempFolder;

// ngspice sums the digits one by one and multiplies by a power of ten, which may miss the
// nearest double by a few units in the last place; ours is the nearest. Any scale read
// wrongly is apart by far more.
constexpr double kRelative = 1e-14;

// "1a" is left out of the commands: this ngspice reads it as 1 with a unit, our expressions
// as atto, as a deck's scale factor list and other simulators have it.
const std::vector<std::string> kCommandTexts = {
    "1M",    "1m",      "1meg",  "1MEG",  "4.7Meg", "2.2u",  "2.2U", "1k",
    "2g",    "1T",      "3n",    "5p",    "10f",    "2mil",  "1MIL", "0.3m",
    ".5m",   "3ms",     "10kHz", "1kohm", "0.5sec", "2Mohm", "1e-3", "1.5E+3",
    "1e3k",  "1.5e-3m", "2e",    "2ex",   "1e2.5",  "7",     "1.",   "1.8736750587792464",
    "1e400", "1e-400",
};

const std::vector<std::string> kNetlistTexts = {
    "3M", "3MEG", "3Meg", "3mil", "2e-3k", "1.5e3m", "10ms", "2.2u",
    "1k", "47p",  "1.5",  "3a",   "1e-3",  "5F",     "2.5T", "0.1n",
};

// The values ngspice gives these texts, in their order: first the netlist's, then the
// commands'.
std::vector<double> ngspiceValues(const fs::path& folder) {
    std::string deck = "numbers\nv1 1 0 1\nr1 1 0 1\n";
    for (std::size_t k = 0; k < kNetlistTexts.size(); ++k) {
        deck += "c" + std::to_string(k) + " 1 0 " + kNetlistTexts[k] + "\n";
    }
    deck += ".control\nset filetype=binary\nop\n";
    std::string written;
    for (std::size_t k = 0; k < kNetlistTexts.size(); ++k) {
        deck += "let n" + std::to_string(k) + " = @c" + std::to_string(k) + "[capacitance]\n";
        written += " n" + std::to_string(k);
    }
    for (std::size_t k = 0; k < kCommandTexts.size(); ++k) {
        deck += "let e" + std::to_string(k) + " = " + kCommandTexts[k] + "\n";
        written += " e" + std::to_string(k);
    }
    const fs::path raw = folder / "numbers.raw";
    deck += "write " + raw.string() + written + "\n.endc\n.end\n";
    std::ofstream(folder / "numbers.cir") << deck;
    runNgspice({"-b", (folder / "numbers.cir").string()}, folder / "numbers.log");
    if (!fs::exists(raw)) {
        return {};
    }
    korvane::rawfile::Rawfile file(raw.string());
    const korvane::rawfile::Plot plot = file.plot(0);
    std::vector<std::size_t> chosen;
    for (std::size_t k = 0; k < kNetlistTexts.size(); ++k) {
        chosen.push_back(plot.find("n" + std::to_string(k)));
    }
    for (std::size_t k = 0; k < kCommandTexts.size(); ++k) {
        chosen.push_back(plot.find("e" + std::to_string(k)));
    }
    std::vector<double> values;
    file.read(plot, chosen, [&](const double* read, std::size_t points) {
        if (points > 0 && values.empty()) {
            values.assign(read, read + chosen.size());
        }
    });
    return values;
}

void expectAgreement(const std::string& text, NumberDialect dialect, double theirs) {
    const std::optional<double> ours = readNumber(text, dialect);
    ASSERT_TRUE(ours.has_value()) << '"' << text << "\" is no number to us";
    if (std::isinf(theirs) || theirs == 0) {
        EXPECT_EQ(*ours, theirs) << text;
    } else {
        EXPECT_LE(std::abs(*ours - theirs), kRelative * std::abs(theirs))
            << '"' << text << "\": ours " << *ours << ", ngspice " << theirs;
    }
}

TEST(NumberDialectsAgainstNgspice, NetlistsAndCommandsReadAsNgspiceReadsThem) {
    const TempFolder temp;
    const std::vector<double> theirs = ngspiceValues(temp.path());
    ASSERT_EQ(theirs.size(), kNetlistTexts.size() + kCommandTexts.size())
        << korvane::testing::readFile(temp.path() / "numbers.log");
    for (std::size_t k = 0; k < kNetlistTexts.size(); ++k) {
        expectAgreement(kNetlistTexts[k], NumberDialect::SpiceNetlist, theirs[k]);
    }
    for (std::size_t k = 0; k < kCommandTexts.size(); ++k) {
        expectAgreement(kCommandTexts[k], NumberDialect::SpiceExpression,
                        theirs[kNetlistTexts.size() + k]);
    }
}

}  // namespace
