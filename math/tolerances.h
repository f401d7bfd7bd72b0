/* Fixed absolute tolerances shared by the math value types, and pi. */
#ifndef VK_MATH_TOLERANCES_H
#define VK_MATH_TOLERANCES_H

namespace vk::math {

// Element, identity, parallel and perpendicular tests and length comparison.
constexpr double kTolerance = 1e-8;
// The float nearest 1e-7, compared as a double: normalisation cut-off, point, unit-vector and
// colour equality, matrix singularity, zero tests of translations and the side band of planes.
constexpr double kSingleTolerance = static_cast<double>(1e-7f);
static_assert(kSingleTolerance == 1.0000000116860974e-7);
// Squared-length cut-off of the unit-vector constructors.
constexpr double kUnitSquaredCutoff = 1e-16;

constexpr double kPi = 3.14159265358979323846;

}  // namespace vk::math

#endif
