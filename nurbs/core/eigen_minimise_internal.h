/* Internals of the eigen-decomposition: its overflow-free hypotenuse. C++ only. */
#ifndef VK_NURBS_CORE_EIGEN_MINIMISE_INTERNAL_H
#define VK_NURBS_CORE_EIGEN_MINIMISE_INTERNAL_H

#include "nurbs/core/eigen_minimise.h"

// sqrt(a * a + b * b) without overflow, the helper of M_rmaevv's rotations; 0 only when both
// are 0.
extern "C" double M_rmaevv_pythag(double a, double b);

#endif
