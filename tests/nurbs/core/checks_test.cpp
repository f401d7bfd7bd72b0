// Argument checks: parameter ranges, clamped knot vectors (against a definition by
// multiplicities), surface weights and record room.
#include "nurbs/core/checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;

// ExpectFailure compares this with LastErrorName() through EXPECT_EQ, which on char pointers
// compares addresses, not text. A check must therefore record the very pointer it was handed, and
// the tests must keep passing this one array.
constexpr char kCaller[] = "N_CALLER";

// The record takes the last index, not the count: seven knots give 6. It borrows the vector's
// storage, so the vector must outlive the record and must not be resized while the record is in
// use.
KnotVectorRec Vector(std::vector<double>& knots) {
    return {static_cast<int32_t>(knots.size()) - 1, knots.data()};
}

void ExpectFailure(int16_t status, int32_t code) {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_EQ(LastErrorName(), kCaller);
}

// Pass (0) or failure with the code under the caller's name.
void ExpectOutcome(int16_t status, bool passes, int32_t code) {
    if (passes) {
        EXPECT_EQ(status, 0);
    } else {
        ExpectFailure(status, code);
    }
}

// A clamped vector of degree 2 on [-1, 2]. The two checks differ just at the domain ends, which
// E_parval accepts and E_endpar refuses.
TEST(ParameterChecksTest, ClosedDomainForParvalOpenInteriorForEndpar) {
    std::vector<double> knots = {-1, -1, -1, 0.5, 2, 2, 2};
    const KnotVectorRec U = Vector(knots);
    // The closest representable values outside the domain: a check that compares with a tolerance
    // instead of exactly would let them through.
    const double below = std::nextafter(-1.0, -2.0);
    const double above = std::nextafter(2.0, 3.0);
    struct Case {
        double u;
        bool inClosed;
        bool inOpen;
    };
    // The NaN row matters because comparisons with NaN are false: a check phrased as "fail if u is
    // below or above" would accept it.
    const Case cases[] = {
        {below, false, false},  {-1.0, true, false},
        {-0.999, true, true},   {0.5, true, true},
        {2.0, true, false},     {above, false, false},
        {-1e300, false, false}, {std::numeric_limits<double>::quiet_NaN(), false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        // Plants an older error so that both outcomes are visible: a pass must leave it in place,
        // a failure must replace it with ERR_PARAM under kCaller.
        E_seterr(ERR_MEMORY, "N_EARLIER");
        const int16_t closed = E_parval(&U, c.u, kCaller);
        if (c.inClosed) {
            EXPECT_EQ(closed, 0);
            EXPECT_STREQ(LastErrorName(), "N_EARLIER");  // a pass leaves the record alone
        } else {
            ExpectFailure(closed, ERR_PARAM);
        }
        // Planted again because a refusal by E_parval has just overwritten the record.
        E_seterr(ERR_MEMORY, "N_EARLIER");
        const int16_t open = E_endpar(&U, c.u, kCaller);
        if (c.inOpen) {
            EXPECT_EQ(open, 0);
            EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
        } else {
            ExpectFailure(open, ERR_PARAM);
        }
    }
    // The knot pointer is valid here and only the last index is -1, so the refusal has to come
    // from the index. It is reported as ERR_INPUT, not as a parameter out of range.
    const KnotVectorRec none = {-1, knots.data()};
    ExpectFailure(E_parval(&none, 0.0, kCaller), ERR_INPUT);
    ExpectFailure(E_endpar(&none, 0.0, kCaller), ERR_INPUT);
}

TEST(KnotVectorCheckTest, AcceptsExactlyTheClampedKnotVectorsOfTheDegree) {
    struct Case {
        std::vector<double> knots;
        int16_t p;
        bool valid;
    };
    // A valid entry has end runs of exactly p+1 and interior runs of at most p. The first has p =
    // 3, runs of 4, 1, 3 and 4 knots, so it just fits; lengthening the run of 2s to four would
    // break it. The Bezier entry has 8 = 2p+2 knots, the fewest possible.
    std::vector<Case> cases = {
        {{0, 0, 0, 0, 1, 2, 2, 2, 3, 3, 3, 3}, 3, true},   // interior run of p
        {{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, 3, false},     // leading run of three
        {{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, 3, false},  // interior run of four
        {{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2}, 3, false},
        {{0, 0, 0, 0, 2, 1, 3, 3, 3, 3}, 3, false},  // decreasing interior pair
        {{0, 0, 0, 0, 1, 4, 3, 3, 3, 3}, 3, false},  // last interior above the end
        {{0, 0, 0, -1, 1, 1, 1}, 2, false},          // first interior below the start
        {{0, 0, 0, 0, 0, 1, 1, 1, 1}, 3, false},     // leading run of five
        {{0, 0, 0, 0, 1, 1, 1}, 3, false},           // trailing run of three
        {{0, 0, 0, 0, 1, 1, 1, 1}, 3, true},         // Bezier
        {{0, 0, 1, 1}, 1, true},
        {{0, 0, 0.5, 0.5, 1, 1}, 1, false},  // interior run of p+1 at degree 1
        {{0, 0, 0.25, 0.5, 1, 1}, 1, true},
        {{0, 1}, 0, false},  // degree 0 accepts nothing
        {{0, 1, 2, 3}, 0, false},
        {{0}, 0, false},  // p+1 knots hold no control point
        {{5, 5, 5}, 2, false},
        {{0, 0, 1, 1}, -1, false},
        {{0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5}, 2, true},  // interior run of p
        {{0, 0, 0, 1, 2, 3, 4, 5, 5, 5}, 2, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.knots) + " p=" + std::to_string(c.p));
        // Cleared for each case so that ERR_NONE after a pass shows that this call recorded
        // nothing.
        E_clrerr();
        const KnotVectorRec U = Vector(c.knots);
        const int16_t status = E_kntdef(&U, c.p, kCaller);
        if (c.valid) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(LastErrorCode(), ERR_NONE);
        } else {
            ExpectFailure(status, ERR_KNOTS);
        }
    }
    // Holds one readable knot despite its name; the case is made by the last index of -1 below.
    // That gives ERR_INPUT, whereas a readable but unclamped vector gives ERR_KNOTS.
    std::vector<double> empty = {0.0};
    const KnotVectorRec none = {-1, empty.data()};
    ExpectFailure(E_kntdef(&none, 1, kCaller), ERR_INPUT);
}

// NaN is neither smaller than nor equal to its neighbours, so a test for decreasing pairs alone
// misses it. IsClamped below would accept {0, 0, nan, 1, 1} at degree 1 for that reason, so these
// cases are listed by hand and the random comparison uses finite knots.
TEST(KnotVectorCheckTest, RefusesANaNKnotBetweenTheEndRuns) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> knots;
        int16_t p;
    };
    std::vector<Case> cases = {
        {{0, 0, nan, 1, 1}, 1},
        {{0, 0, 0, nan, 2, 3, 3, 3}, 2},
        {{0, 0, 0, 1, nan, 3, 3, 3}, 2},
        {{0, 0, 0, 1, 2, nan, 3, 3, 3}, 2},  // last interior knot, before the trailing run
        {{0, 0, 0, nan, nan, 3, 3, 3}, 2},
        {{nan, nan, 1, 1}, 1},
        {{0, 0, nan, nan}, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.knots) + " p=" + std::to_string(c.p));
        const KnotVectorRec U = Vector(c.knots);
        ExpectFailure(E_kntdef(&U, c.p, kCaller), ERR_KNOTS);
    }
}

// The definition by multiplicities: non-decreasing, first and last knot of multiplicity exactly
// p+1, every interior knot of multiplicity at most p, at least 2p+2 knots. Degree 0 is refused
// as a whole: the check counts the first knot of the end run as an interior run, which degree 0
// cannot hold.
bool IsClamped(const std::vector<double>& U, int p) {
    const int count = static_cast<int>(U.size());
    // The length test also settles the empty vector, since p is at least 1 here and four knots or
    // more are needed.
    if (p < 1 || count < 2 * p + 2) {
        return false;
    }
    for (int i = 1; i < count; ++i) {
        if (U[i] < U[i - 1]) {
            return false;
        }
    }
    // Walks the vector run by run. The order was verified above, so equal knots are adjacent and a
    // run's length is the knot's multiplicity.
    int start = 0;
    while (start < count) {
        int end = start;
        while (end + 1 < count && U[end + 1] == U[start]) {
            ++end;
        }
        const int multiplicity = end - start + 1;
        // For {0, 0, 0, 1, 1, 2, 2, 2} at p = 2 the runs are 3, 2 and 3, which passes. A vector of
        // one repeated value is a single run touching both ends; with at least 2p+2 knots it is
        // longer than p+1 and is refused.
        const bool atEnd = start == 0 || end == count - 1;
        if (atEnd ? multiplicity != p + 1 : multiplicity > p) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

TEST(KnotVectorCheckTest, AgreesWithTheDefinitionOnRandomKnotVectors) {
    // A fixed seed repeats the same trials with a given standard library. The distributions are
    // not fixed by the standard, so another library may draw other vectors.
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> degree(0, 4);
    std::uniform_int_distribution<int> length(1, 16);
    std::uniform_int_distribution<int> value(0, 5);
    std::uniform_int_distribution<int> coin(0, 9);
    int valid = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int p = degree(random);
        std::vector<double> U;
        // Mostly clamped-looking vectors (sorted, padded ends), sometimes disturbed.
        const int interior = length(random) % 6;
        for (int i = 0; i <= p; ++i) {
            U.push_back(0.0);
        }
        for (int i = 0; i < interior; ++i) {
            // Yields 0 to 1.25 in exact steps of 0.25. A drawn 0 joins the start run and makes it
            // too long, and repeated draws build interior runs, so undisturbed vectors can be
            // invalid too. No draw reaches 2.0, so the end run is not lengthened here.
            U.push_back(value(random) * 0.25);
        }
        // Sorts the interior knots only; the end run is appended afterwards and is larger than any
        // of them.
        std::sort(U.begin() + p + 1, U.end());
        for (int i = 0; i <= p; ++i) {
            U.push_back(2.0);
        }
        // Four of the ten values disturb the vector: one shortens the start run, one lengthens the
        // end run, one swaps two inner knots and one truncates.
        const int disturb = coin(random);
        if (disturb == 0) {
            U.erase(U.begin());
        } else if (disturb == 1) {
            U.push_back(2.0);
        } else if (disturb == 2 && U.size() > 2) {
            // The indices run from 1 to size-2, so the outermost knots stay put. The size guard
            // avoids a modulo by zero for two knots. A swap of equal values or of one index with
            // itself changes nothing, which is fine because IsClamped decides the expected answer.
            std::swap(U[1 + random() % (U.size() - 2)], U[1 + random() % (U.size() - 2)]);
        } else if (disturb == 3) {
            // The new size lies between 1 and the old size, so the vector is never emptied and
            // never padded.
            U.resize(length(random) % U.size() + 1);
        }
        const KnotVectorRec rec = Vector(U);
        const bool expected = IsClamped(U, p);
        valid += expected;
        // Fatal, so the run stops at the first disagreement and prints the vector that caused it.
        ASSERT_EQ(E_kntdef(&rec, static_cast<int16_t>(p), kCaller) == 0, expected)
            << ::testing::PrintToString(U) << " p=" << p;
    }
    EXPECT_GT(valid, 1000);  // the sample reaches both answers
}

// Gives each test a fresh 3 by 4 net whose storage comes from stack_, so stack_ must be opened
// before the surface is built and closed last.
class WeightCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack_);
        // The arguments are last indices: points 2 and 3, degrees 1 and 1, knots 4 = 2+1+1 and 5 =
        // 3+1+1.
        ASSERT_EQ(U_getsur(&surface_, 2, 3, 1, 1, 4, 5, &stack_), 0);
        SetAll(1.0);
    }
    void TearDown() override { N_enurbs(&stack_); }
    // Rewrites the whole net, which also undoes a weight changed by an earlier case. The loop
    // bounds must match the last indices given to U_getsur.
    void SetAll(double w) {
        for (int i = 0; i <= 2; ++i) {
            for (int j = 0; j <= 3; ++j) {
                surface_.net->rows[i][j] = {1.0 * i, 1.0 * j, 0.0, w};
            }
        }
    }
    MemStackRec stack_;
    SurfaceRec surface_;
};

TEST_F(WeightCheckTest, RationalWeightsMustLieInTheClosedRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double w;
        bool passes;
    };
    // The neighbouring doubles of 0.001 and 100 show that both limits belong to the range and that
    // no tolerance is added.
    const Case cases[] = {{0.001, true},
                          {100.0, true},
                          {1.0, true},
                          {std::nextafter(0.001, 0.0), false},
                          {std::nextafter(100.0, 200.0), false},
                          {0.0, false},
                          {-1.0, false},
                          {inf, false},
                          {NONRATIONAL_MARK, false},  // a marker behind a rational first point
                          {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        // Leaves out point (0, 0), because its weight decides whether the surface counts as
        // rational at all. The three positions cover the first row, the inside and the last
        // corner, so a loop that stops early is noticed.
        for (const auto& [i, j] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}}) {
            SetAll(1.0);
            surface_.net->rows[i][j].w = c.w;
            E_clrerr();
            ExpectOutcome(E_surwei(&surface_, kCaller), c.passes, ERR_WEIGHT);
        }
    }
}

TEST_F(WeightCheckTest, NonRationalSurfacePassesWithoutReadingTheNet) {
    // Weights of 0 would fail the range check if they were read; the mark on the first point alone
    // has to end the check.
    SetAll(0.0);
    surface_.net->rows[0][0].w = NONRATIONAL_MARK;
    EXPECT_EQ(E_surwei(&surface_, kCaller), 0);
    // Rows past the first are never read: a net whose other rows are missing still passes.
    WeightedPointRec first = {0, 0, 0, NONRATIONAL_MARK};
    WeightedPointRec* rows[1] = {&first};
    // Claims 1001 rows while the array holds one, so reading past the first row would leave the
    // array.
    NetRec net = {1000, 1000, rows};
    // A copy of the record whose net pointer is then redirected; the fixture's surface keeps its
    // own net.
    SurfaceRec sparse = surface_;
    sparse.net = &net;
    EXPECT_EQ(E_surwei(&sparse, kCaller), 0);

    // The rows are readable and only the first last index is -1, so the index must be checked
    // before the marker is looked at.
    NetRec hollow = {-1, 3, surface_.net->rows};
    sparse.net = &hollow;
    ExpectFailure(E_surwei(&sparse, kCaller), ERR_INPUT);
}

TEST(StorageCheckTest, PresentLastIndicesAreTheCapacity) {
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec curve;
    ASSERT_EQ(U_getcur(&curve, 10, 3, 14, &stack), 0);
    SurfaceRec surface;
    ASSERT_EQ(U_getsur(&surface, 4, 5, 2, 3, 7, 9, &stack), 0);
    CurveFuncRec function;
    ASSERT_EQ(U_getcfn(&function, 6, 2, 9, &stack), 0);
    SurfaceFuncRec surfaceFunction;
    ASSERT_EQ(U_getsfn(&surfaceFunction, 3, 3, 1, 1, 5, 5, &stack), 0);

    struct CurveCase {
        int32_t n, m;
        bool fits;
    };
    // Equal indices fit and one more in either place does not. The pair -5, -5 passes because the
    // check bounds the request from above only.
    for (const CurveCase& c :
         {CurveCase{10, 14, true}, CurveCase{0, 0, true}, CurveCase{11, 14, false},
          CurveCase{10, 15, false}, CurveCase{-5, -5, true}}) {
        SCOPED_TRACE(::testing::Message() << c.n << "," << c.m);
        E_clrerr();
        const int16_t status = E_cursto(&curve, c.n, c.m, kCaller);
        ExpectOutcome(status, c.fits, ERR_STORAGE);
    }
    EXPECT_EQ(E_cfnsto(&function, 6, 9, kCaller), 0);
    ExpectFailure(E_cfnsto(&function, 7, 9, kCaller), ERR_STORAGE);
    ExpectFailure(E_cfnsto(&function, 6, 10, kCaller), ERR_STORAGE);

    struct SurfaceCase {
        int32_t n, m, r, s;
        bool fits;
    };
    // Each refused case exceeds exactly one of the four last indices by one, so a comparison left
    // out or made with the wrong index shows up.
    for (const SurfaceCase& c : {SurfaceCase{4, 5, 7, 9, true}, SurfaceCase{1, 1, 1, 1, true},
                                 SurfaceCase{5, 5, 7, 9, false}, SurfaceCase{4, 6, 7, 9, false},
                                 SurfaceCase{4, 5, 8, 9, false}, SurfaceCase{4, 5, 7, 10, false}}) {
        SCOPED_TRACE(::testing::Message() << c.n << "," << c.m << "," << c.r << "," << c.s);
        const int16_t status = E_sursto(&surface, c.n, c.m, c.r, c.s, kCaller);
        ExpectOutcome(status, c.fits, ERR_STORAGE);
    }
    EXPECT_EQ(E_sfnsto(&surfaceFunction, 3, 3, 5, 5, kCaller), 0);
    ExpectFailure(E_sfnsto(&surfaceFunction, 3, 4, 5, 5, kCaller), ERR_STORAGE);

    // A record that was set smaller no longer offers its allocated room.
    U_defcur(&curve, 5, 3, 9);
    // The request of 8 and 12 would fit the allocated 10 and 14, but the record now says 5 and 9,
    // and those count.
    ExpectFailure(E_cursto(&curve, 8, 12, kCaller), ERR_STORAGE);

    // Records without storage are input errors, not crashes.
    CurveRec bare;
    U_inicur(&bare);
    // Even the smallest request is refused, and as ERR_INPUT: a missing array is told apart from
    // one that is too small.
    ExpectFailure(E_cursto(&bare, 0, 0, kCaller), ERR_INPUT);
    SurfaceRec bareSurface;
    U_inisur(&bareSurface);
    ExpectFailure(E_sursto(&bareSurface, 0, 0, 0, 0, kCaller), ERR_INPUT);
    N_enurbs(&stack);
}

}  // namespace
