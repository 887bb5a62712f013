#include "forms/values.h"

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "forms/errors.h"

namespace forms {

Type type_of(const Value& value) { return static_cast<Type>(value.index()); }

const char* type_name(Type type) {
    switch (type) {
        case Type::Integer:
            return "Integer";
        case Type::Long:
            return "Long";
        case Type::Single:
            return "Single";
        case Type::Boolean:
            return "Boolean";
        case Type::Colour:
            return "colour";
        case Type::String:
            return "String";
        case Type::Font:
            return "font";
        case Type::Picture:
            return "picture";
    }
    return "?";
}

namespace {

// Floating values as a stream writes them by default: six significant digits, shortest form.
std::string general_text(double value) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%g", value);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

// Built by hand rather than with a string stream: streams bring the whole locale machinery
// into the web page's module.
std::string describe(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Boolean>) {
                return v.raw ? "True" : "False";
            } else if constexpr (std::is_same_v<T, Colour>) {
                static constexpr char digits[] = "0123456789ABCDEF";
                std::string text = "0x";
                for (int shift = 28; shift >= 0; shift -= 4) text += digits[(v.rgb >> shift) & 0xF];
                return text;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return '"' + v + '"';
            } else if constexpr (std::is_same_v<T, Font>) {
                return '"' + v.face + "\" " + general_text(v.points()) + "pt " +
                       std::to_string(v.weight);
            } else if constexpr (std::is_same_v<T, Picture>) {
                return "picture \"" + v.asset + '"';
            } else if constexpr (std::is_floating_point_v<T>) {
                return general_text(v);
            } else {
                return std::to_string(v);
            }
        },
        value);
}

Integer to_integer(double value) {
    // nearbyint rounds in the current mode, which is to nearest with ties to even, and
    // raises no inexact status.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
        throw RuntimeError(ErrorCode::Overflow, "Overflow");
    }
    return static_cast<Integer>(rounded);
}

Single to_single(double value) {
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        // Values just beyond the largest float still round to it.
        const double largest = std::numeric_limits<float>::max();
        const double half_ulp = std::ldexp(1.0, 127 - 24);
        if (std::fabs(value) >= largest + half_ulp) {
            throw RuntimeError(ErrorCode::Overflow, "Overflow");
        }
        return static_cast<Single>(value > 0 ? largest : -largest);
    }
    const Single result = static_cast<Single>(value);
    // Narrowing may underflow or be inexact; neither is an error of the program's.
    std::feclearexcept(FE_ALL_EXCEPT);
    return result;
}

std::string number_to_text(long long value) {
    // A blank leads where a minus sign would stand. Appended rather than prepended: GCC 12's
    // optimiser warns (wrongly) of overlapping copies in the prepending insert.
    std::string text = value < 0 ? std::string() : std::string(1, ' ');
    text += std::to_string(value);
    return text;
}

namespace {

// Digits with at most one point and at least one digit: what from_chars reads in fixed notation,
// without a sign.
bool is_fixed_decimal(std::string_view text) {
    bool digit = false;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// The machine keeps floating-point status flags where the three that the check needs exist.
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
constexpr bool has_status_flags = true;
#else
constexpr bool has_status_flags = false;
#endif

[[noreturn]] void floating_point_error(const char* what) {
    throw RuntimeError(ErrorCode::FloatingPoint, std::string("Floating-point error: ") + what);
}

}  // namespace

std::optional<double> decimal_portable(std::string_view text) {
    if (!is_fixed_decimal(text)) return std::nullopt;
    // strtod reads the decimal point of the current locale, so the point is swapped for it;
    // like from_chars, it rounds to nearest.
    const std::string_view point = std::localeconv()->decimal_point;
    std::string local;
    local.reserve(text.size() + point.size());
    for (const char c : text) {
        if (c == '.') {
            local += point;
        } else {
            local += c;
        }
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(local.c_str(), &end);
    // Out of range either way (beyond the largest double, or below the smallest) is no value.
    if (end != local.c_str() + local.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> decimal(std::string_view text) {
#if defined(__cpp_lib_to_chars)
    if (!is_fixed_decimal(text)) return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
#else
    return decimal_portable(text);
#endif
}

FloatingCheck floating_check() {
    return has_status_flags ? FloatingCheck::Status : FloatingCheck::Result;
}

void clear_floating_status() { std::feclearexcept(FE_ALL_EXCEPT); }

double checked_by_status(double value) {
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
    // The result must exist before the status is read: keep the compiler from moving the
    // computation past the test or dropping it.
    asm volatile("" : "+m"(value));
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (raised & FE_INVALID) floating_point_error("invalid operation");
    if (raised & FE_DIVBYZERO) floating_point_error("division by zero");
    if (raised & FE_OVERFLOW) floating_point_error("overflow");
    return value;
#else
    (void)value;
    throw std::logic_error("this machine keeps no floating-point status flags");
#endif
}

double checked_by_result(double value) {
    if (std::isnan(value)) floating_point_error("invalid operation");
    if (std::isinf(value)) floating_point_error("overflow or division by zero");
    return value;
}

double checked(double value) {
    return has_status_flags ? checked_by_status(value) : checked_by_result(value);
}

}  // namespace forms
