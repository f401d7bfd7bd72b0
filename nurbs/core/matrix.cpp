// Matrix records: life cycle, capacity check, products, transposes and point maps.
#include "nurbs/core/matrix.h"
#include "nurbs/core/matrix_internal.h"

#include <algorithm>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/weighted_point.h"

namespace vk::nurbs {

// Number of doubles that one row occupies, with 0 for a type or band that has no storage layout.
// Triangles are stored at full width, which lets M_rmatrp mirror a square one in place. A band of
// 4 has half width 2 and so takes 5 places, the same as a band of 5.
int32_t MatrixRowWidth(int32_t type, int32_t lastCol, int32_t band) {
    switch (type) {
        case MAT_FULL:
        case MAT_LOWER:
        case MAT_UPPER:
            return lastCol + 1;
        case MAT_BAND:
            if (band < 1) {
                return 0;
            }
            // A width of 1 keeps two places per row; any other width gets the odd number of
            // places its half width needs, so an even width cannot overrun its rows.
            return band == 1 ? 2 : 2 * (band / 2) + 1;
        default:
            return 0;
    }
}

// Tests whether the elements can be read. Unlike M_isrman it also checks the type, and it asks for
// a positive band only where the type is MAT_BAND.
bool MatrixUsable(const MatrixRec& A) {
    return A.lastRow >= 0 && A.lastCol >= 0 && A.rows != nullptr &&
           MatrixRowWidth(A.type, A.lastCol, A.band) > 0;
}

// Gives the mathematical element whatever the storage, with 0 for places outside a triangle or
// band, whose memory may hold leftovers. The indices themselves are not tested against lastRow and
// lastCol.
double MatrixElement(const MatrixRec& A, int32_t i, int32_t j) {
    switch (A.type) {
        case MAT_FULL:
            return A.rows[i][j];
        case MAT_LOWER:
            return j <= i ? A.rows[i][j] : 0.0;
        case MAT_UPPER:
            return j >= i ? A.rows[i][j] : 0.0;
        case MAT_BAND: {
            const int32_t h = A.band / 2;
            // With band 3 the half width h is 1: element (2,3) is read from storage, while (2,4)
            // lies outside the band and is 0.
            return (j - i <= h && i - j <= h) ? BandElement(A, i, j) : 0.0;
        }
        default:
            return 0.0;
    }
}

namespace {

int32_t TransposedType(int32_t type) {
    switch (type) {
        case MAT_LOWER:
            return MAT_UPPER;
        case MAT_UPPER:
            return MAT_LOWER;
        case MAT_BAND:
            return MAT_BAND;
        default:
            return MAT_FULL;
    }
}

// The capacity test of an output record for a requested shape: rows and columns as recorded,
// and the storage width a row of the requested type needs against what the present shape holds.
int16_t MatrixFits(const MatrixRec& A, int32_t lastRow, int32_t lastCol, int32_t type, int32_t band,
                   const char* name) {
    // Capacity is judged from the shape now recorded, not from the size first allocated. A 10 x 10
    // band record of band 3 holds 3 places per row and is refused for a full 10 x 10 result, while
    // a full 10 x 10 record is accepted for that band.
    const int32_t present = MatrixRowWidth(A.type, A.lastCol, A.band);
    const int32_t wanted = MatrixRowWidth(type, lastCol, band);
    if (A.lastRow < lastRow || A.lastCol < lastCol || wanted > present) {
        E_seterr(ERR_STORAGE, name);
        return 1;
    }
    return 0;
}

// Copies the transpose of src into dst, which has the transposed shape and separate storage.
void CopyTransposed(const MatrixRec& src, const MatrixRec& dst) {
    // Only the stored part of a triangle or band is copied, so the places of dst outside it keep
    // what they held.
    switch (src.type) {
        case MAT_LOWER:
            // Here i runs over the rows of dst, which are the columns of src. Starting j at i
            // visits the lower triangle of src and stays within bounds when src is not square.
            for (int32_t i = 0; i <= src.lastCol; ++i) {
                for (int32_t j = i; j <= src.lastRow; ++j) {
                    dst.rows[i][j] = src.rows[j][i];
                }
            }
            break;
        case MAT_UPPER:
            for (int32_t i = 0; i <= src.lastRow; ++i) {
                for (int32_t j = i; j <= src.lastCol; ++j) {
                    dst.rows[j][i] = src.rows[i][j];
                }
            }
            break;
        case MAT_BAND: {
            // Element (i, k) sits in row i at place k - i + h, so its transpose sits in row k at
            // place i - k + h, mirrored about the diagonal's place h. With band 3, element (2,3)
            // moves from rows[2][2] to rows[3][0].
            const int32_t h = src.band / 2;
            for (int32_t i = 0; i <= src.lastRow; ++i) {
                // Columns end at lastCol: the transpose has lastCol + 1 rows, so a band record
                // that is not square must not be written past them.
                const int32_t last = std::min(src.lastCol, i + h);
                for (int32_t k = std::max(0, i - h); k <= last; ++k) {
                    dst.rows[k][i - k + h] = src.rows[i][k - i + h];
                }
            }
            break;
        }
        default:
            for (int32_t i = 0; i <= src.lastRow; ++i) {
                for (int32_t j = 0; j <= src.lastCol; ++j) {
                    dst.rows[j][i] = src.rows[i][j];
                }
            }
            break;
    }
}

// The range of k over which A(i, k) * B(k, j) can be non-zero, kept within A's columns
// (B's rows) also for triangular operands that are not square.
void ProductRange(int32_t typeA, int32_t typeB, int32_t i, int32_t j, int32_t K, int32_t* first,
                  int32_t* last) {
    // Each triangular operand narrows one end of the range. Lower times lower with i = 4 and j = 2
    // leaves k = 2 to 4; with i = 1 and j = 3 the range is 3 to 1, which is empty, and the sum
    // stays 0.
    int32_t lo = 0;
    int32_t hi = K;
    if (typeA == MAT_LOWER) {
        hi = std::min(hi, i);
    } else if (typeA == MAT_UPPER) {
        lo = std::max(lo, i);
    }
    if (typeB == MAT_LOWER) {
        lo = std::max(lo, j);
    } else if (typeB == MAT_UPPER) {
        hi = std::min(hi, j);
    }
    *first = lo;
    *last = hi;
}

}  // namespace
}  // namespace vk::nurbs

using vk::nurbs::BandElement;
using vk::nurbs::MatrixFits;
using vk::nurbs::MatrixRowWidth;
using vk::nurbs::MatrixUsable;

extern "C" {

// Sets the values that M_isrman reads as empty, so that M_rmachk will allocate. The type is left
// as it was, and storage the record pointed to is dropped without being released.
void M_inirma(MatrixRec* A) {
    A->lastRow = -1;
    A->lastCol = -1;
    A->rows = nullptr;
    A->band = 0;
}

// Takes over the caller's row pointers without copying or testing anything; the rows must match
// the given shape and outlive the record.
void M_makrma(MatrixRec* A, int32_t lastRow, int32_t lastCol, double** rows, int32_t type,
              int32_t band) {
    A->lastRow = lastRow;
    A->lastCol = lastCol;
    A->rows = rows;
    A->type = type;
    A->band = band;
}

// The elements belong to stack, so the record is valid only as long as that storage is. A is
// written only after the allocation succeeded, hence a failure leaves it as it was.
int16_t M_getrma(MatrixRec* A, int32_t lastRow, int32_t lastCol, int32_t type, int32_t band,
                 MemStackRec* stack) {
    const int32_t width = MatrixRowWidth(type, lastCol, band);
    if (lastRow < 0 || lastCol < 0 || width <= 0) {
        E_seterr(ERR_INPUT, "M_GETRMA");
        return 1;
    }
    // S_getr2d takes last indices rather than counts, which is why the width is passed less 1.
    double** rows = S_getr2d(lastRow, width - 1, stack);
    if (rows == nullptr) {
        return 1;
    }
    M_makrma(A, lastRow, lastCol, rows, type, band);
    return 0;
}

// Changes only the description: elements and row pointers stay. The caller must know that the new
// shape fits the storage, as M_rmachk does by calling MatrixFits first.
void M_rmadef(MatrixRec* A, int32_t lastRow, int32_t lastCol, int32_t type, int32_t band) {
    A->lastRow = lastRow;
    A->lastCol = lastCol;
    A->type = type;
    A->band = band;
}

// The result is 0 for a record with storage and 1 for an empty one. A positive band is required
// for every type, so full and triangular records need one too.
int M_isrman(const MatrixRec* A) {
    const bool made = A->lastRow >= 0 && A->lastCol >= 0 && A->rows != nullptr && A->band > 0;
    return made ? 0 : 1;
}

// Prepares an output record: an empty one gets storage from stack, and one with storage is reused
// if the shape fits. Elements are not cleared in the reused case, so the caller must write the
// ones it needs.
int16_t M_rmachk(MatrixRec* A, int32_t lastRow, int32_t lastCol, int32_t type, int32_t band,
                 const char* name, MemStackRec* stack) {
    if (M_isrman(A) != 0) {
        return M_getrma(A, lastRow, lastCol, type, band, stack);
    }
    if (MatrixFits(*A, lastRow, lastCol, type, band, name) != 0) {
        return 1;
    }
    // The recorded shape is also the capacity for later calls. A 10 x 10 record reused as 4 x 4 is
    // from then on refused for 6 x 6.
    M_rmadef(A, lastRow, lastCol, type, band);
    return 0;
}

// Passes the record's own type and band, so the outcome rests on the row and column limits alone.
// Nothing in the record changes.
int16_t E_rmasto(const MatrixRec* A, int32_t lastRow, int32_t lastCol, const char* name) {
    return MatrixFits(*A, lastRow, lastCol, A->type, A->band, name);
}

void M_rmabre(const MatrixRec* A, int32_t* lastRow, int32_t* lastCol, double*** rows, int32_t* type,
              int32_t* band) {
    *lastRow = A->lastRow;
    *lastCol = A->lastCol;
    *rows = A->rows;
    *type = A->type;
    *band = A->band;
}

void M_rmaind(const MatrixRec* A, int32_t* lastRow, int32_t* lastCol) {
    *lastRow = A->lastRow;
    *lastCol = A->lastCol;
}

double** M_rmarmp(const MatrixRec* A, double*** rows) {
    *rows = A->rows;
    return A->rows;
}

// Row by column product that skips the zero halves of triangular operands. All tests on A and B
// come before C is touched.
int16_t M_rmamul(const MatrixRec* A, const MatrixRec* B, MatrixRec* C, MemStackRec* stack) {
    if (A->lastCol != B->lastRow) {
        E_seterr(ERR_INDEX, "M_RMAMUL");
        return 1;
    }
    // The sums read A and B while C is written, so C must be a record of its own.
    const bool shared =
        C == A || C == B || (C->rows != nullptr && (C->rows == A->rows || C->rows == B->rows));
    // Band operands are refused because the loop below reads rows[i][k] and rows[k][j] by plain
    // column index, whereas a band row is stored shifted.
    if (A->type == MAT_BAND || B->type == MAT_BAND || !MatrixUsable(*A) || !MatrixUsable(*B) ||
        shared) {
        E_seterr(ERR_INPUT, "M_RMAMUL");
        return 1;
    }
    int32_t type = MAT_FULL;
    // Two triangles of the same kind give a product of that kind, so only that half is computed;
    // mixed kinds, or a triangle with a full matrix, can fill the whole result.
    if (A->type == MAT_LOWER && B->type == MAT_LOWER) {
        type = MAT_LOWER;
    } else if (A->type == MAT_UPPER && B->type == MAT_UPPER) {
        type = MAT_UPPER;
    }
    const int32_t lastRow = A->lastRow;
    const int32_t lastCol = B->lastCol;
    if (M_rmachk(C, lastRow, lastCol, type, A->lastRow, "M_RMAMUL", stack) != 0) {
        return 1;
    }
    const int32_t K = A->lastCol;
    for (int32_t i = 0; i <= lastRow; ++i) {
        int32_t firstCol = 0;
        int32_t endCol = lastCol;
        if (type == MAT_LOWER) {
            // The limit lastCol matters when C has more rows than columns, where i runs past the
            // last column. In the upper case such rows have firstCol beyond endCol and are
            // skipped.
            endCol = std::min(i, lastCol);
        } else if (type == MAT_UPPER) {
            firstCol = i;
        }
        for (int32_t j = firstCol; j <= endCol; ++j) {
            int32_t first = 0;
            int32_t last = 0;
            vk::nurbs::ProductRange(A->type, B->type, i, j, K, &first, &last);
            double sum = 0.0;
            for (int32_t k = first; k <= last; ++k) {
                sum += A->rows[i][k] * B->rows[k][j];
            }
            C->rows[i][j] = sum;
        }
    }
    return 0;
}

// T may be A itself, which replaces the matrix by its transpose. The third argument is not used.
int16_t M_rmatrp(MatrixRec* A, MatrixRec* T, void* /*unused*/, MemStackRec* stack) {
    if (!MatrixUsable(*A)) {
        E_seterr(ERR_INPUT, "M_RMATRP");
        return 1;
    }
    const int32_t type = vk::nurbs::TransposedType(A->type);
    // This copies the record but not the elements: it keeps the old shape and row pointers at hand
    // for the copy into new storage.
    const MatrixRec source = *A;
    if (T == A) {
        const bool triangular = A->type == MAT_LOWER || A->type == MAT_UPPER;
        if (triangular && A->lastRow == A->lastCol) {
            // A square triangle is mirrored inside its own storage.
            for (int32_t i = 0; i <= A->lastRow; ++i) {
                // Starting at i + 1 visits each pair across the diagonal once and leaves the
                // diagonal alone. The old half keeps its values, which the new type makes
                // irrelevant to readers such as MatrixElement.
                for (int32_t j = i + 1; j <= A->lastCol; ++j) {
                    if (A->type == MAT_LOWER) {
                        A->rows[i][j] = A->rows[j][i];
                    } else {
                        A->rows[j][i] = A->rows[i][j];
                    }
                }
            }
            // The type changes only after the loop, since the loop reads it to choose the
            // direction of the copy.
            A->type = type;
            return 0;
        }
        // Full, band and non-square triangular matrices go through new storage on stack. A then
        // points to it, so it must not outlive that stack's storage; the former rows are not
        // released here.
        MatrixRec fresh;
        if (M_getrma(&fresh, source.lastCol, source.lastRow, type, source.band, stack) != 0) {
            return 1;
        }
        vk::nurbs::CopyTransposed(source, fresh);
        *A = fresh;
        return 0;
    }
    // T needs the swapped limits: a matrix with lastRow 2 and lastCol 4 asks for lastRow 4 and
    // lastCol 2.
    if (M_rmachk(T, source.lastCol, source.lastRow, type, source.band, "M_RMATRP", stack) != 0) {
        return 1;
    }
    vk::nurbs::CopyTransposed(source, *T);
    return 0;
}

// Each output point is the sum of the input points weighted by one row of A. out[i] is stored
// before later rows read in, so the arrays must be separate unless A is upper triangular, where
// later rows no longer need in[i]. An unusable A leaves out untouched and returns 0.
int16_t M_rmapoi(const MatrixRec* A, const PointRec* in, PointRec* out) {
    if (!MatrixUsable(*A)) {
        return 0;
    }
    const int32_t h = A->band / 2;
    for (int32_t i = 0; i <= A->lastRow; ++i) {
        PointRec acc = {0.0, 0.0, 0.0};
        switch (A->type) {
            case MAT_BAND: {
                // in holds lastCol + 1 points, also for a band record that is not square.
                const int32_t last = std::min(A->lastCol, i + h);
                for (int32_t j = std::max(0, i - h); j <= last; ++j) {
                    A_updpoi(BandElement(*A, i, j), in[j], &acc);
                }
                break;
            }
            default: {
                // A triangular row takes only its stored half, so leftovers in the other half have
                // no influence. An upper row with i beyond lastCol sums nothing and gives (0,0,0).
                const int32_t first = A->type == MAT_UPPER ? i : 0;
                const int32_t last = A->type == MAT_LOWER ? std::min(i, A->lastCol) : A->lastCol;
                for (int32_t j = first; j <= last; ++j) {
                    A_updpoi(A->rows[i][j], in[j], &acc);
                }
                break;
            }
        }
        out[i] = acc;
    }
    return 0;
}

// Follows the same row ranges and the same rule about separate arrays as M_rmapoi, but leaves the
// summing of weights and markers to A_updcpt. A change to the ranges in one belongs in the other.
int16_t M_rmacpt(const MatrixRec* A, const WeightedPointRec* in, WeightedPointRec* out) {
    if (!MatrixUsable(*A)) {
        return 0;
    }
    const int32_t h = A->band / 2;
    for (int32_t i = 0; i <= A->lastRow; ++i) {
        WeightedPointRec acc = {0.0, 0.0, 0.0, 0.0};
        switch (A->type) {
            case MAT_BAND: {
                // in holds lastCol + 1 points, also for a band record that is not square.
                const int32_t last = std::min(A->lastCol, i + h);
                for (int32_t j = std::max(0, i - h); j <= last; ++j) {
                    A_updcpt(BandElement(*A, i, j), in[j], &acc);
                }
                break;
            }
            default: {
                const int32_t first = A->type == MAT_UPPER ? i : 0;
                const int32_t last = A->type == MAT_LOWER ? std::min(i, A->lastCol) : A->lastCol;
                for (int32_t j = first; j <= last; ++j) {
                    A_updcpt(A->rows[i][j], in[j], &acc);
                }
                break;
            }
        }
        out[i] = acc;
    }
    return 0;
}

}  // extern "C"

namespace {

// A 4 x 4 matrix record whose rows 0..3 and columns 0..3 can be read as rows[r][c].
bool ReadableAsFourByFour(const MatrixRec* M, const char* name) {
    // The null test has to come first, as the others read M. The width test turns away narrow
    // bands: a band of 3 has only 3 places per row, so column index 3 would lie outside it.
    if (M == nullptr || !MatrixUsable(*M) || M->lastRow < 3 || M->lastCol < 3 ||
        MatrixRowWidth(M->type, M->lastCol, M->band) < 4) {
        E_seterr(ERR_INPUT, name);
        return false;
    }
    return true;
}

// The image of (x, y, z, 1) under the rows of M, divided by its fourth coordinate.
PointRec ProjectSpatial(const MatrixRec* M, double x, double y, double z) {
    double* const* r = M->rows;
    // The common factor h is 1 for a matrix whose last row is 0, 0, 0, 1, such as those of
    // G_traort and G_tragnr; other last rows give a perspective division.
    const double h = 1.0 / (r[3][0] * x + r[3][1] * y + r[3][2] * z + r[3][3]);
    return PointRec{(r[0][0] * x + r[0][1] * y + r[0][2] * z + r[0][3]) * h,
                    (r[1][0] * x + r[1][1] * y + r[1][2] * z + r[1][3]) * h,
                    (r[2][0] * x + r[2][1] * y + r[2][2] * z + r[2][3]) * h};
}

}  // namespace

extern "C" {

// Maps the Euclidean point and then restores the weight. Example: weight 2 at Euclidean (2,3,0),
// moved by 1 in x, becomes (3,3,0) and is stored as (6,6,0) with weight 2. A matrix that cannot be
// read leaves out unwritten, and with no status returned the recorded error is the only sign.
void A_tracpt(WeightedPointRec P, const MatrixRec* M, WeightedPointRec* out) {
    if (!ReadableAsFourByFour(M, "A_TRACPT")) {
        return;
    }
    PointRec E;
    A_euclid(P, &E);
    PointRec T;
    const bool planar = P.z == PLANAR_MARK;
    if (planar) {
        // The third row and column never take part for a point of the plane z = 0.
        double* const* r = M->rows;
        const double h = 1.0 / (r[3][0] * E.x + r[3][1] * E.y + r[3][3]);
        T.x = (r[0][0] * E.x + r[0][1] * E.y + r[0][3]) * h;
        T.y = (r[1][0] * E.x + r[1][1] * E.y + r[1][3]) * h;
        T.z = PLANAR_MARK;
    } else {
        T = ProjectSpatial(M, E.x, E.y, E.z);
    }
    // The mark of a non-rational point is stored back as it is, without multiplying; a planar
    // marker in z is likewise kept free of the weight.
    if (P.w == NONRATIONAL_MARK) {
        *out = WeightedPointRec{T.x, T.y, T.z, NONRATIONAL_MARK};
    } else {
        *out = WeightedPointRec{P.w * T.x, P.w * T.y, planar ? PLANAR_MARK : P.w * T.z, P.w};
    }
}

void A_trapoi(PointRec E, const MatrixRec* M, PointRec* out) {
    if (!ReadableAsFourByFour(M, "A_TRAPOI")) {
        return;
    }
    *out = ProjectSpatial(M, E.x, E.y, E.z);
}

}  // extern "C"
