/* The least-squares plane of a point cloud as a bounded bilinear patch (N_fitpln). */
#ifndef VK_NURBS_CONSTRUCT_PLANE_FIT_H
#define VK_NURBS_CONSTRUCT_PLANE_FIT_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* The plane of least squared distances of Q[0 .. n] (centroid and the normal of the smallest
 * eigenvalue of the scatter matrix), bounded by the smallest-area rectangle in it that holds the
 * perpendicular projections of all points (no margin; tol times the best grid area is the angle
 * tolerance of the rectangle search), as the degree 1 x 1 patch of N_cmsbil in out. *mean and
 * *largest receive the mean and largest distance of the points from the plane as soon as the plane
 * is found. Fewer than three points (n <= 1) are ERR_INPUT "N_FITPLN"; an in-plane axis that
 * cannot be normalised ERR_DEGENERATE "G_VECNIP"; failures of the plane fit, rectangle search,
 * matrix inversion and patch are passed on. Scratch lives on a local stack record. */
VK_API int16_t N_fitpln(const PointRec* Q, int32_t n, double tol, SurfaceRec* out, double* mean,
                        double* largest, MemStackRec* stack);

VK_EXTERN_C_END

#endif
