// Exact sums, differences and derivatives of B-splines. Sums bring both curves onto one degree and
// one knot vector and add control points; rational sums and derivatives are built from the exact
// products of their numerators and weight functions.
#include "nurbs/construct/symbolic_sums.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "nurbs/construct/symbolic_internal.h"
#include "nurbs/construct/symbolic_products.h"
#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/knot_vectors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/degree_elevation.h"
#include "nurbs/tools/knot_insert.h"

namespace {

using vk::nurbs::ClampedKnots;
using vk::nurbs::CurveOps;
using vk::nurbs::Fail;
using vk::nurbs::FunctionOps;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::kZeroLength;
using vk::nurbs::LocalStack;
using vk::nurbs::Readable;

constexpr const char* kSumName = "N_SYMSCC";

// Compares counts and the degree, not knot values. combinePoints indexes both polygons with a's
// last index, so a pair that fails here could be read past the end of b.
bool sameSizes(const CurveRec& a, const CurveRec& b) {
    return a.degree == b.degree && a.polygon->last == b.polygon->last &&
           a.knots->last == b.knots->last;
}

// Absolute test on the two end knots; what lies between them is not looked at.
bool sameRange(const CurveRec& a, const CurveRec& b) {
    const double* U = a.knots->knots;
    const double* V = b.knots->knots;
    return std::fabs(U[0] - V[0]) <= kZeroLength &&
           std::fabs(U[a.knots->last] - V[b.knots->last]) <= kZeroLength;
}

// out[i] := a[i] + b[i] or a[i] - b[i]; ERR_OPTION for another mode.
int16_t combinePoints(const CurveRec& a, const CurveRec& b, int16_t mode, WeightedPointRec* out) {
    // Tested before the loop, so a bad mode leaves out unwritten. Entry i depends on A[i] and B[i]
    // alone, which lets rationalSum pass a's own points as out.
    if (mode != SYMBOLIC_SUM && mode != SYMBOLIC_DIFFERENCE) {
        return Fail(ERR_OPTION, kSumName);
    }
    const WeightedPointRec* A = a.polygon->points;
    const WeightedPointRec* B = b.polygon->points;
    for (int32_t i = 0; i <= a.polygon->last; ++i) {
        if (mode == SYMBOLIC_SUM) {
            A_sumcpt(A[i], B[i], &out[i]);
        } else {
            A_difcpt(A[i], B[i], &out[i]);
        }
    }
    return kSuccess;
}

int16_t nonRationalSum(const CurveRec* c1, const CurveRec* c2, int16_t mode, CurveRec* out,
                       MemStackRec* stack, MemStackRec* local) {
    // Elevation, rescaling and refinement below work in place, so they are given copies on the
    // call's stack; c1 and c2 are not read again after this.
    CurveRec a;
    CurveRec b;
    U_inicur(&a);
    U_inicur(&b);
    if (U_curcop(c1, &a, local) != kSuccess || U_curcop(c2, &b, local) != kSuccess) {
        return kFailure;
    }
    // Degrees are matched before the knots because N_kntkvm takes one p for both vectors. With
    // degrees 2 and 3, a is raised by t = 1.
    if (a.degree != b.degree) {
        CurveRec* lower = a.degree < b.degree ? &a : &b;
        const int32_t t = a.degree < b.degree ? b.degree - a.degree : a.degree - b.degree;
        if (N_toocde(lower, t, lower, local, local) != kSuccess) {
            return kFailure;
        }
    }
    const int16_t p = a.degree;
    // Each list receives at most the other vector's interior knots, whatever their order.
    KnotVectorRec* listA = S_getknt(std::max(b.knots->last - 2 * p - 1, 0), local);
    // The argument is a last index, so there is room for one knot more than needed. A cubic with
    // last = 9 has 10 knots, 8 of them at the ends; 9 - 6 - 1 = 2 gives room for 3 against 2
    // interior knots.
    KnotVectorRec* listB = S_getknt(std::max(a.knots->last - 2 * p - 1, 0), local);
    if (listA == nullptr || listB == nullptr) {
        return kFailure;
    }
    // listA receives what a lacks and listB what b lacks. No status is taken from this call, so
    // the range and size checks that follow are what stop a pair that could not be matched.
    N_kntkvm(a.knots, b.knots, p, listA, listB);
    // A range that could not be rescaled leaves curves on different domains.
    if (!sameRange(a, b)) {
        return Fail(ERR_INPUT, kSumName);
    }
    if (listA->last >= 0 && N_toocrf(&a, listA, &a, local, local) != kSuccess) {
        return kFailure;
    }
    if (listB->last >= 0 && N_toocrf(&b, listB, &b, local, local) != kSuccess) {
        return kFailure;
    }
    // out is sized from b but filled by loops that run to a's last indices; equal sizes make the
    // two interchangeable.
    if (!sameSizes(a, b)) {
        return Fail(ERR_INPUT, kSumName);
    }
    if (U_curchk(out, b.polygon->last, p, b.knots->last, kSumName, stack) != kSuccess) {
        return kFailure;
    }
    if (combinePoints(a, b, mode, out->polygon->points) != kSuccess) {
        return kFailure;
    }
    // Knots of a and b that differ within the tolerance were treated as equal; the result carries
    // a's values.
    for (int32_t i = 0; i <= a.knots->last; ++i) {
        out->knots->knots[i] = a.knots->knots[i];
    }
    return kSuccess;
}

// Numerator and weight function of a curve, a non-rational one taken with weights 1; the caller's
// curve is only read.
int16_t splitRational(const CurveRec* curve, CurveRec* numerator, CurveFuncRec* weights,
                      MemStackRec* local) {
    // U_curnrr converts in place, so a non-rational operand gets its weights on this copy and the
    // caller's curve stays non-rational.
    CurveRec copy;
    U_inicur(&copy);
    if (U_curcop(curve, &copy, local) != kSuccess) {
        return kFailure;
    }
    if (U_iscurr(&copy) == 0) {
        U_curnrr(&copy);
    }
    U_inicur(numerator);
    U_inicfn(weights);
    return U_curnad(&copy, numerator, weights, local);
}

int16_t rationalSum(const CurveRec* c1, const CurveRec* c2, int16_t mode, CurveRec* out,
                    MemStackRec* stack, MemStackRec* local) {
    CurveRec A1;
    CurveRec A2;
    CurveFuncRec w1;
    CurveFuncRec w2;
    // The products below may rescale an operand's range in place. That happens on these split
    // pieces, so c1 and c2 keep their own ranges.
    if (splitRational(c1, &A1, &w1, local) != kSuccess ||
        splitRational(c2, &A2, &w2, local) != kSuccess) {
        return kFailure;
    }
    CurveFuncRec e;
    CurveRec f;
    CurveRec g;
    U_inicfn(&e);
    U_inicur(&f);
    U_inicur(&g);
    // Both quotients are put over the denominator e = w1 w2. With A1 = 2, w1 = 1, A2 = 6, w2 = 3
    // at some parameter, f = 6, g = 6 and e = 3, so the sum is 12 / 3 = 4 = 2 + 2.
    if (N_sympff(&w1, &w2, &e, local) != kSuccess || N_sympfc(&w2, &A1, &f, local) != kSuccess ||
        N_sympfc(&w1, &A2, &g, local) != kSuccess) {
        return kFailure;
    }
    if (!sameSizes(f, g)) {
        return Fail(ERR_INPUT, kSumName);
    }
    // The result overwrites f's points, so from here f is the combined numerator.
    if (combinePoints(f, g, mode, f.polygon->points) != kSuccess) {
        return kFailure;
    }
    return U_nadcur(&f, &e, out, stack);
}

// The k-th derivative of a function or a non-rational curve, by differences of the control points.
template <typename Ops>
int16_t derivative(const typename Ops::Record* record, int32_t k, typename Ops::Record* out,
                   MemStackRec* stack, const char* name) {
    using Element = typename Ops::Element;
    // Relies on 0 <= k <= p and a readable record, which both callers check first; a larger k
    // would give a negative degree.
    const int32_t p = record->degree;
    const int32_t n = Ops::last(record);
    const int32_t m = record->knots->last;
    LocalStack local;
    // Read into scratch first: out may be the input record.
    Element* Q = nullptr;
    if constexpr (std::is_same_v<Element, double>) {
        Q = S_getr1d(n, local.get());
    } else {
        Q = S_getc1d(n, local.get());
    }
    double* U = S_getr1d(m, local.get());
    if (Q == nullptr || U == nullptr) {
        return kFailure;
    }
    const Element* P = Ops::elements(record);
    for (int32_t i = 0; i <= n; ++i) {
        Q[i] = P[i];
    }
    for (int32_t i = 0; i <= m; ++i) {
        U[i] = record->knots->knots[i];
    }
    // The sizes keep m = n + p + 1: for p = 3, n = 5, m = 9 and k = 1 they become degree 2, last
    // point 4 and last knot 7 = 4 + 2 + 1.
    if (Ops::check(out, n - k, static_cast<int16_t>(p - k), m - 2 * k, name, stack) != kSuccess) {
        return kFailure;
    }
    // Step j turns Q into the points of the j-th derivative, still using the original knots,
    // shifted by j. Ascending i matters: Q[i + 1] must still hold the value of step j - 1. For u^2
    // on 0,0,0,1,1,1 the points 0,0,1 become 0,2 (factor 2) and then 2 (factor 1). With k = 0
    // nothing runs and the input is copied.
    for (int32_t j = 1; j <= k; ++j) {
        for (int32_t i = 0; i <= n - j; ++i) {
            const double span = U[i + p + 1] - U[i + j];
            // Exactly equal knots get their own error code; a tiny but non-zero span goes on to
            // GuardedDivide, which may refuse it.
            if (U[i + p + 1] == U[i + j]) {
                return Fail(ERR_ZERO_SPAN, name);
            }
            double factor = 0.0;
            if (!vk::nurbs::GuardedDivide(static_cast<double>(p - j + 1), span, &factor, name)) {
                return kFailure;
            }
            Q[i] = Ops::combine(factor, Q[i + 1], -factor, Q[i]);
        }
    }
    Element* target = Ops::elements(out);
    for (int32_t i = 0; i <= n - k; ++i) {
        target[i] = Q[i];
    }
    // Each end loses k knots while U[p + 1..n], the interior knots, are kept with their
    // multiplicities; a single Bezier piece has n = p and the middle loop is empty.
    double* V = out->knots->knots;
    int32_t kind = 0;
    for (int32_t i = 0; i <= p - k; ++i) {
        V[kind++] = U[0];
    }
    for (int32_t i = p + 1; i <= n; ++i) {
        V[kind++] = U[i];
    }
    for (int32_t i = 0; i <= p - k; ++i) {
        V[kind++] = U[m];
    }
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_symscc(CurveRec* c1, CurveRec* c2, int16_t mode, CurveRec* out,
                            MemStackRec* stack) {
    if (!Readable(c1) || !Readable(c2) || out == nullptr || stack == nullptr) {
        return Fail(ERR_INPUT, kSumName);
    }
    LocalStack local;
    // One rational operand is enough to send both through the products. The clamped check belongs
    // to the direct route, whose list sizes assume p + 1 knots at either end.
    if (U_iscurr(c1) == 0 && U_iscurr(c2) == 0) {
        if (!ClampedKnots(c1->knots, c1->degree) || !ClampedKnots(c2->knots, c2->degree)) {
            return Fail(ERR_KNOTS, kSumName);
        }
        return nonRationalSum(c1, c2, mode, out, stack, local.get());
    }
    return rationalSum(c1, c2, mode, out, stack, local.get());
}

extern "C" int16_t N_symcnd(CurveRec* curve, int32_t k, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_SYMCND";
    // Readable comes first so that curve->degree is not read from a bad record. Rational curves
    // are refused because differencing homogeneous points differentiates numerator and weights
    // separately, not their quotient.
    if (!Readable(curve) || out == nullptr || stack == nullptr || k < 0 || k > curve->degree ||
        U_iscurr(curve) != 0) {
        return Fail(ERR_INPUT, kName);
    }
    return derivative<CurveOps>(curve, k, out, stack, kName);
}

extern "C" int16_t N_symfdr(CurveFuncRec* function, int32_t k, CurveFuncRec* out,
                            MemStackRec* stack) {
    static const char* const kName = "N_SYMFDR";
    if (!Readable(function) || out == nullptr || stack == nullptr || k < 0 ||
        k > function->degree) {
        return Fail(ERR_INPUT, kName);
    }
    return derivative<FunctionOps>(function, k, out, stack, kName);
}

extern "C" int16_t N_symcrd(CurveRec* curve, CurveRec* out, MemStackRec* stack) {
    if (!Readable(curve) || out == nullptr || stack == nullptr) {
        return Fail(ERR_INPUT, "N_SYMCRD");
    }
    if (U_iscurr(curve) == 0) {
        return N_symcnd(curve, 1, out, stack);
    }
    LocalStack scratch;
    MemStackRec* local = scratch.get();
    CurveRec A;
    CurveFuncRec w;
    U_inicur(&A);
    U_inicfn(&w);
    if (U_curnad(curve, &A, &w, local) != kSuccess) {
        return kFailure;
    }
    CurveFuncRec s;
    U_inicfn(&s);
    if (N_sympff(&w, &w, &s, local) != kSuccess) {
        return kFailure;
    }
    // The numerator's degree rises by one below; the weights match it with every break once more.
    int32_t spans = 0;
    // At a break of multiplicity h, s has degree 2p and multiplicity p + h, while the numerator
    // has degree 2p - 1 and the same multiplicity until elevation adds one. For p = 2, h = 1 both
    // end at degree 4 and multiplicity 4. The list has room for more than the spans - 1 interior
    // breaks.
    N_kntnsp(s.knots, s.degree, &spans);
    KnotVectorRec* list = S_getknt(spans, local);
    if (list == nullptr || N_kntiml(s.knots, s.degree, 1, list) != kSuccess) {
        return kFailure;
    }
    if (list->last >= 0 && N_toocfr(&s, list, &s, local, local) != kSuccess) {
        return kFailure;
    }
    CurveRec dA;
    CurveFuncRec dw;
    U_inicur(&dA);
    U_inicfn(&dw);
    if (N_symcnd(&A, 1, &dA, local) != kSuccess || N_symfdr(&w, 1, &dw, local) != kSuccess) {
        return kFailure;
    }
    CurveRec a;
    CurveRec b;
    CurveRec c;
    U_inicur(&a);
    U_inicur(&b);
    U_inicur(&c);
    // The order of a and b fixes the sign of w A' - w' A. With A = 2, A' = 3, w = 2, w' = 1 this
    // gives 6 - 2 = 4, and over w^2 = 4 the derivative is 1. Both products have degree 2p - 1, so
    // N_symscc raises neither.
    if (N_sympfc(&w, &dA, &a, local) != kSuccess || N_sympfc(&dw, &A, &b, local) != kSuccess ||
        N_symscc(&a, &b, SYMBOLIC_DIFFERENCE, &c, local) != kSuccess) {
        return kFailure;
    }
    // Lifts the numerator from degree 2p - 1 to the 2p of s, so that the two can be joined as one
    // rational curve.
    if (N_toocde(&c, 1, &c, local, local) != kSuccess) {
        return kFailure;
    }
    return U_nadcur(&c, &s, out, stack);
}
