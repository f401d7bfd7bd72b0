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
    *point = scratch[0][0];
    *tu = scratch[1][0];
    *tv = scratch[0][1];
    double length = 0.0;
    if (G_vecmag(*tu, &length) <= kTangentTolerance) {
        return Fail(ERR_DEGENERATE, "N_SURNOR");
    }
    if (G_vecnip(tu) != kSuccess) {
        return kFailure;
    }
    if (G_vecmag(*tv, &length) <= kTangentTolerance) {
        return Fail(ERR_DEGENERATE, "N_SURNOR");
    }
    if (G_vecnip(tv) != kSuccess) {
        return kFailure;
    }
    G_veccro(*tu, *tv, normal);
    if (G_vecmag(*normal, &length) <= vk::nurbs::kZeroLength) {
        return Fail(ERR_DEGENERATE, "N_SURNOR");
    }
    return G_vecnip(normal);
}

int16_t N_surnor(const SurfaceRec* surface, double u, double v, int16_t side_u, int16_t side_v,
                 PointRec* point, PointRec* tu, PointRec* tv, PointRec* normal) {
    // The 2 x 2 derivative table lives on the call stack: normals are evaluated in inner loops
    // and allocate nothing.
    std::array<PointRec, 4> entries;
    std::array<PointRec*, 2> scratch{entries.data(), entries.data() + 2};
    return N_surnor1(surface, u, v, side_u, side_v, point, tu, tv, normal, scratch.data());
}

}  // extern "C"
