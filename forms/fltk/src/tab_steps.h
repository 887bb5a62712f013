// Which Tab stops the Tab key tries, in turn, to give the focus to.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace forms::fltk {

// Among n stops in Tab order, from the stop that has the focus (none: the focus is on no stop):
// each following stop, round the end, or with Shift each one before it. From no stop, Tab
// starts at the first stop and Shift+Tab at the last. Every stop is tried once, the one with
// the focus last.
inline std::vector<std::size_t> stops_to_try(std::size_t n, std::optional<std::size_t> current,
                                             bool backwards) {
    std::vector<std::size_t> stops;
    if (n == 0) return stops;
    std::size_t index = current ? *current : (backwards ? 0 : n - 1);
    for (std::size_t tries = 0; tries < n; ++tries) {
        index = backwards ? (index + n - 1) % n : (index + 1) % n;
        stops.push_back(index);
    }
    return stops;
}

}  // namespace forms::fltk
