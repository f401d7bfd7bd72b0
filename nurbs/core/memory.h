/* Memory stacks of the NURBS routine library: opening and closing a stack record, the block
 * allocators (single, multi-block and composite) and the killers that free single blocks early.
 *
 * Sizes are last indices: a request for n gives n + 1 elements. Every allocator returns the new
 * storage, or null after recording an error under its own upper-case name (for example
 * "S_GETR1D"): ERR_MEMORY when the heap refuses or the size does not fit in memory, ERR_INPUT
 * for a last index below 0. Element arrays and shells come back uninitialised. */
#ifndef VK_NURBS_CORE_MEMORY_H
#define VK_NURBS_CORE_MEMORY_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Empties a stack record that holds no blocks; returns 0. */
VK_API int16_t N_inurbs(MemStackRec* stack);
/* Frees every block of the record, list 0 first, newest block first within a list. */
VK_API void N_enurbs(MemStackRec* stack);

/* Single blocks. */
VK_API int16_t* S_getf1d(int32_t n, MemStackRec* stack);
VK_API int32_t* S_geti1d(int32_t n, MemStackRec* stack);
VK_API double* S_getr1d(int32_t n, MemStackRec* stack);
VK_API PointRec* S_getp1d(int32_t n, MemStackRec* stack);
VK_API WeightedPointRec* S_getc1d(int32_t n, MemStackRec* stack);
VK_API CurveRec* S_getcus(MemStackRec* stack);
VK_API CurveRec** S_getcua(int32_t n, MemStackRec* stack);
VK_API SurfaceRec* S_getsus(MemStackRec* stack);
VK_API SurfaceRec** S_getsua(int32_t n, MemStackRec* stack);
VK_API PolygonRec* S_getpos(MemStackRec* stack);
VK_API NetRec* S_getnes(MemStackRec* stack);
VK_API KnotVectorRec* S_getkns(MemStackRec* stack);
VK_API KnotVectorRec** S_getkpa(int32_t n, MemStackRec* stack);
VK_API ValueListRec* S_getcvl(MemStackRec* stack);
VK_API ValueNetRec* S_getsvl(MemStackRec* stack);
VK_API CurveFuncRec* S_getcfs(MemStackRec* stack);

/* Contiguous multi-dimensional arrays, returned as their top pointer block; nothing is linked
 * into the record when any request fails. */
VK_API int32_t** S_geti2d(int32_t n, int32_t m, MemStackRec* stack);
VK_API double** S_getr2d(int32_t n, int32_t m, MemStackRec* stack);
VK_API PointRec** S_getp2d(int32_t n, int32_t m, MemStackRec* stack);
VK_API WeightedPointRec** S_getc2d(int32_t n, int32_t m, MemStackRec* stack);
VK_API double*** S_getr3d(int32_t a, int32_t b, int32_t c, MemStackRec* stack);
VK_API double**** S_getr4d(int32_t a, int32_t b, int32_t c, int32_t d, MemStackRec* stack);

/* Composite records; on failure the pieces already obtained stay on the record and the error
 * names the allocator that failed. */
VK_API PolygonRec* S_getpol(int32_t n, MemStackRec* stack);
VK_API KnotVectorRec* S_getknt(int32_t m, MemStackRec* stack);
VK_API ValueListRec* S_getcvs(int32_t n, MemStackRec* stack);
VK_API NetRec* S_getnet(int32_t n, int32_t m, MemStackRec* stack);
VK_API ValueNetRec* S_getsvs(int32_t n, int32_t m, MemStackRec* stack);
VK_API CurveRec* S_getcur(int32_t n, int16_t p, int32_t m, MemStackRec* stack);
VK_API CurveFuncRec* S_getcfn(int32_t n, int16_t p, int32_t m, MemStackRec* stack);
/* count+1 pointers to new record shells, each emptied when init is 1 (left uninitialised
 * otherwise); the pointer array is linked first. */
VK_API CurveRec** S_getcu1(int32_t count, int16_t init, MemStackRec* stack);
VK_API SurfaceRec** S_getsu1(int32_t count, int16_t init, MemStackRec* stack);
/* count+1 pointers to complete curves (knot vectors) of the same sizes; the pointer array is
 * linked only after the last member, and freed again when a member cannot be made. */
VK_API CurveRec** S_getcu2(int32_t n, int16_t p, int32_t m, int32_t count, MemStackRec* stack);
VK_API KnotVectorRec** S_getkn2(int32_t m, int32_t count, MemStackRec* stack);

/* Killers of single blocks: a block not on its list (never allocated, already freed, of another
 * record) changes nothing. U_kilc2d frees a 2-D control-point array: its rows and, only when the
 * rows were on the record, its data block. */
VK_API void U_kilr1d(double* block, MemStackRec* stack);
VK_API void U_kilp1d(PointRec* block, MemStackRec* stack);
VK_API void U_kilc1d(WeightedPointRec* block, MemStackRec* stack);
VK_API void U_kilc2d(WeightedPointRec** rows, MemStackRec* stack);
VK_API void U_kilpol(PolygonRec* block, MemStackRec* stack);
VK_API void U_kilnet(NetRec* block, MemStackRec* stack);
VK_API void U_kilknt(KnotVectorRec* block, MemStackRec* stack);
VK_API void U_kilcvl(ValueListRec* block, MemStackRec* stack);

/* Killers of records: free the record's shells and arrays (polygon shell, points, knot shell,
 * knots; for surfaces net shell, net, then u and v knot vectors); the record itself is left as
 * it was. A null record or a record lacking one of its pointers frees nothing. */
VK_API void U_kilcur(CurveRec* curve, MemStackRec* stack);
VK_API void U_kilsur(SurfaceRec* surface, MemStackRec* stack);
VK_API void U_kilcfn(CurveFuncRec* function, MemStackRec* stack);

VK_EXTERN_C_END

#endif
