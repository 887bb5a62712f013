#include "forms/values.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <sstream>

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

std::string describe(const Value& value) {
    std::ostringstream out;
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Boolean>) {
                out << (v.raw ? "True" : "False");
            } else if constexpr (std::is_same_v<T, Colour>) {
                out << "0x" << std::hex << std::uppercase;
                out.width(8);
                out.fill('0');
                out << v.rgb;
            } else if constexpr (std::is_same_v<T, std::string>) {
                out << '"' << v << '"';
            } else if constexpr (std::is_same_v<T, Font>) {
                out << '"' << v.face << "\" " << v.points() << "pt " << v.weight;
            } else if constexpr (std::is_same_v<T, Picture>) {
                out << "picture \"" << v.asset << '"';
            } else {
                out << +v;
            }
        },
        value);
    return out.str();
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

void clear_floating_status() { std::feclearexcept(FE_ALL_EXCEPT); }

double checked(double value) {
    // The result must exist before the status is read: keep the compiler from moving the
    // computation past the test or dropping it.
    asm volatile("" : "+m"(value));
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (raised) {
        const char* what = (raised & FE_INVALID)     ? "invalid operation"
                           : (raised & FE_DIVBYZERO) ? "division by zero"
                                                     : "overflow";
        throw RuntimeError(ErrorCode::FloatingPoint, std::string("Floating-point error: ") + what);
    }
    return value;
}

}  // namespace forms
