// N-sided patches: planar loops give planar patches with a common centre, the patches follow their
// boundary halves, neighbours share their mid-curve edges, cross-derivative curves given by the
// caller are made compatible with their boundaries, and the refusals (gaps, NaN, vanishing cross
// derivatives, rational and unreadable records, refused heap requests).
#include "nurbs/construct/n_sided_patch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "tests/support/patch_support.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/refused_requests.h"
#include "tests/support/symbolic_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::distanceOf;
using vk::test::evalCurve;
using vk::test::expectClose;
using vk::test::sampleAt;
using vk::test::surfacePartials;
using vk::test::TestCurve;

using NSidedPatch = vk::test::StackTest;

constexpr int kSamples = 21;

// A closed loop of boundaries over owned storage, with the records the routine takes.
struct Loop {
    std::vector<std::unique_ptr<TestCurve>> curves;
    std::vector<CurveRec*> records;

    // The Bezier curve through the given control points (Euclidean, non-rational) on [a, b].
    void add(const std::vector<PointRec>& points, double a = 0.0, double b = 1.0) {
        auto c = std::make_unique<TestCurve>();
        for (const PointRec& p : points) {
            c->points.push_back({p.x, p.y, p.z, NONRATIONAL_MARK});
        }
        const int p = static_cast<int>(points.size()) - 1;
        c->knots.assign(p + 1, a);
        c->knots.insert(c->knots.end(), p + 1, b);
        c->link(p);
        curves.push_back(std::move(c));
        records.push_back(&curves.back()->curve);
    }
    int32_t last() const { return static_cast<int32_t>(records.size()) - 1; }
    // A copy of the loop as it stands, to compare with after the call.
    std::unique_ptr<Loop> copy() const {
        auto out = std::make_unique<Loop>();
        for (const auto& c : curves) {
            auto d = std::make_unique<TestCurve>();
            d->points = c->points;
            d->knots = c->knots;
            d->link(c->curve.degree);
            out->curves.push_back(std::move(d));
            out->records.push_back(&out->curves.back()->curve);
        }
        return out;
    }
};

// Straight sides through the corners, in order.
std::unique_ptr<Loop> polygon(const std::vector<PointRec>& corners) {
    auto loop = std::make_unique<Loop>();
    for (size_t i = 0; i < corners.size(); ++i) {
        loop->add({corners[i], corners[(i + 1) % corners.size()]});
    }
    return loop;
}

// Cubic sides through the corners, bulging out of the plane z = 0 and sideways.
std::unique_ptr<Loop> curvedTriangle() {
    const PointRec corners[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    auto loop = std::make_unique<Loop>();
    for (int i = 0; i < 3; ++i) {
        const PointRec& a = corners[i];
        const PointRec& b = corners[(i + 1) % 3];
        const PointRec d{b.x - a.x, b.y - a.y, 0};
        const PointRec side{d.y * 0.15, -d.x * 0.15, 0};  // to the right of the direction: out
        const double lift[2] = {0.4 + 0.1 * i, 0.3};
        std::vector<PointRec> points{a};
        for (int k = 1; k <= 2; ++k) {
            points.push_back(
                {a.x + d.x * k / 3.0 + side.x, a.y + d.y * k / 3.0 + side.y, lift[k - 1]});
        }
        points.push_back(b);
        loop->add(points);
    }
    return loop;
}

int16_t fill(Loop* loop, CurveRec** crosses, int16_t flag, PointRec* C, PointRec* n,
             SurfaceRec*** patches, MemStackRec* stack) {
    return N_ascnpi(loop->records.data(), crosses, loop->last(), 0.1, C, n, flag, patches, stack,
                    stack);
}

// Patch k follows the first half of boundary k along v = v0 and the second half of boundary k - 1,
// reversed, along u = u0; both halves run over [0, 1].
void expectFollowsBoundaries(SurfaceRec** patches, const Loop& original, double tol) {
    const int32_t N = original.last();
    for (int32_t k = 0; k <= N; ++k) {
        SCOPED_TRACE(testing::Message() << "patch " << k);
        const CurveRec& here = *original.records[k];
        const CurveRec& before = *original.records[k == 0 ? N : k - 1];
        const double a = here.knots->knots[0];
        const double ha = (a + here.knots->knots[here.knots->last]) / 2.0;
        const double b = before.knots->knots[before.knots->last];
        const double hb = (before.knots->knots[0] + b) / 2.0;
        for (int s = 0; s < kSamples; ++s) {
            const double t = sampleAt(0.0, 1.0, s, kSamples);
            expectClose(surfacePartials(*patches[k], t, 0.0).point,
                        evalCurve(here, a + t * (ha - a)), tol, "first half");
            expectClose(surfacePartials(*patches[k], 0.0, t).point,
                        evalCurve(before, b - t * (b - hb)), tol, "second half");
        }
    }
}

// Patch k's side v = v1 and patch k - 1's side u = u1 are both mid-curve k - 1.
void expectSharedEdgesAgree(SurfaceRec** patches, int32_t N, double tol) {
    for (int32_t k = 0; k <= N; ++k) {
        const SurfaceRec& here = *patches[k];
        const SurfaceRec& before = *patches[k == 0 ? N : k - 1];
        for (int s = 0; s < kSamples; ++s) {
            const double t = sampleAt(0.0, 1.0, s, kSamples);
            expectClose(surfacePartials(here, t, 1.0).point, surfacePartials(before, 1.0, t).point,
                        tol, "shared edge");
        }
    }
}

PointRec cross(const PointRec& a, const PointRec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Along each mid-curve the two patches have one tangent plane and one orientation: the sine of
// the angle between their normals stays below interiorTol inside, and vanishes at the ends.
void expectCommonTangentPlanes(SurfaceRec** patches, int32_t N, double interiorTol) {
    for (int32_t k = 0; k <= N; ++k) {
        SCOPED_TRACE(testing::Message() << "edge of patch " << k);
        const SurfaceRec& here = *patches[k];
        const SurfaceRec& before = *patches[k == 0 ? N : k - 1];
        for (int s = 0; s < kSamples; ++s) {
            const double t = sampleAt(0.0, 1.0, s, kSamples);
            const auto a = surfacePartials(here, t, 1.0);
            const auto b = surfacePartials(before, 1.0, t);
            const PointRec na = cross(a.du, a.dv);
            const PointRec nb = cross(b.du, b.dv);
            const double sine = distanceOf(cross(na, nb), {0, 0, 0}) /
                                (distanceOf(na, {0, 0, 0}) * distanceOf(nb, {0, 0, 0}));
            EXPECT_TRUE(sine <= (s == 0 || s == kSamples - 1 ? 1e-9 : interiorTol))
                << "t " << t << " sine " << sine;
            EXPECT_GT(na.x * nb.x + na.y * nb.y + na.z * nb.z, 0.0) << "t " << t;
        }
    }
}

TEST_F(NSidedPatch, APlanarTriangleGivesThreePlanarPatchesMeetingAtItsCentre) {
    const std::vector<PointRec> corners = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    auto loop = polygon(corners);
    auto original = loop->copy();
    PointRec C{9, 9, 9};
    PointRec n{9, 9, 9};
    SurfaceRec** patches = nullptr;
    ASSERT_EQ(fill(loop.get(), nullptr, NSIDED_COMPUTE_CENTRE, &C, &n, &patches, &stack), 0)
        << LastErrorCode() << " " << LastErrorName();
    ASSERT_NE(patches, nullptr);
    EXPECT_NEAR(C.z, 0.0, 1e-15);
    EXPECT_GT(C.x, 0.0);
    EXPECT_GT(C.y, 0.0);
    EXPECT_LT(C.x + C.y, 2.0);
    // Counter-clockwise boundaries seen from +z.
    expectClose(n, {0, 0, 1}, 1e-15, "normal");
    for (int32_t k = 0; k <= 2; ++k) {
        SCOPED_TRACE(testing::Message() << "patch " << k);
        const SurfaceRec& patch = *patches[k];
        for (int32_t i = 0; i <= patch.net->lastU; ++i) {
            for (int32_t j = 0; j <= patch.net->lastV; ++j) {
                EXPECT_NEAR(patch.net->rows[i][j].z, 0.0, 1e-12);
            }
        }
        expectClose(surfacePartials(patch, 0.0, 0.0).point, corners[k], 1e-12, "corner");
        expectClose(surfacePartials(patch, 1.0, 1.0).point, C, 1e-12, "centre");
    }
    expectSharedEdgesAgree(patches, 2, 1e-9);
    expectFollowsBoundaries(patches, *original, 1e-9);
}

TEST_F(NSidedPatch, ACurvedTriangleIsFilledByPatchesThatMeetItsBoundaries) {
    auto loop = curvedTriangle();
    auto original = loop->copy();
    PointRec C{};
    PointRec n{};
    SurfaceRec** patches = nullptr;
    ASSERT_EQ(fill(loop.get(), nullptr, NSIDED_COMPUTE_CENTRE, &C, &n, &patches, &stack), 0)
        << LastErrorCode() << " " << LastErrorName();
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-14);
    EXPECT_GT(n.z, 0.9);
    expectFollowsBoundaries(patches, *original, 1e-9);
    expectSharedEdgesAgree(patches, 2, 1e-9);
    // The twist adjustments near the ends of the cross derivatives leave a small kink inside.
    expectCommonTangentPlanes(patches, 2, 1e-3);
    for (int32_t k = 0; k <= 2; ++k) {
        expectClose(surfacePartials(*patches[k], 1.0, 1.0).point, C, 1e-12, "centre");
    }
}

TEST_F(NSidedPatch, AGivenCentreAndNormalAreUsedAndTheNormalComesBackUnit) {
    // Quadratic sides of the square [0, 2]^2 in the plane z = 1; the halves are raised to cubics.
    auto loop = std::make_unique<Loop>();
    const PointRec corners[4] = {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}};
    for (int i = 0; i < 4; ++i) {
        const PointRec& a = corners[i];
        const PointRec& b = corners[(i + 1) % 4];
        loop->add({a, {(a.x + b.x) / 2, (a.y + b.y) / 2, 1}, b}, 1.0, 3.0);
    }
    auto original = loop->copy();
    PointRec C{1, 1, 1};
    PointRec n{0, 0, 2};
    SurfaceRec** patches = nullptr;
    ASSERT_EQ(fill(loop.get(), nullptr, NSIDED_GIVEN_CENTRE, &C, &n, &patches, &stack), 0)
        << LastErrorCode() << " " << LastErrorName();
    expectClose(C, {1, 1, 1}, 0.0, "centre");
    expectClose(n, {0, 0, 1}, 0.0, "normal");
    for (int32_t k = 0; k <= 3; ++k) {
        const SurfaceRec& patch = *patches[k];
        EXPECT_GE(patch.degreeU, 3);
        EXPECT_GE(patch.degreeV, 3);
        for (int32_t i = 0; i <= patch.net->lastU; ++i) {
            for (int32_t j = 0; j <= patch.net->lastV; ++j) {
                EXPECT_NEAR(patch.net->rows[i][j].z, 1.0, 1e-12);
            }
        }
        expectClose(surfacePartials(patch, 1.0, 1.0).point, C, 1e-12, "centre");
    }
    expectSharedEdgesAgree(patches, 3, 1e-9);
    expectFollowsBoundaries(patches, *original, 1e-9);
}

TEST_F(NSidedPatch, PlanarBoundariesComeBack3DAndGivenCrossCurvesCompatible) {
    auto loop = polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    for (auto& c : loop->curves) {
        for (WeightedPointRec& p : c->points) {
            p.z = PLANAR_MARK;
        }
    }
    // Inward cross derivatives of the square, constant along each side, one of them the wrong
    // way round and on another range, one missing.
    const PointRec inward[4] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    Loop crossLoop;
    crossLoop.add({{-inward[0].x, -inward[0].y, 0}, {-inward[0].x, -inward[0].y, 0}});
    crossLoop.add({inward[1], inward[1], inward[1]}, 0.0, 4.0);
    crossLoop.add({inward[2], inward[2]});
    std::array<CurveRec*, 4> crosses{crossLoop.records[0], crossLoop.records[1],
                                     crossLoop.records[2], nullptr};
    PointRec C{};
    PointRec n{};
    SurfaceRec** patches = nullptr;
    ASSERT_EQ(fill(loop.get(), crosses.data(), NSIDED_COMPUTE_CENTRE, &C, &n, &patches, &stack), 0)
        << LastErrorCode() << " " << LastErrorName();
    for (const CurveRec* b : loop->records) {
        EXPECT_EQ(U_iscur3(b), 1);
        for (int32_t j = 0; j <= b->polygon->last; ++j) {
            EXPECT_EQ(b->polygon->points[j].z, 0.0);
        }
    }
    // The quadratic cross curve and its linear boundary now share degree and knots.
    EXPECT_EQ(loop->records[1]->degree, 2);
    EXPECT_EQ(crosses[1]->degree, 2);
    EXPECT_EQ(crosses[1]->knots->knots[crosses[1]->knots->last],
              loop->records[1]->knots->knots[loop->records[1]->knots->last]);
    expectClose(C, {1, 1, 0}, 1e-12, "centre");
    for (int32_t k = 0; k <= 3; ++k) {
        for (int32_t i = 0; i <= patches[k]->net->lastU; ++i) {
            for (int32_t j = 0; j <= patches[k]->net->lastV; ++j) {
                EXPECT_NEAR(patches[k]->net->rows[i][j].z, 0.0, 1e-12);
            }
        }
        // The patch leaves boundary k inwards.
        const PointRec across = surfacePartials(*patches[k], 0.5, 0.0).dv;
        EXPECT_GT(across.x * inward[k].x + across.y * inward[k].y, 0.0);
    }
    expectSharedEdgesAgree(patches, 3, 1e-9);
}

TEST_F(NSidedPatch, Refusals) {
    const std::vector<PointRec> triangle = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    struct Case {
        const char* what;
        void (*change)(Loop* loop, Loop* crosses);
        bool withCrosses;
        int code;
        const char* name;
    };
    const Case cases[] = {
        {"a gap of 2e-7", [](Loop* l, Loop*) { l->curves[1]->points[0].x += 2e-7; }, false,
         ERR_INPUT, "N_ASCNPI"},
        {"a NaN end point", [](Loop* l, Loop*) { l->curves[2]->points[1].y = std::nan(""); }, false,
         ERR_INPUT, "N_ASCNPI"},
        {"a rational boundary",
         [](Loop* l, Loop*) {
             for (WeightedPointRec& p : l->curves[0]->points) {
                 p.w = 1.0;
             }
         },
         false, ERR_INPUT, "N_ASCNPI"},
        {"sizes that disagree", [](Loop* l, Loop*) { l->curves[1]->knotRecord.last = 4; }, false,
         ERR_INPUT, "N_ASCNPI"},
        {"a rational cross curve",
         [](Loop*, Loop* x) {
             for (WeightedPointRec& p : x->curves[0]->points) {
                 p.w = 1.0;
             }
         },
         true, ERR_INPUT, "N_ASCNPI"},
        // Zero at the patch corner: the cross derivative has no length to scale there.
        {"a cross derivative that vanishes at a corner",
         [](Loop*, Loop* x) {
             x->curves[0]->points[0] = {0, 0, 0, NONRATIONAL_MARK};
         },
         true, ERR_DEGENERATE, "N_ASCNPI"},
        {"a NaN cross derivative at a corner",
         [](Loop*, Loop* x) { x->curves[0]->points[0].y = std::nan(""); }, true, ERR_DEGENERATE,
         "N_ASCNPI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loop = polygon(triangle);
        // Inward cross derivative of side 0 on two spans, so that its value at the middle does not
        // depend on its first point.
        Loop crosses;
        crosses.add({{0, 1, 0}, {0, 1, 0}});
        crosses.curves[0]->points.insert(crosses.curves[0]->points.begin() + 1,
                                         {0, 1, 0, NONRATIONAL_MARK});
        crosses.curves[0]->knots = {0, 0, 0.5, 1, 1};
        crosses.curves[0]->link(1);
        c.change(loop.get(), &crosses);
        std::array<CurveRec*, 3> crossRecords{&crosses.curves[0]->curve, nullptr, nullptr};
        PointRec C{7, 7, 7};
        PointRec n{7, 7, 7};
        SurfaceRec** patches = nullptr;
        EXPECT_EQ(fill(loop.get(), c.withCrosses ? crossRecords.data() : nullptr,
                       NSIDED_COMPUTE_CENTRE, &C, &n, &patches, &stack),
                  1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), c.name);
        EXPECT_EQ(patches, nullptr);
        EXPECT_EQ(C.x, 7.0);
        EXPECT_EQ(n.z, 7.0);
    }
    {
        SCOPED_TRACE("two boundaries, a missing one");
        auto loop = polygon({{0, 0, 0}, {2, 0, 0}});
        PointRec C{};
        PointRec n{};
        SurfaceRec** patches = nullptr;
        EXPECT_EQ(fill(loop.get(), nullptr, 0, &C, &n, &patches, &stack), 1);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
        EXPECT_STREQ(LastErrorName(), "N_ASCNPI");
        auto three = polygon(triangle);
        three->records[1] = nullptr;
        EXPECT_EQ(fill(three.get(), nullptr, 0, &C, &n, &patches, &stack), 1);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    }
    {
        SCOPED_TRACE("a centre on a boundary's midpoint");
        auto loop = polygon(triangle);
        PointRec C{1, 0, 0};
        PointRec n{0, 0, 1};
        SurfaceRec** patches = nullptr;
        EXPECT_EQ(fill(loop.get(), nullptr, NSIDED_GIVEN_CENTRE, &C, &n, &patches, &stack), 1);
        EXPECT_EQ(LastErrorCode(), ERR_DEGENERATE);
        EXPECT_EQ(patches, nullptr);
    }
}

TEST_F(NSidedPatch, RefusedHeapRequestsFailCleanly) {
    std::unique_ptr<Loop> loop;
    SurfaceRec** patches = nullptr;
    const auto run = [&](MemStackRec* callStack) {
        loop = polygon({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
        PointRec C{};
        PointRec n{};
        patches = nullptr;
        return fill(loop.get(), nullptr, NSIDED_COMPUTE_CENTRE, &C, &n, &patches, callStack);
    };
    const int refusals = vk::test::DriveRefusedHeapRequests(
        run, [&] { EXPECT_EQ(patches, nullptr); }, [&] { EXPECT_NE(patches, nullptr); }, 100000);
    EXPECT_GT(refusals, 50);
}

}  // namespace
