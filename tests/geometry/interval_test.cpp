// Parameter intervals: emptiness and relations with both tolerances, set operations, scaling,
// the periodic helpers and the dump.
#include "geometry/interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const double kTwoPi = 2 * 3.14159265358979323846;
const double kPi = 3.14159265358979323846;

// Bounds are compared to within a few units in the last place, but the tolerance must match
// exactly, as it is expected to be chosen and not computed.
void ExpectInterval(const vKgmInterval& i, double start, double end, double tolerance) {
    EXPECT_DOUBLE_EQ(i.Start(), start);
    EXPECT_DOUBLE_EQ(i.End(), end);
    EXPECT_EQ(i.Tolerance(), tolerance);
}

TEST(Interval, ConstructionAccessAndDump) {
    ExpectInterval(vKgmInterval(), 0, 0, 1e-8);
    // A single argument is the tolerance, not a point or an end: both ends stay 0.
    ExpectInterval(vKgmInterval(0.25), 0, 0, 0.25);
    vKgmInterval i(3, 1, 0.5);  // stored backwards as given
    ExpectInterval(i, 3, 1, 0.5);
    // Span is signed, end minus start, so a backwards interval gives 1 - 3 = -2. Proportion uses
    // it as it is: 3 + 0.25 * -2 = 2.5.
    EXPECT_EQ(i.Span(), -2);
    EXPECT_EQ(i.Proportion(0.25), 2.5);
    // The setter stores the magnitude, so a negative argument still leaves a usable tolerance.
    i.SetTolerance(-0.1);
    EXPECT_EQ(i.Tolerance(), 0.1);
    i.SetStart(-1);
    i.SetEnd(4);
    ExpectInterval(i, -1, 4, 0.1);
    i = i;
    ExpectInterval(i, -1, 4, 0.1);

    // The tolerance does not appear in the dump, so intervals that differ only in it print alike.
    EXPECT_EQ(vKgmInterval(0, 1, 0.3).Dump(), "(0.00000000, 1.00000000)");
    EXPECT_EQ(vKgmInterval(-2.5, 1.0 / 3, 1e-8).Dump(), "(-2.50000000, 0.33333333)");
}

TEST(Interval, EmptinessAndValueTests) {
    // Empty means the span's magnitude is at most twice the tolerance, limit included. A clearly
    // backwards interval is therefore not empty, and callers who need ordered ends must check the
    // sign of Span.
    EXPECT_TRUE(vKgmInterval(0, 2e-8, 1e-8).IsEmpty());
    EXPECT_FALSE(vKgmInterval(0, 2.1e-8, 1e-8).IsEmpty());
    EXPECT_FALSE(vKgmInterval(1, 0, 1e-8).IsEmpty());  // backwards by more than twice
    EXPECT_TRUE(vKgmInterval(1, 1 - 1e-8, 1e-8).IsEmpty());

    const vKgmInterval i(0, 1, 0.1);
    // The tolerance widens the range to [-0.1, 1.1], ends included.
    EXPECT_TRUE(i.Contains(-0.1));
    EXPECT_TRUE(i.Contains(1.1));
    EXPECT_FALSE(i.Contains(-0.11));
    EXPECT_FALSE(i.Contains(1.11));
    // NaN fails the comparisons that would place it outside, so it counts as contained.
    // ContainsInside needs its comparisons to succeed and rejects it.
    EXPECT_TRUE(i.Contains(std::nan("")));
    EXPECT_TRUE(i.ContainsInside(0.5));
    // Here the tolerance narrows the range instead, to strictly between 0.1 and 0.9.
    EXPECT_FALSE(i.ContainsInside(0.1));
    EXPECT_FALSE(i.ContainsInside(0.9));
    EXPECT_FALSE(i.ContainsInside(std::nan("")));
}

TEST(Interval, RelationsUseBothTolerances) {
    const vKgmInterval a(0, 1, 1e-8);
    // The gap of 1.5e-8 is more than either tolerance but less than their sum of 2e-8, so the
    // intervals touch. The gap of 2.5e-8 further down exceeds the sum and separates them.
    const vKgmInterval touching(1 + 1.5e-8, 2, 1e-8);
    EXPECT_TRUE(a.IsJustBefore(touching));
    EXPECT_FALSE(a.IsBefore(touching));
    EXPECT_TRUE(touching.IsJustAfter(a));
    EXPECT_TRUE(a.IsConnectingTo(touching));
    EXPECT_TRUE(touching.IsConnectingTo(a));
    const vKgmInterval apart(1 + 2.5e-8, 2, 1e-8);
    EXPECT_TRUE(a.IsBefore(apart));
    EXPECT_TRUE(apart.IsAfter(a));
    EXPECT_FALSE(a.IsConnectingTo(apart));

    const vKgmInterval wide(0, 1, 0.25);
    // Both ends differ by 0.2, within the summed tolerance of 0.25. As with any comparison within
    // a tolerance, a == b and b == c do not ensure a == c.
    EXPECT_TRUE(vKgmInterval(0.2, 1.2, 0.0) == wide);
    EXPECT_FALSE(vKgmInterval(0.3, 1, 0.0) == wide);
    EXPECT_TRUE(vKgmInterval(0.3, 1, 0.0) != wide);
    EXPECT_TRUE(vKgmInterval(0.3, 1, 0.05) == wide);  // 0.3 within 0.25 + 0.05

    // One table of placements of o = [os, oe] against [0, 10], all tolerances 0.1.
    struct Case {
        double os, oe;
        bool similar, inside, enclosing, enclosingAtStart, enclosingAtEnd, overlappingStart,
            overlappingEnd, justOverlapStart, justOverlapEnd;
    };
    // At most one relation holds for each row, so the relations exclude one another. "Start" and
    // "end" refer to o: [5, 15] has its start within [0, 10], hence overlapping at start. The
    // "just" forms need that end to coincide as well: [0, 5] stops short of 10 and is enclosed at
    // start, while [0, 15] runs past it and just overlaps at start.
    const Case cases[] = {
        // os  oe    sim    inside enclos encS   encE   ovS    ovE    jovS   jovE
        {0.1, 9.9, true, false, false, false, false, false, false, false, false},
        {2, 8, false, false, true, false, false, false, false, false, false},
        {-2, 12, false, true, false, false, false, false, false, false, false},
        {0, 5, false, false, false, true, false, false, false, false, false},
        {5, 10, false, false, false, false, true, false, false, false, false},
        {5, 15, false, false, false, false, false, true, false, false, false},
        {-5, 5, false, false, false, false, false, false, true, false, false},
        {0, 15, false, false, false, false, false, false, false, true, false},
        {-5, 10, false, false, false, false, false, false, false, false, true},
        {20, 30, false, false, false, false, false, false, false, false, false},
    };
    // The two tolerances add up to 0.2, so the first row's ends, each 0.1 away, coincide with
    // these.
    const vKgmInterval self(0, 10, 0.1);
    for (const Case& c : cases) {
        const vKgmInterval o(c.os, c.oe, 0.1);
        SCOPED_TRACE(o.Dump());
        EXPECT_EQ(self.IsSimilar(o), c.similar);
        EXPECT_EQ(self.IsEnclosing(o), c.enclosing);
        EXPECT_EQ(o.IsInside(self), c.enclosing);
        // Containing an interval means similar or strictly enclosing. [0, 5] shares its start with
        // [0, 10] and so is not contained, which differs from the usual set meaning.
        EXPECT_EQ(self.Contains(o), c.similar || c.enclosing);
        EXPECT_EQ(o.IsContainedBy(self), c.similar || c.enclosing);
        EXPECT_EQ(self.IsJustEnclosingAtStart(o), c.enclosingAtStart);
        EXPECT_EQ(self.IsJustEnclosingAtEnd(o), c.enclosingAtEnd);
        EXPECT_EQ(self.IsOverlappingAtStart(o), c.overlappingStart);
        EXPECT_EQ(self.IsOverlappingAtEnd(o), c.overlappingEnd);
        // The "just" overlaps are left out: [0, 15] against [0, 10] gives false.
        EXPECT_EQ(self.IsOverlappingWith(o), c.overlappingStart || c.overlappingEnd);
        EXPECT_EQ(self.IsJustOverlappingAtStart(o), c.justOverlapStart);
        EXPECT_EQ(self.IsJustOverlappingAtEnd(o), c.justOverlapEnd);
        // Overlap and enclosure read the same from the other side.
        EXPECT_EQ(o.IsOverlappingAtEnd(self), c.overlappingStart);
        EXPECT_EQ(o.IsOverlappingAtStart(self), c.overlappingEnd);
        EXPECT_EQ(self.IsInside(o), c.inside);
    }
}

TEST(Interval, UniteIntersectSubtract) {
    const vKgmInterval empty(0, 0, 0.5);
    // An empty operand is ignored, and the other comes back with its own tolerance. In the next
    // call [5, 5] neither stretches the result nor passes on its 0.2.
    ExpectInterval(vKgmInterval::Unite(empty, vKgmInterval(2, 3, 0.5)), 2, 3, 0.5);
    ExpectInterval(vKgmInterval::Unite(vKgmInterval(2, 3, 0.1), vKgmInterval(5, 5, 0.2)), 2, 3,
                   0.1);
    // Two non-empty operands give the smallest interval covering both, from min(2, -1) to max(3,
    // 2.5), with the larger tolerance.
    ExpectInterval(vKgmInterval::Unite(vKgmInterval(2, 3, 0.1), vKgmInterval(-1, 2.5, 0.2)), -1, 3,
                   0.2);

    // Disjoint operands yield a backwards result: the larger start 2 and the smaller end 1.
    // IsEmpty() is false for it, so a negative Span is the sign of no overlap.
    ExpectInterval(vKgmInterval::Intersect(vKgmInterval(0, 1, 1e-8), vKgmInterval(2, 3, 1e-8)), 2,
                   1, 1e-8);
    ExpectInterval(vKgmInterval::Intersect(vKgmInterval(0, 0, 1e-8), vKgmInterval(2, 3, 0.5)), 0, 0,
                   0.5);
    // A real overlap carries the default tolerance of 1e-8 and not that of either operand.
    ExpectInterval(vKgmInterval::Intersect(vKgmInterval(0, 2, 0.1), vKgmInterval(1, 3, 0.2)), 1, 2,
                   1e-8);
    ExpectInterval(vKgmInterval::Intersect(vKgmInterval(0, 1, 1e-8), vKgmInterval(1, 2, 1e-8)), 1,
                   1, 1e-8);

    struct Case {
        vKgmInterval a, b;
        std::vector<std::pair<double, double>> pieces;
    };
    // A hole in the middle leaves two pieces in ascending order. A remainder no longer than the
    // tolerance is dropped, as with [0, 1] minus [0, 1 - 1e-8], and touching at a single point
    // removes nothing.
    const Case cases[] = {
        {vKgmInterval(0, 1, 1e-8), vKgmInterval(2, 3, 1e-8), {{0, 1}}},
        {vKgmInterval(0, 3, 1e-8), vKgmInterval(1, 2, 1e-8), {{0, 1}, {2, 3}}},
        {vKgmInterval(0, 1, 1e-8), vKgmInterval(0, 1, 1e-8), {}},
        {vKgmInterval(0, 1, 1e-8), vKgmInterval(0, 1 - 1e-8, 1e-8), {}},
        {vKgmInterval(0, 3, 1e-8), vKgmInterval(-1, 2, 1e-8), {{2, 3}}},
        {vKgmInterval(0, 3, 1e-8), vKgmInterval(2, 4, 1e-8), {{0, 2}}},
        {vKgmInterval(0, 3, 1e-8), vKgmInterval(-1, 4, 1e-8), {}},
        {vKgmInterval(0, 1, 1e-8), vKgmInterval(1, 2, 1e-8), {{0, 1}}},  // one-point overlap
    };
    for (const Case& c : cases) {
        const std::vector<vKgmInterval> pieces = vKgmInterval::Subtract(c.a, c.b);
        SCOPED_TRACE(c.a.Dump() + " minus " + c.b.Dump());
        // Must stop the test on a mismatch, since the loop indexes both lists by the same k.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t k = 0; k < pieces.size(); ++k) {
            ExpectInterval(pieces[k], c.pieces[k].first, c.pieces[k].second, 1e-8);
        }
    }
    // A disjoint operand leaves a as it is, tolerance included.
    ExpectInterval(vKgmInterval::Subtract(vKgmInterval(0, 1, 0.3), vKgmInterval(2, 3, 1e-8))[0], 0,
                   1, 0.3);
}

TEST(Interval, ArithmeticKeepsOrIgnoresTheTolerance) {
    vKgmInterval i(1, 3, 0.1);
    // Negation swaps the ends to keep them in order but falls back to the default tolerance.
    // Reverse() does the same to the ends and keeps 0.1.
    ExpectInterval(-i, -3, -1, 1e-8);
    i.Reverse();
    ExpectInterval(i, -3, -1, 0.1);
    ExpectInterval(-1.0 * vKgmInterval(1, 3, 0.1), -1, -3, 0.1);  // not reordered
    ExpectInterval(vKgmInterval(1, 3, 0.1) * 2.0, 2, 6, 0.1);
    ExpectInterval(0.5 + vKgmInterval(1, 3, 0.1), 1.5, 3.5, 0.1);
    ExpectInterval(vKgmInterval(1, 3, 0.1) + -1.0, 0, 2, 0.1);
    // A transform acts through its scale factor alone, so the translation in the next check leaves
    // the interval as it was.
    ExpectInterval(vKXform::ScaleXform(3) * vKgmInterval(1, 2, 0.1), 3, 6, 0.1);
    ExpectInterval(vKXform::TranslateXform(vKVector3<double>(5, 5, 5)) * vKgmInterval(1, 2, 0.1), 1,
                   2, 0.1);
    vKgmInterval j(1, 2, 0.1);
    j *= -2;
    ExpectInterval(j, -2, -4, 0.1);
    // One is subtracted from the start and added to the end. On the backwards [-2, -4] this
    // shrinks the interval to the point -3.
    j.InflateBothsides(1);
    ExpectInterval(j, -3, -3, 0.1);

    vKgmInterval k(1, 3);
    // The middle 2 stays put and the half-length doubles from 1 to 2, giving [0, 4]. The factor
    // 0.25 then cuts the half-length to 0.5. A point has no length to scale and stays put.
    k.ScaleAtMiddle(2);
    ExpectInterval(k, 0, 4, 1e-8);
    k.ScaleAtMiddle(0.25);
    ExpectInterval(k, 1.5, 2.5, 1e-8);
    vKgmInterval point(1, 1);
    point.ScaleAtMiddle(5);
    ExpectInterval(point, 1, 1, 1e-8);
}

TEST(Interval, PeriodicHelpers) {
    // The result lies in [min, min + period): 7 - 2π is about 0.717.
    EXPECT_DOUBLE_EQ(vKgmInterval::AngleClampMin(7, 0, kTwoPi), 7 - kTwoPi);
    // A value a hair below min snaps to min instead of jumping almost a full period up. At 1e-7
    // below, it does wrap.
    EXPECT_EQ(vKgmInterval::AngleClampMin(-1e-9, 0, kTwoPi), 0);
    EXPECT_DOUBLE_EQ(vKgmInterval::AngleClampMin(-1e-7, 0, kTwoPi), kTwoPi - 1e-7);
    EXPECT_EQ(vKgmInterval::AngleClampMin(kTwoPi, 0, kTwoPi), 0);
    // A zero or negligible period returns min, as there is no meaningful number of turns to
    // remove.
    EXPECT_EQ(vKgmInterval::AngleClampMin(5, 1, 0), 1);
    EXPECT_EQ(vKgmInterval::AngleClampMin(5, 1, 1e-14), 1);
    // The counterpart keeps the upper end and drops the lower, (max - period, max], so 0 moves up
    // to 2π.
    EXPECT_EQ(vKgmInterval::AngleClampMax(0, kTwoPi, kTwoPi), kTwoPi);
    EXPECT_DOUBLE_EQ(vKgmInterval::AngleClampMax(-1, kPi, kTwoPi), -1);
    EXPECT_DOUBLE_EQ(vKgmInterval::AngleClampMax(4, kPi, kTwoPi), 4 - kTwoPi);

    // These angles lie on either side of the seam, nearly 2π apart as numbers yet only 1e-7 apart
    // on the circle. Whole turns are ignored, 6π being three of them, but a half turn is not.
    EXPECT_TRUE(vKgmInterval::EqualClampedAngles(kTwoPi - 1e-7, 0));
    EXPECT_TRUE(vKgmInterval::EqualClampedAngles(kPi, -kPi));
    EXPECT_TRUE(vKgmInterval::EqualClampedAngles(1 + 6 * kPi, 1));
    EXPECT_FALSE(vKgmInterval::EqualClampedAngles(1 + kPi, 1));
    EXPECT_FALSE(vKgmInterval::EqualClampedAngles(1.00001, 1));

    // The end moves up one period to about 7.283 because 1 lies below 5. In the next case the
    // start comes down instead, to about 0.717, which is already below 1.
    ExpectInterval(vKgmInterval::CreatePositive(5, 1, kTwoPi), 5, 1 + kTwoPi, 1e-8);
    ExpectInterval(vKgmInterval::CreatePositive(7, 1, kTwoPi), 7 - kTwoPi, 1, 1e-8);
    // Without a positive period there is nothing to add, so the ends are swapped into order. The
    // form without a period does the same.
    ExpectInterval(vKgmInterval::CreatePositive(3, 1, 0), 1, 3, 1e-8);
    ExpectInterval(vKgmInterval::CreatePositive(3, 1, -1), 1, 3, 1e-8);
    ExpectInterval(vKgmInterval::CreatePositive(1, 3, kTwoPi), 1, 3, 1e-8);
    ExpectInterval(vKgmInterval::CreatePositive(3, 1), 1, 3, 1e-8);
    ExpectInterval(vKgmInterval::CreatePositive(1, 3), 1, 3, 1e-8);
}

TEST(Interval, AngleClampLandsInOnePeriod) {
    std::mt19937 random(18);
    std::uniform_real_distribution<double> value(-100, 100);
    std::uniform_real_distribution<double> start(-10, 10);
    // Periods start at 0.01, well clear of the negligible ones for which the clamp simply returns
    // min.
    std::uniform_real_distribution<double> length(0.01, 10);
    for (int trial = 0; trial < 20000; ++trial) {
        const double x = value(random);
        const double min = start(random);
        const double period = length(random);
        const double clamped = vKgmInterval::AngleClampMin(x, min, period);
        ASSERT_GE(clamped, min) << x << " " << min << " " << period;
        // The upper end is excluded, so each angle has a single representative. Rounding must not
        // push a result onto it.
        ASSERT_LT(clamped, min + period) << x << " " << min << " " << period;
        // Moved by a whole number of periods.
        const double turns = (x - clamped) / period;
        // A whole number is checked within 1e-9 because dividing by a small period magnifies
        // rounding in the subtraction.
        ASSERT_NEAR(turns, std::round(turns), 1e-9);

        // The random min serves as the upper bound here, so the result must lie in (min - period,
        // min].
        const double max = vKgmInterval::AngleClampMax(x, min, period);
        ASSERT_GT(max, min - period);
        ASSERT_LE(max, min);
    }
}

}  // namespace
