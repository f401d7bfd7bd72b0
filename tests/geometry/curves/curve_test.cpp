// The curve base: default tangent, derivatives, curvature, Frenet frame and reversed copy on a
// helix, their failure answers, and the shortest-path search against a brute-force search.
#include "geometry/curves/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/test_curves.h"
#include "tests/support/vector_expect.h"

namespace {

using vk::test::ExpectNear;

using vk::test::TestHelix;
using Point = vKPoint3<double>;
using Vector = vKVector3<double>;
using Unit = vKUnitVector3<double>;

// One helix and the parameter to test it at. The expected values below are those of (radius cos t,
// radius sin t, pitch t), so the pitch is the rise per radian, not per turn.
struct HelixCase {
    double radius;
    double pitch;
    double t;
};

// The cases include a flat circle (pitch 0), a negative parameter, a falling helix (pitch -1) and
// the parameter 0.
const HelixCase kHelices[] = {
    {1.0, 0.0, 0.3}, {1.0, 1.0, -2.0}, {2.5, 0.4, 1.2}, {0.5, 3.0, 4.0}, {3.0, -1.0, 0.0},
};

TEST(CurveBase, DerivativesMatchDifferenceQuotientsOfTheHelix) {
    // The step balances two errors. The quotients' own error shrinks with h * h = 1e-8, but the
    // second difference also divides rounding errors near 1e-16 by 1e-8, so a much smaller step
    // would spoil it. That is why the second derivative gets the looser tolerance.
    const double h = 1e-4;
    for (const HelixCase& c : kHelices) {
        const TestHelix helix(c.radius, c.pitch);
        Point before, after, at;
        ASSERT_EQ(helix.Evaluate(c.t - h, before), Ok);
        ASSERT_EQ(helix.Evaluate(c.t + h, after), Ok);
        ASSERT_EQ(helix.Evaluate(c.t, at), Ok);
        Vector d1, d2;
        ASSERT_EQ(helix.Derivative(c.t, d1), Ok);
        ASSERT_EQ(helix.Derivative2(c.t, d2), Ok);
        ExpectNear(d1, (after - before) / (2 * h), 1e-7);
        const Vector secondDifference = ((after - at) - (at - before)) / (h * h);
        ExpectNear(d2, secondDifference, 1e-5);
    }
}

TEST(CurveBase, HelixTangentCurvatureAndFrenetFrame) {
    for (const HelixCase& c : kHelices) {
        TestHelix helix(c.radius, c.pitch);
        const double r = c.radius, k = c.pitch, t = c.t;
        // The length of the first derivative, the same at each parameter of a helix. For radius 1
        // and pitch 1 it is sqrt(2), and the curvature is 1 / (1 + 1) = 0.5.
        const double speed = std::sqrt(r * r + k * k);
        const Vector tangent(-r * std::sin(t) / speed, r * std::cos(t) / speed, k / speed);

        Unit v;
        ASSERT_EQ(helix.Tangent(t, v), Ok);
        ExpectNear(v, tangent, 1e-14);

        // No curvature is negative, so an output left unwritten cannot pass for a result.
        double curvature = -1;
        ASSERT_EQ(helix.Curvature(t, curvature), Ok);
        EXPECT_NEAR(curvature, r / (r * r + k * k), 1e-14);

        vKgmFrame frame;
        ASSERT_EQ(helix.GetFrenetFrame(t, frame), Ok);
        Point p;
        helix.Evaluate(t, p);
        EXPECT_TRUE(frame.Origin() == p);
        EXPECT_TRUE(frame.RightHand());
        // The frame's x axis is the principal normal, which points from the curve straight to the
        // helix axis and so has no z part; its z axis is the tangent.
        ExpectNear(frame.DirX(), Vector(-std::cos(t), -std::sin(t), 0), 1e-14);
        ExpectNear(frame.DirZ(), tangent, 1e-14);
        // The binormal, tangent x normal.
        ExpectNear(frame.DirY(), tangent.Cross(frame.DirX()), 1e-14);
    }
}

TEST(CurveBase, FailuresOfTheCalledOperationsLeaveTheOutputsAlone) {
    TestHelix helix(1, 1);
    // Narrows the helix to the parameters 0 to 1, which puts the 2 and -1 used below outside on
    // either side.
    helix.lowest = 0;
    helix.highest = 1;
    Unit v(0, 0, 1);
    EXPECT_EQ(helix.Tangent(2, v), OutOfRange);
    EXPECT_TRUE(v == Unit(0, 0, 1));
    // The outputs are preset to values the helix would not give, so any write before the failure
    // is returned would show.
    Vector d(7, 7, 7);
    EXPECT_EQ(helix.Derivative(-1, d), OutOfRange);
    EXPECT_EQ(helix.Derivative2(-1, d), OutOfRange);
    EXPECT_TRUE(d == Vector(7, 7, 7));
    double k = 42;
    EXPECT_EQ(helix.Curvature(2, k), OutOfRange);
    EXPECT_EQ(k, 42);

    const vKgmFrame marker(Point(5, 6, 7), Unit(0, 0, 1), false);
    vKgmFrame frame = marker;
    EXPECT_EQ(helix.GetFrenetFrame(2, frame), OutOfRange);
    EXPECT_TRUE(frame == marker);
}

TEST(CurveBase, StationaryPointHasNoCurvatureAndAZeroTangent) {
    const TestHelix still(0, 0);
    double k = 42;
    // With radius and pitch 0 the speed is 0, and curvature divides by its cube, so the call must
    // refuse.
    EXPECT_EQ(still.Curvature(1, k), InvalidInput);
    EXPECT_EQ(k, 42);
    Unit v(1, 0, 0);
    // Unlike the curvature, the tangent reports Ok here, so a caller cannot rely on the status
    // alone and must look at the length.
    EXPECT_EQ(still.Tangent(1, v), Ok);
    EXPECT_EQ(v.SquaredLength(), 0);
}

// Where d1 x d2 vanishes the principal normal is undefined: the frame is refused rather than
// handed out with zero axes.
TEST(CurveBase, FrenetFrameIsRefusedWhereTheNormalIsUndefined) {
    const vKgmFrame marker(Point(5, 6, 7), Unit(0, 0, 1), false);
    // The first pair is a straight line with a nonzero tangent but no second derivative; the
    // second does not move at all. Both make the cross product vanish.
    for (const auto& [radius, pitch] : {std::pair{0.0, 2.0}, std::pair{0.0, 0.0}}) {
        TestHelix curve(radius, pitch);
        vKgmFrame frame = marker;
        EXPECT_EQ(curve.GetFrenetFrame(0.5, frame), ComputationFailed);
        EXPECT_TRUE(frame == marker);
    }
    // A straight curve still has its tangent and zero curvature.
    TestHelix straight(0, 2);
    double k = -1;
    EXPECT_EQ(straight.Curvature(0.5, k), Ok);
    EXPECT_EQ(k, 0);
}

TEST(CurveBase, ReversedCopyAndCloneAsGeometry) {
    const TestHelix helix(2, 1);
    vKPtrWrapper<vKgmCurve*> reversed = helix.GetReversed();
    ASSERT_TRUE(reversed);
    EXPECT_EQ(helix.CompareTo(reversed.Get()), vKgmGeometry::Opposite);
    // Reversal works on a copy: the original, which is const here, keeps its sense.
    EXPECT_EQ(helix.Sense(), 1);
    Point p, q;
    helix.Evaluate(0.7, p);
    // Reversing negates the parameter, so the copy at -0.7 is the original at 0.7, with no
    // rounding difference.
    reversed->Evaluate(-0.7, q);
    EXPECT_TRUE(p == q);

    TestHelix stubborn(2, 1);
    stubborn.reversible = false;
    // When the curve cannot be reversed the result is an empty wrapper, so callers must test it
    // before use.
    EXPECT_FALSE(stubborn.GetReversed());

    vKPtrWrapper<vKgmGeometry*> clone = helix.CloneGeometry();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.Get(), &helix);
    EXPECT_NE(dynamic_cast<TestHelix*>(clone.Get()), nullptr);
    EXPECT_EQ(helix.CompareTo(clone.Get()), vKgmGeometry::Equal);
}

TEST(CurveBase, TypeCodes) {
    const TestHelix helix(1, 1);
    EXPECT_EQ(helix.GetType(), vKgmCurveType_e::Curve);
    EXPECT_EQ(vKgmCurve::ClassType(), 0);
    EXPECT_TRUE(helix.IsKindOf(Curve));
    EXPECT_FALSE(helix.IsKindOf(Line));
    // A value that names no curve type must be answered with false.
    EXPECT_FALSE(helix.IsKindOf(static_cast<vKgmCurveType_e>(-1)));
    EXPECT_FALSE(helix.IsDegenerate());
    // These two lines pin the numbers behind the names, so inserting an enumerator before them
    // fails the test.
    EXPECT_EQ(static_cast<int>(CompositeCurve), 7);
    EXPECT_EQ(static_cast<int>(vKgmError::NotImplemented), 5);
}

using Edges = std::vector<std::pair<std::pair<int, int>, double>>;

// An edge is written {{node, node}, weight} and can be walked both ways, as the search from 2 back
// to 0 shows.
TEST(ShortestPath, SmallGraphs) {
    double length = 0;
    std::vector<int> path;
    const Edges triangle = {{{0, 1}, 1}, {{1, 2}, 1}, {{0, 2}, 5}};
    EXPECT_TRUE(vKgmCurve::GetShortestPath(3, 0, 2, triangle, length, path));
    // The detour over node 1 costs 1 + 1 = 2 and beats the direct edge of 5.
    EXPECT_EQ(length, 2);
    EXPECT_EQ(path, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(vKgmCurve::GetShortestPath(3, 2, 0, triangle, length, path));
    EXPECT_EQ(path, (std::vector<int>{2, 1, 0}));

    // Node 2 has no edge here. An unreachable target gives false and length -1, but the path still
    // holds the target itself.
    EXPECT_FALSE(vKgmCurve::GetShortestPath(3, 0, 2, {{{0, 1}, 1}}, length, path));
    EXPECT_EQ(length, -1);
    EXPECT_EQ(path, std::vector<int>{2});

    // A negative weight, a node outside the graph and a NaN weight are skipped; of two parallel
    // edges the lighter counts.
    const Edges odd = {{{0, 2}, -1},  {{0, 3}, 0.5},
                       {{3, 2}, 0.5}, {{0, 1}, std::numeric_limits<double>::quiet_NaN()},
                       {{1, 2}, 4},   {{1, 0}, 3},
                       {{0, 1}, 2}};
    EXPECT_TRUE(vKgmCurve::GetShortestPath(3, 0, 2, odd, length, path));
    // What remains is 0-1 at 2, the lighter of 2 and 3, and 1-2 at 4, together 6. Accepting node 3
    // would give 0.5 + 0.5 = 1 instead.
    EXPECT_EQ(length, 6);
    EXPECT_EQ(path, (std::vector<int>{0, 1, 2}));

    // A search from a node to itself succeeds with length 0 and a path of that one node.
    EXPECT_TRUE(vKgmCurve::GetShortestPath(3, 1, 1, triangle, length, path));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(path, std::vector<int>{1});
}

TEST(ShortestPath, InvalidArgumentsAnswerFalseAndClearThePath) {
    const Edges edges = {{{0, 1}, 1}};
    struct Case {
        int n, from, to;
        bool emptyEdges;
    };
    // Node counts of 0 and below, then indices outside 0 to n - 1. In the last case start and
    // target coincide, yet an empty edge list still makes the call fail.
    const Case cases[] = {{0, 0, 0, false}, {-2, 0, 0, false}, {2, -1, 1, false},
                          {2, 0, 2, false}, {2, 2, 0, false},  {2, 0, 0, true}};
    for (const Case& c : cases) {
        double length = 5;
        std::vector<int> path = {9, 9};
        EXPECT_FALSE(vKgmCurve::GetShortestPath(c.n, c.from, c.to, c.emptyEdges ? Edges{} : edges,
                                                length, path));
        EXPECT_EQ(length, -1);
        // An empty path sets invalid arguments apart from an unreachable target, which leaves the
        // target in the path.
        EXPECT_TRUE(path.empty());
    }
}

// The lightest simple path by trying them all.
double BruteForce(int n, const std::vector<std::vector<double>>& weight, int from, int to) {
    std::vector<bool> visited(n, false);
    double best = -1;
    // Walks depth first, with visited marking the nodes on the current path only. It is a
    // std::function because the lambda has to call itself by name.
    std::function<void(int, double)> walk = [&](int node, double sum) {
        if (node == to) {
            if (best < 0 || sum < best) {
                best = sum;
            }
            // Weights are not negative, so going on past the target could not give a lighter path.
            return;
        }
        visited[node] = true;
        for (int next = 0; next < n; ++next) {
            // A negative entry means no edge; 0 is a real weight and must be followed.
            if (!visited[next] && weight[node][next] >= 0) {
                walk(next, sum + weight[node][next]);
            }
        }
        // Unmarking on the way back lets other paths pass through this node; without it some
        // routes would never be tried.
        visited[node] = false;
    };
    walk(from, 0);
    return best;
}

TEST(ShortestPath, RandomGraphsAgreeWithBruteForce) {
    // A fixed seed keeps the raw generator sequence the same from run to run, so a reported trial
    // number can be found again.
    std::mt19937 random(20261227);
    for (int trial = 0; trial < 400; ++trial) {
        // Two to seven nodes, few enough for trying all simple paths, whose number grows
        // factorially.
        const int n = 2 + static_cast<int>(random() % 6);
        std::vector<std::vector<double>> weight(n, std::vector<double>(n, -1));
        Edges edges;
        // At least one edge, up to 2n + 1: an empty list would be refused even when start and
        // target coincide, which the expected value does not allow for.
        const int edgeCount = static_cast<int>(random() % (2 * n + 1)) + 1;
        for (int e = 0; e < edgeCount; ++e) {
            const int i = static_cast<int>(random() % n);
            const int j = static_cast<int>(random() % n);
            // Whole weights make ties between paths common.
            const double w = (random() % 2 == 0) ? static_cast<double>(random() % 4)
                                                 : std::uniform_real_distribution(0.0, 5.0)(random);
            edges.push_back({{i, j}, w});
            // The table keeps the lightest of parallel edges in both directions and leaves out
            // loops, which cannot shorten a path. The search itself still receives them all.
            if (i != j && (weight[i][j] < 0 || w < weight[i][j])) {
                weight[i][j] = weight[j][i] = w;
            }
        }
        const int from = static_cast<int>(random() % n);
        const int to = static_cast<int>(random() % n);
        double length = 0;
        std::vector<int> path;
        const bool found = vKgmCurve::GetShortestPath(n, from, to, edges, length, path);
        const double expected = from == to ? 0.0 : BruteForce(n, weight, from, to);
        // BruteForce returns -1 when it never reaches the target, so the sign alone says whether a
        // path exists.
        ASSERT_EQ(found, expected >= 0) << "trial " << trial;
        if (!found) {
            EXPECT_EQ(length, -1);
            EXPECT_EQ(path, std::vector<int>{to});
            continue;
        }
        EXPECT_NEAR(length, expected, 1e-12) << "trial " << trial;
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), from);
        EXPECT_EQ(path.back(), to);
        // Several paths can tie, so the returned one is not compared node by node: its edges must
        // exist and add up to the reported length. A path of one node adds up to 0.
        double sum = 0;
        for (size_t s = 1; s < path.size(); ++s) {
            const double w = weight[path[s - 1]][path[s]];
            // Stops before the -1 of a missing edge could enter the sum.
            ASSERT_GE(w, 0) << "trial " << trial << ": no edge " << path[s - 1] << "-" << path[s];
            sum += w;
        }
        EXPECT_NEAR(sum, length, 1e-12);
    }
}

}  // namespace
