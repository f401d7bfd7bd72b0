// Closest points on surfaces: two-dimensional Newton point inversion.
#include "nurbs/tools/closest_point_surface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/core/vectors.h"
#include "nurbs/tools/closest_point_curve.h"

namespace {

using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
// A Newton step that leaves a closed direction by this many periods or more is refused.
constexpr double kMaxPeriods = 100.0;
// Wrapping by whole periods needs at most kMaxPeriods steps in exact arithmetic; the bound keeps
// the loop finite where a period is too small to move a far parameter in floating point.
constexpr int kMaxWrapSteps = 128;
// A refusal while this many consecutive refusals have been made ends the iteration.
constexpr int kMaxRefusals = 2;

const char* const kName = "N_GPRSIN";

int16_t fail(int32_t code) {
    E_seterr(code, kName);
    return kFailure;
}

bool divisionRefused(double a, double b) {
    return M_chkfop(a, b, FOP_DIVIDE) != FOP_SAFE;
}

double dot(const PointRec& a, const PointRec& b) {
    double d = 0.0;
    G_vecdot(a, b, &d);
    return d;
}

double length(const PointRec& a) {
    double d = 0.0;
    return G_vecmag(a, &d);
}

// A parameter of a closed direction with range [a, b] that lies 100 periods or more outside it.
bool tooFarOutside(double x, double a, double b) {
    const double period = b - a;
    return (x < a && !(kMaxPeriods * period > a - x)) || (x > b && !(kMaxPeriods * period > x - b));
}

// Brings a parameter of a closed direction with range [a, b] back into the range by whole
// periods. Returns false when the parameter lies 100 periods or more outside (or cannot be
// brought back), leaving it unchanged.
bool wrapIntoRange(double& x, double a, double b) {
    const double period = b - a;
    if (tooFarOutside(x, a, b)) {
        return false;
    }
    if (x < a) {
        double wrapped = x;
        for (int step = 0; step < kMaxWrapSteps && wrapped < a; ++step) {
            wrapped += period;
        }
        if (wrapped < a) {
            return false;
        }
        x = wrapped;
    } else if (x > b) {
        double wrapped = x;
        for (int step = 0; step < kMaxWrapSteps && wrapped > b; ++step) {
            wrapped -= period;
        }
        if (wrapped > b) {
            return false;
        }
        x = wrapped;
    }
    return true;
}

// One closed direction of a step: the new parameter wrapped into range, or the old one kept
// when the jump is refused. False when the refusal comes on top of kMaxRefusals others.
bool stepClosed(double& next, double current, double a, double b, int& refusals) {
    if (wrapIntoRange(next, a, b)) {
        refusals = 0;
        return true;
    }
    if (refusals >= kMaxRefusals) {
        return false;
    }
    next = current;
    ++refusals;
    return true;
}

// The knot lines of one direction across which the surface may have a corner: interior knots
// of multiplicity at least the degree, where the surface is only C0 across them.
struct Creases {
    const double* knots;
    int32_t last;
    int degree;
};

bool isCrease(const Creases& c, double x) {
    if (c.degree < 1 || !(x > c.knots[0] && x < c.knots[c.last])) {
        return false;
    }
    int multiplicity = 0;
    for (int32_t i = 0; i <= c.last; ++i) {
        if (c.knots[i] == x) {
            ++multiplicity;
        }
    }
    return multiplicity >= c.degree;
}

// The crease nearest to `from` strictly between `from` and `to`; `to` when there is none, and
// in a closed direction also when the step is a jump that will be refused.
double stopAtCrease(const Creases& c, bool closed, double from, double to) {
    const double start = c.knots[0];
    const double end = c.knots[c.last];
    if (c.degree < 1 || (closed && tooFarOutside(to, start, end))) {
        return to;
    }
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    double stop = to;
    int32_t i = 0;
    while (i <= c.last) {
        int32_t j = i;
        while (j < c.last && c.knots[j + 1] == c.knots[i]) {
            ++j;
        }
        const double x = c.knots[i];
        if (j - i + 1 >= c.degree && x > start && x < end && x > low && x < high &&
            (to > from ? x < stop : x > stop)) {
            stop = x;
        }
        i = j + 1;
    }
    return stop;
}

// Decides how the iteration looks at a crease from the derivatives of |S - P|^2 / 2 across it on
// its two sides: the crease holds the direction when the distance grows away from it on both
// sides; otherwise the side towards which the distance falls is taken (the right one when it
// falls on both sides or on neither).
void chooseSide(double left, double right, int16_t* side, bool* held) {
    if (left < 0.0 && right > 0.0) {
        *held = true;
    } else if (!(right < 0.0) && left > 0.0) {
        *side = SPAN_LEFT;
    }
}

// An open direction at one end of its range [a, b] whose derivative of the distance, grad, points
// out of the range there.
bool heldAtBoundary(double x, double grad, double a, double b) {
    return (x <= a && grad > 0.0) || (x >= b && grad < 0.0);
}

bool clampIntoRange(double& x, double a, double b) {
    if (x < a) {
        x = a;
        return true;
    }
    if (x > b) {
        x = b;
        return true;
    }
    return false;
}

double squaredDistance(const PointRec& a, const PointRec& b) {
    double d = 0.0;
    G_disqpp(a, b, &d);
    return d;
}

}  // namespace

extern "C" {

int16_t N_gprsin1(const SurfaceRec* surface, const PointRec* P, double u0, double v0, double eps1,
                  double eps2, double* u, double* v, PointRec* S, PointRec** table) {
    if (P == nullptr || u == nullptr || v == nullptr || S == nullptr || table == nullptr ||
        !vk::nurbs::SurfaceIsReadable(surface)) {
        return fail(ERR_INPUT);
    }
    // The target is copied so that an output aliasing it cannot move it during the iteration.
    const PointRec target = *P;
    const double* U = surface->knotsU->knots;
    const double* V = surface->knotsV->knots;
    const double uStart = U[0];
    const double uEnd = U[surface->knotsU->last];
    const double vStart = V[0];
    const double vEnd = V[surface->knotsV->last];
    const bool closedU = U_issurc(surface, CLOSED_IN_U) != 0;
    const bool closedV = U_issurc(surface, CLOSED_IN_V) != 0;
    const Creases creasesU{U, surface->knotsU->last, surface->degreeU};
    const Creases creasesV{V, surface->knotsV->last, surface->degreeV};

    double best = DBL_MAX;
    int32_t iterations = 0;
    int refusalsU = 0;
    int refusalsV = 0;
    if (NEWTON_ITERATION_LIMIT <= 0) {
        return fail(ERR_NO_CONVERGENCE);
    }
    double uc = u0;
    double vc = v0;
    for (;;) {
        if (N_surder(surface, uc, vc, SPAN_RIGHT, SPAN_RIGHT, DERIV_TABLE_TRIANGLE, 2, 2, table) !=
            kSuccess) {
            return kFailure;
        }
        const PointRec point = table[0][0];
        PointRec r;
        G_vecdif(point, target, &r);
        const double dist = length(r);
        if (dist < best) {
            best = dist;
            *u = uc;
            *v = vc;
            *S = point;
        }
        if (dist <= eps1) {
            return kSuccess;
        }

        // On a crease the derivatives across it differ by side: the surface is looked at from
        // the side the distance falls towards, and the crease holds the direction while it
        // falls towards it from both sides.
        int16_t sideU = SPAN_RIGHT;
        int16_t sideV = SPAN_RIGHT;
        bool creaseU = false;
        bool creaseV = false;
        const bool onCreaseU = isCrease(creasesU, uc);
        const bool onCreaseV = isCrease(creasesV, vc);
        const double a1Right = dot(table[1][0], r);
        const double a2Right = dot(table[0][1], r);
        if (onCreaseU) {
            if (N_surder(surface, uc, vc, SPAN_LEFT, SPAN_RIGHT, DERIV_TABLE_TRIANGLE, 2, 2,
                         table) != kSuccess) {
                return kFailure;
            }
            chooseSide(dot(table[1][0], r), a1Right, &sideU, &creaseU);
        }
        if (onCreaseV) {
            if (N_surder(surface, uc, vc, SPAN_RIGHT, SPAN_LEFT, DERIV_TABLE_TRIANGLE, 2, 2,
                         table) != kSuccess) {
                return kFailure;
            }
            chooseSide(dot(table[0][1], r), a2Right, &sideV, &creaseV);
        }
        if ((onCreaseU || onCreaseV) && N_surder(surface, uc, vc, sideU, sideV,
                                                 DERIV_TABLE_TRIANGLE, 2, 2, table) != kSuccess) {
            return kFailure;
        }
        const PointRec& Su = table[1][0];
        const PointRec& Sv = table[0][1];
        const PointRec& Suu = table[2][0];
        const PointRec& Suv = table[1][1];
        const PointRec& Svv = table[0][2];
        const double a1 = dot(Su, r);
        const double a2 = dot(Sv, r);
        const double lengthU = length(Su);
        const double lengthV = length(Sv);

        if (divisionRefused(a1, dist * lengthU) || divisionRefused(a2, dist * lengthV)) {
            return fail(ERR_NO_CONVERGENCE);
        }
        // An open direction is held at its boundary while the distance falls outwards there (and
        // any direction at a crease while it falls towards it from both sides): the nearest point
        // is then constrained by that line, the component of the gradient across it does not
        // vanish, and only the other direction is left to move.
        const bool heldU = creaseU || (!closedU && heldAtBoundary(uc, a1, uStart, uEnd));
        const bool heldV = creaseV || (!closedV && heldAtBoundary(vc, a2, vStart, vEnd));
        const bool tangentU = std::fabs(a1) / (dist * lengthU) <= eps2;
        const bool tangentV = std::fabs(a2) / (dist * lengthV) <= eps2;
        if ((tangentU || heldU) && (tangentV || heldV) && dist == best) {
            return kSuccess;
        }

        // Newton step for the zero of the gradient (a1, a2) of |S - P|^2 / 2.
        const double J11 = lengthU * lengthU + dot(r, Suu);
        const double J12 = dot(Su, Sv) + dot(r, Suv);
        const double J22 = lengthV * lengthV + dot(r, Svv);
        // Where the distance is not convex the Newton step heads for a saddle or a maximum of it,
        // not for a nearest point: the step to the foot on the tangent plane (the matrix of
        // |Su|^2, Su.Sv, |Sv|^2) descends instead, and so, along one direction, does the step
        // to the foot on the tangent line.
        const bool convex = J11 > 0.0 && J11 * J22 - J12 * J12 > 0.0;
        const double curvatureU = J11 > 0.0 ? J11 : lengthU * lengthU;
        const double curvatureV = J22 > 0.0 ? J22 : lengthV * lengthV;
        double un = uc;
        double vn = vc;
        bool hasAlternative = false;
        double ua = 0.0;
        double va = 0.0;
        if (heldU || heldV) {
            // Along the boundary: the one-directional step of the free direction.
            if (!heldU) {
                if (divisionRefused(a1, curvatureU)) {
                    return fail(ERR_NO_CONVERGENCE);
                }
                un = uc - a1 / curvatureU;
            }
            if (!heldV) {
                if (divisionRefused(a2, curvatureV)) {
                    return fail(ERR_NO_CONVERGENCE);
                }
                vn = vc - a2 / curvatureV;
            }
            un = stopAtCrease(creasesU, closedU, uc, un);
            vn = stopAtCrease(creasesV, closedV, vc, vn);
            if (closedU) {
                if (!stepClosed(un, uc, uStart, uEnd, refusalsU)) {
                    return fail(ERR_NO_CONVERGENCE);
                }
            } else {
                clampIntoRange(un, uStart, uEnd);
            }
            if (closedV) {
                if (!stepClosed(vn, vc, vStart, vEnd, refusalsV)) {
                    return fail(ERR_NO_CONVERGENCE);
                }
            } else {
                clampIntoRange(vn, vStart, vEnd);
            }
        } else {
            // Both directions free: the full step by Cramer's rule.
            const double M11 = convex ? J11 : lengthU * lengthU;
            const double M12 = convex ? J12 : dot(Su, Sv);
            const double M22 = convex ? J22 : lengthV * lengthV;
            const double det = M11 * M22 - M12 * M12;
            const double numU = M12 * a2 - M22 * a1;
            const double numV = M12 * a1 - M11 * a2;
            if (divisionRefused(numU, det) || divisionRefused(numV, det)) {
                return fail(ERR_NO_CONVERGENCE);
            }
            un = stopAtCrease(creasesU, closedU, uc, uc + numU / det);
            vn = stopAtCrease(creasesV, closedV, vc, vc + numV / det);

            // Direction u. At a clamped open boundary the step in v alone is a candidate too.
            bool hUsable = false;
            double h = 0.0;
            if (closedU) {
                if (!stepClosed(un, uc, uStart, uEnd, refusalsU)) {
                    return fail(ERR_NO_CONVERGENCE);
                }
            } else if (clampIntoRange(un, uStart, uEnd) && !divisionRefused(a2, curvatureV)) {
                h = vc - a2 / curvatureV;
                hUsable = (vStart <= h && h <= vEnd);
            }

            // Direction v, and the alternative point along the clamped boundaries.
            if (closedV) {
                if (!stepClosed(vn, vc, vStart, vEnd, refusalsV)) {
                    return fail(ERR_NO_CONVERGENCE);
                }
            } else if (clampIntoRange(vn, vStart, vEnd) && !divisionRefused(a1, curvatureU)) {
                const double g = uc - a1 / curvatureU;
                if (uStart <= g && g <= uEnd) {
                    hasAlternative = true;
                    ua = g;
                    va = hUsable ? h : vn;
                }
            }
            if (!hasAlternative && hUsable) {
                hasAlternative = true;
                ua = un;
                va = h;
            }
        }
        if (hasAlternative) {
            PointRec atStep;
            PointRec atAlternative;
            if (N_surevn(surface, un, vn, SPAN_RIGHT, SPAN_RIGHT, &atStep) != kSuccess ||
                N_surevn(surface, ua, va, SPAN_RIGHT, SPAN_RIGHT, &atAlternative) != kSuccess) {
                return kFailure;
            }
            if (squaredDistance(atStep, target) > squaredDistance(atAlternative, target)) {
                un = ua;
                vn = va;
            }
        }

        PointRec move;
        G_veccmb(un - uc, Su, vn - vc, Sv, &move);
        if (length(move) <= eps1 && dist == best) {
            return kSuccess;
        }
        // A step that stays where it is would only be repeated until the limit.
        if (un == uc && vn == vc) {
            return fail(ERR_NO_CONVERGENCE);
        }
        ++iterations;
        if (iterations >= NEWTON_ITERATION_LIMIT) {
            return fail(ERR_NO_CONVERGENCE);
        }
        uc = un;
        vc = vn;
    }
}

int16_t N_gprsin(const SurfaceRec* surface, const PointRec* P, double u0, double v0, double eps1,
                 double eps2, double* u, double* v, PointRec* S) {
    if (P == nullptr) {
        return fail(ERR_INPUT);
    }
    vk::nurbs::LocalStack stack;
    PointRec** table = S_getp2d(2, 2, stack.get());
    if (table == nullptr) {
        return kFailure;
    }
    const PointRec target = *P;
    return N_gprsin1(surface, &target, u0, v0, eps1, eps2, u, v, S, table);
}

}  // extern "C"
