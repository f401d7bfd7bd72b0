// Boxes of point sets, the least-squares plane and the minimum-area rectangle.
#include "nurbs/core/box_fit.h"
#include "nurbs/core/box_fit_internal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "nurbs/core/eigen_minimise.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/vectors.h"

namespace vk::nurbs {

// One instance serves the whole process because the minimiser calls its objective with nothing but
// an angle, so the points have to reach G_poirct_area by this side path. It starts with last -1,
// which makes the objective return 0 until G_poirct shares its arrays.
MinAreaRectangleState& MinAreaRectangle() {
    static MinAreaRectangleState state = {nullptr, nullptr, -1};
    return state;
}

}  // namespace vk::nurbs

namespace {

using vk::nurbs::GuardedDivide;

using vk::nurbs::MinAreaRectangle;

// The degree-to-radian factor of the rectangle search, kept as this literal.
constexpr double kDegreeToRadian = 0.0174532925199433;
// Coarse search of the rectangle: every ten degrees over a quarter turn.
constexpr int kGridEntries = 10;
// Entries 1 to 10 at this step cover 0 to 90 degrees with both ends included: (10 - 1) * 10 = 90.
constexpr double kGridStep = 10.0;

// Running minimum and maximum of one coordinate.
struct Extent {
    // start must come before the first add: a value-initialised Extent holds zeros, and adding to
    // it would stretch the range to include 0.
    double low;
    double high;
    void start(double v) { low = high = v; }
    void add(double v) {
        if (v > high) {
            high = v;
        }
        if (v < low) {
            low = v;
        }
    }
};

struct BoxExtents {
    Extent x;
    Extent y;
    Extent z;
    void start(const PointRec& p) {
        x.start(p.x);
        y.start(p.y);
        z.start(p.z);
    }
    void add(const PointRec& p) {
        x.add(p.x);
        y.add(p.y);
        z.add(p.z);
    }
    void store(BoxRec* box) const { G_boxdef(box, x.low, x.high, y.low, y.high, z.low, z.high); }
};

// Extents of the stored points rotated by the angle with cosine c and sine s.
void RotatedExtents(const vk::nurbs::MinAreaRectangleState& points, double c, double s, Extent* u,
                    Extent* v) {
    // With last at -1 the loop does not run and u and v keep what the caller put there, so callers
    // zero them first.
    for (int32_t i = 0; i <= points.last; ++i) {
        const double U = points.x[i] * c - points.y[i] * s;
        const double V = points.x[i] * s + points.y[i] * c;
        if (i == 0) {
            u->start(U);
            v->start(V);
        } else {
            u->add(U);
            v->add(V);
        }
    }
}

// Entries count from 1, so entry 1 is 0 degrees and entry 4 is 30.
double GridAngle(int entry) {
    return (entry - 1) * kGridStep;
}

// The angle of the smallest box: the first smallest grid entry, refined within a bracket when
// the neighbouring areas (or those beyond either end of the grid) are larger.
double SmallestBoxAngle(double tolFactor) {
    // Slot 0 stays unused so that the index equals the entry number.
    std::array<double, kGridEntries + 1> area{};
    int best = 1;
    for (int g = 1; g <= kGridEntries; ++g) {
        area[g] = G_poirct_area(GridAngle(g));
        // The strict comparison keeps the first of equal areas. Entries 1 and 10 (0 and 90
        // degrees) are both computed unrotated and come out equal, so entry 10 cannot win.
        if (area[g] < area[best]) {
            best = g;
        }
    }
    const double L = area[best];
    bool haveLeft = true;
    double left = 0.0;
    // Past entry 1 the left neighbour needs no test: best is the first smallest entry, so the one
    // before it is strictly larger.
    if (best > 1) {
        left = GridAngle(best - 1);
    } else {
        left = -kGridStep;
        haveLeft = G_poirct_area(left) > L;
    }
    bool haveRight = false;
    double right = 0.0;
    // Entries equal to L are skipped until a strictly larger one closes the bracket. Areas 5, 4,
    // 4, 6 give best 2 (10 degrees), left 0 and right 30.
    for (int g = best + 1; g <= kGridEntries && !haveRight; ++g) {
        if (area[g] > L) {
            haveRight = true;
            right = GridAngle(g);
        }
    }
    // Reached when all grid areas are equal, since otherwise some entry right of best exceeds L;
    // 100 degrees is then tried.
    if (!haveRight) {
        right = GridAngle(kGridEntries) + kGridStep;
        haveRight = G_poirct_area(right) > L;
    }
    // Without a larger area on both sides there is no bracket to minimise in. A single point has
    // area 0 at every angle and gets 0 degrees here.
    if (!haveLeft || !haveRight) {
        return GridAngle(best);
    }
    double angle = 0.0;
    double value = 0.0;
    // The middle angle has area L, below both ends, as a bracket needs. When best is 1 the bracket
    // starts at -10, so the refined angle may be negative.
    M_minfun(left, GridAngle(best), right, L, G_poirct_area, tolFactor * L, 0.0, &angle, &value);
    return angle;
}

// Empties the shared points when G_poirct returns, on every path.
class RectanglePoints {
public:
    // Holds no memory of its own: it only publishes the caller's arrays, which must outlive this
    // object.
    RectanglePoints(const double* x, const double* y, int32_t last) { Share(x, y, last); }
    void Share(const double* x, const double* y, int32_t last) {
        MinAreaRectangle() = {x, y, last};
    }
    ~RectanglePoints() { MinAreaRectangle() = {nullptr, nullptr, -1}; }
    // A copy would clear the shared points at its own destruction while the original call still
    // needed them.
    RectanglePoints(const RectanglePoints&) = delete;
    RectanglePoints& operator=(const RectanglePoints&) = delete;
};

}  // namespace

extern "C" {

int16_t G_polbox(PointListRec list, BoxRec* box) {
    if (list.last < 0 || list.points == nullptr) {
        E_seterr(ERR_INPUT, "G_POLBOX");
        return 1;
    }
    BoxExtents extents;
    // Starting from a real point keeps the origin out of the box unless the points reach it.
    extents.start(list.points[0]);
    for (int32_t i = 1; i <= list.last; ++i) {
        extents.add(list.points[i]);
    }
    extents.store(box);
    return 0;
}

int16_t G_netbox(PointNetRec net, BoxRec* box) {
    if (net.lastU < 0 || net.lastV < 0 || net.rows == nullptr) {
        E_seterr(ERR_INPUT, "G_NETBOX");
        return 1;
    }
    BoxExtents extents;
    extents.start(net.rows[0][0]);
    for (int32_t i = 0; i <= net.lastU; ++i) {
        for (int32_t j = 0; j <= net.lastV; ++j) {
            extents.add(net.rows[i][j]);
        }
    }
    extents.store(box);
    return 0;
}

double G_boxdia(BoxRec box, double* d) {
    PointRec low;
    PointRec high;
    G_vecmak(box.xmin, box.ymin, box.zmin, &low);
    G_vecmak(box.xmax, box.ymax, box.zmax, &high);
    return G_dispop(low, high, d);
}

double G_po1ext(const PointRec* points, int32_t n, double* d) {
    PointListRec list;
    G_makppl(&list, n, const_cast<PointRec*>(points));
    BoxRec box;
    if (G_polbox(list, &box) != 0) {
        return 0.0;
    }
    return G_boxdia(box, d);
}

int16_t G_lsqdpl(const PointRec* points, int32_t n, PointRec* centroid, PointRec* normal,
                 double* meanDistance, double* largestDistance) {
    constexpr const char* name = "G_LSQDPL";
    vk::nurbs::LocalStack local;
    double reciprocal = 0.0;
    // The sign is tested separately because n = -5 would give the divisor -4, which is not zero
    // yet still means no points.
    if (n < 0) {
        E_seterr(ERR_DIVISION, name);
        return 1;
    }
    if (!GuardedDivide(1.0, n + 1.0, &reciprocal, name)) {
        return 1;
    }
    PointRec sum = {0.0, 0.0, 0.0};
    for (int32_t i = 0; i <= n; ++i) {
        G_vecsum(sum, points[i], &sum);
    }
    PointRec c;
    G_vecscp(sum, reciprocal, &c);

    MatrixRec A;
    // Sizes are last indices: n + 1 rows of offsets from the centroid, three columns for x, y and
    // z.
    if (M_getrma(&A, n, 2, MAT_FULL, 0, local.get()) != 0) {
        return 1;
    }
    for (int32_t i = 0; i <= n; ++i) {
        PointRec offset;
        G_vecdif(points[i], c, &offset);
        A.rows[i][0] = offset.x;
        A.rows[i][1] = offset.y;
        A.rows[i][2] = offset.z;
    }
    MatrixRec T;
    MatrixRec S;
    MatrixRec V;
    M_inirma(&T);
    M_inirma(&S);
    M_inirma(&V);
    std::array<double, 3> values{};
    // S = T * A is the 3 by 3 scatter matrix. The steps run in this order because each one reads
    // the result of the one before, and the first failure skips the rest.
    if (M_rmatrp(&A, &T, local.get(), local.get()) != 0 || M_rmamul(&T, &A, &S, local.get()) != 0 ||
        M_rmaevv(&S, values.data(), &V, local.get()) != 0) {
        return 1;
    }
    int k = 0;
    // The smallest eigenvalue is the sum of squared distances from the plane through the centroid
    // normal to its eigenvector, which is column k of V. Ties keep the lower index.
    for (int i = 1; i < 3; ++i) {
        if (values[i] < values[k]) {
            k = i;
        }
    }
    PointRec unit;
    G_vecmak(V.rows[0][k], V.rows[1][k], V.rows[2][k], &unit);
    PlaneRec plane;
    G_makpln(&plane, c, unit);
    double total = 0.0;
    double largest = -1.0;
    for (int32_t i = 0; i <= n; ++i) {
        double distance = 0.0;
        // The four outputs are assigned after this loop, so a failure here leaves them all
        // unwritten.
        if (G_disppl(plane, points[i], &distance) != 0) {
            return 1;
        }
        total += distance;
        largest = std::max(largest, distance);
    }
    *centroid = c;
    *normal = unit;
    *meanDistance = total * reciprocal;
    *largestDistance = largest;
    return 0;
}

int16_t G_poirct(const PointRec* points, int32_t n, int16_t keepOrigin, double tolFactor,
                 PointRec* c1, PointRec* c2, PointRec* c3, PointRec* c4, double* angle) {
    constexpr const char* name = "G_POIRCT";
    // Declared before shared so that it is destroyed after it: the shared pointers are cleared
    // before the stack holding x and y goes away.
    vk::nurbs::LocalStack local;
    // Emptied on every way out, the early failures included.
    RectanglePoints shared(nullptr, nullptr, -1);
    double reciprocal = 0.0;
    if (n < 0) {
        E_seterr(ERR_DIVISION, name);
        return 1;
    }
    if (!GuardedDivide(1.0, n + 1.0, &reciprocal, name)) {
        return 1;
    }
    double* x = S_getr1d(n, local.get());
    double* y = S_getr1d(n, local.get());
    if (x == nullptr || y == nullptr) {
        return 1;
    }
    // Only pointers are shared, so the values filled in and centred below are what the objective
    // sees.
    shared.Share(x, y, n);
    double mx = 0.0;
    double my = 0.0;
    for (int32_t i = 0; i <= n; ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
        mx += x[i];
        my += y[i];
    }
    // When the origin is kept, mx and my remain plain sums and are not used again.
    const bool aboutCentroid = keepOrigin == 0;
    if (aboutCentroid) {
        mx *= reciprocal;
        my *= reciprocal;
        for (int32_t i = 0; i <= n; ++i) {
            x[i] -= mx;
            y[i] -= my;
        }
    }
    const double found = SmallestBoxAngle(tolFactor);
    const double theta = found * kDegreeToRadian;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    Extent u{};
    Extent v{};
    // The search returns just an angle, so the extents are computed once more at that angle.
    RotatedExtents(MinAreaRectangle(), c, s, &u, &v);
    const double shiftX = aboutCentroid ? mx : 0.0;
    const double shiftY = aboutCentroid ? my : 0.0;
    // Applies the inverse rotation, then undoes the centring. At 90 degrees (c = 0, s = 1) the
    // point (1, 2) becomes U = -2, V = 1, and this gives back x = V = 1, y = -U = 2.
    auto corner = [&](double U, double V, PointRec* out) {
        G_vecmak(U * c + V * s + shiftX, V * c - U * s + shiftY, 0.0, out);
    };
    corner(u.low, v.low, c1);
    corner(u.high, v.low, c2);
    corner(u.high, v.high, c3);
    corner(u.low, v.high, c4);
    *angle = found;
    return 0;
}

double G_poirct_area(double angle) {
    const vk::nurbs::MinAreaRectangleState& points = MinAreaRectangle();
    if (points.last < 0 || points.x == nullptr || points.y == nullptr) {
        return 0.0;
    }
    double c = 1.0;
    double s = 0.0;
    // The box area repeats every quarter turn, so these two need no rotation.
    if (angle != 0.0 && angle != 90.0) {
        const double theta = angle * kDegreeToRadian;
        c = std::cos(theta);
        s = std::sin(theta);
    }
    Extent u{};
    Extent v{};
    RotatedExtents(points, c, s, &u, &v);
    // For the points (0, 0) and (1, 1) this is 1 at 0 degrees and about 0 at 45, where both have U
    // near 0.
    return (v.high - v.low) * (u.high - u.low);
}

}  // extern "C"
