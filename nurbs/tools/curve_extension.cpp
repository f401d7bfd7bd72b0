// Curve extension to a point and by an arc length.
#include "nurbs/tools/curve_extension.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/extension_internal.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/knot_removal.h"
#include "nurbs/tools/point_values_internal.h"
#include "nurbs/tools/record_output_internal.h"

namespace {

using vk::nurbs::Blend;
using vk::nurbs::ContinuePiece;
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
// otherwise scales the end span by the lengths of the new and the old end leg.
int16_t ExtendPolylineToPoint(const CurveView& c, const Homogeneous& target, bool planar,
                              OutputRecord<CurveRec>* output, const char* name) {
    const double* U = c.U;
    const int32_t m = c.m;
    const int32_t n = c.n;
    double t = c.atStart ? (m <= 3 ? U[m] - U[0] : U[2] - U[1]) : U[m] - U[m - 2];
    bool uniform = m > 3;
    for (int32_t j = 3; uniform && j <= m - 1; ++j) {
        uniform = std::fabs((U[j] - U[j - 1]) - (U[2] - U[1])) <= kRelativeStep * c.range();
    }
    if (!uniform) {
        const PointRec Pe = Euclidean(c.P[c.endIndex()]);
        const PointRec Pnext = Euclidean(c.P[c.atStart ? 1 : n - 1]);
        const double reach = Length(Difference(Euclidean(target), Pe));
        const double leg = Length(Difference(Pe, Pnext));
        if (M_chkfop(reach, leg, FOP_DIVIDE) == FOP_SAFE) {
            t *= reach / leg;
        }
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
        knots[0] = knots[1] = U[0] - t;
        std::copy(U + 1, U + m + 1, knots + 2);
    } else {
        std::copy(U, U + m, knots);
        knots[m] = knots[m + 1] = U[m] + t;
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

// Kind 4: the end piece (made a Bezier piece first) runs on; its far point becomes Q and the
// joint knots go again.
int16_t ExtendNaturallyToPoint(CurveRec* curve, const CurveView& c, const Homogeneous& target,
                               bool planar, OutputRecord<CurveRec>* output, MemStackRec* outStack,
                               const char* name) {
    const int p = c.p;
    const NextKnot next = KnotNextToEnd(c.U, c.m, p, c.atStart);
    const int32_t e = next.multiplicity;
    LocalStack local;
    CurveRec work;
    U_inicur(&work);
    const CurveRec* source = curve;
    if (e < p) {
        if (N_toocki(curve, next.value, p - e, &work, local.get(), local.get()) != kSuccess) {
            return kFailure;
        }
        source = &work;
    }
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
    int32_t removed = 0;
    if (N_toocrm(result, ue, p - 1, kUnboundedRemoval, &removed, result, outStack) != kSuccess) {
        return kFailure;
    }
    if (e < p && N_toocrm(result, next.value, p - e, kUnboundedRemoval, &removed, result,
                          outStack) != kSuccess) {
        return kFailure;
    }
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
