// The least-squares plane of a point cloud, bounded by the smallest rectangle around the points.
#include "nurbs/construct/plane_fit.h"

#include <array>
#include <cmath>

#include "nurbs/construct/simple_surfaces.h"
#include "nurbs/core/box_fit.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/linear_solvers.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/vectors.h"

namespace {

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

// G_poirct turns the points about the origin, where the plane's frame puts the centroid.
constexpr int16_t kRotateAboutOrigin = 1;

// Of the world axes, the one farthest from the normal (the first on a tie) gives the first
// in-plane axis N x e, and N x (N x e) the second.
bool InPlaneAxes(const PointRec& N, PointRec* a1, PointRec* a2) {
    const std::array<PointRec, 3> world = {PointRec{1.0, 0.0, 0.0}, PointRec{0.0, 1.0, 0.0},
                                           PointRec{0.0, 0.0, 1.0}};
    G_veccrp(N, world[0], a1);
    double largest = 0.0;
    G_vecmag(*a1, &largest);
    for (size_t k = 1; k < world.size(); ++k) {
        PointRec cross;
        G_veccrp(N, world[k], &cross);
        double length = 0.0;
        if (G_vecmag(cross, &length) > largest) {
            largest = length;
            *a1 = cross;
        }
    }
    if (G_vecnip(a1) != kSuccess) {
        return false;
    }
    G_veccrp(N, *a1, a2);
    return G_vecnip(a2) == kSuccess;
}

}  // namespace

extern "C" int16_t N_fitpln(const PointRec* Q, int32_t n, double tol, SurfaceRec* out, double* mean,
                            double* largest, MemStackRec* stack) {
    constexpr const char* name = "N_FITPLN";
    if (n <= 1) {
        return Fail(ERR_INPUT, name);
    }
    vk::nurbs::LocalStack local;
    PointRec O;
    PointRec N;
    if (G_lsqdpl(Q, n, &O, &N, mean, largest) != kSuccess) {
        return kFailure;
    }
    PointRec* flat = S_getp1d(n, local.get());
    if (flat == nullptr) {
        return kFailure;
    }
    PlaneRec plane;
    G_makpln(&plane, O, N);
    for (int32_t i = 0; i <= n; ++i) {
        if (G_prjppl(plane, Q[i], &flat[i]) != kSuccess) {
            return kFailure;
        }
    }
    PointRec a1;
    PointRec a2;
    if (!InPlaneAxes(N, &a1, &a2)) {
        return kFailure;
    }
    // Into the frame (O; a1, a2, N), where the projected points lie in the xy-plane.
    MatrixRec toPlane;
    M_inirma(&toPlane);
    const PointRec origin{0.0, 0.0, 0.0};
    const PointRec x{1.0, 0.0, 0.0};
    const PointRec y{0.0, 1.0, 0.0};
    const PointRec z{0.0, 0.0, 1.0};
    if (G_traort(O, a1, a2, N, origin, x, y, z, &toPlane, local.get()) != kSuccess) {
        return kFailure;
    }
    PointRec* inPlane = S_getp1d(n, local.get());
    if (inPlane == nullptr) {
        return kFailure;
    }
    for (int32_t i = 0; i <= n; ++i) {
        A_trapoi(flat[i], &toPlane, &inPlane[i]);
    }
    std::array<PointRec, 4> corners;
    double angle = 0.0;
    if (G_poirct(inPlane, n, kRotateAboutOrigin, tol, &corners[0], &corners[1], &corners[2],
                 &corners[3], &angle) != kSuccess) {
        return kFailure;
    }
    MatrixRec fromPlane;
    M_inirma(&fromPlane);
    if (M_rmaivp(&toPlane, &fromPlane, local.get()) != kSuccess) {
        return kFailure;
    }
    for (PointRec& c : corners) {
        const PointRec flatCorner = c;
        A_trapoi(flatCorner, &fromPlane, &c);
    }
    return N_cmsbil(&corners[0], &corners[1], &corners[3], &corners[2], out, stack);
}
