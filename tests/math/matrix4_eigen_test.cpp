// vKMatrix4: Jacobi eigenpairs (A v = lambda v), the sorted 3x3 decomposition, view matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "math/matrix4.h"

namespace {

using Vector = vKVector3<double>;
using Point = vKPoint3<double>;

// A v_k = d_k v_k for every pair, and the eigenvectors are orthonormal.
void ExpectEigenpairs(const vKMatrix4& a, const double d[4], const double v[4][4],
                      double tolerance) {
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) {
            double av = 0;
            for (int j = 0; j < 4; ++j) {
                av += a(i, j) * v[j][k];
            }
            EXPECT_NEAR(av, d[k] * v[i][k], tolerance) << "pair " << k << " row " << i;
        }
        for (int l = 0; l < 4; ++l) {
            double dot = 0;
            for (int i = 0; i < 4; ++i) {
                dot += v[i][k] * v[i][l];
            }
            EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, tolerance);
        }
    }
}

TEST(Matrix4Eigen, SymmetricMatrixEigenpairs) {
    const vKMatrix4 a(4, 1, -2, 2, 1, 2, 0, 1, -2, 0, 3, -2, 2, 1, -2, -1);
    const vKMatrix4 before(a);
    double d[4];
    double v[4][4];
    ASSERT_TRUE(a.JacobiEigenv(d, v));
    EXPECT_TRUE(a == before);
    ExpectEigenpairs(a, d, v, 1e-7);
    // The trace and the determinant are the sum and the product of the eigenvalues.
    EXPECT_NEAR(d[0] + d[1] + d[2] + d[3], 8.0, 1e-9);
    EXPECT_NEAR(d[0] * d[1] * d[2] * d[3], a.Det(), 1e-6);
}

TEST(Matrix4Eigen, DiagonalConvergesAtOnce) {
    double d[4];
    double v[4][4];
    const vKMatrix4 diagonal(3.0, -1.0, 2.0, 7.0);
    ASSERT_TRUE(diagonal.JacobiEigenv(d, v));
    EXPECT_EQ(d[0], 3.0);
    EXPECT_EQ(d[1], -1.0);
    EXPECT_EQ(d[3], 7.0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(v[i][j], i == j ? 1.0 : 0.0);
        }
    }
    // An off-diagonal sum of 1e-8 counts as converged, with no rotation.
    vKMatrix4 nearly(diagonal);
    nearly(0, 1) = 1e-8;
    ASSERT_TRUE(nearly.JacobiEigenv(d, v));
    EXPECT_EQ(d[0], 3.0);
    EXPECT_EQ(v[0][0], 1.0);
}

TEST(Matrix4Eigen, OnlyTheUpperTriangleIsRead) {
    const vKMatrix4 symmetric(2, 1, 0, 0, 1, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1);
    vKMatrix4 lopsided(symmetric);
    lopsided(1, 0) = 40.0;
    lopsided(3, 2) = -7.0;
    double d[4], e[4];
    double v[4][4], w[4][4];
    ASSERT_TRUE(symmetric.JacobiEigenv(d, v));
    ASSERT_TRUE(lopsided.JacobiEigenv(e, w));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d[k], e[k]);
    }
    ExpectEigenpairs(symmetric, d, v, 1e-12);
}

TEST(Matrix4Eigen, NotANumberEndsWithoutConvergence) {
    vKMatrix4 a(1, 2, 3, 4, 2, 5, 6, 7, 3, 6, 8, 9, 4, 7, 9, 10);
    a(1, 2) = std::nan("");
    double d[4];
    double v[4][4];
    EXPECT_FALSE(a.JacobiEigenv(d, v));
    std::vector<std::pair<double, Vector>> pairs{{1.0, Vector()}};
    EXPECT_FALSE(a.EigenDecomposition3D(pairs));
    EXPECT_TRUE(pairs.empty());
}

TEST(Matrix4Eigen, Decomposition3DIsSortedAndDropsTheFourthPair) {
    std::vector<std::pair<double, Vector>> pairs;
    ASSERT_TRUE(vKMatrix4(3.0, 1.0, 2.0, 7.0).EigenDecomposition3D(pairs));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, 1.0);
    EXPECT_TRUE(pairs[0].second == Vector(0, 1, 0));
    EXPECT_EQ(pairs[1].first, 2.0);
    EXPECT_TRUE(pairs[1].second == Vector(0, 0, 1));
    EXPECT_EQ(pairs[2].first, 3.0);
    EXPECT_TRUE(pairs[2].second == Vector(1, 0, 0));

    // A full symmetric block (of an affine matrix with a translation): A v = lambda v.
    const vKMatrix4 a(2, -1, 0, 5, -1, 2, -1, 6, 0, -1, 2, 7, 0, 0, 0, 1);
    ASSERT_TRUE(a.EigenDecomposition3D(pairs));
    ASSERT_EQ(pairs.size(), 3u);
    const double expected[3] = {2 - std::sqrt(2.0), 2.0, 2 + std::sqrt(2.0)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pairs[k].first, expected[k], 1e-9);
        const Vector& e = pairs[k].second;
        const Vector ae(2 * e.x - e.y, -e.x + 2 * e.y - e.z, -e.y + 2 * e.z);
        EXPECT_NEAR((ae - e * pairs[k].first).Length(), 0.0, 1e-8);
        EXPECT_NEAR(e.Length(), 1.0, 1e-12);
    }
}

TEST(Matrix4Eigen, LookAt) {
    vKMatrix4 m;
    m(0, 3) = 9.0;
    m(3, 1) = 4.0;
    m.LookAt(Vector(0, 0, 5), Vector(0, 0, 0), Vector(0, 1, 0));
    vKMatrix4 expected;
    expected(0, 3) = 9.0;
    expected(3, 1) = 4.0;
    EXPECT_TRUE(m == expected);  // translation and last row stay

    // Looking along up tilts the view direction by 1e-4 first.
    m.LookAt(Vector(0, 5, 0), Vector(0, 0, 0), Vector(0, 1, 0));
    EXPECT_NEAR(m(0, 0), 1.0, 1e-15);
    EXPECT_NEAR(m(1, 0), 0.0, 1e-15);
    EXPECT_NEAR(m(2, 0), 0.0, 1e-15);

    // A general camera: s, u, f orthonormal and right-handed, f from target to eye.
    m.LookAt(Vector(3, -2, 4), Vector(1, 1, 1), Vector(0, 0, 1));
    const Vector s(m(0, 0), m(1, 0), m(2, 0));
    const Vector u(m(0, 1), m(1, 1), m(2, 1));
    const Vector f(m(0, 2), m(1, 2), m(2, 2));
    EXPECT_TRUE(f == Vector(2, -3, 3).Normalized());
    EXPECT_NEAR(s.Dot(u), 0.0, 1e-15);
    EXPECT_NEAR(s.Dot(f), 0.0, 1e-15);
    EXPECT_NEAR(u.Length(), 1.0, 1e-15);
    EXPECT_TRUE(s.Cross(u) == f);
    EXPECT_GT(u.z, 0.0);  // up stays up
}

TEST(Matrix4Eigen, Projections) {
    vKMatrix4 p;
    p.MakePerspective(-1, 1, 1, -1, 1, 3);
    EXPECT_TRUE(p == vKMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0));
    // The near plane maps to depth -1, the far plane to +1.
    EXPECT_NEAR((p * Point(0, 0, -1)).z, -1.0, 1e-15);
    EXPECT_NEAR((p * Point(0, 0, -3)).z, 1.0, 1e-15);

    vKMatrix4 o;
    o.MakeOrthographic(-2, 4, 3, 1, 1, 5);
    EXPECT_TRUE(o * Point(-2, 1, -1) == Point(-1, -1, -1));
    EXPECT_TRUE(o * Point(4, 3, -5) == Point(1, 1, 1));
    EXPECT_EQ(o(3, 3), 1.0);
    EXPECT_EQ(o(3, 2), 0.0);
}

}  // namespace
