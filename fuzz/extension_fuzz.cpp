// Curve and surface extension on hostile records: extension of a curve to any point and by any
// length, of a surface to any curve and by any distance, with every selector value, in place and
// into empty or set-up output records of any capacity. Every call returns 0 or 1 with an error
// code on 1 (the nested length and distance extensions may also fail silently at their depth
// limits); a successful call leaves a record whose sizes agree, and a failed call in place
// leaves the input's record as it was.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_extension.h"
#include "nurbs/tools/surface_extension.h"

namespace {

void CheckShape(const CurveRec& c) {
    if (c.polygon == nullptr || c.knots == nullptr || c.degree < 0 ||
        c.knots->last != c.polygon->last + c.degree + 1)
        std::abort();
}

void CheckShape(const SurfaceRec& s) {
    if (s.net == nullptr || s.knotsU == nullptr || s.knotsV == nullptr ||
        s.knotsU->last != s.net->lastU + s.degreeU + 1 ||
        s.knotsV->last != s.net->lastV + s.degreeV + 1)
        std::abort();
}

// A failed call in place leaves the record pointing at what it pointed at.
template <class Record>
void CheckUnchanged(const Record& before, const Record& after) {
    if (std::memcmp(&before, &after, sizeof before) != 0)
        std::abort();
}

int16_t Selector(vkfuzz::Input& in) {
    return static_cast<int16_t>(in.Int(-2, 8));
}

double Amount(vkfuzz::Input& in) {
    return in.Byte() % 4 == 0 ? in.Real(-1.0, 4.0) : in.Finite(0.0, 1.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    const int which = in.Byte() % 4;
    MemStackRec stack;
    N_inurbs(&stack);
    if (which <= 1) {
        vkfuzz::FuzzCurve c(in);
        // Copied onto the stack, so that an in-place call may release its arrays.
        CurveRec curve;
        U_inicur(&curve);
        if (!c.valid || U_curcop(&c.curve, &curve, &stack) != 0)
            curve = c.curve;
        const int16_t end = Selector(in);
        const int16_t kind = Selector(in);
        CurveRec spare;
        CurveRec* out = vkfuzz::OutputCurve(in, &curve, &spare, &stack, 40);
        const CurveRec before = curve;
        vkfuzz::Reset();
        int16_t status = 0;
        if (which == 0) {
            const PointRec Q{in.Real(-3.0, 3.0), in.Real(-3.0, 3.0), in.Real(-3.0, 3.0)};
            status = N_curxcp(&curve, &Q, end, kind, out, &stack, &stack);
            vkfuzz::CheckStatus(status);
        } else {
            const double x = Amount(in);
            const int16_t mode = Selector(in);
            status = N_curxcd(&curve, x, mode, end, kind, out, &stack, &stack);
            vkfuzz::CheckStatus(status, true);
        }
        if (status == 0)
            CheckShape(*out);
        if (status == 1 && out == &curve)
            CheckUnchanged(before, curve);
    } else {
        vkfuzz::FuzzSurface s(in);
        SurfaceRec surface;
        U_inisur(&surface);
        if (!s.valid || U_surcop(&s.surface, &surface, &stack) != 0)
            surface = s.surface;
        const int16_t dir = Selector(in);
        const int16_t side = Selector(in);
        const int16_t kind = Selector(in);
        SurfaceRec spare;
        SurfaceRec* out = vkfuzz::OutputSurface(in, &surface, &spare, &stack, 20, 10);
        const SurfaceRec before = surface;
        vkfuzz::Reset();
        int16_t status = 0;
        if (which == 2) {
            vkfuzz::FuzzCurve c(in);
            status = N_surxsc(&surface, &c.curve, dir, side, kind, out, &stack, &stack);
            vkfuzz::CheckStatus(status);
        } else {
            status = N_surxsd(&surface, Amount(in), dir, side, kind, out, &stack, &stack);
            vkfuzz::CheckStatus(status, true);
        }
        if (status == 0)
            CheckShape(*out);
        if (status == 1 && out == &surface)
            CheckUnchanged(before, surface);
    }
    N_enurbs(&stack);
    return 0;
}
