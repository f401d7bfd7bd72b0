// Curve lengths, arc-length knot vectors of curves and surfaces, and the second-derivative bound
// of a curve.
#include "nurbs/tools/curve_length.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "nurbs/core/basis.h"
#include "nurbs/core/bezier.h"
#include "nurbs/core/bezier_internal.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/curve_transform.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/knot_vectors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/curve_type.h"
#include "nurbs/tools/point_values_internal.h"
#include "nurbs/tools/record_output_internal.h"
#include "nurbs/tools/segments.h"

namespace {

using vk::nurbs::CurveShapeHolds;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::kZeroLength;
using vk::nurbs::Length;
using vk::nurbs::LocalStack;
using vk::nurbs::SurfaceShapeHolds;
using vk::nurbs::WorkArray;

constexpr double kPi = 3.14159265358979323846;
// Lines and arcs are recognised to this fraction of the piece's extent.
constexpr double kClassifyTolerance = 1e-9;
// Work polygons of the usual degrees live in the call's frame.
constexpr int kLocalPoints = vk::nurbs::kMaxBasisDegree + 1;

// Calls visit(Q) with the p + 1 control points of every Bezier segment of the clamped curve in
// turn, each made from the last by raising the knots between them to multiplicity p in a work
// polygon Q and its successor (so the whole decomposition is never held at once). Returns false
// as soon as visit does.
template <class Visit>
bool eachBezierSegment(const CurveRec& curve, WeightedPointRec* Q, WeightedPointRec* next,
                       double* alphas, Visit visit) {
    const int32_t p = curve.degree;
    const int32_t m = curve.knots->last;
    const double* U = curve.knots->knots;
    const WeightedPointRec* P = curve.polygon->points;
    for (int32_t k = 0; k <= p; ++k) {
        Q[k] = P[k];
    }
    int32_t a = p;
    int32_t b = p + 1;
    while (b < m) {
        const int32_t first = b;
        while (b < m && U[b + 1] == U[b]) {
            ++b;
        }
        const int32_t mult = b - first + 1;
        if (mult < p) {
            const double numer = U[b] - U[a];
            for (int32_t j = p; j > mult; --j) {
                alphas[j - mult - 1] = numer / (U[a + j] - U[a]);
            }
            const int32_t r = p - mult;
            for (int32_t j = 1; j <= r; ++j) {
                const int32_t s = mult + j;
                for (int32_t k = p; k >= s; --k) {
                    const double alpha = alphas[k - s];
                    A_comcpt(alpha, Q[k], 1.0 - alpha, Q[k - 1], &Q[k]);
                }
                if (b < m) {
                    next[r - j] = Q[p];
                }
            }
        }
        if (!visit(static_cast<const WeightedPointRec*>(Q))) {
            return false;
        }
        if (b < m) {
            std::swap(Q, next);
            for (int32_t k = std::max<int32_t>(0, p - mult); k <= p; ++k) {
                Q[k] = P[b - p + k];
            }
            a = b;
            ++b;
        }
    }
    return true;
}

// The segment loop reads U[a + p] and P[b] for every interior run ending at b: the knots must
// be clamped at both ends (p + 1 equal knots) and never decrease.
bool clampedKnots(const CurveRec& curve) {
    const int32_t p = curve.degree;
    const int32_t m = curve.knots->last;
    const double* U = curve.knots->knots;
    for (int32_t k = 0; k < m; ++k) {
        if (!(U[k] <= U[k + 1])) {
            return false;
        }
    }
    return U[0] == U[p] && U[m - p] == U[m] && U[p] < U[p + 1];
}

}  // namespace

namespace {

// B_reclen's halving, step for step and with the same arithmetic (so the same sums and the same
// refusals: the Euclidean points, distances and de Casteljau combinations are formed exactly as
// G_discpl, G_discpp and A_comcpt form them), with the halves of every level in the call's frame
// rather than on a stack record and each point made Euclidean once: a length takes thousands of
// halvings, and each would otherwise cost three heap blocks and two divisions per point. Degrees
// beyond kLocalPoints go to B_reclen itself.
class FrameHalving {
public:
    explicit FrameHalving(int32_t n) : n_(n) {}

    // Status 1 when a piece would need more than ten halvings.
    int16_t run(const WeightedPointRec* P, int32_t depth, double* tol, double* sum) const {
        if (depth > vk::nurbs::kMaxReclenDepth) {
            return kFailure;
        }
        std::array<PointRec, kLocalPoints> E;
        E[0] = euclidean(P[0]);
        for (int32_t i = 1; i <= n_; ++i) {
            E[i] = euclidean(P[i]);
        }
        double poly = 0.0;
        for (int32_t i = 0; i < n_; ++i) {
            poly += std::sqrt(squaredDistance(E[i], E[i + 1]));
        }
        const double chord = std::sqrt(squaredDistance(E[0], E[n_]));
        const double diff = std::fabs(poly - chord);
        if (*tol >= diff) {
            *sum = (chord + poly) + *sum;
            *tol = diff;
            return kSuccess;
        }
        std::array<WeightedPointRec, kLocalPoints> left;
        std::array<WeightedPointRec, kLocalPoints> right;
        split(P, left.data(), right.data());
        double tl = *tol * 0.5;
        if (run(left.data(), depth + 1, &tl, sum) != kSuccess) {
            return kFailure;
        }
        double tr = *tol - tl;
        if (run(right.data(), depth + 1, &tr, sum) != kSuccess) {
            return kFailure;
        }
        *tol = tr + tl;
        return kSuccess;
    }

private:
    static PointRec euclidean(const WeightedPointRec& P) {
        const bool planar = P.z == PLANAR_MARK;
        const double z = planar ? 0.0 : P.z;
        if (P.w == NONRATIONAL_MARK) {
            return {P.x, P.y, z};
        }
        return {P.x / P.w, P.y / P.w, planar ? 0.0 : P.z / P.w};
    }
    static double squaredDistance(const PointRec& p, const PointRec& q) {
        const double dx = p.x - q.x;
        const double dy = p.y - q.y;
        const double dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz;
    }
    // The midpoint of P and Q by the marker rules of control-point combinations.
    static WeightedPointRec half(const WeightedPointRec& P, const WeightedPointRec& Q) {
        const bool planarP = P.z == PLANAR_MARK;
        const bool planarQ = Q.z == PLANAR_MARK;
        double z = 0.5 * P.z + 0.5 * Q.z;
        if (planarP && planarQ) {
            z = PLANAR_MARK;
        } else if (planarP) {
            z = 0.5 * Q.z;
        } else if (planarQ) {
            z = 0.5 * P.z;
        }
        const double w = P.w == NONRATIONAL_MARK || Q.w == NONRATIONAL_MARK ? NONRATIONAL_MARK
                                                                            : 0.5 * P.w + 0.5 * Q.w;
        return {0.5 * P.x + 0.5 * Q.x, 0.5 * P.y + 0.5 * Q.y, z, w};
    }
    // The de Casteljau halves at 0.5, as B_csplit forms them.
    void split(const WeightedPointRec* P, WeightedPointRec* left, WeightedPointRec* right) const {
        std::array<WeightedPointRec, kLocalPoints> Q;
        std::copy(P, P + n_ + 1, Q.begin());
        for (int32_t k = 1; k <= n_ + 1; ++k) {
            left[k - 1] = Q[0];
            right[n_ - k + 1] = Q[n_ - k + 1];
            if (k <= n_) {
                for (int32_t i = 0; i <= n_ - k; ++i) {
                    Q[i] = half(Q[i], Q[i + 1]);
                }
            }
        }
    }

    int32_t n_;
};

}  // namespace

extern "C" int16_t B_arclen(const WeightedPointRec* points, int16_t p, double tol, double* length) {
    double sum = 0.0;
    double budget = 2.0 * tol;
    const int16_t status = p >= 0 && p < kLocalPoints
                               ? FrameHalving(p).run(points, 0, &budget, &sum)
                               : B_reclen(points, p, &budget, &sum);
    if (status == kSuccess) {
        *length = 0.5 * sum;
    }
    return status;
}

extern "C" int16_t N_gprcle(CurveRec* curve, double a, double b, double tol, int16_t mode,
                            double* length) {
    static const char* const kName = "N_GPRCLE";
    if (length == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    if (std::fabs(b - a) < kZeroLength) {
        *length = 0.0;
        return kSuccess;
    }
    LocalStack local;
    CurveRec piece;
    U_inicur(&piece);
    if (N_toocsg(curve, a, b, &piece, local.get(), local.get()) != kSuccess) {
        return kFailure;
    }
    double extent = 0.0;
    if (N_curext(&piece, &extent) != kSuccess) {
        return kFailure;
    }
    PointRec A;
    PointRec B;
    PointRec X;
    PointRec Y;
    double radius = 0.0;
    double angle = 0.0;
    int16_t type = CURVE_TYPE_OTHER;
    if (N_curtyp(&piece, kClassifyTolerance * extent, &A, &B, &X, &Y, &radius, &angle, &type) !=
        kSuccess) {
        return kFailure;
    }
    if (type == CURVE_TYPE_LINE) {
        *length = Length(B);
        return kSuccess;
    }
    if (type == CURVE_TYPE_ARC) {
        *length = angle / 180.0 * kPi * radius;
        return kSuccess;
    }
    double total = tol;
    if (mode == LENGTH_TOL_RELATIVE) {
        total = tol * extent;
    } else if (mode != LENGTH_TOL_ABSOLUTE) {
        return Fail(ERR_OPTION, kName);
    }
    const int16_t p = piece.degree;
    int32_t spans = 0;
    N_kntnsp(piece.knots, p, &spans);
    if (spans < 1 || !clampedKnots(piece)) {
        return Fail(ERR_INPUT, kName);
    }
    WorkArray<WeightedPointRec, kLocalPoints> polygon;
    WorkArray<WeightedPointRec, kLocalPoints> next;
    WorkArray<double, kLocalPoints> alphas;
    if (!polygon.Reserve(p + 1, local.get(), kName) || !next.Reserve(p + 1, local.get(), kName) ||
        !alphas.Reserve(p + 1, local.get(), kName)) {
        return kFailure;
    }
    const double segmentTol = total / spans;
    *length = 0.0;
    const bool measured = eachBezierSegment(
        piece, polygon.data(), next.data(), alphas.data(), [&](const WeightedPointRec* Q) {
            double segment = 0.0;
            if (B_arclen(Q, p, segmentTol, &segment) != kSuccess) {
                return false;
            }
            *length += segment;
            return true;
        });
    return measured ? kSuccess : kFailure;
}

namespace {

// knots[0..m] := the arc-length knots of the curve (degree p, knots U[0..m]) of length L
// measured on work: breaks (runs of multiplicity p or more, and the end) at their lengths from
// the start, the knots between two breaks mapped linearly. Nothing of the curve is written.
// *lengthless tells whether some piece between two breaks has no length: its knots would then
// fall together with both breaks into one run, more than the degree allows.
int16_t arcLengthKnots(CurveRec* work, double tol, double L, double* knots, bool* lengthless) {
    *lengthless = false;
    const int32_t p = work->degree;
    const int32_t m = work->knots->last;
    const double* U = work->knots->knots;
    for (int32_t k = 0; k <= p; ++k) {
        knots[k] = 0.0;
    }
    double a = U[0];  // previous break value
    double f = 0.0;   // length at the previous break
    int32_t firstOfBreak = 0;
    int32_t lastOfBreak = p;
    for (int32_t d = p + 1; d <= m;) {
        int32_t j = d;
        while (j < m && U[j] == U[j + 1]) {
            ++j;
        }
        if (j == m || j - d + 1 >= p) {
            const double h = U[j];
            double S = L;  // the end's length is the whole length, measured already
            if (j < m) {
                double lambda = 0.0;
                if (N_gprcle(work, a, h, tol, LENGTH_TOL_RELATIVE, &lambda) != kSuccess) {
                    return kFailure;
                }
                S = f + lambda;
            }
            if (!(S - f > kZeroLength)) {
                *lengthless = true;
            }
            for (int32_t k = lastOfBreak + 1; k < d; ++k) {
                knots[k] = f + (U[k] - a) * (S - f) / (h - a);
            }
            for (int32_t k = firstOfBreak; k <= lastOfBreak; ++k) {
                knots[k] = f;
            }
            a = h;
            f = S;
            firstOfBreak = d;
            lastOfBreak = j;
        }
        d = j + 1;
    }
    for (int32_t k = firstOfBreak; k <= m; ++k) {
        knots[k] = L;
    }
    return kSuccess;
}

// The same, with the length L measured first over the whole curve.
int16_t arcLengthKnots(CurveRec* work, double tol, double* knots, bool* lengthless) {
    const double* U = work->knots->knots;
    double L = 0.0;
    if (N_gprcle(work, U[0], U[work->knots->last], tol, LENGTH_TOL_RELATIVE, &L) != kSuccess) {
        return kFailure;
    }
    return arcLengthKnots(work, tol, L, knots, lengthless);
}

void copyPoints(WeightedPointRec* to, const WeightedPointRec* from, int32_t last) {
    std::memmove(to, from, (static_cast<size_t>(last) + 1) * sizeof(WeightedPointRec));
}

void copyKnots(double* to, const double* from, int32_t last) {
    std::memmove(to, from, (static_cast<size_t>(last) + 1) * sizeof(double));
}

}  // namespace

extern "C" int16_t N_gprcap(CurveRec* curve, double tol, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_GPRCAP";
    if (!CurveShapeHolds(curve) || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    const int16_t p = curve->degree;
    // Lengths are measured on a copy of the curve with its own knots, and the new knots are made
    // apart: the output (which may be the curve) is touched only when all is found.
    LocalStack local;
    CurveRec work;
    U_inicur(&work);
    if (U_curcop(curve, &work, local.get()) != kSuccess) {
        return kFailure;
    }
    double* knots = S_getr1d(m, local.get());
    if (knots == nullptr) {
        return kFailure;
    }
    bool lengthless = false;
    if (arcLengthKnots(&work, tol, knots, &lengthless) != kSuccess) {
        return kFailure;
    }
    // A curve, or a piece between two breaks, without length has no arc-length parameter.
    if (lengthless) {
        return Fail(ERR_DEGENERATE, kName);
    }
    if (out != curve && U_curchk(out, n, p, m, kName, stack) != kSuccess) {
        return kFailure;
    }
    if (out != curve) {
        copyPoints(out->polygon->points, curve->polygon->points, n);
    }
    copyKnots(out->knots->knots, knots, m);
    return kSuccess;
}

namespace {

// The runs of equal knots after the first p + 1 of a knot vector, each with its multiplicity,
// and the sums of one direction's isocurve knots per run.
struct Runs {
    int32_t count = 0;
    int32_t* last = nullptr;  // index of the run's last knot
    int32_t* mult = nullptr;
    double* sum = nullptr;

    bool make(const KnotVectorRec* knots, int32_t p, MemStackRec* stack) {
        const double* U = knots->knots;
        const int32_t m = knots->last;
        for (int32_t k = p + 1; k <= m; ++k) {
            if (k == m || U[k] != U[k + 1]) {
                ++count;
            }
        }
        if (count == 0) {
            return true;
        }
        last = S_geti1d(count - 1, stack);
        mult = last ? S_geti1d(count - 1, stack) : nullptr;
        sum = mult ? S_getr1d(count - 1, stack) : nullptr;
        if (sum == nullptr) {
            return false;
        }
        int32_t run = 0;
        int32_t first = p + 1;
        for (int32_t k = p + 1; k <= m; ++k) {
            if (k == m || U[k] != U[k + 1]) {
                last[run] = k;
                mult[run] = k - first + 1;
                sum[run] = 0.0;
                ++run;
                first = k + 1;
            }
        }
        return true;
    }

    void add(const double* knots) {
        for (int32_t run = 0; run < count; ++run) {
            sum[run] += knots[last[run]];
        }
    }

    // Whether every run's mean over `lines` isocurves lies beyond the previous one (the first
    // beyond 0): otherwise runs would fall together into a knot of too high a multiplicity.
    bool advance(int32_t lines) const {
        double previous = 0.0;
        for (int32_t run = 0; run < count; ++run) {
            const double mean = sum[run] / lines;
            if (!(mean > previous)) {
                return false;
            }
            previous = mean;
        }
        return true;
    }

    // knots[0..p] := 0, then every run's mean over `lines` isocurves, repeated by multiplicity.
    void write(int32_t p, int32_t lines, double* knots) const {
        for (int32_t k = 0; k <= p; ++k) {
            knots[k] = 0.0;
        }
        int32_t k = p + 1;
        for (int32_t run = 0; run < count; ++run) {
            const double mean = sum[run] / lines;
            for (int32_t c = 0; c < mult[run]; ++c) {
                knots[k++] = mean;
            }
        }
    }
};

// One direction of the surface: the isocurves along it at the Greville abscissae of the other
// direction, each given arc-length knots (into knots), summed per run into runs. An isocurve
// without length (a collapsed edge) adds nothing; only the means are required to advance.
int16_t sumIsocurveKnots(SurfaceRec* surface, int16_t type, const double* stations,
                         int32_t lastStation, double tol, CurveRec* work, double* knots, Runs* runs,
                         MemStackRec* stack) {
    for (int32_t i = 0; i <= lastStation; ++i) {
        bool lengthless = false;
        if (N_tooscx(surface, stations[i], type, work, stack) != kSuccess ||
            arcLengthKnots(work, tol, knots, &lengthless) != kSuccess) {
            return kFailure;
        }
        runs->add(knots);
    }
    return kSuccess;
}

// g[0..last] := the Greville abscissae of knots for degree p; false, with the error that
// N_kntand recorded, when it wrote nothing (degree 0).
bool grevilleAbscissae(const KnotVectorRec* knots, int16_t p, int32_t last, double* g) {
    std::fill(g, g + last + 1, std::numeric_limits<double>::quiet_NaN());
    N_kntand(knots, p, g);
    return !std::isnan(g[0]);
}

}  // namespace

extern "C" int16_t N_gprsap(SurfaceRec* surface, double tol, SurfaceRec* out, MemStackRec* stack) {
    static const char* const kName = "N_GPRSAP";
    if (!SurfaceShapeHolds(surface) || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n = surface->net->lastU;
    const int32_t m = surface->net->lastV;
    const int16_t p = surface->degreeU;
    const int16_t q = surface->degreeV;
    const int32_t mu = surface->knotsU->last;
    const int32_t mv = surface->knotsV->last;
    LocalStack local;
    // Each direction has a work curve of its own sizes: an isocurve's output record keeps the
    // sizes of the last one written as its capacity, too small for a longer direction.
    CurveRec alongU;
    CurveRec alongV;
    U_inicur(&alongU);
    U_inicur(&alongV);
    Runs runsU;
    Runs runsV;
    double* stationsV = S_getr1d(m, local.get());
    double* stationsU = stationsV ? S_getr1d(n, local.get()) : nullptr;
    double* knotsU = stationsU ? S_getr1d(mu, local.get()) : nullptr;
    double* knotsV = knotsU ? S_getr1d(mv, local.get()) : nullptr;
    double* isocurveKnots = knotsV ? S_getr1d(std::max(mu, mv), local.get()) : nullptr;
    if (isocurveKnots == nullptr || U_getcur(&alongU, n, p, mu, local.get()) != kSuccess ||
        U_getcur(&alongV, m, q, mv, local.get()) != kSuccess ||
        !runsU.make(surface->knotsU, p, local.get()) ||
        !runsV.make(surface->knotsV, q, local.get())) {
        return kFailure;
    }
    if (!grevilleAbscissae(surface->knotsV, q, m, stationsV) ||
        !grevilleAbscissae(surface->knotsU, p, n, stationsU)) {
        return kFailure;
    }
    if (sumIsocurveKnots(surface, 1, stationsV, m, tol, &alongU, isocurveKnots, &runsU,
                         local.get()) != kSuccess ||
        sumIsocurveKnots(surface, 2, stationsU, n, tol, &alongV, isocurveKnots, &runsV,
                         local.get()) != kSuccess) {
        return kFailure;
    }
    // A direction in which the surface has no length, or a strip of it none, has no arc-length
    // parameter.
    if (!runsU.advance(m + 1) || !runsV.advance(n + 1)) {
        return Fail(ERR_DEGENERATE, kName);
    }
    if (out != surface && U_surchk(out, n, m, p, q, mu, mv, kName, stack) != kSuccess) {
        return kFailure;
    }
    runsU.write(p, m + 1, knotsU);
    runsV.write(q, n + 1, knotsV);
    if (out != surface) {
        for (int32_t i = 0; i <= n; ++i) {
            copyPoints(out->net->rows[i], surface->net->rows[i], m);
        }
    }
    copyKnots(out->knotsU->knots, knotsU, mu);
    copyKnots(out->knotsV->knots, knotsV, mv);
    return kSuccess;
}

extern "C" int16_t N_curbsd(CurveRec* curve, double* bound) {
    static const char* const kName = "N_CURBSD";
    if (bound == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    CurveRec** pieces = nullptr;
    int32_t last = -1;
    if (N_toocdc(curve, &pieces, &last, local.get()) != kSuccess) {
        return kFailure;
    }
    const int32_t p = curve->degree;
    PointRec* ders = S_getp1d(2, local.get());
    double* t = ders ? S_getr1d(p, local.get()) : nullptr;
    if (t == nullptr) {
        return kFailure;
    }
    double largest = 0.0;
    for (int32_t k = 0; k <= last; ++k) {
        const CurveRec* piece = pieces[k];
        const double a = piece->knots->knots[0];
        const double b = piece->knots->knots[piece->knots->last];
        // The ends exactly; a degree-0 piece has only its start.
        t[0] = a;
        for (int32_t j = 1; j < p; ++j) {
            t[j] = a + j * (b - a) / p;
        }
        if (p > 0) {
            t[p] = b;
        }
        // Each piece after the first starts where the previous one ended.
        for (int32_t j = k == 0 ? 0 : 1; j <= p; ++j) {
            if (N_curder(piece, t[j], SPAN_RIGHT, 2, ders) != kSuccess) {
                return kFailure;
            }
            largest = std::max(largest, Length(ders[2]));
        }
    }
    *bound = largest;
    return kSuccess;
}
