// Skinned surfaces: the control points of the sections interpolated across them, one column
// per control-point index.
#include "nurbs/construct/skinning.h"

#include <algorithm>
#include <cstdint>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/vectors.h"
#include "nurbs/tools/compatibility.h"
#include "nurbs/tools/record_output_internal.h"

namespace {

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;

constexpr const char* kName = "N_ASCGSK";
// First and last sections closer than this everywhere close the ring.
constexpr double kClosureTolerance = 1e-7;

// Every (readable) section has section 0's sizes, degree, knots and kinds, so that each can be
// read over section 0's index ranges and its points combined with the others'.
bool SectionsAgree(CurveRec* const* sections, int32_t K) {
    const CurveRec* first = sections[0];
    const int32_t m = first->knots->last;
    for (int32_t j = 1; j <= K; ++j) {
        const CurveRec* c = sections[j];
        if (c->polygon->last != first->polygon->last || c->degree != first->degree ||
            c->knots->last != m || U_iscurr(c) != U_iscurr(first) ||
            U_iscur3(c) != U_iscur3(first) ||
            !std::equal(first->knots->knots, first->knots->knots + m + 1, c->knots->knots)) {
            return false;
        }
    }
    return true;
}

// The corresponding control points of two sections that agree lie closer than the closure
// tolerance in their stored coordinates. Sections that agree need no compatibility step before
// the comparison, and taking none keeps a refused heap request from reading as an open ring.
bool Coincide(const CurveRec* a, const CurveRec* b) {
    for (int32_t i = 0; i <= a->polygon->last; ++i) {
        double d = 0.0;
        if (!(G_discpo(a->polygon->points[i], b->polygon->points[i], &d) < kClosureTolerance)) {
            return false;
        }
    }
    return true;
}

// The position of the sections in the net of one layout: section index first across in u.
struct Layout {
    bool acrossInU;
    WeightedPointRec& At(WeightedPointRec** net, int32_t section, int32_t i) const {
        return acrossInU ? net[section][i] : net[i][section];
    }
};

// net := the control points of the sections, position k holding section order(k).
template <class Order>
WeightedPointRec** SectionNet(CurveRec* const* sections, int32_t K, int32_t n, Layout layout,
                              Order order, MemStackRec* stack) {
    WeightedPointRec** net = layout.acrossInU ? S_getc2d(K, n, stack) : S_getc2d(n, K, stack);
    if (net != nullptr) {
        for (int32_t k = 0; k <= K; ++k) {
            const WeightedPointRec* P = sections[order(k)]->polygon->points;
            for (int32_t i = 0; i <= n; ++i) {
                layout.At(net, k, i) = P[i];
            }
        }
    }
    return net;
}

// t[0..K] := the chord-length parameters across the sections of the net.
bool ParametersAcross(WeightedPointRec** net, int32_t K, int32_t n, Layout layout, double* t,
                      MemStackRec* stack) {
    const int32_t rows = layout.acrossInU ? K : n;
    const int32_t columns = layout.acrossInU ? n : K;
    double* along = S_getr1d(n, stack);
    if (along == nullptr) {
        return false;
    }
    double* u = layout.acrossInU ? t : along;
    double* v = layout.acrossInU ? along : t;
    return N_fitspa(net, rows, columns, FIT_CONTROL_POINTS, FIT_CHORD_LENGTH, u, v) == kSuccess;
}

}  // namespace

extern "C" int16_t N_ascgsk(CurveRec** sections, int32_t K, int16_t compat, int16_t closed,
                            int16_t q, int16_t type, SurfaceRec* out, MemStackRec* sectionStack,
                            MemStackRec* outStack) {
    LocalStack local;
    // Room for the closed ring's two extra control points and its knots.
    if (sections == nullptr || K < 1 || int64_t{K} + 3 + q > INT32_MAX) {
        return Fail(ERR_INPUT, kName);
    }
    for (int32_t j = 0; j <= K; ++j) {
        if (!vk::nurbs::CurveShapeHolds(sections[j])) {
            return Fail(ERR_INPUT, kName);
        }
    }
    if (compat == 1 && N_toocco(sections, K, sectionStack) != kSuccess) {
        return kFailure;
    }
    // Each section is read over section 0's ranges and combined with the others point by point.
    if (!SectionsAgree(sections, K)) {
        return Fail(ERR_INPUT, kName);
    }
    const bool ring = closed == 1 && Coincide(sections[0], sections[K]);
    if (type != SKIN_ACROSS_IN_U && type != SKIN_ACROSS_IN_V) {
        return Fail(ERR_OPTION, kName);
    }
    const Layout layout{type == SKIN_ACROSS_IN_U};
    const CurveRec* first = sections[0];
    const int32_t n = first->polygon->last;
    const int16_t p = first->degree;
    const int32_t m = first->knots->last;
    const int32_t across = ring ? K + 2 : K;
    const int32_t acrossKnots = across + q + 1;

    WeightedPointRec** net = SectionNet(
        sections, K, n, layout, [](int32_t k) { return k; }, local.get());
    // The ring started and ended at its middle section, so that the seam (section K, which is
    // section 0) lies inside it at position (K + 1) / 2.
    const auto rotated = [K](int32_t k) {
        const int32_t s = (K / 2 + k) % K;
        return s == 0 ? K : s;
    };
    WeightedPointRec** ringNet =
        ring ? SectionNet(sections, K, n, layout, rotated, local.get()) : nullptr;
    if (net == nullptr || (ring && ringNet == nullptr)) {
        return kFailure;
    }
    const int16_t status = layout.acrossInU
                               ? U_surchk(out, across, n, q, p, acrossKnots, m, kName, outStack)
                               : U_surchk(out, n, across, p, q, m, acrossKnots, kName, outStack);
    if (status != kSuccess) {
        return kFailure;
    }
    double* t = S_getr1d(K, local.get());
    double* r = ring ? S_getr1d(K, local.get()) : nullptr;
    if (t == nullptr || (ring && r == nullptr) ||
        !ParametersAcross(net, K, n, layout, t, local.get()) ||
        (ring && !ParametersAcross(ringNet, K, n, layout, r, local.get()))) {
        return kFailure;
    }
    KnotVectorRec* knotsAcross = layout.acrossInU ? out->knotsU : out->knotsV;
    KnotVectorRec* ringKnots = nullptr;
    if (ring) {
        ringKnots = S_getknt(K + q + 1, local.get());
        if (ringKnots == nullptr || N_fitknd(t, K, q, knotsAcross) != kSuccess ||
            N_fitkni(r, K, q, ringKnots) != kSuccess) {
            return kFailure;
        }
    } else if (N_fitkni(t, K, q, knotsAcross) != kSuccess) {
        return kFailure;
    }

    // One working curve for every column, allocated for the closed ring's K + 3 points, of which
    // the interpolation through the ring itself uses K + 1.
    WeightedPointRec* column = S_getc1d(K, local.get());
    WeightedPointRec* ringColumn = ring ? S_getc1d(K, local.get()) : nullptr;
    CurveRec work;
    U_inicur(&work);
    if (column == nullptr || (ring && ringColumn == nullptr) ||
        U_getcur(&work, across, q, acrossKnots, local.get()) != kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= K; ++j) {
            column[j] = layout.At(net, j, i);
        }
        if (!ring) {
            if (N_fitciu(column, K, FIT_CONTROL_POINTS, t, knotsAcross, q, &work, local.get()) !=
                kSuccess) {
                return kFailure;
            }
        } else {
            for (int32_t j = 0; j <= K; ++j) {
                ringColumn[j] = layout.At(ringNet, j, i);
            }
            U_defcur(&work, K, q, K + q + 1);
            WeightedPointRec seam[2];
            if (N_fitciu(ringColumn, K, FIT_CONTROL_POINTS, r, ringKnots, q, &work, local.get()) !=
                    kSuccess ||
                N_currdr(&work, r[(K + 1) / 2], SPAN_RIGHT, 1, seam) != kSuccess) {
                return kFailure;
            }
            U_defcur(&work, across, q, acrossKnots);
            if (N_fitcdu(column, K, FIT_CONTROL_POINTS, t, knotsAcross, q, &seam[1], &seam[1],
                         &work, local.get()) != kSuccess) {
                return kFailure;
            }
        }
        const WeightedPointRec* P = work.polygon->points;
        for (int32_t j = 0; j <= across; ++j) {
            layout.At(out->net->rows, j, i) = P[j];
        }
    }
    KnotVectorRec* knotsAlong = layout.acrossInU ? out->knotsV : out->knotsU;
    std::copy(first->knots->knots, first->knots->knots + m + 1, knotsAlong->knots);
    return E_surwei(out, kName);
}
