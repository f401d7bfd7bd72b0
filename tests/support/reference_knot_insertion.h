// Knot insertion for tests: Boehm's algorithm on a TestCurve, written straight from the
// definition (one copy at a time, homogeneous coordinates, the markers of rational and planar
// points kept), so that tests can build curves with knots known to be removable.
#ifndef VK_TESTS_SUPPORT_REFERENCE_KNOT_INSERTION_H
#define VK_TESTS_SUPPORT_REFERENCE_KNOT_INSERTION_H

#include <vector>

#include "tests/support/random_nurbs.h"

namespace vk::test {

// a*P + (1-a)*Q in the coordinates the points carry.
inline WeightedPointRec blendPoints(double a, const WeightedPointRec& P,
                                    const WeightedPointRec& Q) {
    WeightedPointRec out = P;
    out.x = a * P.x + (1.0 - a) * Q.x;
    out.y = a * P.y + (1.0 - a) * Q.y;
    if (P.z != PLANAR_MARK) {
        out.z = a * P.z + (1.0 - a) * Q.z;
    }
    if (P.w != NONRATIONAL_MARK) {
        out.w = a * P.w + (1.0 - a) * Q.w;
    }
    return out;
}

// Inserts u (strictly inside the knot range) `times` times into c and relinks it.
inline void insertKnot(TestCurve* c, double u, int times) {
    const int p = c->curve.degree;
    for (int t = 0; t < times; ++t) {
        const std::vector<double>& U = c->knots;
        const std::vector<WeightedPointRec>& P = c->points;
        int k = p;
        while (k + 1 < static_cast<int>(U.size()) - p - 1 && U[k + 1] <= u) {
            ++k;
        }
        std::vector<WeightedPointRec> Q(P.size() + 1);
        for (int i = 0; i <= k - p; ++i) {
            Q[i] = P[i];
        }
        for (int i = k - p + 1; i <= k; ++i) {
            const double a = (u - U[i]) / (U[i + p] - U[i]);
            Q[i] = blendPoints(a, P[i], P[i - 1]);
        }
        for (int i = k + 1; i < static_cast<int>(Q.size()); ++i) {
            Q[i] = P[i - 1];
        }
        std::vector<double> V(U.begin(), U.begin() + k + 1);
        V.push_back(u);
        V.insert(V.end(), U.begin() + k + 1, U.end());
        c->points = Q;
        c->knots = V;
    }
    c->link(p);
}

// A copy of c's points and knots in d, linked.
inline void copyCurve(const TestCurve& c, TestCurve* d) {
    d->points = c.points;
    d->knots = c.knots;
    d->link(c.curve.degree);
}

}  // namespace vk::test

#endif
