#include "forms/bytes/reader.h"

namespace forms::bytes {

std::string at_byte(std::string_view problem, std::size_t offset) {
    return std::string(problem) + ", at byte " + std::to_string(offset);
}

Error::Error(std::size_t offset, const std::string& problem)
    : std::runtime_error(at_byte(problem, offset)), offset_(offset), problem_(problem) {}

void Reader::cut_off(std::size_t count, std::string_view field) const {
    throw Error(pos_, std::string(field) + " is cut off: needs " + std::to_string(count) +
                          " bytes, " + std::to_string(remaining()) + " left in " + piece());
}

}  // namespace forms::bytes
