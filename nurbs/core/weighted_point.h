/* Weighted-point arithmetic: building, reading and combining control points
 * (WeightedPointRec) while keeping their markers, and a few companions on PointRec.
 *
 * Operands come by value and results through a pointer, so a result may overwrite an operand.
 * The markers decide which coordinates take part:
 * - two operands (A_sumcpt, A_difcpt, A_comcpt): z is PLANAR_MARK only when both are planar,
 *   a single planar operand contributes 0 to z; w is NONRATIONAL_MARK when either is
 *   non-rational;
 * - three or four operands (A_circpt, A_bilcpt): z is PLANAR_MARK when any operand is planar,
 *   w is NONRATIONAL_MARK when any is non-rational;
 * - accumulation (A_updcpt): a planar or non-rational term makes the accumulator so; a marker
 *   already in the accumulator stays;
 * - scaling and geometric maps carry the markers over.
 * No routine here has a status or records an error. */
#ifndef VK_NURBS_CORE_WEIGHTED_POINT_H
#define VK_NURBS_CORE_WEIGHTED_POINT_H

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Euclidean point of P: divided by w unless non-rational; z reads 0 when planar. */
VK_API void A_euclid(WeightedPointRec P, PointRec* E);
/* out := (x, y, z, w), stored as given. */
VK_API void A_getcpt(double x, double y, double z, double w, WeightedPointRec* out);
/* out := P. */
VK_API void A_initcp(WeightedPointRec P, WeightedPointRec* out);
/* P->w := w. */
VK_API void A_setcpw(double w, WeightedPointRec* P);
/* P->z := z. */
VK_API void A_setcpz(double z, WeightedPointRec* P);
/* *w := P.w as stored (NONRATIONAL_MARK included). */
VK_API void A_extwei(WeightedPointRec P, double* w);
/* The Euclidean coordinates of P, as A_euclid gives them. */
VK_API void A_exteco(WeightedPointRec P, double* x, double* y, double* z);
/* *E := A_euclid(P) and *w := P.w as stored. */
VK_API void A_mapcpt(WeightedPointRec P, PointRec* E, double* w);
/* out := (E.x, E.y, E.z, NONRATIONAL_MARK). */
VK_API void A_poicpt(PointRec E, WeightedPointRec* out);
/* out := (w*E.x, w*E.y, w*E.z, w); a w of NONRATIONAL_MARK gives (E, NONRATIONAL_MARK), and a z of
 * PLANAR_MARK stays PLANAR_MARK. */
VK_API void A_weight(PointRec E, double w, WeightedPointRec* out);
/* out := P + Q (two-operand rule). */
VK_API void A_sumcpt(WeightedPointRec P, WeightedPointRec Q, WeightedPointRec* out);
/* out := P - Q (two-operand rule: a planar P with a 3-D Q gives z = -Q.z). */
VK_API void A_difcpt(WeightedPointRec P, WeightedPointRec Q, WeightedPointRec* out);
/* out := a*P + b*Q (two-operand rule). */
VK_API void A_comcpt(double a, WeightedPointRec P, double b, WeightedPointRec Q,
                     WeightedPointRec* out);
/* *acc := *acc + s*P (accumulation rule). */
VK_API void A_updcpt(double s, WeightedPointRec P, WeightedPointRec* acc);
/* out := s*P in all four coordinates, markers kept. */
VK_API void A_scacpt(double s, WeightedPointRec P, WeightedPointRec* out);
/* out := (s*x, s*y, s*z, w): w copied unchanged, a planar z kept. */
VK_API void A_scacpo(double s, WeightedPointRec P, WeightedPointRec* out);
/* out := P + a*Q + b*R (multi-operand rule). */
VK_API void A_circpt(WeightedPointRec P, double a, WeightedPointRec Q, double b, WeightedPointRec R,
                     WeightedPointRec* out);
/* out := a*P + b*Q + c*R + d*S (multi-operand rule). */
VK_API void A_bilcpt(double a, WeightedPointRec P, double b, WeightedPointRec Q, double c,
                     WeightedPointRec R, double d, WeightedPointRec S, WeightedPointRec* out);
/* Scaling of P about the centre C by the per-axis factors F, in homogeneous form; markers kept. */
VK_API void A_sclcpt(WeightedPointRec P, PointRec C, PointRec F, WeightedPointRec* out);
/* Translation of P by V, keeping its weight and markers. */
VK_API void A_trlcpt(WeightedPointRec P, PointRec V, WeightedPointRec* out);

/* The three coordinates of E. */
VK_API void A_extpoc(PointRec E, double* x, double* y, double* z);
/* out := s*E. */
VK_API void A_scapoi(double s, PointRec E, PointRec* out);
/* *E := *E + s*V. */
VK_API void A_updpoi(double s, PointRec V, PointRec* E);
/* out := C + a*U + b*V, a point on the circle of centre C and axis vectors U and V. */
VK_API void A_cirpoi(PointRec C, double a, PointRec U, double b, PointRec V, PointRec* out);

VK_EXTERN_C_END

#endif
