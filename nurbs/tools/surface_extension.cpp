// Surface extension to a curve and by a distance. Both build the result with the extension
// running along u, on a copy turned over for the v direction, and turn it back when writing the
// output.
#include "nurbs/tools/surface_extension.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/linear_solvers.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/compatibility.h"
#include "nurbs/tools/curve_extension.h"
#include "nurbs/tools/extension_internal.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/point_values_internal.h"
#include "nurbs/tools/record_output_internal.h"
#include "nurbs/tools/segments.h"
#include "nurbs/tools/surface_knot_removal.h"

namespace {

using vk::nurbs::Blend;
using vk::nurbs::ContinuePiece;
using vk::nurbs::DepthScope;
using vk::nurbs::Difference;
using vk::nurbs::ElevatePiece;
using vk::nurbs::Fail;
using vk::nurbs::FromHomogeneous;
using vk::nurbs::Homogeneous;
using vk::nurbs::kFailure;
using vk::nurbs::KnotNextToEnd;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;
using vk::nurbs::NextKnot;
using vk::nurbs::OutputRecord;
using vk::nurbs::ToHomogeneous;
using vk::nurbs::WeightInRange;

// Tolerances of the removals after the construction: the knot inserted for it, and the old
// boundary.
constexpr double kInsertedKnotRemoval = 1e-7 * 100.0;
constexpr double kBoundaryRemoval = 1e-7;
// Start of the largest relative weight slope over the columns.
constexpr double kNoSlope = -1e20;

PointRec Euclidean(const WeightedPointRec& P) {
    PointRec E;
    A_euclid(P, &E);
    return E;
}

Homogeneous Scaled(double w, const PointRec& E) {
    return Homogeneous{w * E.x, w * E.y, w * E.z, w};
}

// A surface as the construction reads it, the extension running along u: rows[i][j] has u index
// i (0..n) and v index j (0..m).
struct Grid {
    WeightedPointRec** rows;
    int32_t n;
    int32_t m;
    int p;
    int q;
    const double* U;
    int32_t r;
    const double* V;
    int32_t s;
};

Grid GridOf(const SurfaceRec& S) {
    return Grid{S.net->rows,     S.net->lastU,   S.net->lastV,    S.degreeU,     S.degreeV,
                S.knotsU->knots, S.knotsU->last, S.knotsV->knots, S.knotsV->last};
}

// out := the surface, turned over (u and v exchanged) when transpose is set; on stack.
int16_t OrientedCopy(const SurfaceRec* surface, bool transpose, SurfaceRec* out,
                     MemStackRec* stack) {
    U_inisur(out);
    if (!transpose) {
        return U_surcop(surface, out, stack);
    }
    const NetRec* net = surface->net;
    if (U_getsur(out, net->lastV, net->lastU, surface->degreeV, surface->degreeU,
                 surface->knotsV->last, surface->knotsU->last, stack) != kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= net->lastU; ++i) {
        for (int32_t j = 0; j <= net->lastV; ++j) {
            out->net->rows[j][i] = net->rows[i][j];
        }
    }
    std::copy(surface->knotsV->knots, surface->knotsV->knots + surface->knotsV->last + 1,
              out->knotsU->knots);
    std::copy(surface->knotsU->knots, surface->knotsU->knots + surface->knotsU->last + 1,
              out->knotsV->knots);
    return kSuccess;
}

// Prepares the output for the built grid X (turned back when transpose is set) and writes it.
int16_t WriteOutput(const Grid& X, bool transpose, OutputRecord<SurfaceRec>* output,
                    const char* name) {
    const int16_t p = static_cast<int16_t>(X.p);
    const int16_t q = static_cast<int16_t>(X.q);
    const int16_t status = transpose ? output->Prepare(name, X.m, X.n, q, p, X.s, X.r)
                                     : output->Prepare(name, X.n, X.m, p, q, X.r, X.s);
    if (status != kSuccess) {
        return kFailure;
    }
    SurfaceRec* result = output->get();
    WeightedPointRec** rows = result->net->rows;
    for (int32_t i = 0; i <= X.n; ++i) {
        for (int32_t j = 0; j <= X.m; ++j) {
            (transpose ? rows[j][i] : rows[i][j]) = X.rows[i][j];
        }
    }
    std::copy(X.U, X.U + X.r + 1, transpose ? result->knotsV->knots : result->knotsU->knots);
    std::copy(X.V, X.V + X.s + 1, transpose ? result->knotsU->knots : result->knotsV->knots);
    return kSuccess;
}

// Removes up to count copies of u in direction dir of the result, in place; a removal the
// tolerance refuses ends quietly.
int16_t RemoveKnot(SurfaceRec* result, double u, int32_t count, double tol, int16_t dir,
                   MemStackRec* stack) {
    if (count <= 0) {
        return kSuccess;
    }
    int32_t removed = 0;
    return N_toosrm(result, u, count, tol, dir, &removed, result, stack);
}

bool IsRational(const SurfaceRec& S) {
    return U_issurr(&S) != 0;
}

bool IsPlanar(const WeightedPointRec& P) {
    return P.z == PLANAR_MARK;
}

// ---- Extension to a curve.

// The mean parametric growth of five isoparametric curves extended to the curve's points.
int16_t SampledStep(SurfaceRec* S, CurveRec* C, int16_t side, int16_t kind, double* step,
                    MemStackRec* stack, const char* name) {
    const Grid g = GridOf(*S);
    const double v0 = g.V[0];
    const double v1 = g.V[g.s];
    CurveRec iso;
    U_inicur(&iso);
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k <= 4; ++k) {
        const double v = k == 4 ? v1 : v0 + k * 0.25 * (v1 - v0);
        PointRec target{};
        if (N_tooscx(S, v, 1, &iso, stack) != kSuccess ||
            N_curevn(C, v, SPAN_RIGHT, &target) != kSuccess) {
            return kFailure;
        }
        CurveRec extended;
        U_inicur(&extended);
        if (N_curxcp(&iso, &target, side, kind, &extended, stack, stack) == kSuccess) {
            const double* K = extended.knots->knots;
            sum += side == 1 ? g.U[0] - K[0] : K[extended.knots->last] - g.U[g.r];
            ++count;
        }
        U_kilcur(&extended, stack);
    }
    if (count == 0) {
        return Fail(ERR_DIVISION, name);
    }
    *step = sum / count;
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_surxsc(SurfaceRec* surface, CurveRec* curve, int16_t dir, int16_t side,
                            int16_t kind, SurfaceRec* out, MemStackRec* inStack,
                            MemStackRec* outStack) {
    static const char* const kName = "N_SURXSC";
    if (!vk::nurbs::SurfaceShapeHolds(surface) || !vk::nurbs::CurveShapeHolds(curve) ||
        out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    // Every direction other than u is v, so the removals below get a direction they accept.
    const bool alongU = dir == 1;
    const int16_t direction = alongU ? 1 : 2;
    const bool atStart = side == 1;
    const int p = alongU ? surface->degreeU : surface->degreeV;
    if (p < 1) {
        return Fail(ERR_DEGREE, kName);
    }
    if (p >= 2 && kind != 2 && kind != 4) {
        return Fail(ERR_OPTION, kName);
    }
    LocalStack local;
    SurfaceRec S;
    CurveRec C;
    U_inicur(&C);
    if (OrientedCopy(surface, !alongU, &S, local.get()) != kSuccess ||
        U_curcop(curve, &C, local.get()) != kSuccess) {
        return kFailure;
    }
    const double v0 = S.knotsV->knots[0];
    const double v1 = S.knotsV->knots[S.knotsV->last];
    if (N_toocsc(&C, &S, 2, v0, v1, local.get()) != kSuccess) {
        return kFailure;
    }
    if (C.polygon->last != S.net->lastV) {
        return Fail(ERR_INPUT, kName);
    }
    double d = 0.0;
    if (SampledStep(&S, &C, side, kind, &d, local.get(), kName) != kSuccess) {
        return kFailure;
    }
    // Kind 4 works on Bezier end pieces: the knot next to the end run is raised to p.
    NextKnot next{0.0, p};
    if (kind == 4) {
        next = KnotNextToEnd(S.knotsU->knots, S.knotsU->last, p, atStart);
        if (next.multiplicity < p && N_tooski(&S, next.value, p - next.multiplicity, 1, &S,
                                              local.get(), local.get()) != kSuccess) {
            return kFailure;
        }
    }
    const Grid g = GridOf(S);
    const bool rational = IsRational(S);
    SurfaceRec built;
    U_inisur(&built);
    if (U_getsur(&built, g.n + p, g.m, static_cast<int16_t>(p), static_cast<int16_t>(g.q), g.r + p,
                 g.s, local.get()) != kSuccess) {
        return kFailure;
    }
    const Grid X = GridOf(built);
    std::copy(g.V, g.V + g.s + 1, built.knotsV->knots);
    double* K = built.knotsU->knots;
    const int32_t shift = atStart ? p : 0;
    for (int32_t i = 0; i <= g.n; ++i) {
        std::copy(g.rows[i], g.rows[i] + g.m + 1, X.rows[i + shift]);
    }
    const WeightedPointRec* curvePoints = C.polygon->points;
    std::copy(curvePoints, curvePoints + g.m + 1, X.rows[atStart ? 0 : g.n + p]);
    if (atStart) {
        std::fill(K, K + p + 1, g.U[0] - d);
        std::copy(g.U + 1, g.U + g.r + 1, K + p + 1);
    } else {
        std::copy(g.U, g.U + g.r, K);
        std::fill(K + g.r, K + g.r + p + 1, g.U[g.r] + d);
    }
    const int32_t endRow = atStart ? 0 : g.n;
    const int32_t nextRow = atStart ? 1 : g.n - 1;
    const double h = atStart ? g.U[p + 1] - g.U[0] : g.U[g.r] - g.U[g.r - p - 1];
    std::vector<Homogeneous> piece(static_cast<size_t>(p) + 1);
    std::vector<Homogeneous> run(piece.size());
    if (p > 1 && kind == 2) {
        // The steepest relative weight slope of the columns raises every middle point's weight
        // alike, so that no column's weights turn round at the joint.
        double slope = 0.0;
        if (rational) {
            slope = kNoSlope;
            for (int32_t j = 0; j <= g.m; ++j) {
                const double wEnd = g.rows[endRow][j].w;
                const double wNext = g.rows[nextRow][j].w;
                slope = std::max(slope, 2.0 * p * (wNext - wEnd) / (h * wEnd));
            }
            slope *= d;
        }
        const double Y = d * p / (2.0 * h);
        for (int32_t j = 0; j <= g.m; ++j) {
            const Homogeneous end = ToHomogeneous(g.rows[endRow][j]);
            piece[0] = end;
            piece[1] = Blend(1.0 + Y + 0.5 * slope, end, -Y, ToHomogeneous(g.rows[nextRow][j]));
            piece[2] = ToHomogeneous(curvePoints[j]);
            for (int k = 3; k <= p; ++k) {
                ElevatePiece(piece.data(), k);
            }
            const bool planar = IsPlanar(g.rows[endRow][j]) && IsPlanar(curvePoints[j]);
            for (int i = 1; i < p; ++i) {
                X.rows[atStart ? p - i : g.n + i][j] = FromHomogeneous(piece[i], rational, planar);
            }
        }
    } else if (p > 1) {
        for (int32_t j = 0; j <= g.m; ++j) {
            for (int i = 0; i <= p; ++i) {
                piece[i] = ToHomogeneous(g.rows[atStart ? p - i : g.n - p + i][j]);
            }
            ContinuePiece(piece.data(), p, d / h, run.data());
            const bool planar = IsPlanar(g.rows[endRow][j]) && IsPlanar(curvePoints[j]);
            for (int i = 1; i < p; ++i) {
                if (rational && !WeightInRange(run[i][3])) {
                    return Fail(ERR_WEIGHT, kName);
                }
                X.rows[atStart ? p - i : g.n + i][j] = FromHomogeneous(run[i], rational, planar);
            }
        }
    }
    OutputRecord<SurfaceRec> output(surface, out, inStack, outStack);
    if (WriteOutput(X, !alongU, &output, kName) != kSuccess) {
        return kFailure;
    }
    SurfaceRec* result = output.get();
    if (kind == 4 && next.multiplicity < p &&
        RemoveKnot(result, next.value, p - next.multiplicity, kInsertedKnotRemoval, direction,
                   outStack) != kSuccess) {
        return kFailure;
    }
    const double boundary = atStart ? g.U[0] : g.U[g.r];
    if (RemoveKnot(result, boundary, kind == 2 ? 1 : p - 1, kBoundaryRemoval, direction,
                   outStack) != kSuccess) {
        return kFailure;
    }
    output.Commit();
    return kSuccess;
}

namespace {

// ---- Extension by a distance.

// Nesting depth of the distance extension's worker; N_surxsd resets it.
int32_t gDistanceExtensionDepth = 0;
constexpr int32_t kDistanceExtensionDepthLimit = 10;

// Fractions of the boundary's range at which the isoparametric curves are sampled.
constexpr std::array<double, 5> kSampleFractions = {0.07, 0.19, 0.45, 0.73, 0.92};
// Mirrored strips growing beyond this fraction of the domain are made in two stages.
constexpr double kStageGrowth = 0.9313;
// A mirror knot this close to an interior knot, relative to the domain, is that knot.
constexpr double kKnotSnap = 1e-6;

constexpr int16_t kStraight = 6;
constexpr int16_t kNatural = 4;
constexpr int16_t kMirroredFirst = 2;
constexpr int16_t kMirroredSecond = 3;

int16_t ExtendByDistance(SurfaceRec* surface, double x, int16_t dir, int16_t side, int16_t kind,
                         SurfaceRec* out, MemStackRec* inStack, MemStackRec* outStack);

// The mean new end parameter of five isoparametric curves extended by the length x.
int16_t SampledEnd(SurfaceRec* S, double x, int16_t side, int16_t kind, double* mean,
                   MemStackRec* stack, const char* name) {
    const Grid g = GridOf(*S);
    const int16_t curveKind = kind == kNatural ? 4 : kind == kStraight ? 2 : 3;
    CurveRec iso;
    U_inicur(&iso);
    double sum = 0.0;
    int count = 0;
    for (const double t : kSampleFractions) {
        const double v = t * g.V[g.s] + (1.0 - t) * g.V[0];
        if (N_tooscx(S, v, 1, &iso, stack) != kSuccess) {
            return kFailure;
        }
        CurveRec extended;
        U_inicur(&extended);
        if (N_curxcd(&iso, x, 1, side, curveKind, &extended, stack, stack) == kSuccess) {
            const double* K = extended.knots->knots;
            sum += side == 1 ? K[0] : K[extended.knots->last];
            ++count;
        }
        U_kilcur(&extended, stack);
    }
    if (count == 0) {
        return Fail(ERR_DIVISION, name);
    }
    *mean = sum / count;
    return kSuccess;
}

// Two stages, the first into a temporary; the caller's record changes only when both succeeded.
int16_t ExtendInStages(SurfaceRec* surface, double x, double second, int16_t dir, int16_t side,
                       int16_t kind, SurfaceRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    LocalStack local;
    SurfaceRec stage;
    U_inisur(&stage);
    if (ExtendByDistance(surface, x - second, dir, side, kind, &stage, local.get(), local.get()) !=
        kSuccess) {
        return kFailure;
    }
    if (out != surface) {
        return ExtendByDistance(&stage, second, dir, side, kind, out, local.get(), outStack);
    }
    SurfaceRec result;
    U_inisur(&result);
    if (ExtendByDistance(&stage, second, dir, side, kind, &result, local.get(), outStack) !=
        kSuccess) {
        U_kilsur(&result, outStack);
        return kFailure;
    }
    U_kilsur(surface, inStack);
    *surface = result;
    return kSuccess;
}

// The points of one column on the old side of the boundary (distance j = 0..F from it) and the
// new points of the strip (distance j = 1..F beyond it).
struct Column {
    const Grid* source;
    const Grid* built;
    int32_t line;
    bool atStart;
    int32_t F;
    const WeightedPointRec& old(int32_t j) const {
        return source->rows[atStart ? j : source->n - j][line];
    }
    WeightedPointRec& fresh(int32_t j) const {
        return built->rows[atStart ? F - j : source->n + j][line];
    }
    // The point at signed position j of the work line, positive j on the start's old side.
    Homogeneous at(int32_t j) const {
        const bool oldSide = atStart ? j >= 0 : j <= 0;
        const int32_t d = j < 0 ? -j : j;
        return ToHomogeneous(oldSide ? old(d) : fresh(d));
    }
};

// The mirror image of the column's old side in the plane through the boundary point normal to
// the end leg (the leg to the second neighbour when the first has no length); a column without
// such a leg is copied.
int16_t MirrorColumn(const Column& c) {
    const PointRec boundary = Euclidean(c.old(0));
    PointRec normal{};
    double length = 0.0;
    bool found = false;
    for (int32_t k = 1; k <= std::min<int32_t>(2, c.F) && !found; ++k) {
        found = G_vecnor(Difference(boundary, Euclidean(c.old(k))), &normal, &length) == kSuccess;
    }
    if (!found) {
        for (int32_t j = 1; j <= c.F; ++j) {
            c.fresh(j) = c.old(j);
        }
        return kSuccess;
    }
    PlaneRec plane;
    G_makpln(&plane, boundary, normal);
    for (int32_t j = 1; j <= c.F; ++j) {
        if (G_reflcp(c.old(j), plane, &c.fresh(j)) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

// The worker: one stage of the extension, nested for long mirrored ones.
int16_t ExtendByDistance(SurfaceRec* surface, double x, int16_t dir, int16_t side, int16_t kind,
                         SurfaceRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_SURXSD";
    const DepthScope depth(&gDistanceExtensionDepth, kDistanceExtensionDepthLimit);
    if (!depth.entered()) {
        return kFailure;
    }
    if (!vk::nurbs::SurfaceShapeHolds(surface) || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const bool alongU = dir == 1;
    const int16_t direction = alongU ? 1 : 2;
    const bool atStart = side == 1;
    LocalStack local;
    SurfaceRec S;
    if (OrientedCopy(surface, !alongU, &S, local.get()) != kSuccess) {
        return kFailure;
    }
    const Grid g0 = GridOf(S);
    const int p = g0.p;
    // The knots before the insertion below, which releases the copy's old arrays.
    const std::vector<double> U0(g0.U, g0.U + g0.r + 1);
    const double range = g0.U[g0.r] - g0.U[0];
    const double ue = atStart ? g0.U[0] : g0.U[g0.r];
    double mean = 0.0;
    if (SampledEnd(&S, x, side, kind, &mean, local.get(), kName) != kSuccess) {
        return kFailure;
    }
    const double growth = atStart ? ue - mean : mean - ue;
    if ((kind == kMirroredFirst || kind == kMirroredSecond) && growth > kStageGrowth * range) {
        return ExtendInStages(surface, x, x * range / (2.0 * growth), dir, side, kind, out, inStack,
                              outStack);
    }
    // The mirror knot, snapped to an interior knot it nearly meets.
    double o = 2.0 * ue - mean;
    int32_t nearest = -1;
    for (int32_t j = p + 1; j <= g0.r - p - 1; ++j) {
        if (nearest < 0 || std::fabs(g0.U[j] - o) < std::fabs(g0.U[nearest] - o)) {
            nearest = j;
        }
    }
    if (nearest >= 0 && std::fabs(g0.U[nearest] - o) < kKnotSnap * range) {
        o = g0.U[nearest];
    }
    const double newBoundary = 2.0 * ue - o;
    const double reach = std::fabs(ue - o);

    // New rows F, and the knot raised to p before the construction (c copies there already).
    int32_t F = p;
    int32_t c = p;
    double inserted = 0.0;
    int32_t k = 0;
    const bool mirrored = kind != kStraight && kind != kNatural;
    if (kind == kNatural) {
        const NextKnot next = KnotNextToEnd(g0.U, g0.r, p, atStart);
        inserted = next.value;
        c = next.multiplicity;
    } else if (mirrored) {
        if (N_kntfsm(S.knotsU, static_cast<int16_t>(p), o, atStart ? SPAN_LEFT : SPAN_RIGHT, &k,
                     &c) != kSuccess) {
            return kFailure;
        }
        c = std::min<int32_t>(c, p);
        inserted = o;
        F = atStart ? k : g0.r - k - 1;
    }
    if (c < p && N_tooski(&S, inserted, p - c, 1, &S, local.get(), local.get()) != kSuccess) {
        return kFailure;
    }
    const Grid g = GridOf(S);
    const bool rational = IsRational(S);
    SurfaceRec builtRecord;
    U_inisur(&builtRecord);
    const int32_t lastRow = g.n + F;
    if (U_getsur(&builtRecord, lastRow, g.m, static_cast<int16_t>(p), static_cast<int16_t>(g.q),
                 lastRow + p + 1, g.s, local.get()) != kSuccess) {
        return kFailure;
    }
    const Grid X = GridOf(builtRecord);
    std::copy(g.V, g.V + g.s + 1, builtRecord.knotsV->knots);
    for (int32_t i = 0; i <= g.n; ++i) {
        std::copy(g.rows[i], g.rows[i] + g.m + 1, X.rows[atStart ? i + F : i]);
    }
    double* K = builtRecord.knotsU->knots;
    if (!mirrored) {
        if (atStart) {
            std::fill(K, K + p + 1, newBoundary);
            std::copy(g.U + 1, g.U + g.r + 1, K + p + 1);
        } else {
            std::copy(g.U, g.U + g.r, K);
            std::fill(K + g.r, K + g.r + p + 1, newBoundary);
        }
    } else if (atStart) {
        std::copy(g.U + 1, g.U + g.r + 1, K + k + 1);
        for (int32_t i = 0; i <= k - p - 1; ++i) {
            K[k - i] = 2.0 * ue - g.U[p + 1 + i];
        }
        std::fill(K, K + p + 1, newBoundary);
    } else {
        std::copy(g.U, g.U + g.r, K);
        int32_t at = g.r;
        for (int32_t j = g0.r - p - 1; j >= k + 1; --j) {
            K[at++] = 2.0 * ue - U0[j];
        }
        std::fill(K + at, K + at + p + 1, newBoundary);
    }

    const int32_t endRow = atStart ? 0 : g.n;
    const double h1 = atStart ? g.U[p + 1] - g.U[0] : g.U[g.r] - g.U[g.r - p - 1];
    if (kind == kStraight) {
        // Along each column's end tangent: the first-order continuation over the reach.
        const int32_t nextRow = atStart ? 1 : g.n - 1;
        for (int32_t j = 0; j <= g.m; ++j) {
            const WeightedPointRec& Pe = g.rows[endRow][j];
            const WeightedPointRec& Pnb = g.rows[nextRow][j];
            const PointRec E = Euclidean(Pe);
            PointRec N;
            G_vecpfv(E, reach * p / h1, Difference(E, Euclidean(Pnb)), &N);
            const Homogeneous Nh = Scaled(rational ? Pnb.w : 1.0, N);
            const Homogeneous Eh = ToHomogeneous(Pe);
            const bool planar = IsPlanar(Pe);
            for (int i = 1; i <= p; ++i) {
                const double a = static_cast<double>(i) / p;
                X.rows[atStart ? p - i : g.n + i][j] =
                    FromHomogeneous(Blend(1.0 - a, Eh, a, Nh), rational, planar);
            }
        }
    } else if (kind == kNatural) {
        std::vector<Homogeneous> piece(static_cast<size_t>(p) + 1);
        std::vector<Homogeneous> run(piece.size());
        for (int32_t j = 0; j <= g.m; ++j) {
            for (int i = 0; i <= p; ++i) {
                piece[i] = ToHomogeneous(g.rows[atStart ? p - i : g.n - p + i][j]);
            }
            ContinuePiece(piece.data(), p, reach / h1, run.data());
            const bool planar = IsPlanar(g.rows[endRow][j]);
            for (int i = 1; i <= p; ++i) {
                if (rational && !WeightInRange(run[i][3])) {
                    return Fail(ERR_WEIGHT, kName);
                }
                X.rows[atStart ? p - i : g.n + i][j] = FromHomogeneous(run[i], rational, planar);
            }
        }
    } else {
        for (int32_t j = 0; j <= g.m; ++j) {
            if (MirrorColumn(Column{&g, &X, j, atStart, F}) != kSuccess) {
                return kFailure;
            }
        }
        // The steepest relative weight slope of the columns, and the column that has it.
        double slope = kNoSlope;
        int32_t steepest = 0;
        if (rational) {
            for (int32_t j = 0; j <= g.m; ++j) {
                const Column col{&g, &X, j, atStart, F};
                const double w0 = col.old(0).w;
                const double value = (col.old(1).w - w0) / w0 * 2.0 * p / h1;
                if (value > slope) {
                    slope = value;
                    steepest = j;
                }
            }
        }
        const double dP = 2.0 + h1 * slope / p;
        const bool second = kind == kMirroredSecond && p >= 2;
        const double h2 =
            second ? (atStart ? g.U[p + 2] - g.U[p + 1] : g.U[g.r - p - 1] - g.U[g.r - p - 2])
                   : 0.0;
        const double a = second ? 2.0 + h2 / h1 : 0.0;
        // The least-squares correction of the second points of a rational strip, from the
        // steepest column as mirrored.
        std::array<double, 2> lsq{0.0, 0.0};
        const double kappa = second ? p * (p - 1.0) / ((h1 + h2) * h1) : 0.0;
        if (second && rational) {
            const Column col{&g, &X, steepest, atStart, F};
            std::array<Homogeneous, 5> Q;
            for (int32_t i = -2; i <= 2; ++i) {
                Q[i + 2] = col.at(i);
            }
            MatrixRec A;
            M_inirma(&A);
            if (M_getrma(&A, 3, 1, MAT_FULL, 0, local.get()) != kSuccess) {
                return kFailure;
            }
            std::array<double, 4> b{};
            for (int i = 0; i < 4; ++i) {
                const double leg = Q[2][i] - Q[3][i];
                A.rows[i][0] = leg * p / h1;
                A.rows[i][1] = Q[2][i];
                b[i] = ((Q[3][i] - Q[1][i]) * a + (Q[0][i] - Q[4][i])) * kappa -
                       2.0 * slope * (p / h1) * leg;
            }
            if (M_lsslsy(&A, b.data(), lsq.data()) != kSuccess) {
                return kFailure;
            }
        }
        for (int32_t j = 0; j <= g.m; ++j) {
            const Column col{&g, &X, j, atStart, F};
            const bool planar = IsPlanar(col.old(0));
            const Homogeneous Q0 = ToHomogeneous(col.old(0));
            const Homogeneous oldFirst = ToHomogeneous(col.old(1));
            if (rational) {
                col.fresh(1) = FromHomogeneous(Blend(dP, Q0, -1.0, oldFirst), rational, planar);
            }
            if (!second) {
                continue;
            }
            // Second-derivative continuity: the second new point follows the change the first
            // made on the way across the boundary.
            const Homogeneous newFirst = ToHomogeneous(col.fresh(1));
            Homogeneous R =
                Blend(1.0, ToHomogeneous(col.old(2)), a, Blend(1.0, newFirst, -1.0, oldFirst));
            if (rational) {
                const Homogeneous Q1 = col.at(1);
                const double s = dP * (2.0 * slope + lsq[0]);
                for (int i = 0; i < 4; ++i) {
                    R[i] += ((Q0[i] - Q1[i]) * s + Q0[i] * lsq[1]) / kappa;
                }
            }
            col.fresh(2) = FromHomogeneous(R, rational, planar);
        }
    }

    OutputRecord<SurfaceRec> output(surface, out, inStack, outStack);
    if (WriteOutput(X, !alongU, &output, kName) != kSuccess) {
        return kFailure;
    }
    SurfaceRec* result = output.get();
    if (c < p && RemoveKnot(result, inserted, p - c, kInsertedKnotRemoval, direction, outStack) !=
                     kSuccess) {
        return kFailure;
    }
    const int32_t boundaryRemovals = kind == kMirroredFirst || kind == kStraight ? 1
                                     : kind == kMirroredSecond                   ? 2
                                                                                 : p;
    if (RemoveKnot(result, ue, boundaryRemovals, kBoundaryRemoval, direction, outStack) !=
        kSuccess) {
        return kFailure;
    }
    output.Commit();
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_surxsd(SurfaceRec* surface, double x, int16_t dir, int16_t side, int16_t kind,
                            SurfaceRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    gDistanceExtensionDepth = 0;
    return ExtendByDistance(surface, x, dir, side, kind, out, inStack, outStack);
}
