// Fitting within a tolerance and data reduction on hostile input: point sets that coincide, lie
// on a line, carry NaN or infinite coordinates or huge ones, loops closed or nearly so, degrees,
// counts, tolerances, modes and tangents out of range, output records empty or of any capacity;
// and data reduction of arbitrary curves with arbitrary data parameters and errors. Every call
// returns 0 or 1 with an error code on 1; a successful fit leaves a record whose sizes agree, of
// the degree asked for, with finite control points when the points were tame.
#include <cmath>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/construct/data_reduction.h"
#include "nurbs/construct/tolerance_fit.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

bool Modest(double x) {
    return std::fabs(x) <= 1e3;
}

// Points of one of several hostile shapes; *tame says whether every coordinate is a finite
// number of modest size.
std::vector<PointRec> Points(vkfuzz::Input& in, int count, bool* tame) {
    std::vector<PointRec> points(static_cast<size_t>(count > 0 ? count : 1));
    const int shape = in.Byte() % 6;
    *tame = shape < 4;
    const PointRec base{in.Finite(-10, 10), in.Finite(-10, 10), in.Finite(-10, 10)};
    const PointRec step{in.Finite(-1, 1), in.Finite(-1, 1), in.Finite(-1, 1)};
    for (size_t j = 0; j < points.size(); ++j) {
        PointRec& q = points[j];
        switch (shape) {
            case 0:  // coincident, sometimes all but a few
                q = in.Byte() % 8 == 0 ? PointRec{in.Finite(-10, 10), 0.0, 0.0} : base;
                break;
            case 1: {  // collinear, steps of any size including none
                const double s = in.Finite(0, 2) * static_cast<double>(j);
                q = PointRec{base.x + s * step.x, base.y + s * step.y, base.z + s * step.z};
                break;
            }
            case 2:
            case 3:  // scattered, sometimes repeating the previous point
                q = j > 0 && in.Byte() % 6 == 0
                        ? points[j - 1]
                        : PointRec{in.Finite(-10, 10), in.Finite(-10, 10), in.Finite(-10, 10)};
                break;
            case 4:  // huge
                q = PointRec{in.Finite(-1e300, 1e300), in.Finite(-1e300, 1e300),
                             in.Finite(-1e300, 1e300)};
                break;
            default:  // special values among the others
                q = PointRec{in.Real(-10, 10), in.Real(-10, 10), in.Real(-10, 10)};
                break;
        }
    }
    // Loops: the last point on the first, or within a hair of it.
    const int close = in.Byte() % 4;
    if (count > 0 && close == 1) {
        points.back() = points.front();
    } else if (count > 0 && close == 2) {
        points.back() = PointRec{points.front().x + 5e-8, points.front().y, points.front().z};
    }
    return points;
}

// An output record: empty, or set up with some capacity (possibly too small).
void Output(vkfuzz::Input& in, int n, int p, CurveRec* out, MemStackRec* stack) {
    U_inicur(out);
    if (in.Byte() % 3 == 0) {
        const int last = n + in.Int(-2, 4);
        const int16_t degree = static_cast<int16_t>(p > 0 ? p : 1);
        if (last < 0 ||
            U_getcur(out, last, degree, last + degree + 1 + in.Int(-1, 4), stack) != 0) {
            U_inicur(out);
        }
    }
}

void CheckFit(int16_t status, const CurveRec& out, int16_t p, bool tame) {
    vkfuzz::CheckStatus(status);
    if (status != 0) {
        return;
    }
    VKFUZZ_EXPECT(out.degree == p && out.knots->last == out.polygon->last + p + 1);
    if (tame) {
        for (int32_t j = 0; j <= out.polygon->last; ++j) {
            const WeightedPointRec& q = out.polygon->points[j];
            VKFUZZ_EXPECT(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
        }
    }
}

void FitPoints(vkfuzz::Input& in, MemStackRec* stack) {
    const int n = in.Int(-2, 40);
    bool tame = false;
    const std::vector<PointRec> Q = Points(in, n + 1, &tame);
    const int16_t p0 = static_cast<int16_t>(in.Int(-1, 6));
    const int16_t p = static_cast<int16_t>(in.Int(-1, 8));
    const double E = in.Byte() % 4 == 0 ? in.Real(-1.0, 1.0) : in.Finite(0.0, 0.1);
    const int16_t knotMode = static_cast<int16_t>(in.Int(0, 3));
    CurveRec out;
    Output(in, n, p, &out, stack);
    if (in.Byte() % 2 == 0) {
        const int16_t closed = static_cast<int16_t>(in.Int(-1, 2));
        vkfuzz::Reset();
        CheckFit(N_fitcae(Q.data(), n, closed, p0, p, E, knotMode, &out, stack), out, p, tame);
        return;
    }
    const int16_t endMode = static_cast<int16_t>(in.Int(-1, 4));
    PointRec T[2];
    const PointRec* given[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        if (in.Byte() % 2 == 0) {
            T[k] = in.Byte() % 4 == 0 ? PointRec{0.0, 0.0, 0.0}
                                      : PointRec{in.Real(-5, 5), in.Real(-5, 5), in.Real(-5, 5)};
            given[k] = &T[k];
            tame = tame && Modest(T[k].x) && Modest(T[k].y) && Modest(T[k].z);
        }
    }
    const int16_t flag = static_cast<int16_t>(in.Int(0, 2));
    vkfuzz::Reset();
    CheckFit(
        N_fitcet(Q.data(), n, endMode, given[0], given[1], flag, p0, p, E, knotMode, &out, stack),
        out, p, tame);
}

// Data reduction of any curve: a successful call leaves sizes that agree.
void ReduceCurve(vkfuzz::Input& in) {
    vkfuzz::FuzzCurve c(in);
    const int r = in.Int(-2, 40);
    std::vector<double> t(static_cast<size_t>(r >= 0 ? r + 1 : 1));
    std::vector<double> e(t.size());
    const bool sorted = in.Byte() % 2 == 0;
    for (size_t l = 0; l < t.size(); ++l) {
        t[l] = sorted ? c.start + (c.end - c.start) * static_cast<double>(l) /
                                      static_cast<double>(t.size())
                      : c.Parameter(in);
        e[l] = in.Byte() % 4 == 0 ? in.Real(-1.0, 1.0) : 0.0;
    }
    const double E = in.Byte() % 4 == 0 ? in.Real(-1.0, 10.0) : in.Finite(0.0, 0.1);
    const int16_t degree = c.curve.degree;
    vkfuzz::Reset();
    int16_t status = 0;
    if (in.Byte() % 2 == 0) {
        status = N_fitcra(&c.curve, t.data(), e.data(), r, E);
    } else {
        const int16_t mode = static_cast<int16_t>(in.Int(-1, 4));
        const int32_t count = in.Byte() % 8 == 0 ? 2147483647 : in.Int(-2, 10);
        status = N_fitcrd(&c.curve, t.data(), e.data(), r, E, mode, count);
    }
    vkfuzz::CheckStatus(status);
    VKFUZZ_EXPECT(status != 0 || (c.curve.degree == degree &&
                                  c.curve.knots->last == c.curve.polygon->last + degree + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    N_inurbs(&stack);
    const int which = in.Byte() % 3;
    if (which == 2) {
        ReduceCurve(in);
    } else {
        FitPoints(in, &stack);
    }
    N_enurbs(&stack);
    return 0;
}
