// Checks shared by the tests of the patch routines: points and partial derivatives of a surface
// (N_surder), first derivatives of a curve (N_curder), and near-equality of points.
#ifndef VK_TESTS_SUPPORT_PATCH_SUPPORT_H
#define VK_TESTS_SUPPORT_PATCH_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/records.h"
#include "nurbs/core/surface_eval.h"

namespace vk::test {

// S, S_u, S_v and S_uv at (u, v); NaN entries when the evaluation refuses.
struct SurfacePartials {
    PointRec point;
    PointRec du;
    PointRec dv;
    PointRec duv;
};

inline SurfacePartials surfacePartials(const SurfaceRec& s, double u, double v) {
    std::array<PointRec, 4> table{};
    std::array<PointRec*, 2> rows{table.data(), table.data() + 2};
    if (N_surder(&s, u, v, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, rows.data()) != 0) {
        const double nan = std::nan("");
        const PointRec bad{nan, nan, nan};
        return {bad, bad, bad, bad};
    }
    return {rows[0][0], rows[1][0], rows[0][1], rows[1][1]};
}

// C'(u); NaN coordinates when the evaluation refuses.
inline PointRec curveTangent(const CurveRec& c, double u) {
    std::array<PointRec, 2> d{};
    if (N_curder(&c, u, SPAN_RIGHT, 1, d.data()) != 0) {
        const double nan = std::nan("");
        return PointRec{nan, nan, nan};
    }
    return d[1];
}

inline double distanceOf(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Written as a comparison that NaN fails.
inline void expectClose(const PointRec& actual, const PointRec& expected, double tol,
                        const char* what) {
    const double d = distanceOf(actual, expected);
    EXPECT_TRUE(d <= tol) << what << ": distance " << d << " (" << actual.x << ", " << actual.y
                          << ", " << actual.z << ") against (" << expected.x << ", " << expected.y
                          << ", " << expected.z << ")";
}

}  // namespace vk::test

#endif
