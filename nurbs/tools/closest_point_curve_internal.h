/* The process-wide iteration bound of point inversion on curves and surfaces. C++ only. */
#ifndef VK_NURBS_TOOLS_CLOSEST_POINT_CURVE_INTERNAL_H
#define VK_NURBS_TOOLS_CLOSEST_POINT_CURVE_INTERNAL_H

#include "nurbs/tools/closest_point_curve.h"

// Iteration bound of Newton point inversion on curves and surfaces, initially 50: process-wide
// and kept inside the library. N_gprgcp sets it to 5 for its seeding runs and restores the value
// it found; nothing else of the library writes it. A value of 0 or less makes point inversion
// fail at once.
extern "C" int32_t NEWTON_ITERATION_LIMIT;

#endif
