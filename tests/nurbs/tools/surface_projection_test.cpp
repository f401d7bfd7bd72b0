// Parallel and central projection of surfaces onto planes: evaluated points against the
// projection of the original surface's points, in place and into separate records, and refusals
// that leave the net as it was.
#include "nurbs/tools/surface_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "tests/nurbs/core/surface_test_support.h"
#include "nurbs/core/errors_internal.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::nurbs::testing::distance;
using vk::nurbs::testing::dotProduct;
using vk::nurbs::testing::makeWavySurface;
using vk::nurbs::testing::norm;
using vk::nurbs::testing::TestSurface;

PointRec sub(const PointRec& a, const PointRec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
PointRec along(const PointRec& P, double t, const PointRec& v) {
    return {P.x + t * v.x, P.y + t * v.y, P.z + t * v.z};
}
PointRec cross(const PointRec& a, const PointRec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The projections of single points, straight from their definitions.
PointRec parallelImage(const PointRec& P, const PointRec& O, const PointRec& N, const PointRec& F) {
    return along(P, dotProduct(N, sub(O, P)) / dotProduct(N, F), F);
}
PointRec centralImage(const PointRec& P, const PointRec& O, const PointRec& N, const PointRec& F) {
    return along(F, dotProduct(N, sub(F, O)) / dotProduct(N, sub(F, P)), sub(P, F));
}

PointRec evaluate(const SurfaceRec* s, double u, double v) {
    PointRec point{};
    EXPECT_EQ(N_surevn(s, u, v, SPAN_RIGHT, SPAN_RIGHT, &point), 0);
    return point;
}

PointRec euclidean(const WeightedPointRec& q) {
    const double w = q.w == NONRATIONAL_MARK ? 1.0 : q.w;
    return {q.x / w, q.y / w, q.z / w};
}

// A copy of a net's control points, to compare with later.
std::vector<WeightedPointRec> netOf(const SurfaceRec* s) {
    std::vector<WeightedPointRec> points;
    for (int i = 0; i <= s->net->lastU; ++i) {
        for (int j = 0; j <= s->net->lastV; ++j) {
            points.push_back(s->net->rows[i][j]);
        }
    }
    return points;
}

void expectNet(const SurfaceRec* s, const std::vector<WeightedPointRec>& points) {
    size_t k = 0;
    for (int i = 0; i <= s->net->lastU; ++i) {
        for (int j = 0; j <= s->net->lastV; ++j, ++k) {
            const WeightedPointRec& q = s->net->rows[i][j];
            EXPECT_EQ(q.x, points[k].x);
            EXPECT_EQ(q.y, points[k].y);
            EXPECT_EQ(q.z, points[k].z);
            EXPECT_EQ(q.w, points[k].w);
        }
    }
}

class SurfaceProjection : public ::testing::Test {
protected:
    void SetUp() override {
        E_clrerr();
        N_inurbs(&stack_);
    }
    void TearDown() override {
        M_NoErrChk(0);
        N_enurbs(&stack_);
    }
    MemStackRec stack_{};
};

// Along z onto z = 0, for a separate output: x and y of every surface point stay, z becomes 0,
// and the record takes the surface's degrees, knots and weights.
TEST_F(SurfaceProjection, AlongZOntoTheGroundKeepsXAndY) {
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "non-rational");
        const auto surface = makeWavySurface(rational);
        const PointRec O{3.0, -1.0, 0.0};
        const PointRec N{0.0, 0.0, 2.5};
        const PointRec F{0.0, 0.0, -4.0};
        SurfaceRec out;
        U_inisur(&out);
        ASSERT_EQ(N_surprj(surface->mutableRec(), &O, &N, &F, PROJECTION_PARALLEL, &out, &stack_),
                  0);
        const SurfaceRec* in = surface->rec();
        EXPECT_EQ(out.degreeU, in->degreeU);
        EXPECT_EQ(out.degreeV, in->degreeV);
        ASSERT_EQ(out.knotsU->last, in->knotsU->last);
        ASSERT_EQ(out.knotsV->last, in->knotsV->last);
        for (int k = 0; k <= in->knotsU->last; ++k) {
            EXPECT_EQ(out.knotsU->knots[k], in->knotsU->knots[k]);
        }
        for (int k = 0; k <= in->knotsV->last; ++k) {
            EXPECT_EQ(out.knotsV->knots[k], in->knotsV->knots[k]);
        }
        EXPECT_EQ(out.net->rows[2][3].w, in->net->rows[2][3].w);
        for (double u = 0.0; u <= 1.0; u += 0.125) {
            for (double v = 0.0; v <= 1.0; v += 0.125) {
                const PointRec before = evaluate(in, u, v);
                const PointRec after = evaluate(&out, u, v);
                EXPECT_NEAR(after.x, before.x, 1e-14);
                EXPECT_NEAR(after.y, before.y, 1e-14);
                EXPECT_NEAR(after.z, 0.0, 1e-14);
            }
        }
    }
}

// A parallel projection is affine: on a general plane along a general direction every point of
// the projected surface is the projection of the surface's point, and lies on the plane.
TEST_F(SurfaceProjection, ParallelImageIsTheProjectedSurface) {
    const PointRec O{0.3, -0.2, 0.7};
    const PointRec N{0.4, -1.2, 2.0};
    const PointRec F{-1.0, 0.5, 1.5};
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "non-rational");
        const auto original = makeWavySurface(rational);
        const auto projected = makeWavySurface(rational);
        SurfaceRec* s = projected->mutableRec();
        ASSERT_EQ(N_surprj(s, &O, &N, &F, PROJECTION_PARALLEL, s, &stack_), 0);
        for (double u = 0.0; u <= 1.0; u += 0.1) {
            for (double v = 0.0; v <= 1.0; v += 0.1) {
                const PointRec image = evaluate(s, u, v);
                const PointRec expected = parallelImage(evaluate(original->rec(), u, v), O, N, F);
                EXPECT_LT(distance(image, expected), 1e-13);
                EXPECT_NEAR(dotProduct(N, sub(image, O)), 0.0, 1e-13);
            }
        }
    }
}

// Along the normal the projection is orthogonal: control points already on the plane stay, the
// others move along the normal only.
TEST_F(SurfaceProjection, AlongTheNormalIsOrthogonal) {
    const PointRec O{0.0, 0.0, 0.1};
    const PointRec N{0.0, 0.0, 1.0};
    const auto surface = makeWavySurface(false);
    surface->at(1, 1).z = 0.1;
    const std::vector<WeightedPointRec> before = netOf(surface->rec());
    SurfaceRec* s = surface->mutableRec();
    ASSERT_EQ(N_surprj(s, &O, &N, &N, PROJECTION_PARALLEL, s, &stack_), 0);
    EXPECT_EQ(surface->at(1, 1).x, before[1 * 5 + 1].x);
    EXPECT_EQ(surface->at(1, 1).y, before[1 * 5 + 1].y);
    EXPECT_EQ(surface->at(1, 1).z, 0.1);
    for (int i = 0; i <= surface->lastU(); ++i) {
        for (int j = 0; j <= surface->lastV(); ++j) {
            EXPECT_EQ(surface->at(i, j).x, before[i * 5 + j].x);
            EXPECT_EQ(surface->at(i, j).y, before[i * 5 + j].y);
            EXPECT_NEAR(surface->at(i, j).z, 0.1, 1e-15);
        }
    }
}

// Perspective: each control point goes to where the line from the eye through it meets the
// plane. A non-rational net stays non-rational (only its control points are projected); a
// rational one takes the weights w N.(F - P) and then is exactly the central image of the
// surface, every point of it on the plane and on the line from the eye through the point.
TEST_F(SurfaceProjection, CentralProjectionFromAnEye) {
    const PointRec O{0.2, 0.1, -1.0};
    const PointRec N{0.3, 0.2, 1.0};
    const PointRec F{0.4, -0.3, 6.0};
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "non-rational");
        const auto original = makeWavySurface(rational);
        SurfaceRec out;
        U_inisur(&out);
        ASSERT_EQ(N_surprj(original->mutableRec(), &O, &N, &F, PROJECTION_CENTRAL, &out, &stack_),
                  0);
        for (int i = 0; i <= original->lastU(); ++i) {
            for (int j = 0; j <= original->lastV(); ++j) {
                const WeightedPointRec& q = out.net->rows[i][j];
                const PointRec P = euclidean(original->at(i, j));
                EXPECT_LT(distance(euclidean(q), centralImage(P, O, N, F)), 1e-13);
                if (rational) {
                    EXPECT_NEAR(q.w, original->at(i, j).w * dotProduct(N, sub(F, P)), 1e-13);
                } else {
                    EXPECT_EQ(q.w, NONRATIONAL_MARK);
                }
            }
        }
        for (double u = 0.0; u <= 1.0; u += 0.1) {
            for (double v = 0.0; v <= 1.0; v += 0.1) {
                const PointRec image = evaluate(&out, u, v);
                EXPECT_NEAR(dotProduct(N, sub(image, O)), 0.0, 1e-13);
                if (rational) {
                    const PointRec S = evaluate(original->rec(), u, v);
                    EXPECT_LT(norm(cross(sub(image, F), sub(S, F))), 1e-12);
                    EXPECT_LT(distance(image, centralImage(S, O, N, F)), 1e-12);
                }
            }
        }
    }
}

// Scaling N by 2 doubles every new weight and leaves the projected points where they were.
TEST_F(SurfaceProjection, LongerNormalScalesOnlyTheWeights) {
    const PointRec O{0.0, 0.0, -1.0};
    const PointRec N{0.0, 0.5, 1.0};
    const PointRec N2{0.0, 1.0, 2.0};
    const PointRec F{0.2, 0.3, 5.0};
    const auto a = makeWavySurface(true);
    const auto b = makeWavySurface(true);
    ASSERT_EQ(N_surprj(a->mutableRec(), &O, &N, &F, PROJECTION_CENTRAL, a->mutableRec(), &stack_),
              0);
    ASSERT_EQ(N_surprj(b->mutableRec(), &O, &N2, &F, PROJECTION_CENTRAL, b->mutableRec(), &stack_),
              0);
    for (int i = 0; i <= a->lastU(); ++i) {
        for (int j = 0; j <= a->lastV(); ++j) {
            EXPECT_DOUBLE_EQ(b->at(i, j).w, 2.0 * a->at(i, j).w);
            EXPECT_LT(distance(euclidean(b->at(i, j)), euclidean(a->at(i, j))), 1e-14);
        }
    }
}

// In place the record keeps its storage, degrees and knots.
TEST_F(SurfaceProjection, InPlaceKeepsTheRecord) {
    const auto surface = makeWavySurface(true);
    SurfaceRec* s = surface->mutableRec();
    const SurfaceRec before = *s;
    WeightedPointRec** rows = s->net->rows;
    double* knotsU = s->knotsU->knots;
    const double firstInterior = knotsU[4];
    const PointRec O{0, 0, 0};
    const PointRec N{0, 1, 1};
    const PointRec F{1, 0, 1};
    ASSERT_EQ(N_surprj(s, &O, &N, &F, PROJECTION_PARALLEL, s, &stack_), 0);
    EXPECT_EQ(s->net, before.net);
    EXPECT_EQ(s->net->rows, rows);
    EXPECT_EQ(s->knotsU, before.knotsU);
    EXPECT_EQ(s->knotsU->knots, knotsU);
    EXPECT_EQ(knotsU[4], firstInterior);
    EXPECT_EQ(s->degreeU, before.degreeU);
    EXPECT_EQ(s->degreeV, before.degreeV);
    EXPECT_EQ(s->net->lastU, 6);
    EXPECT_EQ(s->net->lastV, 4);
}

// Refusals, in place: the code and name recorded, the net exactly as it was. The control point
// level with the eye is the last one of the net, so that a pass that wrote as it went would have
// projected all the others before meeting it.
TEST_F(SurfaceProjection, RefusalsLeaveTheNetUnchanged) {
    const PointRec O{0, 0, 0};
    const PointRec N{0, 0, 1};
    const PointRec zero{0, 0, 0};
    const PointRec inPlane{1, 2, 0};
    const PointRec slant{1, 0, 1e-13};
    const PointRec down{0.1, 0.2, -1};
    const auto surface = makeWavySurface(true);
    const PointRec last = euclidean(surface->at(6, 4));
    const PointRec eye{5.0, -3.0, last.z};
    const struct {
        const PointRec* N;
        const PointRec* F;
        int16_t type;
        int code;
        const char* name;
    } cases[] = {{&N, &down, 0, ERR_OPTION, "N_SURPRJ"},
                 {&N, &down, 3, ERR_OPTION, "N_SURPRJ"},
                 {&zero, &down, PROJECTION_PARALLEL, ERR_DEGENERATE, "G_VECNOR"},
                 {&N, &zero, PROJECTION_PARALLEL, ERR_DEGENERATE, "G_VECNOR"},
                 {&N, &inPlane, PROJECTION_PARALLEL, ERR_INPUT, "N_SURPRJ"},
                 {&N, &slant, PROJECTION_PARALLEL, ERR_INPUT, "N_SURPRJ"},
                 {&N, &eye, PROJECTION_CENTRAL, ERR_DIVISION, "N_SURPRJ"},
                 {&zero, &eye, PROJECTION_CENTRAL, ERR_DIVISION, "N_SURPRJ"}};
    const std::vector<WeightedPointRec> before = netOf(surface->rec());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
        E_clrerr();
        SurfaceRec* s = surface->mutableRec();
        EXPECT_EQ(N_surprj(s, &O, c.N, c.F, c.type, s, &stack_), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), c.name);
        expectNet(s, before);
    }
    // Without the guard the level point's quotient is not refused (the caller asked for that).
    M_NoErrChk(1);
    SurfaceRec* s = surface->mutableRec();
    EXPECT_EQ(N_surprj(s, &O, &N, &eye, PROJECTION_CENTRAL, s, &stack_), 0);
}

// A separate output too small is refused before anything is projected, a refused quotient fails
// into a fresh record too, and an unreadable surface or a missing argument is refused.
TEST_F(SurfaceProjection, SeparateOutputAndUnreadableInput) {
    const auto surface = makeWavySurface(false);
    const auto small = std::make_unique<TestSurface>(
        2, 2, std::vector<double>{0, 0, 0, 1, 1, 1}, std::vector<double>{0, 0, 0, 1, 1, 1},
        [](int i, int j) {
            return PointRec{double(i), double(j), 0.0};
        },
        vk::nurbs::testing::nonRational);
    const PointRec O{0, 0, 0};
    const PointRec N{0, 0, 1};
    const PointRec F{0, 0, 1};
    const std::vector<WeightedPointRec> smallNet = netOf(small->rec());
    EXPECT_EQ(N_surprj(surface->mutableRec(), &O, &N, &F, PROJECTION_PARALLEL, small->mutableRec(),
                       &stack_),
              1);
    EXPECT_EQ(LastErrorCode(), ERR_STORAGE);
    EXPECT_STREQ(LastErrorName(), "N_SURPRJ");
    expectNet(small->rec(), smallNet);

    // The eye level with control point (0, 0).
    const PointRec eye{9.0, 9.0, euclidean(surface->at(0, 0)).z};
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(N_surprj(surface->mutableRec(), &O, &N, &eye, PROJECTION_CENTRAL, &out, &stack_), 1);
    EXPECT_EQ(LastErrorCode(), ERR_DIVISION);

    SurfaceRec broken = *surface->rec();
    NetRec emptyNet{-1, 4, surface->rec()->net->rows};
    broken.net = &emptyNet;
    SurfaceRec noKnots = *surface->rec();
    noKnots.knotsV = nullptr;
    for (SurfaceRec* s : {&broken, &noKnots, static_cast<SurfaceRec*>(nullptr)}) {
        E_clrerr();
        SurfaceRec target;
        U_inisur(&target);
        EXPECT_EQ(N_surprj(s, &O, &N, &F, PROJECTION_PARALLEL, &target, &stack_), 1);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
        EXPECT_STREQ(LastErrorName(), "N_SURPRJ");
    }
    E_clrerr();
    EXPECT_EQ(N_surprj(surface->mutableRec(), &O, &N, nullptr, PROJECTION_PARALLEL,
                       surface->mutableRec(), &stack_),
              1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
}

}  // namespace
