// Fitting within a tolerance by raising the degree step by step.
#include "nurbs/construct/tolerance_fit.h"

#include <algorithm>
#include <array>

#include "nurbs/construct/data_reduction.h"
#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation.h"
#include "nurbs/construct/interpolation_internal.h"
#include "nurbs/construct/least_squares.h"
#include "nurbs/core/box_fit.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/tools/closest_point_curve.h"

namespace {

using vk::nurbs::DataParameters;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kPointTolerance;
using vk::nurbs::kSuccess;
using vk::nurbs::LastIndexFits;
using vk::nurbs::LocalStack;

// Data weights and derivative weights of the items a least-squares fit must meet exactly.
constexpr double kExact = -1.0;
constexpr double kFree = 1.0;

// The state of one fit: the data, the working parameters and errors, and the output with the
// room it was given. The interpolation, the knot removal and the least squares differ between
// the open, closed and end-constrained forms.
class DegreeLoop {
public:
    DegreeLoop(const PointRec* Q, int32_t n, int16_t p0, int16_t p, double E, int16_t knotMode,
               CurveRec* out, MemStackRec* stack)
        : Q_(Q), n_(n), p0_(p0), p_(p), E_(E), knotMode_(knotMode), out_(out), stack_(stack) {}
    virtual ~DegreeLoop() = default;
    DegreeLoop(const DegreeLoop&) = delete;
    DegreeLoop& operator=(const DegreeLoop&) = delete;

    // Scratch of the loop and the chord-length parameters; false with the error recorded.
    bool Prepare(const char* name) {
        MemStackRec* local = local_.get();
        chord_ = S_getr1d(n_, local);
        t_ = S_getr1d(n_, local);
        e_ = S_getr1d(n_, local);
        knots_.knots = S_getr1d(KnotRoom(), local);
        wide_.knots = S_getr1d(KnotRoom(), local);
        return chord_ != nullptr && t_ != nullptr && e_ != nullptr && knots_.knots != nullptr &&
               wide_.knots != nullptr && DataParameters(Q_, n_, FIT_CHORD_LENGTH, chord_, name);
    }

    // The output's room: the largest curve the process can reach.
    int32_t PointRoom() const { return n_ + 2; }
    int32_t KnotRoom() const { return n_ + p_ + 3; }

    void SetTolerances(double eps1, double eps2) {
        eps1_ = eps1;
        eps2_ = eps2;
    }

    // A restart comes only from a step below p, which the start degree s never passes: at s = p
    // the interpolant is reduced and the loop ends.
    int16_t Run() {
        for (int16_t s = p0_;; ++s) {
            std::copy(chord_, chord_ + n_ + 1, t_);
            std::fill(e_, e_ + n_ + 1, 0.0);
            Reopen(s);
            if (!Interpolate(s)) {
                return kFailure;
            }
            bool restart = false;
            for (int16_t m = s; !restart; ++m) {
                if (!Reduce()) {
                    return kFailure;
                }
                if (m == p_) {
                    return kSuccess;
                }
                int32_t widened = 0;
                restart = !Widen(m, &widened);
                if (!restart) {
                    Reopen(static_cast<int16_t>(m + 1));
                    restart = !LeastSquares(widened, static_cast<int16_t>(m + 1)) || !Project();
                }
            }
        }
    }

protected:
    virtual bool Interpolate(int16_t s) = 0;
    virtual bool Reduce() = 0;
    virtual bool LeastSquares(int32_t last, int16_t degree) = 0;

    const PointRec* Q_;
    int32_t n_;
    int16_t p0_;
    int16_t p_;
    double E_;
    int16_t knotMode_;
    CurveRec* out_;
    MemStackRec* stack_;
    LocalStack local_;
    double* chord_ = nullptr;
    double* t_ = nullptr;
    double* e_ = nullptr;
    KnotVectorRec knots_{};  // knots of an interpolation
    KnotVectorRec wide_{};   // the widened knots of a least-squares step

private:
    // The output's sizes opened to its whole room, so that the next routine's output check sees
    // what it may use rather than what the last knot removal left.
    void Reopen(int16_t degree) { U_defcur(out_, PointRoom(), degree, KnotRoom()); }

    // wide_ := the output's knots (degree m) widened for degree m + 1, and *last := the last
    // control point index on them. The size is known before anything is written: false, with
    // nothing written, when the widened vector would need more control points than points.
    bool Widen(int16_t m, int32_t* last) {
        const double* U = out_->knots->knots;
        const int32_t mc = out_->knots->last;
        int32_t distinct = 0;
        for (int32_t k = 0; k <= mc; ++k) {
            if (k == mc || U[k + 1] != U[k]) {
                ++distinct;
            }
        }
        const bool endsOnly = knotMode_ == FIT_WIDEN_END_KNOTS;
        const int64_t knotLast = int64_t{mc} + (endsOnly ? 2 : distinct);
        const int64_t pointLast = knotLast - (m + 1) - 1;
        if (pointLast > n_) {
            return false;
        }
        double* W = wide_.knots;
        int32_t w = 0;
        for (int32_t k = 0; k <= mc; ++k) {
            W[w++] = U[k];
            const bool runEnd = k == mc || U[k + 1] != U[k];
            if (runEnd && (!endsOnly || k == 0 || k == mc)) {
                W[w++] = U[k];
            }
        }
        wide_.last = w - 1;
        *last = static_cast<int32_t>(pointLast);
        return true;
    }

    // Every inner point moves to its closest point on the new curve, from its parameter; false
    // when an inversion fails or a point lies farther than E.
    bool Project() {
        for (int32_t j = 1; j < n_; ++j) {
            double u = t_[j];
            PointRec C{};
            if (N_gprpin(out_, &Q_[j], t_[j], eps1_, eps2_, &u, &C) != kSuccess) {
                return false;
            }
            t_[j] = u;
            double distance = 0.0;
            G_dispop(Q_[j], C, &distance);
            e_[j] = distance;
            if (distance > E_) {
                return false;
            }
        }
        return true;
    }

    double eps1_ = 0.0;
    double eps2_ = 0.0;
};

// Open point sequences: interpolation and least squares with both end points met.
class OpenLoop : public DegreeLoop {
public:
    using DegreeLoop::DegreeLoop;

protected:
    bool Interpolate(int16_t s) override {
        return N_fitkni(chord_, n_, s, &knots_) == kSuccess &&
               N_fitciu(Q_, n_, FIT_POINTS, chord_, &knots_, s, out_, stack_) == kSuccess;
    }
    bool Reduce() override { return N_fitcra(out_, t_, e_, n_, E_) == kSuccess; }
    bool LeastSquares(int32_t last, int16_t degree) override {
        return N_fitcau(Q_, n_, FIT_POINTS, t_, &wide_, last, degree, out_, stack_) == kSuccess;
    }
};

// Fits that weigh their data and meet some items exactly: closed loops with their seam tangent
// at both ends, and open sequences with fixed end points and end tangents.
class ConstrainedLoop : public DegreeLoop {
public:
    using DegreeLoop::DegreeLoop;

    bool PrepareWeights() {
        weights_ = S_getr1d(n_, local_.get());
        if (weights_ == nullptr) {
            return false;
        }
        std::fill(weights_, weights_ + n_ + 1, kFree);
        return true;
    }
    void FixPoint(int32_t index) { weights_[index] = kExact; }
    void AddDerivative(const PointRec& D, int32_t index) {
        derivatives_[count_] = D;
        derivativeWeights_[count_] = kExact;
        indices_[count_] = index;
        ++count_;
    }

protected:
    bool LeastSquares(int32_t last, int16_t degree) override {
        return N_fitcwu(Q_, weights_, n_, derivatives_.data(), derivativeWeights_.data(),
                        indices_.data(), count_ - 1, FIT_POINTS, t_, &wide_, last, degree, out_,
                        stack_) == kSuccess;
    }
    // The interpolation for the derivatives at hand: both ends, one, or none.
    bool InterpolateWithDerivatives(int16_t s, const PointRec* D0, const PointRec* D1) {
        if (D0 != nullptr && D1 != nullptr) {
            return N_fitknd(chord_, n_, s, &knots_) == kSuccess &&
                   N_fitcdu(Q_, n_, FIT_POINTS, chord_, &knots_, s, D0, D1, out_, stack_) ==
                       kSuccess;
        }
        if (D0 != nullptr || D1 != nullptr) {
            const int16_t end = D0 != nullptr ? FIT_AT_START : FIT_AT_END;
            const PointRec* D = D0 != nullptr ? D0 : D1;
            return N_fitknt(chord_, n_, s, end, &knots_) == kSuccess &&
                   N_fitctu(Q_, n_, FIT_POINTS, chord_, &knots_, s, D, end, out_, stack_) ==
                       kSuccess;
        }
        return N_fitkni(chord_, n_, s, &knots_) == kSuccess &&
               N_fitciu(Q_, n_, FIT_POINTS, chord_, &knots_, s, out_, stack_) == kSuccess;
    }

    double* weights_ = nullptr;
    std::array<PointRec, 2> derivatives_{};
    std::array<double, 2> derivativeWeights_{};
    std::array<int32_t, 2> indices_{};
    int32_t count_ = 0;
};

// A closed loop: the seam tangent at both ends of every curve.
class ClosedLoop : public ConstrainedLoop {
public:
    using ConstrainedLoop::ConstrainedLoop;

    // The seam tangent: the loop turned to start half way round, so that the seam lies inside,
    // fitted at degree p within E; its derivative at the seam point.
    bool EstimateSeamTangent(const char* name) {
        MemStackRec* local = local_.get();
        PointRec* A = S_getp1d(n_, local);
        double* tA = S_getr1d(n_, local);
        double* eA = S_getr1d(n_, local);
        KnotVectorRec knotsA{};
        knotsA.knots = S_getr1d(KnotRoom(), local);
        if (A == nullptr || tA == nullptr || eA == nullptr || knotsA.knots == nullptr) {
            return false;
        }
        const int32_t half = n_ / 2;
        for (int32_t o = 0; o <= n_; ++o) {
            const int32_t index = (half + o) % n_;
            A[o] = Q_[index == 0 ? n_ : index];
        }
        std::fill(eA, eA + n_ + 1, 0.0);
        CurveRec fit;
        U_inicur(&fit);
        if (!DataParameters(A, n_, FIT_CHORD_LENGTH, tA, name) ||
            N_fitkni(tA, n_, p_, &knotsA) != kSuccess ||
            N_fitciu(A, n_, FIT_POINTS, tA, &knotsA, p_, &fit, local) != kSuccess ||
            N_fitcra(&fit, tA, eA, n_, E_) != kSuccess) {
            return false;
        }
        knotsA.last = fit.knots->last;
        std::copy(fit.knots->knots, fit.knots->knots + fit.knots->last + 1, knotsA.knots);
        std::array<PointRec, 2> ders{};
        if (N_fitcau(A, n_, FIT_POINTS, tA, &knotsA, fit.polygon->last, p_, &fit, local) !=
                kSuccess ||
            N_curder(&fit, tA[(n_ + 1) / 2], SPAN_RIGHT, 1, ders.data()) != kSuccess) {
            return false;
        }
        tangent_ = ders[1];
        FixPoint(0);
        FixPoint(n_);
        AddDerivative(tangent_, 0);
        AddDerivative(tangent_, n_);
        return true;
    }

protected:
    bool Interpolate(int16_t s) override {
        return InterpolateWithDerivatives(s, &tangent_, &tangent_);
    }
    bool Reduce() override { return N_fitcra(out_, t_, e_, n_, E_) == kSuccess; }

private:
    PointRec tangent_{};
};

// An open sequence with fixed end points and the end tangents given.
class EndConstrainedLoop : public ConstrainedLoop {
public:
    EndConstrainedLoop(const PointRec* Q, int32_t n, int16_t p0, int16_t p, double E,
                       int16_t knotMode, int16_t endMode, CurveRec* out, MemStackRec* stack)
        : ConstrainedLoop(Q, n, p0, p, E, knotMode, out, stack), endMode_(endMode) {}

    void SetTangents(const PointRec* D0, const PointRec* D1) {
        if (D0 != nullptr) {
            D0_ = *D0;
            AddDerivative(D0_, 0);
        }
        if (D1 != nullptr) {
            D1_ = *D1;
            AddDerivative(D1_, n_);
        }
        hasD0_ = D0 != nullptr;
        hasD1_ = D1 != nullptr;
    }

protected:
    bool Interpolate(int16_t s) override {
        return InterpolateWithDerivatives(s, hasD0_ ? &D0_ : nullptr, hasD1_ ? &D1_ : nullptr);
    }
    // Up to degree 2 the knots next to the fixed ends stay, so that the end conditions keep
    // a span of their own.
    bool Reduce() override {
        if (p_ > 2) {
            return N_fitcra(out_, t_, e_, n_, E_) == kSuccess;
        }
        return N_fitcrd(out_, t_, e_, n_, E_, endMode_, 1) == kSuccess;
    }

private:
    int16_t endMode_;
    PointRec D0_{};
    PointRec D1_{};
    bool hasD0_ = false;
    bool hasD1_ = false;
};

// The checks both routines make first.
bool ValidDegrees(int32_t n, int16_t p0, int16_t p) {
    return p0 >= 1 && p >= p0 && n >= p && LastIndexFits(int64_t{n} + p + 3);
}

}  // namespace

extern "C" int16_t N_fitcae(const PointRec* Q, int32_t n, int16_t closed, int16_t p0, int16_t p,
                            double E, int16_t knotMode, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITCAE";
    if (!ValidDegrees(n, p0, p)) {
        return Fail(ERR_INPUT, kName);
    }
    double extent = 0.0;
    G_po1ext(Q, n, &extent);
    const bool wasEmpty = U_iscurn(out) != 0;
    if (U_curchk(out, n + 2, p, n + p + 3, kName, stack) != kSuccess) {
        return kFailure;
    }
    const bool loop = closed == 1 && U_isp1dc(Q, n, POINT_KIND_EUCLIDEAN, kPointTolerance) != 0;
    if (loop && p0 == 1) {
        return Fail(ERR_INPUT, kName);
    }
    int16_t status = kFailure;
    if (loop) {
        ClosedLoop fit(Q, n, p0, p, E, knotMode, out, stack);
        fit.SetTolerances(1e-4 * extent, 1e-6);
        if (fit.Prepare(kName) && fit.PrepareWeights() && fit.EstimateSeamTangent(kName)) {
            status = fit.Run();
        }
    } else {
        OpenLoop fit(Q, n, p0, p, E, knotMode, out, stack);
        fit.SetTolerances(1e-4 * extent, 1e-6);
        if (fit.Prepare(kName)) {
            status = fit.Run();
        }
    }
    if (status != kSuccess || !wasEmpty) {
        return status;
    }
    return U_curcmp(out, stack);
}

extern "C" int16_t N_fitcet(const PointRec* Q, int32_t n, int16_t endMode, const PointRec* T0,
                            const PointRec* T1, int16_t tangentFlag, int16_t p0, int16_t p,
                            double E, int16_t knotMode, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITCET";
    if (!ValidDegrees(n, p0, p)) {
        return Fail(ERR_INPUT, kName);
    }
    double length = 0.0;
    G_dispol(Q, n, &length);
    std::array<PointRec, 2> tangents{};
    const PointRec* given[2] = {T0, T1};
    for (int k = 0; k < 2; ++k) {
        if (given[k] == nullptr) {
            continue;
        }
        tangents[k] = *given[k];
        if (tangentFlag == 0) {
            if (G_vecnip(&tangents[k]) != kSuccess) {
                return kFailure;
            }
            G_vecscp(tangents[k], length, &tangents[k]);
        }
    }
    if (U_curchk(out, n + 2, p, n + p + 3, kName, stack) != kSuccess) {
        return kFailure;
    }
    EndConstrainedLoop fit(Q, n, p0, p, E, knotMode, endMode, out, stack);
    fit.SetTolerances(0.01 * length, 0.001);
    if (!fit.Prepare(kName) || !fit.PrepareWeights()) {
        return kFailure;
    }
    if (endMode == FIT_FIX_FIRST || endMode == FIT_FIX_BOTH) {
        fit.FixPoint(0);
    }
    if (endMode == FIT_FIX_LAST || endMode == FIT_FIX_BOTH) {
        fit.FixPoint(n);
    }
    fit.SetTangents(T0 != nullptr ? &tangents[0] : nullptr, T1 != nullptr ? &tangents[1] : nullptr);
    if (fit.Run() != kSuccess) {
        return kFailure;
    }
    return U_curcmp(out, stack);
}
