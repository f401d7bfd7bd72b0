// Curve and surface records decoded from fuzzer bytes, with their storage kept in vectors:
// degrees and sizes in and out of range, valid clamped knot vectors and broken ones (unsorted,
// over-repeated, NaN), weights that are zero, negative or not finite, planar and rational markers.
#pragma once

#include <vector>

#include "fuzz/fuzz_input.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/records.h"

namespace vkfuzz {

// Knots: mostly a valid clamped vector of degree p with last index m, sometimes broken.
inline void FillKnots(Input& in, int p, std::vector<double>& knots, bool* valid) {
    const int m = static_cast<int>(knots.size()) - 1;
    const int mode = in.Byte() % 8;
    *valid = mode < 5 && p >= 0 && m >= 2 * p + 1;
    if (*valid) {
        double t = in.Finite(-3.0, 3.0);
        for (int i = 0; i <= p; ++i) knots[i] = t;
        for (int i = p + 1; i < m - p; ++i) {
            // Interior knots: steps that are sometimes zero, but never more than p equal knots.
            const bool repeat = in.Byte() % 3 == 0 && i - p < p;
            if (!repeat || knots[i - 1] == knots[0]) t += in.Finite(0.01, 2.0);
            knots[i] = t;
        }
        t += in.Finite(0.01, 2.0);
        for (int i = m - p; i <= m; ++i) knots[i] = t;
        // Interior repeats above p slip in when the decoder above allowed p equal knots after a
        // step; re-check the runs and mark the vector broken if one is too long.
        int run = 1;
        for (int i = p + 2; i < m - p; ++i) {
            run = knots[i] == knots[i - 1] ? run + 1 : 1;
            if (run > p) *valid = false;
        }
        return;
    }
    double t = 0.0;
    for (double& k : knots) {
        if (mode == 5) {
            t += in.Byte() % 2 ? 0.0 : in.Finite(0.0, 1.0);
            k = t;
        } else if (mode == 6) {
            k = in.Finite(-2.0, 2.0);
        } else {
            k = in.Real(-2.0, 2.0);
        }
    }
}

inline void FillPoint(Input& in, int kind, WeightedPointRec* pt, bool* sane) {
    pt->x = in.Finite(-10.0, 10.0);
    pt->y = in.Finite(-10.0, 10.0);
    pt->z = (kind & 2) ? PLANAR_MARK : in.Finite(-10.0, 10.0);
    if (kind & 1) {
        const int wmode = in.Byte() % 16;
        double w;
        if (wmode == 0) {
            w = in.Real(-2.0, 2.0);
            *sane = false;
        } else if (wmode == 1) {
            w = 0.0;
            *sane = false;
        } else {
            w = in.Finite(0.2, 5.0);
        }
        pt->w = w;
        pt->x *= w;
        pt->y *= w;
        if (!(kind & 2)) pt->z *= w;
    } else {
        pt->w = NONRATIONAL_MARK;
    }
    if (in.Byte() % 64 == 0) {
        // A stray special value in a coordinate.
        pt->x = in.Real(-1.0, 1.0);
        *sane = false;
    }
}

struct FuzzCurve {
    std::vector<WeightedPointRec> points;
    std::vector<double> knots;
    PolygonRec polygon{};
    KnotVectorRec knotVector{};
    CurveRec curve{};
    bool valid = false;  // clamped knots, consistent sizes, positive finite weights
    double start = 0.0;
    double end = 1.0;

    explicit FuzzCurve(Input& in) {
        const int p = in.Int(-1, 33);
        const int n = in.Int(-1, 24);
        int m = n + p + 1;
        if (in.Byte() % 16 == 0) m += in.Int(-3, 3);  // inconsistent sizes
        const int kind = in.Int(0, 3);  // bit 0 rational, bit 1 planar
        points.resize(static_cast<size_t>(n < 0 ? 1 : n + 1));
        knots.resize(static_cast<size_t>(m < 0 ? 1 : m + 1));
        bool knotsValid = false;
        FillKnots(in, p, knots, &knotsValid);
        bool sane = true;
        for (auto& pt : points) FillPoint(in, kind, &pt, &sane);
        polygon = {n, points.data()};
        knotVector = {m, knots.data()};
        curve = {&polygon, static_cast<int16_t>(p), &knotVector};
        valid = knotsValid && sane && n >= 0 && m == n + p + 1 && p >= 0 && p <= 28;
        if (m >= 0) {
            start = knots.front();
            end = knots.back();
        }
    }

    // A parameter in and around the domain, sometimes a knot exactly, sometimes special.
    double Parameter(Input& in) const {
        const int mode = in.Byte() % 8;
        if (mode == 0 && !knots.empty()) return knots[static_cast<size_t>(in.Int(0, static_cast<int>(knots.size()) - 1))];
        if (mode == 1) return in.Real(start - 1.0, end + 1.0);
        if (mode == 2) return in.Finite(start - 1.0, end + 1.0);
        return in.Finite(start, end);
    }
};

struct FuzzSurface {
    std::vector<WeightedPointRec> points;
    std::vector<WeightedPointRec*> rows;
    std::vector<double> knotsU;
    std::vector<double> knotsV;
    NetRec net{};
    KnotVectorRec knotVectorU{};
    KnotVectorRec knotVectorV{};
    SurfaceRec surface{};
    bool valid = false;

    explicit FuzzSurface(Input& in) {
        const int p = in.Int(-1, 31);
        const int q = in.Int(-1, 31);
        const int n = in.Int(-1, 9);
        const int m = in.Int(-1, 9);
        int r = n + p + 1;
        int s = m + q + 1;
        if (in.Byte() % 16 == 0) r += in.Int(-2, 2);
        if (in.Byte() % 16 == 0) s += in.Int(-2, 2);
        const int kind = in.Int(0, 3);
        const int nu = n < 0 ? 1 : n + 1;
        const int nv = m < 0 ? 1 : m + 1;
        points.resize(static_cast<size_t>(nu * nv));
        rows.resize(static_cast<size_t>(nu));
        for (int i = 0; i < nu; ++i) rows[i] = points.data() + i * nv;
        knotsU.resize(static_cast<size_t>(r < 0 ? 1 : r + 1));
        knotsV.resize(static_cast<size_t>(s < 0 ? 1 : s + 1));
        bool validU = false;
        bool validV = false;
        FillKnots(in, p, knotsU, &validU);
        FillKnots(in, q, knotsV, &validV);
        bool sane = true;
        for (auto& pt : points) FillPoint(in, kind, &pt, &sane);
        net = {n, m, in.Byte() % 64 == 0 ? nullptr : rows.data()};
        knotVectorU = {r, knotsU.data()};
        knotVectorV = {s, knotsV.data()};
        surface = {&net, static_cast<int16_t>(p), static_cast<int16_t>(q), &knotVectorU,
                   &knotVectorV};
        valid = validU && validV && sane && n >= 0 && m >= 0 && r == n + p + 1 &&
                s == m + q + 1 && p >= 0 && q >= 0 && p <= 28 && q <= 28 && net.rows != nullptr;
    }

    static double Parameter(Input& in, const std::vector<double>& knots) {
        const double a = knots.front();
        const double b = knots.back();
        const int mode = in.Byte() % 8;
        if (mode == 0) return knots[static_cast<size_t>(in.Int(0, static_cast<int>(knots.size()) - 1))];
        if (mode == 1) return in.Real(a - 1.0, b + 1.0);
        if (mode == 2) return in.Finite(a - 1.0, b + 1.0);
        return in.Finite(a, b);
    }
    double U(Input& in) const { return Parameter(in, knotsU); }
    double V(Input& in) const { return Parameter(in, knotsV); }
};

// A caller's derivative table of 6 x 6 entries.
struct DerivativeTable {
    PointRec cells[6][6];
    PointRec* rows[6];
    DerivativeTable() {
        for (int i = 0; i < 6; ++i) rows[i] = cells[i];
    }
};

inline void CheckFinitePoint(const PointRec& p) {
    CheckFinite(p.x);
    CheckFinite(p.y);
    CheckFinite(p.z);
}

}  // namespace vkfuzz

namespace vkfuzz {

// A scalar curve function decoded like FuzzCurve: degree and sizes in and out of range, valid
// and broken knot vectors, coefficients that are sometimes not finite.
struct FuzzFunction {
    std::vector<double> values;
    std::vector<double> knots;
    ValueListRec valueList{};
    KnotVectorRec knotVector{};
    CurveFuncRec function{};

    explicit FuzzFunction(Input& in) {
        const int p = in.Int(-1, 30);
        const int n = in.Int(-1, 20);
        int m = n + p + 1;
        if (in.Byte() % 16 == 0) m += in.Int(-3, 3);
        values.resize(static_cast<size_t>(n < 0 ? 1 : n + 1));
        knots.resize(static_cast<size_t>(m < 0 ? 1 : m + 1));
        bool knotsValid = false;
        FillKnots(in, p, knots, &knotsValid);
        for (double& v : values) {
            v = in.Byte() % 32 == 0 ? in.Real(-1.0, 1.0) : in.Finite(-5.0, 5.0);
        }
        valueList = {n, values.data()};
        knotVector = {m, knots.data()};
        function = {&valueList, static_cast<int16_t>(p), &knotVector};
    }
};

}  // namespace vkfuzz

namespace vkfuzz {

// An output record for a routine that may work in place: the input itself, an empty record, or
// one set up with some capacity of its own (up to maxLast as last control index, a few spare
// knots).
inline CurveRec* OutputCurve(Input& in, CurveRec* curve, CurveRec* spare, MemStackRec* stack,
                             int maxLast) {
    const int mode = in.Byte() % 3;
    if (mode == 0)
        return curve;
    U_inicur(spare);
    if (mode == 2) {
        const int n = in.Int(0, maxLast);
        const int p = in.Int(0, 8);
        if (U_getcur(spare, n, static_cast<int16_t>(p), n + p + in.Int(0, 12), stack) != 0) {
            U_inicur(spare);
        }
    }
    return spare;
}

// The same for surfaces: last indices up to maxLast each way and up to maxSpare spare knots.
inline SurfaceRec* OutputSurface(Input& in, SurfaceRec* surface, SurfaceRec* spare,
                                 MemStackRec* stack, int maxLast, int maxSpare) {
    const int mode = in.Byte() % 3;
    if (mode == 0)
        return surface;
    U_inisur(spare);
    if (mode == 2) {
        const int n = in.Int(0, maxLast);
        const int m = in.Int(0, maxLast);
        const int p = in.Int(0, 6);
        const int q = in.Int(0, 6);
        if (U_getsur(spare, n, m, static_cast<int16_t>(p), static_cast<int16_t>(q),
                     n + p + in.Int(0, maxSpare), m + q + in.Int(0, maxSpare), stack) != 0) {
            U_inisur(spare);
        }
    }
    return spare;
}

}  // namespace vkfuzz
