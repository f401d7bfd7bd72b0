// Span search, multiplicities, span counts and non-zero basis functions.
#include "nurbs/core/basis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "tests/support/basis_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::Knots;
using vk::test::referenceBasis;

// Eleven knots, so the last index m is 10 and at degree 3 the valid spans run from p = 3 to m-p-1
// = 6. Span 5 is [2, 2], empty because of the double knot; the span and error tests below rely on
// that gap and on the fourfold ends at 0 and 3.
const std::vector<double> kCubic = {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3};

// Runs each case through both N_kntfsp and N_kntfsm, so the two routines must agree on the span as
// well as match the table.
TEST(KnotSpan, SpansAndMultiplicitiesOnCubicKnots) {
    Knots knots(kCubic);
    struct Case {
        double u;
        int16_t side;
        int32_t span;
        int32_t multiplicity;
    };
    // At u = 2 the right side gives span 6, [2, 3], and the left side gives span 4, [1, 2]; the
    // empty span 5 is skipped both ways. The ends have a span on one side only, so u = 0 gives 3
    // and u = 3 gives 6 whichever side is asked for. A parameter between knots has multiplicity 0.
    const Case cases[] = {
        {0.0, SPAN_RIGHT, 3, 4}, {0.0, SPAN_LEFT, 3, 4},  {3.0, SPAN_RIGHT, 6, 4},
        {3.0, SPAN_LEFT, 6, 4},  {2.0, SPAN_RIGHT, 6, 2}, {2.0, SPAN_LEFT, 4, 2},
        {0.5, SPAN_RIGHT, 3, 0}, {0.5, SPAN_LEFT, 3, 0},  {1.0, SPAN_RIGHT, 4, 1},
        {1.0, SPAN_LEFT, 3, 1},  {2.5, SPAN_RIGHT, 6, 0}, {1.999, SPAN_LEFT, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u = " << c.u << ", side " << c.side);
        int32_t span = -7;
        EXPECT_EQ(N_kntfsp(&knots.rec, 3, c.u, c.side, &span), 0);
        EXPECT_EQ(span, c.span);
        int32_t multiplicity = -7;
        // Put back to an impossible index, otherwise the value left by the first call would
        // satisfy the check on the second.
        span = -7;
        EXPECT_EQ(N_kntfsm(&knots.rec, 3, c.u, c.side, &span, &multiplicity), 0);
        EXPECT_EQ(span, c.span);
        EXPECT_EQ(multiplicity, c.multiplicity);
    }
}

TEST(KnotSpan, SpanContainsParameterOnItsSide) {
    // Interior knots of multiplicity 1, 2 and 3 at degree 3.
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    Knots knots(U);
    const int p = 3;
    const int32_t m = knots.rec.last;
    // The step 0.125 is exact in binary, so the loop lands exactly on the knots 0.5, 1, 2 and 3,
    // where the two sides differ, without any accumulated rounding.
    for (double u = 0.0; u <= 3.0; u += 0.125) {
        int32_t right = -1;
        int32_t left = -1;
        ASSERT_EQ(N_kntfsp(&knots.rec, p, u, SPAN_RIGHT, &right), 0);
        ASSERT_EQ(N_kntfsp(&knots.rec, p, u, SPAN_LEFT, &left), 0);
        // With 14 knots m is 13, so both results must lie in 3..9. These are ASSERTs because the
        // results index U right below, and a bad one would read out of bounds.
        ASSERT_GE(right, p);
        ASSERT_LE(right, m - p - 1);
        ASSERT_GE(left, p);
        ASSERT_LE(left, m - p - 1);
        // The right-hand interval is half open, so no span satisfies u < U[right + 1] at u = 3;
        // there the last non-empty span is returned and only the range check applies. The left
        // side has the mirrored exception at u = 0.
        if (u < 3.0) {
            EXPECT_TRUE(U[right] <= u && u < U[right + 1]) << u;
        }
        if (u > 0.0) {
            EXPECT_TRUE(U[left] < u && u <= U[left + 1]) << u;
        }
    }
}

// Every case goes through both search routines. Each must return 1, set the expected code and
// leave its outputs alone, so a caller's earlier values survive a failure.
TEST(KnotSpan, BadInputFailsWithoutWritingOutputs) {
    Knots knots(kCubic);
    Knots empty(std::vector<double>{});
    Knots tooShort(std::vector<double>{0, 0, 1, 1});
    // A last index of 10 would fit degree 3, so only the null array can be the reason for
    // rejecting this record.
    KnotVectorRec noArray = {10, nullptr};
    struct Case {
        const KnotVectorRec* knots;
        int16_t p;
        double u;
        int16_t side;
        int32_t code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Degree 5 needs 2p+2 = 12 knots and kCubic has 11; degree 2 needs 6 and tooShort has 4. NaN
    // must count as out of range although every ordered comparison with it is false. Side 0 is an
    // error even at u = 3.0, where the side would make no difference to the span; N_kntalb is
    // laxer at the ends, as KnownValuesAndEnds shows.
    const Case cases[] = {
        {&knots.rec, 3, 3.5, SPAN_RIGHT, ERR_PARAM}, {&knots.rec, 3, -0.1, SPAN_LEFT, ERR_PARAM},
        {&knots.rec, 3, nan, SPAN_RIGHT, ERR_PARAM}, {&knots.rec, 3, 0.5, 0, ERR_OPTION},
        {&knots.rec, 3, 0.5, 3, ERR_OPTION},         {&knots.rec, 3, 3.0, 0, ERR_OPTION},
        {nullptr, 3, 0.5, SPAN_RIGHT, ERR_INPUT},    {&noArray, 3, 0.5, SPAN_RIGHT, ERR_INPUT},
        {&empty.rec, 0, 0.0, SPAN_RIGHT, ERR_INPUT}, {&knots.rec, -1, 0.5, SPAN_RIGHT, ERR_INPUT},
        {&knots.rec, 5, 0.5, SPAN_RIGHT, ERR_INPUT}, {&tooShort.rec, 2, 0.5, SPAN_RIGHT, ERR_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u = " << c.u << ", p = " << c.p << ", code " << c.code);
        E_clrerr();
        int32_t span = -7;
        int32_t multiplicity = -7;
        EXPECT_EQ(N_kntfsp(c.knots, c.p, c.u, c.side, &span), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), "N_KNTFSP");
        // Cleared again between the calls, or the code recorded by N_kntfsp would hide an N_kntfsm
        // that failed without recording one.
        E_clrerr();
        EXPECT_EQ(N_kntfsm(c.knots, c.p, c.u, c.side, &span, &multiplicity), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        // N_kntfsm reports these failures under the name of the span search, not under a name of
        // its own.
        EXPECT_STREQ(LastErrorName(), "N_KNTFSP");
        EXPECT_EQ(span, -7);
        EXPECT_EQ(multiplicity, -7);
    }
}

// Parameters outside the domain but within the knot range are accepted and get the nearest domain
// span, 2 or 4. The table has no side column because both sides give the same span here: at u = 2
// the left side finds no knot before u and falls back to span 2, and at u = 5 the right side stops
// at m-p-1 = 4.
TEST(KnotSpan, UnclampedKnotsKeepTheSearchInsideTheDomain) {
    // Degree 2 on uniform knots: the domain is [2, 5], the range [0, 7].
    Knots knots(std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7});
    struct Case {
        double u;
        int32_t span;
    };
    const Case cases[] = {{0.0, 2}, {0.5, 2}, {1.0, 2}, {2.0, 2},
                          {3.5, 3}, {5.0, 4}, {6.5, 4}, {7.0, 4}};
    for (const Case& c : cases) {
        for (const int16_t side : {int16_t{SPAN_RIGHT}, int16_t{SPAN_LEFT}}) {
            SCOPED_TRACE(testing::Message() << "u = " << c.u << ", side " << side);
            int32_t span = -1;
            int32_t multiplicity = -1;
            ASSERT_EQ(N_kntfsm(&knots.rec, 2, c.u, side, &span, &multiplicity), 0);
            EXPECT_EQ(span, c.span);
            std::array<double, 3> basis{};
            ASSERT_EQ(N_kntalb(&knots.rec, 2, c.u, side, basis.data(), &span), 0);
            // Outside the domain the polynomials of the chosen span are extended, so single values
            // may be negative while the sum stays 1. At u = 0.5 the triangular scheme on span 2
            // gives 3.125, -3.25 and 1.125.
            EXPECT_NEAR(basis[0] + basis[1] + basis[2], 1.0, 1e-14);
        }
    }
}

// The span by its definition: the last i in p..m-p-1 whose knot lies before u on the side
// (U[i] <= u for SPAN_RIGHT, U[i] < u for SPAN_LEFT), the first span when none does.
int32_t spanByDefinition(const std::vector<double>& U, int p, double u, int16_t side) {
    const int32_t m = static_cast<int32_t>(U.size()) - 1;
    int32_t span = p;
    for (int32_t i = p; i <= m - p - 1; ++i) {
        // There is no early exit: the knots ascend, so the last index that passes wins, which
        // steps over empty spans. For U = kCubic and u = 2 on the right, 5 is accepted and then
        // replaced by 6.
        if (side == SPAN_RIGHT ? U[i] <= u : U[i] < u) {
            span = i;
        }
    }
    return span;
}

// Knot vectors that lead a search astray: interior knots of every multiplicity up to p + 1,
// spacings from uniform to clustered (a near-empty run beside wide spans, a geometric growth),
// clamped or not, at degrees 0 to 5; parameters at every knot, a rounding step beside it, at
// midpoints and at random.
TEST(KnotSpan, SearchAgreesWithTheDefinitionOnEveryKindOfKnotVector) {
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    enum Spacing { kUniform, kRandom, kClustered, kGeometric, kSpacings };
    for (int trial = 0; trial < 160; ++trial) {
        // Degree changes every trial, spacing every 6 and clamping every 24, so 48 trials cover
        // each combination once and 160 go round more than three times. Trial 31, for example, has
        // degree 1, random spacing and unclamped ends.
        const int p = trial % 6;
        const Spacing spacing = static_cast<Spacing>((trial / 6) % kSpacings);
        const bool clamped = (trial / 24) % 2 == 0;
        const int distinct = 2 + static_cast<int>(unit(rng) * 60);
        std::vector<double> U;
        double t = -3.0;
        for (int k = 0; k < distinct; ++k) {
            double step = 1.0;
            switch (spacing) {
                case kUniform:
                    break;
                case kRandom:
                    step = 0.05 + unit(rng);
                    break;
                case kClustered:
                    // Six steps of about 1e-9 alternate with three of 10 to 20. A guess
                    // proportional to the parameter lands far from the right index here, yet the
                    // tiny steps are still large enough to keep the knots distinct in double
                    // precision.
                    step = (k % 9 < 6) ? 1e-9 * (1.0 + unit(rng)) : 10.0 * (1.0 + unit(rng));
                    break;
                default:
                    step = std::pow(1.4, k);
                    break;
            }
            t += step;
            const bool end = (k == 0 || k == distinct - 1);
            // unit(rng) stays below 1, so the multiplicity is 1 to p+1. Clamped ends take the full
            // p+1; unclamped ends get a random multiplicity like the interior knots.
            const int times = (end && clamped) ? p + 1 : 1 + static_cast<int>(unit(rng) * (p + 1));
            U.insert(U.end(), times, t);
        }
        // A short unclamped vector can fall below the 2p+2 knots the search requires, such as two
        // single knots at degree 5. It is padded with unit steps so that the trial tests the
        // search and not the input check.
        while (static_cast<int>(U.size()) < 2 * p + 2) {
            U.push_back(U.back() + 1.0);
        }
        Knots knots(U);
        std::vector<double> params;
        for (const double knot : U) {
            // The neighbours one rounding step away show whether the search compares exactly: any
            // tolerance around a knot would put one of them in the wrong span.
            params.insert(params.end(),
                          {knot, std::nextafter(knot, -1e300), std::nextafter(knot, 1e300)});
        }
        for (size_t i = 0; i + 1 < U.size(); ++i) {
            params.push_back(0.5 * (U[i] + U[i + 1]));
        }
        for (int k = 0; k < 40; ++k) {
            params.push_back(U.front() + unit(rng) * (U.back() - U.front()));
        }
        for (const double u : params) {
            // The rounding steps below the first knot and above the last leave the knot range, and
            // the search would reject them with ERR_PARAM.
            if (!(u >= U.front() && u <= U.back())) {
                continue;
            }
            for (const int16_t side : {int16_t{SPAN_RIGHT}, int16_t{SPAN_LEFT}}) {
                int32_t span = -1;
                ASSERT_EQ(N_kntfsp(&knots.rec, p, u, side, &span), 0);
                ASSERT_EQ(span, spanByDefinition(U, p, u, side))
                    << "trial " << trial << ", p = " << p << ", u = " << u << ", side " << side;
            }
        }
    }
}

// Knots across the whole double range: the proportional first guess overflows (its quotient
// is 0 or NaN) and the search still ends on the span of the definition.
TEST(KnotSpan, SearchSurvivesAnOverflowingGuess) {
    const double big = std::numeric_limits<double>::max();
    // The difference between the last and first knot is infinite. For u = 0 the proportional
    // quotient is big/inf = 0; for u = 0.5 * big the numerator overflows too and inf/inf is NaN.
    // Neither may be turned into an index unchecked.
    const std::vector<double> U = {-big, -big, -0.5 * big, 0.0, 0.5 * big, big, big};
    Knots knots(U);
    for (const double u : {-big, -0.75 * big, -0.5 * big, -1.0, 0.0, 1e-300, 0.25 * big, 0.5 * big,
                           0.9 * big, big}) {
        for (const int16_t side : {int16_t{SPAN_RIGHT}, int16_t{SPAN_LEFT}}) {
            int32_t span = -1;
            ASSERT_EQ(N_kntfsp(&knots.rec, 1, u, side, &span), 0);
            EXPECT_EQ(span, spanByDefinition(U, 1, u, side)) << "u = " << u << ", side " << side;
        }
    }
}

// Counts the spans of positive length from p to m-p-1. Unlike the searches, which leave their
// outputs alone on bad input, N_kntnsp writes 0 for a null record, a negative degree or too few
// knots.
TEST(KnotSpan, NonEmptySpanCount) {
    Knots cubic(kCubic);
    Knots uniform(std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7});
    Knots single(std::vector<double>{0, 0, 0, 0});
    struct Case {
        const KnotVectorRec* knots;
        int16_t p;
        int32_t count;
    };
    const Case cases[] = {
        {&cubic.rec, 3, 3},    // [0,1], [1,2], [2,3]; the double knot adds none
        {&cubic.rec, 0, 3},    // every distinct step counts at degree 0
        {&uniform.rec, 2, 3},  // only the domain [2, 5] counts
        {&single.rec, 1, 0},  {&cubic.rec, 6, 0}, {&cubic.rec, -1, 0}, {nullptr, 3, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that an expected 0 has to be written by the call.
        int32_t count = -1;
        N_kntnsp(c.knots, c.p, &count);
        EXPECT_EQ(count, c.count) << "p = " << c.p;
    }
}

TEST(BasisFunctions, KnownValuesAndEnds) {
    Knots quadratic(std::vector<double>{0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5});
    for (const int16_t side : {int16_t{SPAN_RIGHT}, int16_t{SPAN_LEFT}}) {
        std::array<double, 3> basis{};
        int32_t span = -1;
        // u lies in the middle of span 4, [2, 3], with neighbouring knots 1 and 4. The degree 1
        // values are 0.5 and 0.5, and the next step gives 0.125, 0.75 and 0.125.
        ASSERT_EQ(N_kntalb(&quadratic.rec, 2, 2.5, side, basis.data(), &span), 0);
        EXPECT_EQ(span, 4);
        EXPECT_NEAR(basis[0], 0.125, 1e-15);
        EXPECT_NEAR(basis[1], 0.75, 1e-15);
        EXPECT_NEAR(basis[2], 0.125, 1e-15);
    }
    Knots cubic(kCubic);
    // The ends are settled before the side is read: even side 0 succeeds there.
    for (const int16_t side : {int16_t{SPAN_RIGHT}, int16_t{SPAN_LEFT}, int16_t{0}}) {
        std::array<double, 4> basis;
        // Filled with -1 so that the zeros expected at an end must be written too, not just the
        // single 1.
        basis.fill(-1.0);
        int32_t span = -1;
        ASSERT_EQ(N_kntalb(&cubic.rec, 3, 0.0, side, basis.data(), &span), 0);
        EXPECT_EQ(span, 3);
        // Compared exactly: at a clamped end one function is 1 and the rest are 0, with no
        // rounding allowed.
        EXPECT_EQ(basis, (std::array<double, 4>{1, 0, 0, 0}));
        basis.fill(-1.0);
        ASSERT_EQ(N_kntalb(&cubic.rec, 3, 3.0, side, basis.data(), &span), 0);
        EXPECT_EQ(span, 6);
        EXPECT_EQ(basis, (std::array<double, 4>{0, 0, 0, 1}));
    }
}

TEST(BasisFunctions, DegreeZeroAndBernsteinAtDegree29) {
    Knots steps(std::vector<double>{0, 1, 2, 3});
    struct Case {
        double u;
        int16_t side;
        int32_t span;
    };
    // At degree 0 the only basis value is 1, so the span is the real result. u = 3 on the right
    // has no span after it and gets the last one, m-p-1 = 2.
    const Case cases[] = {{0.0, SPAN_LEFT, 0},
                          {1.0, SPAN_RIGHT, 1},
                          {1.0, SPAN_LEFT, 0},
                          {1.5, SPAN_RIGHT, 1},
                          {3.0, SPAN_RIGHT, 2}};
    for (const Case& c : cases) {
        double basis = -1.0;
        int32_t span = -1;
        ASSERT_EQ(N_kntalb(&steps.rec, 0, c.u, c.side, &basis, &span), 0);
        EXPECT_EQ(span, c.span) << c.u;
        EXPECT_EQ(basis, 1.0);
    }

    // On 30 zeros and 30 ones the basis functions are the Bernstein polynomials of degree 29.
    const int p = 29;
    std::vector<double> bezier(2 * (p + 1), 0.0);
    std::fill(bezier.begin() + p + 1, bezier.end(), 1.0);
    Knots knots(bezier);
    const double u = 0.3;
    std::array<double, p + 1> basis{};
    int32_t span = -1;
    ASSERT_EQ(N_kntalb(&knots.rec, p, u, SPAN_RIGHT, basis.data(), &span), 0);
    EXPECT_EQ(span, p);
    double binomial = 1.0;
    for (int j = 0; j <= p; ++j) {
        const double bernstein = binomial * std::pow(u, j) * std::pow(1.0 - u, p - j);
        // The absolute term covers the smallest values, such as 0.3^29, about 7e-16, where a
        // relative bound alone would demand too much; the relative term scales with the larger
        // ones.
        EXPECT_NEAR(basis[j], bernstein, 1e-14 + 1e-12 * bernstein) << j;
        // Steps from C(p, j) to C(p, j+1), giving 1, 29, 406 and so on. Multiplying before
        // dividing keeps every step a whole number that a double holds exactly.
        binomial = binomial * (p - j) / (j + 1);
    }
}

TEST(BasisFunctions, PartitionOfUnityAndRecursiveDefinition) {
    // Degrees 1 to 5 on knots with interior multiplicities 1 up to the degree.
    std::mt19937_64 random(20261227);
    for (int p = 1; p <= 5; ++p) {
        std::vector<double> U(p + 1, 0.0);
        double knot = 0.0;
        // The knot with multiplicity k follows a gap of 0.75 + 0.5k, so spacing and multiplicity
        // vary together. Degree 2 gives 0, 0, 0, 1.25, 3, 3, 4, 4, 4.
        for (int multiplicity = 1; multiplicity <= p; ++multiplicity) {
            knot += 0.75 + 0.5 * multiplicity;
            U.insert(U.end(), multiplicity, knot);
        }
        const double end = knot + 1.0;
        U.insert(U.end(), p + 1, end);
        Knots knots(U);

        std::vector<double> parameters;
        std::uniform_real_distribution<double> uniform(0.0, end);
        for (int k = 0; k < 1000; ++k) {
            parameters.push_back(uniform(random));
        }
        // Random values hardly ever hit a knot, so the knots are added explicitly, both ends
        // included; they are where the two sides choose different spans.
        parameters.insert(parameters.end(), U.begin(), U.end());

        for (const double u : parameters) {
            for (const int16_t side : {int16_t{SPAN_RIGHT}, int16_t{SPAN_LEFT}}) {
                SCOPED_TRACE(testing::Message()
                             << "p = " << p << ", u = " << u << ", side " << side);
                std::array<double, 6> basis{};
                int32_t span = -1;
                ASSERT_EQ(N_kntalb(&knots.rec, p, u, side, basis.data(), &span), 0);
                double sum = 0.0;
                for (int j = 0; j <= p; ++j) {
                    EXPECT_GE(basis[j], 0.0);
                    sum += basis[j];
                }
                EXPECT_NEAR(sum, 1.0, 1e-14);
                // Away from the ends, the values are those of the recursive definition.
                if (u != 0.0 && u != end) {
                    for (int j = 0; j <= p; ++j) {
                        // basis[j] belongs to the function with global index span - p + j: at
                        // degree 3 in span 4, the four values are functions 1 to 4.
                        EXPECT_NEAR(basis[j], referenceBasis(U, span - p + j, p, u, side), 1e-14);
                    }
                }
            }
        }
    }
}

TEST(BasisFunctions, BothSidesAgreeAtInteriorKnots) {
    // Multiplicity below p+1 keeps the basis continuous: both spans give the same values.
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    Knots knots(U);
    const int p = 3;
    for (const double u : {0.5, 1.0, 2.0}) {
        std::array<double, 4> right{};
        std::array<double, 4> left{};
        int32_t spanRight = -1;
        int32_t spanLeft = -1;
        ASSERT_EQ(N_kntalb(&knots.rec, p, u, SPAN_RIGHT, right.data(), &spanRight), 0);
        ASSERT_EQ(N_kntalb(&knots.rec, p, u, SPAN_LEFT, left.data(), &spanLeft), 0);
        std::vector<double> globalRight(U.size(), 0.0);
        std::vector<double> globalLeft(U.size(), 0.0);
        for (int j = 0; j <= p; ++j) {
            // The two spans hold different functions, so the local arrays cannot be compared entry
            // by entry. At u = 2 the right span is 9 with functions 6 to 9, and the left span is 6
            // with functions 3 to 6. Spread over global indices, only function 6 may be non-zero,
            // and the others must vanish on both sides.
            globalRight[spanRight - p + j] = right[j];
            globalLeft[spanLeft - p + j] = left[j];
        }
        for (size_t i = 0; i < U.size(); ++i) {
            EXPECT_NEAR(globalRight[i], globalLeft[i], 1e-15) << "u = " << u << ", i = " << i;
        }
    }
}

// The triangular scheme of Cox and de Boor as it is usually written, one division per step.
std::vector<double> triangularScheme(const std::vector<double>& U, int span, int p, double u) {
    std::vector<double> N(p + 1, 0.0), left(p + 1), right(p + 1);
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        // Distances from u to the knots on either side of the span. Index 0 of both arrays is
        // unused, so that j matches the usual notation.
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The denominator equals U[span + r + 1] - U[span + 1 - j + r], a stretch that
            // contains the whole span, so it is positive as long as the span is not empty. Each
            // old value is split in two: one part goes to N[r], the other is carried in saved to
            // the next entry.
            const double t = N[r] / (right[r + 1] + left[j - r]);
            N[r] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        N[j] = saved;
    }
    return N;
}

// However the basis functions are computed, each stays within a few units in its last place of
// the plain scheme, on uniform knots and on knots with wildly different spans.
TEST(BasisFunctions, AgreeWithThePlainTriangularSchemeWithinAFewUlps) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int p = 1; p <= 5; ++p) {
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<double> U(p + 1, 0.0);
            double t = 0.0;
            for (int k = 0; k < 20; ++k) {
                // Even trials are uniform. In odd trials the product of three random numbers
                // favours small steps, from 1e-6 up to about 1, so neighbouring spans can differ
                // by orders of magnitude.
                t += (trial % 2 == 0) ? 1.0 : 1e-6 + unit(rng) * unit(rng) * unit(rng);
                U.push_back(t);
            }
            U.insert(U.end(), p + 1, t + 1.0);
            Knots knots(U);
            for (int q = 0; q < 50; ++q) {
                const double u = unit(rng) * (t + 1.0);
                std::array<double, 6> basis{};
                int32_t span = 0;
                ASSERT_EQ(N_kntalb(&knots.rec, p, u, SPAN_RIGHT, basis.data(), &span), 0);
                // Uses the span returned by N_kntalb, so a difference can come only from the
                // arithmetic and not from the choice of span.
                const std::vector<double> plain = triangularScheme(U, span, p, u);
                for (int j = 0; j <= p; ++j) {
                    // The bound is relative to each value, so small basis values must be as
                    // accurate as large ones. Where the plain value is 0, the bound is 0 as well
                    // and the result must match exactly.
                    EXPECT_LE(std::fabs(basis[j] - plain[j]),
                              4.0 * std::numeric_limits<double>::epsilon() * plain[j])
                        << "p = " << p << ", u = " << u << ", j = " << j;
                }
            }
        }
    }
}

TEST(BasisFunctions, FailuresLeaveOutputsAndNameTheirRoutine) {
    Knots cubic(kCubic);
    // 62 knots are just enough for degree 30, so the degree limit is the only reason left for that
    // case to fail.
    std::vector<double> bezier(62, 0.0);
    std::fill(bezier.begin() + 31, bezier.end(), 1.0);
    Knots wide(bezier);
    // Not clamped, with an empty domain: u = 1e-300 lies before it, in a span of zero length.
    Knots emptyDomain({0.0, 1e-3, 1e-3, 1e-3, 1e-3});
    struct Case {
        const KnotVectorRec* knots;
        int16_t p;
        double u;
        int16_t side;
        int32_t code;
        const char* name;
    };
    // Degree 300 on 11 knots must give ERR_DEGREE, so the degree limit takes precedence over the
    // knot count. A bad side is reported as N_KNTFSP because the error of the span search is
    // passed on unchanged. For emptyDomain the search falls back to span 1, [1e-3, 1e-3], where
    // the scheme would divide by zero; it must end in ERR_INPUT instead.
    const Case cases[] = {
        {&cubic.rec, 3, 3.5, SPAN_RIGHT, ERR_PARAM, "N_KNTALB"},
        {&cubic.rec, 3, -1.0, SPAN_LEFT, ERR_PARAM, "N_KNTALB"},
        {&cubic.rec, 3, 0.5, 0, ERR_OPTION, "N_KNTFSP"},
        {&wide.rec, 30, 0.5, SPAN_RIGHT, ERR_DEGREE, "N_KNTALB"},
        {&cubic.rec, 300, 0.5, SPAN_RIGHT, ERR_DEGREE, "N_KNTALB"},
        {&cubic.rec, -1, 0.5, SPAN_RIGHT, ERR_INPUT, "N_KNTALB"},
        {&cubic.rec, 5, 0.5, SPAN_RIGHT, ERR_INPUT, "N_KNTALB"},
        {nullptr, 3, 0.5, SPAN_RIGHT, ERR_INPUT, "N_KNTALB"},
        {&emptyDomain.rec, 1, 1e-300, SPAN_RIGHT, ERR_INPUT, "N_KNTALB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p = " << c.p << ", u = " << c.u << ", code " << c.code);
        E_clrerr();
        // Four slots are fewer than the 31 values of degree 30, so N_kntalb has to reject such a
        // case before it writes anything.
        std::array<double, 4> basis;
        basis.fill(-7.0);
        int32_t span = -7;
        EXPECT_EQ(N_kntalb(c.knots, c.p, c.u, c.side, basis.data(), &span), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), c.name);
        EXPECT_EQ(span, -7);
        EXPECT_EQ(basis, (std::array<double, 4>{-7, -7, -7, -7}));
    }
}

}  // namespace
