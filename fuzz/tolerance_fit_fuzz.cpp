// Fitting within a tolerance, data reduction and approximation of curves on hostile input: point
// sets that coincide, lie on a line, carry NaN or infinite coordinates or huge ones, loops closed
// or nearly so, degrees, counts, tolerances, modes and tangents out of range, output records empty
// or of any capacity; data reduction of arbitrary curves with arbitrary data parameters and errors;
// approximation of arbitrary curves with any tolerance, degree, method and end flag. Every call
// returns 0 or 1 with an error code on 1; a successful fit leaves a record whose sizes agree, of
// the degree asked for, with finite control points when the points were tame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/construct/data_reduction.h"
#include "nurbs/construct/rational_approximation.h"
#include "nurbs/construct/tolerance_fit.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_length.h"
#include "nurbs/tools/segments.h"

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

// The samples the approximation would take at tol and degree p, estimated as it does; a negative
// value when the curve cannot be decomposed. Keeps the fuzzer's allocations in bounds: counts
// beyond the records' range are the routine's own refusal, counts inside it but beyond memory
// are not what is fuzzed here. The greedy knot removal that follows the fit costs about the
// square of the sample count: some 8600 samples of degree 5 took over ten seconds under the
// sanitizers, a timeout that is cost, not a loop, so the cap stays well below that.
double SampleEstimate(CurveRec* curve, double tol, int p, MemStackRec* stack) {
    CurveRec** pieces = nullptr;
    int32_t last = -1;
    if (!(tol > 0.0) || p < 1 || N_toocdc(curve, &pieces, &last, stack) != 0) {
        return -1.0;
    }
    const double density = std::pow(1.0 / tol, p == 1 ? 0.5 : 0.34);
    const IntervalRec unit{0.0, 1.0};
    double sum = 0.0;
    for (int32_t j = 0; j <= last; ++j) {
        U_curkts(pieces[j], &unit);
        double bound = 0.0;
        if (N_curbsd(pieces[j], &bound) != 0) {
            return -1.0;
        }
        sum += std::ceil(std::max(static_cast<double>(p), std::sqrt(bound / 8.0)) * density);
    }
    return std::isnan(sum) ? 1e300 : sum;
}

// Approximation of any curve: a successful call leaves a non-rational record whose sizes agree,
// of the degree asked for.
void ApproximateCurve(vkfuzz::Input& in, MemStackRec* stack) {
    vkfuzz::FuzzCurve c(in);
    const double tol = in.Byte() % 4 == 0 ? in.Real(-1.0, 1.0) : in.Finite(1e-4, 1.0);
    const int16_t p = static_cast<int16_t>(in.Int(-1, 7));
    const int32_t method = in.Int(0, 5);
    const int16_t endFlag = static_cast<int16_t>(in.Int(0, 2));
    const double estimate = SampleEstimate(&c.curve, tol, p, stack);
    if (estimate > 4e3 && estimate < 4e9) {
        return;
    }
    E_clrerr();
    CurveRec out;
    U_inicur(&out);
    const int16_t status = N_appgca(&c.curve, tol, p, method, endFlag, &out, stack);
    // The length of the end derivatives gives up without a code on a segment it cannot halve
    // finely enough (NaN points), and so does the decomposition on a knot vector that is not
    // valid; both failures pass through as they are.
    const bool measured = endFlag == FIT_WITH_END_DERIVATIVES && method != FIT_CURVE_PARAMETERS;
    vkfuzz::CheckStatus(status, !c.valid || measured);
    if (status == 0) {
        VKFUZZ_EXPECT(out.degree == p && out.knots->last == out.polygon->last + p + 1);
        VKFUZZ_EXPECT(out.polygon->points[0].w == NONRATIONAL_MARK);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    N_inurbs(&stack);
    const int which = in.Byte() % 4;
    if (which == 3) {
        ApproximateCurve(in, &stack);
    } else if (which == 2) {
        ReduceCurve(in);
    } else {
        FitPoints(in, &stack);
    }
    N_enurbs(&stack);
    return 0;
}
