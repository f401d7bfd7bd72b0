// The square band systems of interpolation, one row per control point to be found, factored
// without pivoting and solved for all coordinates at once; the data parameters of interpolation;
// and the data points of either kind. Internal to the library.
#ifndef VK_NURBS_CONSTRUCT_INTERPOLATION_INTERNAL_H
#define VK_NURBS_CONSTRUCT_INTERPOLATION_INTERNAL_H

#include <stdint.h>

#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/records.h"
#include "nurbs/core/span_basis_internal.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace vk::nurbs {

// A zeroed (last + 1) x (last + 1) band matrix of odd width w: element (i, j) lives in row i at
// band column j - i + (w - 1) / 2.
class BandSystem {
public:
    // False when the storage cannot be had (the allocator's error stands).
    bool Allocate(int32_t last, int32_t width, MemStackRec* stack);
    // values[0..count-1] at the columns first .. first + count - 1 of row; false with ERR_INPUT
    // under name when any of them falls off the band.
    // Inline: it places every data row.
    bool PlaceRow(int32_t row, int32_t first, const double* values, int32_t count,
                  const char* name) {
        const int32_t width = 2 * half_ + 1;
        double* band = matrix_.rows[row];
        for (int32_t k = 0; k < count; ++k) {
            const int32_t column = first + k - row + half_;
            if (column >= 0 && column < width) {
                band[column] = values[k];
            } else if (values[k] != 0.0) {
                // A zero needs no place in the matrix: only the entries that carry a value must
                // lie on the band (a degree-1 row at its knot has one off the band of width 1).
                E_seterr(ERR_INPUT, name);
                return false;
            }
        }
        return true;
    }
    // The row of an end point: 1 on the diagonal.
    void PlaceUnitRow(int32_t row);
    // The row of a first difference P[column + 1] - P[column]; the caller keeps both columns
    // on the band.
    void PlaceDifferenceRow(int32_t row, int32_t column);
    // Rows first .. first + count - 1: the basis functions of degree p at t[0..count-1], placed at
    // the columns of their spans; basis is scratch of p + 1 doubles. Ascending parameters find
    // their spans fastest.
    bool PlaceDataRows(int32_t first, const KnotVectorRec* knots, int16_t p, const double* t,
                       int32_t count, double* basis, const char* name);
    // Factors the matrix in place; false with the error of the factorisation (ERR_DIVISION for a
    // pivot below 1e-9).
    bool Factor();
    // Solves the factored system for the right sides of the kind (FORBAC_POINTS or
    // FORBAC_CONTROL_POINTS) into out; false with the solver's error.
    bool SolveFactored(const void* rhs, int16_t kind, WeightedPointRec* out, MemStackRec* stack);
    // Factor, then SolveFactored.
    bool Solve(const void* rhs, int16_t kind, WeightedPointRec* out, MemStackRec* stack);

private:
    MatrixRec matrix_{};
    int32_t half_ = 0;
};

// t[0..n] := the parameters of Q[0..n] by the method, computed over zeros so that coincident data
// always meets the same values. Data whose parameters leave every interior entry at 0 (all points
// but the last coincide: no system can tell the rows apart) fails with ERR_DIVISION under name;
// the failures of the parameter routine are passed on.
bool DataParameters(const PointRec* Q, int32_t n, int16_t method, double* t, const char* name);

// Copies the knots of from into the knot array of to (whose last index is already set).
void CopyKnots(const KnotVectorRec* from, KnotVectorRec* to);

// The two kinds of data points.
inline bool KnownKind(int16_t kind) {
    return kind == 1 || kind == 2;
}

// Point i of a data array of the kind (PointRec made non-rational, or WeightedPointRec as
// stored); the caller keeps the kind to the two that exist.
WeightedPointRec DataPoint(const void* points, int16_t kind, int32_t i);

// The non-zero basis functions of degree p at u on the right side and their span, as N_kntalb
// gives them (the same values, and its failures), for P as in BasisOfDegree (0 serves every
// degree, each by its own path). *span holds the span of the previous parameter of an ascending run
// (below p for none): the span of u is looked for from there first, since data rows step through
// the knots a span or two at a time.
template <int P>
inline bool BasisAfter(const KnotVectorRec* knots, int16_t p, double u, double* basis,
                       int32_t* span) {
    // Spans a parameter may lie ahead of the previous one before the general search takes over.
    constexpr int kSteps = 4;
    const int32_t previous = *span;
    if (p <= kMaxBasisDegree && previous >= p && KnotsHaveSpans(knots, p)) {
        const double* U = knots->knots;
        const int32_t last = knots->last - p - 1;
        // Parameters outside the knots and the domain's ends keep the basis routine's rules.
        if (previous <= last && U[previous] <= u && u > U[p] && u < U[last + 1]) {
            int32_t s = previous;
            for (int steps = 0; steps < kSteps && s < last && U[s + 1] <= u; ++steps) {
                ++s;
            }
            if (u < U[s + 1]) {
                if constexpr (P > 0) {
                    BasisOfDegree<P>(U, s, p, u, basis);
                } else {
                    NonZeroBasis(U, s, p, u, basis);
                }
                *span = s;
                return true;
            }
        }
    }
    return N_kntalb(knots, p, u, SPAN_RIGHT, basis, span) == 0;
}

// Arithmetic on data of either kind, so that one template serves both: PointRec in three
// dimensions, WeightedPointRec by the marker rules of the weighted-point routines.
inline PointRec Scaled(double s, const PointRec& v) {
    PointRec out;
    A_scapoi(s, v, &out);
    return out;
}
inline WeightedPointRec Scaled(double s, const WeightedPointRec& v) {
    WeightedPointRec out;
    A_scacpt(s, v, &out);
    return out;
}
// *acc += s v.
inline void Accumulate(double s, const PointRec& v, PointRec* acc) {
    A_updpoi(s, v, acc);
}
inline void Accumulate(double s, const WeightedPointRec& v, WeightedPointRec* acc) {
    A_updcpt(s, v, acc);
}
inline PointRec Difference(const PointRec& a, const PointRec& b) {
    PointRec out;
    G_vecdif(a, b, &out);
    return out;
}
inline WeightedPointRec Difference(const WeightedPointRec& a, const WeightedPointRec& b) {
    WeightedPointRec out;
    A_difcpt(a, b, &out);
    return out;
}
// The start of a sum: all coordinates 0, no marker (a marked term sets its marker).
template <class Point>
Point Zero() {
    return Point{};
}

// A last index computed from 32-bit sizes that still fits their range.
constexpr bool LastIndexFits(int64_t last) {
    return last >= 0 && last <= INT32_MAX;
}

}  // namespace vk::nurbs

#endif
