// A curve record over owned storage made from Euclidean control points, for the tests that set
// curves up from known geometry: the points are stored homogeneous when weights are given, with
// the markers of non-rational and planar points otherwise.
#ifndef VK_TESTS_SUPPORT_EUCLIDEAN_CURVE_H
#define VK_TESTS_SUPPORT_EUCLIDEAN_CURVE_H

#include <stdint.h>

#include <utility>
#include <vector>

#include "nurbs/core/records.h"

namespace vk::test {

// Degree p over the knots k through the Euclidean points, with one weight per point or none.
struct EuclideanCurve {
    std::vector<WeightedPointRec> points;
    std::vector<double> knots;
    PolygonRec polygon;
    KnotVectorRec knotRecord;
    CurveRec record;
    EuclideanCurve(int16_t p, std::vector<double> k, const std::vector<PointRec>& euclidean,
                   const std::vector<double>& weights = {}, bool planar = false)
        : knots(std::move(k)) {
        for (size_t i = 0; i < euclidean.size(); ++i) {
            const PointRec& E = euclidean[i];
            if (weights.empty()) {
                points.push_back({E.x, E.y, planar ? PLANAR_MARK : E.z, NONRATIONAL_MARK});
            } else {
                const double w = weights[i];
                points.push_back({w * E.x, w * E.y, planar ? PLANAR_MARK : w * E.z, w});
            }
        }
        polygon = {static_cast<int32_t>(points.size()) - 1, points.data()};
        knotRecord = {static_cast<int32_t>(knots.size()) - 1, knots.data()};
        record = {&polygon, p, &knotRecord};
    }
    EuclideanCurve(const EuclideanCurve&) = delete;
};

}  // namespace vk::test

#endif
