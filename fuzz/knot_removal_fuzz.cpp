// Knot removal on hostile curves: removal bounds for any (r, s), removal of one knot value with
// any count and tolerance, greedy removal with and without protected ends, in place and into
// empty or set-up output records of any capacity. Every call returns 0 or 1 with an error code
// on 1; a successful call leaves a record whose sizes agree.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_removal.h"
#include "nurbs/tools/knot_removal_all.h"

namespace {

double Tolerance(vkfuzz::Input& in) {
    return in.Byte() % 4 == 0 ? in.Real(-1.0, 10.0) : in.Finite(0.0, 0.1);
}

// A successful call leaves sizes that agree.
void CheckShape(const CurveRec& c, int16_t degree) {
    if (c.degree != degree || c.knots->last != c.polygon->last + degree + 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    vkfuzz::FuzzCurve c(in);
    MemStackRec stack;
    N_inurbs(&stack);
    const int16_t degree = c.curve.degree;
    const int calls = in.Int(1, 6);
    for (int call = 0; call < calls && !in.Empty(); ++call) {
        const int which = in.Byte() % 5;
        const int m = c.curve.knots->last;
        if (which == 0) {
            const int r = in.Int(-3, m + 3);
            const int s = in.Int(-2, 8);
            double bound = -1.0;
            vkfuzz::Reset();
            vkfuzz::CheckStatus(N_toocrb(&c.curve, r, s, &bound));
            std::vector<WeightedPointRec> scratch(degree >= 0 ? 2 * degree + 1 : 1);
            vkfuzz::Reset();
            vkfuzz::CheckStatus(N_toocrb0(&c.curve, r, s, &bound, scratch.data()));
        } else if (which == 1) {
            const double u = c.Parameter(in);
            const int num = in.Int(-2, 40);
            const double tol = Tolerance(in);
            CurveRec spare;
            CurveRec* out = vkfuzz::OutputCurve(in, &c.curve, &spare, &stack, 30);
            int32_t removed = -1;
            vkfuzz::Reset();
            const int16_t status = N_toocrm(&c.curve, u, num, tol, &removed, out, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0) {
                if (removed < 0 || removed > (num > 0 ? num : 0))
                    std::abort();
                CheckShape(*out, degree);
            }
        } else if (which == 2 || which == 3) {
            const double tol = Tolerance(in);
            const int16_t mode = static_cast<int16_t>(in.Int(-1, 4));
            const int count = in.Int(-2, 10);
            CurveRec spare;
            CurveRec* out = vkfuzz::OutputCurve(in, &c.curve, &spare, &stack, 30);
            vkfuzz::Reset();
            const int16_t status = which == 2 ? N_toocra(&c.curve, tol, out, &stack)
                                              : N_toocrd(&c.curve, tol, mode, count, out, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0)
                CheckShape(*out, degree);
        } else {
            double w[4] = {0, 0, 0, 0};
            N_curmwp(&c.curve, &w[0], &w[1], &w[2], &w[3]);
        }
    }
    N_enurbs(&stack);
    return 0;
}
