// Conversions and the floating-point check that handlers rely on.
#include "forms/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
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

// The check is tested in both ways on every machine that has both; the result check alone runs
// everywhere (it is the only one in WebAssembly). Only the flags tell a division by zero from an
// overflow: the result is infinite either way.
struct CheckWay {
    const char* name;
    double (*check)(double);
    const char* division;
    const char* overflow;
};
const CheckWay check_ways[] = {
    {"status", forms::checked_by_status, "division by zero", "overflow"},
    {"result", forms::checked_by_result, "overflow or division by zero",
     "overflow or division by zero"},
};

bool available(const CheckWay& way) {
    return way.check != forms::checked_by_status ||
           forms::floating_check() == forms::FloatingCheck::Status;
}

bool is_this_machines(const CheckWay& way) {
    return (way.check == forms::checked_by_status) ==
           (forms::floating_check() == forms::FloatingCheck::Status);
}

TEST(FloatingPointCheck, RaisesOnInvalidDivisionByZeroAndOverflow) {
    using Error = std::pair<ErrorCode, std::string>;
    const auto floating = [](const char* what) {
        return Error{ErrorCode::FloatingPoint, std::string("Floating-point error: ") + what};
    };
    for (const CheckWay& way : check_ways) {
        if (!available(way)) continue;
        SCOPED_TRACE(way.name);
        forms::clear_floating_status();  // the result check leaves the flags as they are
        EXPECT_EQ(error_of([&] { way.check(zero / zero); }), floating("invalid operation"));
        EXPECT_EQ(error_of([&] { way.check(one / zero); }), floating(way.division));
        EXPECT_EQ(error_of([&] { way.check(huge * 10.0 * one); }), floating(way.overflow));
        EXPECT_EQ(error_of([&] { way.check(std::sqrt(-one)); }), floating("invalid operation"));
        if (!is_this_machines(way)) continue;
        // checked() is this machine's way.
        EXPECT_EQ(error_of([] { forms::checked(zero / zero); }), floating("invalid operation"));
        EXPECT_EQ(error_of([] { forms::checked(one / zero); }), floating(way.division));
        EXPECT_EQ(error_of([] { forms::checked(huge * 10.0 * one); }), floating(way.overflow));
        EXPECT_EQ(error_of([] { forms::checked(std::sqrt(-one)); }), floating("invalid operation"));
    }
}

TEST(FloatingPointCheck, PassesInexactUnderflowAndDenormalResults) {
    for (const CheckWay& way : check_ways) {
        if (!available(way)) continue;
        SCOPED_TRACE(way.name);
        forms::clear_floating_status();
        EXPECT_EQ(way.check(one / 3.0), 1.0 / 3.0);
        EXPECT_NO_THROW(way.check(tiny / 1e10));
        EXPECT_NO_THROW(way.check(tiny * tiny));
        EXPECT_EQ(way.check(85.5 * one + 3694.0), 3779.5);
    }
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

// Where the two ways part: a fault in the middle of a computation whose result is finite again
// is seen only by the flags, and a non-finite operand that no operation made is seen only by the
// result. Neither can happen in the program, whose operands are finite property values.
TEST(FloatingPointCheck, TheWaysPartOnlyOnFaultsHiddenFromTheResult) {
    const double inf = std::numeric_limits<double>::infinity();
    volatile double infinite = inf;
    EXPECT_NO_THROW(forms::checked_by_result(one / (one / zero)));  // 1 / inf is 0
    EXPECT_THROW(forms::checked_by_result(infinite * one), RuntimeError);
    if (forms::floating_check() == forms::FloatingCheck::Status) {
        forms::clear_floating_status();
        EXPECT_THROW(forms::checked_by_status(one / (one / zero)), RuntimeError);
        forms::clear_floating_status();
        EXPECT_NO_THROW(forms::checked_by_status(infinite * one));
    }
}

TEST(Decimal, ReadsFixedNotationInBothWays) {
    const struct {
        std::string text;
        std::optional<double> value;
    } cases[] = {
        {"0", 0.0},       {"12", 12.0},  {"9.75", 9.75},
        {".5", 0.5},      {"5.", 5.0},   {"0.1", 0.1},
        {"4335", 4335.0}, {"007", 7.0},  {"", {}},
        {".", {}},        {"1.2.3", {}}, {"1e5", {}},
        {"-1", {}},       {"+1", {}},    {" 1", {}},
        {"1 ", {}},       {"inf", {}},   {"nan", {}},
        {"0x10", {}},     {"1,5", {}},   {std::string(400, '9'), {}},  // beyond every double
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(forms::decimal(c.text), c.value);
        EXPECT_EQ(forms::decimal_portable(c.text), c.value);
    }
    // Correct rounding on a value with more digits than a double holds.
    EXPECT_EQ(forms::decimal_portable("0.30000000000000001665"), 0.3);
    EXPECT_EQ(forms::decimal_portable("123456789012345678901234567890"),
              123456789012345678901234567890.0);
    // Below every double is out of range as well, not zero.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(forms::decimal(tiny), std::nullopt);
    EXPECT_EQ(forms::decimal_portable(tiny), std::nullopt);
}

TEST(Describe, WritesEachTypeAsMessagesShowIt) {
    const struct {
        forms::Value value;
        const char* text;
    } cases[] = {
        {forms::Integer{-32768}, "-32768"},
        {forms::Long{65536}, "65536"},
        {forms::Single{0}, "0"},
        {forms::Single{-2.5f}, "-2.5"},
        {forms::Single{1234567.0f}, "1.23457e+06"},  // six significant digits
        {forms::Single{0.0001f}, "0.0001"},
        {forms::Single{std::numeric_limits<float>::infinity()}, "inf"},
        {forms::True, "True"},
        {forms::False, "False"},
        {forms::Colour{0x00FF8000}, "0x00FF8000"},
        {forms::Colour{0xF}, "0x0000000F"},
        {std::string("a b"), "\"a b\""},
        {forms::Font{"Sans", 97500, 700}, "\"Sans\" 9.75pt 700"},
        {forms::Picture{"ball.wmf"}, "picture \"ball.wmf\""},
    };
    for (const auto& c : cases) EXPECT_EQ(forms::describe(c.value), c.text);
}

}  // namespace
