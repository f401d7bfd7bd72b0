// Curve evaluation, derivatives of every order, homogeneous derivatives, Frenet frames and
// curvature on hostile curve records.
#include <array>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/curve_eval.h"

// One curve is decoded and evaluated at up to 12 parameters, each passed through five routines in
// turn. Statuses are checked after every call, but values are tested for finiteness only for the
// point, the derivatives and the curvature.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    vkfuzz::FuzzCurve c(in);
    int calls = 0;
    while (!in.Empty() && calls++ < 12) {
        const double u = c.Parameter(in);
        const int16_t side = static_cast<int16_t>(in.Int(0, 3));
        const int order = in.Int(-2, 8);
        // Finite results can be demanded only from a valid curve at a finite parameter; other
        // inputs need only return a proper status.
        const bool finiteInput = c.valid && std::isfinite(u);
        PointRec point;
        std::array<PointRec, 16> ders;
        std::array<WeightedPointRec, 16> hders;
        vkfuzz::Reset();
        int16_t status = N_curevn(&c.curve, u, side, &point);
        vkfuzz::CheckStatus(status);
        if (status == 0 && finiteInput) {
            vkfuzz::CheckFinite(point.x);
            vkfuzz::CheckFinite(point.y);
            vkfuzz::CheckFinite(point.z);
        }
        vkfuzz::Reset();
        status = N_curder(&c.curve, u, side, order, ders.data());
        vkfuzz::CheckStatus(status);
        if (status == 0 && finiteInput) {
            // Order reaches 8 at most, so 9 of the 16 entries are used. A negative order gives an
            // empty loop.
            for (int k = 0; k <= order; ++k) {
                vkfuzz::CheckFinite(ders[k].x);
                vkfuzz::CheckFinite(ders[k].y);
                vkfuzz::CheckFinite(ders[k].z);
            }
        }
        vkfuzz::Reset();
        // Keeps negative orders as they are and wraps the rest into 0 to 7, so order 8 becomes 0.
        const int hk = order < 0 ? order : order % 8;
        status = N_currdr(&c.curve, u, side, hk, hders.data());
        vkfuzz::CheckStatus(status);
        PointRec t, nrm, b, centre;
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_curfre(&c.curve, u, side, &point, &t, &nrm, &b));
        double curvature = 0.0;
        vkfuzz::Reset();
        // Reuses point, t and b from the frame call as outputs, since their earlier values are no
        // longer needed.
        status = N_curcrv(&c.curve, u, side, &curvature, &point, &t,
                          static_cast<int16_t>(in.Int(0, 2)), &centre, &b);
        vkfuzz::CheckStatus(status);
        if (status == 0 && finiteInput) vkfuzz::CheckFinite(curvature);
    }
    return 0;
}
