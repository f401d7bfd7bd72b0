// Point inversion and global closest points on hostile curves (with and without a cache, with
// and without a distance limit), and point inversion on hostile surfaces.
#include "fuzz/fuzz_records.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/tools/closest_point_curve.h"
#include "nurbs/tools/closest_point_surface.h"

namespace {

// Only x is drawn with Real, which can give NaN or infinity, so testing x alone tells a caller
// whether the point is finite.
PointRec Query(vkfuzz::Input& in) {
    return {in.Real(-15.0, 15.0), in.Finite(-15.0, 15.0), in.Finite(-15.0, 15.0)};
}

}  // namespace

// The first byte picks curve or surface, and both tolerances are fixed for the whole input. One
// record is then decoded and queried repeatedly, at most six times for a curve and four for a
// surface, until the bytes run out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    const int which = in.Byte() % 2;
    const double eps1 = in.Byte() % 8 == 0 ? in.Real(-1e-3, 1e-2) : 1e-8;
    const double eps2 = in.Byte() % 8 == 0 ? in.Real(-1e-3, 1e-2) : 1e-4;
    if (which == 0) {
        vkfuzz::FuzzCurve c(in);
        MemStackRec stack;
        N_inurbs(&stack);
        ClosestPointCacheRec cache;
        // Initialised once, outside the loop, so that later queries on the same curve meet
        // whatever state the earlier ones left in the cache.
        U_inigcp(&cache);
        const bool useCache = in.Byte() % 2 == 0;
        int calls = 0;
        while (!in.Empty() && calls++ < 6) {
            const PointRec P = Query(in);
            const double u0 = c.Parameter(in);
            double u = -99.0;
            PointRec C = {0, 0, 0};
            vkfuzz::Reset();
            vkfuzz::CheckStatus(N_gprpin(&c.curve, &P, u0, eps1, eps2, &u, &C));
            // Starts at -1 so that a successful search which never sets the flag is caught by the
            // 0-or-1 test.
            int16_t found = -1;
            const double dmax = in.Byte() % 4 == 0 ? in.Finite(0.0, 5.0) : -1.0;
            vkfuzz::Reset();
            const int16_t status = N_gprgcp(&c.curve, &P, dmax, eps1, eps2,
                                            useCache ? &cache : nullptr, &u, &C, &found, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0 && found != 0 && found != 1) std::abort();
            // The outputs need to be finite only when a point was found on a valid curve for a
            // finite query; with found at 0, u and C go unchecked.
            if (status == 0 && found == 1 && c.valid && std::isfinite(P.x)) {
                vkfuzz::CheckFinite(u);
                vkfuzz::CheckFinitePoint(C);
            }
        }
        // The stack is ended after the last query because every global search in the loop is
        // handed the same one.
        N_enurbs(&stack);
    } else {
        vkfuzz::FuzzSurface s(in);
        int calls = 0;
        while (!in.Empty() && calls++ < 4) {
            const PointRec P = Query(in);
            const double u0 = s.U(in);
            const double v0 = s.V(in);
            double u = -99.0;
            double v = -99.0;
            PointRec S = {0, 0, 0};
            vkfuzz::Reset();
            vkfuzz::CheckStatus(N_gprsin(&s.surface, &P, u0, v0, eps1, eps2, &u, &v, &S));
            vkfuzz::DerivativeTable table;
            vkfuzz::Reset();
            vkfuzz::CheckStatus(
                N_gprsin1(&s.surface, &P, u0, v0, eps1, eps2, &u, &v, &S, table.rows));
        }
        N_surder_free();
    }
    return 0;
}
