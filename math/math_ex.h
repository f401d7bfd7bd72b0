/* vKMathEx: static scalar helpers.
 *
 * Guarded inverse trigonometry, thin wrappers of the standard mathematical functions, rounding
 * to decimals and to significant figures, length comparison within 1e-8, signs, pseudo-random
 * numbers from the process-wide generator (values 0 to 32767), polynomial approximations of
 * the trigonometric functions (no range reduction: the formulas are applied to x as given), a
 * fast inverse square root, a power-of-two decomposition and the spacing of doubles. */
#ifndef VK_MATH_MATH_EX_H
#define VK_MATH_MATH_EX_H

#include "platform/export.h"

class VK_API vKMathEx {
public:
    // The class holds no data; its assignments do nothing.
    vKMathEx& operator=(const vKMathEx& other);
    vKMathEx& operator=(vKMathEx&& other);

    static double DegToRad(double x);
    static double RadToDeg(double x);
    // pi when x <= -1 or x is NaN, 0 when x >= 1, acos(x) otherwise.
    static double ACos(double x);
    // -pi/2 when x <= -1 or x is NaN, pi/2 when x >= 1, asin(x) otherwise.
    static double ASin(double x);
    // The standard functions of the same names, unguarded.
    static double ATan(double x);
    static double ATan2(double y, double x);
    static double Ceil(double x);
    static double Cos(double x);
    static double Cosh(double x);
    static double Exp(double x);
    static double FAbs(double x);
    static double Floor(double x);
    static double FMod(double a, double b);
    static double Log(double x);
    static double Log10(double x);
    static double Pow(double base, double exponent);
    static double Sin(double x);
    static double Sinh(double x);
    static double Sqrt(double x);
    static double Tan(double x);
    // 1 / sqrt(x).
    static double InvSqrt(double x);
    // x * x.
    static double Sqr(double x);
    static int Abs(int x);
    // 1 when positive, -1 when negative, 0 otherwise (NaN included).
    static int Sign(int x);
    static int Sign(double x);
    // |a - b| < 1e-8.
    static bool EqualLength(double a, double b);
    // 0 when |a - b| < 1e-8, else 1 when a > b, else -1.
    static int CompareLength(double a, double b);
    // The gap to the next double away from zero (towards +-1.7e308).
    static double Epsilon(double x);

    // x rounded to the nearest integer, halves away from zero; values beyond the int range give
    // the nearest int, NaN gives 0.
    static int Round(double x);
    // x rounded to n decimals, halves away from zero, computed as (10^n x +- 0.5) truncated,
    // divided by 10^n.
    static double Round(double x, int n);
    // x rounded to n significant figures; x itself when n <= 0 or x = 0.
    static double SigFig(double x, int n);

    // Each reseeds the process-wide generator with seed when seed is not 0, then draws one
    // value k from 0 to 32767: k / 32767 in [0, 1]; 2 k / 32767 - 1 in [-1, 1];
    // a + (b - a) k / 32767.
    static double UnitRandom(unsigned seed = 0);
    static double SymmetricRandom(unsigned seed = 0);
    static double IntervalRandom(double a, double b, unsigned seed = 0);

    // Polynomial approximations: the 0 variants coarse, the 1 variants fine. Meant for
    // sin, cos on [0, pi/2], tan on [0, pi/4], acos, asin on [0, 1] and atan on [-1, 1].
    static double FastSin0(double x);
    static double FastSin1(double x);
    static double FastCos0(double x);
    static double FastCos1(double x);
    static double FastTan0(double x);
    static double FastTan1(double x);
    static double FastACos0(double x);
    static double FastASin0(double x);
    static double FastACos1(double x);
    static double FastASin1(double x);
    static double FastATan0(double x);
    static double FastATan1(double x);
    // 1 / sqrt(x) in single precision: the bit-level first guess and one Newton step.
    static double FastInvSqrt(double x);

    // For a >= 2: exponent = floor(log2 a), rest = a - 2^exponent, true exactly when rest = 0.
    // For a = 0 or 1: exponent 0, rest a, false.
    static bool IsTwoPower(unsigned a, unsigned& exponent, unsigned& rest);
};

#endif
