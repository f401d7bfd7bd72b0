// The floating-operation guard with its switch, and the swaps.
#include "nurbs/core/float_guard.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// Process-wide guard switch: above 0 the guard is off. Set only by callers (M_NoErrChk).
int32_t g_guardSwitch = 0;

// Zero counts as negative, so that a + b with both operands 0 is treated like two negatives.
int signOf(double x) {
    return x > 0.0 ? 1 : -1;
}

int answer(bool unsafe) {
    return unsafe ? FOP_UNSAFE : FOP_SAFE;
}

// Magnitudes within [2^-500, 2^500]: their logarithms differ by less than 694, far inside
// log(DBL_MAX) ~ 709.8 and -log(DBL_MIN) ~ 708.4, so products and quotients of two of them are
// safe and the logarithms need not be taken. NaN is not moderate and takes the full test.
inline bool moderate(double x) {
    const double m = std::fabs(x);
    return m >= 0x1p-500 && m <= 0x1p500;
}

}  // namespace

extern "C" void M_NoErrChk(int32_t value) {
    g_guardSwitch = value;
}

extern "C" int M_chkfop(double a, double b, int16_t op) {
    if (g_guardSwitch > 0) {
        return FOP_SAFE;
    }
    // Logarithms keep the overflow tests of products and quotients themselves from overflowing.
    static const double logMax = std::log(DBL_MAX);
    static const double logMin = std::log(DBL_MIN);
    switch (op) {
        case FOP_ADD:
            if (signOf(a) != signOf(b)) {
                return FOP_SAFE;
            }
            return answer(std::fabs(b) >= DBL_MAX - std::fabs(a));
        case FOP_SUBTRACT:
            if (signOf(a) * signOf(b) > 0) {
                return FOP_SAFE;
            }
            return answer(std::fabs(b) >= DBL_MAX - std::fabs(a));
        case FOP_MULTIPLY: {
            if (a == 0.0 || b == 0.0 || (moderate(a) && moderate(b))) {
                return FOP_SAFE;
            }
            const double g = std::log(std::fabs(a)) + std::log(std::fabs(b));
            return answer(g >= logMax || g <= logMin);
        }
        case FOP_DIVIDE: {
            if (b == 0.0) {
                return FOP_UNSAFE;
            }
            if (a == 0.0 || (moderate(a) && moderate(b))) {
                return FOP_SAFE;
            }
            const double la = std::log(std::fabs(a));
            const double lb = std::log(std::fabs(b));
            return answer(la >= logMax + lb || logMin + lb >= la);
        }
        default:
            return FOP_UNSAFE;
    }
}

extern "C" void M_cpswap(WeightedPointRec* p, WeightedPointRec* q) {
    std::swap(*p, *q);
}

extern "C" void M_inswap(int32_t* p, int32_t* q) {
    std::swap(*p, *q);
}

extern "C" void M_reswap(double* p, double* q) {
    std::swap(*p, *q);
}
