/* Internals of the minimum-area rectangle: its objective and the process-wide points it reads.
 * C++ only. */
#ifndef VK_NURBS_CORE_BOX_FIT_INTERNAL_H
#define VK_NURBS_CORE_BOX_FIT_INTERNAL_H

#include "nurbs/core/box_fit.h"

// Area of the axis-aligned box of the points of the running G_poirct call rotated by angle
// degrees: its objective, handed to M_minfun. Outside a call there are no points and the area is 0.
extern "C" double G_poirct_area(double angle);

namespace vk::nurbs {

// The points G_poirct works on, shared with its objective G_poirct_area. Set at the start of
// every call and emptied (last -1, no arrays) when the call returns, so the objective never
// reads storage the call has released.
struct MinAreaRectangleState {
    const double* x;
    const double* y;
    int32_t last;
};

// The process-wide instance (G_poirct and G_poirct_area are not reentrant).
MinAreaRectangleState& MinAreaRectangle();

}  // namespace vk::nurbs

#endif
