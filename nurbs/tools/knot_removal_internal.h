// The two-sided elimination behind every knot removal: the control points of a line (a curve's
// polygon, or one column or row of a surface net) with one copy of a knot fewer, swept inward
// from both ends of the affected points, the gap between the two candidates that meet in the
// middle, the write-back of an accepted pass and the closing-up after the last one, and the
// basis-function extremes that turn a removal bound into a deviation. Internal to the library;
// the curve and surface removal routines share it.
#ifndef VK_NURBS_TOOLS_KNOT_REMOVAL_INTERNAL_H
#define VK_NURBS_TOOLS_KNOT_REMOVAL_INTERNAL_H

#include <stdint.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "nurbs/core/errors.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/records.h"
#include "nurbs/core/single_basis.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/knot_removal.h"
#include "nurbs/tools/knot_removal_all.h"

namespace vk::nurbs {

// Lines of control points, indexed like a polygon.
struct PolygonLine {
    WeightedPointRec* points;
    WeightedPointRec& operator[](int32_t k) const { return points[k]; }
};
// Column j of a net: the points of every row at v index j (the line of a u knot).
struct NetColumn {
    WeightedPointRec* const* rows;
    int32_t column;
    WeightedPointRec& operator[](int32_t k) const { return rows[k][column]; }
};

// Factors of one sweep step: the left sweep makes scale * P[i] + rest * (point to its left),
// the right sweep likewise from the point to its right.
struct SweepStep {
    double leftScale;   // 1 / alpha_i
    double leftRest;    // 1 - 1 / alpha_i
    double rightScale;  // 1 / (1 - alpha_j)
    double rightRest;   // 1 - 1 / (1 - alpha_j)
};

// The step at left index i and right index j, for the knot u of which t copies are gone
// (and shifted out of U).
inline SweepStep StepAt(const double* U, int32_t p, double u, int32_t t, int32_t i, int32_t j) {
    const double alphaI = (u - U[i]) / (U[i + p + 1] - U[i]);
    const double alphaJ = (u - U[j - t]) / (U[j - t + p + 1] - U[j - t]);
    const double left = 1.0 / alphaI;
    const double right = 1.0 / (1.0 - alphaJ);
    return SweepStep{left, 1.0 - left, right, 1.0 - right};
}

// Where the two sweeps of one pass run and how they end. r and s are the last index and the
// multiplicity of u before any removal, t the copies already removed; the caller guarantees
// p + t + 1 <= r - s + 1, r <= n and 1 <= s <= p, which keeps every index in the arrays.
struct SweepPlan {
    int32_t first;
    int32_t last;
    int32_t off;
    int32_t steps;     // steps of each sweep
    int32_t i;         // left index reached (the old middle point when the sweeps met)
    int32_t ii;        // temp index reached from the left
    int32_t jj;        // temp index reached from the right
    bool crossed;      // the sweeps passed each other: two candidates for one point
    double c;          // (u - U[i]) / (U[i+p+1] - U[i]) at the index reached
    double lastLeft;   // 1 / alpha_i of the last step (crossed sweeps)
    double lastRight;  // 1 / (1 - alpha_j) of the last step
};

inline SweepPlan PlanSweep(const double* U, int32_t p, double u, int32_t r, int32_t s, int32_t t) {
    SweepPlan plan{};
    plan.first = r - p - t;
    plan.last = r - s + t;
    plan.off = plan.first - 1;
    int32_t i = plan.first;
    int32_t j = plan.last;
    int32_t steps = 0;
    while (j - i > t) {
        ++steps;
        ++i;
        --j;
    }
    plan.steps = steps;
    plan.i = i;
    plan.ii = i - plan.off;
    plan.jj = j - plan.off;
    plan.crossed = j - i < t;
    plan.c = (u - U[i]) / (U[i + p + 1] - U[i]);
    if (steps > 0) {
        const SweepStep lastStep = StepAt(U, p, u, t, i - 1, j + 1);
        plan.lastLeft = lastStep.leftScale;
        plan.lastRight = lastStep.rightScale;
    }
    return plan;
}

// Sweep factors computed step by step (one line), or read from a table made once for many
// lines that share the knot vector.
struct StepsOnTheSpot {
    const double* U;
    int32_t p;
    double u;
    int32_t t;
    SweepStep operator()(int32_t, int32_t i, int32_t j) const { return StepAt(U, p, u, t, i, j); }
};
struct StepTable {
    const SweepStep* steps;
    SweepStep operator()(int32_t k, int32_t, int32_t) const { return steps[k]; }
};

// Fills temp[0 .. last + 1 - off] of one line: the sweeps from both ends.
template <class Line, class Steps>
void EliminateLine(const SweepPlan& plan, const Steps& stepAt, const Line& P,
                   WeightedPointRec* temp) {
    temp[0] = P[plan.off];
    temp[plan.last + 1 - plan.off] = P[plan.last + 1];
    int32_t i = plan.first;
    int32_t j = plan.last;
    int32_t ii = 1;
    int32_t jj = plan.last - plan.off;
    for (int32_t k = 0; k < plan.steps; ++k) {
        const SweepStep step = stepAt(k, i, j);
        A_comcpt(step.leftScale, P[i], step.leftRest, temp[ii - 1], &temp[ii]);
        A_comcpt(step.rightScale, P[j], step.rightRest, temp[jj + 1], &temp[jj]);
        ++i;
        ++ii;
        --j;
        --jj;
    }
}

// How far the control points would move: the 4-D distance of the two candidates when the sweeps
// crossed, or of the old middle point from the point the new curve gives there.
template <class Line>
double CandidateGap(const SweepPlan& plan, int32_t t, const Line& P, const WeightedPointRec* temp) {
    double gap = 0.0;
    if (plan.crossed) {
        return G_discpo(temp[plan.ii - 1], temp[plan.jj + 1], &gap);
    }
    WeightedPointRec middle;
    A_comcpt(plan.c, temp[plan.ii + t + 1], 1.0 - plan.c, temp[plan.ii - 1], &middle);
    return G_discpo(P[plan.i], middle, &gap);
}

// Crossed sweeps: the right candidate becomes rightShare * right + (1 - rightShare) * left.
inline void BlendCandidates(const SweepPlan& plan, double rightShare, WeightedPointRec* temp) {
    A_comcpt(rightShare, temp[plan.jj + 1], 1.0 - rightShare, temp[plan.ii - 1],
             &temp[plan.jj + 1]);
}

// The weights of the points an accepted pass would write all lie in [0.001, 100].
inline bool WeightsInRange(const SweepPlan& plan, int32_t t, const WeightedPointRec* temp) {
    const auto inRange = [](double w) { return w >= kMinWeight && w <= kMaxWeight; };
    for (int32_t i = plan.first, j = plan.last; j - i > t; ++i, --j) {
        if (!inRange(temp[i - plan.off].w) || !inRange(temp[j - plan.off].w)) {
            return false;
        }
    }
    return true;
}

// Accepts a pass: the new points go back into the line.
template <class Line>
void WriteBack(const SweepPlan& plan, int32_t t, const WeightedPointRec* temp, const Line& P) {
    for (int32_t i = plan.first, j = plan.last; j - i > t; ++i, --j) {
        P[i] = temp[i - plan.off];
        P[j] = temp[j - plan.off];
    }
}

// After `removed` accepted passes on the knot (r, s): the points left in the middle of the line
// P[0..n] are dropped and the rest close up.
template <class Line>
void CloseUp(const Line& P, int32_t n, int32_t p, int32_t r, int32_t s, int32_t removed) {
    const int32_t fout = (2 * r - s - p) / 2;
    int32_t i = fout;
    int32_t j = fout;
    for (int32_t k = 1; k < removed; ++k) {
        if (k % 2 == 1) {
            ++i;
        } else {
            --j;
        }
    }
    for (int32_t k = i + 1; k <= n; ++k) {
        P[j] = P[k];
        ++j;
    }
}

// The knot at index leaves U[0..last]; the entries after it move down one place.
inline void ShiftOut(double* U, int32_t last, int32_t index) {
    for (int32_t k = index; k < last; ++k) {
        U[k] = U[k + 1];
    }
}

// A record whose arrays can be read and whose sizes agree: m = n + p + 1.
inline bool RemovableShape(const CurveRec* curve) {
    return curve != nullptr && curve->polygon != nullptr && curve->polygon->points != nullptr &&
           curve->knots != nullptr && curve->knots->knots != nullptr && curve->degree >= 0 &&
           curve->polygon->last >= 0 &&
           curve->knots->last == curve->polygon->last + curve->degree + 1;
}

// The tolerance on the stored coordinates: a rational curve's homogeneous points move by up to
// (1 + dmax) / wmin times more than its Euclidean points, dmax measured from the centroid.
inline double ScaledTolerance(const CurveRec* curve, double tol) {
    if (!U_iscurr(curve)) {
        return tol;
    }
    double wmin = 0.0;
    double wmax = 0.0;
    double dmin = 0.0;
    double dmax = 0.0;
    N_curmwp(curve, &wmin, &wmax, &dmin, &dmax);
    return wmin * tol / (1.0 + dmax);
}

// (r, s) names an interior knot of a curve with last point index n: every copy lies between
// the end runs, so every index of the elimination stays inside the arrays.
inline bool InteriorKnot(int32_t n, int32_t p, int32_t r, int32_t s) {
    return s >= 1 && s <= p && r - s >= p && r <= n;
}

// The removal bound of the interior knot (r, s) of the polygon P over U, in the scratch temp
// of 2p + 1 points.
inline double BoundOfKnot(WeightedPointRec* P, const double* U, int32_t p, int32_t r, int32_t s,
                          WeightedPointRec* temp) {
    const double u = U[r];
    const SweepPlan plan = PlanSweep(U, p, u, r, s, 0);
    const PolygonLine line{P};
    EliminateLine(plan, StepsOnTheSpot{U, p, u, 0}, line, temp);
    return CandidateGap(plan, 0, line, temp);
}

// The largest value of N(i, p) on U[0..last]; 1, the bound of every basis function, when the
// search fails (its error stays recorded). The search's status goes to *status when one is given.
inline double BasisMaximum(double* U, int32_t last, int32_t i, int32_t p, double tol,
                           int16_t* status = nullptr) {
    KnotVectorRec knots{last, U};
    double maximum = 1.0;
    double where = 0.0;
    const int16_t searched = N_kntmax(&knots, i, static_cast<int16_t>(p), tol, &maximum, &where);
    if (status != nullptr) {
        *status = searched;
    }
    return searched == kSuccess ? maximum : 1.0;
}

// ---- The greedy runs that remove every knot they can, cheapest first (all knots of a curve, or
// the knots data points allow): a table of removal bounds kept at the last index of each interior
// run of equal knots.

// Marks of the bound table: no interior run ends at this index (or its bound is not known yet),
// or the knot was refused for the rest of the run.
constexpr double kNoRemovalBound = DBL_MAX;
constexpr double kRefusedRemoval = 1e25;

// mult[k] := the multiplicity of the interior run of U[0..n+p+1] that ends at k (left as it is
// elsewhere); knots equal to an end knot belong to the end runs. False, with the runs before it
// marked, at a run longer than p, which would send the elimination outside its arrays.
inline bool MarkInteriorRuns(const double* U, int32_t p, int32_t n, int32_t* mult) {
    for (int32_t k = p + 1; k <= n; ++k) {
        int32_t end = k;
        while (end < n && U[end + 1] == U[k]) {
            ++end;
        }
        if (U[k] != U[p] && U[end + 1] != U[k]) {
            if (end - k + 1 > p) {
                return false;
            }
            mult[end] = end - k + 1;
        }
        k = end;
    }
    return true;
}

// Minima and maxima of N(i, p) on each span of its support; a failed search widens them to
// 0 and 1, the bounds of every basis function. Returns the search's status.
inline int16_t SpanExtremes(double* U, int32_t last, int32_t i, int32_t p, double tol, double* mins,
                            double* maxs) {
    KnotVectorRec knots{last, U};
    double where = 0.0;
    const int16_t status = N_kntmma(&knots, i, static_cast<int16_t>(p), tol, mins, maxs, &where);
    if (status != kSuccess) {
        for (int32_t q = 0; q <= p; ++q) {
            mins[q] = 0.0;
            maxs[q] = 1.0;
        }
    }
    return status;
}

// Scratch of the deviation factors: the extremes of two basis functions (p + 1 values each) and
// one factor per span touched (p + 2).
struct FactorScratch {
    double* min1;
    double* max1;
    double* min2;
    double* max2;
    double* factor;
};

// The spans first..last that removing the knot (r, s) of U[0..m] touches, with factor[a - first]
// the most a removal bound moves the curve on span a. When p + s is odd (`odd`) the middle point
// blends the two candidates, `share` the left one's part (0 otherwise); searchStatus is the
// status of the last extremum search.
struct RemovalSpans {
    int32_t first;
    int32_t last;
    bool odd;
    double share;
    int16_t searchStatus;
};

inline RemovalSpans DeviationFactors(double* U, int32_t m, int32_t p, int32_t r, int32_t s,
                                     double tol, const FactorScratch& work) {
    const double u = U[r];
    const bool odd = (p + s) % 2 == 1;
    const int32_t h = odd ? (p + s + 1) / 2 : (p + s) / 2;
    const int32_t l = r - h;
    RemovalSpans spans{l, l + p, odd, 0.0, kSuccess};
    if (odd) {
        const double a1 = (u - U[l]) / (U[l + p + 1] - U[l]);
        const double a2 = (u - U[l + 1]) / (U[l + p + 2] - U[l + 1]);
        spans.share = a1 / (a1 + a2);
        const double J = 1.0 - spans.share;
        const double c1 = spans.share * a1;
        const double c2 = J * (1.0 - a2);
        SpanExtremes(U, m, l, p, tol, work.min1, work.max1);
        spans.searchStatus = SpanExtremes(U, m, l + 1, p, tol, work.min2, work.max2);
        work.factor[0] = c1 * work.max1[0];
        for (int32_t q = 1; q <= p; ++q) {
            work.factor[q] = std::max(std::fabs(c1 * work.max1[q] - c2 * work.min2[q - 1]),
                                      std::fabs(c2 * work.max2[q - 1] - c1 * work.min1[q]));
        }
        work.factor[p + 1] = c2 * work.max2[p];
        spans.last = l + p + 1;
    } else {
        spans.searchStatus = SpanExtremes(U, m, l, p, tol, work.min1, work.max1);
        for (int32_t q = 0; q <= p; ++q) {
            work.factor[q] = work.max1[q];
        }
    }
    return spans;
}

// The index in p + 1 .. n of the smallest bound, the lowest one on a tie.
inline int32_t CheapestKnot(const double* bound, int32_t p, int32_t n) {
    int32_t cheapest = p + 1;
    for (int32_t k = p + 2; k <= n; ++k) {
        if (bound[k] < bound[cheapest]) {
            cheapest = k;
        }
    }
    return cheapest;
}

// The run ending at r is kept next to a protected end: the start's when r <= p + count, the
// end's when r >= n - count + 1 (n the current last point index).
inline bool KeptAtEnds(int16_t mode, int32_t count, int32_t r, int32_t n, int32_t p) {
    const bool start = mode == KEEP_START_KNOTS || mode == KEEP_BOTH_ENDS_KNOTS;
    const bool end = mode == KEEP_END_KNOTS || mode == KEEP_BOTH_ENDS_KNOTS;
    return (start && int64_t{r} <= int64_t{p} + count) ||
           (end && int64_t{r} >= int64_t{n} - count + 1);
}

}  // namespace vk::nurbs

#endif
