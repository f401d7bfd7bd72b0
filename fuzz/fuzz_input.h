// Decoding of fuzzer bytes into bounded sizes, selectors and doubles (special values included),
// and the checks every target shares on the routine library's status and error record.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"

namespace vkfuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }

    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    // An integer in [lo, hi].
    int Int(int lo, int hi) {
        const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
        uint32_t raw = Byte();
        raw = (raw << 8) | Byte();
        return lo + static_cast<int>(raw % span);
    }

    // A double drawn mostly from [lo, hi], sometimes a special value (NaN, infinities, huge,
    // tiny, the markers of the routine library, exact copies of small integers).
    double Real(double lo, double hi) {
        const uint8_t kind = Byte();
        switch (kind % 32) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return -std::numeric_limits<double>::infinity();
            case 3: return std::numeric_limits<double>::max();
            case 4: return -std::numeric_limits<double>::max();
            case 5: return std::numeric_limits<double>::denorm_min();
            case 6: return 0.0;
            case 7: return static_cast<double>(Int(-4, 4));
            default: break;
        }
        uint32_t raw = 0;
        for (int i = 0; i < 4; ++i) {
            raw = (raw << 8) | Byte();
        }
        return lo + (hi - lo) * (static_cast<double>(raw) / 4294967295.0);
    }

    // A double in [lo, hi] with no special values.
    double Finite(double lo, double hi) {
        uint32_t raw = 0;
        for (int i = 0; i < 4; ++i) {
            raw = (raw << 8) | Byte();
        }
        return lo + (hi - lo) * (static_cast<double>(raw) / 4294967295.0);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Every routine returns 0 or 1; on 1 an error code of the library's list was recorded under an
// upper-case routine name. Aborts (a finding) otherwise.
inline void CheckStatus(int status, bool mayFailSilently = false) {
    if (status != 0 && status != 1) {
        std::abort();
    }
    if (status == 1 && !mayFailSilently) {
        static const std::set<int> codes = {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 20};
        if (!codes.count(vk::nurbs::LastErrorCode())) {
            std::abort();
        }
        const char* name = vk::nurbs::LastErrorName();
        if (name == nullptr || name[0] == '\0' || name[0] == ' ') {
            std::abort();
        }
        for (const char* c = name; *c; ++c) {
            if (*c >= 'a' && *c <= 'z') {
                std::abort();
            }
        }
    }
}

// Clears the error record before a call, so that a failure without a new record shows.
inline void Reset() { E_clrerr(); }

inline void CheckFinite(double v) {
    if (!std::isfinite(v)) {
        std::abort();
    }
}

}  // namespace vkfuzz

// What the targets of the geometry model share: a failed check, doubles of a step and a near test.
#include <cstdio>

namespace vkfuzz {

// A broken promise: reports the target's line and aborts, which libFuzzer records as a finding.
[[noreturn]] inline void CheckFailed(int line) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

// Doubles of a step: hostile (specials included) or finite in [-10, 10].
struct Reals {
    Input& in;
    bool hostile;
    double operator()() { return hostile ? in.Real(-10, 10) : in.Finite(-10, 10); }
};

inline bool Near(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}

}  // namespace vkfuzz

#define VKFUZZ_EXPECT(condition) ((condition) ? (void)0 : vkfuzz::CheckFailed(__LINE__))
