// The least-squares plane checked against the mathematics: coplanar points lie on it, noisy points
// have no smaller sum of squared distances to any plane than to it (the smallest singular value of
// the centred points, from an independent SVD), and the patch is a rectangle holding every
// projected point with an area no rotated rectangle beats.
#include "nurbs/construct/plane_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "math/matrix3.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

PointRec add(const PointRec& a, double s, const PointRec& b) {
    return PointRec{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
double dot(const PointRec& a, const PointRec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
PointRec cross(const PointRec& a, const PointRec& b) {
    return PointRec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const PointRec& v) {
    return std::sqrt(dot(v, v));
}
PointRec unit(const PointRec& v) {
    const double l = length(v);
    return PointRec{v.x / l, v.y / l, v.z / l};
}
PointRec euclidean(const WeightedPointRec& q) {
    return PointRec{q.x, q.y, q.z};
}

class PlaneFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack_);
        U_inisur(&out_);
        E_clrerr();
    }
    void TearDown() override { N_enurbs(&stack_); }

    int16_t fit(const std::vector<PointRec>& points, double tol = 1e-6) {
        return N_fitpln(points.data(), static_cast<int32_t>(points.size()) - 1, tol, &out_, &mean_,
                        &largest_, &stack_);
    }
    PointRec corner(int i, int j) const { return euclidean(out_.net->rows[i][j]); }
    PointRec edgeU() const { return add(corner(1, 0), -1.0, corner(0, 0)); }
    PointRec edgeV() const { return add(corner(0, 1), -1.0, corner(0, 0)); }
    PointRec normal() const { return unit(cross(edgeU(), edgeV())); }

    // The patch is a rectangle: opposite corners make parallelogram sides at right angles.
    void expectRectangle() const {
        const PointRec closing = add(add(corner(1, 1), -1.0, corner(1, 0)), -1.0, edgeV());
        const double size = length(edgeU()) + length(edgeV());
        EXPECT_LT(length(closing), 1e-12 * size);
        EXPECT_LT(std::fabs(dot(unit(edgeU()), unit(edgeV()))), 1e-12);
    }
    // Every point projects into the patch: its rectangle coordinates lie in [0, 1].
    void expectHolds(const std::vector<PointRec>& points) const {
        for (const PointRec& P : points) {
            const PointRec d = add(P, -1.0, corner(0, 0));
            const double s = dot(d, edgeU()) / dot(edgeU(), edgeU());
            const double t = dot(d, edgeV()) / dot(edgeV(), edgeV());
            EXPECT_GE(s, -1e-9);
            EXPECT_LE(s, 1.0 + 1e-9);
            EXPECT_GE(t, -1e-9);
            EXPECT_LE(t, 1.0 + 1e-9);
        }
    }

    MemStackRec stack_;
    SurfaceRec out_;
    double mean_ = -1.0;
    double largest_ = -1.0;
};

TEST_F(PlaneFitTest, SquareInAHorizontalPlane) {
    const std::vector<PointRec> square = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
    ASSERT_EQ(fit(square), 0);
    EXPECT_EQ(out_.degreeU, 1);
    EXPECT_EQ(out_.degreeV, 1);
    EXPECT_NEAR(mean_, 0.0, 1e-15);
    EXPECT_NEAR(largest_, 0.0, 1e-15);
    // The corners are the square's, in some order.
    for (int i = 0; i <= 1; ++i) {
        for (int j = 0; j <= 1; ++j) {
            const PointRec c = corner(i, j);
            double nearest = 1.0;
            for (const PointRec& s : square) {
                nearest = std::min(nearest, length(add(c, -1.0, s)));
            }
            EXPECT_LT(nearest, 1e-12) << i << " " << j;
        }
    }
    expectRectangle();
    // With the normal along z, the first in-plane axis is +-y, and the patch's u edge with it.
    const std::vector<PointRec> oblong = {{0, 0, 5}, {4, 0, 5}, {4, 2, 5}, {0, 2, 5}, {1, 1, 5}};
    U_inisur(&out_);
    ASSERT_EQ(fit(oblong), 0);
    EXPECT_LT(std::fabs(edgeU().x), 1e-12);
    EXPECT_LT(std::fabs(edgeU().z), 1e-12);
    expectHolds(oblong);
}

// Random points: coplanar in a tilted plane, then lifted off it by noise.
TEST_F(PlaneFitTest, LeastSquaresAgainstAnIndependentDecomposition) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    const PointRec origin{1.0, -2.0, 4.0};
    const PointRec a = unit(PointRec{1.0, 2.0, 0.5});
    const PointRec b = unit(cross(PointRec{0.3, -0.2, 1.0}, a));
    const PointRec n = cross(a, b);
    for (const double noise : {0.0, 0.05, 0.5}) {
        SCOPED_TRACE(noise);
        std::normal_distribution<double> lift(0.0, noise > 0.0 ? noise : 1.0);
        std::vector<PointRec> points;
        for (int k = 0; k < 60; ++k) {
            const double h = noise > 0.0 ? lift(rng) : 0.0;
            points.push_back(
                add(add(add(origin, coordinate(rng), a), 0.5 * coordinate(rng), b), h, n));
        }
        U_inisur(&out_);
        ASSERT_EQ(fit(points), 0);
        expectRectangle();
        expectHolds(points);

        // Distances to the patch's plane: their mean and largest as reported.
        const PointRec N = normal();
        double sum = 0.0;
        double squares = 0.0;
        double most = 0.0;
        for (const PointRec& P : points) {
            const double d = std::fabs(dot(add(P, -1.0, corner(0, 0)), N));
            sum += d;
            squares += d * d;
            most = std::max(most, d);
        }
        EXPECT_NEAR(mean_, sum / points.size(), 1e-12);
        EXPECT_NEAR(largest_, most, 1e-12);

        // The smallest sum of squared distances of any plane is the smallest eigenvalue of the
        // scatter matrix, the smallest singular value of it as a symmetric positive matrix.
        PointRec centroid{0, 0, 0};
        for (const PointRec& P : points) {
            centroid = add(centroid, 1.0 / points.size(), P);
        }
        double scatter[9] = {0};
        for (const PointRec& P : points) {
            const double d[3] = {P.x - centroid.x, P.y - centroid.y, P.z - centroid.z};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    scatter[3 * r + c] += d[r] * d[c];
                }
            }
        }
        vKMatrix3 L, S, R;
        vKMatrix3(scatter, true).SingularValueDecomposition(L, S, R);
        const double smallest = std::min({S(0, 0), S(1, 1), S(2, 2)});
        ASSERT_GT(std::max({S(0, 0), S(1, 1), S(2, 2)}), 0.0);
        EXPECT_LE(squares, smallest * (1.0 + 1e-9) + 1e-20);
        if (noise == 0.0) {
            EXPECT_LT(largest_, 1e-12);
        }
    }
}

// No rectangle at another angle in the plane that holds the points is smaller.
TEST_F(PlaneFitTest, RectangleHasTheSmallestArea) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::vector<PointRec> points;
    // A long, thin cloud at 37 degrees in the plane z = -x.
    const PointRec a = unit(PointRec{std::cos(37.0 * kPi / 180.0), std::sin(37.0 * kPi / 180.0),
                                     -std::cos(37.0 * kPi / 180.0)});
    const PointRec b = unit(cross(unit(PointRec{1, 0, 1}), a));
    for (int k = 0; k < 40; ++k) {
        points.push_back(add(add(PointRec{0, 0, 0}, 5.0 * coordinate(rng), a), coordinate(rng), b));
    }
    ASSERT_EQ(fit(points, 1e-9), 0);
    expectHolds(points);
    const double area = length(edgeU()) * length(edgeV());
    const PointRec N = normal();
    const PointRec e1 = unit(edgeU());
    const PointRec e2 = cross(N, e1);
    for (int k = 0; k < 720; ++k) {
        const double t = k * kPi / 720.0;
        const PointRec d1 = add(add(PointRec{0, 0, 0}, std::cos(t), e1), std::sin(t), e2);
        const PointRec d2 = cross(N, d1);
        double lo1 = 1e300, hi1 = -1e300, lo2 = 1e300, hi2 = -1e300;
        for (const PointRec& P : points) {
            lo1 = std::min(lo1, dot(P, d1));
            hi1 = std::max(hi1, dot(P, d1));
            lo2 = std::min(lo2, dot(P, d2));
            hi2 = std::max(hi2, dot(P, d2));
        }
        EXPECT_LE(area, (hi1 - lo1) * (hi2 - lo2) * (1.0 + 1e-6)) << k;
    }
}

TEST_F(PlaneFitTest, TooFewPoints) {
    const std::vector<PointRec> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(fit(two), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_FITPLN");
    EXPECT_EQ(mean_, -1.0);
    EXPECT_EQ(U_issurn(&out_), 1);
}

TEST_F(PlaneFitTest, PatchOutputIsCheckedForRoom) {
    SurfaceRec small;
    U_inisur(&small);
    ASSERT_EQ(U_getsur(&small, 1, 0, 1, 1, 3, 3, &stack_), 0);
    const std::vector<PointRec> square = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
    EXPECT_EQ(N_fitpln(square.data(), 3, 1e-6, &small, &mean_, &largest_, &stack_), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_STORAGE);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_CMSBIL");
    // The distances were written before the patch was tried.
    EXPECT_NEAR(mean_, 0.0, 1e-15);
}

}  // namespace
