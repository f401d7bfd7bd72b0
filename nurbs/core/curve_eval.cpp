// Curve points, Euclidean and homogeneous derivatives, Frenet frames and curvature.
#include "nurbs/core/curve_eval.h"

#include <algorithm>
#include <array>

#include "nurbs/core/basis.h"
#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/span_basis_internal.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/core/weighted_sum_internal.h"

namespace {

using vk::nurbs::BasisDerivativeRows;
using vk::nurbs::BasisDerivativeWork;
using vk::nurbs::BasisOfDegree;
using vk::nurbs::FindSpan;
using vk::nurbs::kDerivativeTableWidth;
using vk::nurbs::kMaxBasisDegree;
using vk::nurbs::kMaxDerivativeDegree;
using vk::nurbs::kMaxDerivativeOrder;
using vk::nurbs::LocalStack;
using vk::nurbs::NeverRefuse;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
constexpr int32_t kFrameOrder = 2;

// A record with a polygon and a knot vector to read.
bool readable(const CurveRec* curve) {
    return curve != nullptr && curve->polygon != nullptr && curve->polygon->points != nullptr &&
           curve->knots != nullptr && curve->knots->knots != nullptr;
}

// The degree fits the work arrays and the polygon holds every point a span of the knot vector
// reaches (span - p + p <= m - p - 1).
inline int16_t checkShape(const CurveRec* curve, int maxDegree, const char* name) {
    const int p = curve->degree;
    if (p < 0) {
        return Fail(ERR_INPUT, name);
    }
    if (p > maxDegree) {
        return Fail(ERR_DEGREE, name);
    }
    if (curve->knots->last - p - 1 > curve->polygon->last) {
        return Fail(ERR_INPUT, name);
    }
    return kSuccess;
}

// The Euclidean point of stored coordinates, as A_euclid gives it up to rounding (one division
// in place of three); inline on the evaluation paths, which project every point they sum.
inline PointRec euclidean(double x, double y, double z, double w) {
    const double flatZ = (z == PLANAR_MARK) ? 0.0 : z;
    if (w == NONRATIONAL_MARK) {
        return PointRec{x, y, flatZ};
    }
    const double inverse = 1.0 / w;
    return PointRec{x * inverse, y * inverse, flatZ * inverse};
}

double length(const PointRec& v) {
    double len = 0.0;
    return G_vecmag(v, &len);
}

// The point of a checked record at u in the domain, for degree P (P = 0: the degree p read at
// run time), by the span's basis functions and one homogeneous sum.
template <int P>
inline int16_t pointOfDegree(const CurveRec* curve, double u, int16_t side, int p,
                             PointRec* point) {
    const int degree = P > 0 ? P : p;
    const double* U = curve->knots->knots;
    const int32_t m = curve->knots->last;
    std::array<double, (P > 0 ? P + 1 : kMaxBasisDegree + 1)> basis;
    int32_t span = 0;
    if (u == U[degree] || u == U[m - degree]) {
        // The domain's ends are settled before the side is looked at.
        const bool atStart = (u == U[degree]);
        std::fill(basis.begin(), basis.begin() + degree + 1, 0.0);
        basis[atStart ? 0 : degree] = 1.0;
        span = atStart ? degree : m - degree - 1;
    } else {
        if (side != SPAN_RIGHT && side != SPAN_LEFT) {
            return Fail(ERR_OPTION, "N_KNTFSP");
        }
        span = FindSpan(U, m, degree, u, side);
        if (!vk::nurbs::SpanHasLength(U, span, degree)) {
            return Fail(ERR_INPUT, "N_KNTALB");
        }
        BasisOfDegree<P>(U, span, degree, u, basis.data());
    }
    const WeightedPointRec* Q = curve->polygon->points + (span - degree);
    vk::nurbs::WeightedSum sum;
#pragma GCC unroll 4
    for (int j = 0; j <= degree; ++j) {
        sum.add(basis[j], Q[j]);
    }
    const WeightedPointRec H = sum.coordinates();
    *point = euclidean(H.x, H.y, H.z, H.w);
    return kSuccess;
}

// Binomial coefficients C[k][i] of Leibniz's rule, up to the highest derivative order.
constexpr auto kBinomial = [] {
    std::array<std::array<double, kMaxDerivativeOrder + 1>, kMaxDerivativeOrder + 1> C{};
    for (int k = 0; k <= kMaxDerivativeOrder; ++k) {
        C[k][0] = 1.0;
        for (int i = 1; i <= k; ++i) {
            C[k][i] = C[k - 1][i - 1] + C[k - 1][i];
        }
    }
    return C;
}();

// The derivatives of orders 0..d of a checked record at u in the domain, for degree P (P = 0:
// the degree p read at run time) on a valid side. False, with nothing written, for a span of zero
// length.
template <int P>
inline bool derivativesOfDegree(const CurveRec* curve, double u, int16_t side, int degree,
                                int32_t d, PointRec* ders) {
    constexpr int kWidth = P > 0 ? P + 1 : kDerivativeTableWidth;
    const int p = P > 0 ? P : degree;
    const double* U = curve->knots->knots;
    const int32_t span = FindSpan(U, curve->knots->last, p, u, side);
    if (!vk::nurbs::SpanHasLength(U, span, p)) {
        return false;
    }

    const WeightedPointRec* Q = curve->polygon->points + (span - p);
    const bool rational = Q[0].w != NONRATIONAL_MARK;
    std::array<std::array<double, kWidth>, kMaxDerivativeOrder + 1> basis;
    const int computed = std::min(d, p);
    for (int k = computed + 1; k <= d; ++k) {
        std::fill(basis[k].begin(), basis[k].begin() + p + 1, 0.0);
    }
    if constexpr (P > 0) {
        if (rational) {
            // The rational path takes its reciprocals first, the order fixed as well; the
            // polynomial path keeps the basis derivatives of N_kntadb bit for bit.
            using vk::nurbs::BasisDerivativesWithReciprocals;
            switch (computed) {
                case 0:
                    BasisDerivativesWithReciprocals<P, 0>(U, span, u, basis);
                    break;
                case 1:
                    BasisDerivativesWithReciprocals<P, 1>(U, span, u, basis);
                    break;
                case 2:
                    BasisDerivativesWithReciprocals<P, (P < 2 ? P : 2)>(U, span, u, basis);
                    break;
                default:
                    BasisDerivativesWithReciprocals<P, P>(U, span, u, basis);
                    break;
            }
        } else {
            vk::nurbs::BasisDerivativesOfDegree<P>(U, span, p, u, computed, basis);
        }
    } else {
        vk::nurbs::BasisDerivativesOfDegree<P>(U, span, p, u, computed, basis);
    }

    if (rational) {
        // The derivatives of the homogeneous curve (w x, w y, w z, w), then the quotient rule
        // C(k) = (A(k) - sum over i of C(k, i) w(i) C(k - i)) / w: one reciprocal of the weight
        // in place of a division per control point. A point without a weight counts with weight
        // 1, a planar z as 0.
        std::array<WeightedPointRec, kWidth> H;
#pragma GCC unroll 4
        for (int j = 0; j <= p; ++j) {
            const WeightedPointRec& q = Q[j];
            const bool weighted = q.w != NONRATIONAL_MARK;
            H[j] = WeightedPointRec{q.x, q.y, q.z == PLANAR_MARK ? 0.0 : q.z, weighted ? q.w : 1.0};
        }
        std::array<WeightedPointRec, kMaxDerivativeOrder + 1> A;
        for (int k = 0; k <= d; ++k) {
            WeightedPointRec sum = {0.0, 0.0, 0.0, 0.0};
#pragma GCC unroll 4
            for (int j = 0; j <= p; ++j) {
                const double b = basis[k][j];
                sum.x += b * H[j].x;
                sum.y += b * H[j].y;
                sum.z += b * H[j].z;
                sum.w += b * H[j].w;
            }
            A[k] = sum;
        }
        const auto& C = kBinomial;
        const double inverseWeight = 1.0 / A[0].w;
        for (int k = 0; k <= d; ++k) {
            PointRec v = {A[k].x, A[k].y, A[k].z};
            for (int i = 1; i <= k; ++i) {
                const double f = C[k][i] * A[i].w;
                v.x -= f * ders[k - i].x;
                v.y -= f * ders[k - i].y;
                v.z -= f * ders[k - i].z;
            }
            ders[k] = PointRec{v.x * inverseWeight, v.y * inverseWeight, v.z * inverseWeight};
        }
        return true;
    }

    for (int k = 0; k <= d; ++k) {
        PointRec sum = {0.0, 0.0, 0.0};
#pragma GCC unroll 4
        for (int j = 0; j <= p; ++j) {
            const PointRec E = euclidean(Q[j].x, Q[j].y, Q[j].z, Q[j].w);
            sum.x += basis[k][j] * E.x;
            sum.y += basis[k][j] * E.y;
            sum.z += basis[k][j] * E.z;
        }
        ders[k] = sum;
    }
    return true;
}

}  // namespace

extern "C" int16_t N_curevn(const CurveRec* curve, double u, int16_t side, PointRec* point) {
    static const char* const kName = "N_CUREVN";
    if (!readable(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    const double* U = curve->knots->knots;
    const int32_t m = curve->knots->last;
    // The tests of E_parval, inline on this path; the range test is written so that NaN falls
    // outside.
    if (m < 0) {
        return Fail(ERR_INPUT, kName);
    }
    if (!(u >= U[0] && u <= U[m])) {
        return Fail(ERR_PARAM, kName);
    }
    if (checkShape(curve, kMaxBasisDegree, kName) != kSuccess) {
        return kFailure;
    }
    const int p = curve->degree;
    // The failures of the basis functions, under the names their routines report.
    if (m < 2 * p + 1) {
        return Fail(ERR_INPUT, "N_KNTALB");
    }
    return vk::nurbs::WithFixedDegree(p, [&](auto degree) {
        return pointOfDegree<decltype(degree)::value>(curve, u, side, p, point);
    });
}

extern "C" int16_t N_curder(const CurveRec* curve, double u, int16_t side, int32_t d,
                            PointRec* ders) {
    static const char* const kName = "N_CURDER";
    if (!readable(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    if (E_parval(curve->knots, u, kName) != kSuccess) {
        return kFailure;
    }
    if (d > kMaxDerivativeOrder) {
        return Fail(ERR_DERIV_ORDER, kName);
    }
    if (d < 0 || ders == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    if (checkShape(curve, kMaxDerivativeDegree, kName) != kSuccess) {
        return kFailure;
    }
    const int p = curve->degree;
    // The failures of the span search, under the name it reports.
    if (curve->knots->last < 2 * p + 1) {
        return Fail(ERR_INPUT, "N_KNTFSP");
    }
    if (side != SPAN_RIGHT && side != SPAN_LEFT) {
        return Fail(ERR_OPTION, "N_KNTFSP");
    }
    const bool done = vk::nurbs::WithFixedDegree(p, [&](auto degree) {
        return derivativesOfDegree<decltype(degree)::value>(curve, u, side, p, d, ders);
    });
    return done ? kSuccess : Fail(ERR_INPUT, kName);
}

extern "C" int16_t N_currdr(const CurveRec* curve, double u, int16_t side, int32_t k,
                            WeightedPointRec* ders) {
    static const char* const kName = "N_CURRDR";
    if (!readable(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    if (E_parval(curve->knots, u, kName) != kSuccess) {
        return kFailure;
    }
    if (k < 0 || ders == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    // The table grows with the degree, so any degree the record can hold is served.
    if (checkShape(curve, INT16_MAX, kName) != kSuccess) {
        return kFailure;
    }
    const int p = curve->degree;
    double** table = S_getr2d(k, p, local.get());
    if (table == nullptr) {
        return kFailure;
    }
    int32_t span = 0;
    if (N_kntadb(curve->knots, curve->degree, u, side, k, table, &span) != kSuccess) {
        return kFailure;
    }
    const WeightedPointRec* P = curve->polygon->points + (span - p);
    for (int32_t l = 0; l <= k; ++l) {
        ders[l] = WeightedPointRec{0.0, 0.0, 0.0, 0.0};
        for (int j = 0; j <= p; ++j) {
            A_updcpt(table[l][j], P[j], &ders[l]);
        }
    }
    return kSuccess;
}

extern "C" int16_t N_curfre(const CurveRec* curve, double u, int16_t side, PointRec* point,
                            PointRec* tangent, PointRec* normal, PointRec* binormal) {
    if (curve == nullptr) {
        return Fail(ERR_INPUT, "N_CURFRE");
    }
    if (curve->degree <= 1) {
        return Fail(ERR_DEGREE, "N_CURFRE");
    }
    std::array<PointRec, kFrameOrder + 1> D;
    if (N_curder(curve, u, side, kFrameOrder, D.data()) != kSuccess) {
        return kFailure;
    }
    *point = D[0];
    double speed = 0.0;
    if (G_vecnor(D[1], tangent, &speed) != kSuccess) {
        return kFailure;
    }
    PointRec b;
    G_veccrp(D[1], D[2], &b);
    if (G_vecnip(&b) != kSuccess) {
        return kFailure;
    }
    *binormal = b;
    G_veccrp(b, *tangent, normal);
    return kSuccess;
}

extern "C" int16_t N_curcrv(const CurveRec* curve, double u, int16_t side, double* curvature,
                            PointRec* point, PointRec* tangent, int16_t flag, PointRec* centre,
                            PointRec* binormal) {
    std::array<PointRec, kFrameOrder + 1> D;
    if (N_curder(curve, u, side, kFrameOrder, D.data()) != kSuccess) {
        return kFailure;
    }
    PointRec cross;
    G_veccrp(D[1], D[2], &cross);
    const double numerator = length(cross);
    const double speed = length(D[1]);
    const double denominator = speed * speed * speed;
    if (M_chkfop(numerator, denominator, FOP_DIVIDE) != FOP_SAFE) {
        return Fail(ERR_DIVISION, "N_CURCRV");
    }
    const double kappa = numerator / denominator;
    *curvature = kappa;
    if (flag != CURVATURE_WITH_CENTRE) {
        *point = D[0];
        double len = 0.0;
        return G_vecnor(D[1], tangent, &len);
    }
    if (M_chkfop(1.0, kappa, FOP_DIVIDE) != FOP_SAFE) {
        return Fail(ERR_DIVISION, "N_CURCRV");
    }
    PointRec normal;
    if (N_curfre(curve, u, side, point, tangent, &normal, binormal) != kSuccess) {
        return kFailure;
    }
    G_vecpfv(D[0], 1.0 / kappa, normal, centre);
    return kSuccess;
}
