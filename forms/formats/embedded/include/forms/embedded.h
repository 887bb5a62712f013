// Files compiled into the executable, found by the name they were embedded under.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace forms::embedded {

struct File {
    std::string_view name;
    std::span<const std::uint8_t> bytes;

    std::string_view text() const {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
};

}  // namespace forms::embedded
