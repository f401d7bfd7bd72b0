// Lengths, arc-length knots and surface knot removal on hostile records: lengths between any two
// parameters at any tolerance and mode, segment lengths, arc-length knots of curves and
// surfaces, the second-derivative bound, surface removal bounds for any (r, s) and lines,
// removal of one knot value with and without a test, the clean-up and the greedy removal, in
// place and into empty or set-up outputs of any capacity. Every call returns 0 or 1 with an
// error code on 1 (a length whose segments need more halvings than allowed fails without one);
// a successful call leaves a record whose sizes agree.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_length.h"
#include "nurbs/tools/surface_knot_removal.h"
#include "nurbs/tools/surface_knot_removal_all.h"

namespace {

double Tolerance(vkfuzz::Input& in) {
    return in.Byte() % 4 == 0 ? in.Real(-1.0, 10.0) : in.Finite(1e-6, 0.1);
}

// The halving limit of a length fails without an error code; nothing else may.
void CheckLengthStatus(int16_t status) {
    vkfuzz::CheckStatus(status, vk::nurbs::LastErrorCode() == 0);
}

void CheckCurveShape(const CurveRec& c) {
    if (c.knots->last != c.polygon->last + c.degree + 1)
        std::abort();
}

void CheckSurfaceShape(const SurfaceRec& s) {
    if (s.knotsU->last != s.net->lastU + s.degreeU + 1 ||
        s.knotsV->last != s.net->lastV + s.degreeV + 1) {
        std::abort();
    }
}

void CurveCalls(vkfuzz::Input& in, vkfuzz::FuzzCurve& c, MemStackRec* stack) {
    const int which = in.Byte() % 4;
    if (which == 0) {
        const double a = c.Parameter(in);
        const double b = c.Parameter(in);
        const int16_t mode = static_cast<int16_t>(in.Int(0, 3));
        double length = -1.0;
        vkfuzz::Reset();
        const int16_t status = N_gprcle(&c.curve, a, b, Tolerance(in), mode, &length);
        CheckLengthStatus(status);
        if (status == 0 && c.valid && !(length >= 0.0))
            std::abort();
    } else if (which == 1) {
        const int p = c.curve.degree;
        if (p >= 0 && c.curve.polygon->last >= p) {
            double length = -1.0;
            vkfuzz::Reset();
            CheckLengthStatus(
                B_arclen(c.points.data(), static_cast<int16_t>(p), Tolerance(in), &length));
        }
    } else if (which == 2) {
        CurveRec spare;
        CurveRec* out = vkfuzz::OutputCurve(in, &c.curve, &spare, stack, 30);
        vkfuzz::Reset();
        const int16_t status = N_gprcap(&c.curve, Tolerance(in), out, stack);
        CheckLengthStatus(status);
        if (status == 0)
            CheckCurveShape(*out);
    } else {
        double bound = -1.0;
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_curbsd(&c.curve, &bound), vk::nurbs::LastErrorCode() == 0);
    }
}

void SurfaceCalls(vkfuzz::Input& in, vkfuzz::FuzzSurface& s, MemStackRec* stack) {
    const int which = in.Byte() % 6;
    const int16_t dir = static_cast<int16_t>(in.Int(0, 4));
    SurfaceRec spare;
    if (which == 0) {
        const int last = dir == 2 ? s.knotVectorV.last : s.knotVectorU.last;
        const int r = in.Int(-3, last + 3);
        const int sm = in.Int(-2, 8);
        const int j0 = in.Int(-2, 12);
        const int j1 = in.Int(-2, 12);
        double bound = in.Byte() % 2 ? 1.7976931348623157e308 : in.Real(-1.0, 1.0);
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_toosrb(&s.surface, r, sm, j0, j1, dir, &bound));
        return;
    }
    SurfaceRec* out = vkfuzz::OutputSurface(in, &s.surface, &spare, stack, 12, 8);
    vkfuzz::Reset();
    int16_t status = 0;
    bool silent = false;
    if (which == 1) {
        const double x = dir == 2 ? s.V(in) : s.U(in);
        const int num = in.Int(-2, 6);
        int32_t removed = -1;
        status = N_toosrm(&s.surface, x, num, Tolerance(in), dir, &removed, out, stack);
        if (status == 0 && (removed < 0 || removed > (num > 0 ? num : 0)))
            std::abort();
    } else if (which == 2) {
        const double x = dir == 2 ? s.V(in) : s.U(in);
        status = N_toosrp(&s.surface, x, in.Int(-2, 6), dir, out, stack);
    } else if (which == 3) {
        status = N_toosra(&s.surface, Tolerance(in), dir, out, stack);
    } else if (which == 4) {
        status = N_tooscl(&s.surface, Tolerance(in), dir, out, stack);
        silent = vk::nurbs::LastErrorCode() == 0;
    } else {
        status = N_gprsap(&s.surface, Tolerance(in), out, stack);
        silent = vk::nurbs::LastErrorCode() == 0;
    }
    vkfuzz::CheckStatus(status, silent);
    if (status == 0)
        CheckSurfaceShape(*out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    N_inurbs(&stack);
    if (in.Byte() % 2 == 0) {
        vkfuzz::FuzzCurve c(in);
        const int calls = in.Int(1, 6);
        for (int call = 0; call < calls && !in.Empty(); ++call) {
            CurveCalls(in, c, &stack);
        }
    } else {
        vkfuzz::FuzzSurface s(in);
        const int calls = in.Int(1, 6);
        for (int call = 0; call < calls && !in.Empty(); ++call) {
            SurfaceCalls(in, s, &stack);
        }
    }
    N_enurbs(&stack);
    return 0;
}
