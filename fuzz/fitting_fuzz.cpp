// Fitting on hostile data: point sets that are coincident, collinear, partly repeated, huge or hold
// special values; parameters unsorted or outside the knots; degrees, counts, selectors and knot
// lengths in and out of range; output records too small. Every routine must answer with a status
// and a recorded error, never overrun, and give results of the sizes it promises.
#include <cmath>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation.h"
#include "nurbs/construct/interpolation_derivatives.h"
#include "nurbs/construct/least_squares.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

// Drives the curve fitting routines with points, weights, parameters and knots decoded from the
// fuzzer's bytes. One data set is built per input; up to eight rounds then draw sizes and
// selectors, compute parameters from the points, and hand everything to one chosen routine or
// group of knot builders. Rounds share the points, the derivatives and one memory stack, while
// knots, parameters and the output record are fresh each time. Statuses go through the shared
// check, and a successful curve is also compared with the sizes it should have. The error record
// is cleared before the calls under test, so an old error cannot excuse a silent failure.
constexpr int kMaxPoints = 48;
// Room beyond the data for what a knot builder may write: degree and end conditions.
constexpr int kKnotRoom = 64;

// The caller passes the previous point as base, so a shape grows from point to point: mode 0
// repeats the seed point throughout, and mode 1 keeps moving along the direction (1, 2, -1).
PointRec HostilePoint(vkfuzz::Input& in, int mode, int i, const PointRec& base) {
    switch (mode) {
        case 0:  // coincident
            return base;
        case 1: {  // collinear, sometimes stepping back
            // The index outweighs the random part from i = 2 on. A draw of -2 gives s = -1 at i =
            // 1, a step back, but s = 1 at i = 3.
            const double s = in.Finite(-2.0, 2.0) + i;
            return PointRec{base.x + s, base.y + 2.0 * s, base.z - s};
        }
        case 2:  // huge
            // Coordinates near 1e300 are finite, but their squares overflow to infinity, so chord
            // lengths computed naively do too.
            return PointRec{in.Finite(-1.0, 1.0) * 1e300, in.Finite(-1.0, 1.0) * 1e300,
                            in.Finite(-1.0, 1.0) * 1e300};
        case 3:  // special values mixed in
            return PointRec{in.Real(-5.0, 5.0), in.Real(-5.0, 5.0), in.Real(-5.0, 5.0)};
        case 4:  // repeats of the previous point now and then
            // Non-repeated points take z from the index, so two of them differ even when x and y
            // agree.
            return in.Byte() % 3 == 0
                       ? base
                       : PointRec{in.Finite(-5, 5), in.Finite(-5, 5), static_cast<double>(i)};
        default:
            return PointRec{in.Finite(-5.0, 5.0), in.Finite(-5.0, 5.0), in.Finite(-5.0, 5.0)};
    }
}

// Knot vector record over storage of the given capacity; last index as asked.
struct Knots {
    std::vector<double> storage;
    KnotVectorRec record{};
    // At least one element is allocated, so data() has real storage behind it even for a zero or
    // negative capacity. The record points into this object's own vector, so a copied Knots would
    // still refer to the storage of the source.
    Knots(int capacity, int last) : storage(static_cast<size_t>(capacity > 0 ? capacity : 1), 0.0) {
        // The last index is stored as given and is not checked against the capacity; callers must
        // leave enough room.
        record = {last, storage.data()};
    }
};

// An output record: empty, or allocated with random capacities on the stack.
void PrepareOutput(vkfuzz::Input& in, CurveRec* out, MemStackRec* stack) {
    U_inicur(out);
    if (in.Byte() % 4 == 0) {
        U_getcur(out, in.Int(0, 60), 3, in.Int(0, 70), stack);
    }
}

// On success the output has the sizes the routine promises.
void CheckCurve(int16_t status, const CurveRec& out, int32_t n, int16_t p) {
    // The output arrives by reference, so these checks see what the routine wrote although the
    // call stands in the same argument list. After a failure its contents are not examined.
    vkfuzz::CheckStatus(status);
    if (status != 0) {
        return;
    }
    // Here n is the last control point index, not a count: n = 9 with p = 3 requires a last knot
    // index of 13.
    if (out.polygon == nullptr || out.knots == nullptr || out.polygon->last != n ||
        out.degree != p || out.knots->last != n + p + 1) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    const int count = in.Int(1, kMaxPoints);
    const int mode = in.Int(0, 5);
    std::vector<PointRec> Q(count);
    std::vector<WeightedPointRec> W(count);
    PointRec previous{in.Finite(-3, 3), in.Finite(-3, 3), in.Finite(-3, 3)};
    for (int i = 0; i < count; ++i) {
        Q[i] = HostilePoint(in, mode, i, previous);
        // Feeding each point back as the next base is what makes the repeated and collinear modes
        // work.
        previous = Q[i];
        const int wmode = in.Byte() % 4;
        const double w =
            wmode == 0 ? NONRATIONAL_MARK : (wmode == 1 ? in.Real(-2, 2) : in.Finite(0.5, 2));
        W[i] = WeightedPointRec{Q[i].x, Q[i].y, in.Byte() % 8 == 0 ? PLANAR_MARK : Q[i].z, w};
    }
    // Eight entries cover derivative orders up to 6, the largest drawn below, whether a routine
    // counts from index 0 or 1.
    std::vector<PointRec> D(8);
    for (PointRec& d : D) {
        d = PointRec{in.Real(-3, 3), in.Real(-3, 3), in.Real(-3, 3)};
    }
    std::vector<WeightedPointRec> DW(8);
    for (size_t k = 0; k < DW.size(); ++k) {
        DW[k] = WeightedPointRec{D[k].x, D[k].y, D[k].z, in.Byte() % 2 ? NONRATIONAL_MARK : 0.5};
    }

    MemStackRec stack;
    // The stack is set up once and serves the outputs of all rounds, so it must stay open until
    // the loop has ended.
    N_inurbs(&stack);
    int calls = 0;
    // Exhausted input stops new rounds, but a round already begun finishes, since further bytes
    // read as zero.
    while (!in.Empty() && calls++ < 8) {
        // The last point index may be negative but stays below count, because a routine given a
        // bare pointer cannot detect an index beyond the array.
        const int32_t n = in.Int(-2, count - 1);
        const int16_t p = static_cast<int16_t>(in.Int(-1, 7));
        const int16_t method = static_cast<int16_t>(in.Int(0, 4));
        const int16_t kind = static_cast<int16_t>(in.Int(0, 3));
        // The untyped pointer must match kind: weighted records are larger than plain points, so
        // reading Q as weighted points would run past its end.
        const void* points = kind == FIT_CONTROL_POINTS ? static_cast<const void*>(W.data())
                                                        : static_cast<const void*>(Q.data());
        const void* derivatives = kind == FIT_CONTROL_POINTS ? static_cast<const void*>(&DW[1])
                                                             : static_cast<const void*>(&D[1]);
        const void* endDerivative = kind == FIT_CONTROL_POINTS ? static_cast<const void*>(&DW[2])
                                                               : static_cast<const void*>(&D[2]);
        // Parameters: the routine's own, or hostile ones.
        std::vector<double> t(count, 0.0);
        vkfuzz::Reset();
        // A failure is acceptable here if it was recorded; t then goes on to the chosen routine as
        // it stands.
        vkfuzz::CheckStatus(N_fitcpa(points, n, kind, method, t.data()));
        if (in.Byte() % 4 == 0) {
            for (double& x : t) {
                x = in.Real(-0.5, 1.5);
            }
        }
        const int tn = n < 0 ? 0 : n;
        CurveRec out;
        // Values 11 and 12 both reach the default branch.
        const int routine = in.Int(0, 12);
        vkfuzz::Reset();
        switch (routine) {
            case 0: {  // knot builders, with room for what they write
                const int32_t k1 = in.Int(-1, 8);
                const int32_t k2 = in.Int(-1, 8);
                // The smallest capacity is 0 - 1 - 1 + 64 = 62. The four builders share this
                // record, so each starts from what the one before left in it.
                Knots U(tn + k1 + k2 + kKnotRoom, -1);
                vkfuzz::CheckStatus(N_fitkni(t.data(), n, p, &U.record));
                vkfuzz::CheckStatus(N_fitknd(t.data(), n, p, &U.record));
                vkfuzz::CheckStatus(
                    N_fitknt(t.data(), n, p, static_cast<int16_t>(in.Int(0, 3)), &U.record));
                vkfuzz::CheckStatus(N_fitknh(t.data(), n, p, k1, k2, &U.record));
                break;
            }
            case 1: {  // net parameters: rows of the data
                const int32_t r = in.Int(-1, 5);
                const int32_t c = in.Int(-1, 5);
                std::vector<const void*> rows(6);
                for (int i = 0; i < 6; ++i) {
                    // Rows may overlap, and one with fewer than six points left falls back to the
                    // start. With count = 10 the rows start at 0, 0, 2, 0, 4 and 0.
                    const int first = (i * 6) % count;
                    rows[i] =
                        kind == FIT_CONTROL_POINTS
                            ? static_cast<const void*>(first + 6 <= count ? &W[first] : &W[0])
                            : static_cast<const void*>(first + 6 <= count ? &Q[first] : &Q[0]);
                }
                // With fewer than six points even a row starting at 0 would be too short for c =
                // 5.
                if (count >= 6) {
                    std::vector<double> u(6);
                    std::vector<double> v(6);
                    vkfuzz::CheckStatus(
                        N_fitspa(rows.data(), r, c, kind, method, u.data(), v.data()));
                }
                break;
            }
            case 2:
                PrepareOutput(in, &out, &stack);
                CheckCurve(N_fitgci(Q.data(), n, p, method, &out, &stack), out, n, p);
                break;
            case 3:
                PrepareOutput(in, &out, &stack);
                // Two end derivatives add two control points: n = 4 must give a last index of 6.
                CheckCurve(N_fitgcd(Q.data(), n, p, D[1], D[2], method, &out, &stack), out, n + 2,
                           p);
                break;
            case 4:
                PrepareOutput(in, &out, &stack);
                CheckCurve(N_fitgct(Q.data(), n, p, D[1], D[2], method, &out, &stack), out, n + 2,
                           p);
                break;
            case 5:
            case 6:
            case 7: {  // the caller's knots: built from t, or of a wrong length
                // The extra knots match the added end conditions: none, both end derivatives, or
                // one tangent. For n = 5 and p = 3 the last index is 9, 11 or 10.
                const int extra = routine == 5 ? 0 : (routine == 6 ? 2 : 1);
                int32_t last = tn + p + 1 + extra;
                if (in.Byte() % 5 == 0)
                    last += in.Int(-2, 2);
                // The largest last index is tn + 12, so even a wrong length stays inside the
                // storage.
                Knots U(tn + kKnotRoom, last);
                // With a degree below 1 or a negative n the builders are skipped and the knots
                // stay all zero.
                if (p >= 1 && n >= 0) {
                    if (routine == 5)
                        N_fitkni(t.data(), n, p, &U.record);
                    if (routine == 6)
                        N_fitknd(t.data(), n, p, &U.record);
                    // These knots are built for a tangent at the start, while the selector passed
                    // to N_fitctu is drawn freely, so the two may disagree.
                    if (routine == 7)
                        N_fitknt(t.data(), n, p, FIT_AT_START, &U.record);
                    // Puts the chosen length back, whatever the builder left there, so that
                    // deliberately wrong lengths reach the routine.
                    U.record.last = last;
                }
                PrepareOutput(in, &out, &stack);
                if (routine == 5) {
                    CheckCurve(N_fitciu(points, n, kind, t.data(), &U.record, p, &out, &stack), out,
                               n, p);
                } else if (routine == 6) {
                    CheckCurve(N_fitcdu(points, n, kind, t.data(), &U.record, p, derivatives,
                                        endDerivative, &out, &stack),
                               out, n + 2, p);
                } else {
                    CheckCurve(N_fitctu(points, n, kind, t.data(), &U.record, p, derivatives,
                                        static_cast<int16_t>(in.Int(0, 3)), &out, &stack),
                               out, n + 1, p);
                }
                break;
            }
            case 8:
            case 9: {  // least squares on uniform knots of nc + 1 control points
                const int32_t nc = in.Int(-1, 12);
                const int32_t last = (nc < 0 ? 0 : nc) + p + 1 + (in.Byte() % 6 == 0 ? 1 : 0);
                // The storage holds exactly last + 1 knots, with no spare room, so reading beyond
                // the last index leaves the vector.
                Knots U(last + 1, last);
                const int pp = p < 0 ? 0 : p;
                for (int32_t i = 0; i <= last; ++i) {
                    const int32_t inner = i - pp;
                    const int32_t spans = (nc < 0 ? 0 : nc) - pp + 1;
                    // Clamping repeats the end knots. For nc = 4 and p = 2 there are 3 spans,
                    // giving 0, 0, 0, 1/3, 2/3, 1, 1, 1; a degree above nc leaves no span and
                    // gives all zeros.
                    U.storage[i] =
                        spans <= 0
                            ? 0.0
                            : std::fmin(1.0, std::fmax(0.0, static_cast<double>(inner) / spans));
                }
                PrepareOutput(in, &out, &stack);
                if (routine == 8) {
                    CheckCurve(N_fitcau(points, n, kind, t.data(), &U.record, nc, p, &out, &stack),
                               out, nc, p);
                    break;
                }
                const int32_t s = in.Int(-1, 3);
                std::vector<double> Wq(count);
                for (double& w : Wq) {
                    w = in.Byte() % 5 == 0 ? in.Real(-1, 1) : in.Finite(0.1, 3);
                }
                std::vector<double> Wd(4);
                std::vector<int32_t> I(4);
                for (int k = 0; k < 4; ++k) {
                    Wd[k] = in.Real(-1, 2);
                    I[k] = in.Int(-1, count);
                }
                CheckCurve(N_fitcwu(points, Wq.data(), n, derivatives, Wd.data(), I.data(), s, kind,
                                    t.data(), &U.record, nc, p, &out, &stack),
                           out, nc, p);
                break;
            }
            case 10: {
                const int32_t k1 = in.Int(-1, 6);
                const int32_t k2 = in.Int(-1, 6);
                PrepareOutput(in, &out, &stack);
                // A negative order adds no control points to the expected size: n = 5, k1 = 2 and
                // k2 = -1 give 7.
                CheckCurve(
                    N_fitgch(Q.data(), n, p, D.data(), k1, D.data(), k2, method, &out, &stack), out,
                    n + (k1 < 0 ? 0 : k1) + (k2 < 0 ? 0 : k2), p);
                break;
            }
            default: {
                const int32_t k = in.Int(-1, 6);
                PrepareOutput(in, &out, &stack);
                // The order k applies at both ends, so n = 5 with k = 2 must give 9. The
                // derivative array is null about half the time, even when k is positive.
                CheckCurve(N_fitgcc(Q.data(), n, p, in.Byte() % 2 ? D.data() : nullptr, k, method,
                                    &out, &stack),
                           out, n + 2 * (k < 0 ? 0 : k), p);
                break;
            }
        }
    }
    N_enurbs(&stack);
    return 0;
}
