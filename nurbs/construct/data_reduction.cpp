// Data reduction by knot removal, with or without protected ends.
#include "nurbs/construct/data_reduction.h"

#include <algorithm>
#include <cmath>

#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/single_basis.h"
#include "nurbs/tools/knot_removal.h"
#include "nurbs/tools/knot_removal_internal.h"

namespace {

using vk::nurbs::BlendCandidates;
using vk::nurbs::CheapestKnot;
using vk::nurbs::CloseUp;
using vk::nurbs::EliminateLine;
using vk::nurbs::Fail;
using vk::nurbs::KeptAtEnds;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;
using vk::nurbs::MarkInteriorRuns;
using vk::nurbs::PlanSweep;
using vk::nurbs::PolygonLine;
using vk::nurbs::RemovableShape;
using vk::nurbs::ShiftOut;
using vk::nurbs::StepsOnTheSpot;
using vk::nurbs::SweepPlan;
using vk::nurbs::WriteBack;

constexpr double kNoBound = vk::nurbs::kNoRemovalBound;
constexpr double kRefused = vk::nurbs::kRefusedRemoval;

// The two forms differ in where the bound and basis routines take their work storage from and in
// the protection of the ends.
struct Variant {
    bool callerScratch;
    int16_t endMode;
    int32_t protectedCount;
    const char* name;
};

// Working arrays of one run, on the routine's local stack.
struct Work {
    WeightedPointRec* boundScratch;  // work space of the bound routine (caller-scratch form)
    WeightedPointRec* temp;          // the new control points of a removal
    double* basisScratch;            // work space of the basis routine (caller-scratch form)
    double* bound;                   // B: removal bound at the last index of each interior run
    int32_t* mult;                   // S: that run's multiplicity
    double* trial;                   // trial errors of the data
    int32_t* first;                  // per basis function, the first inner datum in its support
    int32_t* last;                   // ... and the last one

    bool Allocate(int32_t p, int32_t n, int32_t m, int32_t r, bool callerScratch,
                  MemStackRec* local) {
        temp = S_getc1d(2 * p, local);
        bound = S_getr1d(m, local);
        mult = S_geti1d(m, local);
        trial = S_getr1d(std::max(r, 0), local);
        first = S_geti1d(n, local);
        last = S_geti1d(n, local);
        bool ok = temp != nullptr && bound != nullptr && mult != nullptr && trial != nullptr &&
                  first != nullptr && last != nullptr;
        if (ok && callerScratch) {
            boundScratch = S_getc1d(2 * p, local);
            basisScratch = S_getr1d(p, local);
            ok = boundScratch != nullptr && basisScratch != nullptr;
        }
        return ok;
    }
};

class Reduction {
public:
    Reduction(CurveRec* curve, const double* t, double* e, int32_t r, double E,
              const Variant& variant)
        : curve_(curve), t_(t), e_(e), r_(r), E_(E), variant_(variant) {}

    int16_t Run() {
        if (!RemovableShape(curve_) || (r_ >= 2 && (t_ == nullptr || e_ == nullptr))) {
            return Fail(ERR_INPUT, variant_.name);
        }
        p_ = curve_->degree;
        n_ = curve_->polygon->last;
        m_ = curve_->knots->last;
        U_ = curve_->knots->knots;
        if (!work_.Allocate(p_, n_, m_, r_, variant_.callerScratch, local_.get())) {
            return kFailure;
        }
        std::fill(work_.bound, work_.bound + m_ + 1, kNoBound);
        std::fill(work_.mult, work_.mult + m_ + 1, 0);
        if (!MarkInteriorRuns(U_, p_, n_, work_.mult)) {
            return Fail(ERR_INPUT, variant_.name);
        }
        for (int32_t k = p_ + 1; k <= n_; ++k) {
            if (work_.mult[k] > 0 && !Bound(k)) {
                return kFailure;
            }
        }
        FindRanges();
        while (n_ > p_) {
            const int32_t k = CheapestKnot(work_.bound, p_, n_);
            const double b = work_.bound[k];
            if (b == kNoBound || b == kRefused) {
                break;
            }
            if (KeptAtEnds(variant_.endMode, variant_.protectedCount, k, n_, p_)) {
                work_.bound[k] = kRefused;
                continue;
            }
            bool within = true;
            double alpha = 0.0;
            if (!TrialErrors(k, b, &within, &alpha)) {
                return kFailure;
            }
            if (!within) {
                work_.bound[k] = kRefused;
                continue;
            }
            const int32_t s = work_.mult[k];
            Remove(k, s, alpha);
            if (n_ == p_) {
                break;
            }
            const int32_t from = std::max(p_ + 1, k - p_);
            const int32_t to = std::min(n_, k - s + p_);
            for (int32_t j = from; j <= to; ++j) {
                if (work_.mult[j] > 0 && work_.bound[j] != kRefused && !Bound(j)) {
                    return kFailure;
                }
            }
            UpdateRanges(k, s);
        }
        return kSuccess;
    }

private:
    bool Bound(int32_t k) {
        double* bound = &work_.bound[k];
        const int16_t status = variant_.callerScratch
                                   ? N_toocrb0(curve_, k, work_.mult[k], bound, work_.boundScratch)
                                   : N_toocrb(curve_, k, work_.mult[k], bound);
        return status == kSuccess;
    }

    bool Basis(int32_t i, double u, double* value) {
        const int16_t p = static_cast<int16_t>(p_);
        const int16_t status =
            variant_.callerScratch
                ? N_kntbas0(curve_->knots, i, p, u, SPAN_RIGHT, value, work_.basisScratch)
                : N_kntbas(curve_->knots, i, p, u, SPAN_RIGHT, value);
        return status == kSuccess;
    }

    // first[i] := the first inner datum with t > U[i], last[i] := the last with t < U[i+p+1]
    // (first = r and last = 0 when there is none): one forward walk over the data.
    void FindRanges() {
        int32_t a = 1;
        int32_t b = 0;
        for (int32_t i = 0; i <= n_; ++i) {
            while (a <= r_ - 1 && !(t_[a] > U_[i])) {
                ++a;
            }
            while (b + 1 <= r_ - 1 && t_[b + 1] < U_[i + p_ + 1]) {
                ++b;
            }
            work_.first[i] = std::max(a, 1);
            work_.last[i] = b;
        }
    }

    // The errors the removal of the run ending at k (bound b) would leave at the data in reach:
    // *within is false as soon as one exceeds E. *alpha receives the share of the right-hand
    // candidate for a removal that ends on two candidates.
    bool TrialErrors(int32_t k, double b, bool* within, double* alpha) {
        const int32_t s = work_.mult[k];
        const bool odd = (p_ + s) % 2 == 1;
        const int32_t i = odd ? k - (p_ + s + 1) / 2 : k - (p_ + s) / 2;
        const double u = U_[k];
        double a = 0.0;
        double beta = 0.0;
        int32_t hi = work_.last[i];
        if (odd) {
            a = (u - U_[i]) / (U_[i + p_ + 1] - U_[i]);
            beta = (u - U_[i + 1]) / (U_[i + p_ + 2] - U_[i + 1]);
            *alpha = a / (a + beta);
            hi = work_.last[i + 1];
        }
        for (int32_t l = work_.first[i]; l <= hi; ++l) {
            double factor = 0.0;
            if (!Basis(i, t_[l], &factor)) {
                return false;
            }
            if (odd) {
                double next = 0.0;
                if (!Basis(i + 1, t_[l], &next)) {
                    return false;
                }
                factor = std::fabs(*alpha * a * factor - (1.0 - *alpha) * (1.0 - beta) * next);
            }
            work_.trial[l] = e_[l] + b * factor;
            if (work_.trial[l] > E_) {
                *within = false;
                return true;
            }
        }
        for (int32_t l = work_.first[i]; l <= hi; ++l) {
            e_[l] = work_.trial[l];
        }
        return true;
    }

    // One copy of U[k] leaves the curve; the tables close up behind it.
    void Remove(int32_t k, int32_t s, double alpha) {
        const double u = U_[k];
        const PolygonLine line{curve_->polygon->points};
        const SweepPlan plan = PlanSweep(U_, p_, u, k, s, 0);
        EliminateLine(plan, StepsOnTheSpot{U_, p_, u, 0}, line, work_.temp);
        if ((p_ + s) % 2 == 1) {
            BlendCandidates(plan, alpha, work_.temp);
        }
        WriteBack(plan, 0, work_.temp, line);
        if (s > 1) {
            work_.mult[k - 1] = s - 1;
        }
        for (int32_t j = k + 1; j <= m_; ++j) {
            work_.bound[j - 1] = work_.bound[j];
            work_.mult[j - 1] = work_.mult[j];
        }
        ShiftOut(U_, m_, k);
        CloseUp(line, n_, p_, k, s, 1);
        --n_;
        --m_;
        U_defcur(curve_, n_, curve_->degree, m_);
    }

    // The supports that grew with the removal reach further; the basis function that went takes
    // its range with it.
    void UpdateRanges(int32_t k, int32_t s) {
        for (int32_t i = k - p_ - 1; i <= k - s; ++i) {
            int32_t& b = work_.last[i];
            while (b + 1 <= r_ - 1 && t_[b + 1] < U_[i + p_ + 1]) {
                ++b;
            }
        }
        for (int32_t i = k - s + 1; i <= n_; ++i) {
            work_.first[i] = work_.first[i + 1];
            work_.last[i] = work_.last[i + 1];
        }
    }

    CurveRec* curve_;
    const double* t_;
    double* e_;
    int32_t r_;
    double E_;
    Variant variant_;
    LocalStack local_;
    Work work_{};
    int32_t p_ = 0;
    int32_t n_ = 0;
    int32_t m_ = 0;
    double* U_ = nullptr;
};

}  // namespace

extern "C" int16_t N_fitcra(CurveRec* curve, const double* t, double* e, int32_t r, double E) {
    return Reduction(curve, t, e, r, E, Variant{true, 0, 0, "N_FITCRA"}).Run();
}

extern "C" int16_t N_fitcrd(CurveRec* curve, const double* t, double* e, int32_t r, double E,
                            int16_t endMode, int32_t c) {
    return Reduction(curve, t, e, r, E, Variant{false, endMode, c, "N_FITCRD"}).Run();
}
