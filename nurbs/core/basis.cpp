// Knot span search, multiplicities, span counts and the non-zero basis functions.
#include "nurbs/core/basis.h"

#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/span_basis_internal.h"
#include "nurbs/core/tolerances.h"

namespace {

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

bool validSide(int16_t side) {
    return side == SPAN_RIGHT || side == SPAN_LEFT;
}

// Knots a span search narrows to by bisection before counting the rest; counting without
// branches is cheaper than the last few unpredictable bisection steps.
constexpr int32_t kCountedKnots = 8;

using vk::nurbs::KnotBefore;

// The span between low and high, given that U[low] lies before u and U[high] does not.
template <bool Left>
int32_t bisectSpan(const double* U, int32_t low, int32_t high, double u) {
    while (high - low > kCountedKnots) {
        const int32_t mid = low + (high - low) / 2;
        if (KnotBefore<Left>(U[mid], u)) {
            low = mid;
        } else {
            high = mid;
        }
    }
    int32_t count = 0;
    for (int32_t i = low + 1; i < high; ++i) {
        count += KnotBefore<Left>(U[i], u) ? 1 : 0;
    }
    return low + count;
}

// Knots counted around a guess that missed.
constexpr int32_t kWindow = 8;

// A guess that missed is usually off by a few spans: count the knots before u in a window around
// it (no branches to mispredict), and bisect only when the span lies outside the window. U[first]
// lies before u and U[last + 1] does not.
template <bool Left>
int32_t spanNearGuess(const double* U, int32_t first, int32_t last, int32_t i, double u) {
    if (last + 1 - first > kWindow) {
        int32_t low = i - kWindow / 2 + 1;
        low = low < first ? first : (low > last + 1 - kWindow ? last + 1 - kWindow : low);
        const int32_t high = low + kWindow;
        const bool lowBefore = KnotBefore<Left>(U[low], u);
        const bool highBefore = KnotBefore<Left>(U[high], u);
        if (lowBefore && !highBefore) {
            int32_t count = 0;
            for (int32_t k = 1; k < kWindow; ++k) {
                count += KnotBefore<Left>(U[low + k], u) ? 1 : 0;
            }
            return low + count;
        }
        return lowBefore ? bisectSpan<Left>(U, high, last + 1, u)
                         : bisectSpan<Left>(U, first, low, u);
    }
    return bisectSpan<Left>(U, first, last + 1, u);
}

}  // namespace

namespace vk::nurbs {

int32_t SpanNearGuess(const double* U, int32_t first, int32_t last, int32_t guess, double u,
                      int16_t side) {
    return side == SPAN_LEFT ? spanNearGuess<true>(U, first, last, guess, u)
                             : spanNearGuess<false>(U, first, last, guess, u);
}

}  // namespace vk::nurbs

extern "C" int16_t N_kntfsp(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                            int32_t* span) {
    if (!vk::nurbs::KnotsHaveSpans(knots, p)) {
        return Fail(ERR_INPUT, "N_KNTFSP");
    }
    if (E_parval(knots, u, "N_KNTFSP") != kSuccess) {
        return kFailure;
    }
    if (!validSide(side)) {
        return Fail(ERR_OPTION, "N_KNTFSP");
    }
    *span = vk::nurbs::FindSpan(knots->knots, knots->last, p, u, side);
    return kSuccess;
}

extern "C" int16_t N_kntfsm(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                            int32_t* span, int32_t* multiplicity) {
    int32_t found = 0;
    if (N_kntfsp(knots, p, u, side, &found) != kSuccess) {
        return kFailure;
    }
    const double* U = knots->knots;
    const int32_t m = knots->last;
    int32_t count = 0;
    if (side == SPAN_RIGHT) {
        if (u == U[m - p]) {
            count = p + 1;
        } else {
            for (int32_t i = found; i >= 0 && U[i] == u; --i) {
                ++count;
            }
        }
    } else {
        if (u == U[p]) {
            count = p + 1;
        } else {
            for (int32_t i = found + 1; i <= m && U[i] == u; ++i) {
                ++count;
            }
        }
    }
    *span = found;
    *multiplicity = count;
    return kSuccess;
}

extern "C" void N_kntnsp(const KnotVectorRec* knots, int16_t p, int32_t* count) {
    int32_t spans = 0;
    if (knots != nullptr && knots->knots != nullptr && knots->last >= 0 && p >= 0) {
        const double* U = knots->knots;
        for (int32_t i = p; i <= knots->last - p - 1; ++i) {
            if (U[i] != U[i + 1]) {
                ++spans;
            }
        }
    }
    *count = spans;
}

extern "C" int16_t N_kntalb(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                            double* basis, int32_t* span) {
    using vk::nurbs::SpanBasisOfDegree;
    if (p > vk::nurbs::kMaxBasisDegree) {
        return Fail(ERR_DEGREE, "N_KNTALB");
    }
    return vk::nurbs::WithFixedDegree(p, [&](auto degree) {
        return SpanBasisOfDegree<decltype(degree)::value>(knots, p, u, side, basis, span);
    });
}
