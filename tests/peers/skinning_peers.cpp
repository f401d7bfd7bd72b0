// Skinned surfaces compared with the two kernels where their constructions are exactly
// comparable: OpenCASCADE's ruled surface between two curves (two sections, degree 1 across), and
// the lofted surface of SINTEF's spline library through non-rational sections at given
// parameters. The kernels are outside oracles only.
#include <gtest/gtest.h>

#include <GeomFill.hxx>
#include <Geom_Surface.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "nurbs/construct/skinning.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/skinning_support.h"

namespace {

using vk::test::TestCurve;

PointRec skinAt(const SurfaceRec& s, double u, double v) {
    PointRec P{};
    EXPECT_EQ(N_surevn(&s, u, v, SPAN_RIGHT, SPAN_RIGHT, &P), 0);
    return P;
}

// Distance of P from the segment AB.
double segmentDistance(const PointRec& P, const PointRec& A, const PointRec& B) {
    const PointRec d{B.x - A.x, B.y - A.y, B.z - A.z};
    const PointRec e{P.x - A.x, P.y - A.y, P.z - A.z};
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const double s = std::clamp((e.x * d.x + e.y * d.y + e.z * d.z) / dd, 0.0, 1.0);
    return vk::test::distance(P, PointRec{A.x + s * d.x, A.y + s * d.y, A.z + s * d.z});
}

TEST(SkinningPeers, RuledSurfaceOfTwoSections) {
    std::mt19937 rng(117);
    for (const bool rational : {false, true}) {
        for (const int degree : {1, 2, 3, 5}) {
            SCOPED_TRACE(::testing::Message() << "degree " << degree << " rational " << rational);
            const int count = degree + 4;
            const std::vector<double> knots =
                vk::test::randomKnots(rng, count, degree, degree, 0.0, 1.0);
            TestCurve a;
            TestCurve b;
            for (TestCurve* c : {&a, &b}) {
                c->knots = knots;
                for (int i = 0; i < count; ++i) {
                    c->points.push_back(vk::test::randomControlPoint(rng, rational, false));
                }
                c->link(degree);
            }
            CurveRec* sections[2] = {&a.curve, &b.curve};
            MemStackRec stack;
            N_inurbs(&stack);
            SurfaceRec out;
            U_inisur(&out);
            ASSERT_EQ(N_ascgsk(sections, 1, 0, 0, 1, SKIN_ACROSS_IN_V, &out, &stack, &stack), 0);
            Handle(Geom_Surface) ruled =
                GeomFill::Surface(vk::test::toOcct(a), vk::test::toOcct(b));
            // Non-rational: the same surface. Rational: the kernel runs along each line across
            // at another speed, so only the lines themselves compare: every point of the skin
            // lies on the kernel's segment between the sections.
            double largest = 0.0;
            for (int i = 0; i <= 30; ++i) {
                const double u = i / 30.0;
                const PointRec A = vk::test::fromOcct(ruled->Value(u, 0.0).XYZ());
                const PointRec B = vk::test::fromOcct(ruled->Value(u, 1.0).XYZ());
                for (int j = 0; j <= 10; ++j) {
                    const double v = j / 10.0;
                    const PointRec P = skinAt(out, u, v);
                    if (!rational) {
                        largest = std::max(
                            largest,
                            vk::test::distance(P, vk::test::fromOcct(ruled->Value(u, v).XYZ())));
                        continue;
                    }
                    largest = std::max(largest, segmentDistance(P, A, B));
                }
            }
            EXPECT_LT(largest, 1e-12);
            N_enurbs(&stack);
        }
    }
}

// The library's loft takes the parameters given to it, on knots of its own rule (the interior
// parameters themselves for this size, where the skin averages them), so the two surfaces meet
// exactly on the sections and differ between them: the sections are what compares.
TEST(SkinningPeers, LoftAgreesOnTheSectionsAtTheirParameters) {
    std::mt19937 rng(5);
    for (const int K : {2, 4, 7}) {
        SCOPED_TRACE(::testing::Message() << "K " << K);
        const int degree = 3;
        const int count = 7;
        const std::vector<double> knots =
            vk::test::randomKnots(rng, count, degree, degree, 0.0, 1.0);
        std::vector<std::unique_ptr<TestCurve>> curves;
        std::vector<CurveRec*> records;
        std::vector<SISLCurve*> sisl;
        for (int j = 0; j <= K; ++j) {
            curves.push_back(std::make_unique<TestCurve>());
            TestCurve& c = *curves.back();
            c.knots = knots;
            for (int i = 0; i < count; ++i) {
                WeightedPointRec q = vk::test::randomControlPoint(rng, false, false);
                q.z += 2.0 * j;
                c.points.push_back(q);
            }
            c.link(degree);
            records.push_back(&c.curve);
            sisl.push_back(vk::test::toSisl(c));
        }
        std::vector<double> t = vk::test::ChordLengthAcross(records);
        MemStackRec stack;
        N_inurbs(&stack);
        SurfaceRec out;
        U_inisur(&out);
        const int16_t q = static_cast<int16_t>(std::min(3, K));
        ASSERT_EQ(N_ascgsk(records.data(), K, 0, 0, q, SKIN_ACROSS_IN_V, &out, &stack, &stack), 0);
        std::vector<int> types(K + 1, 1);
        SISLSurf* loft = nullptr;
        double* parameters = nullptr;
        int status = 0;
        s1539(K + 1, sisl.data(), types.data(), t.data(), 0.0, 1, q + 1, 0, &loft, &parameters,
              &status);
        ASSERT_GE(status, 0);
        double largest = 0.0;
        for (int j = 0; j <= K; ++j) {
            for (int i = 0; i <= 40; ++i) {
                double uv[2] = {i / 40.0, t[j]};
                int left1 = 0;
                int left2 = 0;
                double point[3];
                double normal[3];
                s1421(loft, 0, uv, &left1, &left2, point, normal, &status);
                largest =
                    std::max(largest, vk::test::distance(skinAt(out, uv[0], uv[1]),
                                                         PointRec{point[0], point[1], point[2]}));
            }
        }
        EXPECT_LT(largest, 1e-12);
        freeSurf(loft);
        free(parameters);
        for (SISLCurve* c : sisl) {
            freeCurve(c);
        }
        N_enurbs(&stack);
    }
}

}  // namespace
