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

// A statement the generator cannot turn into records. problem() says what is wrong, line()
// and column() where (both from 1; the column counts bytes); what() reads "<problem>, at line
// L, column C".
class DescriptionError : public std::runtime_error {
  public:
    DescriptionError(int line, int column, const std::string& problem);
    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& problem() const { return problem_; }

  private:
    int line_;
    int column_;
    std::string problem_;
};

std::vector<std::uint8_t> compile_description(std::string_view text);

// The command line `wmfgen IN.txt OUT.wmf`; returns the exit status and reports problems to err.
int run(std::span<const std::string> args, std::ostream& err);

}  // namespace wmfgen
