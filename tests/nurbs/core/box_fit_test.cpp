// Boxes, the least-squares plane and the minimum-area rectangle.
#include "nurbs/core/box_fit.h"
#include "nurbs/core/box_fit_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/errors_internal.h"
#include "nurbs/core/vectors.h"
#include "tests/nurbs/core/matrix_support.h"
#include "tests/support/refused_requests.h"

namespace vk::nurbs::test {
namespace {

void ExpectBox(const BoxRec& b, double x0, double x1, double y0, double y1, double z0, double z1) {
    EXPECT_EQ(b.xmin, x0);
    EXPECT_EQ(b.xmax, x1);
    EXPECT_EQ(b.ymin, y0);
    EXPECT_EQ(b.ymax, y1);
    EXPECT_EQ(b.zmin, z0);
    EXPECT_EQ(b.zmax, z1);
}

TEST(BoxTest, BoxesOfListsAndNets) {
    PointRec single = {1, 2, 3};
    PointListRec list;
    G_makppl(&list, 0, &single);
    BoxRec box;
    ASSERT_EQ(G_polbox(list, &box), 0);
    ExpectBox(box, 1, 1, 2, 2, 3, 3);
    double d = -1;
    EXPECT_EQ(G_boxdia(box, &d), 0.0);
    EXPECT_EQ(d, 0.0);

    PointRec two[2] = {{0, 0, 0}, {1, 2, 2}};
    EXPECT_DOUBLE_EQ(G_po1ext(two, 1, &d), 3.0);
    EXPECT_DOUBLE_EQ(d, 3.0);

    PointRec points[4] = {{1, -1, 0}, {-2, 5, 1}, {3, 0, -4}, {0, 0, 0}};
    G_makppl(&list, 3, points);
    ASSERT_EQ(G_polbox(list, &box), 0);
    ExpectBox(box, -2, 3, -1, 5, -4, 1);

    PointRec row0[3] = {{0, 0, 0}, {1, 7, 0}, {2, 0, -1}};
    PointRec row1[3] = {{0, 1, 3}, {-5, 1, 0}, {2, 1, 0}};
    PointRec* rows[2] = {row0, row1};
    PointNetRec net;
    G_makntl(&net, 1, 2, rows);
    ASSERT_EQ(G_netbox(net, &box), 0);
    ExpectBox(box, -5, 2, 0, 7, -1, 3);
}

TEST(BoxTest, EmptySetsWriteNothing) {
    BoxRec box = {7, 7, 7, 7, 7, 7};
    PointRec p = {1, 2, 3};
    PointListRec list;
    G_makppl(&list, -1, &p);
    E_clrerr();
    EXPECT_EQ(G_polbox(list, &box), 1);
    ExpectError(ERR_INPUT, "G_POLBOX");
    EXPECT_EQ(box.xmin, 7.0);

    PointRec* rows[1] = {&p};
    PointNetRec net;
    G_makntl(&net, 0, -1, rows);
    EXPECT_EQ(G_netbox(net, &box), 1);
    ExpectError(ERR_INPUT, "G_NETBOX");
    EXPECT_EQ(box.xmin, 7.0);

    double d = -1;
    E_clrerr();
    EXPECT_EQ(G_po1ext(&p, -1, &d), 0.0);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
}

TEST(PlaneFitTest, PointsOfAPlaneLieOnTheFittedPlane) {
    const PointRec square[4] = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}};
    PointRec c, n;
    double mean = -1, largest = -1;
    ASSERT_EQ(G_lsqdpl(square, 3, &c, &n, &mean, &largest), 0);
    EXPECT_NEAR(c.x, 1.0, 1e-15);
    EXPECT_NEAR(c.y, 1.0, 1e-15);
    EXPECT_NEAR(c.z, 5.0, 1e-15);
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-15);
    EXPECT_NEAR(mean, 0.0, 1e-15);
    EXPECT_NEAR(largest, 0.0, 1e-15);

    // A tilted plane through random points of it: zero distances, the plane's own normal.
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    const PointRec normal = {1, -2, 0.5};
    const PointRec e1 = {2, 1, 0}, e2 = {0, 0.25, 1};  // both perpendicular to the normal
    std::vector<PointRec> points;
    for (int i = 0; i < 40; ++i) {
        PointRec p = {3, -1, 4};
        G_vecpfv(p, u(rng), e1, &p);
        G_vecpfv(p, u(rng), e2, &p);
        points.push_back(p);
    }
    ASSERT_EQ(G_lsqdpl(points.data(), 39, &c, &n, &mean, &largest), 0);
    double angle = 0;
    ASSERT_EQ(G_vecang(n, normal, &angle), 0);
    EXPECT_NEAR(std::min(angle, 180.0 - angle), 0.0, 1e-6);
    double length = 0;
    EXPECT_NEAR(G_vecmag(n, &length), 1.0, 1e-14);
    EXPECT_NEAR(mean, 0.0, 1e-12);
    EXPECT_NEAR(largest, 0.0, 1e-12);

    // Each point twice, off the plane by +h and by -h: the plane stays, both distances are h.
    const double h = 0.125;
    PointRec unit;
    G_vecnor(normal, &unit, &length);
    std::vector<PointRec> pairs;
    for (const PointRec& p : points) {
        PointRec q;
        G_vecpfv(p, h, unit, &q);
        pairs.push_back(q);
        G_vecpfv(p, -h, unit, &q);
        pairs.push_back(q);
    }
    ASSERT_EQ(G_lsqdpl(pairs.data(), 79, &c, &n, &mean, &largest), 0);
    EXPECT_NEAR(mean, h, 1e-12);
    EXPECT_NEAR(largest, h, 1e-12);
}

TEST(PlaneFitTest, IdenticalPointsAndNoPoints) {
    const PointRec same[3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    PointRec c, n;
    double mean = -1, largest = -1;
    ASSERT_EQ(G_lsqdpl(same, 2, &c, &n, &mean, &largest), 0);
    EXPECT_EQ(c.x, 1.0);
    EXPECT_EQ(n.x, 1.0);  // all eigenvalues 0: the first one is taken
    EXPECT_EQ(mean, 0.0);
    EXPECT_EQ(largest, 0.0);

    E_clrerr();
    EXPECT_EQ(G_lsqdpl(same, -1, &c, &n, &mean, &largest), 1);
    ExpectError(ERR_DIVISION, "G_LSQDPL");
}

struct Rectangle {
    PointRec c[4];
    double angle;
};

Rectangle Enclose(const std::vector<PointRec>& points, int16_t keepOrigin) {
    Rectangle r;
    EXPECT_EQ(G_poirct(points.data(), static_cast<int32_t>(points.size()) - 1, keepOrigin, 1e-10,
                       &r.c[0], &r.c[1], &r.c[2], &r.c[3], &r.angle),
              0);
    return r;
}

TEST(RectangleTest, AxisAlignedRectangle) {
    const std::vector<PointRec> corners = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
    const Rectangle r = Enclose(corners, 0);
    EXPECT_NEAR(r.angle, 0.0, 1e-6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r.c[i].x, corners[i].x, 1e-6);
        EXPECT_NEAR(r.c[i].y, corners[i].y, 1e-6);
        EXPECT_EQ(r.c[i].z, 0.0);
    }
    // The shared points are released with the call: the objective sees none afterwards.
    EXPECT_EQ(G_poirct_area(10.0), 0.0);
    EXPECT_EQ(MinAreaRectangle().last, -1);
}

// A rectangle turned by various angles, with extra points inside it: the smallest enclosing
// rectangle is the rectangle itself, about the centroid and about the origin alike.
TEST(RectangleTest, RotatedRectangleIsItsOwnSmallestRectangle) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double turn : {17.0, 33.0, 45.0, 62.5, 81.0, 108.0}) {
        const double t = turn * M_PI / 180.0;
        const PointRec axisU = {3.0 * std::cos(t), 3.0 * std::sin(t), 0};
        const PointRec axisV = {-1.0 * std::sin(t), 1.0 * std::cos(t), 0};
        const PointRec origin = {5, -2, 0};
        std::vector<PointRec> points;
        PointRec corner[4];
        const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            G_vecpfv(origin, cu[k], axisU, &corner[k]);
            G_vecpfv(corner[k], cv[k], axisV, &corner[k]);
            points.push_back(corner[k]);
        }
        for (int k = 0; k < 10; ++k) {
            PointRec p;
            G_vecpfv(origin, u(rng), axisU, &p);
            G_vecpfv(p, u(rng), axisV, &p);
            p.z = 7.0;  // z is ignored
            points.push_back(p);
        }
        for (int16_t keep : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "turn " << turn << " keepOrigin " << keep);
            const Rectangle r = Enclose(points, keep);
            double side1 = 0, side2 = 0;
            G_dispop(r.c[0], r.c[1], &side1);
            G_dispop(r.c[1], r.c[2], &side2);
            EXPECT_NEAR(side1 * side2, 3.0, 1e-6);
            // Every corner found is a corner of the rectangle.
            for (const PointRec& found : r.c) {
                double nearest = 1e9, d = 0;
                for (const PointRec& c : corner) {
                    nearest = std::min(nearest, G_dispop(found, c, &d));
                }
                EXPECT_LT(nearest, 1e-5);
            }
            // The corners run around the rectangle, c1 to c2 along (cos a, -sin a).
            const double a = r.angle * M_PI / 180.0;
            PointRec edge;
            G_vecdif(r.c[1], r.c[0], &edge);
            EXPECT_NEAR(edge.x * std::sin(a) + edge.y * std::cos(a), 0.0, 1e-6);
        }
    }
}

TEST(RectangleTest, DegenerateSets) {
    // Points on a line parallel to the x axis: a segment.
    const Rectangle line = Enclose({{0, 1, 0}, {2, 1, 0}, {5, 1, 0}}, 0);
    EXPECT_NEAR(line.angle, 0.0, 1e-6);
    double d = 0;
    EXPECT_LT(G_dispop(line.c[0], line.c[3], &d), 1e-6);
    EXPECT_LT(G_dispop(line.c[1], line.c[2], &d), 1e-6);
    EXPECT_NEAR(G_dispop(line.c[0], line.c[1], &d), 5.0, 1e-6);

    // A single point: no bracket, angle 0, all corners the point.
    const Rectangle point = Enclose({{3, 4, 9}}, 0);
    EXPECT_EQ(point.angle, 0.0);
    for (const PointRec& c : point.c) {
        EXPECT_DOUBLE_EQ(c.x, 3.0);
        EXPECT_DOUBLE_EQ(c.y, 4.0);
        EXPECT_EQ(c.z, 0.0);
    }

    PointRec c1, c2, c3, c4;
    double angle = 0;
    E_clrerr();
    EXPECT_EQ(G_poirct(nullptr, -1, 0, 1e-10, &c1, &c2, &c3, &c4, &angle), 1);
    ExpectError(ERR_DIVISION, "G_POIRCT");
}

// Whichever heap request is refused, the plane fit and the rectangle fail with the allocator's
// error, write no output and leave nothing behind; the rectangle's shared points are empty
// afterwards, so its objective reads nothing.
TEST(RefusedRequestsTest, PlaneFitAndRectangle) {
    const PointRec points[5] = {{0, 0, 1}, {3, 0, 1.5}, {3, 1, 1}, {0, 1, 0.5}, {1, 0.5, 1}};
    PointRec c{7, 7, 7}, n{7, 7, 7};
    double mean = 7, largest = 7;
    EXPECT_GT(vk::test::DriveRefusedHeapRequests(
                  [&](MemStackRec*) { return G_lsqdpl(points, 4, &c, &n, &mean, &largest); },
                  [&] {
                      EXPECT_EQ(c.x, 7.0);
                      EXPECT_EQ(n.x, 7.0);
                      EXPECT_EQ(mean, 7.0);
                      EXPECT_EQ(largest, 7.0);
                  },
                  [&] { EXPECT_NEAR(c.x, 1.4, 1e-15); }),
              0);

    PointRec corners[4] = {};
    double angle = 7;
    // A stale state from outside a call is emptied by any call, a failing one too.
    double x[2] = {0, 1}, y[2] = {0, 1};
    EXPECT_GT(vk::test::DriveRefusedHeapRequests(
                  [&](MemStackRec*) {
                      MinAreaRectangle() = {x, y, 1};
                      return G_poirct(points, 4, 0, 1e-10, &corners[0], &corners[1], &corners[2],
                                      &corners[3], &angle);
                  },
                  [&] {
                      EXPECT_EQ(angle, 7.0);
                      EXPECT_EQ(MinAreaRectangle().last, -1);
                      EXPECT_EQ(MinAreaRectangle().x, nullptr);
                      EXPECT_EQ(G_poirct_area(10.0), 0.0);
                  },
                  [] {}),
              0);
    EXPECT_EQ(MinAreaRectangle().last, -1);
    EXPECT_NEAR(corners[0].x, 0.0, 1e-6);
    EXPECT_NEAR(corners[2].y, 1.0, 1e-6);
    // The early refusal, no points, empties the state as well.
    MinAreaRectangle() = {x, y, 1};
    EXPECT_EQ(
        G_poirct(points, -1, 0, 1e-10, &corners[0], &corners[1], &corners[2], &corners[3], &angle),
        1);
    ExpectError(ERR_DIVISION, "G_POIRCT");
    EXPECT_EQ(MinAreaRectangle().last, -1);
}

TEST(RectangleTest, ObjectiveIsTheAreaOfTheRotatedBox) {
    const double x[4] = {-2, 2, 2, -2};
    const double y[4] = {-1, -1, 1, 1};
    MinAreaRectangle() = {x, y, 3};
    EXPECT_DOUBLE_EQ(G_poirct_area(0.0), 8.0);
    EXPECT_DOUBLE_EQ(G_poirct_area(90.0), 8.0);
    EXPECT_NEAR(G_poirct_area(180.0), 8.0, 1e-12);
    // At 45 degrees the box of the rectangle's corners is a square of side 3 sqrt 2.
    EXPECT_NEAR(G_poirct_area(45.0), 18.0, 1e-12);
    MinAreaRectangle() = {nullptr, nullptr, -1};
}

}  // namespace
}  // namespace vk::nurbs::test
