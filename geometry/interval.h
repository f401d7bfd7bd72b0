/* vKgmInterval: a parameter range [start, end] with a tolerance of its own.
 *
 * Relations between two intervals use the sum of both tolerances; an interval is empty when its
 * length is at most twice its tolerance. start > end is stored as given (only CreatePositive
 * orders its ends). Also the set operations (Unite, Intersect, Subtract), scaling and shifting,
 * and the helpers that wrap periodic (angular) parameters into a range. */
#ifndef VK_GEOMETRY_INTERVAL_H
#define VK_GEOMETRY_INTERVAL_H

#include <string>
#include <vector>

#include "math/xform.h"
#include "platform/export.h"

class VK_API vKgmInterval {
public:
    // [0, 0] with the given tolerance.
    explicit vKgmInterval(double tolerance = 1e-8);
    vKgmInterval(double start, double end, double tolerance = 1e-8);
    vKgmInterval(const vKgmInterval& other);
    vKgmInterval& operator=(const vKgmInterval& other);

    double Start() const;
    double End() const;
    double Tolerance() const;
    void SetStart(double x);
    void SetEnd(double x);
    // Stores |x|.
    void SetTolerance(double x);
    // end - start, signed.
    double Span() const;
    // start + p (end - start).
    double Proportion(double p) const;
    // "(start, end)" with eight decimals; the tolerance is not printed.
    virtual std::string Dump() const;

    // [min(a, b), max(a, b)], tolerance 1e-8.
    static vKgmInterval CreatePositive(double a, double b);
    // [a, b] when a <= b; otherwise (for a period of at least 1e-13) both ends reduced by whole
    // periods and b moved one period on when it does not lie after a, so that the interval runs
    // forward from a across the wrap. Tolerance 1e-8.
    static vKgmInterval CreatePositive(double a, double b, double period);
    // x moved by whole periods into [min, min + period); min for a zero period and for an x
    // less than 1e-8 below min.
    static double AngleClampMin(double x, double min, double period);
    // x moved by whole periods into (max - period, max].
    static double AngleClampMax(double x, double max, double period);
    // a and b the same angle: a moved into [b - pi, b + pi) equals b within (1e-6, 5e-14).
    static bool EqualClampedAngles(double a, double b);

    // In place: (start, end) := (-end, -start), the tolerance kept.
    void Reverse();
    // (-end, -start) with tolerance 1e-8.
    vKgmInterval operator-() const;
    vKgmInterval& operator*=(double s);
    // start -= x, end += x.
    void InflateBothsides(double x);
    // The length times f, about the middle; an empty interval is left alone.
    void ScaleAtMiddle(double f);

    // start - tolerance <= x <= end + tolerance (true for NaN, which fails neither bound).
    bool Contains(double x) const;
    // start + tolerance < x < end - tolerance.
    bool ContainsInside(double x) const;

    // 2 tolerance >= |start - end|.
    bool IsEmpty() const;
    // Both ends within the sum of the tolerances.
    bool operator==(const vKgmInterval& o) const;
    bool operator!=(const vKgmInterval& o) const;
    bool IsSimilar(const vKgmInterval& o) const;
    // Strictly before or after o, by more than the tolerances.
    bool IsBefore(const vKgmInterval& o) const;
    bool IsAfter(const vKgmInterval& o) const;
    // This end meets o's start (IsJustBefore), or o's end meets this start (IsJustAfter).
    bool IsJustBefore(const vKgmInterval& o) const;
    bool IsJustAfter(const vKgmInterval& o) const;
    bool IsConnectingTo(const vKgmInterval& o) const;
    // Strictly inside o; o strictly inside this one.
    bool IsInside(const vKgmInterval& o) const;
    bool IsEnclosing(const vKgmInterval& o) const;
    // IsSimilar or IsInside; IsSimilar or IsEnclosing.
    bool IsContainedBy(const vKgmInterval& o) const;
    bool Contains(const vKgmInterval& o) const;
    // o inside this one and sharing its start (or end).
    bool IsJustEnclosingAtStart(const vKgmInterval& o) const;
    bool IsJustEnclosingAtEnd(const vKgmInterval& o) const;
    // Sharing the start and o ending after this one; this one starting inside o and sharing
    // its end.
    bool IsJustOverlappingAtStart(const vKgmInterval& o) const;
    bool IsJustOverlappingAtEnd(const vKgmInterval& o) const;
    // o starts inside this one and ends after it; this one starts inside o and ends after it.
    bool IsOverlappingAtStart(const vKgmInterval& o) const;
    bool IsOverlappingAtEnd(const vKgmInterval& o) const;
    bool IsOverlappingWith(const vKgmInterval& o) const;

    // b when a is empty, a when b is empty, else the hull with the larger tolerance.
    static vKgmInterval Unite(const vKgmInterval& a, const vKgmInterval& b);
    // [0, 0] with the larger tolerance when either is empty, else [max start, min end] with
    // tolerance 1e-8, which runs backwards when the operands do not overlap.
    static vKgmInterval Intersect(const vKgmInterval& a, const vKgmInterval& b);
    // The pieces of a outside b, in order; pieces of length 2e-8 or less are dropped.
    static std::vector<vKgmInterval> Subtract(const vKgmInterval& a, const vKgmInterval& b);

protected:
    // |a - b| <= ta + tb.
    static bool AreFused(double a, double ta, double b, double tb);

private:
    double start;
    double end;
    double tolerance;
};

// Both ends times s (not reordered for a negative s), the tolerance kept.
VK_API vKgmInterval operator*(double s, const vKgmInterval& interval);
VK_API vKgmInterval operator*(const vKgmInterval& interval, double s);
// Both ends times the uniform scale of x.
VK_API vKgmInterval operator*(const vKXform& x, const vKgmInterval& interval);
// Both ends shifted by d, the tolerance kept.
VK_API vKgmInterval operator+(double d, const vKgmInterval& interval);
VK_API vKgmInterval operator+(const vKgmInterval& interval, double d);

#endif
