// vKMathEx: guarded functions, rounding, random draws, approximations and powers of two.
#include "math/math_ex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MathEx, GuardedInverseTrigonometry) {
    // Rounding can push a cosine slightly past 1, where std::acos gives NaN. The guard clamps such
    // arguments to the end of the range.
    EXPECT_EQ(vKMathEx::ACos(1.0000001), 0.0);
    EXPECT_EQ(vKMathEx::ACos(1.0), 0.0);
    EXPECT_EQ(vKMathEx::ACos(-1.5), kPi);
    // NaN is treated like an argument at or below -1, here and in ASin. The result is an ordinary
    // angle, so a caller cannot tell from it that the input was NaN.
    EXPECT_EQ(vKMathEx::ACos(kNaN), kPi);
    EXPECT_DOUBLE_EQ(vKMathEx::ACos(0.5), kPi / 3);
    EXPECT_EQ(vKMathEx::ASin(kNaN), -kPi / 2);
    EXPECT_EQ(vKMathEx::ASin(-1.0), -kPi / 2);
    EXPECT_EQ(vKMathEx::ASin(2.0), kPi / 2);
    EXPECT_DOUBLE_EQ(vKMathEx::ASin(0.5), kPi / 6);
    EXPECT_DOUBLE_EQ(vKMathEx::DegToRad(180.0), kPi);
    EXPECT_DOUBLE_EQ(vKMathEx::RadToDeg(kPi / 2), 90.0);
}

TEST(MathEx, WrappersAndSmallHelpers) {
    // The wrappers must match the standard functions bit for bit, so exact equality is intended
    // here.
    EXPECT_EQ(vKMathEx::ATan(1.0), std::atan(1.0));
    EXPECT_EQ(vKMathEx::ATan2(-1.0, -1.0), std::atan2(-1.0, -1.0));
    EXPECT_EQ(vKMathEx::Ceil(1.2), 2.0);
    EXPECT_EQ(vKMathEx::Floor(-1.2), -2.0);
    EXPECT_EQ(vKMathEx::Cos(0.3), std::cos(0.3));
    EXPECT_EQ(vKMathEx::Sin(0.3), std::sin(0.3));
    EXPECT_EQ(vKMathEx::Tan(0.3), std::tan(0.3));
    EXPECT_EQ(vKMathEx::Cosh(0.3), std::cosh(0.3));
    EXPECT_EQ(vKMathEx::Sinh(0.3), std::sinh(0.3));
    EXPECT_EQ(vKMathEx::Exp(1.0), std::exp(1.0));
    EXPECT_EQ(vKMathEx::Log(8.0), std::log(8.0));
    EXPECT_EQ(vKMathEx::Log10(1000.0), 3.0);
    EXPECT_EQ(vKMathEx::Pow(2.0, 10.0), 1024.0);
    EXPECT_EQ(vKMathEx::FMod(7.5, 2.0), 1.5);
    EXPECT_EQ(vKMathEx::FAbs(-3.0), 3.0);
    EXPECT_EQ(vKMathEx::Sqrt(9.0), 3.0);
    EXPECT_EQ(vKMathEx::InvSqrt(4.0), 0.5);
    EXPECT_EQ(vKMathEx::Sqr(-3.0), 9.0);
    EXPECT_EQ(vKMathEx::Abs(-4), 4);
    // The negative of the smallest int does not fit in an int, so Abs hands it back unchanged. It
    // is the one input for which the result is negative.
    EXPECT_EQ(vKMathEx::Abs(std::numeric_limits<int>::min()), std::numeric_limits<int>::min());
    EXPECT_EQ(vKMathEx::Sign(-4), -1);
    EXPECT_EQ(vKMathEx::Sign(0), 0);
    EXPECT_EQ(vKMathEx::Sign(2.5), 1);
    // Negative zero and NaN are neither above nor below zero, so both get sign 0.
    EXPECT_EQ(vKMathEx::Sign(-0.0), 0);
    EXPECT_EQ(vKMathEx::Sign(kNaN), 0);
    // Lengths closer than about 1e-8 compare as equal: 1e-9 apart gives 0, 2e-8 apart gives an
    // order. Such a relation is not transitive, so it is no strict ordering for sorting.
    EXPECT_EQ(vKMathEx::CompareLength(1, 1 + 1e-9), 0);
    EXPECT_EQ(vKMathEx::CompareLength(1, 1 + 2e-8), -1);
    EXPECT_EQ(vKMathEx::CompareLength(2, 1), 1);
    EXPECT_FALSE(vKMathEx::EqualLength(1, 1 + 2e-8));
    EXPECT_TRUE(vKMathEx::EqualLength(1, 1 + 9e-9));
    vKMathEx a, b;
    a = b;
    a = vKMathEx();
}

TEST(MathEx, Epsilon) {
    // The result is the spacing of doubles at the magnitude of the argument: 2^-52 at 1, and 2^10
    // times that, 2^-42, at 1024. Zero gives the smallest subnormal.
    EXPECT_EQ(vKMathEx::Epsilon(1.0), std::ldexp(1.0, -52));
    EXPECT_EQ(vKMathEx::Epsilon(-1.0), std::ldexp(1.0, -52));
    EXPECT_EQ(vKMathEx::Epsilon(0.0), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(vKMathEx::Epsilon(1024.0), std::ldexp(1.0, -42));
}

TEST(MathEx, Rounding) {
    // Halves round away from zero, values beyond the int range stop at its limits and NaN gives 0;
    // a bare cast of those would be undefined. The lowest int is written as a difference because
    // 2147483648 itself is not an int literal.
    struct IntCase {
        double x;
        int rounded;
    } const ints[] = {{2.5, 3},
                      {-2.5, -3},
                      {-1.2, -1},
                      {-2.0, -2},
                      {0.49, 0},
                      {1e12, 2147483647},
                      {-1e12, -2147483647 - 1},
                      {kNaN, 0}};
    for (const IntCase& c : ints) {
        EXPECT_EQ(vKMathEx::Round(c.x), c.rounded) << c.x;
    }
    // The value is scaled by 10^n, rounded and scaled back: -1.25 becomes -12.5, then -13, then
    // -1.3. A negative n rounds before the decimal point, so 1234.5 with -2 goes through 12.345
    // and 12 to 1200.
    struct DecimalCase {
        double x;
        int n;
        double rounded;
    } const decimals[] = {
        {1.005, 2, 1.0},  // 100 * 1.005 is 100.49999...
        {-1.25, 1, -1.3}, {3.14159, 3, 3.142},           {1234.5, -2, 1200.0},
        {0.0, 2, 0.0},    {123456789.0, 3, 123456789.0},  // beyond the 32-bit range of 10^n x
    };
    for (const DecimalCase& c : decimals) {
        EXPECT_DOUBLE_EQ(vKMathEx::Round(c.x, c.n), c.rounded) << c.x << " " << c.n;
    }
    // Negative zero would pass the comparison above but print as -0, so the sign bit is checked on
    // its own.
    EXPECT_FALSE(std::signbit(vKMathEx::Round(0.0, 2)));

    EXPECT_DOUBLE_EQ(vKMathEx::SigFig(123456, 2), 120000.0);
    // The comparison is exact, and in doubles 0.1 * 0.1 differs from 0.01 in the last digits, so
    // the expected value is written as the product.
    EXPECT_EQ(vKMathEx::SigFig(-0.0123, 1), -0.1 * 0.1);
    // Zero digits means no rounding at all. Zero as a value has no leading digit to count from and
    // is returned as it is.
    EXPECT_EQ(vKMathEx::SigFig(3.7, 0), 3.7);
    EXPECT_EQ(vKMathEx::SigFig(0.0, 3), 0.0);
    EXPECT_DOUBLE_EQ(vKMathEx::SigFig(98765.4321, 3), 98800.0);
    EXPECT_DOUBLE_EQ(vKMathEx::SigFig(1.0, 3), 1.0);
}

TEST(MathEx, RandomDraws) {
    for (int i = 0; i < 2000; ++i) {
        const double u = vKMathEx::UnitRandom();
        // Both ends are allowed, so code that turns a draw into an index must cope with exactly 1.
        // ASSERT ends the loop at the first bad draw.
        ASSERT_GE(u, 0.0);
        ASSERT_LE(u, 1.0);
        const double s = vKMathEx::SymmetricRandom();
        ASSERT_GE(s, -1.0);
        ASSERT_LE(s, 1.0);
        const double r = vKMathEx::IntervalRandom(-3.0, 5.0);
        ASSERT_GE(r, -3.0);
        ASSERT_LE(r, 5.0);
        // Every draw is k / 32767 for an integer k.
        const double k = u * 32767.0;
        ASSERT_NEAR(k, std::round(k), 1e-9);
    }
    // A nonzero seed restarts the sequence, so the same seed repeats the same first draw.
    const double first = vKMathEx::UnitRandom(42);
    EXPECT_EQ(vKMathEx::UnitRandom(42), first);
    const double next = vKMathEx::UnitRandom();  // continues the sequence of 42
    vKMathEx::UnitRandom(42);
    // Seed 0 does not reseed. After the restart with 42 it yields the second draw, the same as a
    // call without an argument.
    EXPECT_EQ(vKMathEx::UnitRandom(0), next);
    // The three functions draw from the same kind of sequence and only rescale it: 2u - 1 here,
    // from + (to - from) * u below.
    EXPECT_EQ(vKMathEx::SymmetricRandom(42), 2.0 * first - 1.0);
    EXPECT_DOUBLE_EQ(vKMathEx::IntervalRandom(10.0, 20.0, 42), 10.0 + 10.0 * first);
}

TEST(MathEx, ApproximationsOnTheirRanges) {
    struct Case {
        double (*fast)(double);
        // The standard functions are overloaded, so lambdas without captures, which convert to
        // plain function pointers, select the double version.
        double (*exact)(double);
        double from, to, tolerance;
    } const cases[] = {
        {vKMathEx::FastSin0, [](double x) { return std::sin(x); }, 0, kPi / 2, 2e-4},
        {vKMathEx::FastSin1, [](double x) { return std::sin(x); }, 0, kPi / 2, 5e-9},
        {vKMathEx::FastCos0, [](double x) { return std::cos(x); }, 0, kPi / 2, 1.2e-3},
        {vKMathEx::FastCos1, [](double x) { return std::cos(x); }, 0, kPi / 2, 5e-9},
        {vKMathEx::FastTan0, [](double x) { return std::tan(x); }, 0, kPi / 4, 9e-4},
        {vKMathEx::FastTan1, [](double x) { return std::tan(x); }, 0, kPi / 4, 2e-8},
        {vKMathEx::FastACos0, [](double x) { return std::acos(x); }, 0, 1, 7e-5},
        {vKMathEx::FastACos1, [](double x) { return std::acos(x); }, 0, 1, 3e-8},
        {vKMathEx::FastASin0, [](double x) { return std::asin(x); }, 0, 1, 7e-5},
        {vKMathEx::FastASin1, [](double x) { return std::asin(x); }, 0, 1, 3e-8},
        {vKMathEx::FastATan0, [](double x) { return std::atan(x); }, -1, 1, 1.2e-5},
        {vKMathEx::FastATan1, [](double x) { return std::atan(x); }, -1, 1, 2e-8},
    };
    for (const Case& c : cases) {
        // 201 evenly spaced points include both ends of the range. The tolerances hold only inside
        // each row's range; the tangents, for example, are checked only up to a quarter of pi.
        for (int i = 0; i <= 200; ++i) {
            const double x = c.from + (c.to - c.from) * i / 200.0;
            EXPECT_NEAR(c.fast(x), c.exact(x), c.tolerance) << x;
        }
    }
    // The coarse sine follows its formula exactly.
    EXPECT_EQ(vKMathEx::FastSin0(0.5), 0.5 * (1 + 0.25 * (-0.16605 + 0.00761 * 0.25)));
    // Multiplying by the true root turns the check into a relative one, so a single bound of 0.2
    // percent serves small and large inputs.
    for (double x : {0.01, 0.5, 2.0, 1234.5}) {
        EXPECT_NEAR(vKMathEx::FastInvSqrt(x) * std::sqrt(x), 1.0, 2e-3);
    }
    // The result is computed in single precision, so a round trip through float must not change
    // it.
    EXPECT_EQ(vKMathEx::FastInvSqrt(4.0),
              static_cast<double>(static_cast<float>(vKMathEx::FastInvSqrt(4.0))));
}

// The bit rule of FastInvSqrt taken from its definition: an arithmetic shift of the float's
// bits and a difference modulo 2^32, then one Newton step in single precision.
double DefinedFastInvSqrt(float value) {
    // memcpy reads the bits without breaking the aliasing rules, which a pointer cast would do.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t shifted = (bits & 0x80000000u) != 0 ? (bits >> 1) | 0x80000000u : bits >> 1;
    // Unsigned subtraction wraps, so no input can overflow. For 1.0f the bits 0x3f800000 shift to
    // 0x1fc00000, the difference is 0x3f7759df, about 0.9662, and the Newton step brings it to
    // about 0.9983.
    const std::uint32_t guess = 0x5f3759dfu - shifted;
    float y = 0.0f;
    std::memcpy(&y, &guess, sizeof y);
    return y * (1.5f - 0.5f * value * y * y);
}

// Negative, zero, huge and special inputs follow the same rule, with no signed overflow in the
// difference (which the sanitizer build reports) and no conversion of a double beyond the float
// range (those are the float infinities).
TEST(MathEx, FastInverseSquareRootOfEveryDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double largest = std::numeric_limits<float>::max();
    // 1e-45 becomes the smallest float subnormal and 3e38 is still a finite float, so the list
    // covers both ends of the range as well as both zeros.
    for (double x : {-1.0, -0.25, -1e-30, -0.0, 0.0, 1e-45, 3e38, -3e38, inf, -inf, nan, largest}) {
        SCOPED_TRACE(x);
        const double want = DefinedFastInvSqrt(static_cast<float>(x));
        const double got = vKMathEx::FastInvSqrt(x);
        // NaN never equals itself, so two NaN results need their own check.
        EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << got << " " << want;
    }
    // Beyond the float range: the infinity of the sign; just below half a step above the largest
    // float, the largest float.
    const double halfStep = std::ldexp(1.0, 103);
    EXPECT_EQ(vKMathEx::FastInvSqrt(1e300),
              DefinedFastInvSqrt(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(vKMathEx::FastInvSqrt(-1e300),
              DefinedFastInvSqrt(-std::numeric_limits<float>::infinity()));
    // Floats just below the largest are 2^104 apart, so 2^103 is half a step. The exact tie rounds
    // to even, which here is infinity; the next double below it rounds down to the largest float.
    EXPECT_EQ(vKMathEx::FastInvSqrt(largest + halfStep),
              DefinedFastInvSqrt(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(vKMathEx::FastInvSqrt(std::nextafter(largest + halfStep, 0.0)),
              DefinedFastInvSqrt(std::numeric_limits<float>::max()));
}

TEST(MathEx, PowersOfTwo) {
    // The exponent is that of the highest set bit and the rest is what remains: 10 = 2^3 + 2. The
    // value 1 is reported as no power, with rest 1, although it is 2^0, and 0 gives zeros. Rows
    // from 2^31 up fail if a signed int is used anywhere inside.
    struct Case {
        unsigned a;
        bool power;
        unsigned exponent, rest;
    } const cases[] = {
        {8, true, 3, 0},
        {10, false, 3, 2},
        {1, false, 0, 1},
        {0, false, 0, 0},
        {2, true, 1, 0},
        {3, false, 1, 1},
        {3000000000u, false, 31, 852516352},
        {2147483648u, true, 31, 0},
        {4294967295u, false, 31, 2147483647},
    };
    for (const Case& c : cases) {
        // The start value 99 occurs in no row, so it shows that both outputs are written even when
        // the answer is false.
        unsigned exponent = 99, rest = 99;
        EXPECT_EQ(vKMathEx::IsTwoPower(c.a, exponent, rest), c.power) << c.a;
        EXPECT_EQ(exponent, c.exponent) << c.a;
        EXPECT_EQ(rest, c.rest) << c.a;
    }
}

}  // namespace
