// Weighted-point arithmetic: every combination decides from the markers which coordinates take
// part, so that a marker is never scaled, summed or divided.
#include "nurbs/core/weighted_point.h"
#include "nurbs/core/weighted_point_internal.h"

namespace {

// The routines build, read, scale, combine and move control points, testing z and w against their
// markers before a marked coordinate can enter the arithmetic. Reading goes through euclidean,
// two-operand combinations go through CombinedPoint, and the other combinations and maps make
// their own marker tests. Nothing is kept between calls: results depend on the arguments and, for
// the in-place updates, on what the target already holds.
bool isPlanar(const WeightedPointRec& P) {
    return P.z == PLANAR_MARK;
}
bool isNonRational(const WeightedPointRec& P) {
    return P.w == NONRATIONAL_MARK;
}

PointRec euclidean(const WeightedPointRec& P) {
    const double z = isPlanar(P) ? 0.0 : P.z;
    // Without a weight the stored coordinates are already Euclidean; dividing would scale them by
    // the marker. With one, (2, 4, 6, 2) gives (1, 2, 3).
    if (isNonRational(P)) {
        return {P.x, P.y, z};
    }
    return {P.x / P.w, P.y / P.w, isPlanar(P) ? 0.0 : P.z / P.w};
}

}  // namespace

extern "C" void A_euclid(WeightedPointRec P, PointRec* E) {
    *E = euclidean(P);
}

extern "C" void A_getcpt(double x, double y, double z, double w, WeightedPointRec* out) {
    *out = {x, y, z, w};
}

extern "C" void A_initcp(WeightedPointRec P, WeightedPointRec* out) {
    *out = P;
}

extern "C" void A_setcpw(double w, WeightedPointRec* P) {
    // The other coordinates are not rescaled, so the Euclidean point moves: changing w from 2 to 4
    // in (2, 4, 6, 2) turns (1, 2, 3) into (0.5, 1, 1.5).
    P->w = w;
}

extern "C" void A_setcpz(double z, WeightedPointRec* P) {
    P->z = z;
}

extern "C" void A_extwei(WeightedPointRec P, double* w) {
    *w = P.w;
}

extern "C" void A_exteco(WeightedPointRec P, double* x, double* y, double* z) {
    const PointRec E = euclidean(P);
    *x = E.x;
    *y = E.y;
    *z = E.z;
}

// A_weight rebuilds a 3-D P from E and w up to rounding, but a planar P comes back with z = 0
// because E no longer holds the marker.
extern "C" void A_mapcpt(WeightedPointRec P, PointRec* E, double* w) {
    *E = euclidean(P);
    *w = P.w;
}

extern "C" void A_poicpt(PointRec E, WeightedPointRec* out) {
    *out = {E.x, E.y, E.z, NONRATIONAL_MARK};
}

extern "C" void A_weight(PointRec E, double w, WeightedPointRec* out) {
    if (w == NONRATIONAL_MARK) {
        *out = {E.x, E.y, E.z, NONRATIONAL_MARK};
        return;
    }
    *out = {w * E.x, w * E.y, E.z == PLANAR_MARK ? PLANAR_MARK : w * E.z, w};
}

extern "C" void A_comcpt(double a, WeightedPointRec P, double b, WeightedPointRec Q,
                         WeightedPointRec* out) {
    *out = vk::nurbs::CombinedPoint(a, P, b, Q);
}

extern "C" void A_sumcpt(WeightedPointRec P, WeightedPointRec Q, WeightedPointRec* out) {
    A_comcpt(1.0, P, 1.0, Q, out);
}

extern "C" void A_difcpt(WeightedPointRec P, WeightedPointRec Q, WeightedPointRec* out) {
    // Weights are subtracted too, so operands of equal weight give w = 0: a homogeneous
    // difference, not a point for A_euclid.
    A_comcpt(1.0, P, -1.0, Q, out);
}

// A term with s = 0 still passes on its markers. The caller sets the starting value, and a marker
// left there survives the whole sum.
extern "C" void A_updcpt(double s, WeightedPointRec P, WeightedPointRec* acc) {
    acc->x += s * P.x;
    acc->y += s * P.y;
    // A marker once in the accumulator stays there: adding to it would only blur it.
    if (isPlanar(P)) {
        acc->z = PLANAR_MARK;
    } else if (!isPlanar(*acc)) {
        acc->z += s * P.z;
    }
    if (isNonRational(P)) {
        acc->w = NONRATIONAL_MARK;
    } else if (!isNonRational(*acc)) {
        acc->w += s * P.w;
    }
}

// Scaling w along with the rest leaves a weighted point's Euclidean position unchanged: s = 3
// takes (2, 4, 6, 2) to (6, 12, 18, 6), still (1, 2, 3).
extern "C" void A_scacpt(double s, WeightedPointRec P, WeightedPointRec* out) {
    *out = {s * P.x, s * P.y, isPlanar(P) ? PLANAR_MARK : s * P.z,
            isNonRational(P) ? NONRATIONAL_MARK : s * P.w};
}

// With w fixed, the Euclidean point itself is scaled: s = 3 takes (2, 4, 6, 2) to (6, 12, 18, 2),
// which reads (3, 6, 9).
extern "C" void A_scacpo(double s, WeightedPointRec P, WeightedPointRec* out) {
    *out = {s * P.x, s * P.y, isPlanar(P) ? PLANAR_MARK : s * P.z, P.w};
}

extern "C" void A_circpt(WeightedPointRec P, double a, WeightedPointRec Q, double b,
                         WeightedPointRec R, WeightedPointRec* out) {
    const bool planar = isPlanar(P) || isPlanar(Q) || isPlanar(R);
    const bool nonRational = isNonRational(P) || isNonRational(Q) || isNonRational(R);
    *out = {P.x + a * Q.x + b * R.x, P.y + a * Q.y + b * R.y,
            planar ? PLANAR_MARK : P.z + a * Q.z + b * R.z,
            nonRational ? NONRATIONAL_MARK : P.w + a * Q.w + b * R.w};
}

extern "C" void A_bilcpt(double a, WeightedPointRec P, double b, WeightedPointRec Q, double c,
                         WeightedPointRec R, double d, WeightedPointRec S, WeightedPointRec* out) {
    // Coefficients play no part in these tests: a planar S makes the result planar even when d is
    // 0.
    const bool planar = isPlanar(P) || isPlanar(Q) || isPlanar(R) || isPlanar(S);
    const bool nonRational =
        isNonRational(P) || isNonRational(Q) || isNonRational(R) || isNonRational(S);
    *out = {a * P.x + b * Q.x + c * R.x + d * S.x, a * P.y + b * Q.y + c * R.y + d * S.y,
            planar ? PLANAR_MARK : a * P.z + b * Q.z + c * R.z + d * S.z,
            nonRational ? NONRATIONAL_MARK : a * P.w + b * Q.w + c * R.w + d * S.w};
}

// Homogeneous form of C + F*(X - C) for the Euclidean point X of P.
extern "C" void A_sclcpt(WeightedPointRec P, PointRec C, PointRec F, WeightedPointRec* out) {
    // Multiplying C + F*(P/w - C) by w gives F*P + (1 - F)*w*C, which needs no division. For P.x =
    // 6, w = 2, C.x = 1 and F.x = 2 this is 10, or 5 after division. The 1.0 serves only the
    // formula; the result takes P.w, so the marker survives.
    const double w = isNonRational(P) ? 1.0 : P.w;
    *out = {F.x * P.x + (1.0 - F.x) * w * C.x, F.y * P.y + (1.0 - F.y) * w * C.y,
            isPlanar(P) ? PLANAR_MARK : F.z * P.z + (1.0 - F.z) * w * C.z, P.w};
}

extern "C" void A_trlcpt(WeightedPointRec P, PointRec V, WeightedPointRec* out) {
    const bool planar = isPlanar(P);
    if (isNonRational(P)) {
        *out = {P.x + V.x, P.y + V.y, planar ? PLANAR_MARK : P.z + V.z, NONRATIONAL_MARK};
        return;
    }
    const double w = P.w;
    // V is a Euclidean offset, so it is added after dividing by w: x = 6 with w = 2 and V.x = 1
    // becomes 4, stored as 8. Adding V to the stored x would move the point by only 0.5.
    const PointRec T = {P.x / w + V.x, P.y / w + V.y, planar ? 0.0 : P.z / w + V.z};
    *out = {w * T.x, w * T.y, planar ? PLANAR_MARK : w * T.z, w};
}

extern "C" void A_extpoc(PointRec E, double* x, double* y, double* z) {
    *x = E.x;
    *y = E.y;
    *z = E.z;
}

// No marker is tested here, so E.z must be an ordinary coordinate.
extern "C" void A_scapoi(double s, PointRec E, PointRec* out) {
    *out = {s * E.x, s * E.y, s * E.z};
}

extern "C" void A_updpoi(double s, PointRec V, PointRec* E) {
    E->x += s * V.x;
    E->y += s * V.y;
    E->z += s * V.z;
}

extern "C" void A_cirpoi(PointRec C, double a, PointRec U, double b, PointRec V, PointRec* out) {
    *out = {C.x + a * U.x + b * V.x, C.y + a * U.y + b * V.y, C.z + a * U.z + b * V.z};
}
