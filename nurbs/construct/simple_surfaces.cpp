// Bilinear patches, extruded and revolved surfaces.
#include "nurbs/construct/simple_surfaces.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "nurbs/construct/circles.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

// A degree 1 direction with two control points has last point index 1, so its last knot index is 1
// + 1 + 1 = 3.
constexpr int32_t kLinearLastKnot = 3;
// Revolution: angles above a full turn are a full turn; below kSmallestAngle the arc routines
// would take the angle a turn further and build more arcs than were counted.
constexpr double kFullTurn = 360.0;
constexpr double kSmallestAngle = 1e-4;
// Room for the weights of the longest arc of any circle form.
constexpr int kMaxArcPoints =
    std::max({CIRCLE_QUADRATIC_MAX_POINTS, CIRCLE_QUARTIC_MAX_POINTS, CIRCLE_QUINTIC_MAX_POINTS});

void FillLinearKnots(double* knots) {
    knots[0] = 0.0;
    knots[1] = 0.0;
    knots[2] = 1.0;
    knots[3] = 1.0;
}

// A curve record whose sizes and arrays can be read.
bool Readable(const CurveRec* curve) {
    // The null test comes first and the array pointers are looked at last, once U_iscurn has
    // returned 0; reordering could follow a null pointer.
    return curve != nullptr && U_iscurn(curve) == 0 && curve->polygon->points != nullptr &&
           curve->knots->knots != nullptr;
}

void CopyKnots(const CurveRec* curve, double* knots) {
    // last is an index, not a count, so last + 1 knots are copied; the target must already be
    // sized for them.
    std::copy(curve->knots->knots, curve->knots->knots + curve->knots->last + 1, knots);
}

// The arc shape of one revolution type: last control point index, degree, last knot index.
struct ArcShape {
    int32_t last;
    int16_t degree;
    int32_t lastKnot;
};

// One quadratic piece covers at most 90 degrees and adds two control points. At 200 degrees there
// are 3 pieces: last point index 6, last knot index 6 + 2 + 1 = 9. The quintic form ignores the
// angle. Any other type is treated as quadratic, so the caller must check the type and limit the
// angle beforehand.
ArcShape RevolutionArc(int16_t type, double angle) {
    if (type == CIRCLE_FORM_QUINTIC) {
        return ArcShape{5, 5, 11};
    }
    const int32_t pieces = angle <= 90.0 ? 1 : angle <= 180.0 ? 2 : angle <= 270.0 ? 3 : 4;
    return ArcShape{2 * pieces, 2, 2 * pieces + 3};
}

}  // namespace

extern "C" {

int16_t N_cmsbil(const PointRec* P00, const PointRec* P10, const PointRec* P01, const PointRec* P11,
                 SurfaceRec* out, MemStackRec* stack) {
    if (U_surchk(out, 1, 1, 1, 1, kLinearLastKnot, kLinearLastKnot, "N_CMSBIL", stack) !=
        kSuccess) {
        return kFailure;
    }
    WeightedPointRec** net = out->net->rows;
    // Rows run along u, so P10, the corner at u = 1, goes into row 1 and P01 into column 1.
    A_poicpt(*P00, &net[0][0]);
    A_poicpt(*P10, &net[1][0]);
    A_poicpt(*P01, &net[0][1]);
    A_poicpt(*P11, &net[1][1]);
    FillLinearKnots(out->knotsU->knots);
    FillLinearKnots(out->knotsV->knots);
    return kSuccess;
}

int16_t N_cmsgcl(CurveRec* curve, const PointRec* direction, double distance, int16_t type,
                 SurfaceRec* out, MemStackRec* stack) {
    constexpr const char* name = "N_CMSGCL";
    if (type != EXTRUDE_SWEEP_IN_U && type != EXTRUDE_SWEEP_IN_V) {
        return Fail(ERR_OPTION, name);
    }
    if (!Readable(curve)) {
        return Fail(ERR_INPUT, name);
    }
    const int32_t n = curve->polygon->last;
    const int16_t p = curve->degree;
    const int32_t m = curve->knots->last;
    const bool sweepInU = type == EXTRUDE_SWEEP_IN_U;
    const int16_t status = sweepInU ? U_surchk(out, 1, n, 1, p, kLinearLastKnot, m, name, stack)
                                    : U_surchk(out, n, 1, p, 1, m, kLinearLastKnot, name, stack);
    if (status != kSuccess) {
        return kFailure;
    }
    // Done before the loop reads the points, so that the copied row and the moved row are both
    // 3-D; a planar curve could not take an offset in z.
    if (U_iscur3(curve) == 0) {
        U_cur2t3(curve);
    }
    // Normalised in a copy, which leaves the caller's direction as it was. A direction (0, 0, 2)
    // with distance 5 gives the offset (0, 0, 5).
    PointRec unit = *direction;
    if (G_vecnip(&unit) != kSuccess) {
        return kFailure;
    }
    PointRec offset;
    G_vecscp(unit, distance, &offset);
    WeightedPointRec** net = out->net->rows;
    const WeightedPointRec* P = curve->polygon->points;
    for (int32_t i = 0; i <= n; ++i) {
        PointRec E;
        double w = 0.0;
        // The move is made on the Euclidean point, because an offset added to weighted coordinates
        // would be divided by the weight later. With weight 2 and stored x = 6 the point is at 3;
        // moved by 5 it is at 8 and is stored as 16.
        A_mapcpt(P[i], &E, &w);
        G_vecsum(E, offset, &E);
        WeightedPointRec Q;
        A_weight(E, w, &Q);
        WeightedPointRec& start = sweepInU ? net[0][i] : net[i][0];
        WeightedPointRec& end = sweepInU ? net[1][i] : net[i][1];
        start = P[i];
        end = Q;
    }
    FillLinearKnots(sweepInU ? out->knotsU->knots : out->knotsV->knots);
    CopyKnots(curve, sweepInU ? out->knotsV->knots : out->knotsU->knots);
    return kSuccess;
}

int16_t N_cmsrev(CurveRec* curve, const PointRec* axisPoint, const PointRec* axisDirection,
                 double angle, int16_t type, SurfaceRec* out, MemStackRec* stack) {
    constexpr const char* name = "N_CMSREV";
    vk::nurbs::LocalStack local;
    // A NaN angle passes through std::min unchanged, and the negated comparison below then rejects
    // it.
    angle = std::min(angle, kFullTurn);
    if (type != CIRCLE_FORM_QUADRATIC && type != CIRCLE_FORM_QUINTIC) {
        return Fail(ERR_OPTION, name);
    }
    // The arc routines would turn a smaller angle into a full turn of more arcs than this
    // surface was sized for.
    if (!(angle >= kSmallestAngle)) {
        return Fail(ERR_INPUT, name);
    }
    if (!Readable(curve)) {
        return Fail(ERR_INPUT, name);
    }
    const int32_t n = curve->polygon->last;
    if (n < 0) {
        return Fail(ERR_OPTION, name);
    }
    const int16_t p = curve->degree;
    const int32_t m = curve->knots->last;
    const ArcShape shape = RevolutionArc(type, angle);

    // Every control point needs a real weight here, since the loop multiplies it by the weights of
    // the arc.
    if (U_iscurr(curve) == 0) {
        U_curnrr(curve);
    }
    if (U_iscur3(curve) == 0) {
        U_cur2t3(curve);
    }
    CurveRec arc;
    U_inicur(&arc);
    if (U_getcur(&arc, shape.last, shape.degree, shape.lastKnot, local.get()) != kSuccess ||
        U_surchk(out, shape.last, n, shape.degree, p, shape.lastKnot, m, name, stack) != kSuccess) {
        return kFailure;
    }
    std::array<double, kMaxArcPoints> arcWeights{};
    int32_t lastWeight = -1;
    // The arc weights depend on the type and angle but not on the radius, so one set serves every
    // control point that lies on the axis, where no circle can be built.
    if (N_conciw(0.0, angle, type, arcWeights.data(), &lastWeight) != kSuccess) {
        return kFailure;
    }
    LineRec axis;
    G_makln2(&axis, *axisPoint, *axisDirection, 0);

    WeightedPointRec** net = out->net->rows;
    const WeightedPointRec* P = curve->polygon->points;
    bool anyOffAxis = false;
    for (int32_t i = 0; i <= n; ++i) {
        PointRec E;
        double w = 0.0;
        A_mapcpt(P[i], &E, &w);
        PointRec foot;
        double t = 0.0;
        int16_t found = 0;
        // The foot of the perpendicular from the control point to the axis is the centre of the
        // circle this point travels on.
        if (G_prjpln(axis, E, &foot, &t, &found) != kSuccess) {
            return kFailure;
        }
        if (found == 0) {
            return Fail(ERR_INPUT, name);
        }
        PointRec X;
        G_vecdif(E, foot, &X);
        double radius = 0.0;
        if (G_vecmag(X, &radius) < vk::nurbs::kPointTolerance) {
            // On the axis the whole column is the foot, weighted like the arc.
            for (int32_t k = 0; k <= shape.last; ++k) {
                A_weight(foot, w * arcWeights[k], &net[k][i]);
            }
            // Leaves anyOffAxis untouched, so it stays false when every control point lies on the
            // axis.
            continue;
        }
        PointRec Y;
        // Axis cross X is the direction in which the point starts to move, which gives the
        // right-hand turn. For the axis (0, 0, 1) and X = (2, 0, 0), Y is (0, 2, 0).
        G_veccrp(*axisDirection, X, &Y);
        if (N_concir(&foot, &X, &Y, radius, 0.0, angle, type, &arc, local.get()) != kSuccess) {
            return kFailure;
        }
        for (int32_t k = 0; k <= shape.last; ++k) {
            // Scaling by w multiplies the arc's weight by the curve's, as in the on-axis branch: w
            // = 2 and an arc weight of 0.5 give 1.
            A_scacpt(w, arc.polygon->points[k], &net[k][i]);
        }
        anyOffAxis = true;
    }
    // With no arc built, arc holds no knots to copy into the u direction, so this test must come
    // before the copy.
    if (!anyOffAxis) {
        return Fail(ERR_OPTION, name);
    }
    // The working arc still holds the last circle built. Any of them would do, because all share
    // one type and angle and so the same knots.
    std::copy(arc.knots->knots, arc.knots->knots + shape.lastKnot + 1, out->knotsU->knots);
    CopyKnots(curve, out->knotsV->knots);
    return kSuccess;
}

}  // extern "C"
