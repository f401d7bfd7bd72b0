// The geometry model's tolerance constants and predicates.
#include "geometry/geo_accuracy.h"

#include <cmath>
#include <limits>

// Defines the tolerance constants and the tests that judge values against a margin. The two-value
// tests all end in EqualWithin, directly or through CompareWithin, and differ just in the absolute
// and relative bounds they pass. The one-value tests compare straight against a fixed or supplied
// bound. The functions spell their bounds as literals, so changing a constant here does not change
// a predicate.
const double vKgmGeoAccuracy::DoubleAccuracy = 1e-13;
const double vKgmGeoAccuracy::DoubleAccuracySquared = 1e-26;
const double vKgmGeoAccuracy::LengthAccuracy = 1e-8;
const double vKgmGeoAccuracy::LengthAccuracySquared = 1.0000000000000001e-16;
const double vKgmGeoAccuracy::AngleAccuracy = 1e-6;
const double vKgmGeoAccuracy::AngularThreshold = 0.016;
const double vKgmGeoAccuracy::AngularPerpendicularityThresholdCos = 0.999872003;
const double vKgmGeoAccuracy::TangentDotTolerance = 0.99965;
const double vKgmGeoAccuracy::FitTolerance = 1e-5;
const double vKgmGeoAccuracy::MaximumDouble = 1e13;
const double vKgmGeoAccuracy::NaN = std::numeric_limits<double>::quiet_NaN();

namespace {

constexpr double kLengthSquared = 1.0000000000000001e-16;
constexpr double kUnbounded = 1.7e308;

bool EqualWithin(double a, double b, double abs, double rel) {
    const double difference = std::fabs(a - b);
    // The absolute part rules near zero and the relative part at large size. Being inclusive, the
    // relative part also makes identical finite values equal when abs is 0.
    return difference < abs || difference <= std::fabs(a + b) * rel;
}

int CompareWithin(double a, double b, double abs, double rel) {
    // Equality comes first, so close values are never ordered. The result is not transitive: for
    // lengths 0, 0.8e-8 and 1.6e-8 the neighbours compare as 0 but the outer pair gives -1, so it
    // cannot serve as a strict sort order.
    if (EqualWithin(a, b, abs, rel)) {
        return 0;
    }
    return a > b ? 1 : -1;
}

}  // namespace

bool vKgmGeoAccuracy::EqualDoubles(double a, double b) {
    return EqualWithin(a, b, 1e-13, 5e-14);
}

bool vKgmGeoAccuracy::EqualLengths(double a, double b) {
    return EqualWithin(a, b, 1e-8, 5e-14);
}

bool vKgmGeoAccuracy::EqualAngles(double a, double b) {
    return EqualWithin(a, b, 1e-6, 5e-14);
}

int vKgmGeoAccuracy::CompareDoubles(double a, double b) {
    return CompareWithin(a, b, 1e-13, 5e-14);
}

int vKgmGeoAccuracy::CompareLength(double a, double b) {
    // The relative part is far wider than in EqualLengths: 1000 and 1000.000005 give 0 here, as
    // 5e-6 is below 2000 * 5e-9 = 1e-5, yet EqualLengths calls them different.
    return CompareWithin(a, b, 1e-8, 5e-9);
}

int vKgmGeoAccuracy::CompareAngle(double a, double b) {
    return CompareWithin(a, b, 1e-6, 5e-7);
}

int vKgmGeoAccuracy::CompareWithTolerance(double a, double b, double rel, double abs) {
    // rel is halved because |a + b| is about twice the size of either value: with rel 0.01, 100
    // and 101 are equal, since 1 <= 201 * 0.005.
    return CompareWithin(a, b, abs, rel / 2);
}

bool vKgmGeoAccuracy::WithinTolerance(double a, double b, double rel) {
    return EqualWithin(a, b, 1e-8, rel / 2);
}

bool vKgmGeoAccuracy::WithinTolerance(double a, double b, double rel, double abs) {
    return EqualWithin(a, b, abs, rel / 2);
}

bool vKgmGeoAccuracy::LengthIsZero(double x, double tol) {
    const double bound = std::fabs(tol);
    return -bound <= x && x <= bound;
}

bool vKgmGeoAccuracy::LengthIsPositive(double x, double tol) {
    return x > std::fabs(tol);
}

bool vKgmGeoAccuracy::LengthIsNegative(double x, double tol) {
    return x < -std::fabs(tol);
}

bool vKgmGeoAccuracy::LengthIsVeryLarge(double x) {
    // Testing the size first keeps a zero x away from the division.
    return std::fabs(x) > 1 && std::fabs(1 / x) <= 1e-8;
}

bool vKgmGeoAccuracy::LengthSquaredIsZero(double x) {
    // The bound is excluded here and in the two sign tests below, so a value exactly on it is
    // neither zero, positive nor negative. The angle tests include it in their sign tests instead.
    return std::fabs(x) < kLengthSquared;
}

bool vKgmGeoAccuracy::LengthSquaredIsPositive(double x) {
    return x > kLengthSquared;
}

bool vKgmGeoAccuracy::LengthSquaredIsNegative(double x) {
    return x < -kLengthSquared;
}

bool vKgmGeoAccuracy::DoubleIsPositive(double x) {
    return x > 1e-13;
}

bool vKgmGeoAccuracy::AngleIsZero(double x) {
    return std::fabs(x) < 1e-6;
}

bool vKgmGeoAccuracy::AngleIsPositive(double x) {
    return x >= 1e-6;
}

bool vKgmGeoAccuracy::AngleIsNegative(double x) {
    return x <= -1e-6;
}

bool vKgmGeoAccuracy::BelowAngularThreshold(double x) {
    return std::fabs(x) < 0.016;
}

bool vKgmGeoAccuracy::IsNaN(double x) {
    // A NaN is the one double that differs from itself; this needs a build that keeps IEEE
    // comparison rules.
    return x != x;
}

bool vKgmGeoAccuracy::IsInfinity(double x) {
    // The bound itself does not count, so the ends of an unbounded range still pass
    // IsValidDoubleValue.
    return x > kUnbounded || x < -kUnbounded;
}

bool vKgmGeoAccuracy::IsValidDoubleValue(double x) {
    return !IsNaN(x) && !IsInfinity(x);
}
