// The value types that properties hold, and the conversions that program code uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace forms {

using Integer = std::int16_t;  // 16-bit signed, as program variables and most properties are
using Long = std::int32_t;
using Single = float;  // positions and sizes, in twips

// Booleans are stored as Integer: True is -1, False is 0.
struct Boolean {
    Integer raw = 0;
    constexpr explicit operator bool() const { return raw != 0; }
    friend constexpr bool operator==(Boolean, Boolean) = default;
};
inline constexpr Boolean True{-1};
inline constexpr Boolean False{0};

// 0x00BBGGRR: red in the low byte.
struct Colour {
    std::uint32_t rgb = 0;
    constexpr std::uint8_t red() const { return rgb & 0xFF; }
    constexpr std::uint8_t green() const { return (rgb >> 8) & 0xFF; }
    constexpr std::uint8_t blue() const { return (rgb >> 16) & 0xFF; }
    friend constexpr bool operator==(Colour, Colour) = default;
};

struct Font {
    std::string face;
    Long size = 0;  // in 1/10000 point: 9.75 points is 97500
    Integer weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    Integer charset = 0;
    double points() const { return size / 10000.0; }
    friend bool operator==(const Font&, const Font&) = default;
};

// A picture held by name; the runtime finds its bytes among the project's assets.
struct Picture {
    std::string asset;
    friend bool operator==(const Picture&, const Picture&) = default;
};

using Value = std::variant<Integer, Long, Single, Boolean, Colour, std::string, Font, Picture>;

enum class Type { Integer, Long, Single, Boolean, Colour, String, Font, Picture };
Type type_of(const Value& value);
const char* type_name(Type type);
std::string describe(const Value& value);  // for messages and traces

// Floating value to Integer: nearest, ties to even; the overflow error outside -32768..32767
// (NaN and infinities included).
Integer to_integer(double value);
// Floating value to single precision: the nearest float; the overflow error when a finite value
// lies beyond the float range.
Single to_single(double value);
// Decimal digits, preceded by a blank for 0 and positive values and by "-" for negative ones.
std::string number_to_text(long long value);

// An unsigned decimal in fixed notation ("12", "9.75", ".5", "5."), read to the nearest double;
// empty unless the whole text is such a number and finite. Uses the standard library's
// floating-point from_chars where it has one, and decimal_portable otherwise.
std::optional<double> decimal(std::string_view text);
// The same reading without floating-point from_chars, for libraries that lack it (WebAssembly's).
std::optional<double> decimal_portable(std::string_view text);

// The floating-point check after a computation of the program raises the floating-point error
// when the computation ended in an invalid operation, a division by zero or an overflow;
// inexact, underflowing and denormal results raise nothing. Where the machine keeps status
// flags, the check reads them, so a fault anywhere in the computation counts. Where it keeps
// none (WebAssembly), it looks at the result: NaN is an invalid operation, an infinity an
// overflow or a division by zero. For the program's computations, on the finite values that
// properties hold, both agree (see values_test.cpp for where they part).
enum class FloatingCheck { Status, Result };
FloatingCheck floating_check();

// Clears the floating-point status; the runtime calls it after each property call.
void clear_floating_status();
// The check, in this machine's way. Pass the computation's result through it.
double checked(double value);
// Each way on its own; checked_by_status throws std::logic_error where there are no flags.
double checked_by_status(double value);
double checked_by_result(double value);

}  // namespace forms
