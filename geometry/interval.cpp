// Parameter intervals: relations, set operations, scaling and the periodic helpers.
#include "geometry/interval.h"

#include <algorithm>
#include <cmath>

#include "geometry/geo_accuracy.h"
#include "math/tolerances.h"
#include "util/format_string.h"

namespace {

// Compares, combines and rescales parameter ranges whose ends are uncertain by a tolerance. The
// relation tests are put together from two ideas: ends meet when AreFused says so, and one end
// lies beyond another when the gap exceeds both tolerances together. The set operations lean on
// IsEmpty, and Subtract cuts its first operand with the result of Intersect. AngleClampMax and
// EqualClampedAngles reduce their work to AngleClampMin. The ends may run backwards, so code that
// needs start <= end has to check it or build the range with the two-argument CreatePositive.
constexpr double kLibraryTolerance = 1e-8;
// Pieces of a subtraction no longer than this are not worth keeping.
constexpr double kShortestPiece = 2e-8;

}  // namespace

vKgmInterval::vKgmInterval(double tolerance_) : start(0), end(0), tolerance(tolerance_) {}

// Nothing is adjusted here: the ends are not sorted and the tolerance keeps its sign, whereas
// SetTolerance drops it.
vKgmInterval::vKgmInterval(double start_, double end_, double tolerance_)
    : start(start_), end(end_), tolerance(tolerance_) {}

vKgmInterval::vKgmInterval(const vKgmInterval& other) = default;

vKgmInterval& vKgmInterval::operator=(const vKgmInterval& other) = default;

double vKgmInterval::Start() const {
    return start;
}

double vKgmInterval::End() const {
    return end;
}

double vKgmInterval::Tolerance() const {
    return tolerance;
}

void vKgmInterval::SetStart(double x) {
    start = x;
}

void vKgmInterval::SetEnd(double x) {
    end = x;
}

void vKgmInterval::SetTolerance(double x) {
    tolerance = std::fabs(x);
}

double vKgmInterval::Span() const {
    return end - start;
}

double vKgmInterval::Proportion(double p) const {
    // p is not limited to 0..1: on [2, 6], 0.25 gives 3 and 1.5 gives 8.
    return start + p * (end - start);
}

std::string vKgmInterval::Dump() const {
    return FormatString("(%0.8lf, %0.8lf)", start, end);
}

vKgmInterval vKgmInterval::CreatePositive(double a, double b) {
    return b >= a ? vKgmInterval(a, b, kLibraryTolerance) : vKgmInterval(b, a, kLibraryTolerance);
}

vKgmInterval vKgmInterval::CreatePositive(double a, double b, double period) {
    if (a <= b) {
        return vKgmInterval(a, b, kLibraryTolerance);
    }
    // A zero, tiny or negative period cannot be used for wrapping, so the ends are merely sorted.
    if (period < 1e-13) {
        return CreatePositive(a, b);
    }
    // Truncation goes toward zero, so each end keeps its sign and becomes smaller in size than one
    // period. With period 360, (350, 10) stays as it is and then becomes [350, 370]; (730, 370)
    // reduces to (10, 10) and becomes the full turn [10, 370].
    a -= std::trunc(a / period) * period;
    b -= std::trunc(b / period) * period;
    if (a >= b) {
        b += period;
    }
    return vKgmInterval(a, b, kLibraryTolerance);
}

double vKgmInterval::AngleClampMin(double x, double min, double period) {
    // This guards the division by period below.
    if (vKgmGeoAccuracy::EqualDoubles(period, 0)) {
        return min;
    }
    // A value a hair below the start belongs to the start, not to the far end of the period.
    if (min - kLibraryTolerance < x && x < min) {
        return min;
    }
    // floor, unlike truncation, also lifts values from below: with min 0 and period 360, -30 gives
    // floor(-1/12) = -1 and so 330. A value at min + period comes back to min.
    return x - std::floor((x - min) / period) * period;
}

double vKgmInterval::AngleClampMax(double x, double max, double period) {
    // Negating everything turns the upper bound into a lower one, which also moves the closed end
    // to max. For x 350, max 180 and period 360, the inner call takes -350 to 10, and the result
    // is -10. An x less than 1e-8 above max becomes max.
    return -AngleClampMin(-x, -max, period);
}

bool vKgmInterval::EqualClampedAngles(double a, double b) {
    // Centring the window on b keeps the seam half a turn away from the comparison: 6.283185
    // against 0 moves to about -3e-7 and counts as equal.
    const double moved = AngleClampMin(a, b - vk::math::kPi, 2 * vk::math::kPi);
    return vKgmGeoAccuracy::EqualAngles(moved, b);
}

bool vKgmInterval::AreFused(double a, double ta, double b, double tb) {
    return std::fabs(a - b) <= ta + tb;
}

void vKgmInterval::Reverse() {
    // start is overwritten before end needs its old value. Swapping the ends as well as negating
    // them keeps their order: [2, 5] becomes [-5, -2].
    const double oldStart = start;
    start = -end;
    end = -oldStart;
}

vKgmInterval vKgmInterval::operator-() const {
    return vKgmInterval(-end, -start, kLibraryTolerance);
}

vKgmInterval& vKgmInterval::operator*=(double s) {
    // A negative factor leaves the range running backwards: [1, 3] times -1 is start -1, end -3.
    start *= s;
    end *= s;
    return *this;
}

void vKgmInterval::InflateBothsides(double x) {
    start -= x;
    end += x;
}

void vKgmInterval::ScaleAtMiddle(double f) {
    if (IsEmpty()) {
        return;
    }
    // Half of the added length goes to each side, worked out before either end moves so that the
    // middle stays put: [2, 6] with f = 1.5 has growth 1 and becomes [1, 7].
    const double growth = (end - start) * (f - 1) / 2;
    start -= growth;
    end += growth;
}

bool vKgmInterval::Contains(double x) const {
    return !(x < start - tolerance || x > end + tolerance);
}

bool vKgmInterval::ContainsInside(double x) const {
    // A range no longer than two tolerances has no inside, so this is false there for every x.
    return start + tolerance < x && x < end - tolerance;
}

bool vKgmInterval::IsEmpty() const {
    // The absolute value means that a backwards range is empty only when it is short; a long one
    // such as [5, 2] is not.
    return 2 * tolerance >= std::fabs(start - end);
}

bool vKgmInterval::operator==(const vKgmInterval& o) const {
    return IsSimilar(o);
}

bool vKgmInterval::operator!=(const vKgmInterval& o) const {
    return !IsSimilar(o);
}

bool vKgmInterval::IsSimilar(const vKgmInterval& o) const {
    return AreFused(start, tolerance, o.start, o.tolerance) &&
           AreFused(end, tolerance, o.end, o.tolerance);
}

bool vKgmInterval::IsBefore(const vKgmInterval& o) const {
    // Ranges that merely touch are not before one another: [0, 1] and [1, 2] satisfy IsJustBefore
    // instead.
    return o.start - o.tolerance > end + tolerance;
}

bool vKgmInterval::IsAfter(const vKgmInterval& o) const {
    return start - tolerance > o.end + o.tolerance;
}

bool vKgmInterval::IsJustBefore(const vKgmInterval& o) const {
    return AreFused(end, tolerance, o.start, o.tolerance);
}

bool vKgmInterval::IsJustAfter(const vKgmInterval& o) const {
    return AreFused(o.end, o.tolerance, start, tolerance);
}

bool vKgmInterval::IsConnectingTo(const vKgmInterval& o) const {
    return IsJustBefore(o) || IsJustAfter(o);
}

bool vKgmInterval::IsInside(const vKgmInterval& o) const {
    return start - tolerance > o.start + o.tolerance && o.end - o.tolerance > end + tolerance;
}

bool vKgmInterval::IsEnclosing(const vKgmInterval& o) const {
    return o.start - o.tolerance > start + tolerance && end - tolerance > o.end + o.tolerance;
}

bool vKgmInterval::IsContainedBy(const vKgmInterval& o) const {
    // Sharing a single end is not enough: [0, 5] against [0, 10] is neither similar nor strictly
    // inside, so this is false and IsJustOverlappingAtStart is true.
    return IsSimilar(o) || IsInside(o);
}

bool vKgmInterval::Contains(const vKgmInterval& o) const {
    return IsSimilar(o) || IsEnclosing(o);
}

bool vKgmInterval::IsJustEnclosingAtStart(const vKgmInterval& o) const {
    return AreFused(start, tolerance, o.start, o.tolerance) &&
           end - tolerance > o.end + o.tolerance;
}

bool vKgmInterval::IsJustEnclosingAtEnd(const vKgmInterval& o) const {
    return o.start - o.tolerance > start + tolerance &&
           AreFused(o.end, o.tolerance, end, tolerance);
}

bool vKgmInterval::IsJustOverlappingAtStart(const vKgmInterval& o) const {
    return AreFused(start, tolerance, o.start, o.tolerance) &&
           o.end - o.tolerance > end + tolerance;
}

bool vKgmInterval::IsJustOverlappingAtEnd(const vKgmInterval& o) const {
    return start - tolerance > o.start + o.tolerance &&
           AreFused(o.end, o.tolerance, end, tolerance);
}

bool vKgmInterval::IsOverlappingAtStart(const vKgmInterval& o) const {
    // The three gaps put the ends in the order start, o.start, end, o.end, as with [0, 5] and o =
    // [3, 8].
    return o.start - o.tolerance > start + tolerance && end - tolerance > o.start + o.tolerance &&
           o.end - o.tolerance > end + tolerance;
}

bool vKgmInterval::IsOverlappingAtEnd(const vKgmInterval& o) const {
    return start - tolerance > o.start + o.tolerance && o.end - o.tolerance > start + tolerance &&
           end - tolerance > o.end + o.tolerance;
}

bool vKgmInterval::IsOverlappingWith(const vKgmInterval& o) const {
    // Only a partial crossing counts; nested, equal or end-sharing ranges give false.
    return IsOverlappingAtStart(o) || IsOverlappingAtEnd(o);
}

vKgmInterval vKgmInterval::Unite(const vKgmInterval& a, const vKgmInterval& b) {
    // An empty operand is ignored wherever it lies, so it cannot stretch the hull.
    if (a.IsEmpty()) {
        return b;
    }
    if (b.IsEmpty()) {
        return a;
    }
    // A gap between the operands is filled: [0, 1] and [4, 5] give [0, 5].
    return vKgmInterval(std::min(a.start, b.start), std::max(a.end, b.end),
                        std::max(a.tolerance, b.tolerance));
}

vKgmInterval vKgmInterval::Intersect(const vKgmInterval& a, const vKgmInterval& b) {
    if (a.IsEmpty() || b.IsEmpty()) {
        return vKgmInterval(0, 0, std::max(a.tolerance, b.tolerance));
    }
    // For [0, 2] and [5, 8] this yields start 5, end 2, which IsEmpty does not report. Callers
    // have to compare the ends as well, as Subtract does.
    return vKgmInterval(std::max(a.start, b.start), std::min(a.end, b.end), kLibraryTolerance);
}

std::vector<vKgmInterval> vKgmInterval::Subtract(const vKgmInterval& a, const vKgmInterval& b) {
    const vKgmInterval common = Intersect(a, b);
    std::vector<vKgmInterval> pieces;
    // The second test catches operands that lie apart, whose backwards intersection is not empty;
    // a is then returned whole with its own tolerance.
    if (common.IsEmpty() || common.start > common.end) {
        pieces.push_back(a);
        return pieces;
    }
    // [0, 10] minus [3, 4] leaves [0, 3] and [4, 10]. When b covers a, neither piece is long
    // enough and the result is an empty vector.
    if (std::fabs(a.start - common.start) > kShortestPiece) {
        pieces.emplace_back(a.start, common.start, kLibraryTolerance);
    }
    if (std::fabs(common.end - a.end) > kShortestPiece) {
        pieces.emplace_back(common.end, a.end, kLibraryTolerance);
    }
    return pieces;
}

vKgmInterval operator*(double s, const vKgmInterval& interval) {
    return vKgmInterval(s * interval.Start(), s * interval.End(), interval.Tolerance());
}

vKgmInterval operator*(const vKgmInterval& interval, double s) {
    return s * interval;
}

vKgmInterval operator*(const vKXform& x, const vKgmInterval& interval) {
    // Just the scale factor is taken from x; nothing else in it affects the range.
    return x.GetScaling() * interval;
}

vKgmInterval operator+(double d, const vKgmInterval& interval) {
    return vKgmInterval(interval.Start() + d, interval.End() + d, interval.Tolerance());
}

vKgmInterval operator+(const vKgmInterval& interval, double d) {
    return d + interval;
}
