// Knot insertion (Boehm's scheme) and knot refinement of curves, surfaces and curve functions.
#include "nurbs/tools/knot_insert.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "nurbs/core/basis.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_access_internal.h"
#include "nurbs/tools/record_output_internal.h"

namespace {

using vk::nurbs::Combine;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::ListLines;
using vk::nurbs::LocalStack;
using vk::nurbs::NetLines;
using vk::nurbs::OutputRecord;
using vk::nurbs::WorkArray;

// Work arrays of the usual degrees stay in the frame of the call.
constexpr int kLocalPoints = 32;
constexpr int kLocalTable = kLocalPoints * kLocalPoints;

// ---- Single insertion.

// Where u goes and how often: span k (U[k] <= u < U[k+1]), multiplicity s, r insertions.
struct Insertion {
    int32_t k;
    int32_t s;
    int32_t r;
};

// The checks of an insertion on the knot vector of degree p: u strictly inside the knot range,
// and 0 <= r <= p - s.
int16_t LocateInsertion(const KnotVectorRec* knots, int p, double u, int32_t r, const char* name,
                        Insertion* where) {
    if (E_endpar(knots, u, name) != kSuccess) {
        return kFailure;
    }
    int32_t k = 0;
    int32_t s = 0;
    if (N_kntfsm(knots, static_cast<int16_t>(p), u, SPAN_RIGHT, &k, &s) != kSuccess) {
        return kFailure;
    }
    if (r < 0 || r > p - s) {
        return Fail(ERR_PARAM, name);
    }
    *where = Insertion{k, s, r};
    return kSuccess;
}

// The coefficients of every step j = 1..r and position i = 0..p-j-s, row j-1 of the tables:
// alpha = (u - U[L+i]) / (U[i+k+1] - U[L+i]) with L = k-p+j, and 1 - alpha.
void InsertionCoefficients(const double* U, int p, double u, const Insertion& at, double* alpha,
                           double* beta) {
    for (int32_t j = 1; j <= at.r; ++j) {
        const int32_t L = at.k - p + j;
        double* a = alpha + static_cast<int64_t>(j - 1) * (p + 1);
        double* b = beta + static_cast<int64_t>(j - 1) * (p + 1);
        for (int32_t i = 0; i <= p - j - at.s; ++i) {
            a[i] = (u - U[L + i]) / (U[i + at.k + 1] - U[L + i]);
            b[i] = 1.0 - a[i];
        }
    }
}

// Inserts into every line of points 0..n with the shared coefficients and one work array R.
template <class Lines, class T>
void InsertIntoLines(const Lines& lines, int32_t n, int p, const Insertion& at, const double* alpha,
                     const double* beta, T* R) {
    const int32_t k = at.k;
    const int32_t s = at.s;
    const int32_t r = at.r;
    for (int32_t line = 0; line < lines.count(); ++line) {
        for (int32_t i = 0; i <= k - p; ++i) {
            lines.Out(line, i) = lines.In(line, i);
        }
        for (int32_t i = k - s; i <= n; ++i) {
            lines.Out(line, i + r) = lines.In(line, i);
        }
        for (int32_t i = 0; i <= p - s; ++i) {
            R[i] = lines.In(line, k - p + i);
        }
        int32_t L = k - p;
        for (int32_t j = 1; j <= r; ++j) {
            L = k - p + j;
            const double* a = alpha + static_cast<int64_t>(j - 1) * (p + 1);
            const double* b = beta + static_cast<int64_t>(j - 1) * (p + 1);
            for (int32_t i = 0; i <= p - j - s; ++i) {
                R[i] = Combine(a[i], R[i + 1], b[i], R[i]);
            }
            lines.Out(line, L) = R[0];
            lines.Out(line, k + r - j - s) = R[p - j - s];
        }
        for (int32_t i = L + 1; i <= k - s - 1; ++i) {
            lines.Out(line, i) = R[i - L];
        }
    }
}

// The knots after inserting u r times after U[k].
void InsertedKnots(const double* U, int32_t m, double u, const Insertion& at, double* out) {
    for (int32_t i = 0; i <= at.k; ++i) {
        out[i] = U[i];
    }
    for (int32_t i = 1; i <= at.r; ++i) {
        out[at.k + i] = u;
    }
    for (int32_t i = at.k + 1; i <= m; ++i) {
        out[i + at.r] = U[i];
    }
}

void CopyKnots(const KnotVectorRec* from, KnotVectorRec* to) {
    for (int32_t i = 0; i <= from->last; ++i) {
        to->knots[i] = from->knots[i];
    }
}

// The coefficient tables and the work array of one insertion of degree p.
struct InsertionWork {
    WorkArray<double, kLocalTable> alpha;
    WorkArray<double, kLocalTable> beta;
    WorkArray<WeightedPointRec, kLocalPoints> points;

    bool Reserve(int p, int32_t r, MemStackRec* stack, const char* name) {
        const int64_t table = static_cast<int64_t>(r > 0 ? r : 1) * (p + 1);
        return alpha.Reserve(table, stack, name) && beta.Reserve(table, stack, name) &&
               points.Reserve(p + 1, stack, name);
    }
};

// ---- Refinement.

// Inserts X[0..r] into every line of points 0..n of degree p over U[0..m] at once; Ubar gets the
// m + r + 2 new knots. Each coefficient is computed once and applied to every line. A list that
// is not sorted or raises a multiplicity above p on a knot vector that is not clamped can lead
// the scheme to knots and points past the ends of the output: that is refused before any is
// read.
template <class Lines>
int16_t RefineLines(const Lines& lines, const double* U, int32_t m, int p, const double* X,
                    int32_t r, int32_t a, int32_t b, double* Ubar, const char* name) {
    const int32_t n = m - p - 1;
    const int32_t mNew = m + r + 1;
    for (int32_t line = 0; line < lines.count(); ++line) {
        for (int32_t j = 0; j <= a - p; ++j) {
            lines.Out(line, j) = lines.In(line, j);
        }
        for (int32_t j = b - 1; j <= n; ++j) {
            lines.Out(line, j + r + 1) = lines.In(line, j);
        }
    }
    for (int32_t j = 0; j <= a; ++j) {
        Ubar[j] = U[j];
    }
    for (int32_t j = b + p; j <= m; ++j) {
        Ubar[j + r + 1] = U[j];
    }
    int32_t i = b + p - 1;
    int32_t k = b + p + r;
    for (int32_t j = r; j >= 0; --j) {
        while (X[j] <= U[i] && i > a) {
            for (int32_t line = 0; line < lines.count(); ++line) {
                lines.Out(line, k - p - 1) = lines.In(line, i - p - 1);
            }
            Ubar[k] = U[i];
            --k;
            --i;
        }
        // Below reads knots up to Ubar[k + p] and points up to Q[k]; a valid input keeps
        // k + p <= m + r.
        if (k + p >= mNew) {
            return Fail(ERR_INPUT, name);
        }
        for (int32_t line = 0; line < lines.count(); ++line) {
            lines.Out(line, k - p - 1) = lines.Out(line, k - p);
        }
        for (int32_t l = 1; l <= p; ++l) {
            const int32_t ind = k - p + l;
            double alpha = Ubar[k + l] - X[j];
            if (alpha == 0.0) {
                for (int32_t line = 0; line < lines.count(); ++line) {
                    lines.Out(line, ind - 1) = lines.Out(line, ind);
                }
            } else {
                alpha = alpha / (Ubar[k + l] - U[i - p + l]);
                const double beta = 1.0 - alpha;
                for (int32_t line = 0; line < lines.count(); ++line) {
                    lines.Out(line, ind - 1) =
                        Combine(alpha, lines.Out(line, ind - 1), beta, lines.Out(line, ind));
                }
            }
        }
        Ubar[k] = X[j];
        --k;
    }
    return kSuccess;
}

// Whether every value of the sorted list X, counted with its copies in X and in the knots,
// stays at most p times in the refined vector: a knot beyond that would break the curve apart
// there and leave a record that no longer describes one. A piecewise constant (p = 0) has every
// interior knot once, where its steps are.
bool MultiplicitiesHold(const KnotVectorRec* knots, int p, const KnotVectorRec* X) {
    const int64_t limit = p > 0 ? p : 1;
    const double* U = knots->knots;
    const double* end = U + knots->last + 1;
    for (int32_t j = 0; j <= X->last;) {
        const double x = X->knots[j];
        // At least the value itself: a NaN, equal to nothing, still moves the walk on.
        int32_t copies = 0;
        do {
            ++copies;
            ++j;
        } while (j <= X->last && X->knots[j] == x);
        const auto present = std::equal_range(U, end, x);
        if (copies + (present.second - present.first) > limit) {
            return false;
        }
    }
    return true;
}

// The checks of a refinement list on the knot vector of degree p, and the spans a (of X[0]) and
// b (of X[r], plus one).
int16_t LocateRefinement(const KnotVectorRec* knots, int p, const KnotVectorRec* X,
                         const char* name, int32_t* a, int32_t* b) {
    const int32_t r = X->last;
    if (E_endpar(knots, X->knots[0], name) != kSuccess ||
        E_endpar(knots, X->knots[r], name) != kSuccess) {
        return kFailure;
    }
    if (!MultiplicitiesHold(knots, p, X)) {
        return Fail(ERR_KNOTS, name);
    }
    if (N_kntfsp(knots, static_cast<int16_t>(p), X->knots[0], SPAN_RIGHT, a) != kSuccess ||
        N_kntfsp(knots, static_cast<int16_t>(p), X->knots[r], SPAN_RIGHT, b) != kSuccess) {
        return kFailure;
    }
    *b += 1;
    return kSuccess;
}

bool ListIsEmpty(const KnotVectorRec* X) {
    return X == nullptr || X->knots == nullptr || X->last < 0;
}

// Refinement of either kind of curve record.
template <class Record>
int16_t RefineCurve(Record* curve, const KnotVectorRec* X, Record* out, MemStackRec* inStack,
                    MemStackRec* outStack, const char* name) {
    using vk::nurbs::Array;
    using vk::nurbs::Elements;
    if (ListIsEmpty(X)) {
        return Fail(ERR_INPUT, name);
    }
    if (!vk::nurbs::CurveShapeHolds(curve)) {
        return Fail(ERR_INPUT, name);
    }
    const int p = curve->degree;
    const int32_t n = Elements(curve)->last;
    const int32_t m = curve->knots->last;
    const int32_t r = X->last;
    int32_t a = 0;
    int32_t b = 0;
    if (LocateRefinement(curve->knots, p, X, name, &a, &b) != kSuccess) {
        return kFailure;
    }
    if (static_cast<int64_t>(m) + r + 1 > INT32_MAX) {
        return Fail(ERR_INPUT, name);
    }
    OutputRecord<Record> output(curve, out, inStack, outStack);
    if (output.Prepare(name, n + r + 1, static_cast<int16_t>(p), m + r + 1) != kSuccess) {
        return kFailure;
    }
    Record* result = output.get();
    using Element =
        std::remove_pointer_t<std::remove_reference_t<decltype(Array(Elements(curve)))>>;
    const ListLines<Element> lines{Array(Elements(curve)), Array(Elements(result))};
    if (RefineLines(lines, curve->knots->knots, m, p, X->knots, r, a, b, result->knots->knots,
                    name) != kSuccess) {
        return kFailure;
    }
    output.Commit();
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_toocki(CurveRec* curve, double u, int32_t r, CurveRec* out,
                            MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_TOOCKI";
    if (!vk::nurbs::CurveShapeHolds(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    const int p = curve->degree;
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    Insertion at{};
    if (LocateInsertion(curve->knots, p, u, r, kName, &at) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    InsertionWork work;
    if (!work.Reserve(p, r, local.get(), kName)) {
        return kFailure;
    }
    const double* U = curve->knots->knots;
    InsertionCoefficients(U, p, u, at, work.alpha.data(), work.beta.data());
    OutputRecord<CurveRec> output(curve, out, inStack, outStack);
    if (output.Prepare(kName, n + r, static_cast<int16_t>(p), m + r) != kSuccess) {
        return kFailure;
    }
    CurveRec* result = output.get();
    const ListLines<WeightedPointRec> lines{curve->polygon->points, result->polygon->points};
    InsertIntoLines(lines, n, p, at, work.alpha.data(), work.beta.data(), work.points.data());
    InsertedKnots(U, m, u, at, result->knots->knots);
    output.Commit();
    return kSuccess;
}

extern "C" int16_t N_tooski(SurfaceRec* surface, double x, int32_t r, int16_t dir, SurfaceRec* out,
                            MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_TOOSKI";
    vk::nurbs::SurfaceDirection direction{};
    if (vk::nurbs::SelectDirection(surface, dir, kName, &direction) != kSuccess) {
        return kFailure;
    }
    const bool alongU = direction.alongU;
    const KnotVectorRec* knots = direction.knots;
    const int d = direction.degree;
    Insertion at{};
    if (LocateInsertion(knots, d, x, r, kName, &at) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    InsertionWork work;
    const int e = surface->degreeU > surface->degreeV ? surface->degreeU : surface->degreeV;
    if (!work.Reserve(e, r, local.get(), kName)) {
        return kFailure;
    }
    // The tables are laid out for degree d: rows of d + 1.
    InsertionCoefficients(knots->knots, d, x, at, work.alpha.data(), work.beta.data());
    const NetRec* net = surface->net;
    const int32_t n = net->lastU;
    const int32_t m = net->lastV;
    const int32_t ru = surface->knotsU->last;
    const int32_t rv = surface->knotsV->last;
    OutputRecord<SurfaceRec> output(surface, out, inStack, outStack);
    if (vk::nurbs::PrepareGrownSurface(&output, surface, alongU, r, r, 0, kName) != kSuccess) {
        return kFailure;
    }
    SurfaceRec* result = output.get();
    if (alongU) {
        const NetLines<true> lines{net->rows, result->net->rows, m + 1};
        InsertIntoLines(lines, n, d, at, work.alpha.data(), work.beta.data(), work.points.data());
        InsertedKnots(knots->knots, ru, x, at, result->knotsU->knots);
        CopyKnots(surface->knotsV, result->knotsV);
    } else {
        const NetLines<false> lines{net->rows, result->net->rows, n + 1};
        InsertIntoLines(lines, m, d, at, work.alpha.data(), work.beta.data(), work.points.data());
        CopyKnots(surface->knotsU, result->knotsU);
        InsertedKnots(knots->knots, rv, x, at, result->knotsV->knots);
    }
    output.Commit();
    return kSuccess;
}

extern "C" int16_t N_toocrf(CurveRec* curve, const KnotVectorRec* X, CurveRec* out,
                            MemStackRec* inStack, MemStackRec* outStack) {
    return RefineCurve(curve, X, out, inStack, outStack, "N_TOOCRF");
}

extern "C" int16_t N_toocfr(CurveFuncRec* function, const KnotVectorRec* X, CurveFuncRec* out,
                            MemStackRec* inStack, MemStackRec* outStack) {
    return RefineCurve(function, X, out, inStack, outStack, "N_TOOCFR");
}

extern "C" int16_t N_toosrf(SurfaceRec* surface, const KnotVectorRec* X, int16_t dir,
                            SurfaceRec* out, MemStackRec* inStack, MemStackRec* outStack) {
    static const char* const kName = "N_TOOSRF";
    if (ListIsEmpty(X)) {
        return Fail(ERR_INPUT, kName);
    }
    vk::nurbs::SurfaceDirection direction{};
    if (vk::nurbs::SelectDirection(surface, dir, kName, &direction) != kSuccess) {
        return kFailure;
    }
    const bool alongU = direction.alongU;
    const KnotVectorRec* knots = direction.knots;
    const int d = direction.degree;
    int32_t a = 0;
    int32_t b = 0;
    if (LocateRefinement(knots, d, X, kName, &a, &b) != kSuccess) {
        return kFailure;
    }
    const int32_t grow = X->last + 1;
    if (static_cast<int64_t>(knots->last) + grow > INT32_MAX) {
        return Fail(ERR_INPUT, kName);
    }
    const NetRec* net = surface->net;
    const int32_t n = net->lastU;
    const int32_t m = net->lastV;
    const int32_t ru = surface->knotsU->last;
    const int32_t rv = surface->knotsV->last;
    OutputRecord<SurfaceRec> output(surface, out, inStack, outStack);
    if (vk::nurbs::PrepareGrownSurface(&output, surface, alongU, grow, grow, 0, kName) !=
        kSuccess) {
        return kFailure;
    }
    SurfaceRec* result = output.get();
    int16_t status = kSuccess;
    if (alongU) {
        const NetLines<true> lines{net->rows, result->net->rows, m + 1};
        status = RefineLines(lines, knots->knots, ru, d, X->knots, X->last, a, b,
                             result->knotsU->knots, kName);
        CopyKnots(surface->knotsV, result->knotsV);
    } else {
        const NetLines<false> lines{net->rows, result->net->rows, n + 1};
        status = RefineLines(lines, knots->knots, rv, d, X->knots, X->last, a, b,
                             result->knotsV->knots, kName);
        CopyKnots(surface->knotsU, result->knotsU);
    }
    if (status != kSuccess) {
        return kFailure;
    }
    output.Commit();
    return kSuccess;
}
