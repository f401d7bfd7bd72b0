// The element list or net of either kind of curve and surface record (control points or
// values), so that one template serves both kinds. Internal to the library.
#ifndef VK_NURBS_CORE_RECORD_ACCESS_INTERNAL_H
#define VK_NURBS_CORE_RECORD_ACCESS_INTERNAL_H

#include "nurbs/core/records.h"

namespace vk::nurbs {

inline PolygonRec*& Elements(CurveRec* curve) {
    return curve->polygon;
}
inline ValueListRec*& Elements(CurveFuncRec* function) {
    return function->values;
}
inline PolygonRec* Elements(const CurveRec* curve) {
    return curve->polygon;
}
inline ValueListRec* Elements(const CurveFuncRec* function) {
    return function->values;
}
inline NetRec*& Elements(SurfaceRec* surface) {
    return surface->net;
}
inline ValueNetRec*& Elements(SurfaceFuncRec* function) {
    return function->values;
}
inline NetRec* Elements(const SurfaceRec* surface) {
    return surface->net;
}
inline ValueNetRec* Elements(const SurfaceFuncRec* function) {
    return function->values;
}

// The array of a {last index, array} record.
inline WeightedPointRec*& Array(PolygonRec* polygon) {
    return polygon->points;
}
inline double*& Array(ValueListRec* values) {
    return values->values;
}

}  // namespace vk::nurbs

#endif
