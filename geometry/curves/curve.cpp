// The curve base: default bodies built on a curve's own evaluation, and the shortest-path search.
#include "geometry/curves/curve.h"

#include <algorithm>

#include "geometry/unit_vector_internal.h"

// Builds the common curve operations on the few that a concrete class supplies: Evaluate,
// Derivatives, Clone and Reverse. Tangent and both derivative calls go straight to Derivatives,
// while Curvature and GetFrenetFrame go through the virtual derivative calls and so follow an
// override of those too. The first error met is handed back unchanged. GetShortestPath stands
// apart: it is static and works only on the graph passed in.
template class vKPtrWrapper<vKgmCurve*>;

using vk::geometry::Unit;

namespace {

constexpr double kStationary = 1e-8;

}  // namespace

vKgmCurve::vKgmCurve() = default;

vKgmCurve::vKgmCurve(const vKgmCurve& other) = default;

vKgmCurve& vKgmCurve::operator=(const vKgmCurve& other) = default;

vKgmCurve::~vKgmCurve() = default;

vKPtrWrapper<vKgmGeometry*> vKgmCurve::CloneGeometry() const {
    return vKPtrWrapper<vKgmGeometry*>(Clone());
}

vKgmCurveType_e vKgmCurve::GetType() const {
    return Curve;
}

bool vKgmCurve::IsKindOf(vKgmCurveType_e type) const {
    return type == Curve;
}

vKgmCurveType_e vKgmCurve::ClassType() {
    return Curve;
}

vKPtrWrapper<vKgmCurve*> vKgmCurve::GetReversed() const {
    vKPtrWrapper<vKgmCurve*> reversed = Clone();
    // The reversal is done on the clone, so this curve keeps its sense. An empty clone is caught
    // before it is used.
    if (!reversed || !reversed->Reverse()) {
        return vKPtrWrapper<vKgmCurve*>();
    }
    return reversed;
}

vKgmError vKgmCurve::Tangent(double t, vKUnitVector3<double>& v) const {
    vKVector3<double> d1;
    const vKgmError error = Derivatives(t, 1, d1);
    if (error != Ok) {
        return error;
    }
    // A stationary point is no error here: the call returns Ok with a zero vector, whereas
    // Curvature refuses the same point. Callers that need a direction must test v.
    v = Unit(d1);
    return Ok;
}

vKgmError vKgmCurve::Derivative(double t, vKVector3<double>& v) const {
    return Derivatives(t, 1, v);
}

vKgmError vKgmCurve::Derivative2(double t, vKVector3<double>& v) const {
    return Derivatives(t, 2, v);
}

vKgmError vKgmCurve::Curvature(double t, double& k) const {
    vKVector3<double> d1;
    vKVector3<double> d2;
    vKgmError error = Derivative(t, d1);
    if (error != Ok) {
        return error;
    }
    error = Derivative2(t, d2);
    if (error != Ok) {
        return error;
    }
    const double speed = d1.Length();
    // Tested before the division, which would otherwise divide by zero or blow up a tiny speed
    // through its cube.
    if (speed <= kStationary) {
        return InvalidInput;
    }
    // The cube cancels the speed of the parameter: running twice as fast multiplies both the cross
    // product and the cube by 8. For a circle of radius 2 traced by its angle, |d1| = |d2| = 2,
    // giving 4 / 8 = 0.5.
    k = d1.Cross(d2).Length() / (speed * speed * speed);
    return Ok;
}

vKgmError vKgmCurve::GetFrenetFrame(double t, vKgmFrame& f) {
    vKPoint3<double> p;
    vKVector3<double> d1;
    vKVector3<double> d2;
    vKgmError error = Evaluate(t, p);
    if (error == Ok) {
        error = Derivative(t, d1);
    }
    if (error == Ok) {
        error = Derivative2(t, d2);
    }
    if (error != Ok) {
        return error;
    }
    const vKUnitVector3<double> binormal = Unit(d1.Cross(d2));
    // The order of the factors makes the normal point to the inside of the bend. At (1, 0, 0) on a
    // counterclockwise unit circle, d1 is (0, 1, 0) and the binormal (0, 0, 1), so the normal is
    // (-1, 0, 0), towards the centre.
    const vKUnitVector3<double> normal = Unit(binormal.Cross(d1));
    // Where the derivatives are parallel (a straight piece, a stationary point) there is no
    // normal plane to speak of: a frame of zero axes would pass for a result.
    if (binormal.SquaredLength() == 0 || normal.SquaredLength() == 0) {
        return ComputationFailed;
    }
    f = vKgmFrame(p, normal, binormal, true);
    return Ok;
}

bool vKgmCurve::IsDegenerate() const {
    return false;
}

// The adaptive polyline and what is built on it (box, line intersection) are not part of the
// library yet: until then these answer that nothing was made.
vKBox3<double> vKgmCurve::GetBoundingBox(const vKgmInterval&) const {
    return vKBox3<double>();
}

bool vKgmCurve::TryIntersectLine(vKgmInterval, const vKgmLine*, double, vKPoint3<double>&) const {
    return false;
}

vKgmError vKgmCurve::Tessellate(const vKgmInterval&, double, double, int, std::vector<double>&,
                                std::vector<vKPoint3<double>>&) const {
    return NotImplemented;
}

bool vKgmCurve::GetShortestPath(int n, int from, int to,
                                const std::vector<std::pair<std::pair<int, int>, double>>& edges,
                                double& length, std::vector<int>& path) {
    // Set before the checks, so that an early return leaves no result of a previous call behind.
    length = -1;
    path.clear();
    if (n <= 0 || from < 0 || from >= n || to < 0 || to >= n || edges.empty()) {
        return false;
    }
    // The empty edge list has already been refused, so from == to succeeds only when at least one
    // edge was passed, even a skipped one.
    if (n == 1 || from == to) {
        length = 0;
        path.push_back(from);
        return true;
    }

    // Widened before squaring: n * n in a 32-bit int overflows from n = 46341 on. The matrix takes
    // n squared doubles, which limits this to small graphs.
    const size_t count = static_cast<size_t>(n);
    // Dense weights, -1 for "no edge"; distances -1 for "not reached yet".
    std::vector<double> weight(count * count, -1.0);
    for (const auto& edge : edges) {
        const int i = edge.first.first;
        const int j = edge.first.second;
        const double w = edge.second;
        // Written as !(w >= 0) so that a NaN weight is skipped as well; w < 0 would let it
        // through.
        if (i < 0 || i >= n || j < 0 || j >= n || !(w >= 0)) {
            continue;
        }
        double& stored = weight[static_cast<size_t>(i) * count + static_cast<size_t>(j)];
        // Both directions are written together, so checking one is enough. An edge (0, 1) of
        // weight 5 followed by (1, 0) of weight 3 leaves 3 in both cells.
        if (stored < 0 || w < stored) {
            stored = w;
            weight[static_cast<size_t>(j) * count + static_cast<size_t>(i)] = w;
        }
    }

    std::vector<double> distance(count, -1.0);
    std::vector<bool> open(count, true);
    std::vector<size_t> previous(count);
    for (size_t i = 0; i < count; ++i) {
        // A node that is its own predecessor ends the walk back at the bottom. The start keeps
        // this mark because its distance 0 cannot be improved.
        previous[i] = i;
    }
    const size_t target = static_cast<size_t>(to);
    size_t current = static_cast<size_t>(from);
    distance[current] = 0;
    while (true) {
        open[current] = false;
        // With no negative weights, the nearest open node can no longer be improved, so the
        // target's distance is final once it is picked.
        if (current == target) {
            break;
        }
        const double* row = &weight[current * count];
        bool haveCandidate = false;
        size_t candidate = 0;
        for (size_t i = 0; i < count; ++i) {
            // Closed nodes need no check, as their distance is never above the current one. On a
            // tie the earlier predecessor stays. With edges 0-1 of 4, 0-2 of 1 and 2-1 of 2, node
            // 1 first gets 4, then 3 by way of node 2, and the path is {0, 2, 1}.
            if (row[i] >= 0 && (distance[i] < 0 || distance[i] > distance[current] + row[i])) {
                distance[i] = distance[current] + row[i];
                previous[i] = current;
            }
            if (distance[i] >= 0 && open[i] &&
                (!haveCandidate || distance[i] < distance[candidate])) {
                candidate = i;
                haveCandidate = true;
            }
        }
        // Every node that can be reached is closed, so the target keeps distance -1 and itself as
        // predecessor.
        if (!haveCandidate) {
            break;
        }
        current = candidate;
    }

    size_t node = target;
    path.push_back(to);
    while (previous[node] != node) {
        node = previous[node];
        path.push_back(static_cast<int>(node));
    }
    std::reverse(path.begin(), path.end());
    length = distance[target];
    return length >= 0;
}
