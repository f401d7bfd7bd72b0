// Pieces shared by the curve and surface extensions: control points as plain homogeneous
// 4-vectors (markers taken off and put back), the natural continuation of an end piece, degree
// elevation of a piece in place, the knot next to an end run, and the depth counter of the
// recursive workers. Internal to the library.
#ifndef VK_NURBS_TOOLS_EXTENSION_INTERNAL_H
#define VK_NURBS_TOOLS_EXTENSION_INTERNAL_H

#include <stdint.h>

#include <algorithm>
#include <array>

#include "nurbs/core/records.h"
#include "nurbs/core/tolerances.h"

namespace vk::nurbs {

// A control point as (w x, w y, w z, w): a non-rational point gets w = 1, a planar one z = 0.
using Homogeneous = std::array<double, 4>;

inline Homogeneous ToHomogeneous(const WeightedPointRec& P) {
    const double w = P.w == NONRATIONAL_MARK ? 1.0 : P.w;
    return Homogeneous{P.x, P.y, P.z == PLANAR_MARK ? 0.0 : P.z, w};
}

// The control point of h in a record whose kind is (rational, planar).
inline WeightedPointRec FromHomogeneous(const Homogeneous& h, bool rational, bool planar) {
    return WeightedPointRec{h[0], h[1], planar ? PLANAR_MARK : h[2],
                            rational ? h[3] : NONRATIONAL_MARK};
}

inline Homogeneous Blend(double a, const Homogeneous& P, double b, const Homogeneous& Q) {
    return Homogeneous{a * P[0] + b * Q[0], a * P[1] + b * Q[1], a * P[2] + b * Q[2],
                       a * P[3] + b * Q[3]};
}

inline bool WeightInRange(double w) {
    return w >= kMinWeight && w <= kMaxWeight;
}

// The end piece B[0..p] (B[p] at the boundary, B[0] its far inner point, on a span of width h)
// run on as the same polynomial over a new span of width step: R[0..p] from the boundary
// outwards, R[0] = B[p]. The new points are de Casteljau's at the parameter 1 + step / h of the
// piece, so every derivative at the boundary is kept. B is overwritten.
inline void ContinuePiece(Homogeneous* B, int p, double ratio, Homogeneous* R) {
    const double s = 1.0 + ratio;
    R[0] = B[p];
    for (int k = 1; k <= p; ++k) {
        for (int i = 0; i <= p - k; ++i) {
            B[i] = Blend(1.0 - s, B[i], s, B[i + 1]);
        }
        R[k] = B[p - k];
    }
}

// Raises the piece H[0..k-1] (degree k - 1) to degree k in place: it then holds H[0..k], H[0]
// and H[k] being the old ends. Callers that grow the piece the other way pass it reversed.
inline void ElevatePiece(Homogeneous* H, int k) {
    H[k] = H[k - 1];
    for (int i = k - 1; i >= 1; --i) {
        const double a = static_cast<double>(i) / k;
        H[i] = Blend(a, H[i - 1], 1.0 - a, H[i]);
    }
}

// The knot next to the end run of a clamped knot vector U[0..m] of degree p, and how many
// copies of it stand there (counted away from the end, never reaching the other end's first
// knot, and at most p: a longer run is no valid interior knot, and p copies already make the
// end piece a Bezier piece).
struct NextKnot {
    double value;
    int32_t multiplicity;
};

inline NextKnot KnotNextToEnd(const double* U, int32_t m, int p, bool atStart) {
    int32_t e = 0;
    if (atStart) {
        const double o = U[p + 1];
        for (int32_t i = p + 1; i <= m - 1 && U[i] == o; ++i) {
            ++e;
        }
        return NextKnot{o, std::min<int32_t>(e, p)};
    }
    const double o = U[m - p - 1];
    for (int32_t i = m - p - 1; i >= 1 && U[i] == o; --i) {
        ++e;
    }
    return NextKnot{o, std::min<int32_t>(e, p)};
}

// Nesting depth of a recursive worker: entered when the depth is at most limit, counted while
// the scope lives. A refused entry leaves the counter alone.
class DepthScope {
public:
    DepthScope(int32_t* depth, int32_t limit) : depth_(depth), entered_(*depth <= limit) {
        if (entered_) {
            ++*depth_;
        }
    }
    ~DepthScope() {
        if (entered_ && *depth_ > 0) {
            --*depth_;
        }
    }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    bool entered() const { return entered_; }

private:
    int32_t* depth_;
    bool entered_;
};

}  // namespace vk::nurbs

#endif
