// Lines, planes, projections, reflections and frame transforms.
#include "nurbs/core/lines_planes.h"

#include <cmath>
#include <initializer_list>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::GuardedDivide;

// Cosines (line against plane) and squared sines (line against line) below this are parallel.
constexpr double kParallelTolerance = 1e-12;
// A unit normal whose z is within this of 0 belongs to a vertical plane.
constexpr double kVerticalNormalTolerance = 1e-6;
constexpr double kPi = 3.141592653589793;

// Both ends count as on the segment. The argument must be the parameter in units of the line's own
// direction vector, not a length along the unit direction.
bool InUnitRange(double t) {
    return t >= 0.0 && t <= 1.0;
}

// Fills the full 4 x 4 record M from a row-major table.
void FillFourByFour(const MatrixRec& M, const double (&values)[4][4]) {
    // Writes straight through M.rows, so M must already have four rows of at least four places;
    // neither shape nor type is tested here.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            M.rows[r][c] = values[r][c];
        }
    }
}

}  // namespace

extern "C" {

// Works with unit vectors so that the parallel test does not depend on how long the given
// direction and normal are. Example: a line from (0,0,0) along (0,0,2) and the plane z = 4 give b
// = 1, a = 4, s = 4 and t = 4 / 2 = 2, so the point is (0,0,4); a bounded line would stop with
// found 0, since 2 is outside [0, 1].
int16_t G_intlnp(LineRec line, PlaneRec plane, PointRec* point, double* t, int16_t* found) {
    constexpr const char* name = "G_INTLNP";
    *found = 0;
    PointRec L;
    PointRec d;
    int16_t bounded = 0;
    G_linbre(line, &L, &d, &bounded);
    PointRec Q;
    PointRec n;
    G_plnbre(plane, &Q, &n);
    PointRec direction;
    PointRec normal;
    double length = 0.0;
    double normalLength = 0.0;
    if (G_vecnor(d, &direction, &length) != 0 || G_vecnor(n, &normal, &normalLength) != 0) {
        return 1;
    }
    PointRec w;
    G_vecdif(Q, L, &w);
    double b = 0.0;
    // With both vectors of unit length, b is the cosine of the angle between line and normal. It
    // tends to 0 as the line turns parallel to the plane, and it is the divisor of s.
    G_vecdot(direction, normal, &b);
    if (std::fabs(b) < kParallelTolerance) {
        return 0;
    }
    double a = 0.0;
    G_vecdot(w, normal, &a);
    double s = 0.0;
    double parameter = 0.0;
    // Two scales are in play: s is the distance from L along the unit direction and later builds
    // the point, while dividing s by length gives the parameter that the caller receives.
    if (!GuardedDivide(a, b, &s, name) || !GuardedDivide(s, length, &parameter, name)) {
        return 1;
    }
    *t = parameter;
    if (bounded == 1 && !InUnitRange(parameter)) {
        return 0;
    }
    G_vecpfv(L, s, direction, point);
    *found = 1;
    return 0;
}

// Intersects the plane with the line through p along the plane's own normal. That line meets the
// plane at a cosine of 1, so the parallel case cannot arise and found needs no test; a zero normal
// still comes back as status 1.
int16_t G_prjppl(PlaneRec plane, PointRec p, PointRec* foot) {
    PointRec normal;
    G_plnnor(&plane, &normal);
    LineRec line;
    G_makln2(&line, p, normal, 0);
    double t = 0.0;
    int16_t found = 0;
    return G_intlnp(line, plane, foot, &t, &found);
}

// Turns the task round: the plane through p with the line's direction as normal cuts the line at
// the foot. The bounded flag travels with line into G_intlnp, which therefore does the segment
// test.
int16_t G_prjpln(LineRec line, PointRec p, PointRec* foot, double* t, int16_t* found) {
    PointRec direction;
    G_plnnor(&line, &direction);
    PlaneRec plane;
    G_makpln(&plane, p, direction);
    return G_intlnp(line, plane, foot, t, found);
}

int16_t G_disppl(PlaneRec plane, PointRec p, double* d) {
    PointRec foot;
    // foot holds a value only when the projection succeeded, so the failure must leave before the
    // distance is taken.
    if (G_prjppl(plane, p, &foot) != 0) {
        return 1;
    }
    G_dispop(p, foot, d);
    return 0;
}

// Finds s and t that minimise the distance between P1 + s u1 and P2 + t u2. Example: P1 = (0,0,0),
// d1 = (2,0,0), P2 = (1,3,4), d2 = (0,3,0) give e1 = 1, e2 = 3, b = 0, s = 1 and t = -3. The ends
// are (1,0,0) and (1,0,4), mid is (1,0,2), and the parameters are 0.5 and -1.
int16_t G_intlnl(LineRec l1, LineRec l2, PointRec* mid, double* t1, double* t2, int16_t* found) {
    constexpr const char* name = "G_INTLNL";
    *found = 0;
    PointRec P1;
    PointRec P2;
    PointRec d1;
    PointRec d2;
    int16_t bounded1 = 0;
    int16_t bounded2 = 0;
    G_linbre(l1, &P1, &d1, &bounded1);
    G_linbre(l2, &P2, &d2, &bounded2);
    PointRec u1;
    PointRec u2;
    double length1 = 0.0;
    double length2 = 0.0;
    if (G_vecnor(d1, &u1, &length1) != 0 || G_vecnor(d2, &u2, &length2) != 0) {
        return 1;
    }
    PointRec w;
    G_vecdif(P2, P1, &w);
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double e1 = 0.0;
    double e2 = 0.0;
    G_vecdot(u1, u1, &a);
    G_vecdot(u1, u2, &b);
    G_vecdot(u2, u2, &c);
    G_vecdot(u1, w, &e1);
    G_vecdot(u2, w, &e2);
    // For unit vectors a and c are 1 and b is the cosine, so det is the squared sine of the angle
    // between the lines. The tolerance on it corresponds to an angle of about 1e-6 radians.
    const double det = a * c - b * b;
    if (std::fabs(det) < kParallelTolerance) {
        return 0;
    }
    // Cramer's rule on the two conditions that the joining vector is perpendicular to both lines:
    // s a - t b = e1 and s b - t c = e2.
    const double sn = e1 * c - e2 * b;
    const double tn = e1 * b - e2 * a;
    double s = 0.0;
    double t = 0.0;
    double first = 0.0;
    double second = 0.0;
    if (!GuardedDivide(sn, det, &s, name) || !GuardedDivide(tn, det, &t, name) ||
        !GuardedDivide(s, length1, &first, name) || !GuardedDivide(t, length2, &second, name)) {
        return 1;
    }
    // Both ends are tested before any result is stored, so a miss on either bounded line leaves
    // mid, t1 and t2 as the caller had them.
    if ((bounded1 == 1 && !InUnitRange(first)) || (bounded2 == 1 && !InUnitRange(second))) {
        return 0;
    }
    PointRec Q1;
    PointRec Q2;
    G_vecpfv(P1, s, u1, &Q1);
    G_vecpfv(P2, t, u2, &Q2);
    G_veccmb(0.5, Q1, 0.5, Q2, mid);
    *t1 = first;
    *t2 = second;
    *found = 1;
    return 0;
}

// The mirror image is built on the Euclidean point and the weight is multiplied back afterwards.
// Example: weight 2 at Euclidean (1,0,0) and the plane x = 3 give the foot (3,0,0), the image
// (5,0,0) and the stored point (10,0,0) with weight 2.
int16_t G_reflcp(WeightedPointRec P, PlaneRec plane, WeightedPointRec* out) {
    PointRec E;
    A_euclid(P, &E);
    PointRec F;
    if (G_prjppl(plane, E, &F) != 0) {
        return 1;
    }
    PointRec toFoot;
    PointRec R;
    G_vecdif(F, E, &toFoot);
    G_vecsum(F, toFoot, &R);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
    G_rctbre(&P, &x, &y, &z, &w);
    // The mark of a non-rational point is no weight, so it must not scale the coordinates; it is
    // passed on unchanged.
    if (w != NONRATIONAL_MARK) {
        G_vecscp(R, w, &R);
    }
    PointRec normal;
    PointRec unit;
    double length = 0.0;
    G_plnnor(&plane, &normal);
    if (G_vecnor(normal, &unit, &length) != 0) {
        return 1;
    }
    // A planar point mirrored in a vertical plane stays in the plane z = 0.
    const bool staysPlanar = z == PLANAR_MARK && std::fabs(unit.z) <= kVerticalNormalTolerance;
    A_getcpt(R.x, R.y, staysPlanar ? PLANAR_MARK : R.z, w, out);
    return 0;
}

// Composes translation, change of axes and translation back. Example: o1 = (1,0,0), x1 = (1,0,0),
// o2 = (0,5,0), x2 = (0,1,0) take (3,0,0), which lies 2 along x1, to (0,7,0).
int16_t G_traort(PointRec o1, PointRec x1, PointRec y1, PointRec z1, PointRec o2, PointRec x2,
                 PointRec y2, PointRec z2, MatrixRec* M, MemStackRec* stack) {
    vk::nurbs::LocalStack local;
    // A full matrix does not use its band for its width, but M_isrman takes a record with band 0
    // for an empty one, so a positive band is passed.
    if (M_rmachk(M, 3, 3, MAT_FULL, 3, "G_TRAORT", stack) != 0) {
        return 1;
    }
    MatrixRec toAxes;      // rows x1, y1, z1: coordinates in frame 1
    MatrixRec fromAxes;    // columns x2, y2, z2: the point of frame 2 with those coordinates
    MatrixRec fromOrigin;  // translation by -o1
    MatrixRec toOrigin;    // translation by o2
    MatrixRec product;
    for (MatrixRec* record : {&toAxes, &fromAxes, &fromOrigin, &toOrigin, &product}) {
        // The five working matrices live on the local stack and are released on every return; only
        // M may draw on the caller's stack.
        if (M_getrma(record, 3, 3, MAT_FULL, 3, local.get()) != 0) {
            return 1;
        }
    }
    FillFourByFour(toAxes, {{x1.x, x1.y, x1.z, 0.0},
                            {y1.x, y1.y, y1.z, 0.0},
                            {z1.x, z1.y, z1.z, 0.0},
                            {0.0, 0.0, 0.0, 1.0}});
    FillFourByFour(fromAxes, {{x2.x, y2.x, z2.x, 0.0},
                              {x2.y, y2.y, z2.y, 0.0},
                              {x2.z, y2.z, z2.z, 0.0},
                              {0.0, 0.0, 0.0, 1.0}});
    FillFourByFour(fromOrigin, {{1.0, 0.0, 0.0, -o1.x},
                                {0.0, 1.0, 0.0, -o1.y},
                                {0.0, 0.0, 1.0, -o1.z},
                                {0.0, 0.0, 0.0, 1.0}});
    FillFourByFour(toOrigin, {{1.0, 0.0, 0.0, o2.x},
                              {0.0, 1.0, 0.0, o2.y},
                              {0.0, 0.0, 1.0, o2.z},
                              {0.0, 0.0, 0.0, 1.0}});
    // No product is written into one of its own factors.
    if (M_rmamul(&toOrigin, &fromAxes, &product, local.get()) != 0 ||
        M_rmamul(&product, &toAxes, &toOrigin, local.get()) != 0) {
        return 1;
    }
    // The rightmost factor acts first on a point, so the shift by -o1 must stand last. toOrigin
    // now holds the product of the other three factors, not the translation by o2.
    return M_rmamul(&toOrigin, &fromOrigin, M, stack);
}

// Rotation matrix from the unit axis u and the angle. Example: 90 degrees about the z direction
// through (1,0,0) gives the fourth column (1,-1,0), and (2,0,0) goes to (1,1,0).
int16_t G_tragnr(PointRec axisPoint, PointRec axisDirection, double angle, MatrixRec* M,
                 MemStackRec* stack) {
    if (M_rmachk(M, 3, 3, MAT_FULL, 3, "G_TRAGNR", stack) != 0) {
        return 1;
    }
    // The axis is normalised in a copy, because the entries below form a rotation only for a unit
    // vector.
    PointRec u = axisDirection;
    if (G_vecnip(&u) != 0) {
        return 1;
    }
    const double theta = angle / 180.0 * kPi;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double t = 1.0 - c;
    const PointRec& p = axisPoint;
    double m[4][4] = {
        {u.x * u.x + (1.0 - u.x * u.x) * c, u.x * u.y * t - s * u.z, u.x * u.z * t + s * u.y, 0.0},
        {u.x * u.y * t + s * u.z, u.y * u.y + (1.0 - u.y * u.y) * c, u.y * u.z * t - s * u.x, 0.0},
        {u.x * u.z * t - s * u.y, u.y * u.z * t + s * u.x, u.z * u.z + (1.0 - u.z * u.z) * c, 0.0},
        {0.0, 0.0, 0.0, 1.0}};
    // The axis point stays fixed: the fourth column is p - R p.
    const double axis[3] = {p.x, p.y, p.z};
    // Reads the finished 3 x 3 part of each row, so it has to follow the filling of m.
    for (int i = 0; i < 3; ++i) {
        m[i][3] = axis[i] - (m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z);
    }
    FillFourByFour(*M, m);
    return 0;
}

}  // extern "C"
