// Shared pieces of the symbolic routines: whether a curve or function record can be read as a
// B-spline, whether its knot vector is clamped, and the element operations that let one template
// serve functions (coefficients) and curves (weighted control points). Internal to the library.
#ifndef VK_NURBS_CONSTRUCT_SYMBOLIC_INTERNAL_H
#define VK_NURBS_CONSTRUCT_SYMBOLIC_INTERNAL_H

#include <cstdint>

#include "nurbs/core/bezier.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/records.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/knot_insert.h"

namespace vk::nurbs {

// The record holds its arrays, a degree of at least 0, at least p + 1 elements and m = n + p + 1.
template <typename Record, typename Elements>
bool ReadableShape(const Record* record, const Elements* elements) {
    return record != nullptr && elements != nullptr && record->knots != nullptr &&
           record->knots->knots != nullptr && record->degree >= 0 &&
           elements->last >= record->degree &&
           static_cast<int64_t>(record->knots->last) ==
               static_cast<int64_t>(elements->last) + record->degree + 1;
}

inline bool Readable(const CurveFuncRec* f) {
    return f != nullptr && f->values != nullptr && f->values->values != nullptr &&
           ReadableShape(f, f->values);
}

inline bool Readable(const CurveRec* c) {
    return c != nullptr && c->polygon != nullptr && c->polygon->points != nullptr &&
           ReadableShape(c, c->polygon);
}

// Non-decreasing (no NaN), exactly p + 1 equal knots at each end and no interior run of more than
// p equal knots: the knot vectors the knot operations of the tools take
// without checking.
inline bool ClampedKnots(const KnotVectorRec* knots, int p) {
    const double* U = knots->knots;
    const int32_t m = knots->last;
    int run = 1;
    for (int32_t i = 0; i < m; ++i) {
        if (!(U[i] <= U[i + 1])) {
            return false;
        }
        run = U[i] == U[i + 1] ? run + 1 : 1;
        if (run > p && i + 1 > p && i + 1 < m - p) {
            return false;
        }
    }
    return U[0] == U[p] && U[m - p] == U[m] && U[p] < U[p + 1] && U[m - p - 1] < U[m - p];
}

// Element operations of curve functions.
struct FunctionOps {
    using Record = CurveFuncRec;
    using Element = double;
    static Element* elements(const Record* r) { return r->values->values; }
    static int32_t last(const Record* r) { return r->values->last; }
    static Element combine(double a, Element x, double b, Element y) { return a * x + b * y; }
    // s times a function value, or the coordinates of a point with its weight kept.
    static Element scale(double s, Element x) { return s * x; }
    static int16_t check(Record* r, int32_t n, int16_t p, int32_t m, const char* name,
                         MemStackRec* stack) {
        return U_cfnchk(r, n, p, m, name, stack);
    }
    static int16_t compact(Record* r, MemStackRec* stack) { return U_cfncmp(r, stack); }
    static void define(Record* r, int32_t n, int16_t p, int32_t m) { U_defcfn(r, n, p, m); }
    static void empty(Record* r) { U_inicfn(r); }
    static int16_t refine(Record* r, const KnotVectorRec* X, Record* out, MemStackRec* stack) {
        return N_toocfr(r, X, out, stack, stack);
    }
    static int16_t bezierProduct(const double* f, int16_t p, const Element* g, int16_t q,
                                 MatrixRec* M, int32_t start, int32_t end, Element* out) {
        return B_cfnprt(f, p, g, q, M, start, end, out);
    }
};

// Element operations of curves.
struct CurveOps {
    using Record = CurveRec;
    using Element = WeightedPointRec;
    static Element* elements(const Record* r) { return r->polygon->points; }
    static int32_t last(const Record* r) { return r->polygon->last; }
    static Element combine(double a, Element x, double b, Element y) {
        Element out;
        A_comcpt(a, x, b, y, &out);
        return out;
    }
    static Element scale(double s, Element x) {
        Element out;
        A_scacpo(s, x, &out);
        return out;
    }
    static int16_t check(Record* r, int32_t n, int16_t p, int32_t m, const char* name,
                         MemStackRec* stack) {
        return U_curchk(r, n, p, m, name, stack);
    }
    static int16_t compact(Record* r, MemStackRec* stack) { return U_curcmp(r, stack); }
    static void define(Record* r, int32_t n, int16_t p, int32_t m) { U_defcur(r, n, p, m); }
    static void empty(Record* r) { U_inicur(r); }
    static int16_t refine(Record* r, const KnotVectorRec* X, Record* out, MemStackRec* stack) {
        return N_toocrf(r, X, out, stack, stack);
    }
    static int16_t bezierProduct(const double* f, int16_t p, const Element* g, int16_t q,
                                 MatrixRec* M, int32_t start, int32_t end, Element* out) {
        return B_cfncur(f, p, g, q, M, start, end, out);
    }
};

}  // namespace vk::nurbs

#endif
