// Weighted-point arithmetic and its marker rules.
#include "nurbs/core/weighted_point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The markers sit in ordinary double fields, P_ in z and N_ in w, so they are told apart from
// coordinates and weights by value alone.
constexpr double P_ = PLANAR_MARK;
constexpr double N_ = NONRATIONAL_MARK;

::testing::AssertionResult Same(const WeightedPointRec& a, const WeightedPointRec& b) {
    // Exact comparison is deliberate: a marker that was scaled or added to no longer equals itself
    // and fails here, and so does a NaN in any field.
    if (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") != (" << b.x << ", "
           << b.y << ", " << b.z << ", " << b.w << ")";
}

::testing::AssertionResult Near(const PointRec& a, const PointRec& b, double tol = 1e-14) {
    // The bound is inclusive, so a tolerance of 0.0 demands equal coordinates, and a NaN fails
    // because its comparison is false.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// E starts uninitialised, so A_euclid has to write all three coordinates, z included when P is
// planar.
PointRec Euclid(const WeightedPointRec& P) {
    PointRec E;
    A_euclid(P, &E);
    return E;
}

TEST(WeightedPoint, EuclideanPoints) {
    struct Case {
        WeightedPointRec P;
        PointRec E;
    };
    // A planar mark reads as z = 0 and a non-rational weight means no division. Otherwise the
    // coordinates are divided by w, so -1, 0.5, 0.25 with weight 0.5 gives -2, 1, 0.5. These
    // quotients are exact in binary, which permits the zero tolerance below.
    const Case cases[] = {
        {{2, 4, P_, 2}, {1, 2, 0}},
        {{2, 4, 6, N_}, {2, 4, 6}},
        {{2, 4, 6, 2}, {1, 2, 3}},
        {{2, 4, P_, N_}, {2, 4, 0}},
        {{-1, 0.5, 0.25, 0.5}, {-2, 1, 0.5}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(Euclid(c.P), c.E, 0.0));
        double x, y, z, w;
        A_exteco(c.P, &x, &y, &z);
        EXPECT_TRUE(Near({x, y, z}, c.E, 0.0));
        PointRec E;
        A_mapcpt(c.P, &E, &w);
        EXPECT_TRUE(Near(E, c.E, 0.0));
        // The weight comes back as stored: a non-rational point yields the marker, not 1.
        EXPECT_EQ(w, c.P.w);
        A_extwei(c.P, &w);
        EXPECT_EQ(w, c.P.w);
    }
}

TEST(WeightedPoint, MakersKeepValuesAsStored) {
    WeightedPointRec P;
    A_getcpt(1, 2, P_, N_, &P);
    EXPECT_TRUE(Same(P, {1, 2, P_, N_}));
    WeightedPointRec Q;
    A_initcp(P, &Q);
    EXPECT_TRUE(Same(Q, P));
    // Each setter replaces one field and rescales nothing: x and y stay 1 and 2 although the
    // weight changes from a marker to 3.
    A_setcpw(3, &Q);
    A_setcpz(-4, &Q);
    EXPECT_TRUE(Same(Q, {1, 2, -4, 3}));
    // The weight 3 left in Q by the previous step must be replaced by the marker.
    A_poicpt({1, 2, 3}, &Q);
    EXPECT_TRUE(Same(Q, {1, 2, 3, N_}));

    struct Case {
        PointRec E;
        double w;
        WeightedPointRec out;
    };
    // Weighting multiplies the coordinates by w, but a non-rational weight leaves them alone and a
    // planar z keeps its mark instead of being multiplied.
    const Case cases[] = {
        {{1, 2, 3}, 2, {2, 4, 6, 2}},
        {{1, 2, 3}, N_, {1, 2, 3, N_}},
        {{1, 2, P_}, 2, {2, 4, P_, 2}},
    };
    for (const Case& c : cases) {
        A_weight(c.E, c.w, &Q);
        EXPECT_TRUE(Same(Q, c.out));
        // A planar point cannot make the round trip: Euclid returns z = 0 while c.E.z still holds
        // the mark.
        if (c.w != N_ && c.E.z != P_) {
            EXPECT_TRUE(Near(Euclid(Q), c.E));
        }
    }
}

// The two-operand rule over every combination of planar and non-rational operands.
TEST(WeightedPoint, TwoOperandMarkerRule) {
    const double a = 2.0;
    const double b = -3.0;
    // The four low bits of kind choose the markers independently. Kind 6, for example, makes Q
    // planar and P non-rational.
    for (int kind = 0; kind < 16; ++kind) {
        const bool planarP = kind & 1;
        const bool planarQ = kind & 2;
        const bool nonRationalP = kind & 4;
        const bool nonRationalQ = kind & 8;
        const WeightedPointRec P = {1, 2, planarP ? P_ : 3, nonRationalP ? N_ : 0.5};
        const WeightedPointRec Q = {4, 5, planarQ ? P_ : 6, nonRationalQ ? N_ : 2};
        const double pz = planarP ? 0.0 : 3.0;
        const double qz = planarQ ? 0.0 : 6.0;
        // The two marks follow opposite rules: z is marked only if both operands are planar, w as
        // soon as one is non-rational. For kind 6, z is 2 * 3 - 3 * 0 = 6 while w is N_.
        const double z = (planarP && planarQ) ? P_ : a * pz + b * qz;
        const double w = (nonRationalP || nonRationalQ) ? N_ : a * 0.5 + b * 2;
        SCOPED_TRACE(testing::Message() << "kind " << kind);

        WeightedPointRec out;
        A_comcpt(a, P, b, Q, &out);
        EXPECT_TRUE(Same(out, {a * 1 + b * 4, a * 2 + b * 5, z, w}));
        A_sumcpt(P, Q, &out);
        EXPECT_TRUE(Same(out, {5, 7, (planarP && planarQ) ? P_ : pz + qz,
                               (nonRationalP || nonRationalQ) ? N_ : 2.5}));
        A_difcpt(P, Q, &out);
        EXPECT_TRUE(Same(out, {-3, -3, (planarP && planarQ) ? P_ : pz - qz,
                               (nonRationalP || nonRationalQ) ? N_ : -1.5}));

        // The result may be written over an operand.
        WeightedPointRec over = P;
        A_comcpt(a, over, b, Q, &over);
        A_comcpt(a, P, b, Q, &out);
        EXPECT_TRUE(Same(over, out));
        over = Q;
        // Here the second operand is overwritten, so each field, marks included, must be read
        // before the result replaces it.
        A_difcpt(P, over, &over);
        A_difcpt(P, Q, &out);
        EXPECT_TRUE(Same(over, out));
    }
}

TEST(WeightedPoint, MultiOperandMarkerRule) {
    const WeightedPointRec P = {1, 0, 1, 1};
    const WeightedPointRec Q = {0, 1, 2, 2};
    const WeightedPointRec R = {1, 1, 3, 4};
    const WeightedPointRec S = {2, 0, 4, 8};
    WeightedPointRec out;
    // P enters with an implied factor of 1: z is 1 + 2 * 2 + 3 * 3 = 14 and w is 1 + 2 * 2 + 3 * 4
    // = 17.
    A_circpt(P, 2, Q, 3, R, &out);
    EXPECT_TRUE(Same(out, {4, 5, 14, 17}));
    A_bilcpt(1, P, 2, Q, 3, R, 4, S, &out);
    EXPECT_TRUE(Same(out, {12, 5, 30, 49}));

    // One planar or non-rational operand marks the whole result, where A_comcpt keeps a number.
    WeightedPointRec planarQ = Q;
    planarQ.z = P_;
    WeightedPointRec nonRationalR = R;
    nonRationalR.w = N_;
    A_circpt(P, 2, planarQ, 3, R, &out);
    EXPECT_TRUE(Same(out, {4, 5, P_, 17}));
    A_comcpt(1, P, 2, planarQ, &out);
    EXPECT_EQ(out.z, 1.0);
    A_circpt(P, 2, Q, 3, nonRationalR, &out);
    EXPECT_TRUE(Same(out, {4, 5, 14, N_}));
    // The marks act separately: Q alone marks z and R alone marks w, while x and y are still
    // summed as usual.
    A_bilcpt(1, P, 2, planarQ, 3, nonRationalR, 4, S, &out);
    EXPECT_TRUE(Same(out, {12, 5, P_, N_}));

    WeightedPointRec over = S;
    A_bilcpt(1, P, 2, Q, 3, R, 4, over, &over);
    EXPECT_TRUE(Same(over, {12, 5, 30, 49}));
}

TEST(WeightedPoint, AccumulationMatchesCombination) {
    const WeightedPointRec points[] = {{1, 0, 1, 1}, {0, 1, 2, 2}, {1, 1, 3, 4}, {2, 0, 4, 8}};
    const double factors[] = {0.125, 0.375, 0.375, 0.125};
    // The accumulator must start with numbers in z and w, since a mark there would stay and the
    // sum would be lost.
    WeightedPointRec acc = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        A_updcpt(factors[i], points[i], &acc);
    }
    WeightedPointRec combined;
    A_bilcpt(factors[0], points[0], factors[1], points[1], factors[2], points[2], factors[3],
             points[3], &combined);
    // The factors are multiples of 1/8, so every partial sum is exact and both routes must agree
    // to the last bit.
    EXPECT_TRUE(Same(acc, combined));

    // A non-rational or planar term marks the accumulator, and the mark stays.
    acc = {1, 1, 1, 3};
    A_updcpt(2, {1, 2, 3, N_}, &acc);
    EXPECT_TRUE(Same(acc, {3, 5, 7, N_}));
    A_updcpt(2, {1, 1, P_, 5}, &acc);
    EXPECT_TRUE(Same(acc, {5, 7, P_, N_}));
    // 1e300 * 1e10 overflows to infinity, so this shows that marked fields take no part in the
    // sum. The zero x and y add nothing.
    A_updcpt(1e300, {0, 0, 1e10, 1e10}, &acc);
    EXPECT_TRUE(Same(acc, {5, 7, P_, N_}));
}

TEST(WeightedPoint, ScalingKeepsMarkersAndEuclideanPoint) {
    WeightedPointRec out;
    A_scacpt(2, {1, 1, 1, 1}, &out);
    EXPECT_TRUE(Same(out, {2, 2, 2, 2}));
    EXPECT_TRUE(Near(Euclid(out), {1, 1, 1}));
    // Unlike A_scacpt, this leaves the weight alone, so the Euclidean point moves from (1, 1, 1)
    // to (2, 2, 2).
    A_scacpo(2, {1, 1, 1, 1}, &out);
    EXPECT_TRUE(Same(out, {2, 2, 2, 1}));
    A_scacpt(3, {1, 2, P_, N_}, &out);
    EXPECT_TRUE(Same(out, {3, 6, P_, N_}));
    A_scacpo(3, {1, 2, P_, N_}, &out);
    EXPECT_TRUE(Same(out, {3, 6, P_, N_}));
}

// Scaling about a centre and translation, checked on the Euclidean points they stand for.
TEST(WeightedPoint, GeometricMapsOfEuclideanPoints) {
    const PointRec C = {1, -2, 0.5};
    const PointRec F = {2, 0.5, -1};
    const PointRec V = {1, 0, -3};
    // The points cover the four combinations of planar and non-rational marks.
    const WeightedPointRec points[] = {
        {2, 4, 6, 2}, {1, 2, 3, N_}, {3, 1, P_, 0.5}, {3, 1, P_, N_}};
    for (const WeightedPointRec& P : points) {
        SCOPED_TRACE(testing::Message() << P.x << ", " << P.y << ", " << P.z << ", " << P.w);
        const PointRec X = Euclid(P);
        const bool planar = P.z == P_;

        WeightedPointRec out;
        A_sclcpt(P, C, F, &out);
        EXPECT_EQ(out.w, P.w);
        EXPECT_EQ(out.z == P_, planar);
        // The expected point is worked out in Euclidean space. For the first point X is (1, 2, 3),
        // giving (1, 0, -2). A planar point ignores the z of the centre and of the factors.
        const PointRec scaled = {C.x + F.x * (X.x - C.x), C.y + F.y * (X.y - C.y),
                                 planar ? 0.0 : C.z + F.z * (X.z - C.z)};
        EXPECT_TRUE(Near(Euclid(out), scaled));

        A_trlcpt(P, V, &out);
        EXPECT_EQ(out.w, P.w);
        EXPECT_EQ(out.z == P_, planar);
        EXPECT_TRUE(Near(Euclid(out), {X.x + V.x, X.y + V.y, planar ? 0.0 : X.z + V.z}));

        WeightedPointRec over = P;
        A_trlcpt(over, V, &over);
        EXPECT_TRUE(Same(over, out));
    }
    WeightedPointRec out;
    // The shift is multiplied by the weight before it is added: x becomes 2 + 1 * 2 = 4, which is
    // 2 after division.
    A_trlcpt({2, 2, 2, 2}, {1, 0, 0}, &out);
    EXPECT_TRUE(Same(out, {4, 2, 2, 2}));
}

TEST(WeightedPoint, PointCompanions) {
    double x, y, z;
    A_extpoc({1, 2, 3}, &x, &y, &z);
    EXPECT_TRUE(Near({x, y, z}, {1, 2, 3}, 0.0));
    PointRec E;
    A_scapoi(-2, {1, 2, 3}, &E);
    EXPECT_TRUE(Near(E, {-2, -4, -6}, 0.0));
    // This adds to the E left by A_scapoi, so the order matters: -2 + 0.5 * 2 = -1.
    A_updpoi(0.5, {2, 4, 6}, &E);
    EXPECT_TRUE(Near(E, {-1, -2, -3}, 0.0));

    // Centre plus cos/sin multiples of two orthogonal radius vectors lies on the circle.
    const PointRec centre = {1, 2, 3};
    const PointRec U = {0, 2, 0};
    const PointRec W = {0, 0, 2};
    for (double angle = 0.0; angle < 6.3; angle += 0.7) {
        A_cirpoi(centre, std::cos(angle), U, std::sin(angle), W, &E);
        const double r =
            std::sqrt((E.x - 1) * (E.x - 1) + (E.y - 2) * (E.y - 2) + (E.z - 3) * (E.z - 3));
        EXPECT_NEAR(r, 2.0, 1e-14);
        // U and W have no x component, so x stays exactly 1 whatever the rounding of the cosine
        // and sine.
        EXPECT_EQ(E.x, 1.0);
    }
}

}  // namespace
