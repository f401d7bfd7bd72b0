/* Shared tolerances and limits of the NURBS routine library. */
#ifndef VK_NURBS_CORE_TOLERANCES_H
#define VK_NURBS_CORE_TOLERANCES_H

#ifdef __cplusplus
namespace vk::nurbs {

// Control points closer than this coincide.
constexpr double kPointTolerance = 1e-7;
// Lengths and knot differences below this count as zero.
constexpr double kZeroLength = 1e-12;
// Pivots below this count as singular.
constexpr double kPivotTolerance = 1e-9;
// Weights must stay within [kMinWeight, kMaxWeight].
constexpr double kMinWeight = 0.001;
constexpr double kMaxWeight = 100.0;
// Highest degree of products and degree elevation.
constexpr int kMaxElevatedDegree = 28;
// Fixed work arrays: non-zero basis functions and point evaluation up to degree 29,
// derivatives up to degree 28.
constexpr int kMaxBasisDegree = 29;
constexpr int kMaxDerivativeDegree = 28;
// Highest derivative order.
constexpr int kMaxDerivativeOrder = 5;
// Default iteration bound of Newton point inversion.
constexpr int kNewtonIterationLimit = 50;

}  // namespace vk::nurbs
#endif

#endif
