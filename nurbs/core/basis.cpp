// Knot span search, multiplicities, span counts and the non-zero basis functions.
#include "nurbs/core/basis.h"

#include <array>

#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/tolerances.h"

namespace {

constexpr int16_t kSuccess = 0;
constexpr int16_t kFailure = 1;

// A knot array to read, and a degree that leaves at least one span: spans run from p to m-p-1,
// so the last index m must reach 2p+1.
bool hasSpans(const KnotVectorRec* knots, int p) {
    return knots != nullptr && knots->knots != nullptr && knots->last >= 0 && p >= 0 &&
           knots->last >= 2 * p + 1;
}

bool validSide(int16_t side) {
    return side == SPAN_RIGHT || side == SPAN_LEFT;
}

// Bisection within [U[p], U[m-p]] for a valid side. Parameters outside that interval (possible
// only on a knot vector that is not clamped) get the first or last span, which also keeps the
// search finite on any knot vector.
int32_t spanOf(const double* U, int32_t m, int32_t p, double u, int16_t side) {
    const int32_t first = p;
    const int32_t last = m - p - 1;
    int32_t low = first;
    int32_t high = m - p;
    if (side == SPAN_RIGHT) {
        if (u >= U[high]) {
            return last;
        }
        if (u < U[low]) {
            return first;
        }
        // U[low] <= u < U[high]
        while (high - low > 1) {
            const int32_t mid = (low + high) / 2;
            if (u < U[mid]) {
                high = mid;
            } else {
                low = mid;
            }
        }
        return low;
    }
    if (u <= U[low]) {
        return first;
    }
    if (u > U[high]) {
        return last;
    }
    // U[low] < u <= U[high]
    while (high - low > 1) {
        const int32_t mid = (low + high) / 2;
        if (U[mid] < u) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

int16_t fail(int32_t code, const char* name) {
    E_seterr(code, name);
    return kFailure;
}

}  // namespace

extern "C" int16_t N_kntfsp(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                            int32_t* span) {
    if (!hasSpans(knots, p)) {
        return fail(ERR_INPUT, "N_KNTFSP");
    }
    if (E_parval(knots, u, "N_KNTFSP") != kSuccess) {
        return kFailure;
    }
    if (!validSide(side)) {
        return fail(ERR_OPTION, "N_KNTFSP");
    }
    *span = spanOf(knots->knots, knots->last, p, u, side);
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
    using vk::nurbs::kMaxBasisDegree;
    if (p > kMaxBasisDegree) {
        return fail(ERR_DEGREE, "N_KNTALB");
    }
    if (!hasSpans(knots, p)) {
        return fail(ERR_INPUT, "N_KNTALB");
    }
    if (E_parval(knots, u, "N_KNTALB") != kSuccess) {
        return kFailure;
    }
    const double* U = knots->knots;
    const int32_t m = knots->last;
    // The domain's ends are settled before the side is looked at.
    if (u == U[p] || u == U[m - p]) {
        const bool atStart = (u == U[p]);
        for (int j = 0; j <= p; ++j) {
            basis[j] = 0.0;
        }
        basis[atStart ? 0 : p] = 1.0;
        *span = atStart ? p : m - p - 1;
        return kSuccess;
    }
    if (!validSide(side)) {
        // The span search reports a bad side.
        return fail(ERR_OPTION, "N_KNTFSP");
    }
    const int32_t s = spanOf(U, m, p, u, side);
    // Only a knot vector that is not clamped can leave a parameter in a span of zero length (the
    // parameter then lies outside the domain); the scheme would divide by zero there.
    if (p > 0 && !(U[s] < U[s + 1])) {
        return fail(ERR_INPUT, "N_KNTALB");
    }

    // Triangular scheme of Cox and de Boor, in place in the caller's array.
    std::array<double, kMaxBasisDegree + 1> left;
    std::array<double, kMaxBasisDegree + 1> right;
    basis[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[s + 1 - j];
        right[j] = U[s + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double t = basis[r] / (right[r + 1] + left[j - r]);
            basis[r] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        basis[j] = saved;
    }
    *span = s;
    return kSuccess;
}
