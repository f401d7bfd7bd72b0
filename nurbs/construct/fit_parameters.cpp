// Parameters of point sequences and nets, and the clamped knot vectors of interpolation.
#include "nurbs/construct/fit_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/vectors.h"

namespace {

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;

// A polyline of a net counts towards the averaged parameters only when it is longer than this.
constexpr double kNetPolylineLength = 1e-7;
// A point sequence shorter than this keeps its interior parameters as they were.
constexpr double kSequenceLength = 1e-12;

bool KnownKind(int16_t kind) {
    return kind == FIT_POINTS || kind == FIT_CONTROL_POINTS;
}

bool KnownMethod(int16_t method) {
    return method == FIT_UNIFORM || method == FIT_CHORD_LENGTH || method == FIT_CENTRIPETAL;
}

// Point i of an array of the kind.
const void* Element(const void* points, int16_t kind, int32_t i) {
    if (kind == FIT_POINTS) {
        return static_cast<const PointRec*>(points) + i;
    }
    return static_cast<const WeightedPointRec*>(points) + i;
}

// Distance of two points of the kind, made a square root for the centripetal method.
double Step(const void* a, const void* b, int16_t kind, int16_t method) {
    double d = 0.0;
    if (kind == FIT_POINTS) {
        G_dispop(*static_cast<const PointRec*>(a), *static_cast<const PointRec*>(b), &d);
    } else {
        G_discpo(*static_cast<const WeightedPointRec*>(a), *static_cast<const WeightedPointRec*>(b),
                 &d);
    }
    return method == FIT_CENTRIPETAL ? std::sqrt(d) : d;
}

// x[1..n-1] := i / n.
void Uniform(int32_t n, double* x) {
    if (n < 2) {
        return;
    }
    const double step = 1.0 / n;
    for (int32_t i = 1; i < n; ++i) {
        x[i] = i * step;
    }
}

// Adds the running sums d[1..k] / L of one polyline to x[1..last-1] when the polyline is long
// enough; true when it counted.
bool AddPolyline(const double* d, int32_t last, double* x) {
    double total = 0.0;
    for (int32_t i = 1; i <= last; ++i) {
        total += d[i];
    }
    if (!(total > kNetPolylineLength)) {
        return false;
    }
    double running = 0.0;
    for (int32_t k = 1; k < last; ++k) {
        running += d[k];
        x[k] += running / total;
    }
    return true;
}

// Averaged parameters x[1..last-1] of polylines 0..lines of last + 1 points each, point(line, i)
// giving the address of point i of a polyline; false when no polyline counts.
template <class PointOf>
bool AveragedParameters(int32_t last, int32_t lines, int16_t kind, int16_t method, double* d,
                        double* x, PointOf point) {
    std::fill(x + 1, x + std::max<int32_t>(last, 1), 0.0);
    int32_t counted = 0;
    for (int32_t line = 0; line <= lines; ++line) {
        for (int32_t i = 0; i < last; ++i) {
            d[i + 1] = Step(point(line, i), point(line, i + 1), kind, method);
        }
        if (AddPolyline(d, last, x)) {
            ++counted;
        }
    }
    if (counted == 0) {
        return false;
    }
    for (int32_t k = 1; k < last; ++k) {
        x[k] /= counted;
    }
    return true;
}

// The mean of t[first..last].
double Average(const double* t, int32_t first, int32_t last) {
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        sum += t[i];
    }
    return sum / (last - first + 1);
}

// The knot vector of last index `last`, when that fits the record, with its clamped ends
// U[0..p] = t[0] and U[last-p..last] = t[n]; ERR_INPUT under name otherwise.
bool ClampedEnds(const double* t, int32_t n, int16_t p, int64_t last, KnotVectorRec* U,
                 const char* name) {
    if (last > std::numeric_limits<int32_t>::max()) {
        E_seterr(ERR_INPUT, name);
        return false;
    }
    for (int32_t i = 0; i <= p; ++i) {
        U->knots[i] = t[0];
    }
    for (int64_t i = last - p; i <= last; ++i) {
        U->knots[i] = t[n];
    }
    return true;
}

}  // namespace

extern "C" {

int16_t N_fitcpa(const void* points, int32_t n, int16_t kind, int16_t method, double* t) {
    static const char* const kName = "N_FITCPA";
    if (n < 0) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    t[0] = 0.0;
    t[n] = 1.0;
    if (method == FIT_UNIFORM) {
        Uniform(n, t);
        return kSuccess;
    }
    double* d = S_getr1d(n, local.get());
    if (d == nullptr) {
        return kFailure;
    }
    if (!KnownKind(kind) || !KnownMethod(method)) {
        return Fail(ERR_OPTION, kName);
    }
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        d[i + 1] = Step(Element(points, kind, i), Element(points, kind, i + 1), kind, method);
        total += d[i + 1];
    }
    if (total > kSequenceLength && n > 1) {
        for (int32_t i = 1; i < n; ++i) {
            t[i] = t[i - 1] + d[i] / total;
        }
    }
    return kSuccess;
}

int16_t N_fitspa(const void* rows, int32_t r, int32_t c, int16_t kind, int16_t method, double* u,
                 double* v) {
    static const char* const kName = "N_FITSPA";
    LocalStack local;
    if (!KnownMethod(method) || !KnownKind(kind)) {
        return Fail(ERR_OPTION, kName);
    }
    if (r < 0 || c < 0) {
        return Fail(ERR_INPUT, kName);
    }
    u[0] = 0.0;
    u[r] = 1.0;
    v[0] = 0.0;
    v[c] = 1.0;
    if (method == FIT_UNIFORM) {
        Uniform(r, u);
        Uniform(c, v);
        return kSuccess;
    }
    double* d = S_getr1d(std::max(r, c), local.get());
    if (d == nullptr) {
        return kFailure;
    }
    const void* const* net = static_cast<const void* const*>(rows);
    // u is measured across the rows, down each column; v along each row.
    auto down = [&](int32_t column, int32_t i) { return Element(net[i], kind, column); };
    auto along = [&](int32_t row, int32_t j) { return Element(net[row], kind, j); };
    if (!AveragedParameters(r, c, kind, method, d, u, down)) {
        return Fail(ERR_INPUT, kName);
    }
    if (!AveragedParameters(c, r, kind, method, d, v, along)) {
        return Fail(ERR_INPUT, kName);
    }
    return kSuccess;
}

int16_t N_fitkni(const double* t, int32_t n, int16_t p, KnotVectorRec* U) {
    if (p < 1 || n < 0) {
        return Fail(ERR_INPUT, "N_FITKNI");
    }
    const int64_t last = int64_t{n} + p + 1;
    if (!ClampedEnds(t, n, p, last, U, "N_FITKNI")) {
        return kFailure;
    }
    double* knots = U->knots;
    for (int32_t j = 1; j <= n - p; ++j) {
        knots[j + p] = Average(t, j, j + p - 1);
    }
    U->last = static_cast<int32_t>(last);
    return kSuccess;
}

int16_t N_fitknd(const double* t, int32_t n, int16_t p, KnotVectorRec* U) {
    if (p < 1 || n < 1) {
        return Fail(ERR_INPUT, "N_FITKND");
    }
    const int64_t last = int64_t{n} + p + 3;
    if (!ClampedEnds(t, n, p, last, U, "N_FITKND")) {
        return kFailure;
    }
    double* knots = U->knots;
    if (p == 1) {
        if (n >= 2) {
            knots[2] = (t[0] + t[1]) / 2.0;
            for (int32_t j = 1; j <= n - 1; ++j) {
                knots[j + 2] = t[j];
            }
            knots[n + 2] = (t[n - 1] + t[n]) / 2.0;
        } else {
            knots[2] = 0.75 * t[0] + 0.25 * t[1];
            knots[3] = 0.25 * t[0] + 0.75 * t[1];
        }
    } else {
        for (int32_t j = 0; j <= n - p + 1; ++j) {
            knots[p + 1 + j] = Average(t, j, j + p - 1);
        }
    }
    U->last = static_cast<int32_t>(last);
    return kSuccess;
}

int16_t N_fitknt(const double* t, int32_t n, int16_t p, int16_t end, KnotVectorRec* U) {
    if (p < 1 || p > int64_t{n} + 1 || (end != FIT_AT_START && end != FIT_AT_END)) {
        return Fail(ERR_INPUT, "N_FITKNT");
    }
    const int64_t last = int64_t{n} + p + 2;
    if (!ClampedEnds(t, n, p, last, U, "N_FITKNT")) {
        return kFailure;
    }
    double* knots = U->knots;
    if (p == n + 1) {
        // A single Bezier span: the end knots are all there is.
    } else if (p == 1) {
        if (n == 1) {
            knots[2] = (t[0] + t[1]) / 2.0;
        } else if (end == FIT_AT_START) {
            knots[2] = (t[0] + t[1]) / 2.0;
            for (int32_t j = 1; j <= n - 1; ++j) {
                knots[j + 2] = t[j];
            }
        } else {
            for (int32_t j = 1; j <= n - 1; ++j) {
                knots[j + 1] = t[j];
            }
            knots[n + 1] = (t[n - 1] + t[n]) / 2.0;
        }
    } else if (end == FIT_AT_START) {
        for (int32_t j = 0; j <= n - p; ++j) {
            knots[p + 1 + j] = Average(t, j, j + p - 1);
        }
    } else {
        for (int32_t j = 1; j <= n - p + 1; ++j) {
            knots[p + j] = Average(t, j, j + p - 1);
        }
    }
    U->last = static_cast<int32_t>(last);
    return kSuccess;
}

int16_t N_fitknh(const double* t, int32_t n, int16_t p, int32_t k1, int32_t k2, KnotVectorRec* U) {
    // Derivative orders above p would leave knots with no parameters to average.
    if (p < 1 || n < 0 || k1 < 0 || k2 < 0 || k1 > p || k2 > p) {
        return Fail(ERR_INPUT, "N_FITKNH");
    }
    const int64_t N = int64_t{n} + k1 + k2;
    const int64_t last = N + p + 1;
    if (!ClampedEnds(t, n, p, last, U, "N_FITKNH")) {
        return kFailure;
    }
    double* knots = U->knots;
    for (int64_t b = 1 - int64_t{k1}; b <= int64_t{n} + k2 - p; ++b) {
        const int64_t first = std::max<int64_t>(b, 0);
        const int64_t lastTerm = std::min<int64_t>(n, b + p - 1);
        knots[p + k1 + b] = Average(t, static_cast<int32_t>(first), static_cast<int32_t>(lastTerm));
    }
    U->last = static_cast<int32_t>(last);
    return kSuccess;
}

}  // extern "C"
