/* vKMathPlane: an infinite plane kept both as a placement (origin, unit normal, in-plane x axis)
 * and as the coefficients of a x + b y + c z + d = 0.
 *
 * Side tests, mirroring, projection and the line intersection evaluate the implicit form
 * f(p) = a p.x + b p.y + c p.z + d; the parallel test compares the normals. The constructors and
 * CalculateCoefs make the two forms agree; the setters change one form only. Normalising means
 * the vKVector3 rule (zero at a length of at most 1.0000000116860974e-7). */
#ifndef VK_MATH_PLANE_H
#define VK_MATH_PLANE_H

#include "math/vectors.h"
#include "platform/export.h"

class VK_API vKMathPlane {
public:
    enum Side { Negative = -1, OnPlane = 0, Positive = 1 };

    // The plane z = 0: normal (0, 0, 1), coefficients (0, 0, 1, 0), origin and x axis zero.
    vKMathPlane();
    // Through o with normal n (normalised); x axis = n x (1, 0, 0) normalised, or n x (0, 1, 0)
    // when n is parallel to (1, 0, 0).
    vKMathPlane(const vKPoint3<double>& o, const vKVector3<double>& n);
    // Through o with normal n (normalised) and x axis x (as given).
    vKMathPlane(const vKPoint3<double>& o, const vKVector3<double>& n, const vKVector3<double>& x);
    // The coefficients as given (not normalised); normal = (a, b, c) normalised; origin and
    // x axis zero.
    vKMathPlane(double a, double b, double c, double d);
    explicit vKMathPlane(const double* coefficients);
    // Through p0, p1, p2: normal ((p1 - p0) x (p2 - p1)) normalised, origin p0, x axis p1 - p0.
    vKMathPlane(const vKPoint3<double>& p0, const vKPoint3<double>& p1, const vKPoint3<double>& p2);

    vKPoint3<double> GetOrigin() const;
    // The coefficients are not recomputed.
    void SetOrigin(const vKPoint3<double>& o);
    vKVector3<double> GetNormal() const;
    // Normalises n; the coefficients are not recomputed.
    void SetNormal(const vKVector3<double>& n);
    vKVector3<double> GetXAxis() const;
    // Normalises x.
    void SetXAxis(const vKVector3<double>& x);
    // Normalises the normal again, then (a, b, c) := normal, d := -(normal . origin).
    void CalculateCoefs();
    // a, b, c, d into out[0..3].
    void GetCoefArray(double* out) const;
    // a, b, c, d := in[0..3]; normal := (a, b, c) as given, not normalised.
    void SetCoefArray(const double* in);

    // OnPlane when |f(p)| <= 1.0000000116860974e-7, Positive above, otherwise Negative (NaN
    // included).
    Side WhichSide(const vKPoint3<double>& p) const;
    // Both points strictly on the same side; a point within the band gives false.
    bool IsLieInSameSide(const vKPoint3<double>& p, const vKPoint3<double>& q) const;
    // The normals have the same or opposite direction (within 1e-8).
    bool IsParallelWithPlane(const vKMathPlane& other) const;
    // The mirror image m of p and true; m = p and false when |f(p)| < 1e-8 or when (a, b, c)
    // is the zero vector.
    bool MirrorPoint(const vKPoint3<double>& p, vKPoint3<double>& m) const;
    // The projection onto the plane of (0, 0, 0), or of a point drawn from the process-wide
    // random generator (reseeded from the clock) when random is true. A plane whose (a, b, c)
    // is zero gives the start point back.
    vKPoint3<double> CalculateOneArbitraryPoint(bool random) const;
    // The crossing x of the segment p1-p2 with the plane, by bisection on f, and true; false
    // when both ends lie strictly on one side or f cannot be evaluated (NaN). The halving stops
    // at |f(x)| <= 1e-16, when the midpoint no longer moves, or after a fixed number of steps.
    bool IntersectWithLine(const vKPoint3<double>& p1, const vKPoint3<double>& p2,
                           vKPoint3<double>& x) const;

private:
    double Evaluate(const vKPoint3<double>& p) const;

    vKPoint3<double> m_origin;
    vKVector3<double> m_normal;
    vKVector3<double> m_xAxis;
    double m_a, m_b, m_c, m_d;
};

#endif
