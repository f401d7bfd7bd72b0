/* The normalising rule of the geometry model, unit(v), for any vector expression: a unit vector
 * passed on directly would be copied, not normalised again. */
#ifndef VK_GEOMETRY_UNIT_VECTOR_INTERNAL_H
#define VK_GEOMETRY_UNIT_VECTOR_INTERNAL_H

#include "math/vectors.h"

namespace vk::geometry {

// v / |v|, or the zero vector when |v|^2 < 1e-16.
inline vKUnitVector3<double> Unit(const vKVector3<double>& v) {
    return vKUnitVector3<double>(v.x, v.y, v.z);
}

}  // namespace vk::geometry

#endif
