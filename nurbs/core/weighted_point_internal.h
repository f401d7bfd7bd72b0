// The combination a P + b Q of two control points with the marker rules of A_comcpt, inline for
// the schemes that combine points in their inner loops, where a call per point costs more than
// the arithmetic. A_comcpt itself is this function, so both give the same bits.
#ifndef VK_NURBS_CORE_WEIGHTED_POINT_INTERNAL_H
#define VK_NURBS_CORE_WEIGHTED_POINT_INTERNAL_H

#include "nurbs/core/records.h"

namespace vk::nurbs {

// z: a planar operand contributes nothing; two planar operands stay planar. w: a non-rational
// operand makes the combination non-rational.
inline WeightedPointRec CombinedPoint(double a, const WeightedPointRec& P, double b,
                                      const WeightedPointRec& Q) {
    const bool planarP = P.z == PLANAR_MARK;
    const bool planarQ = Q.z == PLANAR_MARK;
    double z = 0.0;
    if (planarP && planarQ) {
        z = PLANAR_MARK;
    } else if (planarP) {
        z = b * Q.z;
    } else if (planarQ) {
        z = a * P.z;
    } else {
        z = a * P.z + b * Q.z;
    }
    const double w =
        P.w == NONRATIONAL_MARK || Q.w == NONRATIONAL_MARK ? NONRATIONAL_MARK : a * P.w + b * Q.w;
    return WeightedPointRec{a * P.x + b * Q.x, a * P.y + b * Q.y, z, w};
}

}  // namespace vk::nurbs

#endif
