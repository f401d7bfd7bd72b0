// What the patch routines share: a curve's value and first derivative at a parameter (span side
// 1), its end parameters, and a distance test that NaN fails. Internal to the library.
#ifndef VK_NURBS_CONSTRUCT_PATCH_INTERNAL_H
#define VK_NURBS_CONSTRUCT_PATCH_INTERNAL_H

#include <array>
#include <cstdint>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/records.h"
#include "nurbs/tools/point_values_internal.h"

namespace vk::nurbs {

inline double FirstKnot(const CurveRec* curve) {
    return curve->knots->knots[0];
}
inline double LastKnot(const CurveRec* curve) {
    return curve->knots->knots[curve->knots->last];
}

inline int16_t CurveValue(const CurveRec* curve, double t, PointRec* value) {
    return N_curevn(curve, t, SPAN_RIGHT, value);
}

inline int16_t CurveTangent(const CurveRec* curve, double t, PointRec* tangent) {
    std::array<PointRec, 2> ders{};
    if (N_curder(curve, t, SPAN_RIGHT, 1, ders.data()) != kSuccess) {
        return kFailure;
    }
    *tangent = ders[1];
    return kSuccess;
}

// |a - b| <= tolerance, written so that a NaN distance fails.
inline bool Within(const PointRec& a, const PointRec& b, double tolerance) {
    return Length(Difference(a, b)) <= tolerance;
}

}  // namespace vk::nurbs

#endif
