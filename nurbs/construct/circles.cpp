// Circles and circular arcs as rational quadratic, quartic and quintic B-spline curves.
#include "nurbs/construct/circles.h"

#include <cmath>
#include <initializer_list>

#include "nurbs/core/errors.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/closest_point_curve.h"
#include "nurbs/tools/segments.h"

namespace {

using vk::nurbs::Fail;
using vk::nurbs::GuardedDivide;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr double kTurn = 360.0;
// The end must lie this far beyond the start; a sweep above kLongestSweep loses a turn, and one
// above kFullSweep is the whole circle.
constexpr double kShortestSweep = 1e-4;
constexpr double kLongestSweep = 360.0001;
constexpr double kFullSweep = 359.9999;
// Angles more than this many degrees apart drop their whole turns at once, so that the turn
// steps below take one or two steps; an angle that needs more steps than kMaxTurnSteps is so
// large that adding a turn no longer changes it.
constexpr double kManyTurns = 4.0 * kTurn;
constexpr int kMaxTurnSteps = 8;

// The arc after its angles were brought into range.
struct Sweep {
    double start;
    double end;
    double sweep;
    bool full;
};

bool NormaliseSweep(double a, double b, Sweep* arc) {
    if (!std::isfinite(b - a)) {
        return false;
    }
    if (std::fabs(b - a) > kManyTurns) {
        b = a + std::fmod(b - a, kTurn);
    }
    for (int steps = 0; b < a + kShortestSweep; ++steps) {
        if (steps == kMaxTurnSteps) {
            return false;
        }
        b += kTurn;
    }
    for (int steps = 0; b - a > kLongestSweep; ++steps) {
        if (steps == kMaxTurnSteps) {
            return false;
        }
        b -= kTurn;
    }
    arc->start = a;
    arc->end = b;
    arc->sweep = b - a;
    arc->full = arc->sweep > kFullSweep;
    if (arc->full) {
        arc->sweep = kTurn;
        arc->end = a + kTurn;
    }
    return true;
}

// Centre, unit axes and radius of the circle.
struct Circle {
    PointRec centre;
    PointRec x;
    PointRec y;
    double radius;

    PointRec Point(double degrees) const {
        const double phi = degrees * kRadiansPerDegree;
        PointRec p;
        A_cirpoi(centre, radius * std::cos(phi), x, radius * std::sin(phi), y, &p);
        return p;
    }
    PointRec Tangent(double degrees) const {
        const double phi = degrees * kRadiansPerDegree;
        PointRec t;
        G_veccmb(-std::sin(phi), x, std::cos(phi), y, &t);
        return t;
    }
};

bool MakeCircle(const PointRec& C, const PointRec& X, const PointRec& Y, double r, Circle* circle) {
    circle->centre = C;
    circle->x = X;
    circle->y = Y;
    circle->radius = r;
    return G_vecnip(&circle->x) == 0 && G_vecnip(&circle->y) == 0;
}

// Knots of an arc of `pieces` pieces of the given degree on [0, 1]: the ends degree + 1 times,
// each inner break degree times.
void FillArcKnots(double* knots, int degree, int pieces) {
    int at = 0;
    for (int i = 0; i <= degree; ++i) {
        knots[at++] = 0.0;
    }
    for (int j = 1; j < pieces; ++j) {
        const double knot = static_cast<double>(j) / pieces;
        for (int i = 0; i < degree; ++i) {
            knots[at++] = knot;
        }
    }
    for (int i = 0; i <= degree; ++i) {
        knots[at++] = 1.0;
    }
}

// Where the tangent lines at P0 and P2 meet (the midpoint of their common perpendicular);
// *found is 0 for parallel lines.
int16_t TangentsMeet(const PointRec& P0, const PointRec& T0, const PointRec& P2, const PointRec& T2,
                     PointRec* meet, int16_t* found) {
    LineRec first;
    LineRec second;
    G_makln2(&first, P0, T0, 0);
    G_makln2(&second, P2, T2, 0);
    double t0 = 0.0;
    double t2 = 0.0;
    return G_intlnl(first, second, meet, &t0, &t2, found);
}

WeightedPointRec Weighted(const PointRec& E, double w) {
    WeightedPointRec P;
    A_weight(E, w, &P);
    return P;
}

// The parameter u in [0, 1] at which the quadratic arc of angle theta (weights 1, E, 1) reaches
// the angle phi; false with ERR_DIVISION when no root lies there.
bool QuadraticArcParameter(double theta, double phi, double* u, const char* name) {
    const double D = std::cos(theta);
    const double E = std::cos(theta / 2.0);
    const double c = std::cos(phi);
    const double q2 = 1.0 - 2.0 * E + D - 2.0 * c * (1.0 - E);
    const double q1 = 2.0 * (E - 1.0) + 2.0 * c * (1.0 - E);
    const double q0 = 1.0 - c;
    const double discriminant = q1 * q1 - 4.0 * q2 * q0;
    if (!(discriminant >= 0.0)) {
        E_seterr(ERR_DIVISION, name);
        return false;
    }
    const double root = std::sqrt(discriminant);
    for (const double numerator : {root - q1, -q1 - root}) {
        double candidate = 0.0;
        if (!GuardedDivide(numerator, 2.0 * q2, &candidate, name)) {
            return false;
        }
        if (candidate >= 0.0 && candidate <= 1.0) {
            *u = candidate;
            return true;
        }
    }
    E_seterr(ERR_DIVISION, name);
    return false;
}

// A point of the circle with its tangent direction.
struct Joint {
    PointRec point;
    PointRec tangent;
};

// A piecewise arc being built: its angles, circle, number of pieces and the angle of each.
struct PiecewiseArc {
    Sweep sweep;
    Circle circle;
    int16_t degree;
    int pieces;
    double step;
};

// Brings the angles into range, counts the pieces (each at most longestPiece degrees), checks or
// allocates the output (pieces * degree + 1 points) and normalises the axes.
bool BeginPiecewiseArc(const PointRec& C, const PointRec& X, const PointRec& Y, double r, double a,
                       double b, int16_t degree, double longestPiece, int maxPieces,
                       const char* name, CurveRec* out, MemStackRec* stack, PiecewiseArc* arc) {
    if (!NormaliseSweep(a, b, &arc->sweep)) {
        E_seterr(ERR_INPUT, name);
        return false;
    }
    arc->degree = degree;
    arc->pieces = 1;
    while (arc->pieces < maxPieces && arc->sweep.sweep > arc->pieces * longestPiece) {
        ++arc->pieces;
    }
    arc->step = arc->sweep.sweep / arc->pieces;
    const int32_t last = arc->pieces * degree;
    return U_curchk(out, last, degree, last + degree + 1, name, stack) == kSuccess &&
           MakeCircle(C, X, Y, r, &arc->circle);
}

// Walks the pieces from the start: fill(i, start, end, meet, found) writes the points of piece i
// (1 .. pieces) after point 0, meet being where the tangent lines at its ends meet (found 0 for
// parallel lines). Then closes a full circle exactly and writes the knots.
template <typename Fill>
int16_t BuildPieces(const PiecewiseArc& arc, CurveRec* out, Fill fill) {
    WeightedPointRec* P = out->polygon->points;
    Joint start{arc.circle.Point(arc.sweep.start), arc.circle.Tangent(arc.sweep.start)};
    P[0] = Weighted(start.point, 1.0);
    for (int i = 1; i <= arc.pieces; ++i) {
        const double phi = arc.sweep.start + i * arc.step;
        const Joint end{arc.circle.Point(phi), arc.circle.Tangent(phi)};
        PointRec meet;
        int16_t found = 0;
        if (TangentsMeet(start.point, start.tangent, end.point, end.tangent, &meet, &found) !=
                kSuccess ||
            !fill(i, start, end, meet, found)) {
            return kFailure;
        }
        start = end;
    }
    if (arc.sweep.full) {
        P[arc.pieces * arc.degree] = P[0];
    }
    FillArcKnots(out->knots->knots, arc.degree, arc.pieces);
    return kSuccess;
}

// Point inversion of the arc's ends on the quintic: distance and cosine tolerance.
constexpr double kInversionTolerance = 1e-7;

// The arc from the quintic full circle in out, which starts and ends at the seam: the parameters
// of its ends by point inversion, started from their angles' share of the turn from the seam; the
// piece between them cut out in place, its knots mapped onto [0, 1].
int16_t CutQuinticArc(const Circle& circle, const Sweep& arc, double seam, CurveRec* out,
                      MemStackRec* stack) {
    const PointRec start = circle.Point(arc.start);
    const PointRec end = circle.Point(arc.end);
    double from = 0.0;
    double to = 0.0;
    PointRec foot;
    if (N_gprpin(out, &start, (arc.start - seam + kTurn) / kTurn, kInversionTolerance,
                 kInversionTolerance, &from, &foot) != kSuccess ||
        N_gprpin(out, &end, (arc.end - seam + kTurn) / kTurn, kInversionTolerance,
                 kInversionTolerance, &to, &foot) != kSuccess ||
        N_toocsg(out, from, to, out, stack, stack) != kSuccess) {
        return kFailure;
    }
    const IntervalRec unit{0.0, 1.0};
    U_curkts(out, &unit);
    return kSuccess;
}

}  // namespace

extern "C" {

int16_t N_concir(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                 double b, int16_t form, CurveRec* out, MemStackRec* stack) {
    switch (form) {
        case CIRCLE_FORM_QUADRATIC:
            return N_conci2(C, X, Y, r, a, b, out, stack);
        case CIRCLE_FORM_QUARTIC:
            return N_conci4(C, X, Y, r, a, b, out, stack);
        case CIRCLE_FORM_QUINTIC:
            return N_conci5(C, X, Y, r, a, b, out, stack);
        default:
            return Fail(ERR_OPTION, "N_CONCIR");
    }
}

int16_t N_conci2(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                 double b, CurveRec* out, MemStackRec* stack) {
    constexpr const char* name = "N_CONCI2";
    PiecewiseArc arc;
    if (!BeginPiecewiseArc(*C, *X, *Y, r, a, b, 2, 90.0, 4, name, out, stack, &arc)) {
        return kFailure;
    }
    const double middleWeight = std::cos(arc.step / 2.0 * kRadiansPerDegree);
    WeightedPointRec* P = out->polygon->points;
    return BuildPieces(
        arc, out,
        [&](int i, const Joint& start, const Joint& end, const PointRec& meet, int16_t found) {
            PointRec middle = meet;
            if (found == 0) {
                // Parallel tangents: the ends of a piece on oblique axes; no arc when they
                // coincide.
                double gap = 0.0;
                if (G_dispop(start.point, end.point, &gap) <= vk::nurbs::kPointTolerance) {
                    E_seterr(ERR_INPUT, name);
                    return false;
                }
                G_veccmb(0.5, start.point, 0.5, end.point, &middle);
            }
            P[2 * i - 1] = Weighted(middle, middleWeight);
            P[2 * i] = Weighted(end.point, 1.0);
            return true;
        });
}

int16_t N_conci4(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                 double b, CurveRec* out, MemStackRec* stack) {
    constexpr const char* name = "N_CONCI4";
    PiecewiseArc arc;
    if (!BeginPiecewiseArc(*C, *X, *Y, r, a, b, 4, 120.0, 3, name, out, stack, &arc)) {
        return kFailure;
    }
    const double theta = arc.step * kRadiansPerDegree;
    double alpha = 0.0;
    double beta = 0.0;
    if (!QuadraticArcParameter(theta, theta / 4.0, &alpha, name) ||
        !QuadraticArcParameter(theta, 3.0 * theta / 4.0, &beta, name)) {
        return kFailure;
    }
    // The quadratic reparameterisation through (1/4, alpha) and (3/4, beta), composed with the
    // quadratic arc, written as the blends of the quadratic arc's points that give the quartic's.
    const double delta = alpha - beta;
    const double g = -(10.0 * delta + 8.0) / (6.0 * delta);
    const double v = ((6.0 * g + 10.0) * alpha - 1.0) / 6.0;
    const double e1 = g - v;
    const double c0 = (2.0 * g * g - 6.0 * g - 4.0 * g * v + 6.0 * v + 2.0 * v * v) / 3.0;
    const double c1 = (1.0 - 6.0 * v + 4.0 * g * v - 4.0 * v * v) / 3.0;
    const double c2 = 2.0 * v * v / 3.0;
    const double middleWeight = std::cos(theta / 2.0);
    WeightedPointRec* P = out->polygon->points;
    return BuildPieces(
        arc, out, [&](int j, const Joint&, const Joint& end, const PointRec& meet, int16_t found) {
            if (found == 0) {
                E_seterr(ERR_INPUT, name);
                return false;
            }
            const WeightedPointRec R0 = P[4 * j - 4];
            const WeightedPointRec Mw = Weighted(meet, middleWeight);
            const WeightedPointRec R4 = Weighted(end.point, 1.0);
            WeightedPointRec R1;
            WeightedPointRec R2;
            WeightedPointRec R3;
            A_comcpt(e1, R0, v, Mw, &R1);
            A_bilcpt(c0, R0, c1, Mw, c2, R4, 2.0, R1, &R2);
            A_comcpt(e1, R4, v, Mw, &R3);
            P[4 * j - 3] = R1;
            P[4 * j - 2] = R2;
            P[4 * j - 1] = R3;
            P[4 * j] = R4;
            return true;
        });
}

int16_t N_conci5(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                 double b, CurveRec* out, MemStackRec* stack) {
    constexpr const char* name = "N_CONCI5";
    constexpr int16_t degree = 5;
    if (U_curchk(out, degree, degree, 2 * degree + 1, name, stack) != kSuccess) {
        return kFailure;
    }
    Sweep arc;
    if (!NormaliseSweep(a, b, &arc)) {
        return Fail(ERR_INPUT, name);
    }
    Circle circle;
    if (!MakeCircle(*C, *X, *Y, r, &circle)) {
        return kFailure;
    }
    // The seam sits opposite the middle of the arc, so that the arc is cut from the middle of the
    // quintic, where its parameter runs most evenly.
    const double seam = arc.full ? arc.start + kTurn : (arc.start + arc.end) / 2.0 + 180.0;
    const double sigma = seam * kRadiansPerDegree;
    const PointRec M = circle.Point(seam);
    PointRec T = circle.Tangent(seam);
    PointRec N;
    G_veccmb(-std::cos(sigma), circle.x, -std::sin(sigma), circle.y, &N);
    if (G_vecnip(&T) != 0 || G_vecnip(&N) != 0) {
        return kFailure;
    }
    const double r2 = 2.0 * r;
    const double r3 = 3.0 * r;
    const double r4 = 4.0 * r;
    PointRec opposite;
    G_vecpfv(circle.centre, r3, N, &opposite);
    PointRec Q[degree + 1];
    Q[0] = M;
    G_vecpfv(M, r4, T, &Q[1]);
    G_vecpfv(opposite, r2, T, &Q[2]);
    G_vecpfv(opposite, -r2, T, &Q[3]);
    G_vecpfv(M, -r4, T, &Q[4]);
    Q[5] = M;
    const double weights[degree + 1] = {5.0, 1.0, 1.0, 1.0, 1.0, 5.0};
    WeightedPointRec* P = out->polygon->points;
    for (int i = 0; i <= degree; ++i) {
        P[i] = Weighted(Q[i], weights[i]);
    }
    FillArcKnots(out->knots->knots, degree, 1);
    if (arc.full) {
        P[degree] = P[0];
        return kSuccess;
    }
    return CutQuinticArc(circle, arc, seam, out, stack);
}

int16_t N_conciw(double a, double b, int16_t form, double* w, int32_t* last) {
    vk::nurbs::LocalStack local;
    CurveRec arc;
    U_inicur(&arc);
    const PointRec centre{0.0, 0.0, 0.0};
    const PointRec x{1.0, 0.0, 0.0};
    const PointRec y{0.0, 1.0, 0.0};
    if (N_concir(&centre, &x, &y, 1.0, a, b, form, &arc, local.get()) != kSuccess) {
        return kFailure;
    }
    const int32_t n = arc.polygon->last;
    for (int32_t i = 0; i <= n; ++i) {
        w[i] = arc.polygon->points[i].w;
    }
    *last = n;
    return kSuccess;
}

}  // extern "C"
