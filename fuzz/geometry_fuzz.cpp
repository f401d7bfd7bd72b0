// The geometry model's value types on hostile doubles (NaN, infinities, huge and tiny values):
// frames, axes, planes, intervals, parameter boxes and the shortest-path search return on every
// input, and on finite, moderate input they keep their promises: frames hold perpendicular unit
// or zero directions, a frame from a normal has that normal as Z, mirroring twice in one plane
// comes back, periodic clamping lands in one period, subtraction leaves pieces inside the
// minuend, and a shortest path is a path of the graph with the length it reports.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "geometry/axis.h"
#include "geometry/box_uv.h"
#include "geometry/curves/curve.h"
#include "geometry/frame.h"
#include "geometry/interval.h"
#include "geometry/surfaces/plane.h"

namespace {

using Vec = vKVector3<double>;
using Pt = vKPoint3<double>;
using Unit = vKUnitVector3<double>;

using vkfuzz::Near;
using vkfuzz::Reals;
#define Expect(condition) VKFUZZ_EXPECT(condition)

constexpr int kMaxSteps = 12;

Pt P(Reals& r) {
    const double x = r(), y = r(), z = r();
    return Pt(x, y, z);
}

Unit U(Reals& r) {
    const double x = r(), y = r(), z = r();
    return Unit(x, y, z);
}

bool IsZero(const Vec& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Unit and perpendicular, or zero, as the frame constructors leave them.
void CheckAxes(const vKgmFrame& f) {
    const Vec& x = f.DirX();
    const Vec& y = f.DirY();
    if (!IsZero(x)) {
        Expect(Near(x.Length(), 1, 1e-12));
    }
    if (!IsZero(y)) {
        Expect(Near(y.Length(), 1, 1e-12));
    }
    Expect(std::fabs(x.Dot(y)) < 1e-8);
}

bool NearVec(const Vec& a, const Vec& b, double tol) {
    return Near(a.x, b.x, tol) && Near(a.y, b.y, tol) && Near(a.z, b.z, tol);
}

void FrameStep(Reals& r) {
    const Pt origin = P(r);
    const Unit n = U(r);
    const bool right = r.in.Byte() & 1;
    const vKgmFrame fromNormal(origin, n, right);
    const vKgmFrame fromAxes(origin, U(r), U(r), right);
    const vKgmFrame onAxis(vKgmAxis(origin, n), U(r), right);
    (void)fromNormal.Dump();
    (void)fromAxes.CompareTo(onAxis);
    (void)fromAxes.IsCoplanar(onAxis.Axis());
    if (r.hostile) {
        return;
    }
    CheckAxes(fromNormal);
    CheckAxes(fromAxes);
    CheckAxes(onAxis);
    if (fromNormal.IsValid()) {
        Expect(NearVec(fromNormal.DirZ(), n, 1e-12));
    }
    if (onAxis.IsValid()) {
        Expect(NearVec(onAxis.DirZ(), n, 1e-12));
    }
    const vKgmPlane mirror(P(r), U(r));
    if (fromAxes.IsValid() && !IsZero(mirror.Direction())) {
        const vKgmFrame once = fromAxes.GetMirrored(mirror);
        CheckAxes(once);
        Expect(NearVec(once.DirZ(), mirror.MirrorVector(fromAxes.DirZ()), 1e-9));
        const vKgmFrame twice = once.GetMirrored(mirror);
        Expect(NearVec(Vec(twice.Origin()), Vec(fromAxes.Origin()), 1e-9));
        Expect(NearVec(twice.DirX(), fromAxes.DirX(), 1e-9));
        Expect(NearVec(twice.DirY(), fromAxes.DirY(), 1e-9));
        // Reversing turns Z over for a right-handed frame; a left-handed one becomes the
        // right-handed frame with the same Z.
        const vKgmFrame reversed = fromAxes.GetReversed();
        Expect(NearVec(reversed.DirZ(), right ? -fromAxes.DirZ() : fromAxes.DirZ(), 1e-12));
        Expect(fromAxes.CompareTo(reversed) ==
               (right ? vKgmGeometry::Opposite : vKgmGeometry::Equal));
    }
}

void PlaneStep(Reals& r) {
    const double a = r(), b = r(), c = r(), d = r();
    const vKgmPlane byCoefficients(a, b, c, d);
    const vKgmPlane byPoints(P(r), P(r), P(r));
    (void)byCoefficients.CompareTo(&byPoints);
    (void)vKgmPlane::Coincident(&byCoefficients, &byPoints);
    (void)byPoints.HalfExtendDistanceForSheet(vKBox3<double>(r(), r(), r(), r(), r(), r()));
    (void)byCoefficients.Dump();
    if (r.hostile || Vec(a, b, c).Length() < 1e-3) {
        return;
    }
    // The origin lies on the plane of the coefficients, and the frame is an orthonormal one.
    const Pt o = byCoefficients.Origin();
    const double scale = Vec(a, b, c).Length();
    Expect(std::fabs((a * o.x + b * o.y + c * o.z + d) / scale) < 1e-9 * (1 + std::fabs(d)));
    CheckAxes(byCoefficients.Frame());
    const Pt p = P(r);
    Expect(NearVec(Vec(byCoefficients.MirrorPoint(byCoefficients.MirrorPoint(p))), Vec(p),
                   1e-9 * (1 + std::fabs(d) / scale)));
}

void IntervalStep(Reals& r) {
    const vKgmInterval a(r(), r(), std::fabs(r()) * 1e-3);
    const vKgmInterval b(r(), r(), std::fabs(r()) * 1e-3);
    (void)a.IsOverlappingWith(b);
    (void)a.Contains(b);
    (void)vKgmInterval::Unite(a, b).Dump();
    const std::vector<vKgmInterval> pieces = vKgmInterval::Subtract(a, b);
    Expect(pieces.size() <= 2);
    const vKgmBoxUV box = vKgmBoxUV::Intersect(vKgmBoxUV(a, b), vKgmBoxUV(b, a));
    (void)box.Dump();
    const double x = r(), min = r(), period = r();
    const double clamped = vKgmInterval::AngleClampMin(x, min, period);
    if (r.hostile) {
        return;
    }
    if (a.Start() <= a.End() && pieces.size() == 2) {
        Expect(pieces[0].Start() == a.Start() && pieces[1].End() == a.End());
    }
    if (period > 1e-3) {
        const double slack = 1e-12 * (std::fabs(x) + std::fabs(min) + period);
        Expect(clamped >= min - slack && clamped < min + period + slack);
    }
}

void PathStep(vkfuzz::Input& in) {
    const int n = in.Int(-1, 8);
    std::vector<std::pair<std::pair<int, int>, double>> edges;
    const int count = in.Int(0, 20);
    for (int e = 0; e < count; ++e) {
        const int i = in.Int(-1, 8);
        const int j = in.Int(-1, 8);
        edges.push_back({{i, j}, in.Real(-1, 10)});
    }
    const int from = in.Int(-1, 8);
    const int to = in.Int(-1, 8);
    double length = 0;
    std::vector<int> path;
    const bool found = vKgmCurve::GetShortestPath(n, from, to, edges, length, path);
    if (!found) {
        Expect(length == -1);
        return;
    }
    Expect(!path.empty() && path.front() == from && path.back() == to);
    // Every step follows an edge, and the weights add up to the length.
    double sum = 0;
    for (size_t s = 1; s < path.size(); ++s) {
        double lightest = -1;
        for (const auto& edge : edges) {
            const auto [i, j] = edge.first;
            const bool joins =
                (i == path[s - 1] && j == path[s]) || (j == path[s - 1] && i == path[s]);
            if (joins && edge.second >= 0 && (lightest < 0 || edge.second < lightest)) {
                lightest = edge.second;
            }
        }
        Expect(lightest >= 0);
        sum += lightest;
    }
    Expect(std::isinf(sum) ? sum == length : Near(sum, length, 1e-9 * (1 + sum)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    for (int step = 0; step < kMaxSteps && !in.Empty(); ++step) {
        const uint8_t kind = in.Byte();
        Reals reals{in, (kind & 0x80) != 0};
        switch (kind % 4) {
            case 0:
                FrameStep(reals);
                break;
            case 1:
                PlaneStep(reals);
                break;
            case 2:
                IntervalStep(reals);
                break;
            default:
                PathStep(in);
                break;
        }
    }
    return 0;
}
