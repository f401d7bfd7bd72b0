// Exact products of B-spline functions and curves: both operands are brought onto common break
// points, then one sweep over the spans extracts each pair of Bezier pieces, multiplies them and
// removes the break behind it down to the multiplicity the product's smoothness allows.
#include "nurbs/construct/symbolic_products.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "nurbs/construct/symbolic_internal.h"
#include "nurbs/core/basis.h"
#include "nurbs/core/bezier.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/knot_vectors.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/tolerances.h"

namespace {

using vk::nurbs::ClampedKnots;
using vk::nurbs::CurveOps;
using vk::nurbs::Fail;
using vk::nurbs::FunctionOps;
using vk::nurbs::kFailure;
using vk::nurbs::kMaxElevatedDegree;
using vk::nurbs::kSuccess;
using vk::nurbs::kZeroLength;
using vk::nurbs::LocalStack;
using vk::nurbs::Readable;

// Bezier buffers hold up to degree 28 plus one.
constexpr int kBufferSize = kMaxElevatedDegree + 1;

bool closeKnots(double a, double b) {
    return std::fabs(a - b) <= kZeroLength;
}

// One past the run of knots exactly equal to U[from], not running past limit.
int32_t runEnd(const double* U, int32_t from, int32_t limit) {
    int32_t end = from + 1;
    while (end < limit && U[end] == U[from]) {
        ++end;
    }
    return end;
}

// Walks the interior knots of both vectors together and calls missingInF(value) for each distinct
// interior knot of B that A lacks, missingInB(value) for each of A's that B lacks. An exhausted
// vector reads its end knot, so the other's remaining knots are all missing from it.
template <typename MissingInA, typename MissingInB>
void walkBreaks(const KnotVectorRec* A, int p, const KnotVectorRec* B, int q, MissingInA missingInA,
                MissingInB missingInB) {
    const double* U = A->knots;
    const double* V = B->knots;
    const int32_t endA = A->last - p;
    const int32_t endB = B->last - q;
    int32_t i = p + 1;
    int32_t j = q + 1;
    while (i < endA || j < endB) {
        const double a = U[i < endA ? i : endA];
        const double b = V[j < endB ? j : endB];
        if (closeKnots(a, b)) {
            i = i < endA ? runEnd(U, i, endA) : i;
            j = j < endB ? runEnd(V, j, endB) : j;
        } else if (i < endA && (j >= endB || b > a)) {
            missingInB(a);
            i = runEnd(U, i, endA);
        } else {
            // Also where the knots compare with nothing (NaN): the walk always moves on.
            missingInA(b);
            j = runEnd(V, j, endB);
        }
    }
}

bool listable(const KnotVectorRec* U, int p) {
    return U != nullptr && U->knots != nullptr && p >= 0 && U->last >= 2 * p + 1;
}

// N_symkvm with a status: false with the error recorded when refused.
bool listMissingBreaks(KnotVectorRec* Uf, KnotVectorRec* Ug, int16_t p, int16_t q,
                       KnotVectorRec* Lf, KnotVectorRec* Lg) {
    static const char* const kName = "N_SYMKVM";
    if (!listable(Uf, p) || !listable(Ug, q) || Lf == nullptr || Lg == nullptr ||
        Lf->knots == nullptr || Lg->knots == nullptr) {
        Fail(ERR_INPUT, kName);
        return false;
    }
    const double* A = Uf->knots;
    const double* B = Ug->knots;
    const int32_t mf = Uf->last;
    const int32_t mg = Ug->last;
    if (std::fabs(A[0] - B[0]) > kZeroLength || std::fabs(A[mf] - B[mg]) > kZeroLength) {
        if (A[mf] - A[0] <= B[mg] - B[0]) {
            const IntervalRec onto{B[0], B[mg]};
            N_kntsca(Uf, p, &onto);
        } else {
            const IntervalRec onto{A[0], A[mf]};
            N_kntsca(Ug, q, &onto);
        }
    }
    // Counted first, so that a list without room is refused before anything is written to it.
    int64_t countF = 0;
    int64_t countG = 0;
    walkBreaks(
        Uf, p, Ug, q, [&](double) { ++countF; }, [&](double) { ++countG; });
    if (countF > static_cast<int64_t>(Lf->last) + 1 ||
        countG > static_cast<int64_t>(Lg->last) + 1) {
        Fail(ERR_INPUT, kName);
        return false;
    }
    Lf->last = -1;
    Lg->last = -1;
    walkBreaks(
        Uf, p, Ug, q, [&](double u) { Lf->knots[++Lf->last] = u; },
        [&](double u) { Lg->knots[++Lg->last] = u; });
    return true;
}

// Inserts the break U[b] into the Bezier buffer c[0..p] of the span starting at U[a] until it
// has multiplicity p, as in the extraction of Bezier pieces; next[0..r-1] receives the leading
// coefficients of the following piece.
template <typename Ops>
void extractPiece(const double* U, int p, int32_t a, int32_t b, int mul, typename Ops::Element* c,
                  typename Ops::Element* next) {
    const int r = p - mul;
    std::array<double, kBufferSize> alpha{};
    const double numerator = U[b] - U[a];
    for (int k = p; k > mul; --k) {
        alpha[k - mul - 1] = numerator / (U[a + k] - U[a]);
    }
    for (int j = 1; j <= r; ++j) {
        const int s = mul + j;
        for (int k = p; k >= s; --k) {
            const double al = alpha[k - s];
            c[k] = Ops::combine(al, c[k], 1.0 - al, c[k - 1]);
        }
        next[r - j] = c[p];
    }
}

// Multiplicity that a break, counted once as a knot inserted by the reconciliation, really has in
// its operand: 0 when the break is the next entry of that operand's list.
int effectiveMultiplicity(int mul, double value, const KnotVectorRec* list, int32_t* taken) {
    if (mul == 1 && *taken <= list->last && closeKnots(value, list->knots[*taken])) {
        ++*taken;
        return 0;
    }
    return mul;
}

// The product sweep of f (degree p) and g (degree q), both with `spans` spans on common breaks;
// listF and listG hold the knots that the reconciliation inserted into each.
template <typename Ops>
int16_t sweep(const CurveFuncRec* f, const typename Ops::Record* g, const KnotVectorRec* listF,
              const KnotVectorRec* listG, int32_t spans, typename Ops::Record* out,
              MemStackRec* stack, MemStackRec* local, const char* name) {
    using Element = typename Ops::Element;
    const int p = f->degree;
    const int q = g->degree;
    const int P = p + q;
    const double* Uf = f->knots->knots;
    const double* Ug = g->knots->knots;
    const int32_t mf = f->knots->last;
    const int32_t mg = g->knots->last;
    const double* F = f->values->values;
    const Element* G = Ops::elements(g);

    const int64_t bezierSize = static_cast<int64_t>(spans) * P + P + 1;
    if (bezierSize > INT32_MAX) {
        return Fail(ERR_INPUT, name);
    }
    const int32_t bezierLast = spans * P;
    if (Ops::check(out, bezierLast, static_cast<int16_t>(P), bezierLast + P + 1, name, stack) !=
        kSuccess) {
        return kFailure;
    }
    MatrixRec M{};
    M_inirma(&M);
    if (B_cprmat(static_cast<int16_t>(p), static_cast<int16_t>(q), &M, local) != kSuccess) {
        return kFailure;
    }
    Element* Q = Ops::elements(out);
    double* K = out->knots->knots;

    std::array<double, kBufferSize> fb{};
    std::array<double, kBufferSize> fnext{};
    std::array<Element, kBufferSize> gb{};
    std::array<Element, kBufferSize> gnext{};
    std::array<Element, kBufferSize> e{};

    double ua = Ug[q];
    int32_t kind = 0;
    for (int i = 0; i <= P; ++i) {
        K[kind++] = ua;
    }
    int32_t cind = 0;
    Q[cind++] = Ops::scale(F[0], G[0]);
    for (int j = 0; j <= p; ++j) {
        fb[j] = F[j];
    }
    for (int j = 0; j <= q; ++j) {
        gb[j] = G[j];
    }
    int32_t af = p;
    int32_t ag = q;
    int oldr = -1;
    int32_t takenF = 0;
    int32_t takenG = 0;
    for (int32_t span = 0;; ++span) {
        int32_t bf = af + 1;
        while (bf < mf && Uf[bf + 1] == Uf[bf]) {
            ++bf;
        }
        int32_t bg = ag + 1;
        while (bg < mg && Ug[bg + 1] == Ug[bg]) {
            ++bg;
        }
        const int mulF = static_cast<int>(bf - af);
        const int mulG = static_cast<int>(bg - ag);
        const bool last = bf == mf;
        // Breaks that do not pair up, or more of them than counted, leave no product to build.
        if (last != (bg == mg) || last != (span == spans - 1)) {
            return Fail(ERR_KNOTS, name);
        }
        const double ub = Ug[bg];
        int r = -1;
        if (!last) {
            if (mulF > p || mulG > q) {
                return Fail(ERR_KNOTS, name);
            }
            const int ef = effectiveMultiplicity(mulF, Uf[bf], listF, &takenF);
            const int eg = effectiveMultiplicity(mulG, Ug[bg], listG, &takenG);
            int D = eg == 0 ? ef + q : p + eg;
            if (ef != 0 && ef + q > D) {
                D = ef + q;
            }
            r = P - D;
            extractPiece<FunctionOps>(Uf, p, af, bf, mulF, fb.data(), fnext.data());
            extractPiece<Ops>(Ug, q, ag, bg, mulG, gb.data(), gnext.data());
        }
        const int lbz = oldr > 0 ? (oldr + 2) / 2 : 1;
        const int rbz = r > 0 ? P - (r + 1) / 2 : P;
        if (Ops::bezierProduct(fb.data(), static_cast<int16_t>(p), gb.data(),
                               static_cast<int16_t>(q), &M, lbz, P, e.data()) != kSuccess) {
            return kFailure;
        }
        if (oldr > 1) {
            // The previous break, still at multiplicity P, is removed oldr times; the removal
            // reaches back into the written coefficients and forward into this piece.
            int32_t first = kind - 2;
            int32_t lastIndex = kind;
            const double den = ub - ua;
            const double bet = (ub - K[kind - 1]) / den;
            for (int tr = 1; tr < oldr; ++tr) {
                int32_t i = first;
                int32_t j = lastIndex;
                int32_t kj = j - kind + 1;
                while (j - i > tr) {
                    if (i < cind) {
                        const double alf = (ub - K[i]) / (ua - K[i]);
                        Q[i] = Ops::combine(alf, Q[i], 1.0 - alf, Q[i - 1]);
                    }
                    if (j >= lbz) {
                        if (j - tr <= kind - P + oldr) {
                            const double gam = (ub - K[j - tr]) / den;
                            e[kj] = Ops::combine(gam, e[kj], 1.0 - gam, e[kj + 1]);
                        } else {
                            e[kj] = Ops::combine(bet, e[kj], 1.0 - bet, e[kj + 1]);
                        }
                    }
                    ++i;
                    --j;
                    --kj;
                }
                --first;
                ++lastIndex;
            }
        }
        if (span > 0) {
            for (int i = 0; i < P - oldr; ++i) {
                K[kind++] = ua;
            }
        }
        for (int j = lbz; j <= rbz; ++j) {
            Q[cind++] = e[j];
        }
        if (last) {
            for (int i = 0; i <= P; ++i) {
                K[kind++] = ub;
            }
            break;
        }
        const int rf = p - mulF;
        for (int j = 0; j < rf; ++j) {
            fb[j] = fnext[j];
        }
        for (int j = rf; j <= p; ++j) {
            fb[j] = F[bf - p + j];
        }
        const int rg = q - mulG;
        for (int j = 0; j < rg; ++j) {
            gb[j] = gnext[j];
        }
        for (int j = rg; j <= q; ++j) {
            gb[j] = G[bg - q + j];
        }
        af = bf;
        ag = bg;
        ua = ub;
        oldr = r;
    }
    if (cind - 1 < bezierLast) {
        Ops::define(out, cind - 1, static_cast<int16_t>(P), kind - 1);
        return Ops::compact(out, stack);
    }
    return kSuccess;
}

// out := the operand of non-zero degree scaled by the other's single coefficient, on its knots.
template <typename Ops>
int16_t constantProduct(const CurveFuncRec* f, const typename Ops::Record* g,
                        typename Ops::Record* out, MemStackRec* stack, const char* name) {
    const int p = f->degree;
    const int q = g->degree;
    const int P = p + q;
    if (f->values->last != p || Ops::last(g) != q) {
        return Fail(ERR_INPUT, name);
    }
    // Read before out is set up, since out may be either operand.
    std::array<typename Ops::Element, kBufferSize> values{};
    std::array<double, 2 * kBufferSize> knots{};
    const double* F = f->values->values;
    const auto* G = Ops::elements(g);
    const double* source = p == 0 ? g->knots->knots : f->knots->knots;
    for (int i = 0; i <= P; ++i) {
        values[i] = p == 0 ? Ops::scale(F[0], G[i]) : Ops::scale(F[i], G[0]);
    }
    for (int i = 0; i <= 2 * P + 1; ++i) {
        knots[i] = source[i];
    }
    if (Ops::check(out, P, static_cast<int16_t>(P), 2 * P + 1, name, stack) != kSuccess) {
        return kFailure;
    }
    auto* target = Ops::elements(out);
    for (int i = 0; i <= P; ++i) {
        target[i] = values[i];
    }
    for (int i = 0; i <= 2 * P + 1; ++i) {
        out->knots->knots[i] = knots[i];
    }
    return kSuccess;
}

template <typename Ops>
int16_t product(CurveFuncRec* f, typename Ops::Record* g, typename Ops::Record* out,
                MemStackRec* stack, const char* name) {
    using Record = typename Ops::Record;
    if (f == nullptr || g == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    if (f->degree + g->degree > kMaxElevatedDegree) {
        return Fail(ERR_DEGREE, name);
    }
    if (!Readable(f) || !Readable(g) || out == nullptr || stack == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    const int16_t p = f->degree;
    const int16_t q = g->degree;
    if (p == 0 || q == 0) {
        return constantProduct<Ops>(f, g, out, stack, name);
    }
    if (!ClampedKnots(f->knots, p) || !ClampedKnots(g->knots, q)) {
        return Fail(ERR_KNOTS, name);
    }
    // An output that is also an operand never has room for the product in Bezier form, so the
    // output check refuses it before the operand is overwritten.
    LocalStack local;
    int32_t spansF = 0;
    int32_t spansG = 0;
    N_kntnsp(f->knots, p, &spansF);
    N_kntnsp(g->knots, q, &spansG);
    KnotVectorRec* listF = S_getknt(spansG, local.get());
    KnotVectorRec* listG = S_getknt(spansF, local.get());
    if (listF == nullptr || listG == nullptr) {
        return kFailure;
    }
    if (!listMissingBreaks(f->knots, g->knots, p, q, listF, listG)) {
        return kFailure;
    }
    // A range that could not be rescaled (one of zero length) leaves the operands on different
    // domains, where no product is defined.
    const double* Uf = f->knots->knots;
    const double* Ug = g->knots->knots;
    if (!closeKnots(Uf[0], Ug[0]) || !closeKnots(Uf[f->knots->last], Ug[g->knots->last])) {
        return Fail(ERR_INPUT, name);
    }
    CurveFuncRec fRefined;
    Record gRefined;
    if (listF->last >= 0) {
        U_inicfn(&fRefined);
        if (FunctionOps::refine(f, listF, &fRefined, local.get()) != kSuccess) {
            return kFailure;
        }
        f = &fRefined;
    }
    if (listG->last >= 0) {
        Ops::empty(&gRefined);
        if (Ops::refine(g, listG, &gRefined, local.get()) != kSuccess) {
            return kFailure;
        }
        g = &gRefined;
    }
    N_kntnsp(f->knots, p, &spansF);
    N_kntnsp(g->knots, q, &spansG);
    if (spansF != spansG) {
        return Fail(ERR_KNOTS, name);
    }
    return sweep<Ops>(f, g, listF, listG, spansF, out, stack, local.get(), name);
}

}  // namespace

extern "C" void N_symkvm(KnotVectorRec* Uf, KnotVectorRec* Ug, int16_t p, int16_t q,
                         KnotVectorRec* Lf, KnotVectorRec* Lg) {
    listMissingBreaks(Uf, Ug, p, q, Lf, Lg);
}

extern "C" int16_t N_sympff(CurveFuncRec* f, CurveFuncRec* g, CurveFuncRec* out,
                            MemStackRec* stack) {
    return product<FunctionOps>(f, g, out, stack, "N_SYMPFF");
}

extern "C" int16_t N_sympfc(CurveFuncRec* f, CurveRec* C, CurveRec* out, MemStackRec* stack) {
    return product<CurveOps>(f, C, out, stack, "N_SYMPFC");
}
