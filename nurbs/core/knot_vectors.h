/* Knot vector utilities: merging several knot vectors into their union (with snapping or with a
 * caller's tolerance), the knots two vectors of one degree lack of each other, interior knots
 * repeated, linear rescaling onto an interval, and Greville abscissae.
 *
 * Knot vectors are clamped and non-decreasing, of degree p: U[0..m] with p + 1 equal knots at each
 * end and m >= 2p + 1. A knot list with no knots has last index -1. Runs of repeated knots are
 * recognised by exact equality unless a routine says otherwise.
 *
 * The merges and N_kntkvm change their input vectors (snapped, averaged or rescaled knots);
 * callers rely on that. On failure of a merge the inputs may already have been changed up to the
 * failing pass. */
#ifndef VK_NURBS_CORE_KNOT_VECTORS_H
#define VK_NURBS_CORE_KNOT_VECTORS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* For vectors[0..n], *lists := n + 1 knot lists (allocated together on stack) such that inserting
 * lists[k] into vectors[k] makes every vector the union: each distinct knot with the largest
 * multiplicity found among the vectors. Knots within 1e-8 of the smallest current knot count as
 * that knot and are set to it in the input vectors. End knots cluster only with end knots: the
 * first (last) run of every vector together, interior knots among themselves. Fails with
 * ERR_INPUT under "N_KNTMER" for a missing or empty vector, n below 0, vectors that do not share
 * their end values (one runs out of knots before the others), or a cluster that would take an
 * end run and an interior knot together (no lists could then make one knot vector); such a set
 * is refused before any vector is changed. ERR_MEMORY from the allocators. *lists is written on
 * success only. */
VK_API int16_t N_kntmer(KnotVectorRec** vectors, int32_t n, KnotVectorRec*** lists,
                        MemStackRec* stack);
/* As N_kntmer, with the caller's tolerance: the vectors whose current knot lies within tol of the
 * smallest one form a cluster, whose value is the mean of their current knots (one per vector);
 * their runs of equal knots are replaced by the mean in the input vectors. Errors under
 * "N_KNTMRT" as those of N_kntmer (also for a tolerance that admits no knot, such as tol <= 0). */
VK_API int16_t N_kntmrt(KnotVectorRec** vectors, int32_t n, double tol, KnotVectorRec*** lists,
                        MemStackRec* stack);
/* L1 := the interior knots U2 has and U1 lacks, L2 := those U1 has and U2 lacks (with the missing
 * multiplicities), knots within 1e-12 counting as equal. When the ends of the two vectors differ
 * by more than 1e-12, the one with the smaller range (U1 when equal) is first rescaled in place
 * onto the other's range. The lists must have room; their previous contents are ignored. A
 * missing record, p below 0 or a vector too short for degree p gives two empty lists (when they
 * are there) and ERR_INPUT under "N_KNTKVM". */
VK_API void N_kntkvm(KnotVectorRec* U1, KnotVectorRec* U2, int16_t p, KnotVectorRec* L1,
                     KnotVectorRec* L2);
/* list := every distinct interior knot b times, in order (the list must have room). Fails with
 * ERR_KNOTS under "N_KNTIML" when an interior knot's multiplicity plus b exceeds p (the list then
 * holds what was filled, its last index unchanged); ERR_INPUT for a missing record, p below 0 or
 * a vector too short for degree p. */
VK_API int16_t N_kntiml(const KnotVectorRec* knots, int16_t p, int32_t b, KnotVectorRec* list);
/* Maps the knots linearly onto [interval->start, interval->end], setting the end runs exactly;
 * nothing changes when the ends already match exactly. Leaves the knots unchanged and records
 * ERR_INPUT under "N_KNTSCA" for a missing record, p below 0 or a vector too short for degree p,
 * and ERR_DIVISION when the floating-operation guard refuses the scale (a vector of zero
 * range). */
VK_API void N_kntsca(KnotVectorRec* knots, int16_t p, const IntervalRec* interval);
/* g[0..n], n = m - p - 1: the Greville abscissae, g[i] = (U[i+1] + ... + U[i+p]) / p, with
 * g[0] = U[0] and g[n] = U[m]. Writes nothing and records ERR_DEGREE under "N_KNTAND" for p = 0,
 * ERR_INPUT for a missing record or array, p below 0 or a vector too short for degree p. */
VK_API void N_kntand(const KnotVectorRec* knots, int16_t p, double* g);

VK_EXTERN_C_END

#endif
