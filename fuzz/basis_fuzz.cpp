// Span search, multiplicities and non-zero basis functions on hostile knot vectors: unsorted,
// repeated, non-clamped, NaN and infinite knots, degrees and sides out of range.
#include <array>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "nurbs/core/basis.h"

// Decodes one knot vector and degree from the input bytes, then queries that same record up to 16
// times with fresh parameters and sides. Each pass runs span search, multiplicity and basis
// evaluation in turn, with a Reset before each so that CheckStatus judges that call alone. The
// span, multiplicity and basis values are examined only after a call that returned 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    const int last = in.Int(-2, 40);
    const int16_t p = static_cast<int16_t>(in.Int(-2, 34));
    const bool sorted = in.Byte() % 4 != 0;
    const bool specials = in.Byte() % 4 == 0;
    std::vector<double> knots(static_cast<size_t>(last < 0 ? 1 : last + 1), 0.0);
    double running = 0.0;
    for (double& k : knots) {
        if (sorted) {
            // Non-decreasing, with repeats.
            running += in.Byte() % 3 == 0 ? 0.0 : in.Finite(0.0, 2.0);
            k = running;
        } else {
            k = specials ? in.Real(-5.0, 5.0) : in.Finite(-5.0, 5.0);
        }
    }
    KnotVectorRec vector = {last, knots.data()};
    std::array<double, 64> basis;
    int calls = 0;
    while (!in.Empty() && calls++ < 16) {
        const double u = specials ? in.Real(-1.0, running + 1.0) : in.Finite(-1.0, running + 1.0);
        const int16_t side = static_cast<int16_t>(in.Int(0, 3));
        // -7 lies outside the accepted ranges, so a first call that returns 0 without writing its
        // result aborts below.
        int32_t span = -7;
        int32_t mult = -7;
        vkfuzz::Reset();
        int16_t status = N_kntfsp(&vector, p, u, side, &span);
        vkfuzz::CheckStatus(status);
        if (status == 0 && (span < 0 || span > last)) {
            std::abort();
        }
        vkfuzz::Reset();
        status = N_kntfsm(&vector, p, u, side, &span, &mult);
        vkfuzz::CheckStatus(status);
        if (status == 0 && (mult < 0 || mult > last + 1)) {
            std::abort();
        }
        vkfuzz::Reset();
        status = N_kntalb(&vector, p, u, side, basis.data(), &span);
        vkfuzz::CheckStatus(status);
        // The order of the tests matters: p >= 0 and last >= 2 * p + 1 keep both knot indices in
        // range before they are read. With p = 3 and last = 7 the domain runs from knots[3] to
        // knots[4].
        if (status == 0 && sorted && std::isfinite(u) && p >= 0 && last >= 2 * p + 1 &&
            knots[p] <= u && u <= knots[last - p]) {
            // Inside the domain of sorted knots the functions are a partition of unity.
            double sum = 0.0;
            for (int j = 0; j <= p; ++j) {
                vkfuzz::CheckFinite(basis[j]);
                sum += basis[j];
            }
            // A NaN sum would pass this comparison, so the finiteness check on each value has to
            // come first.
            if (std::fabs(sum - 1.0) > 1e-9) {
                std::abort();
            }
        }
        int32_t count = -1;
        N_kntnsp(&vector, p, &count);
        N_kntnsp(nullptr, p, &count);
    }
    return 0;
}
