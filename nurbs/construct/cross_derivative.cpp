// Cross-derivative curves along a curve, and end derivatives imposed on a curve.
#include "nurbs/construct/cross_derivative.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "nurbs/construct/symbolic_internal.h"
#include "nurbs/construct/symbolic_products.h"
#include "nurbs/construct/symbolic_sums.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/point_values_internal.h"

namespace {

using vk::nurbs::ClampedKnots;
using vk::nurbs::Difference;
using vk::nurbs::Dot;
using vk::nurbs::Fail;
using vk::nurbs::GuardedDivide;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::Length;
using vk::nurbs::LocalStack;
using vk::nurbs::Readable;

// The helpers report under the routine they serve: nearest and splitDerivative under the first
// name, endTargets, limitKnotOffset and copyInto under the second.
constexpr const char* kBoundaryName = "N_ASCCBD";
constexpr const char* kAdjustName = "N_ASCACB";
constexpr double kPi = 3.14159265358979323846;

PointRec pointPlus(const PointRec& P, double t, const PointRec& V) {
    PointRec out;
    G_vecpfv(P, t, V, &out);
    return out;
}

// The nearest-approach point of the unbounded lines P + s A and Q + t B; ERR_DEGENERATE under
// "N_ASCCBD" when they are parallel.
int16_t nearest(const PointRec& P, const PointRec& A, const PointRec& Q, const PointRec& B,
                PointRec* mid) {
    LineRec l1;
    LineRec l2;
    G_makln2(&l1, P, A, 0);
    G_makln2(&l2, Q, B, 0);
    double t1 = 0.0;
    double t2 = 0.0;
    int16_t found = 0;
    // A failed call and a missing intersection are separate outcomes: the first keeps the error
    // already raised, the second is turned into ERR_DEGENERATE below.
    if (G_intlnl(l1, l2, mid, &t1, &t2, &found) != kSuccess) {
        return kFailure;
    }
    return found == 0 ? Fail(ERR_DEGENERATE, kBoundaryName) : kSuccess;
}

// D as a T + b N, T the curve's tangent and N the unit normal at an end through the point C.
int16_t splitDerivative(const PointRec& C, const PointRec& T, const PointRec& N, const PointRec& D,
                        double* a, double* b) {
    // D is split by a parallelogram with C and C + D at opposite corners: the line through C along
    // T meets the line through the tip along N at C + a T, and the other pair meets at C + b N.
    // For T = (2, 0, 0), N = (0, 1, 0) and D = (3, -4, 0) this gives a = 3 / 2 = 1.5 and b = -4.
    const PointRec tip = pointPlus(C, 1.0, D);
    PointRec alongT;
    PointRec alongN;
    if (nearest(C, T, tip, N, &alongT) != kSuccess || nearest(C, N, tip, T, &alongN) != kSuccess) {
        return kFailure;
    }
    const PointRec dT = Difference(alongT, C);
    const PointRec dN = Difference(alongN, C);
    if (!GuardedDivide(Length(dT), Length(T), a, kBoundaryName)) {
        return kFailure;
    }
    // Lengths lose the direction, so the dot products restore the sign. b needs no division
    // because N has unit length.
    if (Dot(T, dT) < 0.0) {
        *a = -*a;
    }
    *b = Dot(N, dN) < 0.0 ? -Length(dN) : Length(dN);
    return kSuccess;
}

// A degree-1 function or curve from a to b over [start, end].
struct Linear {
    // The records point into the arrays of the same object, so values and points can be filled in
    // after construction and are seen through function and curve. Both share one knot record.
    std::array<double, 4> knots{};
    KnotVectorRec knotRecord{};
    std::array<double, 2> values{};
    ValueListRec valueList{};
    CurveFuncRec function{};
    std::array<WeightedPointRec, 2> points{};
    PolygonRec polygon{};
    CurveRec curve{};

    Linear(double start, double end) : knots{start, start, end, end} {
        U_makknt(&knotRecord, knots.data(), 3);
        U_makcvl(&valueList, values.data(), 1);
        U_makcf1(&function, &valueList, 1, &knotRecord);
        U_makpl1(&polygon, points.data(), 1);
        U_makcu1(&curve, &polygon, 1, &knotRecord);
    }
    // A copy would carry records that still point into the arrays of the object it was copied
    // from.
    Linear(const Linear&) = delete;
    Linear& operator=(const Linear&) = delete;
};

// Keeps the weight the point already has, so that a rational curve's weight function is unchanged
// and its projected end point becomes D.
void setEndPoint(const PointRec& D, WeightedPointRec* P) {
    if (P->w == NONRATIONAL_MARK) {
        A_poicpt(D, P);
    } else {
        A_weight(D, P->w, P);
    }
}

PointRec euclidean(const WeightedPointRec& P) {
    PointRec E;
    A_euclid(P, &E);
    return E;
}

// Control points 1 and n - 1 that give the curve the end derivatives T0 and T1.
int16_t endTargets(const CurveRec& curve, const PointRec& T0, const PointRec& T1, PointRec* Q1,
                   PointRec* Qn) {
    const int32_t n = curve.polygon->last;
    const int p = curve.degree;
    const double* U = curve.knots->knots;
    const WeightedPointRec* P = curve.polygon->points;
    double startStep = 0.0;
    double endStep = 0.0;
    // A clamped curve's start derivative is p / (U[p + 1] - U[p]) times (P1 - P0), solved here for
    // P1. For a cubic with first span 0.6 the step is 0.2, so T0 = (5, 0, 0) puts Q1 at P0 + (1,
    // 0, 0). The targets depend on the end spans and must be computed again after a knot goes in
    // there.
    if (!GuardedDivide(U[p + 1] - U[p], p, &startStep, kAdjustName) ||
        !GuardedDivide(U[n + 1] - U[n], p, &endStep, kAdjustName)) {
        return kFailure;
    }
    *Q1 = pointPlus(euclidean(P[0]), startStep, T0);
    *Qn = pointPlus(euclidean(P[n]), -endStep, T1);
    return kSuccess;
}

// The knot at which moving the end's neighbour stays within the angle: at distance
// p s |E| / (s |D| + |T - D|) from the end's knot, D the curve's derivative there.
int16_t limitKnotOffset(const CurveRec& curve, double u, const PointRec& E, const PointRec& T,
                        double s, double* offset) {
    std::array<PointRec, 2> ders{};
    if (N_curder(&curve, u, SPAN_RIGHT, 1, ders.data()) != kSuccess) {
        return kFailure;
    }
    // With a knot at distance d, the neighbour moves by (d / p) |T - D| and its length is at least
    // |E| - (d / p) |D|; setting their ratio to s gives d. For p = 3, s = 0.5, |E| = 10, |D| = 4
    // and |T - D| = 3, d = 15 / 5 = 3: a move of 3 against a length of at least 6, ratio 0.5.
    const double denominator = s * Length(ders[1]) + Length(Difference(T, ders[1]));
    return GuardedDivide(curve.degree * s * Length(E), denominator, offset, kAdjustName) ? kSuccess
                                                                                         : kFailure;
}

int16_t copyInto(const CurveRec& from, CurveRec* out, MemStackRec* stack) {
    if (U_curchk(out, from.polygon->last, from.degree, from.knots->last, kAdjustName, stack) !=
        kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= from.polygon->last; ++i) {
        out->polygon->points[i] = from.polygon->points[i];
    }
    for (int32_t i = 0; i <= from.knots->last; ++i) {
        out->knots->knots[i] = from.knots->knots[i];
    }
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_asccbd(CurveRec* C, PointRec A0, PointRec A1, PointRec D0, PointRec D1,
                            CurveRec* out, MemStackRec* stack) {
    if (!Readable(C) || out == nullptr || stack == nullptr) {
        return Fail(ERR_INPUT, kBoundaryName);
    }
    const double U0 = C->knots->knots[0];
    const double Um = C->knots->knots[C->knots->last];
    std::array<PointRec, 2> start{};
    std::array<PointRec, 2> end{};
    // With order 1, element 0 is the point on C and element 1 the tangent there.
    if (N_curder(C, U0, SPAN_RIGHT, 1, start.data()) != kSuccess ||
        N_curder(C, Um, SPAN_RIGHT, 1, end.data()) != kSuccess) {
        return kFailure;
    }
    PointRec N0;
    PointRec N1;
    // Each normal is perpendicular to both the given vector and the tangent, then scaled to unit
    // length as splitDerivative expects. A vector parallel to the tangent gives a zero product,
    // which has no direction.
    G_veccrp(A0, start[1], &N0);
    G_veccrp(A1, end[1], &N1);
    if (G_vecnip(&N0) != kSuccess || G_vecnip(&N1) != kSuccess) {
        return kFailure;
    }
    // The linear pieces run over C's own range, so that the result keeps C's parameter.
    Linear a(U0, Um);
    Linear b(U0, Um);
    Linear N(U0, Um);
    // Fills both ends of the coefficient functions a and b, which run linearly in between.
    if (splitDerivative(start[0], start[1], N0, D0, &a.values[0], &b.values[0]) != kSuccess ||
        splitDerivative(end[0], end[1], N1, D1, &a.values[1], &b.values[1]) != kSuccess) {
        return kFailure;
    }
    A_poicpt(N0, &N.points[0]);
    A_poicpt(N1, &N.points[1]);

    LocalStack scratch;
    MemStackRec* local = scratch.get();
    CurveRec derivative;
    CurveRec K;
    CurveRec L;
    U_inicur(&derivative);
    U_inicur(&K);
    U_inicur(&L);
    // The result is a(u) C'(u) + b(u) N(u), built from exact products: K is the part along the
    // tangent, L the part along the normal. N(u) is the straight blend of the two unit normals and
    // is not scaled back to unit length between the ends.
    if (N_symcrd(C, &derivative, local) != kSuccess ||
        N_sympfc(&a.function, &derivative, &K, local) != kSuccess ||
        N_sympfc(&b.function, &N.curve, &L, local) != kSuccess) {
        return kFailure;
    }
    // Whatever storage out held is dropped from the record, and the sum is set up afresh on stack.
    // C is no longer read from here on.
    U_inicur(out);
    if (N_symscc(&K, &L, SYMBOLIC_SUM, out, stack) != kSuccess) {
        return kFailure;
    }
    // The sum already gives the end derivatives up to the split's rounding; writing D0 and D1 in
    // makes the end control points match them.
    WeightedPointRec* points = out->polygon->points;
    setEndPoint(D0, &points[0]);
    setEndPoint(D1, &points[out->polygon->last]);
    return kSuccess;
}

extern "C" int16_t N_ascacb(CurveRec* C, PointRec T0, PointRec T1, double x, CurveRec* out,
                            MemStackRec* stack) {
    // Rational curves are refused because the steps below move plain control points and use the
    // non-rational end derivative formula.
    if (!Readable(C) || out == nullptr || stack == nullptr || U_iscurr(C) != 0 || C->degree < 1) {
        return Fail(ERR_INPUT, kAdjustName);
    }
    if (!ClampedKnots(C->knots, C->degree)) {
        return Fail(ERR_KNOTS, kAdjustName);
    }
    LocalStack scratch;
    MemStackRec* local = scratch.get();
    const bool inPlace = out == C;
    // The curve being adjusted: C itself in place, otherwise C until a knot has to go in first.
    CurveRec copy;
    CurveRec* work = C;
    // Knot insertion may replace the arrays of the curve it works on, so in place the caller's
    // stack must be the one that holds C's storage.
    MemStackRec* workStack = inPlace ? stack : local;
    // x is the largest allowed turn in degrees, and s its sine for limitKnotOffset.
    const double s = std::sin(x * kPi / 180.0);
    PointRec Q1;
    PointRec Qn;
    // Runs at most twice: the only way back to the top is the split below, which is limited to
    // round 0.
    for (int round = 0;; ++round) {
        const int32_t n = work->polygon->last;
        const int p = work->degree;
        const double* U = work->knots->knots;
        const WeightedPointRec* P = work->polygon->points;
        if (endTargets(*work, T0, T1, &Q1, &Qn) != kSuccess) {
            return kFailure;
        }
        double startAngle = 0.0;
        double endAngle = 0.0;
        // The control points are compared as vectors from the origin, so the angle is the turn
        // each neighbour would make if moved to its target.
        if (G_vecang(euclidean(P[1]), Q1, &startAngle) != kSuccess ||
            G_vecang(euclidean(P[n - 1]), Qn, &endAngle) != kSuccess) {
            return kFailure;
        }
        const bool needStart = startAngle > x;
        const bool needEnd = endAngle > x;
        // Both moves are small enough, so no knot is needed and Q1 and Qn already fit the curve's
        // own end spans.
        if (!needStart && !needEnd) {
            if (!inPlace && copyInto(*work, out, stack) != kSuccess) {
                return kFailure;
            }
            break;
        }
        const int32_t m = work->knots->last;
        double g = 0.0;
        double h = 0.0;
        double offset = 0.0;
        // A new knot at g shortens the first span, so the inserted neighbour lies nearer the end
        // point and needs a smaller move. Beyond U[p + 1] the knot would no longer shorten that
        // span, so the limit cannot be met this way.
        if (needStart) {
            if (limitKnotOffset(*work, U[0], euclidean(P[0]), T0, s, &offset) != kSuccess) {
                return kFailure;
            }
            g = U[p] + offset;
            if (g > U[p + 1]) {
                return Fail(ERR_KNOTS, kAdjustName);
            }
        }
        // The mirror case: the offset is measured back from the last knot, and h must stay within
        // the last span.
        if (needEnd) {
            if (limitKnotOffset(*work, U[m], euclidean(P[n]), T1, s, &offset) != kSuccess) {
                return kFailure;
            }
            h = U[n + 1] - offset;
            if (h < U[n]) {
                return Fail(ERR_KNOTS, kAdjustName);
            }
        }
        // Two knots crowded into one Bezier piece: split it in the middle first, once.
        if (round == 0 && n == p && needStart && needEnd && h - g < (U[p + 1] - U[p]) / 4.0) {
            // C must stay untouched when the output is another record, so the split is made on a
            // copy. That copy is declared outside the loop because the next round still works on
            // it.
            if (!inPlace) {
                U_inicur(&copy);
                if (U_curcop(C, &copy, local) != kSuccess) {
                    return kFailure;
                }
                work = &copy;
            }
            // On [0, 1] with g = 0.4 and h = 0.6 the gap 0.2 is below 0.25, so a knot goes in at
            // 0.5 and each end then has a span of its own.
            const double mid = U[p] + (U[p + 1] - U[p]) / 2.0;
            if (N_toocki(work, mid, 1, work, workStack, workStack) != kSuccess) {
                return kFailure;
            }
            // The split changes the points, knots and end spans, so the next round reads them
            // again and recomputes the targets, angles and offsets. In place, the middle knot
            // stays in C if a later step fails.
            continue;
        }
        // The list comes out in ascending order: with several spans g lies in the first and h in
        // the last, and a single span with both knots gets here only if h exceeds g by at least a
        // quarter of it.
        std::array<double, 2> knots{};
        int32_t count = 0;
        if (needStart) {
            knots[count++] = g;
        }
        if (needEnd) {
            knots[count++] = h;
        }
        // The last index is count - 1, and at least one knot is present because the case with none
        // has left the loop.
        KnotVectorRec list;
        U_makknt(&list, knots.data(), count - 1);
        if (inPlace) {
            if (N_toocrf(work, &list, work, stack, stack) != kSuccess) {
                return kFailure;
            }
        } else {
            // The refinement goes to a scratch record first, and out receives a copy through its
            // own check-or-allocate.
            CurveRec refined;
            U_inicur(&refined);
            if (N_toocrf(work, &list, &refined, workStack, local) != kSuccess ||
                copyInto(refined, out, stack) != kSuccess) {
                return kFailure;
            }
        }
        // Refinement shortened at least one end span, so the earlier targets would give the wrong
        // derivative; they are recomputed from the refined curve.
        if (endTargets(*out, T0, T1, &Q1, &Qn) != kSuccess) {
            return kFailure;
        }
        break;
    }
    // With fewer points the two moved points would be one point, or an end point.
    const int32_t n = out->polygon->last;
    if (n < 3) {
        return Fail(ERR_INPUT, kAdjustName);
    }
    // Only the two neighbours move; the end points stay, so the curve keeps its end values while
    // its end derivatives become T0 and T1.
    A_poicpt(Q1, &out->polygon->points[1]);
    A_poicpt(Qn, &out->polygon->points[n - 1]);
    return kSuccess;
}
