// Surface points, partial derivatives (both table modes, all orders, Euclidean and homogeneous)
// and unit normals on hostile surface records; the kept scratch table is grown and released.
#include "fuzz/fuzz_records.h"
#include "nurbs/core/surface_eval.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    vkfuzz::FuzzSurface s(in);
    int calls = 0;
    // Up to eight rounds run on one surface, all evaluators of a round sharing the same
    // parameters, so later rounds meet whatever scratch table earlier ones left.
    while (!in.Empty() && calls++ < 8) {
        const double u = s.U(in);
        const double v = s.V(in);
        const int16_t su = static_cast<int16_t>(in.Int(0, 3));
        const int16_t sv = static_cast<int16_t>(in.Int(0, 3));
        const int16_t mode = static_cast<int16_t>(in.Int(0, 2));
        const int du = in.Int(-1, 6);
        const int dv = in.Int(-1, 6);
        // A finite result can be demanded only when the record is valid and both parameters are
        // finite; otherwise just the status is checked.
        const bool finiteInput = s.valid && std::isfinite(u) && std::isfinite(v);
        PointRec point;
        vkfuzz::Reset();
        int16_t status = N_surevn(&s.surface, u, v, su, sv, &point);
        vkfuzz::CheckStatus(status);
        if (status == 0 && finiteInput) vkfuzz::CheckFinitePoint(point);

        vkfuzz::DerivativeTable table;
        vkfuzz::Reset();
        status = N_surder(&s.surface, u, v, su, sv, mode, du, dv, table.rows);
        vkfuzz::CheckStatus(status);
        // Only the zero-order entry is tested for being finite, since the orders and the mode vary
        // from round to round.
        if (status == 0 && finiteInput) vkfuzz::CheckFinitePoint(table.rows[0][0]);
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_surder1(&s.surface, u, v, su, sv, mode, du, dv, table.rows));

        WeightedPointRec hcells[6][6];
        WeightedPointRec* hrows[6];
        for (int i = 0; i < 6; ++i) hrows[i] = hcells[i];
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_surrdr(&s.surface, u, v, su, sv, mode, du, dv, hrows));

        PointRec tu, tv, normal;
        vkfuzz::Reset();
        status = N_surnor(&s.surface, u, v, su, sv, &point, &tu, &tv, &normal);
        vkfuzz::CheckStatus(status);
        if (status == 0 && finiteInput) {
            vkfuzz::CheckFinitePoint(normal);
            const double len = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
            // len is the squared length, so 1e-6 here allows about 5e-7 on the length itself: a
            // normal of length 1.000001 gives 1.000002 and aborts.
            if (std::fabs(len - 1.0) > 1e-6) std::abort();
        }
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_surnor1(&s.surface, u, v, su, sv, &point, &tu, &tv, &normal,
                                      table.rows));
        // Releasing in about one round of four makes the next round start without the kept table,
        // while the other rounds reuse it with different orders.
        if (in.Byte() % 4 == 0) N_surder_free();
    }
    // Keeps the table from carrying over into the next input, which runs in the same process.
    N_surder_free();
    return 0;
}
