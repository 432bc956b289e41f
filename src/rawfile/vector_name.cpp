/*
 * Finds a vector in a list of names that may be spelled differently from the one asked for. The
 * wanted name becomes two spellings, and each is tried on the whole list, first exactly and then
 * without regard to ASCII case, so a closer match wins over an earlier place in the list.
 */
#include "rawfile/vector_name.h"

#include <string>
#include <vector>

#include "shared/text_rules.h"

namespace korvane::rawfile {
namespace {

constexpr std::string_view kBranch = "#branch";

// The name itself, then ngspice's other spelling of it.
std::vector<std::string> spellings(std::string_view name) {
    std::vector<std::string> out{std::string(name)};
    const std::string key = lowerAscii(name);
    // The length test leaves "v()" to the last branch; "I(V1)" gives "V1#branch", its case kept
    // because the inner text is cut from `name`.
    if (key.size() > 3 && key.back() == ')' && key[1] == '(' && (key[0] == 'v' || key[0] == 'i')) {
        const std::string inner(name.substr(2, name.size() - 3));
        out.push_back(key[0] == 'i' ? inner + std::string(kBranch) : inner);
    } else if (key.size() > kBranch.size() && key.ends_with(kBranch)) {
        out.push_back("i(" + std::string(name.substr(0, name.size() - kBranch.size())) + ")");
    } else {
        out.push_back("v(" + std::string(name) + ")");
    }
    return out;
}

}  // namespace

std::optional<std::size_t> matchVectorName(
    std::string_view wanted, std::size_t count,
    const std::function<std::string_view(std::size_t)>& nameAt) {
    for (const std::string& spelling : spellings(wanted)) {
        for (const bool exact : {true, false}) {
            for (std::size_t k = 0; k < count; ++k) {
                const std::string_view name = nameAt(k);
                if (exact ? name == spelling : equalsIgnoringCase(name, spelling)) {
                    return k;
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace korvane::rawfile
