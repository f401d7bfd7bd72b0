// Seeded random NURBS curves and surfaces for tests: clamped knot vectors with interior knots of
// every multiplicity up to the degree, rational or not, 3-D or planar. Records point into the
// generator's own vectors, so a generated object must outlive the records taken from it.
#ifndef VK_TESTS_SUPPORT_RANDOM_NURBS_H
#define VK_TESTS_SUPPORT_RANDOM_NURBS_H

#include <algorithm>
#include <random>
#include <vector>

#include "nurbs/core/records.h"

namespace vk::test {

struct CurveShape {
    int degree = 3;
    int points = 10;  // control points
    bool rational = false;
    bool planar = false;
    int maxMultiplicity = 0;  // largest interior multiplicity; 0 means the degree
    double start = 0.0;
    double end = 1.0;
};

// Clamped knot vector of `count` control points and degree p on [start, end], interior knots
// of random multiplicity 1..maxMultiplicity.
inline std::vector<double> randomKnots(std::mt19937& rng, int count, int p, int maxMultiplicity,
                                       double start, double end) {
    std::vector<double> knots(p + 1, start);
    int interior = count - p - 1;
    std::uniform_real_distribution<double> where(0.0, 1.0);
    std::vector<double> values;
    std::vector<int> multiplicities;
    while (interior > 0) {
        std::uniform_int_distribution<int> mult(1, std::min(maxMultiplicity, interior));
        const int k = mult(rng);
        values.push_back(where(rng));
        multiplicities.push_back(k);
        interior -= k;
    }
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return values[a] < values[b]; });
    // Spread the interior knots so that no span is tiny: the i-th distinct knot near (i+1)/(k+1).
    const size_t distinct = values.size();
    for (size_t r = 0; r < distinct; ++r) {
        const double jitter = 0.6 * (values[order[r]] - 0.5) / (distinct + 1);
        const double t = (r + 1.0) / (distinct + 1.0) + jitter;
        for (int k = 0; k < multiplicities[order[r]]; ++k) {
            knots.push_back(start + (end - start) * t);
        }
    }
    knots.insert(knots.end(), p + 1, end);
    return knots;
}

inline WeightedPointRec randomControlPoint(std::mt19937& rng, bool rational, bool planar) {
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::uniform_real_distribution<double> weight(0.2, 5.0);
    const double x = coordinate(rng);
    const double y = coordinate(rng);
    const double z = coordinate(rng);
    if (!rational) {
        return WeightedPointRec{x, y, planar ? PLANAR_MARK : z, NONRATIONAL_MARK};
    }
    const double w = weight(rng);
    return WeightedPointRec{w * x, w * y, planar ? PLANAR_MARK : w * z, w};
}

// A curve record over owned storage.
struct TestCurve {
    std::vector<WeightedPointRec> points;
    std::vector<double> knots;
    PolygonRec polygon{};
    KnotVectorRec knotRecord{};
    CurveRec curve{};

    TestCurve() = default;
    TestCurve(const TestCurve&) = delete;
    TestCurve& operator=(const TestCurve&) = delete;

    // Points the records at the storage; call after filling points, knots and the degree.
    void link(int degree) {
        polygon.last = static_cast<int32_t>(points.size()) - 1;
        polygon.points = points.data();
        knotRecord.last = static_cast<int32_t>(knots.size()) - 1;
        knotRecord.knots = knots.data();
        curve.polygon = &polygon;
        curve.degree = static_cast<int16_t>(degree);
        curve.knots = &knotRecord;
    }
    // Euclidean control point j.
    PointRec euclidean(int j) const {
        const WeightedPointRec& q = points[j];
        const double w = q.w == NONRATIONAL_MARK ? 1.0 : q.w;
        const double z = q.z == PLANAR_MARK ? 0.0 : q.z;
        return PointRec{q.x / w, q.y / w, z / w};
    }
};

inline void randomCurve(std::mt19937& rng, const CurveShape& shape, TestCurve* out) {
    const int maxMult = shape.maxMultiplicity > 0 ? shape.maxMultiplicity : shape.degree;
    out->knots = randomKnots(rng, shape.points, shape.degree, maxMult, shape.start, shape.end);
    out->points.clear();
    for (int j = 0; j < shape.points; ++j) {
        out->points.push_back(randomControlPoint(rng, shape.rational, shape.planar));
    }
    out->link(shape.degree);
}

// A surface record over owned storage.
struct TestSurface {
    std::vector<WeightedPointRec> points;  // row-major: u index outer
    std::vector<WeightedPointRec*> rows;
    std::vector<double> knotsU;
    std::vector<double> knotsV;
    NetRec net{};
    KnotVectorRec knotRecordU{};
    KnotVectorRec knotRecordV{};
    SurfaceRec surface{};
    int countU = 0;
    int countV = 0;

    TestSurface() = default;
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;

    void link(int degreeU, int degreeV) {
        rows.resize(countU);
        for (int i = 0; i < countU; ++i) {
            rows[i] = points.data() + static_cast<size_t>(i) * countV;
        }
        net.lastU = countU - 1;
        net.lastV = countV - 1;
        net.rows = rows.data();
        knotRecordU.last = static_cast<int32_t>(knotsU.size()) - 1;
        knotRecordU.knots = knotsU.data();
        knotRecordV.last = static_cast<int32_t>(knotsV.size()) - 1;
        knotRecordV.knots = knotsV.data();
        surface.net = &net;
        surface.degreeU = static_cast<int16_t>(degreeU);
        surface.degreeV = static_cast<int16_t>(degreeV);
        surface.knotsU = &knotRecordU;
        surface.knotsV = &knotRecordV;
    }
};

struct SurfaceShape {
    int degreeU = 3;
    int degreeV = 3;
    int pointsU = 6;
    int pointsV = 6;
    bool rational = false;
    bool planar = false;
    int maxMultiplicity = 0;  // largest interior multiplicity; 0 means the degree
};

// Random surface: a wavy sheet over [-1, 1]^2 (so that closest points are well posed), or random
// points when `sheet` is false.
inline void randomSurface(std::mt19937& rng, const SurfaceShape& shape, TestSurface* out,
                          bool sheet = true) {
    out->countU = shape.pointsU;
    out->countV = shape.pointsV;
    const int multU = shape.maxMultiplicity > 0 ? shape.maxMultiplicity : shape.degreeU;
    const int multV = shape.maxMultiplicity > 0 ? shape.maxMultiplicity : shape.degreeV;
    out->knotsU = randomKnots(rng, shape.pointsU, shape.degreeU, multU, 0.0, 1.0);
    out->knotsV = randomKnots(rng, shape.pointsV, shape.degreeV, multV, 0.0, 1.0);
    out->points.clear();
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::uniform_real_distribution<double> weight(0.2, 5.0);
    for (int i = 0; i < shape.pointsU; ++i) {
        for (int j = 0; j < shape.pointsV; ++j) {
            WeightedPointRec q = randomControlPoint(rng, false, shape.planar);
            if (sheet) {
                q.x = -1.0 + 2.0 * i / (shape.pointsU - 1) + jitter(rng);
                q.y = -1.0 + 2.0 * j / (shape.pointsV - 1) + jitter(rng);
            }
            if (shape.rational) {
                const double w = weight(rng);
                q = WeightedPointRec{w * q.x, w * q.y, q.z == PLANAR_MARK ? PLANAR_MARK : w * q.z,
                                     w};
            }
            out->points.push_back(q);
        }
    }
    out->link(shape.degreeU, shape.degreeV);
}

}  // namespace vk::test

#endif
