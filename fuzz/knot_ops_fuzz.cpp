// Knot insertion and refinement, segments, splits, isocurves, Bezier pieces and degree elevation
// on hostile curve and surface records, knots, multiplicities and knot lists (unsorted, repeated,
// special values), into empty, set-up and in-place outputs. A valid input with a valid request
// must succeed with finite coefficients; every refusal must be a status with an error code.
#include <cmath>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/degree_elevation.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/segments.h"

namespace {

void CheckCurve(const CurveRec& c) {
    for (int i = 0; i <= c.polygon->last; ++i) {
        const WeightedPointRec& q = c.polygon->points[i];
        vkfuzz::CheckFinite(q.x);
        vkfuzz::CheckFinite(q.y);
    }
    for (int i = 0; i <= c.knots->last; ++i) {
        vkfuzz::CheckFinite(c.knots->knots[i]);
    }
}

// An output record: empty, set up with a capacity of its own, or the input itself.
CurveRec* Output(vkfuzz::Input& in, CurveRec* input, CurveRec* scratch, MemStackRec* stack) {
    U_inicur(scratch);
    const int mode = in.Byte() % 4;
    if (mode == 1) {
        U_getcur(scratch, in.Int(0, 40), 3, in.Int(0, 50), stack);
    } else if (mode == 2) {
        return input;
    }
    return scratch;
}

// The input in a copy on the stack, so that in-place calls have storage to replace; the record
// itself where the copier refuses it.
CurveRec Working(vkfuzz::FuzzCurve& c, MemStackRec* stack) {
    CurveRec copy;
    U_inicur(&copy);
    if (U_curcop(&c.curve, &copy, stack) != 0) {
        return c.curve;
    }
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    vkfuzz::FuzzCurve c(in);
    vkfuzz::FuzzSurface s(in);
    MemStackRec stack;
    N_inurbs(&stack);
    int calls = 0;
    while (!in.Empty() && calls++ < 10) {
        const int op = in.Byte() % 8;
        CurveRec work = Working(c, &stack);
        CurveRec scratch;
        CurveRec* out = Output(in, &work, &scratch, &stack);
        const bool fresh = out != &work && U_iscurn(out);
        vkfuzz::Reset();
        int16_t status = 1;
        if (op == 0) {
            const double u = c.Parameter(in);
            const int r = in.Int(-2, 6);
            status = N_toocki(&work, u, r, out, &stack, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0 && c.valid)
                CheckCurve(*out);
        } else if (op == 1) {
            std::vector<double> X(static_cast<size_t>(in.Int(0, 12)) + 1);
            for (double& x : X)
                x = c.Parameter(in);
            const KnotVectorRec list{static_cast<int32_t>(X.size()) - in.Int(1, 2), X.data()};
            status = N_toocrf(&work, &list, out, &stack, &stack);
            vkfuzz::CheckStatus(status);
        } else if (op == 2) {
            const double a = c.Parameter(in);
            const double b = c.Parameter(in);
            status = N_toocsg(&work, a, b, out, &stack, &stack);
            vkfuzz::CheckStatus(status);
            if (c.valid && a < b && a >= c.start && b <= c.end && fresh && status != 0) {
                std::abort();
            }
            if (status == 0 && c.valid)
                CheckCurve(*out);
        } else if (op == 3) {
            const double u = c.Parameter(in);
            CurveRec left;
            CurveRec right;
            U_inicur(&left);
            U_inicur(&right);
            CurveRec* second = in.Byte() % 8 == 0 ? &left : &right;
            status = N_toocsp(&work, u, &left, second, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0 && c.valid) {
                CheckCurve(left);
                CheckCurve(right);
            }
        } else if (op == 4) {
            CurveRec** pieces = nullptr;
            int32_t last = -1;
            status = N_toocdc(&work, &pieces, &last, &stack);
            // More pieces than spans is a refusal without a code.
            vkfuzz::CheckStatus(status, true);
            if (c.valid && status != 0)
                std::abort();
            if (status == 0) {
                for (int32_t k = 0; k <= last && c.valid; ++k)
                    CheckCurve(*pieces[k]);
            }
        } else if (op == 5) {
            const int t = in.Int(-2, 30);
            status = N_toocde(&work, t, out, &stack, &stack);
            vkfuzz::CheckStatus(status);
            // Degree 0 has no clamped knot vector to elevate.
            if (c.valid && c.curve.degree > 0 && t >= 0 && c.curve.degree + t <= 28 && fresh &&
                status != 0) {
                std::abort();
            }
            if (status == 0 && c.valid)
                CheckCurve(*out);
        } else if (op == 6) {
            SurfaceRec result;
            U_inisur(&result);
            const int16_t dir = static_cast<int16_t>(in.Int(0, 3));
            const int kind = in.Byte() % 4;
            if (kind == 0) {
                status = N_tooski(&s.surface, dir == 2 ? s.V(in) : s.U(in), in.Int(-1, 4), dir,
                                  &result, &stack, &stack);
            } else if (kind == 1) {
                std::vector<double> X(static_cast<size_t>(in.Int(0, 6)) + 1);
                for (double& x : X)
                    x = dir == 2 ? s.V(in) : s.U(in);
                const KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
                status = N_toosrf(&s.surface, &list, dir, &result, &stack, &stack);
            } else if (kind == 2) {
                status = N_toosde(&s.surface, in.Int(-1, 4), dir, &result, &stack, &stack);
            } else {
                CurveRec iso;
                U_inicur(&iso);
                status = N_tooscx(&s.surface, dir == 1 ? s.V(in) : s.U(in), dir, &iso, &stack);
            }
            vkfuzz::CheckStatus(status);
        } else {
            // Refinement of a function made of the curve's x coordinates.
            std::vector<double> values;
            for (const WeightedPointRec& q : c.points)
                values.push_back(q.x);
            ValueListRec list{c.polygon.last, values.data()};
            CurveFuncRec function{&list, c.curve.degree, &c.knotVector};
            std::vector<double> X(static_cast<size_t>(in.Int(0, 8)) + 1);
            for (double& x : X)
                x = c.Parameter(in);
            const KnotVectorRec knots{static_cast<int32_t>(X.size()) - 1, X.data()};
            CurveFuncRec result;
            U_inicfn(&result);
            status = N_toocfr(&function, &knots, &result, &stack, &stack);
            vkfuzz::CheckStatus(status);
        }
    }
    N_enurbs(&stack);
    return 0;
}
