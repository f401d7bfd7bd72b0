// vKMathEx: the static scalar helpers.
#include "math/math_ex.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "math/tolerances.h"
#include "platform/random_internal.h"

using vk::math::kPi;
using vk::math::kTolerance;

namespace {

// One draw of the shared generator, after reseeding it with a non-zero seed.
double Draw(unsigned seed) {
    if (seed != 0) {
        vk::platform::SeedRandom(seed);
    }
    return vk::platform::NextRandom() / static_cast<double>(vk::platform::kRandomMax);
}

// The integer part of a rounding argument. Kept in double precision so that values beyond the
// 32-bit range round as well; within it the result is that of a conversion to int. The + 0.0
// turns a truncated -0 into 0, as an integer would.
double IntegerPart(double x) {
    return std::trunc(x) + 0.0;
}

}  // namespace

vKMathEx& vKMathEx::operator=(const vKMathEx&) {
    return *this;
}
vKMathEx& vKMathEx::operator=(vKMathEx&&) {
    return *this;
}

double vKMathEx::DegToRad(double x) {
    return x * 0.017453292519943295;
}
double vKMathEx::RadToDeg(double x) {
    return x * 57.29577951308232;
}

double vKMathEx::ACos(double x) {
    if (x <= -1.0 || std::isnan(x)) {
        return kPi;
    }
    return x >= 1.0 ? 0.0 : std::acos(x);
}

double vKMathEx::ASin(double x) {
    if (x <= -1.0 || std::isnan(x)) {
        return -kPi / 2;
    }
    return x >= 1.0 ? kPi / 2 : std::asin(x);
}

double vKMathEx::ATan(double x) {
    return std::atan(x);
}
double vKMathEx::ATan2(double y, double x) {
    return std::atan2(y, x);
}
double vKMathEx::Ceil(double x) {
    return std::ceil(x);
}
double vKMathEx::Cos(double x) {
    return std::cos(x);
}
double vKMathEx::Cosh(double x) {
    return std::cosh(x);
}
double vKMathEx::Exp(double x) {
    return std::exp(x);
}
double vKMathEx::FAbs(double x) {
    return std::fabs(x);
}
double vKMathEx::Floor(double x) {
    return std::floor(x);
}
double vKMathEx::FMod(double a, double b) {
    return std::fmod(a, b);
}
double vKMathEx::Log(double x) {
    return std::log(x);
}
double vKMathEx::Log10(double x) {
    return std::log10(x);
}
double vKMathEx::Pow(double base, double exponent) {
    return std::pow(base, exponent);
}
double vKMathEx::Sin(double x) {
    return std::sin(x);
}
double vKMathEx::Sinh(double x) {
    return std::sinh(x);
}
double vKMathEx::Sqrt(double x) {
    return std::sqrt(x);
}
double vKMathEx::Tan(double x) {
    return std::tan(x);
}
double vKMathEx::InvSqrt(double x) {
    return 1.0 / std::sqrt(x);
}
double vKMathEx::Sqr(double x) {
    return x * x;
}

int vKMathEx::Abs(int x) {
    // The most negative int has no positive counterpart; it is returned as it is rather than
    // overflowing.
    return x < 0 && x != std::numeric_limits<int>::min() ? -x : x;
}

int vKMathEx::Sign(int x) {
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}
int vKMathEx::Sign(double x) {
    return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0);
}

bool vKMathEx::EqualLength(double a, double b) {
    return std::fabs(a - b) < kTolerance;
}

int vKMathEx::CompareLength(double a, double b) {
    if (std::fabs(a - b) < kTolerance) {
        return 0;
    }
    return a > b ? 1 : -1;
}

double vKMathEx::Epsilon(double x) {
    if (x >= 0.0) {
        return std::nextafter(x, 1.7e308) - x;
    }
    return x - std::nextafter(x, -1.7e308);
}

int vKMathEx::Round(double x) {
    const double rounded = IntegerPart(x > 0.0 ? x + 0.5 : x - 0.5);
    if (std::isnan(rounded)) {
        return 0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(rounded);
}

double vKMathEx::Round(double x, int n) {
    const double p = std::pow(10.0, n);
    const double scaled = p * x;
    return IntegerPart(x > 0.0 ? scaled + 0.5 : scaled - 0.5) / p;
}

double vKMathEx::SigFig(double x, int n) {
    if (n <= 0 || x == 0.0) {
        return x;
    }
    const double a = std::fabs(x);
    const double m = std::pow(10.0, std::floor(std::log10(a) + 1.0));
    const double p = std::pow(10.0, n);
    return Sign(x) * IntegerPart(p * a / m + 0.5) / p * m;
}

double vKMathEx::UnitRandom(unsigned seed) {
    return Draw(seed);
}

double vKMathEx::SymmetricRandom(unsigned seed) {
    return 2.0 * Draw(seed) - 1.0;
}

double vKMathEx::IntervalRandom(double a, double b, unsigned seed) {
    if (seed != 0) {
        vk::platform::SeedRandom(seed);
    }
    const int k = vk::platform::NextRandom();
    return a + (b - a) * k / static_cast<double>(vk::platform::kRandomMax);
}

double vKMathEx::FastSin0(double x) {
    const double x2 = x * x;
    return x * (1.0 + x2 * (-0.16605 + 0.00761 * x2));
}

double vKMathEx::FastSin1(double x) {
    const double x2 = x * x;
    return x * (1.0 +
                x2 * (-0.1666666664 +
                      x2 * (0.0083333315 + x2 * (-1.98409e-4 + x2 * (2.7526e-6 + x2 * -2.39e-8)))));
}

double vKMathEx::FastCos0(double x) {
    const double x2 = x * x;
    return 1.0 + x2 * (-0.4967 + 0.03705 * x2);
}

double vKMathEx::FastCos1(double x) {
    const double x2 = x * x;
    return 1.0 +
           x2 * (-0.4999999963 +
                 x2 * (0.0416666418 + x2 * (-0.0013888397 + x2 * (2.47609e-5 + x2 * -2.605e-7))));
}

double vKMathEx::FastTan0(double x) {
    const double x2 = x * x;
    return x * (1.0 + x2 * (0.31755 + 0.2033 * x2));
}

double vKMathEx::FastTan1(double x) {
    const double x2 = x * x;
    return x * (1.0 +
                x2 * (0.3333314036 +
                      x2 * (0.1333923995 +
                            x2 * (0.0533740603 +
                                  x2 * (0.0245650893 + x2 * (0.002900525 + x2 * 0.0095168091))))));
}

double vKMathEx::FastACos0(double x) {
    return std::sqrt(1.0 - x) * (1.5707288 + x * (-0.2121144 + x * (0.074261 + x * -0.0187293)));
}

double vKMathEx::FastASin0(double x) {
    return kPi / 2 - FastACos0(x);
}

double vKMathEx::FastACos1(double x) {
    return std::sqrt(std::fabs(1.0 - x)) *
           (1.570796305 +
            x * (-0.2145988016 +
                 x * (0.0889789874 +
                      x * (-0.0501743046 +
                           x * (0.030891881 +
                                x * (-0.0170881256 + x * (0.0066700901 + x * -0.0012624911)))))));
}

double vKMathEx::FastASin1(double x) {
    return kPi / 2 - FastACos1(x);
}

double vKMathEx::FastATan0(double x) {
    const double x2 = x * x;
    return x * (0.999866 + x2 * (-0.3302995 + x2 * (0.180141 + x2 * (-0.085133 + x2 * 0.0208351))));
}

double vKMathEx::FastATan1(double x) {
    const double x2 = x * x;
    return x * (1.0 +
                x2 * (-0.3333314528 +
                      x2 * (0.1999355085 +
                            x2 * (-0.1420889944 +
                                  x2 * (0.1065626393 +
                                        x2 * (-0.07528964 +
                                              x2 * (0.0429096138 +
                                                    x2 * (-0.0161657367 + x2 * 0.0028662257))))))));
}

double vKMathEx::FastInvSqrt(double x) {
    // Doubles that round beyond the float range (from half a float step above the largest
    // float on) become the infinity of their sign, as the rounding would make them, without
    // converting a value out of the float range.
    const double overflow = std::numeric_limits<float>::max() + std::ldexp(1.0, 103);
    const float infinity = std::numeric_limits<float>::infinity();
    const float value =
        std::fabs(x) >= overflow ? (x < 0.0 ? -infinity : infinity) : static_cast<float>(x);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The shift is arithmetic (the sign bit is kept) and the difference wraps modulo 2^32: a
    // negative input has its sign bit set, and the difference in signed arithmetic would
    // overflow.
    const std::uint32_t shifted = (bits >> 1) | (bits & 0x80000000u);
    bits = 0x5f3759dfu - shifted;
    float y = 0.0f;
    std::memcpy(&y, &bits, sizeof y);
    y = y * (1.5f - 0.5f * value * y * y);
    return y;
}

bool vKMathEx::IsTwoPower(unsigned a, unsigned& exponent, unsigned& rest) {
    if (a < 2) {
        exponent = 0;
        rest = a;
        return false;
    }
    // 64 bits, so that doubling past a value above 2^31 cannot overflow.
    std::uint64_t power = 1;
    unsigned count = 0;
    while (power < a) {
        power <<= 1;
        ++count;
    }
    if (power == a) {
        exponent = count;
        rest = 0;
        return true;
    }
    exponent = count - 1;
    rest = static_cast<unsigned>(a - (power >> 1));
    return false;
}
