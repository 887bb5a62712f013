// Bounds-checked little-endian reading of binary input, and the one error type that every
// reader of bytes throws: what is wrong, at which byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace forms::bytes {

// "<problem>, at byte N": how every reader of bytes places a problem in its input.
std::string at_byte(std::string_view problem, std::size_t offset);

// Input that cannot be read. offset() is the byte offset in the input of the field that is
// wrong (or where the data ran out); what() reads "<problem>, at byte N".
class Error : public std::runtime_error {
  public:
    Error(std::size_t offset, const std::string& problem);
    std::size_t offset() const noexcept { return offset_; }
    const std::string& problem() const noexcept { return problem_; }

  private:
    std::size_t offset_;
    std::string problem_;
};

// Reads the piece [begin, end) of the input from a position that moves forward with each read.
// A read that does not fit throws Error at the position: "<field> is cut off: needs N bytes,
// M left in <piece>".
class Reader {
  public:
    // `piece` names the piece in messages ("the file", "image 2's data"); it must outlive
    // the reader.
    Reader(std::span<const std::uint8_t> input, std::size_t begin, std::size_t end,
           std::string_view piece)
        : input_(input), begin_(begin), pos_(begin), end_(end), piece_(piece) {}

    // Names the piece as `namer(tag)`, called only when a message needs the name, so that
    // readers of many small pieces (a metafile's records) do no string work per piece.
    using Namer = std::string (*)(std::uint32_t tag);
    Reader(std::span<const std::uint8_t> input, std::size_t begin, std::size_t end, Namer namer,
           std::uint32_t tag)
        : input_(input), begin_(begin), pos_(begin), end_(end), namer_(namer), tag_(tag) {}

    std::size_t begin() const { return begin_; }
    std::size_t end() const { return end_; }
    std::size_t pos() const { return pos_; }
    // Nothing is left at a position outside the piece.
    std::size_t remaining() const { return pos_ >= begin_ && pos_ < end_ ? end_ - pos_ : 0; }
    // The name of the piece, as messages give it.
    std::string piece() const { return namer_ != nullptr ? namer_(tag_) : std::string(piece_); }

    // Moves to `at`, an offset in the whole input; a later read checks that it lies inside.
    void seek(std::size_t at) { pos_ = at; }

    void need(std::size_t count, std::string_view field) const {
        if (count > remaining()) cut_off(count, field);
    }
    std::span<const std::uint8_t> take(std::size_t count, std::string_view field) {
        need(count, field);
        const auto taken = input_.subspan(pos_, count);
        pos_ += count;
        return taken;
    }
    void skip(std::size_t count, std::string_view field) { take(count, field); }

    std::uint8_t u8(std::string_view field) {
        need(1, field);
        return input_[pos_++];
    }
    std::uint16_t u16(std::string_view field) {
        need(2, field);
        const auto value = static_cast<std::uint16_t>(input_[pos_] | (input_[pos_ + 1] << 8));
        pos_ += 2;
        return value;
    }
    std::int16_t i16(std::string_view field) { return static_cast<std::int16_t>(u16(field)); }
    // The low word comes first.
    std::uint32_t u32(std::string_view field) {
        need(4, field);
        const std::uint32_t low = u16(field);
        const std::uint32_t high = u16(field);
        return low | (high << 16);
    }
    std::int32_t i32(std::string_view field) { return static_cast<std::int32_t>(u32(field)); }

  private:
    // Out of line: decoding stays free of string work until a message is needed.
    [[noreturn]] void cut_off(std::size_t count, std::string_view field) const;

    std::span<const std::uint8_t> input_;
    std::size_t begin_;
    std::size_t pos_;
    std::size_t end_;
    std::string_view piece_;
    Namer namer_ = nullptr;
    std::uint32_t tag_ = 0;
};

}  // namespace forms::bytes
