// Reads a picture description, our own line-by-line text form of a metafile (see README.md),
// and turns it into the bytes of a placeable Windows metafile.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wmfgen {

// A statement the generator cannot turn into records, with the line it stands on.
class DescriptionError : public std::runtime_error {
  public:
    DescriptionError(int line, const std::string& message);
    int line() const { return line_; }
    const std::string& message() const { return message_; }

  private:
    int line_;
    std::string message_;
};

std::vector<std::uint8_t> compile_description(std::string_view text);

// The command line `wmfgen IN.txt OUT.wmf`; returns the exit status and reports problems to err.
int run(std::span<const std::string> args, std::ostream& err);

}  // namespace wmfgen
