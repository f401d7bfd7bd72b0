// Coons patches and N-sided patches on hostile boundaries: groups on shared or broken knots,
// rational, planar and unreadable curves, loops with gaps, NaN points, degenerate centres and
// normals, cross-derivative curves given, missing or broken, and outputs set up too small.
#include <cmath>
#include <memory>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/construct/coons_patch.h"
#include "nurbs/construct/n_sided_patch.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

// A curve over owned storage: either decoded whole (hostile), or on a given clamped knot vector
// with finite points between two given ends.
struct OwnedCurve {
    std::vector<WeightedPointRec> points;
    std::vector<double> knots;
    PolygonRec polygon{};
    KnotVectorRec knotVector{};
    CurveRec curve{};
    bool sane = true;
    bool decoded = false;  // by Hostile: its knots need not fit its degree

    void Link(int p) {
        polygon = {static_cast<int32_t>(points.size()) - 1, points.data()};
        knotVector = {static_cast<int32_t>(knots.size()) - 1, knots.data()};
        curve = {&polygon, static_cast<int16_t>(p), &knotVector};
    }
};

// A clamped knot vector of degree p for n + 1 points on [a, b].
std::vector<double> Knots(vkfuzz::Input& in, int p, int n, double a, double b) {
    std::vector<double> knots(static_cast<size_t>(n + p + 2));
    for (int i = 0; i <= p; ++i) {
        knots[i] = a;
        knots[n + 1 + i] = b;
    }
    double t = a;
    for (int i = p + 1; i <= n; ++i) {
        if (in.Byte() % 4 != 0 || i == p + 1) {
            t += (b - t) * in.Finite(0.05, 0.6);
        }
        knots[i] = t;
    }
    return knots;
}

// Points from start to end (when given) with finite points between; kind bit 1 planar.
std::unique_ptr<OwnedCurve> Between(vkfuzz::Input& in, const std::vector<double>& knots, int p,
                                    const PointRec* start, const PointRec* end, bool planar) {
    auto c = std::make_unique<OwnedCurve>();
    c->knots = knots;
    const int n = static_cast<int>(knots.size()) - p - 2;
    for (int j = 0; j <= n; ++j) {
        PointRec q{in.Finite(-5, 5), in.Finite(-5, 5), in.Finite(-5, 5)};
        if (j == 0 && start != nullptr)
            q = *start;
        if (j == n && end != nullptr)
            q = *end;
        c->points.push_back({q.x, q.y, planar ? PLANAR_MARK : q.z, NONRATIONAL_MARK});
    }
    // Now and then a hostile change: a rational or special point, sizes that disagree.
    const int change = in.Byte() % 32;
    if (change == 0) {
        c->points[0].w = in.Real(-2.0, 2.0);
        c->sane = false;
    } else if (change == 1) {
        c->points[static_cast<size_t>(in.Int(0, n))].y = in.Real(-1e300, 1e300);
        c->sane = false;
    }
    c->Link(p);
    if (change == 2) {
        c->knotVector.last += in.Int(-2, 2);
        c->sane = false;
    }
    return c;
}

// A hostile decoded curve in an owned record.
std::unique_ptr<OwnedCurve> Hostile(vkfuzz::Input& in) {
    vkfuzz::FuzzCurve decoded(in);
    auto c = std::make_unique<OwnedCurve>();
    c->points = decoded.points;
    c->knots = decoded.knots;
    c->Link(decoded.curve.degree);
    c->polygon.last = decoded.polygon.last;
    c->knotVector.last = decoded.knotVector.last;
    c->sane = false;
    c->decoded = true;
    return c;
}

PointRec Point(vkfuzz::Input& in) {
    if (in.Byte() % 16 == 0)
        return {in.Real(-5, 5), in.Real(-5, 5), in.Real(-5, 5)};
    return {in.Finite(-5, 5), in.Finite(-5, 5), in.Finite(-5, 5)};
}

void SurfaceOutput(vkfuzz::Input& in, SurfaceRec* out, MemStackRec* stack) {
    U_inisur(out);
    if (in.Byte() % 4 == 0 && U_getsur(out, in.Int(0, 12), in.Int(0, 12), 3, 3, in.Int(0, 20),
                                       in.Int(0, 20), stack) != 0) {
        U_inisur(out);
    }
}

void CheckSurface(const SurfaceRec& s, bool finite) {
    const NetRec* net = s.net;
    VKFUZZ_EXPECT(net != nullptr && net->rows != nullptr && s.knotsU != nullptr &&
                  s.knotsV != nullptr);
    VKFUZZ_EXPECT(s.knotsU->last == net->lastU + s.degreeU + 1);
    VKFUZZ_EXPECT(s.knotsV->last == net->lastV + s.degreeV + 1);
    if (!finite)
        return;
    for (int32_t i = 0; i <= net->lastU; ++i) {
        for (int32_t j = 0; j <= net->lastV; ++j) {
            const WeightedPointRec& q = net->rows[i][j];
            VKFUZZ_EXPECT(std::isfinite(q.x) && std::isfinite(q.y) &&
                          (q.z == PLANAR_MARK || std::isfinite(q.z)));
        }
    }
}

void FuzzCoons(vkfuzz::Input& in, MemStackRec* stack) {
    // Two groups, each on a knot vector of its own shared by its four curves.
    std::vector<std::unique_ptr<OwnedCurve>> curves;
    bool sane = true;
    const bool planar = in.Byte() % 8 == 0;
    for (int group = 0; group < 2; ++group) {
        const int p = in.Int(0, 4);
        const int n = p + in.Int(0, 4);
        const double a = in.Finite(-2, 2);
        const double b = a + in.Finite(0.1, 3);
        const std::vector<double> knots = Knots(in, p, n, a, b);
        for (int k = 0; k < 4; ++k) {
            // A curve of its own degree now and then, to be made compatible with the others.
            const int q = in.Byte() % 6 == 0 ? in.Int(0, 4) : p;
            auto c = in.Byte() % 24 == 0
                         ? Hostile(in)
                         : Between(in, q == p ? knots : Knots(in, q, q + in.Int(0, 3), a, b), q,
                                   nullptr, nullptr, planar);
            sane = sane && c->sane;
            curves.push_back(std::move(c));
        }
    }
    const int16_t flags[] = {0, COONS_CHECK_CORNERS, -3};
    const int16_t flag = flags[in.Byte() % 3];
    SurfaceRec out;
    SurfaceOutput(in, &out, stack);
    auto c = [&](int k) { return &curves[static_cast<size_t>(k)]->curve; };
    vkfuzz::Reset();
    const int16_t status =
        N_ascbbc(c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7), flag, &out, stack, stack);
    vkfuzz::CheckStatus(status);
    if (status == 0)
        CheckSurface(out, sane);
}

void FuzzNSided(vkfuzz::Input& in, MemStackRec* stack) {
    const int32_t N = in.Int(-1, 5);
    const int count = N < 0 ? 1 : N + 1;
    // Corners of a loop around the origin, mostly in general position.
    std::vector<PointRec> corners;
    for (int i = 0; i < count; ++i) {
        const double angle = 6.283185307179586 * i / count;
        PointRec q{2.0 * std::cos(angle), 2.0 * std::sin(angle), 0.0};
        if (in.Byte() % 2 == 0)
            q = {q.x + in.Finite(-1, 1), q.y + in.Finite(-1, 1), in.Finite(-1, 1)};
        corners.push_back(q);
    }
    std::vector<std::unique_ptr<OwnedCurve>> boundaries;
    std::vector<CurveRec*> records;
    bool sane = true;
    const bool planar = in.Byte() % 4 == 0;
    for (int i = 0; i < count; ++i) {
        PointRec end = corners[static_cast<size_t>((i + 1) % count)];
        if (in.Byte() % 32 == 0) {
            end.x += in.Real(-1e-6, 1e-6);  // a gap, small or not
            sane = false;
        }
        const int p = in.Int(0, 5);
        const int n = p + in.Int(0, 3);
        const double a = in.Byte() % 4 == 0 ? in.Finite(-2, 2) : 0.0;
        const double b = a + (in.Byte() % 4 == 0 ? in.Finite(0.1, 3) : 1.0);
        auto c = in.Byte() % 32 == 0 ? Hostile(in)
                                     : Between(in, Knots(in, p, n, a, b), p,
                                               &corners[static_cast<size_t>(i)], &end, planar);
        sane = sane && c->sane;
        records.push_back(in.Byte() % 64 == 0 ? nullptr : &c->curve);
        boundaries.push_back(std::move(c));
    }
    // Cross-derivative curves: none, or some, each on its boundary's knots or on knots of its own.
    std::vector<std::unique_ptr<OwnedCurve>> crosses;
    std::vector<CurveRec*> crossRecords(static_cast<size_t>(count), nullptr);
    const bool withCrosses = in.Byte() % 2 == 0;
    for (int i = 0; withCrosses && i < count; ++i) {
        if (in.Byte() % 3 == 0)
            continue;
        const OwnedCurve& b = *boundaries[static_cast<size_t>(i)];
        std::unique_ptr<OwnedCurve> c;
        if (in.Byte() % 16 == 0) {
            c = Hostile(in);
        } else if (in.Byte() % 2 == 0 && !b.decoded) {
            c = Between(in, b.knots, b.curve.degree, nullptr, nullptr, false);
        } else {
            const int p = in.Int(0, 4);
            c = Between(in, Knots(in, p, p + in.Int(0, 3), 0.0, 1.0), p, nullptr, nullptr, false);
        }
        sane = sane && c->sane;
        crossRecords[static_cast<size_t>(i)] = &c->curve;
        crosses.push_back(std::move(c));
    }
    PointRec centre = Point(in);
    PointRec normal = in.Byte() % 8 == 0 ? PointRec{0, 0, 0} : Point(in);
    const int16_t flag = in.Byte() % 2 == 0 ? NSIDED_COMPUTE_CENTRE : NSIDED_GIVEN_CENTRE;
    if (flag != NSIDED_COMPUTE_CENTRE) {
        for (const double v : {centre.x, centre.y, centre.z, normal.x, normal.y, normal.z}) {
            sane = sane && std::isfinite(v);
        }
    }
    const double x = in.Byte() % 4 == 0 ? in.Real(-90, 90) : 0.1;
    SurfaceRec** patches = nullptr;
    vkfuzz::Reset();
    const int16_t status = N_ascnpi(records.data(), withCrosses ? crossRecords.data() : nullptr, N,
                                    x, &centre, &normal, flag, &patches, stack, stack);
    // The arc length of a boundary with special values fails without a code once it has halved
    // a segment as often as it may; the routine passes that failure on as it is.
    vkfuzz::CheckStatus(status, !sane);
    if (status != 0) {
        VKFUZZ_EXPECT(patches == nullptr);
        return;
    }
    VKFUZZ_EXPECT(patches != nullptr);
    for (int k = 0; k < count; ++k) {
        CheckSurface(*patches[k], sane && std::isfinite(x));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    N_inurbs(&stack);
    if (in.Byte() % 2 == 0) {
        FuzzCoons(in, &stack);
    } else {
        FuzzNSided(in, &stack);
    }
    N_enurbs(&stack);
    return 0;
}
