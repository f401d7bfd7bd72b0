/* Matrix records of the NURBS routine library: their life cycle (empty, allocate, check or
 * allocate, redefine, take apart), the capacity check, matrix products and transposes, matrix
 * times point arrays, and the projective maps of single points by a 4 x 4 matrix record.
 *
 * Storage types: MAT_FULL keeps element (i, j) at rows[i][j]; MAT_LOWER and MAT_UPPER are stored
 * the same way and only their triangle (j <= i, j >= i) is meaningful; MAT_BAND is square and keeps
 * element (i, j) with |i - j| <= h, h = band / 2, at rows[i][j - i + h]. A record's storage
 * belongs to the stack record it was allocated on; copying a record shares the storage. */
#ifndef VK_NURBS_CORE_MATRIX_H
#define VK_NURBS_CORE_MATRIX_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Empties A: last indices -1, rows null, band 0; the type is kept. */
VK_API void M_inirma(MatrixRec* A);
/* Fills all five fields of A; the storage is the caller's. */
VK_API void M_makrma(MatrixRec* A, int32_t lastRow, int32_t lastCol, double** rows, int32_t type,
                     int32_t band);
/* Allocates storage for the given shape on stack and fills A: lastRow + 1 rows of lastCol + 1
 * doubles, or of 2 * (band / 2) + 1 doubles for MAT_BAND (2 when band is 1). Returns 0; 1 with
 * ERR_MEMORY from the allocator, or with ERR_INPUT "M_GETRMA" for negative sizes, an unknown type
 * or a band width below 1 for MAT_BAND; A is untouched on failure. */
VK_API int16_t M_getrma(MatrixRec* A, int32_t lastRow, int32_t lastCol, int32_t type, int32_t band,
                        MemStackRec* stack);
/* Redefines sizes, type and band of A; the storage is kept unchanged. */
VK_API void M_rmadef(MatrixRec* A, int32_t lastRow, int32_t lastCol, int32_t type, int32_t band);
/* 1 when A is not made (a last index below 0, no rows, or band <= 0), else 0. */
VK_API int M_isrman(const MatrixRec* A);
/* Makes A usable as an output of the given shape: allocates it on stack when it is not made,
 * otherwise checks its capacity and redefines it. Returns 0; 1 with ERR_STORAGE under name when
 * A is made but has fewer rows or columns than asked, or rows narrower than the requested storage
 * needs (a band record asked for a full matrix or a wider band); 1 when allocation fails. */
VK_API int16_t M_rmachk(MatrixRec* A, int32_t lastRow, int32_t lastCol, int32_t type, int32_t band,
                        const char* name, MemStackRec* stack);
/* 0 when A's present last indices are each at least lastRow and lastCol (its storage type and
 * band kept); otherwise ERR_STORAGE under name and 1. */
VK_API int16_t E_rmasto(const MatrixRec* A, int32_t lastRow, int32_t lastCol, const char* name);
/* Takes A apart into its five fields. */
VK_API void M_rmabre(const MatrixRec* A, int32_t* lastRow, int32_t* lastCol, double*** rows,
                     int32_t* type, int32_t* band);
/* The two last indices of A. */
VK_API void M_rmaind(const MatrixRec* A, int32_t* lastRow, int32_t* lastCol);
/* The row table of A, written to rows and returned. */
VK_API double** M_rmarmp(const MatrixRec* A, double*** rows);

/* C = A * B for full and triangular operands (C lower when both are lower, upper when both are
 * upper, else full; the other triangle of a triangular C is not written). C must differ from A
 * and B. Returns 0; 1 with ERR_INDEX "M_RMAMUL" when A's columns differ from B's rows, ERR_INPUT
 * "M_RMAMUL" for a band or unusable operand, or the failure of M_rmachk on C. */
VK_API int16_t M_rmamul(const MatrixRec* A, const MatrixRec* B, MatrixRec* C, MemStackRec* stack);
/* T = transpose of A (lower and upper swap, band stays band). T may be A: a square triangular
 * matrix is mirrored in its own storage, any other gets new storage on stack. unused is accepted
 * and ignored. Returns 0; 1 with ERR_INPUT "M_RMATRP" for an unusable A, ERR_STORAGE "M_RMATRP"
 * for a too small T, or ERR_MEMORY. */
VK_API int16_t M_rmatrp(MatrixRec* A, MatrixRec* T, void* unused, MemStackRec* stack);
/* out[i] = sum over j of A(i, j) * in[j], i = 0 .. lastRow; out must not overlap in. An unknown
 * storage type writes nothing. Returns 0. */
VK_API int16_t M_rmapoi(const MatrixRec* A, const PointRec* in, PointRec* out);
/* The same for control points; markers follow the accumulation rule of A_updcpt. */
VK_API int16_t M_rmacpt(const MatrixRec* A, const WeightedPointRec* in, WeightedPointRec* out);
/* Projective image of the control point P under the 4 x 4 matrix M: P is made Euclidean,
 * transformed and re-weighted; a planar point skips the third row and column and stays planar,
 * a non-rational point stays non-rational. */
VK_API void A_tracpt(WeightedPointRec P, const MatrixRec* M, WeightedPointRec* out);
/* Projective image of the point E under the 4 x 4 matrix M. */
VK_API void A_trapoi(PointRec E, const MatrixRec* M, PointRec* out);

VK_EXTERN_C_END

#endif
