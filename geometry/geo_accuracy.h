/* vKgmGeoAccuracy: the tolerances and limits of the geometry model, and the predicates that
 * judge doubles, lengths and angles with them.
 *
 * Two values a and b are "equal within (abs, rel)" when |a - b| < abs or
 * |a - b| <= |a + b| * rel: the absolute part is strict, the relative part inclusive and
 * measured against |a + b|. A NaN operand makes every test false (the Compare functions give
 * -1). The math types and the routine library keep tolerances of their own. */
#ifndef VK_GEOMETRY_GEO_ACCURACY_H
#define VK_GEOMETRY_GEO_ACCURACY_H

#include "platform/export.h"

class VK_API vKgmGeoAccuracy {
public:
    static const double DoubleAccuracy;                       // 1e-13
    static const double DoubleAccuracySquared;                // 1e-26
    static const double LengthAccuracy;                       // 1e-8
    static const double LengthAccuracySquared;                // 1e-8 squared in double arithmetic
    static const double AngleAccuracy;                        // 1e-6 rad
    static const double AngularThreshold;                     // 0.016 rad
    static const double AngularPerpendicularityThresholdCos;  // 0.999872003
    static const double TangentDotTolerance;  // 0.99965, unit tangents in the same direction
    static const double FitTolerance;         // 1e-5
    static const double MaximumDouble;        // 1e13, the largest real length or coordinate
    static const double NaN;                  // the quiet NaN

    // Equal within (1e-13, 5e-14), (1e-8, 5e-14) and (1e-6, 5e-14).
    static bool EqualDoubles(double a, double b);
    static bool EqualLengths(double a, double b);
    static bool EqualAngles(double a, double b);
    // 0 when equal within (1e-13, 5e-14), (1e-8, 5e-9), (1e-6, 5e-7) or (abs, rel / 2);
    // otherwise 1 when a > b, else -1.
    static int CompareDoubles(double a, double b);
    static int CompareLength(double a, double b);
    static int CompareAngle(double a, double b);
    static int CompareWithTolerance(double a, double b, double rel, double abs);
    // Equal within (1e-8, rel / 2) and within (abs, rel / 2).
    static bool WithinTolerance(double a, double b, double rel);
    static bool WithinTolerance(double a, double b, double rel, double abs);

    static bool LengthIsZero(double x, double tol);      // -|tol| <= x <= |tol|
    static bool LengthIsPositive(double x, double tol);  // x > |tol|
    static bool LengthIsNegative(double x, double tol);  // x < -|tol|
    static bool LengthIsVeryLarge(double x);             // |x| > 1 and |1 / x| <= 1e-8
    static bool LengthSquaredIsZero(double x);           // |x| < 1e-8 squared
    static bool LengthSquaredIsPositive(double x);       // x > 1e-8 squared
    static bool LengthSquaredIsNegative(double x);       // x < -(1e-8 squared)
    static bool DoubleIsPositive(double x);              // x > 1e-13
    static bool AngleIsZero(double x);                   // |x| < 1e-6
    static bool AngleIsPositive(double x);               // x >= 1e-6
    static bool AngleIsNegative(double x);               // x <= -1e-6
    static bool BelowAngularThreshold(double x);         // |x| < 0.016

    static bool IsNaN(double x);
    // Beyond +-1.7e308, the bound of unbounded ranges; false for NaN.
    static bool IsInfinity(double x);
    // Neither NaN nor beyond +-1.7e308.
    static bool IsValidDoubleValue(double x);
};

#endif
