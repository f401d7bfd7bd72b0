// Curve extension to a point and by an arc length.
#include "nurbs/tools/curve_extension.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/curve_length.h"
#include "nurbs/tools/extension_internal.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/knot_removal.h"
#include "nurbs/tools/point_values_internal.h"
#include "nurbs/tools/record_output_internal.h"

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
using vk::nurbs::Length;
using vk::nurbs::LocalStack;
using vk::nurbs::NextKnot;
using vk::nurbs::OutputRecord;
using vk::nurbs::ToHomogeneous;
using vk::nurbs::WeightInRange;

// Smallest knot step and spacing tolerances, relative to the domain's length.
constexpr double kRelativeStep = 1e-6;
// Kind 2: the middle point falls back to this fraction of the chord along the end tangent.
constexpr double kFallbackFraction = 0.2;
// The joint knots of a natural extension are removed whatever they cost: the continuation is
// exact, so the bound would only refuse rounding.
constexpr double kUnboundedRemoval = 1.7976931348623156e306;

PointRec Euclidean(const WeightedPointRec& P) {
    PointRec E;
    A_euclid(P, &E);
    return E;
}

PointRec Euclidean(const Homogeneous& h) {
    return PointRec{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
}

PointRec Along(const PointRec& from, double t, const PointRec& direction) {
    PointRec out;
    G_vecpfv(from, t, direction, &out);
    return out;
}

// Step of the natural extension at degree p: a larger factor for the flatter low degrees.
double NaturalStepFactor(int p) {
    switch (p) {
        case 2:
            return 0.9;
        case 3:
            return 0.6;
        case 4:
            return 0.4;
        default:
            return 0.3;
    }
}

// The curve as the extensions read it: points, knots, the end that grows and the kind of the
// result (rational, planar).
struct CurveView {
    const WeightedPointRec* P;
    const double* U;
    int p;
    int32_t n;
    int32_t m;
    bool atStart;
    bool rational;
    double range() const { return U[m] - U[0]; }
    double endParameter() const { return atStart ? U[0] : U[m]; }
    int32_t endIndex() const { return atStart ? 0 : n; }
};

CurveView ViewOf(const CurveRec* curve, int16_t end) {
    return CurveView{curve->polygon->points, curve->knots->knots, curve->degree,
                     curve->polygon->last,   curve->knots->last,  end == 1,
                     U_iscurr(curve) != 0};
}

// Degree 1: Q appended as a new polyline point; the step keeps uniform knots uniform and
// otherwise scales the end span by the lengths of the new and the old end leg. A Q that
// coincides with the end point leaves nothing to extend: the new leg would have no length and,
// scaled by it, the step none either, so the end knot would stand p + 2 times.
int16_t ExtendPolylineToPoint(const CurveView& c, const Homogeneous& target, bool planar,
                              OutputRecord<CurveRec>* output, const char* name) {
    const double* U = c.U;
    const int32_t m = c.m;
    const int32_t n = c.n;
    const PointRec Pe = Euclidean(c.P[c.endIndex()]);
    const double reach = Length(Difference(Euclidean(target), Pe));
    if (!(reach > vk::nurbs::kPointTolerance)) {
        return Fail(ERR_DEGENERATE, name);
    }
    double t = c.atStart ? (m <= 3 ? U[m] - U[0] : U[2] - U[1]) : U[m] - U[m - 2];
    bool uniform = m > 3;
    for (int32_t j = 3; uniform && j <= m - 1; ++j) {
        uniform = std::fabs((U[j] - U[j - 1]) - (U[2] - U[1])) <= kRelativeStep * c.range();
    }
    if (!uniform) {
        const PointRec Pnext = Euclidean(c.P[c.atStart ? 1 : n - 1]);
        const double leg = Length(Difference(Pe, Pnext));
        if (M_chkfop(reach, leg, FOP_DIVIDE) == FOP_SAFE) {
            t *= reach / leg;
        }
    }
    // A step lost beside the end value (or grown past every double) gives no new knot.
    const double newEnd = c.atStart ? U[0] - t : U[m] + t;
    if (!(std::isfinite(newEnd) && (c.atStart ? newEnd < U[0] : newEnd > U[m]))) {
        return Fail(ERR_DEGENERATE, name);
    }
    if (output->Prepare(name, n + 1, static_cast<int16_t>(1), m + 1) != kSuccess) {
        return kFailure;
    }
    CurveRec* result = output->get();
    WeightedPointRec* R = result->polygon->points;
    double* knots = result->knots->knots;
    const int32_t shift = c.atStart ? 1 : 0;
    for (int32_t i = 0; i <= n; ++i) {
        R[i + shift] = FromHomogeneous(ToHomogeneous(c.P[i]), c.rational, planar);
    }
    R[c.atStart ? 0 : n + 1] = FromHomogeneous(target, c.rational, planar);
    if (c.atStart) {
        knots[0] = knots[1] = newEnd;
        std::copy(U + 1, U + m + 1, knots + 2);
    } else {
        std::copy(U, U + m, knots);
        knots[m] = knots[m + 1] = newEnd;
    }
    return kSuccess;
}

// Kind 2: the middle point R of the quadratic (end point, R, Q), on the end tangent.
int16_t TangentMiddlePoint(const PointRec& C, const PointRec& D, double speed, const PointRec& Q,
                           bool atStart, PointRec* R, const char* name) {
    LineRec tangent;
    G_makln2(&tangent, C, D, 0);
    PointRec foot{};
    double a = 0.0;
    int16_t found = 0;
    if (G_prjpln(tangent, Q, &foot, &a, &found) != kSuccess) {
        return kFailure;
    }
    PointRec middle;
    G_veccmb(0.5, C, 0.5, Q, &middle);
    PointRec chord{};
    double chordLength = 0.0;
    if (G_vecnor(Difference(Q, C), &chord, &chordLength) != kSuccess) {
        return kFailure;
    }
    PointRec normal;
    G_veccrp(D, chord, &normal);
    PointRec unitNormal{};
    double normalLength = 0.0;
    if (Length(normal) <= 0.0 || G_vecnor(normal, &unitNormal, &normalLength) != kSuccess) {
        // Tangent and chord are parallel: the piece is straight, when Q lies beyond the end.
        const double s = vk::nurbs::Dot(D, chord);
        if (atStart ? s >= 0.0 : s <= 0.0) {
            return Fail(ERR_INPUT, name);
        }
        *R = middle;
        return kSuccess;
    }
    PointRec bisectorDirection;
    G_veccrp(chord, unitNormal, &bisectorDirection);
    LineRec bisector;
    G_makln2(&bisector, middle, bisectorDirection, 0);
    PointRec meet{};
    double b = 0.0;
    double onBisector = 0.0;
    found = 0;
    const bool met =
        G_intlnl(tangent, bisector, &meet, &b, &onBisector, &found) == kSuccess && found != 0;
    if (atStart) {
        a = -a;
        b = -b;
    }
    if (!met) {
        b = -1.0 - std::fabs(a);
    }
    const double reach = chordLength;
    PointRec chosen{};
    bool have = true;
    if (a > 0.0 && b > 0.0) {
        chosen = b <= a ? Along(C, atStart ? -b : b, D) : foot;
    } else if (a > 0.0) {
        chosen = foot;
    } else if (b > 0.0) {
        chosen = Along(C, atStart ? -b : b, D);
    } else {
        have = false;
    }
    if (have) {
        const double d = Length(Difference(chosen, C));
        if (d <= vk::nurbs::kZeroLength && d < kFallbackFraction * reach) {
            have = false;
        }
    }
    if (!have) {
        const double t = kFallbackFraction * reach / speed;
        chosen = Along(C, atStart ? -t : t, D);
    }
    *R = chosen;
    return kSuccess;
}

// Kind 2 at degree p >= 2: a quadratic on the end tangent raised to degree p, joined with
// multiplicity p and a knot step that keeps the parametric speed at the joint.
int16_t ExtendTangentToPoint(const CurveRec* curve, const CurveView& c, const Homogeneous& target,
                             bool planar, OutputRecord<CurveRec>* output, const char* name) {
    const int p = c.p;
    const int32_t n = c.n;
    const int32_t m = c.m;
    PointRec ders[2];
    if (N_curder(curve, c.endParameter(), c.atStart ? SPAN_RIGHT : SPAN_LEFT, 1, ders) !=
        kSuccess) {
        return kFailure;
    }
    const PointRec C = ders[0];
    const PointRec D = ders[1];
    const double speed = Length(D);
    if (speed <= vk::nurbs::kZeroLength) {
        return Fail(ERR_DEGENERATE, name);
    }
    PointRec middle{};
    if (TangentMiddlePoint(C, D, speed, Euclidean(target), c.atStart, &middle, name) != kSuccess) {
        return kFailure;
    }
    const Homogeneous Pe = ToHomogeneous(c.P[c.endIndex()]);
    const double wMiddle = c.rational ? 0.5 * (Pe[3] + 1.0) : 1.0;
    const Homogeneous Rh{wMiddle * middle.x, wMiddle * middle.y, wMiddle * middle.z, wMiddle};

    if (output->Prepare(name, n + p, static_cast<int16_t>(p), m + p) != kSuccess) {
        return kFailure;
    }
    // The new piece from the end point outwards, raised one degree at a time.
    std::vector<Homogeneous> piece(static_cast<size_t>(p) + 1);
    piece[0] = Pe;
    piece[1] = Rh;
    piece[2] = target;
    for (int k = 3; k <= p; ++k) {
        ElevatePiece(piece.data(), k);
    }
    CurveRec* result = output->get();
    WeightedPointRec* R = result->polygon->points;
    const int32_t shift = c.atStart ? p : 0;
    for (int32_t i = 0; i <= n; ++i) {
        R[i + shift] = FromHomogeneous(ToHomogeneous(c.P[i]), c.rational, planar);
    }
    for (int j = 1; j <= p; ++j) {
        R[c.atStart ? p - j : n + j] = FromHomogeneous(piece[j], c.rational, planar);
    }
    // The parametric speed of the new piece at the joint equals the curve's.
    const double d = Length(Difference(Euclidean(piece[1]), Euclidean(Pe)));
    double jointSpeed = speed / p;
    if (c.rational) {
        jointSpeed *= Pe[3] / piece[1][3];
    }
    const double step = std::max(kRelativeStep * c.range(), d / jointSpeed);
    double* knots = result->knots->knots;
    const double* U = c.U;
    if (c.atStart) {
        std::fill(knots, knots + p + 1, U[0] - step);
        std::copy(U + 1, U + m + 1, knots + p + 1);
    } else {
        std::copy(U, U + m, knots);
        std::fill(knots + m, knots + m + p + 1, U[m] + step);
    }
    return kSuccess;
}

// The curve with its end piece made a Bezier piece: the knot next to the end run raised to p
// on a copy, or the curve itself when that knot stands there p times already.
class BezierEnd {
public:
    BezierEnd() { U_inicur(&work_); }
    BezierEnd(const BezierEnd&) = delete;
    BezierEnd& operator=(const BezierEnd&) = delete;
    int16_t Make(CurveRec* curve, const CurveView& c) {
        next_ = KnotNextToEnd(c.U, c.m, c.p, c.atStart);
        source_ = curve;
        if (next_.multiplicity < c.p) {
            if (N_toocki(curve, next_.value, c.p - next_.multiplicity, &work_, local_.get(),
                         local_.get()) != kSuccess) {
                return kFailure;
            }
            source_ = &work_;
        }
        return kSuccess;
    }
    const CurveRec* get() const { return source_; }
    NextKnot next() const { return next_; }

private:
    LocalStack local_;
    CurveRec work_;
    const CurveRec* source_ = nullptr;
    NextKnot next_{0.0, 0};
};

// Takes the joint of a natural extension out again: the old end up to `joint` times, then the
// knot raised for the Bezier end piece back to its own multiplicity.
int16_t RemoveJointKnots(CurveRec* result, double ue, int32_t joint, const NextKnot& next, int p,
                         MemStackRec* stack) {
    int32_t removed = 0;
    if (N_toocrm(result, ue, joint, kUnboundedRemoval, &removed, result, stack) != kSuccess) {
        return kFailure;
    }
    const int32_t raised = p - next.multiplicity;
    if (raised > 0 && N_toocrm(result, next.value, raised, kUnboundedRemoval, &removed, result,
                               stack) != kSuccess) {
        return kFailure;
    }
    return kSuccess;
}

// Kind 4: the end piece (made a Bezier piece first) runs on; its far point becomes Q and the
// joint knots go again.
int16_t ExtendNaturallyToPoint(CurveRec* curve, const CurveView& c, const Homogeneous& target,
                               bool planar, OutputRecord<CurveRec>* output, MemStackRec* outStack,
                               const char* name) {
    const int p = c.p;
    BezierEnd bezier;
    if (bezier.Make(curve, c) != kSuccess) {
        return kFailure;
    }
    const NextKnot next = bezier.next();
    const CurveRec* source = bezier.get();
    const WeightedPointRec* W = source->polygon->points;
    const double* V = source->knots->knots;
    const int32_t n2 = source->polygon->last;
    const int32_t m2 = source->knots->last;

    const PointRec A = Euclidean(W[c.atStart ? 0 : n2]);
    const PointRec B = Euclidean(W[c.atStart ? p : n2 - p]);
    const double h = c.atStart ? V[p + 1] - V[0] : V[m2] - V[m2 - p - 1];
    const double reach = h * Length(Difference(Euclidean(target), A)) * NaturalStepFactor(p);
    const double chord = Length(Difference(B, A));
    if (M_chkfop(reach, chord, FOP_DIVIDE) != FOP_SAFE) {
        return Fail(ERR_INPUT, name);
    }
    const double step = std::max(kRelativeStep * c.range(), reach / chord);

    std::vector<Homogeneous> piece(static_cast<size_t>(p) + 1);
    std::vector<Homogeneous> run(static_cast<size_t>(p) + 1);
    for (int i = 0; i <= p; ++i) {
        piece[i] = ToHomogeneous(W[c.atStart ? p - i : n2 - p + i]);
    }
    ContinuePiece(piece.data(), p, step / h, run.data());
    if (c.rational) {
        for (int j = 1; j < p; ++j) {
            if (!WeightInRange(run[j][3])) {
                return Fail(ERR_WEIGHT, name);
            }
        }
    }
    const double wTarget = c.rational ? run[p - 1][3] : 1.0;
    run[p] = Blend(wTarget, target, 0.0, target);

    if (output->Prepare(name, n2 + p, static_cast<int16_t>(p), m2 + p) != kSuccess) {
        return kFailure;
    }
    CurveRec* result = output->get();
    WeightedPointRec* R = result->polygon->points;
    double* knots = result->knots->knots;
    const int32_t shift = c.atStart ? p : 0;
    for (int32_t i = 0; i <= n2; ++i) {
        R[i + shift] = FromHomogeneous(ToHomogeneous(W[i]), c.rational, planar);
    }
    for (int j = 1; j <= p; ++j) {
        R[c.atStart ? p - j : n2 + j] = FromHomogeneous(run[j], c.rational, planar);
    }
    const double ue = c.endParameter();
    if (c.atStart) {
        std::fill(knots, knots + p + 1, ue - step);
        std::copy(V + 1, V + m2 + 1, knots + p + 1);
    } else {
        std::copy(V, V + m2, knots);
        std::fill(knots + m2, knots + m2 + p + 1, ue + step);
    }
    return RemoveJointKnots(result, ue, p - 1, next, p, outStack);
}

// ---- Extension by a length.

// Nesting depth of the length extension's worker; N_curxcd resets it.
int32_t gLengthExtensionDepth = 0;
constexpr int32_t kLengthExtensionDepthLimit = 50;

// Tolerances of the length measurements: the whole curve, and every other piece.
constexpr double kCurveLengthTolerance = 0.01;
constexpr double kPieceLengthTolerance = 0.005;
// Reflective extensions longer than this fraction of the curve are made in two stages, the
// second of the other fraction.
constexpr double kSplitLength = 0.9313;
constexpr double kSecondStage = 0.4671;
// Accepted relative errors of the matched length.
constexpr double kReflectiveAccuracy = 0.05;
constexpr double kNaturalAccuracy = 0.03;
// The matching steps of both kinds stop here; a length still missed is refused.
constexpr int kMatchingSteps = 40;
// The bracketing walk of the reflective kind moves by its first guess this many times, then
// doubles its step, so that an end of low parametric speed does not take thousands of steps.
constexpr int kFixedBracketSteps = 8;

// *length := the arc length of the curve between two parameters in either order.
int16_t LengthBetween(const CurveRec* curve, double a, double b, double tol, double* length) {
    return N_gprcle(const_cast<CurveRec*>(curve), std::min(a, b), std::max(a, b), tol,
                    LENGTH_TOL_RELATIVE, length);
}

// *error := |x - s| / |x|; ERR_DIVISION when it cannot be formed (x = 0).
int16_t RelativeError(double x, double s, double* error, const char* name) {
    return vk::nurbs::GuardedDivide(std::fabs(x - s), std::fabs(x), error, name) ? kSuccess
                                                                                 : kFailure;
}

// The outward unit direction of the end leg and its length; the leg to the second neighbour
// when the last one has no length. ERR_DEGENERATE when neither leg has a length or exists.
int16_t EndLeg(const CurveView& c, PointRec* direction, double* length, const char* name) {
    const PointRec Pe = Euclidean(c.P[c.endIndex()]);
    for (int32_t k = 1; k <= 2; ++k) {
        const int32_t j = c.atStart ? k : c.n - k;
        if (j < 0 || j > c.n) {
            break;
        }
        if (G_vecnor(Difference(Pe, Euclidean(c.P[j])), direction, length) == kSuccess) {
            return kSuccess;
        }
    }
    return Fail(ERR_DEGENERATE, name);
}

// Kind 2: a straight piece of length x along the end leg, points spaced evenly.
int16_t ExtendStraight(const CurveView& c, double x, bool planar, OutputRecord<CurveRec>* output,
                       const char* name) {
    const int p = c.p;
    const int32_t n = c.n;
    const int32_t m = c.m;
    PointRec T{};
    double leg = 0.0;
    if (EndLeg(c, &T, &leg, name) != kSuccess) {
        return kFailure;
    }
    const PointRec E = Along(Euclidean(c.P[c.endIndex()]), x, T);
    // The new end point takes the neighbour's weight, so the end weights keep their slope.
    const double w = c.rational ? c.P[c.atStart ? 1 : n - 1].w : 1.0;
    const Homogeneous Eh{w * E.x, w * E.y, w * E.z, w};
    if (output->Prepare(name, n + p, static_cast<int16_t>(p), m + p) != kSuccess) {
        return kFailure;
    }
    CurveRec* result = output->get();
    WeightedPointRec* R = result->polygon->points;
    const int32_t shift = c.atStart ? p : 0;
    for (int32_t i = 0; i <= n; ++i) {
        R[i + shift] = c.P[i];
    }
    const Homogeneous Pe = ToHomogeneous(c.P[c.endIndex()]);
    for (int i = 1; i <= p; ++i) {
        const double a = static_cast<double>(i) / p;
        R[c.atStart ? p - i : n + i] =
            FromHomogeneous(Blend(1.0 - a, Pe, a, Eh), c.rational, planar);
    }
    const double* U = c.U;
    const double h = c.atStart ? U[p + 1] - U[0] : U[m] - U[m - p - 1];
    const double step = std::max(kRelativeStep * c.range(), h * x / (p * leg));
    double* knots = result->knots->knots;
    if (c.atStart) {
        std::fill(knots, knots + p + 1, U[0] - step);
        std::copy(U + 1, U + m + 1, knots + p + 1);
    } else {
        std::copy(U, U + m, knots);
        std::fill(knots + m, knots + m + p + 1, U[m] + step);
    }
    return kSuccess;
}

// Kind 3: the parameter f from which the part up to the extended end has the length x, found
// by a walk inwards that brackets it and regula falsi kept inside the bracket by bisection.
int16_t ReflectiveSplitParameter(const CurveRec* curve, const CurveView& c, double x,
                                 double curveLength, double* f, const char* name) {
    const double ue = c.endParameter();
    const double far = c.atStart ? c.U[c.m] : c.U[0];
    double step = c.range() * x / curveLength;
    double shortEnd = ue;
    double shortLength = 0.0;
    double longEnd = ue;
    double longLength = 0.0;
    for (int moves = 0;; ++moves) {
        if (moves >= kFixedBracketSteps) {
            step *= 2.0;
        }
        const double o =
            c.atStart ? std::min(far, shortEnd + step) : std::max(far, shortEnd - step);
        double s = 0.0;
        double error = 0.0;
        if (LengthBetween(curve, o, ue, kPieceLengthTolerance, &s) != kSuccess ||
            RelativeError(x, s, &error, name) != kSuccess) {
            return kFailure;
        }
        if (error < kReflectiveAccuracy) {
            *f = o;
            return kSuccess;
        }
        if (s > x) {
            longEnd = o;
            longLength = s;
            break;
        }
        // The whole curve is shorter than the length asked: no part of it can be mirrored.
        if (o == far || o == shortEnd) {
            return Fail(ERR_NO_CONVERGENCE, name);
        }
        shortEnd = o;
        shortLength = s;
    }
    int lastMoved = 0;  // -1 the short end, +1 the long end moved last
    bool bisect = false;
    for (int k = 0; k < kMatchingSteps; ++k) {
        double t = 0.5;
        if (!bisect &&
            M_chkfop(x - shortLength, longLength - shortLength, FOP_DIVIDE) == FOP_SAFE) {
            t = (x - shortLength) / (longLength - shortLength);
        }
        if (!(t > 0.0 && t < 1.0)) {
            t = 0.5;
        }
        const double trial = shortEnd + (longEnd - shortEnd) * t;
        double s = 0.0;
        double error = 0.0;
        if (LengthBetween(curve, trial, ue, kPieceLengthTolerance, &s) != kSuccess ||
            RelativeError(x, s, &error, name) != kSuccess) {
            return kFailure;
        }
        if (error < kReflectiveAccuracy) {
            *f = trial;
            return kSuccess;
        }
        const int moved = s > x ? 1 : -1;
        if (moved > 0) {
            longEnd = trial;
            longLength = s;
        } else {
            shortEnd = trial;
            shortLength = s;
        }
        // Regula falsi that keeps moving one end only is slow: bisect once then.
        bisect = moved == lastMoved && !bisect;
        lastMoved = moved;
    }
    return Fail(ERR_NO_CONVERGENCE, name);
}

// Kind 3 in one stage: the curve's end part from f on is mirrored in the plane through the end
// point normal to the end leg, knots mirrored about the end.
int16_t ExtendReflective(CurveRec* curve, const CurveView& c, double x, double curveLength,
                         OutputRecord<CurveRec>* output, const char* name) {
    const int p = c.p;
    const int32_t n = c.n;
    const int32_t m = c.m;
    const double* U = c.U;
    double f = 0.0;
    if (ReflectiveSplitParameter(curve, c, x, curveLength, &f, name) != kSuccess) {
        return kFailure;
    }
    int32_t k = 0;
    int32_t s = 0;
    if (N_kntfsm(curve->knots, static_cast<int16_t>(p), f, c.atStart ? SPAN_LEFT : SPAN_RIGHT, &k,
                 &s) != kSuccess) {
        return kFailure;
    }
    // An end of the domain counts p + 1 copies; the mirrored part then is the whole curve, with
    // p copies at the far end like any other break.
    s = std::min<int32_t>(s, p);
    const bool isKnot = c.atStart ? f == U[k + 1] : f == U[k];
    if (!isKnot) {
        const double least = kRelativeStep * c.range();
        const double near = c.atStart ? U[k] : U[k + 1];
        if (std::fabs(f - near) < least) {
            const double moved = c.atStart ? near + least : near - least;
            if (moved > U[k] && moved < U[k + 1]) {
                f = moved;
            }
        }
    }
    PointRec T{};
    double leg = 0.0;
    if (EndLeg(c, &T, &leg, name) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    CurveRec work;
    U_inicur(&work);
    const CurveRec* source = curve;
    if (s < p) {
        if (N_toocki(curve, f, p - s, &work, local.get(), local.get()) != kSuccess) {
            return kFailure;
        }
        source = &work;
    }
    const WeightedPointRec* W = source->polygon->points;
    const double* V = source->knots->knots;
    const int32_t n2 = source->polygon->last;
    const int32_t m2 = source->knots->last;
    const int32_t k2 = c.atStart ? k : k + p - s;
    const int32_t lastKnot = c.atStart ? k + m : 2 * m - k - 1;
    if (output->Prepare(name, lastKnot - p - 1, static_cast<int16_t>(p), lastKnot) != kSuccess) {
        return kFailure;
    }
    PlaneRec mirror;
    G_makpln(&mirror, Euclidean(c.P[c.endIndex()]), T);
    CurveRec* result = output->get();
    WeightedPointRec* R = result->polygon->points;
    double* knots = result->knots->knots;
    const double ue = c.endParameter();
    if (c.atStart) {
        for (int32_t j = 0; j < k; ++j) {
            if (G_reflcp(W[k - j], mirror, &R[j]) != kSuccess) {
                return kFailure;
            }
        }
        std::copy(c.P, c.P + n + 1, R + k);
        std::fill(knots, knots + p + 1, 2.0 * ue - f);
        int32_t at = p + 1;
        for (int32_t j = k; j >= p + 1; --j) {
            knots[at++] = 2.0 * ue - U[j];
        }
        std::copy(U + 1, U + m + 1, knots + at);
    } else {
        std::copy(c.P, c.P + n + 1, R);
        int32_t at = n + 1;
        for (int32_t j = n2 - 1; j >= k2 - p; --j) {
            if (G_reflcp(W[j], mirror, &R[at++]) != kSuccess) {
                return kFailure;
            }
        }
        std::copy(U, U + m, knots);
        at = m;
        for (int32_t j = m2 - p - 1; j >= k2 + 1; --j) {
            knots[at++] = 2.0 * ue - V[j];
        }
        std::fill(knots + at, knots + at + p + 1, 2.0 * ue - f);
    }
    return kSuccess;
}

// Kind 4: the end piece (made a Bezier piece first) runs on as the same polynomial; its step is
// matched to the length by secant steps kept inside a bracket, and the joint knots go again.
int16_t ExtendNaturalByLength(CurveRec* curve, const CurveView& c, double x, bool planar,
                              OutputRecord<CurveRec>* output, MemStackRec* outStack,
                              const char* name) {
    const int p = c.p;
    BezierEnd bezier;
    if (bezier.Make(curve, c) != kSuccess) {
        return kFailure;
    }
    const NextKnot next = bezier.next();
    const CurveRec* source = bezier.get();
    const WeightedPointRec* W = source->polygon->points;
    const double* V = source->knots->knots;
    const int32_t n2 = source->polygon->last;
    const int32_t m2 = source->knots->last;
    const double h = c.atStart ? V[p + 1] - V[0] : V[m2] - V[m2 - p - 1];
    if (output->Prepare(name, n2 + p, static_cast<int16_t>(p), m2 + p) != kSuccess) {
        return kFailure;
    }
    CurveRec* result = output->get();
    WeightedPointRec* R = result->polygon->points;
    double* knots = result->knots->knots;
    const int32_t shift = c.atStart ? p : 0;
    for (int32_t i = 0; i <= n2; ++i) {
        R[i + shift] = W[i];
    }
    if (c.atStart) {
        std::copy(V + 1, V + m2 + 1, knots + p + 1);
    } else {
        std::copy(V, V + m2, knots);
    }
    std::vector<Homogeneous> endPiece(static_cast<size_t>(p) + 1);
    for (int i = 0; i <= p; ++i) {
        endPiece[i] = ToHomogeneous(W[c.atStart ? p - i : n2 - p + i]);
    }
    std::vector<Homogeneous> piece(endPiece.size());
    std::vector<Homogeneous> run(endPiece.size());
    const double ue = c.endParameter();
    // The new piece of step E, written into the result; false when a weight leaves the range.
    const auto build = [&](double E) {
        piece = endPiece;
        ContinuePiece(piece.data(), p, E / h, run.data());
        for (int j = 1; j <= p; ++j) {
            if (c.rational && !WeightInRange(run[j][3])) {
                return false;
            }
        }
        for (int j = 1; j <= p; ++j) {
            R[c.atStart ? p - j : n2 + j] = FromHomogeneous(run[j], c.rational, planar);
        }
        if (c.atStart) {
            std::fill(knots, knots + p + 1, ue - E);
        } else {
            std::fill(knots + m2, knots + m2 + p + 1, ue + E);
        }
        return true;
    };
    // Steps known too short (with their length) and too long; steps from `ceiling` on give
    // weights out of range.
    double shortStep = 0.0;
    double longStep = HUGE_VAL;
    double ceiling = HUGE_VAL;
    double previous = 0.0;
    double previousLength = 0.0;
    double E = h;
    bool matched = false;
    for (int trial = 1; trial <= kMatchingSteps && !matched; ++trial) {
        if (!build(E)) {
            if (trial == kMatchingSteps || E <= shortStep) {
                return Fail(ERR_WEIGHT, name);
            }
            ceiling = std::min(ceiling, E);
            E = 0.5 * (E + shortStep);
            continue;
        }
        double s = 0.0;
        double error = 0.0;
        if (LengthBetween(result, ue, c.atStart ? ue - E : ue + E, kPieceLengthTolerance, &s) !=
                kSuccess ||
            RelativeError(x, s, &error, name) != kSuccess) {
            return kFailure;
        }
        if (error < kNaturalAccuracy) {
            matched = true;
            break;
        }
        if (s < x) {
            shortStep = E;
        } else {
            longStep = E;
        }
        double secant = -1.0;
        if (M_chkfop(E - previous, s - previousLength, FOP_DIVIDE) == FOP_SAFE) {
            secant = previous + (E - previous) * (x - previousLength) / (s - previousLength);
        }
        const double top = std::min(longStep, ceiling);
        if (!(secant > shortStep && secant < top)) {
            secant = top < HUGE_VAL ? 0.5 * (shortStep + top) : 2.0 * E;
        }
        previous = E;
        previousLength = s;
        E = secant;
    }
    if (!matched) {
        return Fail(ERR_NO_CONVERGENCE, name);
    }
    return RemoveJointKnots(result, ue, p, next, p, outStack);
}

int16_t ExtendByLength(CurveRec* curve, double x, int16_t mode, int16_t end, int16_t kind,
                       CurveRec* out, MemStackRec* inStack, MemStackRec* outStack);

// Kind 3 beyond kSplitLength of the curve: two stages, the first into a temporary. The caller's
// record changes only when both succeeded.
int16_t ExtendReflectiveInStages(CurveRec* curve, double x, double curveLength, int16_t end,
                                 CurveRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    const double second = kSecondStage * curveLength;
    LocalStack local;
    CurveRec stage;
    U_inicur(&stage);
    if (ExtendByLength(curve, x - second, 1, end, 3, &stage, local.get(), local.get()) !=
        kSuccess) {
        return kFailure;
    }
    if (out != curve) {
        return ExtendByLength(&stage, second, 1, end, 3, out, local.get(), outStack);
    }
    CurveRec result;
    U_inicur(&result);
    if (ExtendByLength(&stage, second, 1, end, 3, &result, local.get(), outStack) != kSuccess) {
        U_kilcur(&result, outStack);
        return kFailure;
    }
    U_kilcur(curve, inStack);
    *curve = result;
    return kSuccess;
}

// The worker: one stage of the extension, nested for long reflective ones.
int16_t ExtendByLength(CurveRec* curve, double x, int16_t mode, int16_t end, int16_t kind,
                       CurveRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_CURXCD";
    const DepthScope depth(&gLengthExtensionDepth, kLengthExtensionDepthLimit);
    if (!depth.entered()) {
        return kFailure;
    }
    if (!vk::nurbs::CurveShapeHolds(curve) || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int p = curve->degree;
    if (p < 1) {
        return Fail(ERR_DEGREE, kName);
    }
    if (kind != 2 && kind != 3 && kind != 4) {
        return Fail(ERR_OPTION, kName);
    }
    if (kind == 4 && p > vk::nurbs::kMaxDerivativeDegree) {
        return Fail(ERR_DEGREE, kName);
    }
    const CurveView c = ViewOf(curve, end);
    double curveLength = 0.0;
    if (mode == 2 || kind == 3) {
        if (LengthBetween(curve, c.U[0], c.U[c.m], kCurveLengthTolerance, &curveLength) !=
            kSuccess) {
            return kFailure;
        }
        if (curveLength <= vk::nurbs::kZeroLength) {
            return Fail(ERR_INPUT, kName);
        }
        if (mode == 2) {
            x *= curveLength;
        }
    }
    if (kind == 3 && x > kSplitLength * curveLength) {
        return ExtendReflectiveInStages(curve, x, curveLength, end, out, inStack, outStack);
    }
    const bool planar = U_iscur3(curve) == 0;
    OutputRecord<CurveRec> output(curve, out, inStack, outStack);
    int16_t status = kFailure;
    if (kind == 2) {
        status = ExtendStraight(c, x, planar, &output, kName);
    } else if (kind == 3) {
        status = ExtendReflective(curve, c, x, curveLength, &output, kName);
    } else {
        status = ExtendNaturalByLength(curve, c, x, planar, &output, outStack, kName);
    }
    if (status != kSuccess) {
        return kFailure;
    }
    output.Commit();
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_curxcp(CurveRec* curve, const PointRec* Q, int16_t end, int16_t kind,
                            CurveRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_CURXCP";
    if (!vk::nurbs::CurveShapeHolds(curve) || Q == nullptr || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int p = curve->degree;
    if (p < 1) {
        return Fail(ERR_DEGREE, kName);
    }
    if (p >= 2 && kind != 2 && kind != 4) {
        return Fail(ERR_OPTION, kName);
    }
    if (p >= 2 && kind == 4 && p > vk::nurbs::kMaxDerivativeDegree) {
        return Fail(ERR_DEGREE, kName);
    }
    const CurveView c = ViewOf(curve, end);
    // A planar curve stays planar only when Q lies in its plane; otherwise every point is
    // written as a spatial one with z = 0.
    const bool planar = U_iscur3(curve) == 0 && Q->z == 0.0;
    const Homogeneous target{Q->x, Q->y, Q->z, 1.0};

    OutputRecord<CurveRec> output(curve, out, inStack, outStack);
    int16_t status = kFailure;
    if (p == 1) {
        status = ExtendPolylineToPoint(c, target, planar, &output, kName);
    } else if (kind == 2) {
        status = ExtendTangentToPoint(curve, c, target, planar, &output, kName);
    } else {
        status = ExtendNaturallyToPoint(curve, c, target, planar, &output, outStack, kName);
    }
    if (status != kSuccess) {
        return kFailure;
    }
    output.Commit();
    return kSuccess;
}

extern "C" int16_t N_curxcd(CurveRec* curve, double x, int16_t mode, int16_t end, int16_t kind,
                            CurveRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    gLengthExtensionDepth = 0;
    return ExtendByLength(curve, x, mode, end, kind, out, inStack, outStack);
}
