// Exact products, sums, derivative curves, cross-boundary and cross-derivative curves on hostile
// functions, curves and surfaces: knot lists of any room, products of any degrees, sums in any
// mode, derivatives of any order, any side, end data that is degenerate or not finite, outputs
// that are empty or set up with some capacity. Every call returns 0 or 1 with an error code on 1;
// a successful call leaves a record whose sizes agree.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/construct/cross_boundary.h"
#include "nurbs/construct/cross_derivative.h"
#include "nurbs/construct/symbolic_products.h"
#include "nurbs/construct/symbolic_sums.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

// An output curve: empty, or set up with some capacity.
CurveRec* Output(vkfuzz::Input& in, CurveRec* spare, MemStackRec* stack) {
    // The record is initialised before the draw, so the callee gets a defined empty record when no
    // capacity is requested.
    U_inicur(spare);
    if (in.Byte() % 4 == 0) {
        const int n = in.Int(0, 60);
        const int p = in.Int(0, 8);
        // A consistent curve has its last knot index at n + p + 1, so the draw of 0 to 40 ranges
        // from one knot too few to ample room. With n = 10 and p = 3 the last index runs from 13
        // to 53, where 14 fits exactly.
        if (U_getcur(spare, n, static_cast<int16_t>(p), n + p + in.Int(0, 40), stack) != 0) {
            // A failed allocation falls back to the empty record, so no partly set up one reaches
            // the routine under test.
            U_inicur(spare);
        }
    }
    return spare;
}

// One vector in sixteen may hold special values such as NaN or infinity; the rest stay finite so
// that calls also get past input checks.
PointRec Vector(vkfuzz::Input& in) {
    if (in.Byte() % 16 == 0) {
        return {in.Real(-5.0, 5.0), in.Real(-5.0, 5.0), in.Real(-5.0, 5.0)};
    }
    return {in.Finite(-5.0, 5.0), in.Finite(-5.0, 5.0), in.Finite(-5.0, 5.0)};
}

// The last fields are highest indices, not counts: degree 3 with control points 0 to 5 needs knots
// 0 to 9, and 5 + 3 + 1 = 9. The record must have its polygon and knots set, so call this only
// after a success.
void CheckShape(const CurveRec& c) {
    if (c.degree < 0 || c.knots->last != c.polygon->last + c.degree + 1) {
        std::abort();
    }
}

void CheckShape(const CurveFuncRec& f) {
    if (f.degree < 0 || f.knots->last != f.values->last + f.degree + 1) {
        std::abort();
    }
}

// out is a reference, so the callers can write the filling call as the first argument and still
// have the shape read after that call has finished. On failure the record is not looked at,
// because its pointers may be unset.
void Check(int16_t status, const CurveRec& out) {
    vkfuzz::CheckStatus(status);
    if (status == 0) {
        CheckShape(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    vkfuzz::FuzzFunction f(in);
    vkfuzz::FuzzFunction g(in);
    vkfuzz::FuzzCurve a(in);
    vkfuzz::FuzzCurve b(in);
    MemStackRec stack;
    N_inurbs(&stack);
    const int calls = in.Int(1, 4);
    // The operands are built once and shared by all rounds, so a round that changes one of them
    // affects those after it.
    for (int call = 0; call < calls && !in.Empty(); ++call) {
        const int which = in.Byte() % 9;
        CurveRec spare;
        if (which == 0) {
            std::vector<double> roomF(static_cast<size_t>(in.Int(1, 30)));
            std::vector<double> roomG(static_cast<size_t>(in.Int(1, 30)));
            // The record's last index is the room offered: subtracting 1 uses the whole vector,
            // subtracting 2 leaves one slot spare. A vector of one element can thus give -1, which
            // means no room at all.
            KnotVectorRec Lf{static_cast<int32_t>(roomF.size()) - in.Int(1, 2), roomF.data()};
            KnotVectorRec Lg{static_cast<int32_t>(roomG.size()) - in.Int(1, 2), roomG.data()};
            // The limits are saved because the call writes the resulting last indices into the
            // same fields.
            const int32_t roomLastF = Lf.last;
            const int32_t roomLastG = Lg.last;
            vkfuzz::Reset();
            N_symkvm(f.function.knots, g.function.knots, f.function.degree, g.function.degree, &Lf,
                     &Lg);
            // No status is examined here; the one condition is that neither list claims more knots
            // than it was offered, whether or not the merge succeeded.
            if (Lf.last > roomLastF || Lg.last > roomLastG) {
                std::abort();
            }
        } else if (which == 1) {
            CurveFuncRec out;
            U_inicfn(&out);
            vkfuzz::Reset();
            const int16_t status = N_sympff(&f.function, &g.function, &out, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0) {
                CheckShape(out);
            }
        } else if (which == 2) {
            CurveRec* out = Output(in, &spare, &stack);
            vkfuzz::Reset();
            Check(N_sympfc(&f.function, &a.curve, out, &stack), *out);
        } else if (which == 3) {
            const int16_t mode = static_cast<int16_t>(in.Int(0, 3));
            CurveRec* out = Output(in, &spare, &stack);
            vkfuzz::Reset();
            Check(N_symscc(&a.curve, &b.curve, mode, out, &stack), *out);
        } else if (which == 4) {
            // The same order goes to the curve and the function routine, including -1 and orders
            // above the degree.
            const int32_t k = in.Int(-1, 6);
            CurveRec* out = Output(in, &spare, &stack);
            vkfuzz::Reset();
            Check(N_symcnd(&a.curve, k, out, &stack), *out);
            CurveFuncRec fout;
            U_inicfn(&fout);
            vkfuzz::Reset();
            const int16_t status = N_symfdr(&f.function, k, &fout, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0) {
                CheckShape(fout);
            }
        } else if (which == 5) {
            CurveRec* out = Output(in, &spare, &stack);
            vkfuzz::Reset();
            Check(N_symcrd(&a.curve, out, &stack), *out);
        } else if (which == 6) {
            vkfuzz::FuzzSurface s(in);
            const int16_t side = static_cast<int16_t>(in.Int(0, 5));
            CurveRec* out = Output(in, &spare, &stack);
            vkfuzz::Reset();
            Check(N_symcbr(&s.surface, side, out, &stack), *out);
            // The second routine runs on the same surface and side whatever the first returned,
            // with its own empty record so that the two results stay apart.
            CurveRec plain;
            U_inicur(&plain);
            vkfuzz::Reset();
            Check(N_symcbn(&s.surface, side, &plain, &stack), plain);
        } else if (which == 7) {
            const PointRec A0 = Vector(in);
            const PointRec A1 = Vector(in);
            const PointRec D0 = Vector(in);
            const PointRec D1 = Vector(in);
            CurveRec out;
            U_inicur(&out);
            vkfuzz::Reset();
            Check(N_asccbd(&a.curve, A0, A1, D0, D1, &out, &stack), out);
        } else {
            const PointRec T0 = Vector(in);
            const PointRec T1 = Vector(in);
            const double x = in.Byte() % 8 == 0 ? in.Real(-90.0, 180.0) : in.Finite(0.0, 45.0);
            const bool inPlace = in.Byte() % 2 == 0;
            // In place, the result replaces the curve that is also the input, and later rounds
            // then take the changed curve as their operand. Output is not called in that case, so
            // spare stays untouched.
            CurveRec* out = inPlace ? &a.curve : Output(in, &spare, &stack);
            vkfuzz::Reset();
            Check(N_ascacb(&a.curve, T0, T1, x, out, &stack), *out);
        }
    }
    // The stack is ended only after the last round, since the outputs of all rounds draw their
    // storage from it and are not released one by one.
    N_enurbs(&stack);
    return 0;
}
