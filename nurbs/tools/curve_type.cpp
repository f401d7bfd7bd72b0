// Classification of curves as straight line segments or circular arcs.
#include "nurbs/tools/curve_type.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/point_values_internal.h"

namespace {

using vk::nurbs::Difference;
using vk::nurbs::Dot;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::kZeroLength;
using vk::nurbs::Length;
using vk::nurbs::LocalStack;

constexpr const char* kName = "N_CURTYP";

// value <= limit, read so that a NaN value or limit never passes.
bool within(double value, double limit) {
    return value <= limit;
}

// The non-zero knot spans [U[i], U[i+1]], i = p .. m - p - 1, and the sample parameters in them:
// sample k of 2p in a span is a + k (b - a) / (2p), the last one exactly b.
class Spans {
public:
    Spans(const double* U, int32_t m, int p) : U_(U), m_(m), p_(p) {
        for (int32_t i = p; i <= m - p - 1; ++i) {
            if (U[i] < U[i + 1]) {
                ++count_;
                last_ = i;
            }
        }
    }
    int64_t count() const { return count_; }
    int32_t lastStart() const { return last_; }
    // Calls visit(span start index) for every span in order until it returns false; false then.
    template <typename Visit>
    bool each(Visit visit) const {
        for (int32_t i = p_; i <= m_ - p_ - 1; ++i) {
            if (U_[i] < U_[i + 1] && !visit(i)) {
                return false;
            }
        }
        return true;
    }
    double sample(int32_t i, int k) const {
        const int steps = 2 * p_;
        if (k == steps) {
            return U_[i + 1];
        }
        return U_[i] + (U_[i + 1] - U_[i]) * (static_cast<double>(k) / steps);
    }
    int steps() const { return 2 * p_; }

private:
    const double* U_;
    int32_t m_;
    int p_;
    int64_t count_ = 0;
    int32_t last_ = -1;
};

// Every sample of the open spans lies on the segment from P0 to P0 + D within tol, and the samples
// advance along it: a curve that runs forward and back along its chord covers the segment but is
// longer than it, and its length must not be taken as the chord's. Samples skip both ends of the
// curve. An evaluation failure is no error here: *evaluated turns false.
bool onSegment(const CurveRec* curve, const Spans& spans, const PointRec& P0, const PointRec& D,
               double L, double tol, bool* evaluated) {
    const double L2 = L * L;
    // Positions along the chord may fall back by the tolerance, as a distance, and no more.
    const double backwards = tol / L;
    double previous = 0.0;
    int64_t samples = 0;
    const bool passed = spans.each([&](int32_t i) {
        const int last = i == spans.lastStart() ? spans.steps() - 1 : spans.steps();
        for (int k = 1; k <= last; ++k) {
            PointRec Q;
            if (N_curevn(curve, spans.sample(i, k), SPAN_RIGHT, &Q) != kSuccess) {
                *evaluated = false;
                return false;
            }
            ++samples;
            const PointRec offset = Difference(Q, P0);
            const double projection = Dot(offset, D);
            if (M_chkfop(projection, L2, FOP_DIVIDE) != FOP_SAFE) {
                return false;
            }
            const double t = projection / L2;
            if (!(t >= 0.0 && t <= 1.0) || !(t >= previous - backwards)) {
                return false;
            }
            previous = std::max(previous, t);
            PointRec foot;
            G_vecpfv(P0, t, D, &foot);
            if (!within(Length(Difference(Q, foot)), tol) || !within(Length(offset), L)) {
                return false;
            }
        }
        return true;
    });
    // Without a sample (degree 0, or no span of positive length) nothing shows a line.
    return passed && samples > 0;
}

// Curvature data of the arc test's samples, on the routine's local stack.
struct ArcSamples {
    double* radii = nullptr;
    PointRec* points = nullptr;
    PointRec* centres = nullptr;
    PointRec* binormals = nullptr;
    int32_t count = 0;

    bool allocate(int64_t capacity, MemStackRec* stack) {
        if (capacity - 1 > std::numeric_limits<int32_t>::max()) {
            E_seterr(ERR_MEMORY, kName);
            return false;
        }
        const auto last = static_cast<int32_t>(capacity - 1);
        radii = S_getr1d(last, stack);
        points = radii ? S_getp1d(last, stack) : nullptr;
        centres = points ? S_getp1d(last, stack) : nullptr;
        binormals = centres ? S_getp1d(last, stack) : nullptr;
        return binormals != nullptr;
    }
};

enum class ArcTest { kArc, kOther, kFailed };

// Samples the curvature at a + l (b - a) / (2p), l = 0 .. 2p in the first span and 1 .. 2p in the
// others, so that both ends of the curve are sampled once.
ArcTest sampleCurvature(const CurveRec* curve, const Spans& spans, double tol, ArcSamples* s) {
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -smallest;
    const bool passed = spans.each([&](int32_t i) {
        for (int l = s->count == 0 ? 0 : 1; l <= spans.steps(); ++l) {
            double kappa = 0.0;
            PointRec tangent;
            const int32_t j = s->count;
            if (N_curcrv(curve, spans.sample(i, l), SPAN_RIGHT, &kappa, &s->points[j], &tangent,
                         CURVATURE_WITH_CENTRE, &s->centres[j], &s->binormals[j]) != kSuccess) {
                E_clrerr();
                return false;
            }
            if (M_chkfop(1.0, kappa, FOP_DIVIDE) != FOP_SAFE) {
                return false;
            }
            const double r = 1.0 / kappa;
            s->radii[j] = r;
            s->count = j + 1;
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
            if (!within(largest - smallest, 2.0 * tol)) {
                return false;
            }
        }
        return true;
    });
    return passed && s->count > 0 ? ArcTest::kArc : ArcTest::kOther;
}

template <typename Get>
PointRec mean(const ArcSamples& s, Get get) {
    PointRec sum{0.0, 0.0, 0.0};
    for (int32_t j = 0; j < s.count; ++j) {
        G_vecsum(sum, get(j), &sum);
    }
    PointRec m;
    G_vecscp(sum, 1.0 / s.count, &m);
    return m;
}

ArcTest arcTest(const CurveRec* curve, const Spans& spans, int p, double tol, const PointRec& P0,
                const PointRec& Pn, PointRec* A, PointRec* B, PointRec* X, PointRec* Y,
                double* radius, double* angle) {
    LocalStack local;
    ArcSamples s;
    if (!s.allocate(spans.count() * 2 * p + 1, local.get())) {
        return ArcTest::kFailed;
    }
    if (sampleCurvature(curve, spans, tol, &s) != ArcTest::kArc) {
        return ArcTest::kOther;
    }
    double radiusSum = 0.0;
    for (int32_t j = 0; j < s.count; ++j) {
        radiusSum += s.radii[j];
    }
    const double R = radiusSum / s.count;
    const PointRec centre = mean(s, [&](int32_t j) { return s.centres[j]; });
    const PointRec normal = mean(s, [&](int32_t j) { return s.binormals[j]; });
    PlaneRec plane;
    G_makpln(&plane, centre, normal);
    for (int32_t j = 0; j < s.count; ++j) {
        if (!within(std::fabs(s.radii[j] - R), tol)) {
            return ArcTest::kOther;
        }
        // Equal radii of curvature in one plane also come from arcs about different centres
        // (two arcs of an S, or meeting at a corner) and from a curve that runs back along its
        // circle: each sample must sit on the one circle and turn the same way about it.
        if (!within(std::fabs(Length(Difference(s.points[j], centre)) - R), tol) ||
            !(Dot(s.binormals[j], normal) > 0.0)) {
            return ArcTest::kOther;
        }
        PointRec foot;
        if (G_prjppl(plane, s.points[j], &foot) != kSuccess) {
            return ArcTest::kFailed;
        }
        if (!within(Length(Difference(s.points[j], foot)), tol)) {
            return ArcTest::kOther;
        }
    }
    *A = centre;
    *B = normal;
    double startDistance = 0.0;
    if (G_vecnor(Difference(P0, centre), X, &startDistance) != kSuccess) {
        return ArcTest::kFailed;
    }
    G_veccrp(normal, *X, Y);
    const PointRec toEnd = Difference(Pn, centre);
    double degrees = 360.0;
    if (!(Length(Difference(Pn, P0)) < tol)) {
        if (G_vecang(*X, toEnd, &degrees) != kSuccess) {
            return ArcTest::kFailed;
        }
        if (Dot(toEnd, *Y) < 0.0) {
            degrees = 360.0 - degrees;
        }
    }
    *angle = degrees;
    *radius = R;
    return ArcTest::kArc;
}

}  // namespace

extern "C" int16_t N_curtyp(const CurveRec* curve, double tol, PointRec* A, PointRec* B,
                            PointRec* X, PointRec* Y, double* radius, double* angle,
                            int16_t* type) {
    *type = CURVE_TYPE_OTHER;
    if (curve == nullptr || curve->polygon == nullptr || curve->polygon->points == nullptr ||
        curve->knots == nullptr || curve->knots->knots == nullptr || curve->polygon->last < 0 ||
        curve->degree < 0) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n = curve->polygon->last;
    const int p = curve->degree;
    const WeightedPointRec* points = curve->polygon->points;
    PointRec P0;
    PointRec Pn;
    A_euclid(points[0], &P0);
    A_euclid(points[n], &Pn);
    const PointRec D = Difference(Pn, P0);
    const double L = Length(D);
    const Spans spans(curve->knots->knots, curve->knots->last, p);

    if (L > kZeroLength) {
        bool evaluated = true;
        if (n <= 1 || onSegment(curve, spans, P0, D, L, tol, &evaluated)) {
            *A = P0;
            *B = D;
            *type = CURVE_TYPE_LINE;
            return kSuccess;
        }
        if (!evaluated) {
            E_clrerr();
            return kSuccess;
        }
    }
    // The sample step divides by the degree; a curve of degree 0 is a row of separate points.
    if (p < 1) {
        return kSuccess;
    }
    switch (arcTest(curve, spans, p, tol, P0, Pn, A, B, X, Y, radius, angle)) {
        case ArcTest::kArc:
            *type = CURVE_TYPE_ARC;
            return kSuccess;
        case ArcTest::kOther:
            return kSuccess;
        case ArcTest::kFailed:
            break;
    }
    return kFailure;
}
