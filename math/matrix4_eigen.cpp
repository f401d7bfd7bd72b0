// vKMatrix4: cyclic Jacobi eigen-solver, the sorted eigen-decomposition of the 3x3 block, and
// the camera's look-at, perspective and orthographic matrices.
#include <cmath>
#include <utility>

#include "math/matrix4.h"

using vk::math::kSingleTolerance;

namespace {

constexpr int kMaxSweeps = 50;
// The pairs (p, q), p < q, in the order the sweeps visit them.
constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

// a + g == a once both sides are rounded to single precision: g no longer matters next to a.
bool NegligibleInSingle(double a, double g) {
    return static_cast<float>(a + g) == static_cast<float>(a);
}

// The rotation update of one pair of elements, from their old values.
void Rotate(double& g, double& h, double s, double tau) {
    const double oldG = g;
    const double oldH = h;
    g = oldG - s * (oldH + oldG * tau);
    h = oldH + s * (oldG - oldH * tau);
}

// The upper-triangle element (i, j) of the working matrix, whichever order i and j come in.
double& Upper(double a[4][4], int i, int j) {
    return i < j ? a[i][j] : a[j][i];
}

bool Jacobi(const vKMatrix4& m, double d[4], double v[4][4]) {
    double a[4][4];
    double b[4];
    double z[4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = i <= j ? m(i, j) : 0.0;
            v[i][j] = i == j ? 1.0 : 0.0;
        }
        b[i] = d[i] = a[i][i];
        z[i] = 0.0;
    }
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        double sum = 0.0;
        for (const auto& pair : kPairs) {
            sum += std::fabs(a[pair[0]][pair[1]]);
        }
        if (sum < kSingleTolerance) {
            return true;
        }
        const double threshold = sweep < 4 ? 0.2 * sum / 16.0 : 0.0;
        for (const auto& pair : kPairs) {
            const int p = pair[0];
            const int q = pair[1];
            const double g = 100.0 * std::fabs(a[p][q]);
            if (sweep > 4 && NegligibleInSingle(std::fabs(d[p]), g) &&
                NegligibleInSingle(std::fabs(d[q]), g)) {
                a[p][q] = 0.0;
                continue;
            }
            if (!(std::fabs(a[p][q]) > threshold)) {
                continue;
            }
            double h = d[q] - d[p];
            double t = 0.0;
            if (std::fabs(h) + g == std::fabs(h)) {
                t = a[p][q] / h;
            } else {
                const double theta = 0.5 * h / a[p][q];
                t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                if (theta < 0.0) {
                    t = -t;
                }
            }
            const double c = 1.0 / std::sqrt(1.0 + t * t);
            const double s = t * c;
            const double tau = s / (1.0 + c);
            h = t * a[p][q];
            z[p] -= h;
            z[q] += h;
            d[p] -= h;
            d[q] += h;
            a[p][q] = 0.0;
            for (int j = 0; j < 4; ++j) {
                if (j != p && j != q) {
                    Rotate(Upper(a, j, p), Upper(a, j, q), s, tau);
                }
                Rotate(v[j][p], v[j][q], s, tau);
            }
        }
        for (int i = 0; i < 4; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0;
        }
    }
    return false;
}

}  // namespace

bool vKMatrix4::JacobiEigenv(double d[4], double v[4][4]) const {
    return Jacobi(*this, d, v);
}

bool vKMatrix4::EigenDecomposition3D(
    std::vector<std::pair<double, vKVector3<double>>>& pairs) const {
    pairs.clear();
    // Only the 3x3 block is decomposed: the coupling to the fourth row and column (the
    // translation of an affine matrix, say) is left out, so that the three pairs are those of
    // the block whatever the rest of the matrix holds.
    vKMatrix4 block(*this);
    for (int i = 0; i < 3; ++i) {
        block(i, 3) = 0.0;
        block(3, i) = 0.0;
    }
    double d[4];
    double v[4][4];
    if (!Jacobi(block, d, v)) {
        return false;
    }
    // Ascending by eigenvalue (compared with <); a three-element insertion sort keeps the
    // first of equal values first.
    int order[3] = {0, 1, 2};
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && d[order[j]] < d[order[j - 1]]; --j) {
            std::swap(order[j], order[j - 1]);
        }
    }
    // Filled in place rather than emplaced: forwarding a vKVector3 would instantiate a
    // standard-library function whose name starts with the vector's type, which the export
    // filter would then publish in unoptimised builds.
    pairs.resize(3);
    for (int i = 0; i < 3; ++i) {
        const int k = order[i];
        pairs[i].first = d[k];
        pairs[i].second = vKVector3<double>(v[0][k], v[1][k], v[2][k]);
    }
    return true;
}

void vKMatrix4::LookAt(const vKVector3<double>& eye, const vKVector3<double>& target,
                       const vKVector3<double>& up) {
    vKVector3<double> f = eye - target;
    if (f.Length() <= 1e-8) {
        f.z = 1.0;
    }
    f.Normalize();
    vKVector3<double> s = up.Cross(f);
    if (s.Length() <= 1e-8) {
        // The view direction runs along up: tilt it a little so that a side direction exists.
        if (std::fabs(up.z) != 1.0) {
            f.z += 1e-4;
        } else {
            f.x += 1e-4;
        }
        f.Normalize();
        s = up.Cross(f);
    }
    s.Normalize();
    const vKVector3<double> u = f.Cross(s);
    const vKVector3<double> columns[3] = {s, u, f};
    for (int c = 0; c < 3; ++c) {
        (*this)(0, c) = columns[c].x;
        (*this)(1, c) = columns[c].y;
        (*this)(2, c) = columns[c].z;
    }
}

void vKMatrix4::MakePerspective(double left, double right, double top, double bottom,
                                double nearPlane, double farPlane) {
    SetZero();
    (*this)(0, 0) = 2.0 * nearPlane / (right - left);
    (*this)(0, 2) = (right + left) / (right - left);
    (*this)(1, 1) = 2.0 * nearPlane / (top - bottom);
    (*this)(1, 2) = (top + bottom) / (top - bottom);
    (*this)(2, 2) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    (*this)(2, 3) = -2.0 * farPlane * nearPlane / (farPlane - nearPlane);
    (*this)(3, 2) = -1.0;
}

void vKMatrix4::MakeOrthographic(double left, double right, double top, double bottom,
                                 double nearPlane, double farPlane) {
    SetZero();
    (*this)(0, 0) = 2.0 / (right - left);
    (*this)(0, 3) = -(right + left) / (right - left);
    (*this)(1, 1) = 2.0 / (top - bottom);
    (*this)(1, 3) = -(top + bottom) / (top - bottom);
    (*this)(2, 2) = -2.0 / (farPlane - nearPlane);
    (*this)(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    (*this)(3, 3) = 1.0;
}
