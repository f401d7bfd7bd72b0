/* Small geometric records and vectors: makers and breakers of boxes, rectangles, intervals,
 * lines, planes, point lists and point nets; three-component vector operations on PointRec; and
 * distances between points, along polylines and along control polygons.
 *
 * Inputs are read only; element-wise operations accept an output that is one of the inputs, the
 * cross product does not. Pairs of names marked "also" are one operation exported twice.
 * Only G_vecnor, G_vecnip and G_vecang can fail: status 1 and ERR_DEGENERATE under their own
 * names when the floating-operation guard refuses their division (never while it is off). */
#ifndef VK_NURBS_CORE_VECTORS_H
#define VK_NURBS_CORE_VECTORS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Makers and breakers. */
VK_API void G_boxdef(BoxRec* box, double xmin, double xmax, double ymin, double ymax, double zmin,
                     double zmax);
VK_API void G_boxbre(const BoxRec* box, double* xmin, double* xmax, double* ymin, double* ymax,
                     double* zmin, double* zmax);
VK_API void G_makrct(RectangleRec* rect, double umin, double umax, double vmin, double vmax);
/* Copies the four doubles of a RectangleRec (umin, umax, vmin, vmax) or of a WeightedPointRec
 * (x, y, z, w) out as stored, markers included; also exported as A_extcpc. */
VK_API void G_rctbre(const void* record, double* a, double* b, double* c, double* d);
VK_API void A_extcpc(const void* record, double* a, double* b, double* c, double* d);
VK_API void G_makitv(IntervalRec* itv, double start, double end);
VK_API void G_itvbre(const IntervalRec* itv, double* start, double* end);
VK_API void G_makln2(LineRec* line, PointRec point, PointRec direction, int16_t bounded);
VK_API void G_linbre(LineRec line, PointRec* point, PointRec* direction, int16_t* bounded);
VK_API void G_makpln(PlaneRec* plane, PointRec point, PointRec normal);
VK_API void G_plnbre(PlaneRec plane, PointRec* point, PointRec* normal);
/* The second vector of a LineRec or PlaneRec (a line's direction, a plane's normal: the two
 * records share that layout); also exported as G_lindir. */
VK_API void G_plnnor(const void* record, PointRec* out);
VK_API void G_lindir(const void* record, PointRec* out);
/* Point list of last + 1 points (the array is referenced, not copied). */
VK_API void G_makppl(PointListRec* list, int32_t last, PointRec* points);
/* Reads a point list's last index and array. */
VK_API void G_pplbre(const PointListRec* list, int32_t* last, PointRec** points);
/* Point net with last indices n (along u) and m (along v), rows[i][j] (referenced). */
VK_API void G_makntl(PointNetRec* net, int32_t n, int32_t m, PointRec** rows);
VK_API void G_ntlbre(const PointNetRec* net, int32_t* n, int32_t* m, PointRec*** rows);

/* Vector operations. */
/* out := (x, y, z); also A_getpoi. */
VK_API void G_vecmak(double x, double y, double z, PointRec* out);
VK_API void A_getpoi(double x, double y, double z, PointRec* out);
/* out := p; also A_initpo. */
VK_API void G_veccop(PointRec p, PointRec* out);
VK_API void A_initpo(PointRec p, PointRec* out);
/* out := a + b; also A_sumpoi. */
VK_API void G_vecsum(PointRec a, PointRec b, PointRec* out);
VK_API void A_sumpoi(PointRec a, PointRec b, PointRec* out);
/* out := a - b; also A_difpoi. */
VK_API void G_vecdif(PointRec a, PointRec b, PointRec* out);
VK_API void A_difpoi(PointRec a, PointRec b, PointRec* out);
/* out := q - p, the vector from p towards q. */
VK_API void G_vecdir(PointRec p, PointRec q, PointRec* out);
/* out := -v, every sign flipped (0 becomes -0). */
VK_API void G_vecrev(PointRec v, PointRec* out);
/* out := s*v; also G_vecsca. */
VK_API void G_vecscp(PointRec v, double s, PointRec* out);
VK_API void G_vecsca(PointRec v, double s, PointRec* out);
/* out := p + t*v. */
VK_API void G_vecpfv(PointRec p, double t, PointRec v, PointRec* out);
/* out := a*p + b*q; also A_compoi. */
VK_API void G_veccmb(double a, PointRec p, double b, PointRec q, PointRec* out);
VK_API void A_compoi(double a, PointRec p, double b, PointRec q, PointRec* out);
/* *d := a.b, summed as (ay*by + ax*bx) + az*bz; also A_dotpoi and G_vecdop. */
VK_API void G_vecdot(PointRec a, PointRec b, double* d);
VK_API void A_dotpoi(PointRec a, PointRec b, double* d);
VK_API void G_vecdop(PointRec a, PointRec b, double* d);
/* out := a x b; out must be a separate record. Also G_veccro. */
VK_API void G_veccrp(PointRec a, PointRec b, PointRec* out);
VK_API void G_veccro(PointRec a, PointRec b, PointRec* out);
/* *len := |v|, also returned; also A_magpoi. */
VK_API double G_vecmag(PointRec v, double* len);
VK_API double A_magpoi(PointRec v, double* len);
/* As G_vecmag for a vector given by pointer. */
VK_API double G_vecmap(const PointRec* v, double* len);
/* *unit := v / |v| and *len := |v|. Fails with ERR_DEGENERATE under "G_VECNOR" when the guard
 * refuses 1 / |v|; then *unit := (0, 0, 0) and *len := 0. */
VK_API int16_t G_vecnor(PointRec v, PointRec* unit, double* len);
/* Normalises *v in place. Fails with ERR_DEGENERATE under "G_VECNIP", *v unchanged. */
VK_API int16_t G_vecnip(PointRec* v);
/* *degrees := the angle between a and b, in [0, 180]. Fails with ERR_DEGENERATE under "G_VECANG"
 * when either vector is zero (the guard refuses the cosine); *degrees is then not written. */
VK_API int16_t G_vecang(PointRec a, PointRec b, double* degrees);

/* Distances; the out-parameter is written in every case. */
/* *d := |p - q|, also returned. */
VK_API double G_dispop(PointRec p, PointRec q, double* d);
/* *d := |p - q|^2. */
VK_API void G_disqpp(PointRec p, PointRec q, double* d);
/* *d := distance of the Euclidean points of a and b (as A_euclid), also returned. */
VK_API double G_discpp(WeightedPointRec a, WeightedPointRec b, double* d);
/* *d := four-dimensional distance of the stored coordinates, also returned; z takes part only
 * when neither point is planar, w only when neither is non-rational. */
VK_API double G_discpo(WeightedPointRec a, WeightedPointRec b, double* d);
/* *len := length of the polyline through points[0..n]; 0 when n < 1. */
VK_API void G_dispol(const PointRec* points, int32_t n, double* len);
/* *len := length of the control polygon points[0..n] between its Euclidean points; 0 when
 * n < 1. */
VK_API void G_discpl(const WeightedPointRec* points, int32_t n, double* len);

VK_EXTERN_C_END

#endif
