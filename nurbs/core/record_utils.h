/* Curve and surface records: makers, check-or-allocate for output records, copiers, predicates,
 * fillers and accessors.
 *
 * An output record is either empty (it is then allocated on the caller's stack record) or set up
 * (its present last indices are its capacity: it is checked, reused and given the result's
 * sizes). Routines named for curves have a second name for curve functions (values in place of
 * points), and likewise for surfaces. Fillers and accessors do not check their arguments. */
#ifndef VK_NURBS_CORE_RECORD_UTILS_H
#define VK_NURBS_CORE_RECORD_UTILS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* ---- Makers: allocate a record's storage on the stack and fill it. Status 0, or 1 when a
 * last index is below 0 (ERR_INPUT under the maker's name) or an allocation failed (ERR_MEMORY,
 * recorded by the allocator); the record is then left as it was. */

/* n+1 control points, degree p, m+1 knots. */
VK_API int16_t U_getcur(CurveRec* curve, int32_t n, int16_t p, int32_t m, MemStackRec* stack);
/* n+1 values, degree p, m+1 knots. */
VK_API int16_t U_getcfn(CurveFuncRec* function, int32_t n, int16_t p, int32_t m,
                        MemStackRec* stack);
/* (n+1) x (m+1) control points, degrees p and q, r+1 u knots and s+1 v knots. */
VK_API int16_t U_getsur(SurfaceRec* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                        int32_t s, MemStackRec* stack);
/* (n+1) x (m+1) values, degrees p and q, r+1 u knots and s+1 v knots. */
VK_API int16_t U_getsfn(SurfaceFuncRec* function, int32_t n, int32_t m, int16_t p, int16_t q,
                        int32_t r, int32_t s, MemStackRec* stack);

/* ---- Check-or-allocate: an empty record is made with the maker; a set-up record must have at
 * least the requested last indices (else ERR_STORAGE under name, record unchanged) and then
 * takes the requested sizes. A requested last index below 0 is ERR_INPUT under name. */

VK_API int16_t U_curchk(CurveRec* curve, int32_t n, int16_t p, int32_t m, const char* name,
                        MemStackRec* stack);
VK_API int16_t U_cfnchk(CurveFuncRec* function, int32_t n, int16_t p, int32_t m, const char* name,
                        MemStackRec* stack);
VK_API int16_t U_surchk(SurfaceRec* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                        int32_t s, const char* name, MemStackRec* stack);
VK_API int16_t U_sfnchk(SurfaceFuncRec* function, int32_t n, int32_t m, int16_t p, int16_t q,
                        int32_t r, int32_t s, const char* name, MemStackRec* stack);

/* ---- Copiers: out goes through check-or-allocate under the copier's name ("U_CURCOP",
 * "U_SURCOP"), then receives the points and knots. out may be curve itself. An empty input is
 * ERR_INPUT. */

VK_API int16_t U_curcop(const CurveRec* curve, CurveRec* out, MemStackRec* stack);
VK_API int16_t U_surcop(const SurfaceRec* surface, SurfaceRec* out, MemStackRec* stack);

/* ---- Predicates (0 or 1). Kind is read from the first control point only. */

/* Rational: the first point's weight is not NONRATIONAL_MARK. */
VK_API int U_iscurr(const CurveRec* curve);
/* 3-D: the first point's z is not PLANAR_MARK. */
VK_API int U_iscur3(const CurveRec* curve);
/* Rational: the net's point [0][0] has a weight other than NONRATIONAL_MARK. */
VK_API int U_issurr(const SurfaceRec* surface);
/* Empty: polygon (values) null, degree -1 or knots null. */
VK_API int U_iscurn(const CurveRec* curve);
VK_API int U_iscfnn(const CurveFuncRec* function);
/* Empty: net (values) null, either degree -1 or either knot vector null. */
VK_API int U_issurn(const SurfaceRec* surface);
VK_API int U_issfnn(const SurfaceFuncRec* function);

/* ---- Curve fillers and accessors (second name: curve functions). */

/* Makes the record empty: polygon null, degree -1, knots null. */
VK_API void U_inicur(CurveRec* curve);
VK_API void U_inicfn(CurveFuncRec* function);
/* Stores polygon, degree and knot record. */
VK_API void U_makcu1(CurveRec* curve, PolygonRec* polygon, int16_t p, KnotVectorRec* knots);
VK_API void U_makcf1(CurveFuncRec* function, ValueListRec* values, int16_t p, KnotVectorRec* knots);
/* Sets the last point index, the degree and the last knot index; storage unchanged. */
VK_API void U_defcur(CurveRec* curve, int32_t n, int16_t p, int32_t m);
VK_API void U_defcfn(CurveFuncRec* function, int32_t n, int16_t p, int32_t m);
/* Reads the last point and knot indices. */
VK_API void U_curind(const CurveRec* curve, int32_t* n, int32_t* m);
VK_API void U_cfnind(const CurveFuncRec* function, int32_t* n, int32_t* m);
/* Reads the degree into p and returns it. */
VK_API int16_t U_curdeg(const CurveRec* curve, int16_t* p);
VK_API int16_t U_cfndeg(const CurveFuncRec* function, int16_t* p);
/* Last point index and point array. */
VK_API void U_curpol(const CurveRec* curve, int32_t* n, WeightedPointRec** points);
VK_API void U_cfncvl(const CurveFuncRec* function, int32_t* n, double** values);
/* Last knot index and knot array. */
VK_API void U_curknt(const CurveRec* curve, int32_t* m, double** knots);
VK_API void U_cfnknt(const CurveFuncRec* function, int32_t* m, double** knots);
/* The knot vector record. */
VK_API void U_curknp(const CurveRec* curve, KnotVectorRec** knots);
VK_API void U_cfnknp(const CurveFuncRec* function, KnotVectorRec** knots);
/* Point (value) array and knot array. */
VK_API void U_curpwu(const CurveRec* curve, WeightedPointRec** points, double** knots);
VK_API void U_cfnfuu(const CurveFuncRec* function, double** values, double** knots);
/* The three fields. */
VK_API void U_curppk(const CurveRec* curve, PolygonRec** polygon, int16_t* p,
                     KnotVectorRec** knots);
VK_API void U_cfncpk(const CurveFuncRec* function, ValueListRec** values, int16_t* p,
                     KnotVectorRec** knots);
/* Stores new point (value) and knot arrays; last indices unchanged. */
VK_API void U_curspu(CurveRec* curve, WeightedPointRec* points, double* knots);
VK_API void U_cfnsfu(CurveFuncRec* function, double* values, double* knots);
/* Point array, knot record and knot array. */
VK_API void U_curpku(const CurveRec* curve, WeightedPointRec** points, KnotVectorRec** knotRecord,
                     double** knots);
/* Takes the record apart; an empty record gives n = -1, points null, p = -1, m = -1, knots null. */
VK_API void U_curbre(const CurveRec* curve, int32_t* n, WeightedPointRec** points, int16_t* p,
                     int32_t* m, double** knots);
/* Takes a set-up function record apart. */
VK_API void U_cfnbre(const CurveFuncRec* function, int32_t* n, double** values, int16_t* p,
                     int32_t* m, double** knots);
/* Parameter interval: first and last knot. */
VK_API void U_curpar(const CurveRec* curve, double* start, double* end);

/* ---- Surface fillers and accessors (second name: surface functions). */

/* Makes the record empty: net null, both degrees -1, both knot vectors null. */
VK_API void U_inisur(SurfaceRec* surface);
VK_API void U_inisfn(SurfaceFuncRec* function);
/* Stores net, degrees and both knot records. */
VK_API void U_maksu1(SurfaceRec* surface, NetRec* net, int16_t p, int16_t q, KnotVectorRec* knotsU,
                     KnotVectorRec* knotsV);
VK_API void U_maksf1(SurfaceFuncRec* function, ValueNetRec* values, int16_t p, int16_t q,
                     KnotVectorRec* knotsU, KnotVectorRec* knotsV);
/* Sets the net's last indices n, m, the degrees and the knot vectors' last indices r, s. */
VK_API void U_defsur(SurfaceRec* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                     int32_t s);
VK_API void U_defsfn(SurfaceFuncRec* function, int32_t n, int32_t m, int16_t p, int16_t q,
                     int32_t r, int32_t s);
/* Reads the four last indices. */
VK_API void U_surind(const SurfaceRec* surface, int32_t* n, int32_t* m, int32_t* r, int32_t* s);
VK_API void U_sfnind(const SurfaceFuncRec* function, int32_t* n, int32_t* m, int32_t* r,
                     int32_t* s);
/* Both degrees. */
VK_API void U_surdeg(const SurfaceRec* surface, int16_t* p, int16_t* q);
/* Net's last indices and row pointers. */
VK_API void U_surnet(const SurfaceRec* surface, int32_t* n, int32_t* m, WeightedPointRec*** rows);
VK_API void U_sfnsvl(const SurfaceFuncRec* function, int32_t* n, int32_t* m, double*** rows);
/* Both knot vectors' last indices and arrays. */
VK_API void U_surknt(const SurfaceRec* surface, int32_t* r, int32_t* s, double** knotsU,
                     double** knotsV);
/* Both knot vector records. */
VK_API void U_surknp(const SurfaceRec* surface, KnotVectorRec** knotsU, KnotVectorRec** knotsV);
/* Row pointers and both knot arrays. */
VK_API void U_surpwu(const SurfaceRec* surface, WeightedPointRec*** rows, double** knotsU,
                     double** knotsV);
VK_API void U_sfnfuv(const SurfaceFuncRec* function, double*** rows, double** knotsU,
                     double** knotsV);
/* The five fields. */
VK_API void U_surnpk(const SurfaceRec* surface, NetRec** net, int16_t* p, int16_t* q,
                     KnotVectorRec** knotsU, KnotVectorRec** knotsV);
VK_API void U_sfnspk(const SurfaceFuncRec* function, ValueNetRec** values, int16_t* p, int16_t* q,
                     KnotVectorRec** knotsU, KnotVectorRec** knotsV);
/* Row pointers, both knot records and both knot arrays. */
VK_API void U_surpku(const SurfaceRec* surface, WeightedPointRec*** rows,
                     KnotVectorRec** knotRecordU, KnotVectorRec** knotRecordV, double** knotsU,
                     double** knotsV);
/* Stores new row pointers and knot arrays; last indices unchanged. */
VK_API void U_surspu(SurfaceRec* surface, WeightedPointRec** rows, double* knotsU, double* knotsV);
/* Takes a set-up record apart. */
VK_API void U_surbre(const SurfaceRec* surface, int32_t* n, int32_t* m, WeightedPointRec*** rows,
                     int16_t* p, int16_t* q, int32_t* r, int32_t* s, double** knotsU,
                     double** knotsV);
/* Parameter rectangle: first and last knot of each knot vector. */
VK_API void U_surpar(const SurfaceRec* surface, double* uStart, double* uEnd, double* vStart,
                     double* vEnd);

/* ---- Fillers of the simple records. */

/* Fills a {last index, array} record. */
VK_API void U_makpl1(PolygonRec* polygon, WeightedPointRec* points, int32_t last);
VK_API void U_makknt(KnotVectorRec* knots, double* array, int32_t last);
VK_API void U_makcvl(ValueListRec* values, double* array, int32_t last);
/* Sets a knot vector's last index. */
VK_API void U_defknt(KnotVectorRec* knots, int32_t m);
/* Reads a knot vector's last index and array. */
VK_API void U_kntbre(const KnotVectorRec* knots, int32_t* last, double** array);
/* Fills a {n, m, rows} record. */
VK_API void U_maknt1(NetRec* net, WeightedPointRec** rows, int32_t n, int32_t m);
VK_API void U_maksvl(ValueNetRec* values, double** rows, int32_t n, int32_t m);

VK_EXTERN_C_END

#endif
