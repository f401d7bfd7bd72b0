// Component-wise near-equality of vectors and points for the geometry tests.
#ifndef VK_TESTS_SUPPORT_VECTOR_EXPECT_H
#define VK_TESTS_SUPPORT_VECTOR_EXPECT_H

#include <gtest/gtest.h>

#include "math/vectors.h"

namespace vk::test {

// Compares vectors coordinate by coordinate, and points by converting them to vectors first. The
// tolerance is absolute: doubles of size 8 or more lie over 1.7e-15 apart, so there the default
// accepts only exact equality.
inline void ExpectNear(const vKVector3<double>& actual, const vKVector3<double>& expected,
                       double tolerance = 1e-15) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const vKPoint3<double>& actual, const vKPoint3<double>& expected,
                       double tolerance = 1e-15) {
    ExpectNear(vKVector3<double>(actual), vKVector3<double>(expected), tolerance);
}

}  // namespace vk::test

#endif
