/* Internals of the matrix records: row widths, usability and element access by storage type.
 * C++ only. */
#ifndef VK_NURBS_CORE_MATRIX_INTERNAL_H
#define VK_NURBS_CORE_MATRIX_INTERNAL_H

#include "nurbs/core/matrix.h"

namespace vk::nurbs {

// Doubles a row of the given storage needs: the column count for the dense types, the band
// positions 2 * (band / 2) + 1 for a band (2 for band 1, as allocated); 0 for an unknown type or
// a band below 1.
int32_t MatrixRowWidth(int32_t type, int32_t lastCol, int32_t band);

// True when the record has rows to read: last indices not negative, rows present, a known type
// and, for a band, a band of at least 1. Routines refuse anything else with ERR_INPUT.
bool MatrixUsable(const MatrixRec& A);

// Element (i, j) of a band matrix; the caller keeps |i - j| <= band / 2.
inline double& BandElement(const MatrixRec& A, int32_t i, int32_t j) {
    return A.rows[i][j - i + A.band / 2];
}

// Element (i, j) as the storage type defines it: 0 outside a triangle or band.
double MatrixElement(const MatrixRec& A, int32_t i, int32_t j);

}  // namespace vk::nurbs

#endif
