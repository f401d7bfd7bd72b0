// Singular value decomposition of vKMatrix3: Householder bidiagonalisation, implicitly shifted
// Golub-Kahan steps with Givens rotations, and closed-form 2x2 deflation.
//
// Throughout, A = L * B * R is kept as an identity: a rotation of rows p, q of the working matrix
// is matched by the same rotation of columns p, q of L, a rotation of its columns by the same
// rotation of rows p, q of R. A rotation on (p, q) by (c, s) maps (x_p, x_q) to
// (c x_p - s x_q, c x_q + s x_p).
#include <algorithm>
#include <cmath>

#include "math/matrix3.h"

namespace {

// A superdiagonal entry counts as zero when it is this small relative to its two diagonal
// neighbours; the same bound relative to the largest entry lets a diagonal entry count as zero.
// The bound sits at rounding level: dropping an entry perturbs the product L * S * R by that
// much, and the shifted steps reach it in a handful of iterations.
constexpr double kNegligible = 1e-15;
constexpr int kMaxSteps = 32;

double Sign(double x) {
    return x > 0.0 ? 1.0 : -1.0;
}

// Rotation of columns p, q of M by (c, s).
void RotateColumns(vKMatrix3& M, int p, int q, double c, double s) {
    for (int r = 0; r < 3; ++r) {
        const double xp = M(r, p);
        const double xq = M(r, q);
        M(r, p) = c * xp - s * xq;
        M(r, q) = c * xq + s * xp;
    }
}

// Rotation of rows p, q of M by (c, s).
void RotateRows(vKMatrix3& M, int p, int q, double c, double s) {
    for (int k = 0; k < 3; ++k) {
        const double xp = M(p, k);
        const double xq = M(q, k);
        M(p, k) = c * xp - s * xq;
        M(q, k) = c * xq + s * xp;
    }
}

// (c, s) = (a, b) / |(a, b)|, or no rotation when both vanish.
void Normalised(double a, double b, double& c, double& s) {
    const double length = std::hypot(a, b);
    if (length > 0.0) {
        c = a / length;
        s = b / length;
    } else {
        c = 1.0;
        s = 0.0;
    }
}

// Closed-form decomposition of the upper triangular block [[f, g], [0, h]]: a rotation (c0, s0)
// of the left factor's columns and (c1, s1) of the right factor's rows leave the diagonal
// (first, second). tan0 is the positive root of h g t^2 + (h^2 - f^2 - g^2) t - g h = 0, taken
// in a form without cancellation and with the tangents kept as (sine, cosine) pairs, so that
// h g = 0 or f = 0 (rank-deficient blocks) need no division by zero.
struct BlockRotation {
    double c0, s0, c1, s1, first, second;
};

BlockRotation DiagonaliseBlock(double f, double g, double h) {
    BlockRotation b{1.0, 0.0, 1.0, 0.0, f, h};
    const double scale = std::max({std::fabs(f), std::fabs(g), std::fabs(h)});
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        return b;
    }
    const double fs = f / scale, gs = g / scale, hs = h / scale;
    const double p = fs * fs + gs * gs - hs * hs;
    const double q = 2.0 * hs * gs;
    if (q != 0.0) {
        const double root = std::hypot(p, q);
        if (p * Sign(q) >= 0.0) {
            Normalised(std::fabs(q), std::fabs(p) + root, b.c0, b.s0);
        } else {
            Normalised(std::fabs(p) + root, std::fabs(q), b.c0, b.s0);
        }
    }
    // tan1 from either of the two equations that make the off-diagonal entries vanish; the
    // one with the larger pair is well conditioned.
    const double sineA = hs * b.s0 - gs * b.c0, cosineA = fs * b.c0;
    const double sineB = fs * b.s0, cosineB = gs * b.s0 + hs * b.c0;
    if (std::hypot(sineA, cosineA) >= std::hypot(sineB, cosineB)) {
        Normalised(cosineA, sineA, b.c1, b.s1);
    } else {
        Normalised(cosineB, sineB, b.c1, b.s1);
    }
    if (b.c1 < 0.0) {
        b.c1 = -b.c1;
        b.s1 = -b.s1;
    }
    b.first = b.c1 * b.c0 * f - b.s1 * (g * b.c0 - h * b.s0);
    b.second = b.c1 * (h * b.c0 + g * b.s0) + b.s1 * b.s0 * f;
    return b;
}

// Decomposes the block of rows and columns (p, p + 1) of the bidiagonal A into S.
void DeflateBlock(const vKMatrix3& A, int p, vKMatrix3& L, vKMatrix3& S, vKMatrix3& R) {
    const int q = p + 1;
    const BlockRotation b = DiagonaliseBlock(A(p, p), A(p, q), A(q, q));
    RotateColumns(L, p, q, b.c0, b.s0);
    RotateRows(R, p, q, b.c1, b.s1);
    const int other = p == 0 ? 2 : 0;
    S(p, p) = b.first;
    S(q, q) = b.second;
    S(other, other) = A(other, other);
}

// A zero diagonal entry stalls the shifted step; rotations that use the neighbouring diagonal
// entries move its row's (or column's) superdiagonal out instead, after which that
// superdiagonal is zero and the loop deflates.
void ChaseZeroDiagonal(vKMatrix3& A, int i, vKMatrix3& L, vKMatrix3& R) {
    double c = 1.0, s = 0.0;
    A(i, i) = 0.0;
    if (i == 0) {
        // Rows (0, 1) remove a01, then rows (0, 2) remove the bulge a02.
        Normalised(A(1, 1), A(0, 1), c, s);
        const double bulge = -s * A(1, 2);
        A(1, 1) = c * A(1, 1) + s * A(0, 1);
        A(1, 2) = c * A(1, 2);
        A(0, 1) = 0.0;
        RotateColumns(L, 0, 1, c, s);
        Normalised(A(2, 2), bulge, c, s);
        A(2, 2) = c * A(2, 2) + s * bulge;
        RotateColumns(L, 0, 2, c, s);
    } else if (i == 1) {
        // Rows (1, 2) remove a12.
        Normalised(A(2, 2), A(1, 2), c, s);
        A(2, 2) = c * A(2, 2) + s * A(1, 2);
        A(1, 2) = 0.0;
        RotateColumns(L, 1, 2, c, s);
    } else {
        // Columns (1, 2) remove a12, then columns (0, 2) remove the bulge a02.
        Normalised(A(1, 1), -A(1, 2), c, s);
        A(1, 1) = c * A(1, 1) - s * A(1, 2);
        A(1, 2) = 0.0;
        const double bulge = s * A(0, 1);
        A(0, 1) = c * A(0, 1);
        RotateRows(R, 1, 2, c, s);
        Normalised(A(0, 0), -bulge, c, s);
        A(0, 0) = c * A(0, 0) - s * bulge;
        RotateRows(R, 0, 2, c, s);
    }
}

}  // namespace

void vKMatrix3::Bidiagonalize(vKMatrix3& A, vKMatrix3& L, vKMatrix3& R) {
    // Column 0: a reflection of the rows with v = (1, t1, t2).
    bool leftIsIdentity = false;
    double n = std::sqrt(A(0, 0) * A(0, 0) + A(1, 0) * A(1, 0) + A(2, 0) * A(2, 0));
    if (n > 0.0) {
        const double k = 1.0 / (Sign(A(0, 0)) * n + A(0, 0));
        const double t1 = A(1, 0) * k;
        const double t2 = A(2, 0) * k;
        const double u = -2.0 / (1.0 + t1 * t1 + t2 * t2);
        A(0, 0) += u * (A(0, 0) + t1 * A(1, 0) + t2 * A(2, 0));
        for (int j = 1; j < 3; ++j) {
            const double w = u * (A(0, j) + t1 * A(1, j) + t2 * A(2, j));
            A(0, j) += w;
            A(1, j) += w * t1;
            A(2, j) += w * t2;
        }
        A(1, 0) = A(2, 0) = 0.0;
        L = vKMatrix3(1.0 + u, u * t1, u * t2,                 //
                      u * t1, 1.0 + u * t1 * t1, u * t1 * t2,  //
                      u * t2, u * t1 * t2, 1.0 + u * t2 * t2);
    } else {
        L.SetIdentity();
        leftIsIdentity = true;
    }

    // Row 0, right of the diagonal: a reflection of columns 1 and 2.
    n = std::sqrt(A(0, 1) * A(0, 1) + A(0, 2) * A(0, 2));
    if (n > 0.0) {
        const double h = A(0, 2) / (Sign(A(0, 1)) * n + A(0, 1));
        const double u = -2.0 / (1.0 + h * h);
        A(0, 1) += u * (A(0, 1) + h * A(0, 2));
        A(0, 2) = 0.0;
        for (int i = 1; i < 3; ++i) {
            const double w = u * (A(i, 1) + h * A(i, 2));
            A(i, 1) += w;
            A(i, 2) += h * w;
        }
        R = vKMatrix3(1, 0, 0, 0, 1.0 + u, u * h, 0, u * h, 1.0 + u * h * h);
    } else {
        R.SetIdentity();
    }

    // Column 1, below the diagonal: a reflection of rows 1 and 2.
    n = std::sqrt(A(1, 1) * A(1, 1) + A(2, 1) * A(2, 1));
    if (!(n > 0.0)) {
        return;
    }
    const double g = A(2, 1) / (Sign(A(1, 1)) * n + A(1, 1));
    const double u = -2.0 / (1.0 + g * g);
    A(1, 1) += u * (A(1, 1) + g * A(2, 1));
    A(2, 1) = 0.0;
    const double w = u * (A(1, 2) + g * A(2, 2));
    A(1, 2) += w;
    A(2, 2) += g * w;
    const double h11 = 1.0 + u, h12 = u * g, h22 = 1.0 + u * g * g;
    if (leftIsIdentity) {
        L = vKMatrix3(1, 0, 0, 0, h11, h12, 0, h12, h22);
    } else {
        for (int r = 0; r < 3; ++r) {
            const double l1 = L(r, 1);
            const double l2 = L(r, 2);
            L(r, 1) = l1 * h11 + l2 * h12;
            L(r, 2) = l1 * h12 + l2 * h22;
        }
    }
}

void vKMatrix3::GolubKahanStep(vKMatrix3& A, vKMatrix3& L, vKMatrix3& R) {
    // Shift: the eigenvalue of the trailing 2x2 block of B^T B nearer its last diagonal entry.
    const double t11 = A(0, 1) * A(0, 1) + A(1, 1) * A(1, 1);
    const double t22 = A(1, 2) * A(1, 2) + A(2, 2) * A(2, 2);
    const double t12 = A(1, 1) * A(1, 2);
    const double d = std::hypot(t11 - t22, 2.0 * t12);
    const double rootPlus = (t11 + t22 + d) / 2.0;
    const double rootMinus = (t11 + t22 - d) / 2.0;
    const double mu =
        std::fabs(rootMinus - t22) >= std::fabs(rootPlus - t22) ? rootPlus : rootMinus;

    // First right rotation, from the first column of B^T B - mu I.
    double c = 1.0, s = 0.0;
    Normalised(-(A(0, 0) * A(0, 0) - mu), A(0, 0) * A(0, 1), c, s);
    double a00 = A(0, 0), a01 = A(0, 1);
    A(0, 0) = c * a00 - s * a01;
    A(0, 1) = c * a01 + s * a00;
    A(1, 0) = -s * A(1, 1);
    A(1, 1) = c * A(1, 1);
    RotateRows(R, 0, 1, c, s);

    // Left rotation removing a10; the bulge moves to a02.
    Normalised(-A(0, 0), A(1, 0), c, s);
    a00 = A(0, 0);
    a01 = A(0, 1);
    A(0, 0) = c * a00 - s * A(1, 0);
    A(0, 1) = c * a01 - s * A(1, 1);
    A(1, 1) = c * A(1, 1) + s * a01;
    A(0, 2) = -s * A(1, 2);
    A(1, 2) = c * A(1, 2);
    A(1, 0) = 0.0;
    RotateColumns(L, 0, 1, c, s);

    // Right rotation removing a02; the bulge moves to a21.
    Normalised(-A(0, 1), A(0, 2), c, s);
    const double a11 = A(1, 1);
    A(0, 1) = c * A(0, 1) - s * A(0, 2);
    A(1, 1) = c * a11 - s * A(1, 2);
    A(1, 2) = c * A(1, 2) + s * a11;
    A(2, 1) = -s * A(2, 2);
    A(2, 2) = c * A(2, 2);
    A(0, 2) = 0.0;
    RotateRows(R, 1, 2, c, s);

    // Left rotation removing a21.
    Normalised(-A(1, 1), A(2, 1), c, s);
    const double a12 = A(1, 2);
    A(1, 1) = c * A(1, 1) - s * A(2, 1);
    A(1, 2) = c * a12 - s * A(2, 2);
    A(2, 2) = c * A(2, 2) + s * a12;
    A(2, 1) = 0.0;
    RotateColumns(L, 1, 2, c, s);
}

void vKMatrix3::SingularValueDecomposition(vKMatrix3& L, vKMatrix3& S, vKMatrix3& R) const {
    vKMatrix3 A(*this);
    Bidiagonalize(A, L, R);
    S.SetZero();
    for (int step = 0;; ++step) {
        const double d0 = std::fabs(A(0, 0)), d1 = std::fabs(A(1, 1)), d2 = std::fabs(A(2, 2));
        const bool upperSettled = std::fabs(A(0, 1)) <= kNegligible * (d0 + d1);
        const bool lowerSettled = std::fabs(A(1, 2)) <= kNegligible * (d1 + d2);
        if (upperSettled && lowerSettled) {
            S.SetDiagonal(A(0, 0), A(1, 1), A(2, 2));
            break;
        }
        if (upperSettled) {
            DeflateBlock(A, 1, L, S, R);
            break;
        }
        if (lowerSettled) {
            DeflateBlock(A, 0, L, S, R);
            break;
        }
        if (step == kMaxSteps) {
            return;
        }
        const double largest = std::max({d0, d1, d2, std::fabs(A(0, 1)), std::fabs(A(1, 2))});
        const double negligible = kNegligible * largest;
        if (d0 <= negligible) {
            ChaseZeroDiagonal(A, 0, L, R);
        } else if (d1 <= negligible) {
            ChaseZeroDiagonal(A, 1, L, R);
        } else if (d2 <= negligible) {
            ChaseZeroDiagonal(A, 2, L, R);
        } else {
            GolubKahanStep(A, L, R);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (S(i, i) < 0.0) {
            S(i, i) = -S(i, i);
            for (int k = 0; k < 3; ++k) {
                R(i, k) = -R(i, k);
            }
        }
    }
}
