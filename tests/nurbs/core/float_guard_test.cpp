// The floating-operation guard, its switch, and the swaps.
#include "nurbs/core/float_guard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// One question to the guard: the operands, the operation and the answer. The operation is a plain
// integer so that codes which name no operation, such as 0, 5 and 7, can be passed too.
struct GuardCase {
    double a;
    double b;
    int16_t op;
    int expected;
};

// Each case also holds the arithmetic to it: a refused operation would leave the finite normal
// doubles, an accepted one stays inside them.
TEST(FloatGuard, AnswersByOperation) {
    // Worked examples: DBL_MAX / 0.5 overflows, DBL_MIN / 2 falls below the normal doubles, and
    // -1e300 / 1e-10 has magnitude 1e310. A zero dividend or factor is accepted although the
    // result 0 is smaller than DBL_MIN. Sums are refused only when both operands pull towards the
    // same limit.
    const GuardCase cases[] = {
        {1, 0, FOP_DIVIDE, FOP_UNSAFE},
        {0, 0, FOP_DIVIDE, FOP_UNSAFE},  // a zero divisor is tested first
        {0, 5, FOP_DIVIDE, FOP_SAFE},
        {DBL_MAX, 0.5, FOP_DIVIDE, FOP_UNSAFE},
        {DBL_MIN, 2, FOP_DIVIDE, FOP_UNSAFE},
        {-1e300, 1e-10, FOP_DIVIDE, FOP_UNSAFE},
        {6, -3, FOP_DIVIDE, FOP_SAFE},
        {1, 1e-300, FOP_DIVIDE, FOP_SAFE},
        {1, 1, 5, FOP_UNSAFE},
        {1, 1, 0, FOP_UNSAFE},
        {DBL_MAX, DBL_MAX, FOP_ADD, FOP_UNSAFE},
        {DBL_MAX, -DBL_MAX, FOP_ADD, FOP_SAFE},
        {-1, 0, FOP_ADD, FOP_SAFE},  // zero counts as negative
        {-DBL_MAX, -DBL_MAX, FOP_ADD, FOP_UNSAFE},
        {1, 2, FOP_ADD, FOP_SAFE},
        {DBL_MAX, -DBL_MAX, FOP_SUBTRACT, FOP_UNSAFE},
        {DBL_MAX, DBL_MAX, FOP_SUBTRACT, FOP_SAFE},
        {3, -4, FOP_SUBTRACT, FOP_SAFE},
        {0, 7, FOP_MULTIPLY, FOP_SAFE},
        {1e200, 1e200, FOP_MULTIPLY, FOP_UNSAFE},
        {1e-200, 1e-200, FOP_MULTIPLY, FOP_UNSAFE},
        {-1e150, 1e150, FOP_MULTIPLY, FOP_SAFE},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " op " << c.op << " " << c.b);
        EXPECT_EQ(M_chkfop(c.a, c.b, c.op), c.expected);
        // A zero dividend is left out because its quotient, 0, is accepted but would fail the
        // lower bound of DBL_MIN.
        if (c.expected == FOP_SAFE && c.op == FOP_DIVIDE && c.a != 0.0) {
            const double q = std::fabs(c.a / c.b);
            EXPECT_TRUE(std::isfinite(q) && q >= DBL_MIN);
        }
        if (c.expected == FOP_SAFE && c.op == FOP_MULTIPLY && c.a != 0.0) {
            const double q = std::fabs(c.a * c.b);
            EXPECT_TRUE(std::isfinite(q) && q >= DBL_MIN);
        }
    }
}

TEST(FloatGuard, SwitchTurnsTheGuardOffAndOn) {
    // The last field is filler here: the loops compare with FOP_SAFE or FOP_UNSAFE directly,
    // depending on the switch.
    const GuardCase refused[] = {
        {1, 0, FOP_DIVIDE, 0}, {1, 1, 7, 0}, {1e200, 1e200, FOP_MULTIPLY, 0}};
    // The switch is state that outlasts the call. The loop further down turns the guard on again,
    // and tests that run later in the same process depend on that.
    M_NoErrChk(1);
    for (const GuardCase& c : refused) {
        EXPECT_EQ(M_chkfop(c.a, c.b, c.op), FOP_SAFE);
    }
    // Zero is not the sole value that turns the guard on; a negative one does so as well.
    for (const int32_t on : {0, -3}) {
        M_NoErrChk(on);
        for (const GuardCase& c : refused) {
            EXPECT_EQ(M_chkfop(c.a, c.b, c.op), FOP_UNSAFE) << "switch " << on;
        }
    }
}

TEST(FloatGuard, SwapsExchangeWholeValues) {
    // The two points differ in all four members, so a swap that missed one would be noticed. The
    // marks are compared exactly because they must survive as values.
    WeightedPointRec p = {1, 2, PLANAR_MARK, NONRATIONAL_MARK};
    WeightedPointRec q = {5, 6, 7, 8};
    M_cpswap(&p, &q);
    EXPECT_TRUE(p.x == 5 && p.y == 6 && p.z == 7 && p.w == 8);
    EXPECT_TRUE(q.x == 1 && q.y == 2 && q.z == PLANAR_MARK && q.w == NONRATIONAL_MARK);
    int32_t i = 3;
    int32_t j = -4;
    M_inswap(&i, &j);
    EXPECT_EQ(i, -4);
    EXPECT_EQ(j, 3);
    double x = 1.5;
    double y = -0.0;
    M_reswap(&x, &y);
    // -0.0 compares equal to 0.0, so the sign bit is tested separately to show that the value
    // moved unchanged.
    EXPECT_TRUE(x == 0.0 && std::signbit(x));
    EXPECT_EQ(y, 1.5);
}

}  // namespace

// The answers of products and quotients are those of the logarithmic overflow test over the
// whole exponent range, at the edges of the moderate range too.
TEST(FloatGuard, ProductsAndQuotientsAgreeWithTheLogarithmicTest) {
    const double logMax = std::log(DBL_MAX);
    const double logMin = std::log(DBL_MIN);
    // The logarithm of a product is the sum of the logarithms. For 1e200 * 1e200 that is about
    // 460.5 + 460.5 = 921, above logMax at about 709.8, so the product is refused. Reaching a
    // bound exactly counts as refused as well.
    auto multiplyUnsafe = [&](double a, double b) {
        const double g = std::log(std::fabs(a)) + std::log(std::fabs(b));
        return g >= logMax || g <= logMin;
    };
    // A quotient overflows when la - lb reaches logMax and underflows when it drops to logMin.
    // Both tests are rearranged so that lb is added to the bound.
    auto divideUnsafe = [&](double a, double b) {
        const double la = std::log(std::fabs(a));
        const double lb = std::log(std::fabs(b));
        return la >= logMax + lb || logMin + lb >= la;
    };
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    // With a mantissa from 0.5 up to 1, the exponent 1024 still gives a finite double, while -1075
    // lies below half the smallest subnormal and rounds to zero. The exponents between them cover
    // normal and subnormal values.
    std::uniform_int_distribution<int> exponent(-1075, 1024);
    std::vector<double> values = {0x1p500, 0x1p-500, std::nextafter(0x1p500, 1e300),
                                  std::nextafter(0x1p-500, 0.0), DBL_MAX, DBL_MIN, 1.0, -3.5};
    for (int i = 0; i < 4000; ++i) {
        const double v = std::ldexp(mantissa(random), exponent(random));
        values.push_back(i % 2 ? v : -v);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // Starting at i includes squares and quotients of a value by itself. The step of 37 thins
        // about 8 million pairs to roughly 217000.
        for (size_t j = i; j < values.size(); j += 37) {
            const double a = values[i];
            const double b = values[j];
            // Values that rounded to zero have no finite logarithm, so the reference formulas
            // cannot judge them.
            if (a == 0.0 || b == 0.0) {
                continue;
            }
            EXPECT_EQ(M_chkfop(a, b, FOP_MULTIPLY), multiplyUnsafe(a, b) ? FOP_UNSAFE : FOP_SAFE)
                << a << " * " << b;
            EXPECT_EQ(M_chkfop(a, b, FOP_DIVIDE), divideUnsafe(a, b) ? FOP_UNSAFE : FOP_SAFE)
                << a << " / " << b;
        }
    }
}
