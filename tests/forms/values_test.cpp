// Conversions and the floating-point check that handlers rely on.
#include "forms/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "forms/errors.h"

namespace {

using forms::ErrorCode;
using forms::RuntimeError;

// The run-time error an action raises, as its code and its message.
std::pair<ErrorCode, std::string> error_of(auto&& action) {
    try {
        action();
    } catch (const RuntimeError& error) {
        return {error.code(), error.what()};
    }
    ADD_FAILURE() << "no run-time error";
    return {ErrorCode::ControlCallFailed, ""};
}

ErrorCode code_of(auto&& action) {
    const auto [code, message] = error_of(action);
    if (code == ErrorCode::Overflow) {
        EXPECT_EQ(message, "Overflow");
    }
    return code;
}

TEST(ToInteger, RoundsToNearestWithTiesToEven) {
    const struct {
        double in;
        forms::Integer out;
    } cases[] = {
        {0.0, 0},          {0.4, 0},           {0.5, 0},           {1.5, 2},       {2.5, 2},
        {3694.5, 3694},    {3783.5, 3784},     {-0.5, 0},          {-0.6, -1},     {-1.5, -2},
        {-2.5, -2},        {-3.5, -4},         {3780.5, 3780},     {3781.5, 3782}, {32767.0, 32767},
        {32767.49, 32767}, {-32768.0, -32768}, {-32768.5, -32768}, {1e-300, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::to_integer(c.in), c.out) << "for " << c.in;
    }
}

TEST(ToInteger, OverflowsOutsideTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double in : {32767.5, 32768.0, -32768.51, -32769.0, 1e10, inf, -inf,
                            std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(code_of([&] { forms::to_integer(in); }), ErrorCode::Overflow) << "for " << in;
    }
}

TEST(ToSingle, GivesTheNearestFloatAndOverflowsBeyondItsRange) {
    EXPECT_EQ(forms::to_single(3780.0), 3780.0f);
    EXPECT_EQ(forms::to_single(0.1), 0.1f);
    EXPECT_EQ(forms::to_single(-3780.25), -3780.25f);
    EXPECT_EQ(forms::to_single(1e-50), 0.0f);  // underflow is no error
    EXPECT_EQ(forms::to_single(std::numeric_limits<float>::max()),
              std::numeric_limits<float>::max());
    EXPECT_EQ(code_of([] { forms::to_single(1e39); }), ErrorCode::Overflow);
    EXPECT_EQ(code_of([] { forms::to_single(-1e39); }), ErrorCode::Overflow);
}

TEST(ToSingle, OverflowsFromHalfwayPastTheLargestFloat) {
    // Halfway between the largest float and the next power of two rounds away, to infinity; the
    // double just short of it still rounds to the largest float.
    const double largest = std::numeric_limits<float>::max();
    const double halfway = largest + std::ldexp(1.0, 127 - 24);
    const double short_of_it = std::nextafter(halfway, 0.0);
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        EXPECT_EQ(forms::to_single(sign * short_of_it), static_cast<float>(sign * largest));
        EXPECT_EQ(code_of([&] { forms::to_single(sign * halfway); }), ErrorCode::Overflow);
    }
}

TEST(NumberToText, LeadsWithABlankOrAMinus) {
    const struct {
        long long in;
        const char* out;
    } cases[] = {{0, " 0"},  {7, " 7"},         {10, " 10"},       {100, " 100"},
                 {-5, "-5"}, {32767, " 32767"}, {-32768, "-32768"}};
    for (const auto& c : cases) EXPECT_EQ(forms::number_to_text(c.in), c.out);
}

// Operands the compiler cannot see through, so the operations happen at run time.
volatile double zero = 0.0;
volatile double one = 1.0;
volatile double huge = 1e308;
volatile double tiny = 1e-308;

TEST(FloatingPointCheck, RaisesOnInvalidDivisionByZeroAndOverflow) {
    forms::clear_floating_status();
    using Error = std::pair<ErrorCode, std::string>;
    const auto floating = [](const char* what) {
        return Error{ErrorCode::FloatingPoint, std::string("Floating-point error: ") + what};
    };
    EXPECT_EQ(error_of([] { forms::checked(zero / zero); }), floating("invalid operation"));
    EXPECT_EQ(error_of([] { forms::checked(one / zero); }), floating("division by zero"));
    EXPECT_EQ(error_of([] { forms::checked(huge * 10.0 * one); }), floating("overflow"));
    EXPECT_EQ(error_of([] { forms::checked(std::sqrt(-one)); }), floating("invalid operation"));
}

TEST(FloatingPointCheck, PassesInexactUnderflowAndDenormalResults) {
    forms::clear_floating_status();
    EXPECT_EQ(forms::checked(one / 3.0), 1.0 / 3.0);
    EXPECT_NO_THROW(forms::checked(tiny / 1e10));
    EXPECT_NO_THROW(forms::checked(tiny * tiny));
    EXPECT_EQ(forms::checked(85.5 * one + 3694.0), 3779.5);
}

TEST(FloatingPointCheck, StatusIsClearedOnceChecked) {
    forms::clear_floating_status();
    EXPECT_THROW(forms::checked(one / zero), RuntimeError);
    EXPECT_NO_THROW(forms::checked(one + one));
}

}  // namespace
