// Cross-boundary derivative curves: the scaled difference of the two rows (columns) of control
// points nearest a side, and for rational surfaces the quotient rule on the numerator surface and
// the weight function, built from exact products.
#include "nurbs/construct/cross_boundary.h"

#include <cstdint>

#include "nurbs/construct/symbolic_internal.h"
#include "nurbs/construct/symbolic_products.h"
#include "nurbs/construct/symbolic_sums.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"

namespace {

using vk::nurbs::CurveOps;
using vk::nurbs::Fail;
using vk::nurbs::FunctionOps;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;

// The test relies on the four side codes being consecutive, with the two U sides first and the two
// V sides last.
bool validSide(int16_t side) {
    return side >= BOUNDARY_U_START && side <= BOUNDARY_V_END;
}

// The net and knots of a surface or a surface function, with the sizes checked.
template <typename Element>
struct Net {
    // In rows[i][j], i runs along u and j along v. n and m are last indices, not counts, and p and
    // q are the degrees in u and v. The pointers are borrowed from the record, so a Net must not
    // outlive it.
    Element** rows = nullptr;
    int32_t n = 0;
    int32_t m = 0;
    int p = 0;
    int q = 0;
    const KnotVectorRec* U = nullptr;
    const KnotVectorRec* V = nullptr;
};

// Gathers the pointers and sizes and tests them against each other, so that sideCurve can index
// rows and knots without further checks. The net may already be filled when this returns false and
// must not be used then. Knot values are not looked at, only their number.
template <typename Record, typename Values, typename Element>
bool readNet(const Record* record, const Values* values, Element** rows, Net<Element>* net) {
    if (record == nullptr || values == nullptr || rows == nullptr || record->knotsU == nullptr ||
        record->knotsV == nullptr || record->knotsU->knots == nullptr ||
        record->knotsV->knots == nullptr || record->degreeU < 0 || record->degreeV < 0) {
        return false;
    }
    net->rows = rows;
    net->n = values->lastU;
    net->m = values->lastV;
    net->p = record->degreeU;
    net->q = record->degreeV;
    net->U = record->knotsU;
    net->V = record->knotsV;
    // The last knot index must be the last point index plus the degree plus one: a cubic direction
    // with 6 rows has n = 5 and needs U->last = 9. The sums are formed in 64 bits so that a huge
    // index cannot wrap round and pass.
    if (net->n < net->p || net->m < net->q ||
        static_cast<int64_t>(net->U->last) != static_cast<int64_t>(net->n) + net->p + 1 ||
        static_cast<int64_t>(net->V->last) != static_cast<int64_t>(net->m) + net->q + 1) {
        return false;
    }
    for (int32_t i = 0; i <= net->n; ++i) {
        if (rows[i] == nullptr) {
            return false;
        }
    }
    return true;
}

bool readSurface(const SurfaceRec* s, Net<WeightedPointRec>* net) {
    return s != nullptr && s->net != nullptr && readNet(s, s->net, s->net->rows, net);
}

bool readSurface(const SurfaceFuncRec* s, Net<double>* net) {
    return s != nullptr && s->values != nullptr && readNet(s, s->values, s->values->rows, net);
}

// The side's curve: the boundary row (column) itself, or the cross derivative there.
template <typename Ops>
int16_t sideCurve(const Net<typename Ops::Element>& net, int16_t side, bool derivative,
                  typename Ops::Record* out, const char* name, MemStackRec* stack) {
    // A side at fixed u is a curve in v and the reverse, so everything below is named by
    // direction: along the side, or across it.
    const bool alongV = side == BOUNDARY_U_START || side == BOUNDARY_U_END;
    const int32_t across = alongV ? net.n : net.m;
    // A single row has no neighbour to take a difference with; the boundary curve itself is
    // refused then too.
    if (across < 1) {
        return Fail(ERR_INPUT, name);
    }
    const KnotVectorRec* along = alongV ? net.V : net.U;
    const int32_t last = alongV ? net.m : net.n;
    const int degree = alongV ? net.q : net.p;
    const int crossDegree = alongV ? net.p : net.q;
    const double* X = alongV ? net.U->knots : net.V->knots;
    const bool atStart = side == BOUNDARY_U_START || side == BOUNDARY_V_START;
    // The boundary row (column) and its neighbour, and the knot span their difference spans.
    const int32_t boundary = atStart ? 0 : across;
    const int32_t neighbour = atStart ? 1 : across - 1;
    double factor = 0.0;
    // The derivative at an end is the cross degree over the end knot span, times the difference of
    // the two nearest rows. For cross knots 0 0 0 0 2 2 2 2 with degree 3 and across = 3, the
    // start span is X[4] - X[1] = 2 and the end span X[6] - X[3] = 2, so the factor is 1.5 at
    // both.
    if (derivative) {
        const double span =
            atStart ? X[crossDegree + 1] - X[1] : X[across + crossDegree] - X[across];
        if (!vk::nurbs::GuardedDivide(static_cast<double>(crossDegree), span, &factor, name)) {
            return kFailure;
        }
    }
    // The output is checked or allocated after the division, so a refused factor leaves out as it
    // was.
    if (Ops::check(out, last, static_cast<int16_t>(degree), along->last, name, stack) != kSuccess) {
        return kFailure;
    }
    auto at = [&](int32_t row, int32_t k) { return alongV ? net.rows[row][k] : net.rows[k][row]; };
    auto* points = Ops::elements(out);
    for (int32_t k = 0; k <= last; ++k) {
        if (!derivative) {
            points[k] = at(boundary, k);
        } else if (atStart) {
            // The difference is taken in the direction of growing parameter at both ends:
            // neighbour less boundary at the start, boundary less neighbour at the end. Swapping
            // either would turn the derivative round.
            points[k] = Ops::combine(factor, at(neighbour, k), -factor, at(boundary, k));
        } else {
            points[k] = Ops::combine(factor, at(boundary, k), -factor, at(neighbour, k));
        }
    }
    // Differentiating across the side leaves the basis along it alone, so degree and knots carry
    // over unchanged.
    for (int32_t i = 0; i <= along->last; ++i) {
        out->knots->knots[i] = along->knots[i];
    }
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_symcbn(SurfaceRec* surface, int16_t side, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_SYMCBN";
    Net<WeightedPointRec> net;
    // The surface must be non-rational, which is not tested here: for a rational one the
    // difference of weighted rows is not the derivative, and N_symcbr has to be used.
    if (!validSide(side) || !readSurface(surface, &net) || out == nullptr || stack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    return sideCurve<CurveOps>(net, side, true, out, kName, stack);
}

extern "C" int16_t N_symcbr(SurfaceRec* surface, int16_t side, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_SYMCBR";
    Net<WeightedPointRec> net;
    if (!readSurface(surface, &net) || out == nullptr || stack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    // Samples a control point on the requested side to choose the method. Any other side value
    // falls through to the first corner, and on a non-rational surface is then reported by
    // N_symcbn under its own name.
    const WeightedPointRec corner = side == BOUNDARY_U_END   ? net.rows[net.n][0]
                                    : side == BOUNDARY_V_END ? net.rows[0][net.m]
                                                             : net.rows[0][0];
    if (corner.w == NONRATIONAL_MARK) {
        return N_symcbn(surface, side, out, stack);
    }
    if (!validSide(side)) {
        return Fail(ERR_INPUT, kName);
    }
    // The intermediate surfaces and curves go on the local stack; only the joined result goes on
    // the caller's.
    LocalStack scratch;
    MemStackRec* local = scratch.get();
    SurfaceRec A;
    SurfaceFuncRec w;
    U_inisur(&A);
    U_inisfn(&w);
    if (U_surnad(surface, &A, &w, local) != kSuccess) {
        return kFailure;
    }
    Net<WeightedPointRec> numerator;
    Net<double> weights;
    if (!readSurface(&A, &numerator) || !readSurface(&w, &weights)) {
        return Fail(ERR_INPUT, kName);
    }
    CurveRec e;
    CurveRec f;
    CurveFuncRec g;
    CurveFuncRec h;
    U_inicur(&e);
    U_inicur(&f);
    U_inicfn(&g);
    U_inicfn(&h);
    // With x the cross direction, these are the four ingredients along the side: e = A_x, f = A, g
    // = w_x and h = w. All four share the side's degree and knots.
    if (sideCurve<CurveOps>(numerator, side, true, &e, kName, local) != kSuccess ||
        sideCurve<CurveOps>(numerator, side, false, &f, kName, local) != kSuccess ||
        sideCurve<FunctionOps>(weights, side, true, &g, kName, local) != kSuccess ||
        sideCurve<FunctionOps>(weights, side, false, &h, kName, local) != kSuccess) {
        return kFailure;
    }
    CurveRec a;
    CurveRec b;
    CurveRec c;
    CurveFuncRec d;
    U_inicur(&a);
    U_inicur(&b);
    U_inicur(&c);
    U_inicfn(&d);
    // Quotient rule: a = w A_x, b = w_x A, c = a - b and d = w^2. At a point with w = 2, w_x = 1,
    // A = 4 and A_x = 6 this gives (12 - 4) / 4 = 2, the same as (A_x - S w_x) / w with S = 2.
    if (N_sympfc(&h, &e, &a, local) != kSuccess || N_sympfc(&g, &f, &b, local) != kSuccess ||
        N_symscc(&a, &b, SYMBOLIC_DIFFERENCE, &c, local) != kSuccess ||
        N_sympff(&h, &h, &d, local) != kSuccess) {
        return kFailure;
    }
    return U_nadcur(&c, &d, out, stack);
}
