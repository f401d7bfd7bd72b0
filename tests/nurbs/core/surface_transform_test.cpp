// Surface reversal, rotation, scaling, translation, boxes, weight and distance ranges and
// parameter remapping, checked on evaluated points: a reversed surface is the same surface
// traversed backwards, a mapped net gives the mapped surface, the box holds every surface point.
#include "nurbs/core/surface_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"

namespace {

// Applies the surface transforms to a small net generated by formula and compares the result with
// an untouched twin built from the same arguments. The comparison goes through evaluate, which
// sums basis functions itself, so a transform that treats knots, points or weights inconsistently
// shows up as a wrong surface point. Checks on stored data sit beside it and ask for bit equality
// where nothing should be recomputed. The last recorded error and the heap failure hook live
// outside the tests, so the error is cleared in SetUp and between failures of different kinds, and
// the hook is disarmed before results are judged.
constexpr double kPi = 3.14159265358979323846;

// A surface record over owned storage; the net's points follow a fixed formula, homogeneous when
// rational, with z = PLANAR_MARK when planar.
struct Surface {
    // rows points into this buffer and the records point at the members below, so neither the
    // points nor the knot vectors may be resized once the constructor has run.
    std::vector<WeightedPointRec> points;
    std::vector<WeightedPointRec*> rows;
    // These vectors back the knot records directly. A transform that works in place writes here,
    // which is why tests can compare s.U and s.V without going through the record.
    std::vector<double> U, V;
    NetRec net;
    KnotVectorRec knotsU, knotsV;
    SurfaceRec record;

    Surface(int16_t p, int16_t q, std::vector<double> u, std::vector<double> v, bool rational,
            bool planar = false)
        : U(std::move(u)), V(std::move(v)) {
        // A vector of s knots and degree p belongs to s - p - 1 control points, so the last index
        // is s - p - 2. With kU (9 knots, degree 2) and kV (10 knots, degree 3) both last indices
        // are 5 and the net holds 36 points.
        const int32_t n = static_cast<int32_t>(U.size()) - p - 2;
        const int32_t m = static_cast<int32_t>(V.size()) - q - 2;
        // Sized once, before row pointers are taken: a later reallocation would leave the rows
        // dangling.
        points.resize((n + 1) * (m + 1));
        for (int32_t i = 0; i <= n; ++i) {
            rows.push_back(points.data() + i * (m + 1));
            for (int32_t j = 0; j <= m; ++j) {
                const double x = i + 0.3 * j;
                const double y = j + 0.2 * i * i - 0.5;
                const double z = std::sin(i + 2.0 * j) + 0.25 * i;
                // Rational weights run over 0.5, 0.75, 1, 1.25 and 1.5; for i = 2, j = 1 the
                // remainder of 7 by 5 is 2, so the weight is 1. They stay positive, which the
                // convex hull check in the box test relies on. A non-rational net takes the factor
                // 1, so its coordinates are stored unscaled.
                const double w = rational ? 0.5 + 0.25 * ((3 * i + j) % 5) : 1.0;
                rows[i][j] = {w * x, w * y, planar ? PLANAR_MARK : w * z,
                              rational ? w : NONRATIONAL_MARK};
            }
        }
        net = {n, m, rows.data()};
        knotsU = {static_cast<int32_t>(U.size()) - 1, U.data()};
        knotsV = {static_cast<int32_t>(V.size()) - 1, V.data()};
        record = {&net, p, q, &knotsU, &knotsV};
    }
    // A copy would carry record pointers into the source object's members. Declaring the copy
    // constructor deleted also suppresses the implicit move.
    Surface(const Surface&) = delete;

    WeightedPointRec& at(int32_t i, int32_t j) { return rows[i][j]; }
};

// S(u, v) by the tensor product of the non-zero basis functions, in homogeneous form.
PointRec evaluate(const SurfaceRec& s, double u, double v) {
    std::vector<double> Nu(s.degreeU + 1), Nv(s.degreeV + 1);
    int32_t su = 0;
    int32_t sv = 0;
    // Yields the degree + 1 basis values of the knot span holding u, together with the index of
    // that span, which ties the values to rows of the net.
    EXPECT_EQ(N_kntalb(s.knotsU, s.degreeU, u, SPAN_RIGHT, Nu.data(), &su), 0);
    EXPECT_EQ(N_kntalb(s.knotsV, s.degreeV, v, SPAN_RIGHT, Nv.data(), &sv), 0);
    double x = 0, y = 0, z = 0, w = 0;
    for (int k = 0; k <= s.degreeU; ++k) {
        for (int l = 0; l <= s.degreeV; ++l) {
            // Basis value k belongs to row su - degree + k: with degree 2 and span 3 the rows are
            // 1, 2 and 3.
            const WeightedPointRec& P = s.net->rows[su - s.degreeU + k][sv - s.degreeV + l];
            const double b = Nu[k] * Nv[l];
            const bool rational = P.w != NONRATIONAL_MARK;
            x += b * P.x;
            y += b * P.y;
            // The planar marker is no coordinate, so such a point contributes nothing and a planar
            // surface evaluates to z = 0.
            z += b * (P.z == PLANAR_MARK ? 0.0 : P.z);
            // A non-rational point counts with weight 1. Since the basis products sum to 1, w is
            // then 1 up to rounding and the final division has no real effect.
            w += b * (rational ? P.w : 1.0);
        }
    }
    return {x / w, y / w, z / w};
}

// Euclidean form of a control point (z reads 0 when planar).
PointRec euclid(const WeightedPointRec& P) {
    // The marker has to be replaced before the division, because it stands in the weight's place
    // without being one.
    const double w = P.w == NONRATIONAL_MARK ? 1.0 : P.w;
    return {P.x / w, P.y / w, P.z == PLANAR_MARK ? 0.0 : P.z / w};
}

void expectNear(const PointRec& a, const PointRec& b, double tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The name is that of the routine that raised the error, which can be a helper: a zero axis passed
// to N_surrot is reported as G_VECNIP.
void expectError(int32_t code, const char* name) {
    EXPECT_EQ(vk::nurbs::LastErrorCode(), code);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), name);
}

// Compares bytes, so a change in the last bit or in the sign of a zero already counts as a
// difference.
bool sameNet(const Surface& a, const Surface& b) {
    return a.points.size() == b.points.size() &&
           std::memcmp(a.points.data(), b.points.data(),
                       a.points.size() * sizeof(WeightedPointRec)) == 0;
}

// Follows the record's row pointers, because an output record has its own storage and its rows
// need not lie in one block. The extents come from b, so a must have at least as many rows and
// columns.
bool sameNet(const SurfaceRec& a, const Surface& b) {
    for (int32_t i = 0; i <= b.net.lastU; ++i) {
        if (std::memcmp(a.net->rows[i], b.rows[i], (b.net.lastV + 1) * sizeof(WeightedPointRec)) !=
            0) {
            return false;
        }
    }
    return true;
}

std::vector<double> knots(const KnotVectorRec* k) {
    // last is the index of the final knot, not the count, hence the + 1.
    return std::vector<double>(k->knots, k->knots + k->last + 1);
}

// A rational, bi-non-uniform surface: quadratic in u with a knot that pairs with itself when
// reflected, cubic in v on a shifted interval.
const std::vector<double> kU = {0, 0, 0, 0.3, 1.1, 1.7, 2, 2, 2};
// Reversal in u maps t to 2 - t, so 0.3 and 1.7 change places and 1.1 goes to 0.9. In v it maps t
// to 5 - t, taking 1.5 to 3.5 and 2.75 to 2.25; an interval that does not start at 0 shows whether
// both end knots enter the reflection.
const std::vector<double> kV = {1, 1, 1, 1, 1.5, 2.75, 4, 4, 4, 4};

// Gives a test an initialised memory stack and a cleared error. Records that N_surrev fills are
// allocated on stack_ and the tests do not release them one by one; that is left to TearDown.
class SurfaceTransform : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack_);
        E_clrerr();
    }
    void TearDown() override { N_enurbs(&stack_); }

    // Runs call with the k-th heap request refused, k = 1, 2, ... until it succeeds; every
    // refusal must fail with ERR_MEMORY and, with ownStackOnly, release all it took (an output
    // allocated on the test's stack record may keep its pieces there).
    void failEachRequest(const std::function<int16_t()>& call, const std::function<void()>& check,
                         bool ownStackOnly = true) {
        // Nothing but a successful call ends the loop. A routine that makes two heap requests
        // fails for request 1 and 2 and succeeds for 3, when the armed request is no longer
        // reached.
        for (int64_t request = 1;; ++request) {
            const int64_t live = vk::nurbs::LiveHeapRequests();
            vk::nurbs::FailHeapRequest(request);
            E_clrerr();
            const int16_t status = call();
            // Disarmed straight after the call, so that the checks and later code can allocate
            // again.
            vk::nurbs::FailHeapRequest(0);
            if (status == 0) {
                // Success on the first round would mean that the call made no heap request and
                // that no refusal was tested.
                ASSERT_GT(request, 1);
                break;
            }
            EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY) << "request " << request;
            if (ownStackOnly) {
                EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live) << "request " << request;
            }
            // Runs after a refusal but not after the final success, so the objects under test may
            // have been changed by the time this function returns.
            check();
        }
    }

    MemStackRec stack_;
};

TEST_F(SurfaceTransform, ReversalOfKnownNet) {
    // Four rows of degree 2 in u: the interior knot 1 becomes 3, the rows come in the order
    // 3, 2, 1, 0; v and the columns stay.
    for (const bool inPlace : {true, false}) {
        // Seven knots of degree 2 give four rows, five knots of degree 1 give three columns. The u
        // range is [0, 4], so the interior knot 1 moves to 0 + 4 - 1 = 3.
        Surface s(2, 1, {0, 0, 0, 1, 4, 4, 4}, {0, 0, 1, 2, 2}, false);
        Surface before(2, 1, {0, 0, 0, 1, 4, 4, 4}, {0, 0, 1, 2, 2}, false);
        SurfaceRec copy;
        // An empty record tells N_surrev to allocate the output itself, on the stack record passed
        // as the last argument.
        U_inisur(&copy);
        SurfaceRec* out = inPlace ? &s.record : &copy;
        ASSERT_EQ(N_surrev(&s.record, REVERSE_IN_U, out, &stack_), 0);
        EXPECT_EQ(knots(out->knotsU), (std::vector<double>{0, 0, 0, 3, 4, 4, 4}));
        EXPECT_EQ(knots(out->knotsV), (std::vector<double>{0, 0, 1, 2, 2}));
        EXPECT_EQ(out->degreeU, 2);
        EXPECT_EQ(out->degreeV, 1);
        for (int32_t i = 0; i <= 3; ++i) {
            for (int32_t j = 0; j <= 2; ++j) {
                // Row i must hold the bytes of old row 3 - i: reversal moves points and has no
                // reason to recompute them. The twin is needed because s itself is overwritten
                // when working in place.
                EXPECT_EQ(std::memcmp(&out->net->rows[i][j], &before.at(3 - i, j),
                                      sizeof(WeightedPointRec)),
                          0)
                    << i << ", " << j;
            }
        }
        if (!inPlace) {
            EXPECT_TRUE(sameNet(s, before)) << "the input changed";
            EXPECT_EQ(s.U, before.U);
        }
    }
}

// S_rev(u, v) = S(a + b - u, v) (and likewise in v), in place and into a new record, for a
// rational and a planar surface; reversing twice gives the net back exactly.
TEST_F(SurfaceTransform, ReversedSurfaceIsTraversedBackwards) {
    for (const bool planar : {false, true}) {
        for (const int16_t dir : {REVERSE_IN_U, REVERSE_IN_V}) {
            for (const bool inPlace : {true, false}) {
                const std::string what = std::string(planar ? "planar" : "rational") + " dir " +
                                         std::to_string(dir) + (inPlace ? " in place" : " copy");
                Surface s(2, 3, kU, kV, true, planar);
                Surface original(2, 3, kU, kV, true, planar);
                SurfaceRec copy;
                U_inisur(&copy);
                SurfaceRec* out = inPlace ? &s.record : &copy;
                ASSERT_EQ(N_surrev(&s.record, dir, out, &stack_), 0) << what;
                // The reflection constants are the sums of the end knots: 0 + 2 = 2 in u and 1 + 4
                // = 5 in v. At u = 0.25 the reversed surface is therefore compared with the
                // original at 1.75.
                const double cu = kU.front() + kU.back();
                const double cv = kV.front() + kV.back();
                // Both step sizes are exact binary fractions, so the loops hit the ends 2.0 and
                // 4.0 exactly and include the boundary curves.
                for (double u = 0.0; u <= 2.0; u += 0.25) {
                    for (double v = 1.0; v <= 4.0; v += 0.375) {
                        const PointRec expected = dir == REVERSE_IN_U
                                                      ? evaluate(original.record, cu - u, v)
                                                      : evaluate(original.record, u, cv - v);
                        expectNear(evaluate(*out, u, v), expected, 1e-12,
                                   what + " at " + std::to_string(u) + ", " + std::to_string(v));
                    }
                }
                // The second reversal uses out as input and output, so the copy case covers
                // working in place on a record that N_surrev allocated.
                ASSERT_EQ(N_surrev(out, dir, out, &stack_), 0) << what;
                EXPECT_TRUE(sameNet(*out, original)) << what;
                const std::vector<double> U = knots(out->knotsU);
                const std::vector<double> V = knots(out->knotsV);
                for (size_t k = 0; k < kU.size(); ++k) {
                    // Points are only moved and must match bit for bit, but knots are recomputed:
                    // 2 - (2 - 0.3) can differ from 0.3 in the last bit.
                    EXPECT_NEAR(U[k], kU[k], 1e-15) << what;
                }
                for (size_t k = 0; k < kV.size(); ++k) {
                    EXPECT_NEAR(V[k], kV[k], 1e-15) << what;
                }
            }
        }
    }
}

TEST_F(SurfaceTransform, ReversalTwiceRestoresIntegerKnotsExactly) {
    // Sums and differences of small integers are exact in double, so here the knots can be
    // compared without a tolerance. The negative start in v also exercises a reflection constant
    // of -2 + 3 = 1.
    Surface s(3, 2, {0, 0, 0, 0, 1, 2, 2, 5, 7, 7, 7, 7}, {-2, -2, -2, 0, 2, 3, 3, 3}, true);
    const std::vector<double> U = s.U;
    const std::vector<double> V = s.V;
    for (const int16_t dir : {REVERSE_IN_U, REVERSE_IN_V}) {
        ASSERT_EQ(N_surrev(&s.record, dir, &s.record, &stack_), 0);
        ASSERT_EQ(N_surrev(&s.record, dir, &s.record, &stack_), 0);
    }
    EXPECT_EQ(s.U, U);
    EXPECT_EQ(s.V, V);
    ASSERT_EQ(N_surrev(&s.record, REVERSE_IN_U, &s.record, &stack_), 0);
    // With the constant 7 the interior knots 1, 2, 2, 5 become 6, 5, 5, 2 and are stored in
    // ascending order, so the double knot moves from 2 to 5.
    EXPECT_EQ(s.U, (std::vector<double>{0, 0, 0, 0, 2, 5, 5, 6, 7, 7, 7, 7}));
    ASSERT_EQ(N_surrev(&s.record, REVERSE_IN_V, &s.record, &stack_), 0);
    // With the constant 1 the interior knots 0 and 2 become 1 and -1.
    EXPECT_EQ(s.V, (std::vector<double>{-2, -2, -2, -1, 1, 3, 3, 3}));
}

TEST_F(SurfaceTransform, ReversalFailures) {
    Surface s(2, 3, kU, kV, true);
    Surface original(2, 3, kU, kV, true);

    // A bad direction into an empty record: the record is allocated first, then the call fails.
    SurfaceRec out;
    U_inisur(&out);
    EXPECT_EQ(N_surrev(&s.record, 3, &out, &stack_), 1);
    expectError(ERR_OPTION, "N_SURREV");
    // A result of 0 means that the record has a net, so the failed call has left an allocated
    // output of the input's size behind.
    EXPECT_EQ(U_issurn(&out), 0);
    EXPECT_EQ(out.net->lastU, s.net.lastU);
    EXPECT_EQ(out.knotsV->last, s.knotsV.last);

    // In place a bad direction changes nothing.
    EXPECT_EQ(N_surrev(&s.record, 0, &s.record, &stack_), 1);
    expectError(ERR_OPTION, "N_SURREV");
    EXPECT_TRUE(sameNet(s, original));
    EXPECT_EQ(s.U, original.U);

    // An output too small for the net.
    SurfaceRec small;
    U_inisur(&small);
    // Degrees and knot counts match the input (last knots 8 and 9), but the net ends at index 2
    // both ways where 5 is needed. The refusal can thus come from the net alone.
    ASSERT_EQ(U_getsur(&small, 2, 2, 2, 3, 8, 9, &stack_), 0);
    E_clrerr();
    EXPECT_EQ(N_surrev(&s.record, REVERSE_IN_U, &small, &stack_), 1);
    expectError(ERR_STORAGE, "N_SURREV");

    // Records that cannot be read.
    Surface noNet(2, 3, kU, kV, true);
    noNet.record.net = nullptr;
    Surface shortKnots(2, 3, kU, kV, true);
    // The record refers to this member by pointer, so shortening it here changes what N_surrev
    // sees: 5 knots where degree 2 needs at least 6.
    shortKnots.knotsU.last = 4;  // fewer than the 2p + 2 knots of a clamped vector
    for (SurfaceRec* bad : {&noNet.record, &shortKnots.record}) {
        E_clrerr();
        EXPECT_EQ(N_surrev(bad, REVERSE_IN_U, bad, &stack_), 1);
        expectError(ERR_INPUT, "N_SURREV");
    }
    E_clrerr();
    EXPECT_EQ(N_surrev(&s.record, REVERSE_IN_U, nullptr, &stack_), 1);
    expectError(ERR_INPUT, "N_SURREV");
    EXPECT_TRUE(sameNet(s, original));

    // No memory for the output: the input stays as it was.
    failEachRequest(
        [&] {
            // Created anew for each attempt, so that a round starts with an empty record and not
            // with one that the round before left half allocated.
            SurfaceRec fresh;
            U_inisur(&fresh);
            return N_surrev(&s.record, REVERSE_IN_V, &fresh, &stack_);
        },
        [&] {
            EXPECT_TRUE(sameNet(s, original));
            EXPECT_EQ(s.V, original.V);
        },
        false);
}

// Rotation about an axis: every control point and every surface point is the rotated point
// (Rodrigues' formula), weights and the planar marker are kept.
TEST_F(SurfaceTransform, RotatedSurfaceHasRotatedPoints) {
    struct Case {
        PointRec axisPoint;
        PointRec axisDirection;
        double angle;
        bool planar;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, -2, 0.5}, 37.0, false},
        {{0, 0, 0}, {0, 0, 2}, 90.0, false},
        {{-1, 0.5, 0}, {0, 0, 1}, -140.0, true},  // about a vertical axis a planar net stays flat
    };
    for (const Case& c : cases) {
        Surface s(2, 3, kU, kV, true, c.planar);
        Surface original(2, 3, kU, kV, true, c.planar);
        PointRec point = c.axisPoint;
        PointRec direction = c.axisDirection;
        // The angle is in degrees, and the axis direction need not have unit length; the test
        // normalises it for its own formula.
        ASSERT_EQ(N_surrot(&s.record, &point, &direction, c.angle), 0);
        const double len = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                     direction.z * direction.z);
        const PointRec k = {direction.x / len, direction.y / len, direction.z / len};
        const double a = c.angle * kPi / 180.0;
        // Splits off v, the offset from the axis point, and returns point + v cos a + (k x v) sin
        // a + k (k . v)(1 - cos a). For k = (0, 0, 1) and 90 degrees, v = (1, 0, 0) gives k x v =
        // (0, 1, 0), so a positive angle turns x towards y.
        auto rotate = [&](const PointRec& P) {
            const PointRec v = {P.x - point.x, P.y - point.y, P.z - point.z};
            const PointRec kxv = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z,
                                  k.x * v.y - k.y * v.x};
            const double kv = k.x * v.x + k.y * v.y + k.z * v.z;
            const double ca = std::cos(a);
            const double sa = std::sin(a);
            return PointRec{point.x + v.x * ca + kxv.x * sa + k.x * kv * (1 - ca),
                            point.y + v.y * ca + kxv.y * sa + k.y * kv * (1 - ca),
                            point.z + v.z * ca + kxv.z * sa + k.z * kv * (1 - ca)};
        };
        for (size_t i = 0; i < s.points.size(); ++i) {
            EXPECT_EQ(s.points[i].w, original.points[i].w);
            EXPECT_EQ(s.points[i].z == PLANAR_MARK, c.planar);
            // The formula holds for Euclidean points, so the stored homogeneous point is divided
            // by its weight first.
            PointRec expected = rotate(euclid(original.points[i]));
            if (c.planar) {
                expected.z = 0.0;
            }
            expectNear(euclid(s.points[i]), expected, 1e-12, "control point");
        }
        for (double u = 0.0; u <= 2.0; u += 0.5) {
            for (double v = 1.0; v <= 4.0; v += 0.75) {
                // Rotating the net and rotating the evaluated point agree because a surface point
                // is a weighted average of control points, and affine maps preserve such averages.
                PointRec expected = rotate(evaluate(original.record, u, v));
                if (c.planar) {
                    expected.z = 0.0;
                }
                expectNear(evaluate(s.record, u, v), expected, 1e-12, "surface point");
            }
        }
    }
}

TEST_F(SurfaceTransform, FullTurnGivesTheNetBack) {
    Surface s(2, 3, kU, kV, true);
    Surface original(2, 3, kU, kV, true);
    PointRec point = {0.5, -1, 2};
    PointRec direction = {1, 1, 1};
    ASSERT_EQ(N_surrot(&s.record, &point, &direction, 360.0), 0);
    for (size_t i = 0; i < s.points.size(); ++i) {
        // The sine of a rounded 2 pi is not exactly 0, so coordinates come back within a
        // tolerance, while the weights take no part in the rotation and must be identical.
        expectNear(euclid(s.points[i]), euclid(original.points[i]), 1e-13, "control point");
        EXPECT_EQ(s.points[i].w, original.points[i].w);
    }
}

TEST_F(SurfaceTransform, RotationFailuresLeaveTheNet) {
    Surface s(2, 3, kU, kV, true);
    Surface original(2, 3, kU, kV, true);
    PointRec point = {1, 2, 3};
    PointRec zero = {0, 0, 0};
    // The axis is checked before any point is moved, as the unchanged net below shows.
    EXPECT_EQ(N_surrot(&s.record, &point, &zero, 30.0), 1);
    expectError(ERR_DEGENERATE, "G_VECNIP");
    EXPECT_TRUE(sameNet(s, original));

    PointRec direction = {0, 1, 0};
    // The last round succeeds and does rotate s, so s can no longer be compared with original
    // after this call.
    failEachRequest([&] { return N_surrot(&s.record, &point, &direction, 30.0); },
                    [&] { EXPECT_TRUE(sameNet(s, original)); });

    Surface noNet(2, 3, kU, kV, true);
    // Here the net record exists but has no rows, a different case from a null net pointer.
    noNet.net.rows = nullptr;
    E_clrerr();
    EXPECT_EQ(N_surrot(&noNet.record, &point, &direction, 30.0), 1);
    expectError(ERR_INPUT, "N_SURROT");
}

// Scaling and translation are affine maps of the net, so they map every surface point the same
// way; the knots stay, and so do the weights and the planar marker.
TEST_F(SurfaceTransform, ScaledAndTranslatedSurfaces) {
    for (const bool planar : {false, true}) {
        for (const bool rational : {false, true}) {
            Surface scaled(2, 3, kU, kV, rational, planar);
            Surface moved(2, 3, kU, kV, rational, planar);
            Surface original(2, 3, kU, kV, rational, planar);
            PointRec centre = {1, -2, 0.5};
            PointRec factors = {2, -0.5, 3};
            PointRec shift = {-4, 1.5, 2};
            // The factors are applied about centre: x = 2 goes to 1 + 2 * (2 - 1) = 3, and y = 0
            // goes to -2 - 0.5 * (0 + 2) = -3. The negative factor mirrors the surface in y.
            N_sursca(&scaled.record, &centre, &factors);
            // A homogeneous coordinate is w times the Euclidean one, so a shift t has to enter as
            // w * t: with w = 0.5 and t = -4 the stored x changes by -2.
            N_surtrl(&moved.record, &shift);
            const double zf = planar ? 0.0 : 1.0;  // a planar surface stays in z = 0
            for (double u = 0.0; u <= 2.0; u += 0.5) {
                for (double v = 1.0; v <= 4.0; v += 0.75) {
                    const PointRec S = evaluate(original.record, u, v);
                    expectNear(evaluate(scaled.record, u, v),
                               {centre.x + factors.x * (S.x - centre.x),
                                centre.y + factors.y * (S.y - centre.y),
                                zf * (centre.z + factors.z * (S.z - centre.z))},
                               1e-12, "scaled");
                    expectNear(evaluate(moved.record, u, v),
                               {S.x + shift.x, S.y + shift.y, zf * (S.z + shift.z)}, 1e-12,
                               "translated");
                }
            }
            for (size_t i = 0; i < original.points.size(); ++i) {
                for (const Surface* t : {&scaled, &moved}) {
                    EXPECT_EQ(t->points[i].w, original.points[i].w);
                    EXPECT_EQ(t->points[i].z == PLANAR_MARK, planar);
                }
            }
            EXPECT_EQ(scaled.U, kU);
            EXPECT_EQ(moved.V, kV);
        }
    }
    // A record without a net is left alone.
    SurfaceRec empty;
    U_inisur(&empty);
    PointRec centre = {0, 0, 0};
    N_sursca(&empty, &centre, &centre);
    N_surtrl(&empty, &centre);
    EXPECT_EQ(U_issurn(&empty), 1);
}

TEST_F(SurfaceTransform, BoxHoldsTheControlPointsAndTheSurface) {
    for (const bool planar : {false, true}) {
        Surface s(2, 3, kU, kV, true, planar);
        BoxRec box;
        ASSERT_EQ(N_surbox(&s.record, &box), 0);
        // Starts inverted, so that the first control point replaces all six bounds.
        BoxRec expected = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
        for (const WeightedPointRec& P : s.points) {
            const PointRec E = euclid(P);
            expected = {std::min(expected.xmin, E.x), std::max(expected.xmax, E.x),
                        std::min(expected.ymin, E.y), std::max(expected.ymax, E.y),
                        std::min(expected.zmin, E.z), std::max(expected.zmax, E.z)};
        }
        // Exact equality works because euclid and the box both come down to the same quotient,
        // coordinate divided by weight; nothing is summed.
        EXPECT_EQ(box.xmin, expected.xmin);
        EXPECT_EQ(box.xmax, expected.xmax);
        EXPECT_EQ(box.ymin, expected.ymin);
        EXPECT_EQ(box.ymax, expected.ymax);
        EXPECT_EQ(box.zmin, expected.zmin);
        EXPECT_EQ(box.zmax, expected.zmax);
        if (planar) {
            EXPECT_EQ(box.zmin, 0.0);
            EXPECT_EQ(box.zmax, 0.0);
        }
        // Convex hull property: every surface point lies in the box of the control points.
        for (double u = 0.0; u <= 2.0; u += 0.125) {
            for (double v = 1.0; v <= 4.0; v += 0.1875) {
                const PointRec S = evaluate(s.record, u, v);
                // The margin covers rounding in evaluate alone, since a surface point can touch
                // the box, for example at a corner of the net.
                EXPECT_GE(S.x, box.xmin - 1e-12);
                EXPECT_LE(S.x, box.xmax + 1e-12);
                EXPECT_GE(S.y, box.ymin - 1e-12);
                EXPECT_LE(S.y, box.ymax + 1e-12);
                EXPECT_GE(S.z, box.zmin - 1e-12);
                EXPECT_LE(S.z, box.zmax + 1e-12);
            }
        }
    }
}

TEST_F(SurfaceTransform, BoxFailuresLeaveTheBox) {
    Surface s(2, 3, kU, kV, true);
    const BoxRec untouched = {7, 7, 7, 7, 7, 7};
    BoxRec box = untouched;
    failEachRequest([&] { return N_surbox(&s.record, &box); },
                    [&] { EXPECT_EQ(std::memcmp(&box, &untouched, sizeof box), 0); });
    SurfaceRec empty;
    U_inisur(&empty);
    // Reset because the final round of failEachRequest succeeded and wrote a real box.
    box = untouched;
    E_clrerr();
    EXPECT_EQ(N_surbox(&empty, &box), 1);
    expectError(ERR_INPUT, "N_SURBOX");
    EXPECT_EQ(std::memcmp(&box, &untouched, sizeof box), 0);
}

TEST_F(SurfaceTransform, WeightAndDistanceRanges) {
    for (const bool rational : {false, true}) {
        Surface s(2, 3, kU, kV, rational);
        // Put the extremes away from P[0][0] so that both ends of each range move.
        const double w = rational ? 2.0 : 1.0;
        // The Euclidean point is (10, -20, 0.5) in both variants; the rational one stores it
        // multiplied by its weight 2, which is also the largest weight in the net.
        s.at(3, 2) = {w * 10, w * -20, w * 0.5, rational ? 2.0 : NONRATIONAL_MARK};
        const double light = rational ? 0.01 : 1.0;
        // Euclidean point (0.1, 0.1, 0), at distance sqrt(0.02) from the origin. In the rational
        // net its weight 0.01 is the smallest, so a distance taken from undivided coordinates
        // would come out a hundred times too small.
        s.at(1, 4) = {light * 0.1, light * 0.1, 0.0, rational ? light : NONRATIONAL_MARK};
        double wmin = 0, wmax = 0, dmin = 0, dmax = 0;
        N_surmwp(&s.record, &wmin, &wmax, &dmin, &dmax);
        if (rational) {
            EXPECT_EQ(wmin, 0.01);
            EXPECT_EQ(wmax, 2.0);
        } else {
            EXPECT_EQ(wmin, NONRATIONAL_MARK);
            EXPECT_EQ(wmax, NONRATIONAL_MARK);
        }
        EXPECT_NEAR(dmin, std::sqrt(0.02), 1e-15);
        EXPECT_NEAR(dmax, std::sqrt(100 + 400 + 0.25), 1e-13);
    }
    // A planar net's distances are measured in the plane z = 0.
    Surface flat(1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, false, true);
    // The four points lie 5, 10, 1 and 2 from the origin, giving the range 1 to 10. The marker in
    // z must not enter the lengths.
    flat.at(0, 0) = {3, 4, PLANAR_MARK, NONRATIONAL_MARK};
    flat.at(0, 1) = {6, 8, PLANAR_MARK, NONRATIONAL_MARK};
    flat.at(1, 0) = {1, 0, PLANAR_MARK, NONRATIONAL_MARK};
    flat.at(1, 1) = {0, 2, PLANAR_MARK, NONRATIONAL_MARK};
    double wmin = 0, wmax = 0, dmin = 0, dmax = 0;
    N_surmwp(&flat.record, &wmin, &wmax, &dmin, &dmax);
    EXPECT_EQ(dmin, 1.0);
    EXPECT_EQ(dmax, 10.0);
}

// Mapping the parameter ranges reparameterises the same surface linearly; a direction whose range
// already matches is left exactly as it was.
TEST_F(SurfaceTransform, RemappedSurfaceIsTheSameSurface) {
    struct Case {
        double umin, umax, vmin, vmax;
    };
    const Case cases[] = {
        {0, 2, 1, 4},      // the surface's own ranges: nothing changes
        {-1, 3, 1, 4},     // u only
        {0, 2, 0, 1},      // v only
        {10, 10.5, -3, 6}  // both
    };
    for (const Case& c : cases) {
        Surface s(2, 3, kU, kV, true);
        Surface original(2, 3, kU, kV, true);
        N_surkts(&s.record, c.umin, c.umax, c.vmin, c.vmax);
        // The new end knots must equal the requested limits exactly, not just within rounding, so
        // that evaluation at the limits stays inside the range.
        EXPECT_EQ(s.U.front(), c.umin);
        EXPECT_EQ(s.U.back(), c.umax);
        EXPECT_EQ(s.V.front(), c.vmin);
        EXPECT_EQ(s.V.back(), c.vmax);
        if (c.umin == kU.front() && c.umax == kU.back()) {
            EXPECT_EQ(s.U, kU);
        }
        if (c.vmin == kV.front() && c.vmax == kV.back()) {
            EXPECT_EQ(s.V, kV);
        }
        EXPECT_TRUE(sameNet(s, original));
        for (double u = 0.0; u <= 2.0; u += 0.5) {
            for (double v = 1.0; v <= 4.0; v += 0.75) {
                // The same linear map that the knots undergo: for the range [10, 10.5], u = 1 goes
                // to 10 + 1 * 0.5 / 2 = 10.25. In v the old length is 3, so for [-3, 6], v = 1.75
                // goes to -3 + 0.75 * 9 / 3 = -0.75.
                const double mu = c.umin + (u - 0.0) * (c.umax - c.umin) / 2.0;
                const double mv = c.vmin + (v - 1.0) * (c.vmax - c.vmin) / 3.0;
                expectNear(evaluate(s.record, mu, mv), evaluate(original.record, u, v), 1e-12,
                           "remapped");
            }
        }
    }
}

}  // namespace
