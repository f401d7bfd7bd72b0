// Skinned surfaces on hostile sections: independent curves of every size, degree, knot vector and
// kind; sections that agree (copies of one curve with other points), closed into a ring or nearly
// so; missing and broken records; counts, compatibility and closing requests, degrees across and
// layouts in and out of range; and outputs empty, too small or large enough. Every call returns a
// status with an error code on failure, and a surface that comes back has consistent sizes.
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/construct/skinning.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

// A section over storage of its own.
struct Section {
    std::vector<WeightedPointRec> points;
    std::vector<double> knots;
    PolygonRec polygon{};
    KnotVectorRec knotVector{};
    CurveRec curve{};

    Section(const std::vector<WeightedPointRec>& p, const std::vector<double>& k, int32_t n,
            int16_t degree, int32_t m)
        : points(p), knots(k) {
        polygon = {n, points.data()};
        knotVector = {m, knots.data()};
        curve = {&polygon, degree, &knotVector};
    }
};

std::unique_ptr<Section> Copy(const vkfuzz::FuzzCurve& c) {
    return std::make_unique<Section>(c.points, c.knots, c.polygon.last, c.curve.degree,
                                     c.knotVector.last);
}

void CheckSurface(const SurfaceRec& s, int32_t K, int16_t q, int16_t type) {
    const bool inU = type == SKIN_ACROSS_IN_U;
    const int32_t across = inU ? s.net->lastU : s.net->lastV;
    const KnotVectorRec* knots = inU ? s.knotsU : s.knotsV;
    if ((across != K && across != K + 2) || knots->last != across + q + 1 ||
        (inU ? s.degreeU : s.degreeV) != q) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    N_inurbs(&stack);
    const int32_t K = in.Int(-1, 7);
    const int mode = in.Byte() % 4;
    std::vector<std::unique_ptr<Section>> sections;
    {
        vkfuzz::FuzzCurve base(in);
        for (int32_t j = 0; j <= (K < 0 ? 0 : K); ++j) {
            if (mode == 0) {
                // Independent curves: compatible only when the call makes them so, if it can.
                vkfuzz::FuzzCurve other(in);
                sections.push_back(Copy(j == 0 ? base : other));
                continue;
            }
            sections.push_back(Copy(base));
            Section& s = *sections.back();
            const bool ringEnd = mode >= 2 && j == K;
            if (j > 0 && !ringEnd) {
                for (WeightedPointRec& p : s.points) {
                    p.x += in.Finite(-3.0, 3.0);
                    p.y += in.Finite(-3.0, 3.0);
                    if (in.Byte() % 32 == 0)
                        p.w = in.Real(-2.0, 2.0);
                }
            }
            if (ringEnd && mode == 3 && !s.points.empty()) {
                // A ring that misses closing by about the tolerance.
                s.points[0].y += in.Real(-3e-7, 3e-7);
            }
        }
    }
    std::vector<CurveRec*> records;
    for (auto& s : sections)
        records.push_back(&s->curve);
    if (in.Byte() % 16 == 0)
        records[in.Int(0, static_cast<int>(records.size()) - 1)] = nullptr;
    if (in.Byte() % 32 == 0)
        U_inicur(&sections[in.Int(0, static_cast<int>(sections.size()) - 1)]->curve);

    const int16_t compat = static_cast<int16_t>(in.Int(0, 2));
    const int16_t closed = static_cast<int16_t>(in.Int(0, 2));
    const int16_t q = static_cast<int16_t>(in.Byte() % 16 == 0 ? in.Int(-2, 40) : in.Int(1, 5));
    static const int16_t types[] = {SKIN_ACROSS_IN_U, SKIN_ACROSS_IN_V, 0, 3};
    const int16_t type = types[in.Byte() % 8 < 7 ? in.Byte() % 2 : 2 + in.Byte() % 2];

    SurfaceRec out;
    U_inisur(&out);
    if (in.Byte() % 3 == 0 && U_getsur(&out, in.Int(0, 12), in.Int(0, 26), 1, 1, in.Int(0, 20),
                                       in.Int(0, 40), &stack) != 0) {
        U_inisur(&out);
    }
    vkfuzz::Reset();
    const int16_t status = N_ascgsk(in.Byte() % 64 == 0 ? nullptr : records.data(), K, compat,
                                    closed, q, type, &out, &stack, &stack);
    vkfuzz::CheckStatus(status);
    if (status == 0)
        CheckSurface(out, K, q, type);
    N_enurbs(&stack);
    return 0;
}
