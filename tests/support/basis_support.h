// Knot vectors and basis functions for the basis tests: a knot vector record over owned storage,
// and N(i, p) from its recursive definition, written independently of the library's recurrence
// so that the two can be checked against each other.
#ifndef VK_TESTS_SUPPORT_BASIS_SUPPORT_H
#define VK_TESTS_SUPPORT_BASIS_SUPPORT_H

#include <stdint.h>

#include <utility>
#include <vector>

#include "nurbs/core/records.h"

namespace vk::test {

// A knot vector record pointing at its own values.
struct Knots {
    std::vector<double> values;
    KnotVectorRec rec;
    explicit Knots(std::vector<double> v) : values(std::move(v)) {
        rec.last = static_cast<int32_t>(values.size()) - 1;
        rec.knots = values.data();
    }
    Knots(const Knots&) = delete;
    // The number of basis functions of degree p on these knots.
    int32_t functions(int p) const { return rec.last - p; }
};

// B-spline basis function N(i, p) from its recursive definition. The side picks which end of a
// span is closed: SPAN_RIGHT uses [U[i], U[i+1]), SPAN_LEFT uses (U[i], U[i+1]].
inline double referenceBasis(const std::vector<double>& U, int i, int p, double u, int side) {
    if (p == 0) {
        return side == SPAN_RIGHT ? (U[i] <= u && u < U[i + 1] ? 1.0 : 0.0)
                                  : (U[i] < u && u <= U[i + 1] ? 1.0 : 0.0);
    }
    double value = 0.0;
    if (U[i + p] != U[i]) {
        value += (u - U[i]) / (U[i + p] - U[i]) * referenceBasis(U, i, p - 1, u, side);
    }
    if (U[i + p + 1] != U[i + 1]) {
        value += (U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1]) *
                 referenceBasis(U, i + 1, p - 1, u, side);
    }
    return value;
}

}  // namespace vk::test

#endif
