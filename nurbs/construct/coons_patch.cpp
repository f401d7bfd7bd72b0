// Bicubically blended Coons patch: the Hermite surfaces across u and across v of the boundary and
// cross-derivative data, less the bicubic Hermite patch of their corners, on common knots.
#include "nurbs/construct/coons_patch.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "nurbs/construct/patch_internal.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/compatibility.h"
#include "nurbs/tools/record_output_internal.h"

namespace {

using vk::nurbs::CurveShapeHolds;
using vk::nurbs::CurveTangent;
using vk::nurbs::CurveValue;
using vk::nurbs::Fail;
using vk::nurbs::FirstKnot;
using vk::nurbs::kFailure;
using vk::nurbs::kPointTolerance;
using vk::nurbs::kSuccess;
using vk::nurbs::LastKnot;
using vk::nurbs::LocalStack;
using vk::nurbs::Within;

constexpr const char* kName = "N_ASCBBC";
// The two twist estimates of a corner are compared a hundred times more loosely than positions.
constexpr double kTwistTolerance = kPointTolerance * 100.0;

// The curves of one direction: the boundary at the start, its cross derivative, the boundary at
// the end and its cross derivative.
struct Group {
    std::array<CurveRec*, 4> curves;
    CurveRec* start() const { return curves[0]; }
    CurveRec* startCross() const { return curves[1]; }
    CurveRec* end() const { return curves[2]; }
    CurveRec* endCross() const { return curves[3]; }
    double first() const { return FirstKnot(curves[0]); }
    double last() const { return LastKnot(curves[0]); }
};

bool endsAgree(const Group& group) {
    const double a = group.first();
    const double b = group.last();
    for (const CurveRec* curve : group.curves) {
        if (!(FirstKnot(curve) == a && LastKnot(curve) == b)) {
            return false;
        }
    }
    return true;
}

// A group becomes 3-D when any of its curves is.
bool anySpatial(const Group& group) {
    for (const CurveRec* curve : group.curves) {
        if (U_iscur3(curve) != 0) {
            return true;
        }
    }
    return false;
}

int16_t makeCompatible(Group* group, MemStackRec* stack) {
    if (U_arecco(group->curves.data(), 3) != 0) {
        return kSuccess;
    }
    if (N_toocco(group->curves.data(), 3, stack) != kSuccess) {
        return kFailure;
    }
    // The rows of the blended surfaces are read point by point from all four curves.
    return U_arecco(group->curves.data(), 3) != 0 ? kSuccess : Fail(ERR_INPUT, kName);
}

// The parameter box [u0, u1] x [v0, v1] of the two groups.
struct Box {
    double u0;
    double u1;
    double v0;
    double v1;
};

Box boxOf(const Group& v, const Group& u) {
    return {u.first(), u.last(), v.first(), v.last()};
}

// Two curves, each read at a parameter of its own, that must agree at a corner.
struct CornerPair {
    const CurveRec* first;
    double firstAt;
    const CurveRec* second;
    double secondAt;
};

// Each cross derivative at a corner against the tangent of the boundary it meets there.
int16_t checkCorners(const Group& v, const Group& u) {
    const Box b = boxOf(v, u);
    const CornerPair corners[] = {
        {v.startCross(), b.v0, u.start(), b.u0}, {v.startCross(), b.v1, u.end(), b.u0},
        {v.endCross(), b.v0, u.start(), b.u1},   {v.endCross(), b.v1, u.end(), b.u1},
        {u.startCross(), b.u0, v.start(), b.v0}, {u.startCross(), b.u1, v.end(), b.v0},
        {u.endCross(), b.u0, v.start(), b.v1},   {u.endCross(), b.u1, v.end(), b.v1},
    };
    for (const CornerPair& corner : corners) {
        PointRec cross;
        PointRec tangent;
        if (CurveValue(corner.first, corner.firstAt, &cross) != kSuccess ||
            CurveTangent(corner.second, corner.secondAt, &tangent) != kSuccess) {
            return kFailure;
        }
        if (!Within(cross, tangent, kPointTolerance)) {
            return Fail(ERR_INPUT, kName);
        }
    }
    return kSuccess;
}

// The twists at (u0, v0), (u1, v0), (u1, v1), (u0, v1), each the average of the derivatives of
// the two cross-derivative curves that meet at the corner.
int16_t cornerTwists(const Group& v, const Group& u, bool check, std::array<PointRec, 4>* twists) {
    const Box b = boxOf(v, u);
    const CornerPair corners[] = {
        {v.startCross(), b.v0, u.startCross(), b.u0},
        {u.startCross(), b.u1, v.endCross(), b.v0},
        {v.endCross(), b.v1, u.endCross(), b.u1},
        {u.endCross(), b.u0, v.startCross(), b.v1},
    };
    for (std::size_t k = 0; k < twists->size(); ++k) {
        const CornerPair& corner = corners[k];
        PointRec first;
        PointRec second;
        if (CurveTangent(corner.first, corner.firstAt, &first) != kSuccess ||
            CurveTangent(corner.second, corner.secondAt, &second) != kSuccess) {
            return kFailure;
        }
        if (check && !Within(first, second, kTwistTolerance)) {
            return Fail(ERR_INPUT, kName);
        }
        A_compoi(0.5, first, 0.5, second, &(*twists)[k]);
    }
    return kSuccess;
}

void bezierKnots(double a, double b, double* knots) {
    for (int i = 0; i < 4; ++i) {
        knots[i] = a;
        knots[i + 4] = b;
    }
}

void copyKnots(const KnotVectorRec* from, double* to) {
    for (int32_t i = 0; i <= from->last; ++i) {
        to[i] = from->knots[i];
    }
}

// The Hermite control points across a direction at one point of the boundaries: the start, a
// third of the range along the start's cross derivative, the same back from the end, the end.
void hermitePoints(const Group& group, int32_t j, double range,
                   std::array<WeightedPointRec, 4>* out) {
    const WeightedPointRec& a = group.start()->polygon->points[j];
    const WeightedPointRec& b = group.end()->polygon->points[j];
    (*out)[0] = a;
    A_comcpt(1.0, a, range / 3.0, group.startCross()->polygon->points[j], &(*out)[1]);
    A_comcpt(1.0, b, -range / 3.0, group.endCross()->polygon->points[j], &(*out)[2]);
    (*out)[3] = b;
}

// S1, cubic across u: its rows are the Hermite points of the v group.
int16_t acrossU(const Group& v, double u0, double u1, SurfaceRec* S1, MemStackRec* stack) {
    const CurveRec* c0 = v.start();
    const int32_t n = c0->polygon->last;
    if (U_getsur(S1, 3, n, 3, c0->degree, 7, c0->knots->last, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec** net = S1->net->rows;
    std::array<WeightedPointRec, 4> column{};
    for (int32_t j = 0; j <= n; ++j) {
        hermitePoints(v, j, u1 - u0, &column);
        for (int i = 0; i < 4; ++i) {
            net[i][j] = column[i];
        }
    }
    bezierKnots(u0, u1, S1->knotsU->knots);
    copyKnots(c0->knots, S1->knotsV->knots);
    return kSuccess;
}

// S2, cubic across v: its columns are the Hermite points of the u group.
int16_t acrossV(const Group& u, double v0, double v1, SurfaceRec* S2, MemStackRec* stack) {
    const CurveRec* d0 = u.start();
    const int32_t n = d0->polygon->last;
    if (U_getsur(S2, n, 3, d0->degree, 3, d0->knots->last, 7, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec** net = S2->net->rows;
    std::array<WeightedPointRec, 4> row{};
    for (int32_t i = 0; i <= n; ++i) {
        hermitePoints(u, i, v1 - v0, &row);
        for (int j = 0; j < 4; ++j) {
            net[i][j] = row[j];
        }
    }
    copyKnots(d0->knots, S2->knotsU->knots);
    bezierKnots(v0, v1, S2->knotsV->knots);
    return kSuccess;
}

// S3, the bicubic Hermite patch: the corner points and their u and v neighbours from S1 and S2,
// and the inner points from the twists, scaled by a ninth of the parameter box's area.
int16_t hermiteCorners(const SurfaceRec& S1, const SurfaceRec& S2, const Box& b,
                       const std::array<PointRec, 4>& twists, SurfaceRec* S3, MemStackRec* stack) {
    if (U_getsur(S3, 3, 3, 3, 3, 7, 7, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec** P = S3->net->rows;
    const WeightedPointRec* const* A = S1.net->rows;
    const WeightedPointRec* const* B = S2.net->rows;
    const int32_t lastV = S1.net->lastV;
    const int32_t lastU = S2.net->lastU;
    for (int i = 0; i < 4; ++i) {
        P[i][0] = A[i][0];
        P[i][3] = A[i][lastV];
    }
    for (int j = 1; j < 3; ++j) {
        P[0][j] = B[0][j];
        P[3][j] = B[lastU][j];
    }
    const double c = (b.u1 - b.u0) * (b.v1 - b.v0) / 9.0;
    std::array<WeightedPointRec, 4> T{};
    for (std::size_t k = 0; k < T.size(); ++k) {
        A_poicpt(twists[k], &T[k]);
    }
    A_bilcpt(1.0, P[1][0], 1.0, P[0][1], -1.0, P[0][0], c, T[0], &P[1][1]);
    A_bilcpt(1.0, P[3][1], 1.0, P[2][0], -1.0, P[3][0], -c, T[1], &P[2][1]);
    A_bilcpt(1.0, P[1][3], 1.0, P[0][2], -1.0, P[0][3], -c, T[3], &P[1][2]);
    A_bilcpt(1.0, P[2][3], 1.0, P[3][2], -1.0, P[3][3], c, T[2], &P[2][2]);
    bezierKnots(b.u0, b.u1, S3->knotsU->knots);
    bezierKnots(b.v0, b.v1, S3->knotsV->knots);
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_ascbbc(CurveRec* c0, CurveRec* t0, CurveRec* c1, CurveRec* t1, CurveRec* d0,
                            CurveRec* s0, CurveRec* d1, CurveRec* s1, int16_t flag, SurfaceRec* out,
                            MemStackRec* curveStack, MemStackRec* outStack) {
    Group v{{c0, t0, c1, t1}};
    Group u{{d0, s0, d1, s1}};
    if (out == nullptr || curveStack == nullptr || outStack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    for (const Group* group : {&v, &u}) {
        for (const CurveRec* curve : group->curves) {
            if (!CurveShapeHolds(curve) || U_iscurr(curve) != 0) {
                return Fail(ERR_INPUT, kName);
            }
        }
    }
    // Each group is made compatible on its own, so the two must already agree on planarity: a
    // planar surface summed with a spatial one would lose the spatial one's z.
    if (!endsAgree(v) || !endsAgree(u) || !(u.first() < u.last()) || !(v.first() < v.last()) ||
        anySpatial(v) != anySpatial(u)) {
        return Fail(ERR_INPUT, kName);
    }
    if (makeCompatible(&v, curveStack) != kSuccess || makeCompatible(&u, curveStack) != kSuccess) {
        return kFailure;
    }
    const bool check = flag == COONS_CHECK_CORNERS;
    if (check && checkCorners(v, u) != kSuccess) {
        return kFailure;
    }
    std::array<PointRec, 4> twists{};
    if (cornerTwists(v, u, check, &twists) != kSuccess) {
        return kFailure;
    }

    LocalStack scratch;
    MemStackRec* local = scratch.get();
    const Box b = boxOf(v, u);
    SurfaceRec S1;
    SurfaceRec S2;
    SurfaceRec S3;
    U_inisur(&S1);
    U_inisur(&S2);
    U_inisur(&S3);
    if (acrossU(v, b.u0, b.u1, &S1, local) != kSuccess ||
        acrossV(u, b.v0, b.v1, &S2, local) != kSuccess ||
        hermiteCorners(S1, S2, b, twists, &S3, local) != kSuccess) {
        return kFailure;
    }
    std::array<SurfaceRec*, 3> parts{&S1, &S2, &S3};
    if (N_toosco(parts.data(), 2, local) != kSuccess) {
        return kFailure;
    }
    const int32_t n = S1.net->lastU;
    const int32_t m = S1.net->lastV;
    if (U_surchk(out, n, m, S1.degreeU, S1.degreeV, S1.knotsU->last, S1.knotsV->last, kName,
                 outStack) != kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= m; ++j) {
            A_circpt(S1.net->rows[i][j], 1.0, S2.net->rows[i][j], -1.0, S3.net->rows[i][j],
                     &out->net->rows[i][j]);
        }
    }
    copyKnots(S1.knotsU, out->knotsU->knots);
    copyKnots(S1.knotsV, out->knotsV->knots);
    return kSuccess;
}
