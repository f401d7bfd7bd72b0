/* Extents of point sets: the axis-aligned box of a point list or point net and its diagonal, the
 * least-squares plane of a point cloud with the mean and largest distance of the points from it,
 * and the smallest-area rectangle enclosing points in the xy-plane.
 *
 * n is the last point index (count - 1) throughout. */
#ifndef VK_NURBS_CORE_BOX_FIT_H
#define VK_NURBS_CORE_BOX_FIT_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Box of points 0 .. last of the list. Returns 0; a list without points (last below 0 or no
 * array) fails with ERR_INPUT "G_POLBOX" and leaves box unwritten. */
VK_API int16_t G_polbox(PointListRec list, BoxRec* box);
/* Box of all points rows[i][j] of the net. Returns 0; a net without points fails with ERR_INPUT
 * "G_NETBOX" and leaves box unwritten. */
VK_API int16_t G_netbox(PointNetRec net, BoxRec* box);
/* d := distance from (xmin, ymin, zmin) to (xmax, ymax, zmax); returns d. */
VK_API double G_boxdia(BoxRec box, double* d);
/* d := diagonal of the box of points 0 .. n; returns d. For n below 0 d is unwritten, 0 is
 * returned and ERR_INPUT "G_POLBOX" recorded. */
VK_API double G_po1ext(const PointRec* points, int32_t n, double* d);
/* Least-squares plane of points 0 .. n: centroid, unit normal (eigenvector of the smallest
 * eigenvalue of the scatter matrix, sign as it comes), mean and largest distance of the points
 * from the plane. Fails with ERR_DIVISION "G_LSQDPL" without points, or with the error of the
 * matrix, eigenvalue or distance routine. */
VK_API int16_t G_lsqdpl(const PointRec* points, int32_t n, PointRec* centroid, PointRec* normal,
                        double* meanDistance, double* largestDistance);
/* Smallest-area rectangle around points 0 .. n in the xy-plane (z ignored): corners c1 .. c4 in
 * order around it (z 0), c1 to c2 along (cos a, -sin a) for the returned angle a in degrees. The
 * rotations turn about the centroid (keepOrigin 0) or the origin (any other value); tolFactor
 * times the smallest grid area is the angle tolerance of the refinement. Fails with ERR_DIVISION
 * "G_POIRCT" without points, or with an allocator's error. */
VK_API int16_t G_poirct(const PointRec* points, int32_t n, int16_t keepOrigin, double tolFactor,
                        PointRec* c1, PointRec* c2, PointRec* c3, PointRec* c4, double* angle);

VK_EXTERN_C_END

#endif
