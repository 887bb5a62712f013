// The value types that properties hold, and the conversions that program code uses.
#pragma once

#include <cstdint>
#include <string>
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

// Clears the floating-point status; the runtime calls it after each property call.
void clear_floating_status();
// The check after a computation of the program: raises the floating-point error when the
// computation ended in an invalid operation, a division by zero or an overflow. Inexact,
// underflowing and denormal results raise nothing. Pass the computation's result through it.
double checked(double value);

}  // namespace forms
