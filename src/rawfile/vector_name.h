#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace korvane::rawfile {

// Which of `count` names (`nameAt(0)` to `nameAt(count - 1)`) a vector's name stands for: the
// same name, else one that differs only in the case of its ASCII letters (simulators write
// "V(out)" where ngspice writes "v(out)"), else the other way ngspice takes of writing it
// ("out" and "v(out)", "v1#branch" and "i(v1)"), each spelling exact before its case; the first
// such name wins. None when none.
std::optional<std::size_t> matchVectorName(
    std::string_view wanted, std::size_t count,
    const std::function<std::string_view(std::size_t)>& nameAt);

}  // namespace korvane::rawfile
