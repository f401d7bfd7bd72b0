// Segments, splits, isocurves and Bezier decomposition of B-splines by knot insertion.
#include "nurbs/tools/segments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "nurbs/core/basis.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/tools/record_output_internal.h"

namespace {

using vk::nurbs::Combine;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;
using vk::nurbs::OutputRecord;
using vk::nurbs::WorkArray;

// The in-place room of the work arrays: with p + 1 elements needed, degrees up to 31 stay off the
// stack record, and the square table fits 32 x 32 coefficients for the same degrees.
constexpr int kLocalPoints = 32;
constexpr int kLocalTable = kLocalPoints * kLocalPoints;

// A split parameter this close to a knot, relative to the domain's length, is that knot.
constexpr double kSplitSnap = 1e-6;

void Fill(double value, int32_t count, double* to) {
    for (int32_t i = 0; i < count; ++i) {
        to[i] = value;
    }
}

// The isocurve's points with the insertion coefficients shared by every line: point `line` of
// the output is the first work point after inserting x d - s times into that line.
template <class Lines>
void IsocurvePoints(const Lines& lines, int d, int32_t k, int32_t s, int stride,
                    const double* alpha, const double* beta, WeightedPointRec* R,
                    WeightedPointRec* out) {
    // Just d - s + 1 points, from index k - d on, influence the value at the cut. Each pass
    // shortens the run by one, so after d - s passes R[0] is the isocurve's point. With s = d
    // there are no passes and the loaded point is the result.
    for (int32_t line = 0; line < lines.count(); ++line) {
        for (int32_t j = 0; j <= d - s; ++j) {
            R[j] = lines.In(line, k - d + j);
        }
        for (int32_t i = 1; i <= d - s; ++i) {
            const double* a = alpha + static_cast<int64_t>(i) * stride;
            const double* b = beta + static_cast<int64_t>(i) * stride;
            // R is overwritten in rising order: R[j] needs the previous pass's R[j + 1], which is
            // still untouched then.
            for (int32_t j = 0; j <= d - i - s; ++j) {
                R[j] = Combine(a[j], R[j + 1], b[j], R[j]);
            }
        }
        out[line] = R[0];
    }
}

// Serves cuts at the ends of the domain, where the isocurve's points are taken straight from a
// boundary row or column without any arithmetic.
template <class Lines>
void CopyLine(const Lines& lines, int32_t at, WeightedPointRec* out) {
    for (int32_t line = 0; line < lines.count(); ++line) {
        out[line] = lines.In(line, at);
    }
}

}  // namespace

// Copies the control points that act on [a, b], then inserts a and b up to full multiplicity by
// overwriting the two ends of that copy. The input's points and knots are read throughout, so the
// result lives in separate storage until Commit.
extern "C" int16_t N_toocsg(CurveRec* curve, double a, double b, CurveRec* out,
                            MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_TOOCSG";
    if (!vk::nurbs::CurveShapeHolds(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    // Written so that a NaN falls on the refused side.
    if (!(a < b)) {
        return Fail(ERR_INPUT, kName);
    }
    const int p = curve->degree;
    const int32_t m = curve->knots->last;
    const double* U = curve->knots->knots;
    int32_t ka = 0;
    int32_t sa = 0;
    int32_t kb = 0;
    int32_t sb = 0;
    if (N_kntfsm(curve->knots, static_cast<int16_t>(p), a, SPAN_RIGHT, &ka, &sa) != kSuccess ||
        N_kntfsm(curve->knots, static_cast<int16_t>(p), b, SPAN_RIGHT, &kb, &sb) != kSuccess) {
        return kFailure;
    }
    // The formulas below take kb - sb as the index of the last knot before b. At the domain's end
    // this setting makes it m - p - 1, and sb = p + 1 leaves the insertion loop for b with nothing
    // to do.
    if (b == U[m - p]) {
        kb = m;
        sb = p + 1;
    }
    // The piece has p + 1 points plus one for each knot strictly between a and b. For p = 2, U =
    // {0,0,0,1,2,3,3,3}, a = 0.5, b = 2: ka = 2, kb = 4, sb = 1, so n2 = 3, and the one inner knot
    // is 1.
    const int32_t n2 = kb - sb - ka + p;
    // A valid knot vector always leaves at least one span between a and b; one that decreases
    // could place b's span before a's.
    if (n2 < p) {
        return Fail(ERR_INPUT, kName);
    }
    OutputRecord<CurveRec> output(curve, out, inStack, outStack);
    if (output.Prepare(kName, n2, static_cast<int16_t>(p), n2 + p + 1) != kSuccess) {
        return kFailure;
    }
    CurveRec* result = output.get();
    const WeightedPointRec* P = curve->polygon->points;
    WeightedPointRec* Q = result->polygon->points;
    // The last point read is P[kb - sb]; later points have no influence before b.
    for (int32_t i = 0; i <= n2; ++i) {
        Q[i] = P[ka - p + i];
    }
    // Inserts a at the left end. Rising j lets Q[j] use the old Q[j + 1]. In the example above the
    // first pass has t = 0.5 and 0.25, the second t = 0.5, and Q[0] ends as the curve point at a.
    for (int32_t i = 1; i <= p - sa; ++i) {
        for (int32_t j = 0; j <= p - i - sa; ++j) {
            const double left = U[ka - p + i + j];
            const double t = (a - left) / (U[ka + j + 1] - left);
            Q[j] = Combine(t, Q[j + 1], 1.0 - t, Q[j]);
        }
    }
    // Inserts b at the right end, mirrored: j falls because Q[c] uses the old Q[c - 1], and c
    // counts back from n2.
    for (int32_t i = 1; i <= p - sb; ++i) {
        for (int32_t j = p - i - sb; j >= 0; --j) {
            // The left end is already clamped at a, so knots below a now count as a. Without the
            // max the ratios would belong to the untrimmed curve wherever a and b are fewer than p
            // knots apart.
            const double A = std::max(a, U[kb - p + i + j]);
            const double t = (b - A) / (U[kb + j + 1] - A);
            const int32_t c = n2 - (p - i - sb - j);
            Q[c] = Combine(t, Q[c], 1.0 - t, Q[c - 1]);
        }
    }
    double* knots = result->knots->knots;
    Fill(a, p + 1, knots);
    int32_t at = p + 1;
    // Copies of b itself are left out here, since the run of p + 1 written next supplies them all.
    for (int32_t i = ka + 1; i <= kb - sb; ++i) {
        knots[at++] = U[i];
    }
    Fill(b, p + 1, knots + at);
    // Must stay last: when out is the curve, this releases the arrays that P and U point to.
    output.Commit();
    return kSuccess;
}

// Runs one insertion triangle at u and takes both halves from its edges, with the points that u
// does not affect copied directly.
extern "C" int16_t N_toocsp(CurveRec* curve, double u, CurveRec* left, CurveRec* right,
                            MemStackRec* stack) {
    static const char* const kName = "N_TOOCSP";
    if (!vk::nurbs::CurveShapeHolds(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    // The halves are written while the curve is read: neither may share its record.
    if (left == nullptr || right == nullptr || left == curve || right == curve || left == right ||
        stack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int p = curve->degree;
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    const double* U = curve->knots->knots;
    const double tol = kSplitSnap * (U[m - p] - U[p]);
    // The first knot within the tolerance wins. Snapping avoids a sliver of a span beside an
    // existing knot; on a domain of length 10 the tolerance is 1e-5.
    for (int32_t i = p; i <= m - p; ++i) {
        if (std::fabs(U[i] - u) < tol) {
            u = U[i];
            break;
        }
    }
    // Tested after snapping, so that a parameter pulled onto an end of the domain is refused too.
    if (E_endpar(curve->knots, u, kName) != kSuccess) {
        return kFailure;
    }
    int32_t k = 0;
    int32_t s = 0;
    if (N_kntfsm(curve->knots, static_cast<int16_t>(p), u, SPAN_RIGHT, &k, &s) != kSuccess) {
        return kFailure;
    }
    // Only a knot vector with a run longer than the degree gives such a multiplicity; the left
    // half would then have no room for its last point.
    if (s > p) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    WorkArray<WeightedPointRec, kLocalPoints> work;
    if (!work.Reserve(p + 1, local.get(), kName)) {
        return kFailure;
    }
    // For p = 2, U = {0,0,0,1,2,3,3,3} and u = 1: k = 3 and s = 1, so left gets 3 points with
    // knots {0,0,0,1,1,1} and right gets 4 points with knots {1,1,1,2,3,3,3}.
    if (U_curchk(left, k - s, static_cast<int16_t>(p), k - s + p + 1, kName, stack) != kSuccess ||
        U_curchk(right, n + p - k, static_cast<int16_t>(p), n + 2 * p - k + 1, kName, stack) !=
            kSuccess) {
        return kFailure;
    }
    const WeightedPointRec* P = curve->polygon->points;
    WeightedPointRec* L = left->polygon->points;
    WeightedPointRec* R = right->polygon->points;
    WeightedPointRec* W = work.data();
    // The p - s + 1 points that the insertion changes are worked on in W, so neither half's copied
    // points are disturbed.
    for (int32_t j = 0; j <= p - s; ++j) {
        W[j] = P[k - p + j];
    }
    for (int32_t j = 0; j <= k - p; ++j) {
        L[j] = P[j];
    }
    // Fills right from index p - s up; the places below it come from the triangle.
    for (int32_t j = k - s; j <= n; ++j) {
        R[p + j - k] = P[j];
    }
    // Each pass yields one more point for each half: its first goes to left, moving inward, its
    // last to right, moving down to index 0. The final pass has a single point, the curve point at
    // u, which both halves share. With s = p there are no passes, and P[k - p] copied above is
    // that shared point.
    for (int32_t i = 1; i <= p - s; ++i) {
        const int32_t first = k - p + i;
        for (int32_t j = 0; j <= p - s - i; ++j) {
            const double alpha = (u - U[first + j]) / (U[k + j + 1] - U[first + j]);
            W[j] = Combine(alpha, W[j + 1], 1.0 - alpha, W[j]);
        }
        L[first] = W[0];
        R[p - s - i] = W[p - s - i];
    }
    double* leftKnots = left->knots->knots;
    // Stops at k - s, before any existing copies of u; right likewise resumes at k + 1.
    for (int32_t i = 0; i <= k - s; ++i) {
        leftKnots[i] = U[i];
    }
    Fill(u, p + 1, leftKnots + k - s + 1);
    double* rightKnots = right->knots->knots;
    Fill(u, p + 1, rightKnots);
    for (int32_t i = k + 1; i <= m; ++i) {
        rightKnots[p + 1 + i - k - 1] = U[i];
    }
    return kSuccess;
}

// Treats each row or column of the net as a curve in the cut direction and evaluates it at x by
// knot insertion. The coefficients depend on the knots alone, so they are computed once for all
// lines.
extern "C" int16_t N_tooscx(SurfaceRec* surface, double x, int16_t type, CurveRec* out,
                            MemStackRec* stack) {
    static const char* const kName = "N_TOOSCX";
    if (type != 1 && type != 2) {
        return Fail(ERR_OPTION, kName);
    }
    if (!vk::nurbs::SurfaceShapeHolds(surface) || out == nullptr || stack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    // Type 1 cuts across v and runs along u; type 2 the other way.
    const bool cutV = (type == 1);
    const KnotVectorRec* cut = cutV ? surface->knotsV : surface->knotsU;
    const KnotVectorRec* along = cutV ? surface->knotsU : surface->knotsV;
    const int d = cutV ? surface->degreeV : surface->degreeU;
    const int16_t degree = cutV ? surface->degreeU : surface->degreeV;
    int32_t k = 0;
    int32_t s = 0;
    if (N_kntfsm(cut, static_cast<int16_t>(d), x, SPAN_RIGHT, &k, &s) != kSuccess) {
        return kFailure;
    }
    const NetRec* net = surface->net;
    const int32_t count = cutV ? net->lastU : net->lastV;
    LocalStack local;
    // Sized by the larger degree, so one stride serves both directions; the loops use just the
    // part that d needs.
    const int e = std::max(surface->degreeU, surface->degreeV);
    WorkArray<double, kLocalTable> alpha;
    WorkArray<double, kLocalTable> beta;
    WorkArray<WeightedPointRec, kLocalPoints> work;
    const int64_t table = static_cast<int64_t>(e + 1) * (e + 1);
    if (!alpha.Reserve(table, local.get(), kName) || !beta.Reserve(table, local.get(), kName) ||
        !work.Reserve(e + 1, local.get(), kName)) {
        return kFailure;
    }
    if (U_curchk(out, count, degree, along->last, kName, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec* Q = out->polygon->points;
    const double* T = cut->knots;
    const int32_t lastCut = cut->last;
    if (cutV) {
        const vk::nurbs::NetLines<false> lines{net->rows, nullptr, net->lastU + 1};
        // Exact comparison: at an end knot of the domain the boundary line is the answer, and the
        // insertion below is skipped.
        if (x == T[d]) {
            CopyLine(lines, 0, Q);
        } else if (x == T[lastCut - d]) {
            CopyLine(lines, net->lastV, Q);
        }
    } else {
        const vk::nurbs::NetLines<true> lines{net->rows, nullptr, net->lastV + 1};
        if (x == T[d]) {
            CopyLine(lines, 0, Q);
        } else if (x == T[lastCut - d]) {
            CopyLine(lines, net->lastU, Q);
        }
    }
    if (x != T[d] && x != T[lastCut - d]) {
        const int stride = e + 1;
        // For d = 2, T = {0,0,0,1,2,3,3,3} and x = 1.5: k = 3 and s = 0, the first pass has a =
        // 0.75 and 0.25, the second 0.5, which weights P[1], P[2], P[3] by 0.125, 0.75, 0.125. Row
        // 0 of the tables stays unused.
        for (int32_t i = 1; i <= d - s; ++i) {
            for (int32_t j = 0; j <= d - i - s; ++j) {
                const double first = T[k - d + i + j];
                const double a = (x - first) / (T[k + j + 1] - first);
                alpha.data()[i * stride + j] = a;
                beta.data()[i * stride + j] = 1.0 - a;
            }
        }
        if (cutV) {
            const vk::nurbs::NetLines<false> lines{net->rows, nullptr, net->lastU + 1};
            IsocurvePoints(lines, d, k, s, stride, alpha.data(), beta.data(), work.data(), Q);
        } else {
            const vk::nurbs::NetLines<true> lines{net->rows, nullptr, net->lastV + 1};
            IsocurvePoints(lines, d, k, s, stride, alpha.data(), beta.data(), work.data(), Q);
        }
    }
    for (int32_t i = 0; i <= along->last; ++i) {
        out->knots->knots[i] = along->knots[i];
    }
    return kSuccess;
}

// Walks the knot vector from left to right, raising each inner knot to multiplicity p. Finishing
// one piece also produces the first points of the next, so the pieces must be made in order.
extern "C" int16_t N_toocdc(CurveRec* curve, CurveRec*** pieces, int32_t* last,
                            MemStackRec* stack) {
    static const char* const kName = "N_TOOCDC";
    if (!vk::nurbs::CurveShapeHolds(curve) || pieces == nullptr || last == nullptr ||
        stack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int p = curve->degree;
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    const double* U = curve->knots->knots;
    const WeightedPointRec* P = curve->polygon->points;
    int32_t count = 0;
    // The count fixes how many records are allocated; the loop checks against it before touching a
    // piece.
    N_kntnsp(curve->knots, static_cast<int16_t>(p), &count);
    int32_t a = p;
    while (U[a] == U[a + 1] && a + 1 < m) {
        ++a;
    }
    // Only a knot vector with more than p + 1 equal start knots moves a, or has no span at all;
    // the first piece would then read past the polygon.
    if (count < 1 || a > n) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    WorkArray<double, kLocalPoints> alphas;
    if (!alphas.Reserve(p + 1, local.get(), kName)) {
        return kFailure;
    }
    CurveRec** made = S_getcu2(p, static_cast<int16_t>(p), 2 * p + 1, count - 1, stack);
    if (made == nullptr) {
        return kFailure;
    }
    double* alpha = alphas.data();
    WeightedPointRec* Q = made[0]->polygon->points;
    for (int32_t i = 0; i <= p; ++i) {
        Q[i] = P[a - p + i];
    }
    int32_t b = a + 1;
    int32_t k = 0;
    // The last piece ends at U[m]. Of degree 0 its span has no run of end knots to reach m
    // through, so it starts with b = m; every other piece has b < m here.
    while (b <= m) {
        if (k >= count) {
            return kFailure;
        }
        // b moves to the last knot of its run, so mult is the multiplicity of the piece's right
        // end.
        const int32_t i = b;
        while (b < m && U[b] == U[b + 1]) {
            ++b;
        }
        const int32_t mult = b - i + 1;
        // The next piece must exist and its points lie in the polygon; so it is on every valid
        // knot vector.
        const bool next = b < m;
        if (next && (k + 1 >= count || b > n)) {
            return kFailure;
        }
        Q = made[k]->polygon->points;
        WeightedPointRec* nextQ = next ? made[k + 1]->polygon->points : nullptr;
        if (mult < p) {
            // The piece is already clamped at U[a], so all ratios start there. For p = 2 and U =
            // {0,0,0,1,2,3,3,3}, the first piece has mult = 1 and alpha[0] = (1 - 0) / (2 - 0) =
            // 0.5.
            for (int32_t j = p; j >= mult + 1; --j) {
                alpha[j - mult - 1] = (U[b] - U[a]) / (U[a + j] - U[a]);
            }
            const int32_t r = p - mult;
            for (int32_t j = 1; j <= r; ++j) {
                const int32_t save = r - j;
                const int32_t s = mult + j;
                // l falls because Q[l] needs the old Q[l - 1].
                for (int32_t l = p; l >= s; --l) {
                    const double t = alpha[l - s];
                    Q[l] = Combine(t, Q[l], 1.0 - t, Q[l - 1]);
                }
                // After each pass Q[p] is a point of the next piece, filled from index r - 1 down
                // to 0. The last one is the joint, equal to this piece's end point.
                if (next) {
                    nextQ[save] = Q[p];
                }
            }
        }
        double* knots = made[k]->knots->knots;
        Fill(U[a], p + 1, knots);
        Fill(U[b], p + 1, knots + p + 1);
        ++k;
        if (!next) {
            break;
        }
        // The rest of the next piece comes unchanged from the polygon. The max keeps the index
        // from going negative when a run is longer than p.
        for (int32_t l = std::max<int32_t>(p - mult, 0); l <= p; ++l) {
            nextQ[l] = P[b - p + l];
        }
        a = b;
        ++b;
    }
    *pieces = made;
    *last = count - 1;
    return kSuccess;
}
