// Degree elevation of curves and surfaces in one pass over the knots: each Bezier segment is
// split off by knot insertion, elevated, and the knots it no longer needs are removed again.
#include "nurbs/tools/degree_elevation.h"

#include <algorithm>
#include <cstdint>

#include "nurbs/core/basis.h"
#include "nurbs/core/bezier.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/tools/record_output_internal.h"

namespace {

using vk::nurbs::Combine;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::ListLines;
using vk::nurbs::LocalStack;
using vk::nurbs::NetLines;
using vk::nurbs::OutputRecord;
using vk::nurbs::WorkArray;

// Degrees up to the limit of elevation keep a curve's work arrays in the frame of the call.
constexpr int kLocalPoints = vk::nurbs::kMaxElevatedDegree + 1;

// The Bezier strips of every line: the present one, the start of the next, and the elevated one.
struct Strips {
    // The three strip arrays hold one block per line, laid end to end, so a single set of work
    // arrays serves a curve (one line) and a whole net. alphas has no block per line, since its
    // values depend on the knots only.
    WorkArray<WeightedPointRec, kLocalPoints> bezier;
    WorkArray<WeightedPointRec, kLocalPoints> next;
    WorkArray<WeightedPointRec, kLocalPoints> elevated;
    WorkArray<double, kLocalPoints> alphas;

    // Sizes the blocks for the lambdas of ElevateLines: p + 1 points per line in bezier and next,
    // p + t + 1 in elevated. The products are formed in 64 bits before they are handed on. The
    // first array that cannot be had ends the chain.
    bool Reserve(int32_t lines, int p, int t, MemStackRec* stack, const char* name) {
        return bezier.Reserve(static_cast<int64_t>(lines) * (p + 1), stack, name) &&
               next.Reserve(static_cast<int64_t>(lines) * (p + 1), stack, name) &&
               elevated.Reserve(static_cast<int64_t>(lines) * (p + t + 1), stack, name) &&
               alphas.Reserve(p + 1, stack, name);
    }
};

// Elevates every line of points 0..n of degree p over the valid knot vector U[0..m] by t > 0;
// Ubar receives the new knots. Each coefficient is computed once for all lines.
template <class Lines>
int16_t ElevateLines(const Lines& lines, const double* U, int32_t m, int p, int t, MatrixRec* M,
                     Strips* strips, double* Ubar) {
    // In and Out must not share storage. Out is filled faster than In is consumed: for degree 2, t
    // = 1 and knots 0 0 0 1 2 2 2, Out(2) is written before In(2) is loaded for the second
    // segment.
    const int ph = p + t;
    const int32_t count = lines.count();
    auto bezier = [&](int32_t line) { return strips->bezier.data() + line * (p + 1); };
    auto next = [&](int32_t line) { return strips->next.data() + line * (p + 1); };
    auto elevated = [&](int32_t line) { return strips->elevated.data() + line * (ph + 1); };
    double* alfs = strips->alphas.data();

    for (int32_t i = 0; i <= ph; ++i) {
        Ubar[i] = U[p];
    }
    for (int32_t line = 0; line < count; ++line) {
        // The first control point is final at once, because elevation keeps the end points; stored
        // points therefore continue from cind = 1.
        lines.Out(line, 0) = lines.In(line, 0);
        WeightedPointRec* B = bezier(line);
        for (int32_t i = 0; i <= p; ++i) {
            B[i] = lines.In(line, i);
        }
    }
    // State between segments: a is the index of the last copy of ua, b scans for the next break,
    // cind is the next free index of Out and kind the next free index of Ubar. r = -1 marks that
    // no knot was inserted at the start, so nothing is removed there.
    int32_t a = p;
    int32_t b = p + 1;
    int32_t r = -1;
    int32_t cind = 1;
    int32_t kind = ph + 1;
    double ua = U[a];
    while (b < m) {
        const int32_t first = b;
        // Stops on the last copy of the break value; b < m keeps U[b + 1] inside the vector. At
        // the end value b reaches m, which also ends the outer loop.
        while (b < m && U[b] == U[b + 1]) {
            ++b;
        }
        const int32_t mul = b - first + 1;
        const double ub = U[b];
        const int32_t oldr = r;
        // r is the number of insertions that raise ub to multiplicity p; oldr keeps the same
        // number for ua, whose surplus knots are removed in this round.
        r = p - mul;
        // lbz..rbz are the elevated points this segment contributes; those beyond fall away with
        // the inserted knots at either end. With r = 1 and ph = 3, this segment stops at 2 and the
        // next starts at 1, so the point at the joint is stored by neither.
        const int32_t lbz = oldr > 0 ? (oldr + 2) / 2 : 1;
        const int32_t rbz = r > 0 ? ph - (r + 1) / 2 : ph;
        // Insert ub until the segment [ua, ub] stands alone as a Bezier segment.
        if (r > 0) {
            for (int32_t k = p; k >= mul + 1; --k) {
                // U[a + mul] is the last copy of ub, so for k > mul the knot U[a + k] lies beyond
                // ub and the divisor is positive. For knots 0 0 0 1 2 2 2 and the first segment,
                // alfs[0] = (1 - 0) / (2 - 0) = 0.5.
                alfs[k - mul - 1] = (ub - ua) / (U[a + k] - ua);
            }
            for (int32_t j = 1; j <= r; ++j) {
                const int32_t save = r - j;
                const int32_t s = mul + j;
                for (int32_t line = 0; line < count; ++line) {
                    WeightedPointRec* B = bezier(line);
                    // k runs downwards so that B[k - 1] still holds the value of the previous
                    // insertion.
                    for (int32_t k = p; k >= s; --k) {
                        B[k] = Combine(alfs[k - s], B[k], 1.0 - alfs[k - s], B[k - 1]);
                    }
                    // The last point after each insertion is also a leading point of the next
                    // segment. The slots are filled from r - 1 down to 0, and the final one is the
                    // point shared by both segments.
                    next(line)[save] = B[p];
                }
            }
        }
        for (int32_t line = 0; line < count; ++line) {
            if (B_cdegel(bezier(line), static_cast<int16_t>(p), static_cast<int16_t>(t), M, lbz, ph,
                         elevated(line)) != kSuccess) {
                return kFailure;
            }
        }
        // Remove ua again as often as the elevated segments allow.
        if (oldr > 1) {
            int32_t lo = kind - 2;
            int32_t hi = kind;
            const double den = ub - ua;
            // Runs oldr - 1 times: leaving out the joint point already accounts for one removal.
            // Each pass works from both ends towards the middle, i over stored points and j (kj
            // within the strip) over the new segment.
            for (int32_t tr = 1; tr < oldr; ++tr) {
                int32_t i = lo;
                int32_t j = hi;
                int32_t kj = j - kind + 1;
                while (j - i > tr) {
                    if (i < cind) {
                        // The copies of ua are not in Ubar yet, so Ubar[i] is an earlier, smaller
                        // knot and the divisor is not zero. The factor exceeds 1: with Ubar[i] =
                        // 0, ua = 1 and ub = 2 it is 2, and the point becomes 2 Out(i) - Out(i -
                        // 1), which undoes an insertion.
                        const double alf = (ub - Ubar[i]) / (ua - Ubar[i]);
                        for (int32_t line = 0; line < count; ++line) {
                            lines.Out(line, i) =
                                Combine(alf, lines.Out(line, i), 1.0 - alf, lines.Out(line, i - 1));
                        }
                    }
                    if (j >= lbz) {
                        const double g = (ub - Ubar[j - tr]) / den;
                        for (int32_t line = 0; line < count; ++line) {
                            WeightedPointRec* E = elevated(line);
                            E[kj] = Combine(g, E[kj], 1.0 - g, E[kj + 1]);
                        }
                    }
                    ++i;
                    --j;
                    --kj;
                }
                // Each further removal reaches one point more on both sides.
                --lo;
                ++hi;
            }
        }
        // Must follow the removal, which reads the knots before ua through kind. The first segment
        // is skipped because its ph + 1 start knots are already written.
        if (a != p) {
            // ph - oldr equals the old multiplicity of ua plus t: a simple knot of a quadratic
            // raised by 1 gives 3 - 1 = 2 copies.
            for (int32_t i = 0; i < ph - oldr; ++i) {
                Ubar[kind++] = ua;
            }
        }
        for (int32_t line = 0; line < count; ++line) {
            const WeightedPointRec* E = elevated(line);
            for (int32_t j = lbz; j <= rbz; ++j) {
                lines.Out(line, cind + j - lbz) = E[j];
            }
        }
        cind += rbz - lbz + 1;
        if (b < m) {
            for (int32_t line = 0; line < count; ++line) {
                WeightedPointRec* B = bezier(line);
                const WeightedPointRec* N = next(line);
                // The next segment starts with the r points saved during insertion; the rest are
                // original control points ending at index b - p + p = b. This must happen before b
                // moves on.
                for (int32_t j = 0; j < r; ++j) {
                    B[j] = N[j];
                }
                // r is -1 for a value of multiplicity p + 1, and the lower limit 0 keeps the index
                // inside the strip.
                for (int32_t j = std::max<int32_t>(r, 0); j <= p; ++j) {
                    B[j] = lines.In(line, b - p + j);
                }
            }
            a = b;
            ++b;
            ua = ub;
        } else {
            // The end value gets ph + 1 copies, which completes the vector.
            for (int32_t i = 0; i <= ph; ++i) {
                Ubar[kind + i] = ub;
            }
        }
    }
    return kSuccess;
}

// The checks shared by both routines on the knot vector being elevated.
int16_t CheckElevation(const KnotVectorRec* knots, int p, int32_t t, const char* name) {
    // The sum is taken in 64 bits, so a huge t is rejected instead of wrapping around. Passing
    // this check also bounds p + t for the later narrowing to int16_t.
    if (t < 0 || static_cast<int64_t>(p) + t > vk::nurbs::kMaxElevatedDegree) {
        return Fail(ERR_DEGREE, name);
    }
    return E_kntdef(knots, static_cast<int16_t>(p), name);
}

}  // namespace

extern "C" int16_t N_toocde(CurveRec* curve, int32_t t, CurveRec* out, MemStackRec* inStack,
                            MemStackRec* outStack) {
    static const char* const kName = "N_TOOCDE";
    if (!vk::nurbs::CurveShapeHolds(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    const int p = curve->degree;
    if (CheckElevation(curve->knots, p, t, kName) != kSuccess) {
        return kFailure;
    }
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    int32_t spans = 0;
    N_kntnsp(curve->knots, static_cast<int16_t>(p), &spans);
    LocalStack local;
    Strips strips;
    MatrixRec M;
    M_inirma(&M);
    if (t > 0 &&
        (!strips.Reserve(1, p, t, local.get(), kName) ||
         B_cdemat(static_cast<int16_t>(p), static_cast<int16_t>(t), &M, local.get()) != kSuccess)) {
        return kFailure;
    }
    OutputRecord<CurveRec> output(curve, out, inStack, outStack);
    // Every distinct knot value gains t copies and every span t points. Degree 2 with knots 0 0 0
    // 1 2 2 2 has n = 3, m = 6 and two spans; t = 1 gives last point 5 and last knot 9.
    if (output.Prepare(kName, n + t * spans, static_cast<int16_t>(p + t), m + t * (spans + 1)) !=
        kSuccess) {
        return kFailure;
    }
    CurveRec* result = output.get();
    const ListLines<WeightedPointRec> lines{curve->polygon->points, result->polygon->points};
    // ElevateLines needs t > 0, and no strips or matrix were prepared for t = 0, so the curve is
    // copied as it is.
    if (t == 0) {
        std::copy(curve->polygon->points, curve->polygon->points + n + 1, result->polygon->points);
        std::copy(curve->knots->knots, curve->knots->knots + m + 1, result->knots->knots);
    } else if (ElevateLines(lines, curve->knots->knots, m, p, t, &M, &strips,
                            result->knots->knots) != kSuccess) {
        return kFailure;
    }
    // Reached only once points and knots are complete; each failure returns before it.
    output.Commit();
    return kSuccess;
}

// Elevates the net in one direction by treating each row or column as a curve over the same knot
// vector, so all lines pass through one run of ElevateLines. The knot vector of the other
// direction is copied unchanged.
extern "C" int16_t N_toosde(SurfaceRec* surface, int32_t t, int16_t dir, SurfaceRec* out,
                            MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_TOOSDE";
    vk::nurbs::SurfaceDirection direction{};
    if (vk::nurbs::SelectDirection(surface, dir, kName, &direction) != kSuccess) {
        return kFailure;
    }
    const bool alongU = direction.alongU;
    const KnotVectorRec* knots = direction.knots;
    const int d = direction.degree;
    if (CheckElevation(knots, d, t, kName) != kSuccess) {
        return kFailure;
    }
    const NetRec* net = surface->net;
    const int32_t n = net->lastU;
    const int32_t m = net->lastV;
    const int32_t ru = surface->knotsU->last;
    const int32_t rv = surface->knotsV->last;
    int32_t spans = 0;
    N_kntnsp(knots, static_cast<int16_t>(d), &spans);
    // Elevation along u works on the columns, one for each of the m + 1 indices in v; along v it
    // works on the n + 1 rows.
    const int32_t lines = alongU ? m + 1 : n + 1;
    LocalStack local;
    Strips strips;
    MatrixRec M;
    M_inirma(&M);
    if (t > 0 &&
        (!strips.Reserve(lines, d, t, local.get(), kName) ||
         B_cdemat(static_cast<int16_t>(d), static_cast<int16_t>(t), &M, local.get()) != kSuccess)) {
        return kFailure;
    }
    OutputRecord<SurfaceRec> output(surface, out, inStack, outStack);
    if (vk::nurbs::PrepareGrownSurface(&output, surface, alongU, t * spans, t * (spans + 1), t,
                                       kName) != kSuccess) {
        return kFailure;
    }
    SurfaceRec* result = output.get();
    // With t = 0 neither direction changes, so the net is copied row by row with both knot
    // vectors.
    if (t == 0) {
        for (int32_t i = 0; i <= n; ++i) {
            std::copy(net->rows[i], net->rows[i] + m + 1, result->net->rows[i]);
        }
        std::copy(surface->knotsU->knots, surface->knotsU->knots + ru + 1, result->knotsU->knots);
        std::copy(surface->knotsV->knots, surface->knotsV->knots + rv + 1, result->knotsV->knots);
        output.Commit();
        return kSuccess;
    }
    int16_t status = kSuccess;
    if (alongU) {
        const NetLines<true> columns{net->rows, result->net->rows, lines};
        status = ElevateLines(columns, knots->knots, ru, d, t, &M, &strips, result->knotsU->knots);
        std::copy(surface->knotsV->knots, surface->knotsV->knots + rv + 1, result->knotsV->knots);
    } else {
        const NetLines<false> rows{net->rows, result->net->rows, lines};
        status = ElevateLines(rows, knots->knots, rv, d, t, &M, &strips, result->knotsV->knots);
        std::copy(surface->knotsU->knots, surface->knotsU->knots + ru + 1, result->knotsU->knots);
    }
    // The status is tested after both branches, so a failed elevation never reaches Commit.
    if (status != kSuccess) {
        return kFailure;
    }
    output.Commit();
    return kSuccess;
}
