// Surface points, partial derivatives (with the process-wide scratch table of N_surder) and
// unit normals.
#include "nurbs/core/surface_eval.h"
#include "nurbs/core/surface_eval_internal.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "nurbs/core/basis.h"
#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/span_basis_internal.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/core/weighted_sum_internal.h"

namespace {

using vk::nurbs::kMaxBasisDegree;
using vk::nurbs::kMaxDerivativeDegree;
using vk::nurbs::kMaxDerivativeOrder;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

// A tangent shorter than this (the point-coincidence tolerance scaled down by 1000) has no
// direction to normalise.
constexpr double kTangentTolerance = vk::nurbs::kPointTolerance * 0.001;

// Accumulation of s*P into acc with the marker rule of control-point sums: a planar or
// non-rational term makes the sum so. Inline here because it sits in the innermost loop of
// point evaluation.
inline void accumulate(double s, const WeightedPointRec& P, WeightedPointRec& acc) {
    acc.x += s * P.x;
    acc.y += s * P.y;
    acc.z = (P.z == PLANAR_MARK) ? PLANAR_MARK : acc.z + s * P.z;
    acc.w = (P.w == NONRATIONAL_MARK) ? NONRATIONAL_MARK : acc.w + s * P.w;
}

// The Euclidean point of a control point (x, y, z divided by w unless non-rational; a planar z
// reads 0), inline for the derivative sums.
inline PointRec euclidean(const WeightedPointRec& P) {
    const double z = (P.z == PLANAR_MARK) ? 0.0 : P.z;
    if (P.w == NONRATIONAL_MARK) {
        return PointRec{P.x, P.y, z};
    }
    return PointRec{P.x / P.w, P.y / P.w, z / P.w};
}

// The point of a checked surface record for the degrees P in both directions (P = 0: the
// degrees read at run time), with the failures of the basis routine. The sums follow the marker
// rule of accumulate().
template <int P>
inline int16_t pointOfDegrees(const SurfaceRec* surface, double u, double v, int16_t side_u,
                              int16_t side_v, PointRec* point) {
    using vk::nurbs::SpanBasisOfDegree;
    const int p = P > 0 ? P : surface->degreeU;
    const int q = P > 0 ? P : surface->degreeV;
    constexpr int kSize = P > 0 ? P + 1 : kMaxBasisDegree + 1;
    std::array<double, kSize> Nu;
    std::array<double, kSize> Nv;
    int32_t su = 0;
    int32_t sv = 0;
    if (SpanBasisOfDegree<P>(surface->knotsU, p, u, side_u, Nu.data(), &su) != kSuccess ||
        SpanBasisOfDegree<P>(surface->knotsV, q, v, side_v, Nv.data(), &sv) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec* const* rows = surface->net->rows + (su - p);
    const int32_t firstV = sv - q;
    vk::nurbs::WeightedSum A;
#pragma GCC unroll 4
    for (int i = 0; i <= p; ++i) {
        const WeightedPointRec* row = rows[i] + firstV;
        vk::nurbs::WeightedSum B;
#pragma GCC unroll 4
        for (int j = 0; j <= q; ++j) {
            B.add(Nv[j], row[j]);
        }
        A.add(Nu[i], B);
    }
    *point = euclidean(A.coordinates());
    return kSuccess;
}

// The (k, l) entries a derivative table of the given mode and orders holds: the triangle
// k + l <= du for the triangle mode with equal orders, otherwise the full rectangle.
inline int32_t lastColumn(bool triangle, int32_t k, int32_t du, int32_t dv) {
    return triangle ? du - k : dv;
}

inline bool isTriangle(int16_t mode, int32_t du, int32_t dv) {
    return mode == DERIV_TABLE_TRIANGLE && du == dv;
}

// Both parameters within their closed knot ranges; NaN falls outside.
bool parametersInRange(const SurfaceRec* surface, double u, double v) {
    const KnotVectorRec* U = surface->knotsU;
    const KnotVectorRec* V = surface->knotsV;
    return u >= U->knots[0] && u <= U->knots[U->last] && v >= V->knots[0] && v <= V->knots[V->last];
}

// The arguments both derivative routines need before they size a table: a readable record,
// an output table, orders of at least 0 and degrees the fixed tables of the products hold.
bool failsDerivativeArguments(const SurfaceRec* surface, bool haveTable, int32_t du, int32_t dv,
                              const char* name) {
    if (!haveTable || du < 0 || dv < 0 || !vk::nurbs::SurfaceIsReadable(surface)) {
        Fail(ERR_INPUT, name);
        return true;
    }
    if (surface->degreeU > kMaxDerivativeDegree || surface->degreeV > kMaxDerivativeDegree) {
        Fail(ERR_DEGREE, name);
        return true;
    }
    return false;
}

// Orders above the product tables' limit fail as the table routines report them (the parameters
// first, then the orders), but before any table is sized for them.
int16_t failOrders(const SurfaceRec* surface, double u, double v, const char* tableName) {
    return Fail(parametersInRange(surface, u, v) ? ERR_DERIV_ORDER : ERR_PARAM, tableName);
}

// ---- The scratch table of N_surder --------------------------------------------------------

// The four-level table T[k][l][i][j] of N_surder as four heap blocks, kept between calls and
// the sizes it was allocated for. It belongs to no stack record; only N_surder_free frees it.
struct SurfaceDerivativeScratch {
    double**** kRows = nullptr;  // du + 1 pointers
    double*** klRows = nullptr;  // (du + 1)(dv + 1) pointers
    double** kliRows = nullptr;  // (du + 1)(dv + 1)(p + 1) pointers
    double* data = nullptr;      // (du + 1)(dv + 1)(p + 1)(q + 1) doubles
    int32_t du = 0;
    int32_t dv = 0;
    int32_t p = 0;
    int32_t q = 0;
    // The sizes the pointer levels are laid out for at present; -1 while they are not.
    std::array<int32_t, 4> laidOut{-1, -1, -1, -1};
};

SurfaceDerivativeScratch g_surfaceDerivativeScratch;
int64_t g_scratchAllocations = 0;
int g_failScratchBlock = -1;

// 0 when all four blocks exist and every requested size is at most the recorded one, else 1.
int N_surder_fits(int32_t du, int32_t dv, int32_t p, int32_t q) {
    const SurfaceDerivativeScratch& s = g_surfaceDerivativeScratch;
    const bool present =
        s.kRows != nullptr && s.klRows != nullptr && s.kliRows != nullptr && s.data != nullptr;
    return (present && du <= s.du && dv <= s.dv && p <= s.p && q <= s.q) ? 0 : 1;
}

void* scratchBlock(int index, size_t bytes) {
    if (index == g_failScratchBlock) {
        g_failScratchBlock = -1;
        return nullptr;
    }
    return std::malloc(bytes);
}

// Allocates the four blocks for exactly these sizes and records them; a refused block stays
// null (the caller tests for it).
void N_surder_alloc(int32_t du, int32_t dv, int32_t p, int32_t q) {
    SurfaceDerivativeScratch& s = g_surfaceDerivativeScratch;
    const size_t k = static_cast<size_t>(du) + 1;
    const size_t kl = k * (static_cast<size_t>(dv) + 1);
    const size_t kli = kl * (static_cast<size_t>(p) + 1);
    const size_t klij = kli * (static_cast<size_t>(q) + 1);
    s.kRows = static_cast<double****>(scratchBlock(0, k * sizeof(double***)));
    s.klRows = static_cast<double***>(scratchBlock(1, kl * sizeof(double**)));
    s.kliRows = static_cast<double**>(scratchBlock(2, kli * sizeof(double*)));
    s.data = static_cast<double*>(scratchBlock(3, klij * sizeof(double)));
    s.du = du;
    s.dv = dv;
    s.p = p;
    s.q = q;
    s.laidOut = {-1, -1, -1, -1};
    ++g_scratchAllocations;
}

// Lays the pointer levels out for the current sizes, which fit inside the allocated ones.
double**** layOutScratch(int32_t du, int32_t dv, int32_t p, int32_t q) {
    SurfaceDerivativeScratch& s = g_surfaceDerivativeScratch;
    const std::array<int32_t, 4> sizes{du, dv, p, q};
    if (s.laidOut == sizes) {
        return s.kRows;
    }
    s.laidOut = sizes;
    for (int32_t k = 0; k <= du; ++k) {
        s.kRows[k] = s.klRows + k * (dv + 1);
        for (int32_t l = 0; l <= dv; ++l) {
            const int32_t kl = k * (dv + 1) + l;
            s.klRows[kl] = s.kliRows + kl * (p + 1);
            for (int32_t i = 0; i <= p; ++i) {
                s.kliRows[kl * (p + 1) + i] = s.data + (kl * (p + 1) + i) * (q + 1);
            }
        }
    }
    return s.kRows;
}

// ---- Normals ----------------------------------------------------------------------------------

// The length of v as G_vecmag takes it.
inline double lengthOf(const PointRec& v) {
    return std::sqrt((v.y * v.y + v.x * v.x) + v.z * v.z);
}

// The guard's answer for 1 / length: lengths of moderate size are safe whatever the guard's
// switch says, so the guard is only asked about the others.
inline bool reciprocalRefused(double length) {
    if (length >= 0x1p-500 && length <= 0x1p500) {
        return false;
    }
    return M_chkfop(1.0, length, FOP_DIVIDE) != FOP_SAFE;
}

// The outputs of the normal routines from the point and the two first partial derivatives: the
// raw tangents are written first, then made unit; the normal is the unit cross product of the
// unit tangents. The three lengths are taken once each and side by side: the cross product of the
// raw tangents scaled by both reciprocal lengths is that of the unit tangents.
[[gnu::always_inline]] inline int16_t finishNormal(const PointRec& S, const PointRec& Su,
                                                   const PointRec& Sv, PointRec* point,
                                                   PointRec* tu, PointRec* tv, PointRec* normal) {
    *point = S;
    *tu = Su;
    *tv = Sv;
    const double lengthU = lengthOf(Su);
    const double lengthV = lengthOf(Sv);
    const PointRec cross{Su.y * Sv.z - Su.z * Sv.y, Su.z * Sv.x - Su.x * Sv.z,
                         Su.x * Sv.y - Su.y * Sv.x};
    const double lengthC = lengthOf(cross);
    if (lengthU <= kTangentTolerance) {
        return Fail(ERR_DEGENERATE, "N_SURNOR");
    }
    if (reciprocalRefused(lengthU)) {
        return Fail(ERR_DEGENERATE, "G_VECNIP");
    }
    const double inverseU = 1.0 / lengthU;
    *tu = PointRec{inverseU * Su.x, inverseU * Su.y, inverseU * Su.z};
    if (lengthV <= kTangentTolerance) {
        return Fail(ERR_DEGENERATE, "N_SURNOR");
    }
    if (reciprocalRefused(lengthV)) {
        return Fail(ERR_DEGENERATE, "G_VECNIP");
    }
    const double inverseV = 1.0 / lengthV;
    *tv = PointRec{inverseV * Sv.x, inverseV * Sv.y, inverseV * Sv.z};
    // |tu x tv| of the unit tangents.
    if (lengthC * (inverseU * inverseV) <= vk::nurbs::kZeroLength) {
        return Fail(ERR_DEGENERATE, "N_SURNOR");
    }
    if (reciprocalRefused(lengthC)) {
        return Fail(ERR_DEGENERATE, "G_VECNIP");
    }
    const double inverseC = 1.0 / lengthC;
    *normal = PointRec{inverseC * cross.x, inverseC * cross.y, inverseC * cross.z};
    return kSuccess;
}

// Rows 0 and 1 of one direction's basis functions for the degree P (P = 0: any degree up to the
// derivative limit, read from p) at a parameter of the domain, on a valid side. False for a span
// of zero length, which the general path refuses with its errors.
template <int P, class Rows>
[[gnu::always_inline]] inline bool tangentBasis(const KnotVectorRec* knots, int p, double u,
                                                int16_t side, Rows& rows, int32_t* span) {
    const int degree = P > 0 ? P : p;
    const double* U = knots->knots;
    const int32_t s = vk::nurbs::FindSpan(U, knots->last, degree, u, side);
    if (!vk::nurbs::SpanHasLength(U, s, degree)) {
        return false;
    }
    if constexpr (P > 0) {
        vk::nurbs::BasisDerivativesWithReciprocals<P, 1>(U, s, u, rows);
    } else {
        if (degree == 0) {
            rows[1][0] = 0.0;
        }
        vk::nurbs::BasisDerivativesOfDegree<0>(U, s, degree, u, degree > 0 ? 1 : 0, rows);
    }
    *span = s;
    return true;
}

// The normal of a checked surface record at (u, v) in the domain on valid sides, for the degrees P
// in both directions (P = 0: read at run time), from the basis functions' first derivatives in
// local arrays: the point and the partial derivatives are summed row by row, a rational net in
// homogeneous form with the quotient rule at the end (one reciprocal of the weight). -1 when a
// span has zero length: the caller takes the general path.
template <int P>
inline int16_t normalOfDegrees(const SurfaceRec* surface, double u, double v, int16_t side_u,
                               int16_t side_v, PointRec* point, PointRec* tu, PointRec* tv,
                               PointRec* normal) {
    constexpr int kWidth = P > 0 ? P + 1 : vk::nurbs::kDerivativeTableWidth;
    const int p = P > 0 ? P : surface->degreeU;
    const int q = P > 0 ? P : surface->degreeV;
    std::array<std::array<double, kWidth>, 2> Nu;
    std::array<std::array<double, kWidth>, 2> Nv;
    int32_t su = 0;
    int32_t sv = 0;
    if (!tangentBasis<P>(surface->knotsU, p, u, side_u, Nu, &su) ||
        !tangentBasis<P>(surface->knotsV, q, v, side_v, Nv, &sv)) {
        return -1;
    }
    // Two coordinates per instruction, (x, y) and (z, w), each summed in the order of the terms.
    // A planar z counts as 0; a point without a weight counts with weight 1 in a rational net and
    // contributes weight 0 in a polynomial one, whose sums of w are not used. A polynomial net
    // with a weighted point in the span (not a well-formed record) takes the general path, which
    // projects every point.
    typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
    typedef long long Bits __attribute__((vector_size(2 * sizeof(double))));
    const bool rational = surface->net->rows[0][0].w != NONRATIONAL_MARK;
    const Bits unitWeight = (Bits)(rational ? Pair{0.0, 1.0} : Pair{0.0, 0.0});
    const Pair markers = {PLANAR_MARK, NONRATIONAL_MARK};
    Bits allMarked = {-1, -1};
    WeightedPointRec* const* rows = surface->net->rows + (su - p);
    const int32_t firstV = sv - q;
    Pair Sxy = {0.0, 0.0}, Szw = {0.0, 0.0};
    Pair Uxy = {0.0, 0.0}, Uzw = {0.0, 0.0};
    Pair Vxy = {0.0, 0.0}, Vzw = {0.0, 0.0};
#pragma GCC unroll 4
    for (int i = 0; i <= p; ++i) {
        const WeightedPointRec* row = rows[i] + firstV;
        Pair r0xy = {0.0, 0.0}, r0zw = {0.0, 0.0};
        Pair r1xy = {0.0, 0.0}, r1zw = {0.0, 0.0};
#pragma GCC unroll 4
        for (int j = 0; j <= q; ++j) {
            const Pair xy = {row[j].x, row[j].y};
            const Pair raw = {row[j].z, row[j].w};
            const Bits marked = (raw == markers);
            allMarked &= marked;
            const Pair zw = (Pair)(((Bits)raw & ~marked) | (unitWeight & marked));
            const double n0 = Nv[0][j];
            const double n1 = Nv[1][j];
            r0xy += n0 * xy;
            r0zw += n0 * zw;
            r1xy += n1 * xy;
            r1zw += n1 * zw;
        }
        const double a = Nu[0][i];
        const double b = Nu[1][i];
        Sxy += a * r0xy;
        Szw += a * r0zw;
        Uxy += b * r0xy;
        Uzw += b * r0zw;
        Vxy += a * r1xy;
        Vzw += a * r1zw;
    }
    if (!rational) {
        if (allMarked[1] == 0) {
            return -1;
        }
        return finishNormal(PointRec{Sxy[0], Sxy[1], Szw[0]}, PointRec{Uxy[0], Uxy[1], Uzw[0]},
                            PointRec{Vxy[0], Vxy[1], Vzw[0]}, point, tu, tv, normal);
    }
    // The quotient rule on the homogeneous sums, with one reciprocal of the weight.
    const double inverse = 1.0 / Szw[1];
    const PointRec S{Sxy[0] * inverse, Sxy[1] * inverse, Szw[0] * inverse};
    const PointRec Su{(Uxy[0] - Uzw[1] * S.x) * inverse, (Uxy[1] - Uzw[1] * S.y) * inverse,
                      (Uzw[0] - Uzw[1] * S.z) * inverse};
    const PointRec Sv{(Vxy[0] - Vzw[1] * S.x) * inverse, (Vxy[1] - Vzw[1] * S.y) * inverse,
                      (Vzw[0] - Vzw[1] * S.z) * inverse};
    return finishNormal(S, Su, Sv, point, tu, tv, normal);
}

}  // namespace

namespace vk::nurbs {

bool SurfaceIsReadable(const SurfaceRec* surface) {
    if (surface == nullptr || surface->net == nullptr || surface->net->rows == nullptr ||
        surface->knotsU == nullptr || surface->knotsU->knots == nullptr ||
        surface->knotsV == nullptr || surface->knotsV->knots == nullptr) {
        return false;
    }
    const int32_t p = surface->degreeU;
    const int32_t q = surface->degreeV;
    const int32_t r = surface->knotsU->last;
    const int32_t s = surface->knotsV->last;
    const NetRec* net = surface->net;
    // Spans run up to r - p - 1 and s - q - 1 and use the points up to those indices.
    return p >= 0 && q >= 0 && r >= 0 && s >= 0 && net->lastU >= 0 && net->lastV >= 0 &&
           r - p - 1 <= net->lastU && s - q - 1 <= net->lastV;
}

SurfaceDerivativeScratchState SurfaceDerivativeScratchNow() {
    const SurfaceDerivativeScratch& s = g_surfaceDerivativeScratch;
    return SurfaceDerivativeScratchState{
        {s.kRows != nullptr, s.klRows != nullptr, s.kliRows != nullptr, s.data != nullptr},
        s.du,
        s.dv,
        s.p,
        s.q,
        g_scratchAllocations};
}

void FailSurfaceDerivativeScratchBlock(int block) {
    g_failScratchBlock = block;
}

}  // namespace vk::nurbs

extern "C" {

int16_t N_surevn(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                 PointRec* point) {
    if (point == nullptr || !vk::nurbs::SurfaceIsReadable(surface)) {
        return Fail(ERR_INPUT, "N_SUREVN");
    }
    const int p = surface->degreeU;
    const int q = surface->degreeV;
    if (p > kMaxBasisDegree || q > kMaxBasisDegree) {
        return Fail(ERR_DEGREE, "N_SUREVN");
    }
    // The unrolled paths serve equal degrees.
    return vk::nurbs::WithFixedDegree(p == q ? p : 0, [&](auto degree) {
        return pointOfDegrees<decltype(degree)::value>(surface, u, v, side_u, side_v, point);
    });
}

int16_t N_surder(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                 int16_t mode, int32_t du, int32_t dv, PointRec** SKL) {
    if (failsDerivativeArguments(surface, SKL != nullptr, du, dv, "N_SURDER")) {
        return kFailure;
    }
    const int32_t p = surface->degreeU;
    const int32_t q = surface->degreeV;
    const bool rational = U_issurr(surface) != 0;
    if (du > kMaxDerivativeOrder || dv > kMaxDerivativeOrder) {
        return failOrders(surface, u, v, rational ? "N_KNTASD" : "N_KNTABD");
    }

    // The table is replaced, not enlarged, whenever this call needs more in some size: it is
    // then exactly as large as this call needs.
    if (N_surder_fits(du, dv, p, q) != 0) {
        N_surder_free();
        N_surder_alloc(du, dv, p, q);
    }
    if (N_surder_fits(du, dv, p, q) != 0) {
        return Fail(ERR_MEMORY, "N_SURDER");
    }
    double**** T = layOutScratch(du, dv, p, q);

    int32_t su = 0;
    int32_t sv = 0;
    const int16_t filled = rational
                               ? N_kntasd(surface, u, v, side_u, side_v, mode, du, dv, T, &su, &sv)
                               : N_kntabd(surface, u, v, side_u, side_v, mode, du, dv, T, &su, &sv);
    if (filled != kSuccess) {
        return kFailure;
    }

    // The Euclidean control points of the span, in the order of the table's blocks.
    constexpr int kMaxPoints = (kMaxDerivativeDegree + 1) * (kMaxDerivativeDegree + 1);
    std::array<PointRec, kMaxPoints> points;
    WeightedPointRec* const* rows = surface->net->rows + (su - p);
    int32_t count = 0;
    for (int32_t i = 0; i <= p; ++i) {
        const WeightedPointRec* row = rows[i] + (sv - q);
        for (int32_t j = 0; j <= q; ++j) {
            points[count++] = euclidean(row[j]);
        }
    }
    // Each entry of the mode's range is the sum over its (p + 1) x (q + 1) block of the table
    // (rows i of one (k, l) lie one after another), taken in the order of the control points.
    const bool triangle = isTriangle(mode, du, dv);
    for (int32_t k = 0; k <= du; ++k) {
        for (int32_t l = 0; l <= lastColumn(triangle, k, du, dv); ++l) {
            const double* block = T[k][l][0];
            PointRec sum{0.0, 0.0, 0.0};
            for (int32_t n = 0; n < count; ++n) {
                sum.x += block[n] * points[n].x;
                sum.y += block[n] * points[n].y;
                sum.z += block[n] * points[n].z;
            }
            SKL[k][l] = sum;
        }
    }
    return kSuccess;
}

int16_t N_surder1(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                  int16_t mode, int32_t du, int32_t dv, PointRec** SKL) {
    return N_surder(surface, u, v, side_u, side_v, mode, du, dv, SKL);
}

void N_surder_free(void) {
    SurfaceDerivativeScratch& s = g_surfaceDerivativeScratch;
    std::free(s.kRows);
    std::free(s.klRows);
    std::free(s.kliRows);
    std::free(s.data);
    s = SurfaceDerivativeScratch{};
}

int16_t N_surrdr(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                 int16_t mode, int32_t du, int32_t dv, WeightedPointRec** SKLw) {
    if (failsDerivativeArguments(surface, SKLw != nullptr, du, dv, "N_SURRDR")) {
        return kFailure;
    }
    const int32_t p = surface->degreeU;
    const int32_t q = surface->degreeV;
    if (E_parval(surface->knotsU, u, "N_SURRDR") != kSuccess ||
        E_parval(surface->knotsV, v, "N_SURRDR") != kSuccess) {
        return kFailure;
    }
    if (du > kMaxDerivativeOrder || dv > kMaxDerivativeOrder) {
        return failOrders(surface, u, v, "N_KNTABD");
    }

    vk::nurbs::LocalStack stack;
    double**** T = S_getr4d(du, dv, p, q, stack.get());
    if (T == nullptr) {
        return kFailure;
    }
    int32_t su = 0;
    int32_t sv = 0;
    if (N_kntabd(surface, u, v, side_u, side_v, mode, du, dv, T, &su, &sv) != kSuccess) {
        return kFailure;
    }
    const bool triangle = isTriangle(mode, du, dv);
    WeightedPointRec* const* rows = surface->net->rows + (su - p);
    for (int32_t k = 0; k <= du; ++k) {
        for (int32_t l = 0; l <= lastColumn(triangle, k, du, dv); ++l) {
            WeightedPointRec sum{0.0, 0.0, 0.0, 0.0};
            for (int32_t i = 0; i <= p; ++i) {
                const WeightedPointRec* row = rows[i] + (sv - q);
                for (int32_t j = 0; j <= q; ++j) {
                    accumulate(T[k][l][i][j], row[j], sum);
                }
            }
            SKLw[k][l] = sum;
        }
    }
    return kSuccess;
}

int16_t N_surnor1(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                  PointRec* point, PointRec* tu, PointRec* tv, PointRec* normal,
                  PointRec** scratch) {
    if (point == nullptr || tu == nullptr || tv == nullptr || normal == nullptr ||
        scratch == nullptr || !vk::nurbs::SurfaceIsReadable(surface)) {
        return Fail(ERR_INPUT, "N_SURNOR");
    }
    if (E_parval(surface->knotsU, u, "N_SURNOR") != kSuccess ||
        E_parval(surface->knotsV, v, "N_SURNOR") != kSuccess) {
        return kFailure;
    }
    if (N_surder(surface, u, v, side_u, side_v, DERIV_TABLE_TRIANGLE, 1, 1, scratch) != kSuccess) {
        return kFailure;
    }
    return finishNormal(scratch[0][0], scratch[1][0], scratch[0][1], point, tu, tv, normal);
}

int16_t N_surnor(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                 PointRec* point, PointRec* tu, PointRec* tv, PointRec* normal) {
    if (point != nullptr && tu != nullptr && tv != nullptr && normal != nullptr &&
        vk::nurbs::SurfaceIsReadable(surface) && surface->degreeU <= kMaxDerivativeDegree &&
        surface->degreeV <= kMaxDerivativeDegree &&
        vk::nurbs::KnotsHaveSpans(surface->knotsU, surface->degreeU) &&
        vk::nurbs::KnotsHaveSpans(surface->knotsV, surface->degreeV) &&
        (side_u == SPAN_RIGHT || side_u == SPAN_LEFT) &&
        (side_v == SPAN_RIGHT || side_v == SPAN_LEFT)) {
        // Normals are evaluated in inner loops: the first derivatives come from local arrays,
        // without the derivative table of N_surder, and nothing is allocated.
        // The range tests of E_parval, inline; NaN falls outside.
        const KnotVectorRec* U = surface->knotsU;
        const KnotVectorRec* V = surface->knotsV;
        if (!(u >= U->knots[0] && u <= U->knots[U->last]) ||
            !(v >= V->knots[0] && v <= V->knots[V->last])) {
            return Fail(ERR_PARAM, "N_SURNOR");
        }
        const int p = surface->degreeU;
        const int16_t status =
            vk::nurbs::WithFixedDegree(p == surface->degreeV ? p : 0, [&](auto degree) {
                return normalOfDegrees<decltype(degree)::value>(surface, u, v, side_u, side_v,
                                                                point, tu, tv, normal);
            });
        if (status >= 0) {
            return status;
        }
    }
    // Everything else (and its errors) through the worker, with a 2 x 2 table on the call stack.
    std::array<PointRec, 4> entries;
    std::array<PointRec*, 2> scratch{entries.data(), entries.data() + 2};
    return N_surnor1(surface, u, v, side_u, side_v, point, tu, tv, normal, scratch.data());
}

}  // extern "C"
