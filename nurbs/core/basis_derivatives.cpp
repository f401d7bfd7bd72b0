// Derivatives of one basis function, of all non-zero basis functions of a span, and the surface
// tables of basis products and rational basis derivatives.
#include "nurbs/core/basis_derivatives.h"

#include <algorithm>
#include <array>

#include "nurbs/core/basis.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/span_basis_internal.h"
#include "nurbs/core/tolerances.h"

namespace {

using vk::nurbs::BasisDerivativeRows;
using vk::nurbs::BasisDerivativeWork;
using vk::nurbs::kDerivativeTableWidth;
using vk::nurbs::kMaxDerivativeDegree;
using vk::nurbs::kMaxDerivativeOrder;
using vk::nurbs::LocalStack;
using vk::nurbs::NeverRefuse;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

bool hasKnots(const KnotVectorRec* knots) {
    // With last at least 0, both U[0] and U[last] can be read, which the range test in
    // surfaceTables relies on before any span check has run.
    return knots != nullptr && knots->knots != nullptr && knots->last >= 0;
}

// Degree-0 indicator of N(i+j, 0) at u for the span rule of a side.
double indicatorRight(const double* U, int32_t index, double u) {
    return (U[index] <= u && u < U[index + 1]) ? 1.0 : 0.0;
}
// A parameter equal to a knot counts for the interval ending there, while indicatorRight counts it
// for the interval starting there. An empty interval gives 0 under both rules, so at a repeated
// knot at most one degree-0 function is 1.
double indicatorLeft(const double* U, int32_t index, double u) {
    return (U[index] < u && u <= U[index + 1]) ? 1.0 : 0.0;
}

// One direction of a surface table: rows 0..order of the p + 1 non-zero basis functions and
// their derivatives, rows above the degree cleared.
using DirectionTable =
    std::array<std::array<double, kDerivativeTableWidth>, kMaxDerivativeOrder + 1>;

// The caller must have bounded order and p by the table's dimensions, since nothing here checks
// them. Only rows 0..order and columns 0..p are written; the rest of the table stays
// uninitialised.
int16_t directionTable(const KnotVectorRec* knots, int16_t p, double u, int16_t side, int32_t order,
                       DirectionTable& table, int32_t* span) {
    // The span search's failures, under its name; the caller has checked the parameter's range.
    if (!vk::nurbs::KnotsHaveSpans(knots, p)) {
        return Fail(ERR_INPUT, "N_KNTFSP");
    }
    if (side != SPAN_RIGHT && side != SPAN_LEFT) {
        return Fail(ERR_OPTION, "N_KNTFSP");
    }
    *span = vk::nurbs::FindSpan(knots->knots, knots->last, p, u, side);
    // The basis recurrences divide by knot differences around the span, so a span of zero length
    // is refused before they start. *span is already set by then.
    if (!vk::nurbs::SpanHasLength(knots->knots, *span, p)) {
        return Fail(ERR_INPUT, "N_KNTFSP");
    }
    // A degree-p polynomial has no non-zero derivative above order p. With p = 2 and order = 4,
    // rows 0 to 2 are computed and rows 3 and 4 are zeroed, so callers can read every row up to
    // order without a degree test.
    const int computed = std::min<int>(order, p);
    for (int k = computed + 1; k <= order; ++k) {
        std::fill(table[k].begin(), table[k].begin() + p + 1, 0.0);
    }
    vk::nurbs::WithFixedDegree(p, [&](auto degree) {
        vk::nurbs::BasisDerivativesOfDegree<decltype(degree)::value>(knots->knots, *span, p, u,
                                                                     computed, table);
    });
    return kSuccess;
}

// The checks and both direction tables common to the two surface tables.
int16_t surfaceTables(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                      int32_t du, int32_t dv, double**** T, DirectionTable& Nu, DirectionTable& Nv,
                      int32_t* span_u, int32_t* span_v, const char* name) {
    if (surface == nullptr || !hasKnots(surface->knotsU) || !hasKnots(surface->knotsV) ||
        T == nullptr || span_u == nullptr || span_v == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    const KnotVectorRec* knotsU = surface->knotsU;
    const KnotVectorRec* knotsV = surface->knotsV;
    // Written so that NaN falls outside.
    if (!(u >= knotsU->knots[0] && u <= knotsU->knots[knotsU->last] && v >= knotsV->knots[0] &&
          v <= knotsV->knots[knotsV->last])) {
        return Fail(ERR_PARAM, name);
    }
    // Orders and degrees are bounded before directionTable runs because the tables are fixed-size
    // arrays on the caller's stack. An order that is too high is reported ahead of a negative one
    // in the other direction.
    if (du > kMaxDerivativeOrder || dv > kMaxDerivativeOrder) {
        return Fail(ERR_DERIV_ORDER, name);
    }
    if (du < 0 || dv < 0) {
        return Fail(ERR_INPUT, name);
    }
    if (surface->degreeU > kMaxDerivativeDegree || surface->degreeV > kMaxDerivativeDegree) {
        return Fail(ERR_DEGREE, name);
    }
    // The u direction goes first, so its error is the one recorded when both would fail. If only v
    // fails, *span_u has already been written.
    if (directionTable(knotsU, surface->degreeU, u, side_u, du, Nu, span_u) != kSuccess) {
        return kFailure;
    }
    return directionTable(knotsV, surface->degreeV, v, side_v, dv, Nv, span_v);
}

// The triangle k + l <= du is asked for only with equal orders.
bool triangular(int16_t mode, int32_t du, int32_t dv) {
    return mode == DERIV_TABLE_TRIANGLE && du == dv;
}

// Last l of row k of the table the mode allows.
int32_t lastL(bool triangle, int32_t k, int32_t du, int32_t dv) {
    // With du = dv = 2 the triangle has l up to 2, 1 and 0 for k = 0, 1 and 2: six tables instead
    // of nine. Unequal orders always give the full rectangle.
    return triangle ? du - k : dv;
}

}  // namespace

// Computes N(i, p) and its derivatives up to order n at u without searching for a span. It builds
// a triangular table Ni[j][k] = N(i+j, k), reads the value from its top degree, and forms each
// derivative from a lower-degree column.
extern "C" int16_t N_kntbad(const KnotVectorRec* knots, int32_t i, int16_t p, double u,
                            int16_t side, int32_t n, double* ders) {
    static const char* const kName = "N_KNTBAD";
    if (E_parval(knots, u, kName) != kSuccess) {
        return kFailure;
    }
    if (p < 0 || n < 0 || ders == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const double* U = knots->knots;
    const int32_t m = knots->last;
    // N(i, p) spans the knots U[i] to U[i+p+1], so i + p + 1 may not pass m. This bound keeps the
    // knot reads below inside the array.
    if (i < 0 || i > m - p - 1) {
        return Fail(ERR_INDEX, kName);
    }
    LocalStack local;
    double** Ni = S_getr2d(p, p, local.get());
    double* ND = S_getr1d(p, local.get());
    if (Ni == nullptr || ND == nullptr) {
        return kFailure;
    }
    // The code below treats whatever is not SPAN_RIGHT as the left rule in places, so other values
    // have to be turned away before it.
    if (side != SPAN_RIGHT && side != SPAN_LEFT) {
        return Fail(ERR_OPTION, kName);
    }

    // Degree-0 functions. The end cases give the functions that reach an end of the domain their
    // one-sided values there, which the side's own rule would give as 0.
    bool useRightRule = (side == SPAN_RIGHT);
    bool supportTest = true;
    // Indices from m-2p-1 are the functions alive on the last span. For U = 0,0,0,1,1,1 with p =
    // 2, u = 1 and i = 2, the right rule gives only zeros; the left rule sets N(2, 0) = 1 and the
    // value becomes 1. The support test must be skipped too, as it would reject u = U[i+p+1].
    if (side == SPAN_RIGHT && u == U[m - p] && i >= m - 2 * p - 1) {
        useRightRule = false;
        supportTest = false;
    } else if (side == SPAN_LEFT && u == U[p] && i <= p) {
        // The mirror case at the domain's start: functions 0 to p can live on the first span, and
        // the right rule picks the interval that begins at U[p].
        useRightRule = true;
        supportTest = false;
    }
    if (supportTest) {
        // The support is half-open on the same side as the degree-0 indicators. Outside it the
        // value and all n derivatives are zero, so the table need not be built.
        const bool outside = (side == SPAN_RIGHT) ? (u < U[i] || u >= U[i + p + 1])
                                                  : (u <= U[i] || u > U[i + p + 1]);
        if (outside) {
            std::fill(ders, ders + n + 1, 0.0);
            return kSuccess;
        }
    }
    for (int j = 0; j <= p; ++j) {
        Ni[j][0] = useRightRule ? indicatorRight(U, i + j, u) : indicatorLeft(U, i + j, u);
    }

    // Raise the degree; zero entries are skipped so that zero-length spans divide nothing.
    for (int k = 1; k <= p; ++k) {
        // saved carries the left-hand term of the recurrence. Each quotient temp serves two
        // neighbours: the right-hand term of entry j and, through saved, the left-hand term of
        // entry j + 1.
        double saved = (Ni[0][k - 1] == 0.0) ? 0.0 : (u - U[i]) * Ni[0][k - 1] / (U[i + k] - U[i]);
        for (int j = 0; j <= p - k; ++j) {
            const double left = U[i + j + 1];
            const double right = U[i + j + k + 1];
            if (Ni[j + 1][k - 1] == 0.0) {
                Ni[j][k] = saved;
                saved = 0.0;
            } else {
                const double temp = Ni[j + 1][k - 1] / (right - left);
                Ni[j][k] = saved + (right - u) * temp;
                saved = (u - left) * temp;
            }
        }
    }
    ders[0] = Ni[0][p];
    for (int32_t k = p + 1; k <= n; ++k) {
        ders[k] = 0.0;
    }

    const int order = std::min<int32_t>(n, p);
    // The k-th derivative starts from the k + 1 functions of degree p-k and is differentiated k
    // times, the degree rising by one each pass. For p = 3 and k = 2, ND starts with N(i..i+2, 1)
    // and the passes multiply by 2 and then 3. ND is overwritten on the way, so it is reloaded
    // from Ni for each k.
    for (int k = 1; k <= order; ++k) {
        for (int j = 0; j <= k; ++j) {
            ND[j] = Ni[j][p - k];
        }
        for (int jj = 1; jj <= k; ++jj) {
            const double degree = p - k + jj;
            // A function that is zero contributes nothing, and its knot difference may be zero as
            // well, so the quotient is taken as 0 rather than computed.
            double saved = (ND[0] == 0.0) ? 0.0 : ND[0] / (U[i + p - k + jj] - U[i]);
            // Updating ND in place works because entry j + 1 is read before it is overwritten, and
            // the quotient of the old entry j is kept in saved.
            for (int j = 0; j <= k - jj; ++j) {
                const double left = U[i + j + 1];
                const double right = U[i + j + p - k + jj + 1];
                if (ND[j + 1] == 0.0) {
                    ND[j] = degree * saved;
                    saved = 0.0;
                } else {
                    const double temp = ND[j + 1] / (right - left);
                    ND[j] = degree * (saved - temp);
                    saved = temp;
                }
            }
        }
        ders[k] = ND[0];
    }
    return kSuccess;
}

// ders needs rows 0..n with p + 1 entries each; ders[k][j] belongs to function span-p+j. The span
// is written first, so it is set even when a later allocation or division fails.
extern "C" int16_t N_kntadb(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                            int32_t n, double** ders, int32_t* span) {
    if (n < 0 || ders == nullptr || span == nullptr) {
        return Fail(ERR_INPUT, "N_KNTADB");
    }
    if (N_kntfsp(knots, p, u, side, span) != kSuccess) {
        return kFailure;
    }
    for (int32_t k = p + 1; k <= n; ++k) {
        std::fill(ders[k], ders[k] + p + 1, 0.0);
    }
    LocalStack local;
    double* left = S_getr1d(p, local.get());
    double* right = S_getr1d(p, local.get());
    double** ndu = S_getr2d(p, p, local.get());
    double** a = S_getr2d(1, p, local.get());
    if (left == nullptr || right == nullptr || ndu == nullptr || a == nullptr) {
        return kFailure;
    }
    // BasisDerivativeRows consults this before dividing; a refused quotient ends the computation
    // and is reported as ERR_DIVISION, with ders possibly partly written.
    const auto refuses = [](double numerator, double denominator) {
        return M_chkfop(numerator, denominator, FOP_DIVIDE) != FOP_SAFE;
    };
    if (!BasisDerivativeRows(knots->knots, *span, p, u, std::min<int32_t>(n, p), left, right, ndu,
                             a, ders, refuses)) {
        return Fail(ERR_DIVISION, "N_KNTADB");
    }
    return kSuccess;
}

// Same rows as N_kntadb, but in the caller's scratch, so nothing is allocated here. By the sizes
// N_kntadb uses, left and right need p + 1 entries, ndu p + 1 rows of p + 1, and a two rows of p +
// 1.
extern "C" int16_t N_kntadb0(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                             int32_t n, double** ders, int32_t* span, double* left, double* right,
                             double** ndu, double** a) {
    if (n < 0 || ders == nullptr || span == nullptr || left == nullptr || right == nullptr ||
        ndu == nullptr || a == nullptr) {
        return Fail(ERR_INPUT, "N_KNTADB0");
    }
    if (N_kntfsp(knots, p, u, side, span) != kSuccess) {
        return kFailure;
    }
    for (int32_t k = p + 1; k <= n; ++k) {
        std::fill(ders[k], ders[k] + p + 1, 0.0);
    }
    // The result is not read: with NeverRefuse there is no refused division to report, unlike in
    // N_kntadb.
    BasisDerivativeRows(knots->knots, *span, p, u, std::min<int32_t>(n, p), left, right, ndu, a,
                        ders, NeverRefuse{});
    return kSuccess;
}

// T[k][l][i][j] is the k-th u derivative of function span_u-p+i times the l-th v derivative of
// function span_v-q+j. The caller supplies planes of p + 1 by q + 1 entries; in triangle mode
// those with k + l > du are left untouched.
extern "C" int16_t N_kntabd(const SurfaceRec* surface, double u, double v, int16_t side_u,
                            int16_t side_v, int16_t mode, int32_t du, int32_t dv, double**** T,
                            int32_t* span_u, int32_t* span_v) {
    DirectionTable Nu;
    DirectionTable Nv;
    if (surfaceTables(surface, u, v, side_u, side_v, du, dv, T, Nu, Nv, span_u, span_v,
                      "N_KNTABD") != kSuccess) {
        return kFailure;
    }
    const int p = surface->degreeU;
    const int q = surface->degreeV;
    const bool triangle = triangular(mode, du, dv);
    for (int32_t k = 0; k <= du; ++k) {
        for (int32_t l = 0; l <= lastL(triangle, k, du, dv); ++l) {
            double** plane = T[k][l];
            for (int i = 0; i <= p; ++i) {
                for (int j = 0; j <= q; ++j) {
                    plane[i][j] = Nu[k][i] * Nv[l][j];
                }
            }
        }
    }
    return kSuccess;
}

// Derivatives of the rational basis R = w N(u) N(v) / W, where W is the weighted sum of the basis
// products. They follow from differentiating R W = w N(u) N(v) by the product rule and solving for
// the highest derivative of R. W must not vanish at (u, v); positive weights ensure that.
extern "C" int16_t N_kntasd(const SurfaceRec* surface, double u, double v, int16_t side_u,
                            int16_t side_v, int16_t mode, int32_t du, int32_t dv, double**** T,
                            int32_t* span_u, int32_t* span_v) {
    static const char* const kName = "N_KNTASD";
    DirectionTable Nu;
    DirectionTable Nv;
    if (surfaceTables(surface, u, v, side_u, side_v, du, dv, T, Nu, Nv, span_u, span_v, kName) !=
        kSuccess) {
        return kFailure;
    }
    const int p = surface->degreeU;
    const int q = surface->degreeV;
    const NetRec* net = surface->net;
    // The active points reach index span + (0..degree) - degree, at most m - p - 1 in u.
    if (net == nullptr || net->rows == nullptr || surface->knotsU->last - p - 1 > net->lastU ||
        surface->knotsV->last - q - 1 > net->lastV) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t firstU = *span_u - p;
    const int32_t firstV = *span_v - q;

    std::array<std::array<double, kDerivativeTableWidth>, kDerivativeTableWidth> w;
    for (int i = 0; i <= p; ++i) {
        const WeightedPointRec* row = net->rows[firstU + i] + firstV;
        for (int j = 0; j <= q; ++j) {
            // Points marked as non-rational take weight 1. If all active weights are 1, W is 1 and
            // its derivatives are 0 up to rounding, so the result reduces to the products of
            // N_kntabd.
            w[i][j] = (row[j].w == NONRATIONAL_MARK) ? 1.0 : row[j].w;
        }
    }

    // Derivatives of the weight function W(u, v).
    std::array<std::array<double, kMaxDerivativeOrder + 1>, kMaxDerivativeOrder + 1> W;
    for (int32_t k = 0; k <= du; ++k) {
        for (int32_t l = 0; l <= dv; ++l) {
            double sum = 0.0;
            for (int i = 0; i <= p; ++i) {
                double inner = 0.0;
                for (int j = 0; j <= q; ++j) {
                    inner += Nv[l][j] * w[i][j];
                }
                sum += Nu[k][i] * inner;
            }
            W[k][l] = sum;
        }
    }

    // Binomial coefficients by Pascal's rule. The zero initialisation matters: for b = a the rule
    // reads C[a-1][a], which is never assigned, as in C[2][2] = C[1][1] + C[1][2] = 1 + 0.
    std::array<std::array<int32_t, kMaxDerivativeOrder + 1>, kMaxDerivativeOrder + 1> C{};
    const int32_t top = std::max(du, dv);
    for (int32_t a = 0; a <= top; ++a) {
        C[a][0] = 1;
        for (int32_t b = 1; b <= a; ++b) {
            C[a][b] = C[a - 1][b - 1] + C[a - 1][b];
        }
    }

    const bool triangle = triangular(mode, du, dv);
    std::array<std::array<double, kMaxDerivativeOrder + 1>, kMaxDerivativeOrder + 1> R;
    for (int i = 0; i <= p; ++i) {
        for (int j = 0; j <= q; ++j) {
            // Ascending k and l are required, because each entry uses R at lower orders of the
            // same function. In triangle mode those lower orders also satisfy the triangle's
            // limit, so they have been computed. R is scratch, refilled for each i and j.
            for (int32_t k = 0; k <= du; ++k) {
                for (int32_t l = 0; l <= lastL(triangle, k, du, dv); ++l) {
                    double value = w[i][j] * Nu[k][i] * Nv[l][j];
                    // These are the terms where W is differentiated in v only. For k = 0 and l =
                    // 1, value becomes w N(u) N'(v) - W[0][1] R[0][0].
                    for (int32_t b = 1; b <= l; ++b) {
                        value -= C[l][b] * W[0][b] * R[k][l - b];
                    }
                    for (int32_t a = 1; a <= k; ++a) {
                        // Collects the terms with a derivatives of W in u; the b = 0 term stands
                        // outside the loop as C[l][0] is 1. For k = l = 1 this is W[1][0] R[0][1]
                        // + W[1][1] R[0][0].
                        double mixed = W[a][0] * R[k - a][l];
                        for (int32_t b = 1; b <= l; ++b) {
                            mixed += C[l][b] * W[a][b] * R[k - a][l - b];
                        }
                        value -= C[k][a] * mixed;
                    }
                    R[k][l] = value / W[0][0];
                    T[k][l][i][j] = R[k][l];
                }
            }
        }
    }
    return kSuccess;
}
