// Value-returning forms of the vector routines for PointRec, for the tools' own arithmetic.
// Internal to the library.
#ifndef VK_NURBS_TOOLS_POINT_VALUES_INTERNAL_H
#define VK_NURBS_TOOLS_POINT_VALUES_INTERNAL_H

#include "nurbs/core/records.h"
#include "nurbs/core/vectors.h"

namespace vk::nurbs {

// a - b.
inline PointRec Difference(const PointRec& a, const PointRec& b) {
    PointRec d;
    G_vecdif(a, b, &d);
    return d;
}

inline double Dot(const PointRec& a, const PointRec& b) {
    double d = 0.0;
    G_vecdot(a, b, &d);
    return d;
}

inline double Length(const PointRec& v) {
    double len = 0.0;
    return G_vecmag(v, &len);
}

}  // namespace vk::nurbs

#endif
