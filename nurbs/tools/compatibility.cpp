// Compatibility of curves and surfaces: one rational kind, interval, degree and knot vector for a
// set of records, built record by record on copies and handed to the records only at the end.
#include "nurbs/tools/compatibility.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "nurbs/core/errors.h"
#include "nurbs/core/knot_vectors.h"
#include "nurbs/core/knot_vectors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_transform.h"
#include "nurbs/core/vectors.h"
#include "nurbs/tools/degree_elevation.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/knot_removal.h"
#include "nurbs/tools/record_output_internal.h"

namespace {

using vk::nurbs::EmptyRecord;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::KillRecord;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;

const IntervalRec kUnitInterval = {0.0, 1.0};
const RectangleRec kUnitRectangle = {0.0, 1.0, 0.0, 1.0};

// Knots closer than this are one knot when a merge snaps them.
constexpr double kSnapTolerance = 1e-8;
// Interval ends closer than this are one end.
constexpr double kEndTolerance = 1e-12;

int16_t CopyRecord(const CurveRec* from, CurveRec* to, MemStackRec* stack) {
    return U_curcop(from, to, stack);
}
int16_t CopyRecord(const SurfaceRec* from, SurfaceRec* to, MemStackRec* stack) {
    return U_surcop(from, to, stack);
}
CurveRec** RecordShells(int32_t last, MemStackRec* stack, CurveRec*) {
    return S_getcu1(last, 1, stack);
}
SurfaceRec** RecordShells(int32_t last, MemStackRec* stack, SurfaceRec*) {
    return S_getsu1(last, 1, stack);
}

// The records of a set as the call changes them. Each member starts as a view of the caller's
// record (same storage) and is taken over the first time it must change: it then becomes a copy
// on the caller's stack, on which the rest of the call works in place. Commit points the caller's
// records at their new storage and releases the old there; without it the copies are released
// and the caller's records stay as they were, so that a set is never left half made compatible.
template <class Record>
class PendingSet {
public:
    PendingSet() = default;
    PendingSet(const PendingSet&) = delete;
    PendingSet& operator=(const PendingSet&) = delete;
    ~PendingSet() {
        if (committed_ || works_ == nullptr) {
            return;
        }
        for (int32_t i = 0; i <= last_; ++i) {
            if (owned_[i] != 0) {
                KillRecord(works_[i], stack_);
            }
        }
    }

    // The members' views; temporaries on local. False when they cannot be allocated.
    bool Open(Record* const* records, int32_t last, MemStackRec* stack, MemStackRec* local) {
        records_ = records;
        last_ = last;
        stack_ = stack;
        works_ = RecordShells(last, local, static_cast<Record*>(nullptr));
        owned_ = S_getf1d(last, local);
        if (works_ == nullptr || owned_ == nullptr) {
            works_ = nullptr;
            return false;
        }
        for (int32_t i = 0; i <= last; ++i) {
            *works_[i] = *records[i];
            owned_[i] = 0;
        }
        return true;
    }

    int32_t last() const { return last_; }
    Record* Work(int32_t i) const { return works_[i]; }
    Record** Works() const { return works_; }
    bool Owned(int32_t i) const { return owned_[i] != 0; }

    // Member i becomes a copy of its own that may be changed directly.
    int16_t Own(int32_t i) {
        if (owned_[i] != 0) {
            return kSuccess;
        }
        Record copy;
        EmptyRecord(&copy);
        if (CopyRecord(works_[i], &copy, stack_) != kSuccess) {
            KillRecord(&copy, stack_);
            return kFailure;
        }
        Adopt(i, copy);
        return kSuccess;
    }

    // Member i := made, a record on the caller's stack built from it (not yet taken over).
    void Adopt(int32_t i, const Record& made) {
        *works_[i] = made;
        owned_[i] = 1;
    }

    // Member i := op(member, output): in place on a member taken over, otherwise into a new
    // record on the caller's stack, the caller's record only read.
    template <class Op>
    int16_t Apply(int32_t i, Op op) {
        if (owned_[i] != 0) {
            return op(works_[i], works_[i]);
        }
        Record made;
        EmptyRecord(&made);
        if (op(works_[i], &made) != kSuccess) {
            KillRecord(&made, stack_);
            return kFailure;
        }
        Adopt(i, made);
        return kSuccess;
    }

    void Commit() {
        for (int32_t i = 0; i <= last_; ++i) {
            if (owned_[i] != 0) {
                KillRecord(records_[i], stack_);
                *records_[i] = *works_[i];
            }
        }
        committed_ = true;
    }

private:
    Record* const* records_ = nullptr;
    int32_t last_ = -1;
    MemStackRec* stack_ = nullptr;
    Record** works_ = nullptr;
    int16_t* owned_ = nullptr;
    bool committed_ = false;
};

// ---- Knot vectors.

bool EndsAre(const KnotVectorRec* knots, double a, double b) {
    return knots->knots[0] == a && knots->knots[knots->last] == b;
}

KnotVectorRec* CopyKnots(const KnotVectorRec* from, MemStackRec* local) {
    KnotVectorRec* copy = S_getknt(from->last, local);
    if (copy != nullptr) {
        for (int32_t k = 0; k <= from->last; ++k) {
            copy->knots[k] = from->knots[k];
        }
    }
    return copy;
}

// The knots of the merged copy differ from the member's own (snapped or averaged ones).
bool KnotsMoved(const KnotVectorRec* own, const KnotVectorRec* merged) {
    for (int32_t k = 0; k <= own->last; ++k) {
        if (!(own->knots[k] == merged->knots[k])) {
            return true;
        }
    }
    return false;
}

// Knot vectors that make records compatible: the same length, the same knots within 1e-12.
bool SameKnots(const KnotVectorRec* a, const KnotVectorRec* b) {
    if (a->last != b->last) {
        return false;
    }
    for (int32_t k = 0; k <= a->last; ++k) {
        if (!(std::fabs(a->knots[k] - b->knots[k]) <= kEndTolerance)) {
            return false;
        }
    }
    return true;
}

void WriteKnots(KnotVectorRec* to, const KnotVectorRec* from) {
    for (int32_t k = 0; k <= from->last; ++k) {
        to->knots[k] = from->knots[k];
    }
}

// *lists := for each of the knot vectors that knots(i) gives for i = 0..last, the knots it lacks
// of their union. The merge works on copies on local (it moves the knots it merges); *merged
// receives those copies, for the members to take over. A set whose tolerance would cluster an
// end knot of one member with an interior knot of another has no common knot vector: it is
// refused under name.
template <class KnotsOf>
int16_t MergeKnots(int32_t last, KnotsOf knots, double tol, bool snap, MemStackRec* local,
                   KnotVectorRec*** merged, KnotVectorRec*** lists, const char* name) {
    KnotVectorRec** copies = S_getkpa(last, local);
    if (copies == nullptr) {
        return kFailure;
    }
    for (int32_t i = 0; i <= last; ++i) {
        copies[i] = CopyKnots(knots(i), local);
        if (copies[i] == nullptr) {
            return kFailure;
        }
    }
    bool holds = false;
    if (vk::nurbs::KnotMergeHolds(copies, last, tol, snap, &holds) != kSuccess) {
        return kFailure;
    }
    if (!holds) {
        return Fail(ERR_INPUT, name);
    }
    const int16_t status =
        snap ? N_kntmer(copies, last, lists, local) : N_kntmrt(copies, last, tol, lists, local);
    *merged = copies;
    return status;
}

// ---- Curves.

bool ShapeHolds(const CurveRec* c) {
    return vk::nurbs::CurveShapeHolds(c);
}
bool ShapeHolds(const SurfaceRec* s) {
    return vk::nurbs::SurfaceShapeHolds(s);
}

// A set of at least one readable member, and a stack for the results.
template <class Record>
int16_t CheckSet(Record* const* records, int32_t last, const MemStackRec* stack, const char* name) {
    if (records == nullptr || last < 0 || stack == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    for (int32_t i = 0; i <= last; ++i) {
        if (!ShapeHolds(records[i])) {
            return Fail(ERR_INPUT, name);
        }
    }
    return kSuccess;
}

// All rational when one is, then all 3-D when one is; only the members that change are taken
// over.
int16_t MakeCurvesAlike(PendingSet<CurveRec>* set) {
    bool anyRational = false;
    bool any3D = false;
    for (int32_t i = 0; i <= set->last(); ++i) {
        anyRational = anyRational || U_iscurr(set->Work(i)) != 0;
        any3D = any3D || U_iscur3(set->Work(i)) != 0;
    }
    for (int32_t i = 0; i <= set->last(); ++i) {
        const CurveRec* c = set->Work(i);
        if ((anyRational && U_iscurr(c) == 0) || (any3D && U_iscur3(c) == 0)) {
            if (set->Own(i) != kSuccess) {
                return kFailure;
            }
        }
    }
    U_makcco(set->Works(), set->last());
    return kSuccess;
}

// The temporaries and the pending members of a call on a set of curves, checked and made alike.
struct CurveSetCall {
    LocalStack local;
    PendingSet<CurveRec> set;

    int16_t Open(CurveRec** curves, int32_t last, MemStackRec* stack, const char* name) {
        if (CheckSet(curves, last, stack, name) != kSuccess ||
            !set.Open(curves, last, stack, local.get())) {
            return kFailure;
        }
        return MakeCurvesAlike(&set);
    }
};

double FirstKnot(const CurveRec* c) {
    return c->knots->knots[0];
}
double LastKnot(const CurveRec* c) {
    return c->knots->knots[c->knots->last];
}

// Every member mapped onto the unit interval.
int16_t RescaleCurves(PendingSet<CurveRec>* set, const char* name) {
    for (int32_t i = 0; i <= set->last(); ++i) {
        if (EndsAre(set->Work(i)->knots, kUnitInterval.start, kUnitInterval.end)) {
            continue;
        }
        if (set->Own(i) != kSuccess) {
            return kFailure;
        }
        U_curkts(set->Work(i), &kUnitInterval);
        // A knot vector of no length cannot be mapped.
        if (!EndsAre(set->Work(i)->knots, kUnitInterval.start, kUnitInterval.end)) {
            return Fail(ERR_INPUT, name);
        }
    }
    return kSuccess;
}

int16_t RaiseCurves(PendingSet<CurveRec>* set, MemStackRec* stack) {
    int top = 0;
    for (int32_t i = 0; i <= set->last(); ++i) {
        top = set->Work(i)->degree > top ? set->Work(i)->degree : top;
    }
    for (int32_t i = 0; i <= set->last(); ++i) {
        const int32_t t = top - set->Work(i)->degree;
        if (t > 0 && set->Apply(i, [&](CurveRec* in, CurveRec* out) {
                return N_toocde(in, t, out, stack, stack);
            }) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

// The merged knots and the lists to insert, member by member. A merge whose tolerance takes an
// end knot of one vector into a cluster with an interior knot of another gives lists that do not
// lead to one knot vector; such a set is refused rather than handed back as compatible.
int16_t RefineCurves(PendingSet<CurveRec>* set, double tol, bool snap, MemStackRec* stack,
                     MemStackRec* local, const char* name) {
    KnotVectorRec** merged = nullptr;
    KnotVectorRec** lists = nullptr;
    if (MergeKnots(
            set->last(), [&](int32_t i) { return set->Work(i)->knots; }, tol, snap, local, &merged,
            &lists, name) != kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= set->last(); ++i) {
        if (KnotsMoved(set->Work(i)->knots, merged[i])) {
            if (set->Own(i) != kSuccess) {
                return kFailure;
            }
            WriteKnots(set->Work(i)->knots, merged[i]);
        }
        const KnotVectorRec* X = lists[i];
        if (X->last >= 0 && set->Apply(i, [&](CurveRec* in, CurveRec* out) {
                return N_toocrf(in, X, out, stack, stack);
            }) != kSuccess) {
            return kFailure;
        }
    }
    const CurveRec* first = set->Work(0);
    for (int32_t i = 1; i <= set->last(); ++i) {
        const CurveRec* c = set->Work(i);
        if (c->degree != first->degree || !SameKnots(c->knots, first->knots)) {
            return Fail(ERR_INPUT, name);
        }
    }
    return kSuccess;
}

int16_t MakeCurvesCompatible(CurveRec** curves, int32_t last, double tol, MemStackRec* stack) {
    static const char* const kName = "N_TOOCCO1";
    if (curves == nullptr) {
        return kSuccess;
    }
    CurveSetCall call;
    PendingSet<CurveRec>& set = call.set;
    if (call.Open(curves, last, stack, kName) != kSuccess) {
        return kFailure;
    }
    const double start = FirstKnot(set.Work(0));
    const double end = LastKnot(set.Work(0));
    bool differ = false;
    for (int32_t i = 1; i <= last && !differ; ++i) {
        differ = std::fabs(FirstKnot(set.Work(i)) - start) > kEndTolerance ||
                 std::fabs(LastKnot(set.Work(i)) - end) > kEndTolerance;
    }
    if ((differ && RescaleCurves(&set, kName) != kSuccess) ||
        RaiseCurves(&set, stack) != kSuccess ||
        RefineCurves(&set, tol, tol <= kSnapTolerance, stack, call.local.get(), kName) !=
            kSuccess) {
        return kFailure;
    }
    set.Commit();
    return kSuccess;
}

// Removes the last interior knot of member i as far as its multiplicity and the weights allow.
int16_t RemoveLastInteriorKnot(PendingSet<CurveRec>* set, int32_t i, double knot,
                               MemStackRec* stack) {
    CurveRec* c = set->Work(i);
    const int32_t num = c->degree;
    int32_t removed = 0;
    if (set->Owned(i)) {
        return N_toocrm(c, knot, num, DBL_MAX, &removed, c, stack);
    }
    CurveRec made;
    U_inicur(&made);
    if (N_toocrm(c, knot, num, DBL_MAX, &removed, &made, stack) != kSuccess) {
        U_kilcur(&made, stack);
        return kFailure;
    }
    if (removed > 0) {
        set->Adopt(i, made);
    } else {
        U_kilcur(&made, stack);
    }
    return kSuccess;
}

int16_t MakeCurvesCompatibleWithin(CurveRec** curves, int32_t last, double tol,
                                   MemStackRec* stack) {
    static const char* const kName = "N_TOOCCT";
    CurveSetCall call;
    PendingSet<CurveRec>& set = call.set;
    if (call.Open(curves, last, stack, kName) != kSuccess) {
        return kFailure;
    }
    const double a = FirstKnot(set.Work(0));
    const double b = LastKnot(set.Work(0));
    // The smallest end of the set, or the end of the unit interval once all are mapped.
    double c = b;
    for (int32_t i = 1; i <= last; ++i) {
        const double first = FirstKnot(set.Work(i));
        const double end = LastKnot(set.Work(i));
        if (std::fabs(first - a) > tol || std::fabs(end - b) > tol) {
            if (RescaleCurves(&set, kName) != kSuccess) {
                return kFailure;
            }
            c = kUnitInterval.end;
            break;
        }
        c = end < c ? end : c;
    }
    if (RaiseCurves(&set, stack) != kSuccess) {
        return kFailure;
    }
    // A last interior knot within tol of the common end would merge with the end knots.
    for (int32_t i = 0; i <= last; ++i) {
        const CurveRec* curve = set.Work(i);
        const int32_t p = curve->degree;
        const int32_t m = curve->knots->last;
        const double d = curve->knots->knots[m - p - 1];
        if (!(c - d <= tol)) {
            continue;
        }
        if (m == 2 * p + 1) {
            return Fail(ERR_INPUT, kName);
        }
        if (RemoveLastInteriorKnot(&set, i, d, stack) != kSuccess) {
            return kFailure;
        }
    }
    if (RefineCurves(&set, tol, false, stack, call.local.get(), kName) != kSuccess) {
        return kFailure;
    }
    set.Commit();
    return kSuccess;
}

// ---- Surfaces.

// One direction of a surface record: 1 is u, any other value v.
KnotVectorRec* KnotsIn(const SurfaceRec* s, bool alongU) {
    return alongU ? s->knotsU : s->knotsV;
}
int DegreeIn(const SurfaceRec* s, bool alongU) {
    return alongU ? s->degreeU : s->degreeV;
}

int16_t RaiseSurface(PendingSet<SurfaceRec>* set, int32_t i, int32_t t, int16_t dir,
                     MemStackRec* stack) {
    if (t <= 0) {
        return kSuccess;
    }
    return set->Apply(i, [&](SurfaceRec* in, SurfaceRec* out) {
        return N_toosde(in, t, dir, out, stack, stack);
    });
}

int16_t RefineSurface(PendingSet<SurfaceRec>* set, int32_t i, const KnotVectorRec* X, int16_t dir,
                      MemStackRec* stack) {
    if (X->last < 0) {
        return kSuccess;
    }
    return set->Apply(i, [&](SurfaceRec* in, SurfaceRec* out) {
        return N_toosrf(in, X, dir, out, stack, stack);
    });
}

// The merged knots of a direction taken over by member i.
int16_t TakeMergedKnots(PendingSet<SurfaceRec>* set, int32_t i, bool alongU,
                        const KnotVectorRec* merged) {
    if (!KnotsMoved(KnotsIn(set->Work(i), alongU), merged)) {
        return kSuccess;
    }
    if (set->Own(i) != kSuccess) {
        return kFailure;
    }
    WriteKnots(KnotsIn(set->Work(i), alongU), merged);
    return kSuccess;
}

int16_t MakeSurfacesCompatible(SurfaceRec** surfaces, int32_t last, int16_t dir,
                               MemStackRec* stack) {
    static const char* const kName = "N_TOOMAKESRFSCOMPATIBLE";
    if (CheckSet(surfaces, last, stack, kName) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    PendingSet<SurfaceRec> set;
    if (!set.Open(surfaces, last, stack, local.get())) {
        return kFailure;
    }
    bool anyRational = false;
    for (int32_t i = 0; i <= last; ++i) {
        anyRational = anyRational || U_issurr(set.Work(i)) != 0;
    }
    for (int32_t i = 0; anyRational && i <= last; ++i) {
        if (U_issurr(set.Work(i)) == 0) {
            if (set.Own(i) != kSuccess) {
                return kFailure;
            }
            U_surnrr(set.Work(i));
        }
    }
    // Intervals: the directions in which some surface differs from surface 0 go onto [0, 1],
    // the others onto surface 0's interval.
    RectangleRec onto{};
    U_surpar(set.Work(0), &onto.umin, &onto.umax, &onto.vmin, &onto.vmax);
    bool differU = false;
    bool differV = false;
    for (int32_t i = 1; i <= last; ++i) {
        differU = differU || !EndsAre(set.Work(i)->knotsU, onto.umin, onto.umax);
        differV = differV || !EndsAre(set.Work(i)->knotsV, onto.vmin, onto.vmax);
    }
    differU = differU && dir != 2;
    differV = differV && dir != 1;
    if (differU || differV) {
        if (differU) {
            onto.umin = kUnitRectangle.umin;
            onto.umax = kUnitRectangle.umax;
        }
        if (differV) {
            onto.vmin = kUnitRectangle.vmin;
            onto.vmax = kUnitRectangle.vmax;
        }
        for (int32_t i = 0; i <= last; ++i) {
            SurfaceRec* s = set.Work(i);
            if (EndsAre(s->knotsU, onto.umin, onto.umax) &&
                EndsAre(s->knotsV, onto.vmin, onto.vmax)) {
                continue;
            }
            if (set.Own(i) != kSuccess) {
                return kFailure;
            }
            s = set.Work(i);
            if (differU && differV) {
                U_surkts(s, &kUnitRectangle, RESCALE_UV);
            } else {
                N_surkts(s, onto.umin, onto.umax, onto.vmin, onto.vmax);
            }
            if (!EndsAre(s->knotsU, onto.umin, onto.umax) ||
                !EndsAre(s->knotsV, onto.vmin, onto.vmax)) {
                return Fail(ERR_INPUT, kName);
            }
        }
    }
    int topU = 0;
    int topV = 0;
    for (int32_t i = 0; i <= last; ++i) {
        topU = set.Work(i)->degreeU > topU ? set.Work(i)->degreeU : topU;
        topV = set.Work(i)->degreeV > topV ? set.Work(i)->degreeV : topV;
    }
    for (int32_t i = 0; i <= last; ++i) {
        if (RaiseSurface(&set, i, topU - set.Work(i)->degreeU, 1, stack) != kSuccess ||
            RaiseSurface(&set, i, topV - set.Work(i)->degreeV, 2, stack) != kSuccess) {
            return kFailure;
        }
    }
    KnotVectorRec** mergedU = nullptr;
    KnotVectorRec** listsU = nullptr;
    KnotVectorRec** mergedV = nullptr;
    KnotVectorRec** listsV = nullptr;
    if (dir != 2 && MergeKnots(
                        last, [&](int32_t i) { return set.Work(i)->knotsU; }, kSnapTolerance, true,
                        local.get(), &mergedU, &listsU, kName) != kSuccess) {
        return kFailure;
    }
    if (dir != 1 && MergeKnots(
                        last, [&](int32_t i) { return set.Work(i)->knotsV; }, kSnapTolerance, true,
                        local.get(), &mergedV, &listsV, kName) != kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= last; ++i) {
        if (mergedU != nullptr && (TakeMergedKnots(&set, i, true, mergedU[i]) != kSuccess ||
                                   RefineSurface(&set, i, listsU[i], 1, stack) != kSuccess)) {
            return kFailure;
        }
        if (mergedV != nullptr && (TakeMergedKnots(&set, i, false, mergedV[i]) != kSuccess ||
                                   RefineSurface(&set, i, listsV[i], 2, stack) != kSuccess)) {
            return kFailure;
        }
    }
    const SurfaceRec* first = set.Work(0);
    for (int32_t i = 1; i <= last; ++i) {
        const SurfaceRec* s = set.Work(i);
        if (s->degreeU != first->degreeU || s->degreeV != first->degreeV ||
            (mergedU != nullptr && !SameKnots(s->knotsU, first->knotsU)) ||
            (mergedV != nullptr && !SameKnots(s->knotsV, first->knotsV))) {
            return Fail(ERR_INPUT, kName);
        }
    }
    set.Commit();
    return kSuccess;
}

// ---- A curve and a direction of a surface.

int16_t MakeCurveAndSurfaceCompatible(CurveRec* curve, SurfaceRec* surface, int16_t dir, double a,
                                      double b, MemStackRec* stack) {
    static const char* const kName = "N_TOOCSC";
    if (!vk::nurbs::CurveShapeHolds(curve) || !vk::nurbs::SurfaceShapeHolds(surface) ||
        stack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    // Mapped onto an interval that is empty, reversed or not finite, the knots would form no
    // knot vector.
    if (!(a < b) || !std::isfinite(a) || !std::isfinite(b)) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    CurveRec* curves[1] = {curve};
    SurfaceRec* surfaces[1] = {surface};
    PendingSet<CurveRec> cs;
    PendingSet<SurfaceRec> ss;
    if (!cs.Open(curves, 0, stack, local.get()) || !ss.Open(surfaces, 0, stack, local.get())) {
        return kFailure;
    }
    const bool curveRational = U_iscurr(curve) != 0;
    const bool surfaceRational = U_issurr(surface) != 0;
    if (curveRational && !surfaceRational) {
        if (ss.Own(0) != kSuccess) {
            return kFailure;
        }
        U_surnrr(ss.Work(0));
    } else if (surfaceRational && !curveRational) {
        if (cs.Own(0) != kSuccess) {
            return kFailure;
        }
        U_curnrr(cs.Work(0));
    }
    const bool alongU = dir == 1;
    const IntervalRec onto = {a, b};
    if (!EndsAre(cs.Work(0)->knots, a, b)) {
        if (cs.Own(0) != kSuccess) {
            return kFailure;
        }
        N_kntsca(cs.Work(0)->knots, cs.Work(0)->degree, &onto);
        if (!EndsAre(cs.Work(0)->knots, a, b)) {
            return Fail(ERR_INPUT, kName);
        }
    }
    if (!EndsAre(KnotsIn(ss.Work(0), alongU), a, b)) {
        if (ss.Own(0) != kSuccess) {
            return kFailure;
        }
        SurfaceRec* s = ss.Work(0);
        N_kntsca(KnotsIn(s, alongU), static_cast<int16_t>(DegreeIn(s, alongU)), &onto);
        if (!EndsAre(KnotsIn(s, alongU), a, b)) {
            return Fail(ERR_INPUT, kName);
        }
    }
    const int curveDegree = cs.Work(0)->degree;
    const int surfaceDegree = DegreeIn(ss.Work(0), alongU);
    if (curveDegree < surfaceDegree) {
        if (cs.Apply(0, [&](CurveRec* in, CurveRec* out) {
                return N_toocde(in, surfaceDegree - curveDegree, out, stack, stack);
            }) != kSuccess) {
            return kFailure;
        }
    } else if (RaiseSurface(&ss, 0, curveDegree - surfaceDegree, dir, stack) != kSuccess) {
        return kFailure;
    }
    KnotVectorRec** merged = nullptr;
    KnotVectorRec** lists = nullptr;
    if (MergeKnots(
            1, [&](int32_t i) { return i == 0 ? cs.Work(0)->knots : KnotsIn(ss.Work(0), alongU); },
            kSnapTolerance, true, local.get(), &merged, &lists, kName) != kSuccess) {
        return kFailure;
    }
    if (KnotsMoved(cs.Work(0)->knots, merged[0])) {
        if (cs.Own(0) != kSuccess) {
            return kFailure;
        }
        WriteKnots(cs.Work(0)->knots, merged[0]);
    }
    if (lists[0]->last >= 0 && cs.Apply(0, [&](CurveRec* in, CurveRec* out) {
            return N_toocrf(in, lists[0], out, stack, stack);
        }) != kSuccess) {
        return kFailure;
    }
    if (TakeMergedKnots(&ss, 0, alongU, merged[1]) != kSuccess ||
        RefineSurface(&ss, 0, lists[1], dir, stack) != kSuccess) {
        return kFailure;
    }
    if (cs.Work(0)->degree != DegreeIn(ss.Work(0), alongU) ||
        !SameKnots(cs.Work(0)->knots, KnotsIn(ss.Work(0), alongU))) {
        return Fail(ERR_INPUT, kName);
    }
    cs.Commit();
    ss.Commit();
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_toocco1(CurveRec** curves, int32_t last, double tol, MemStackRec* stack) {
    return MakeCurvesCompatible(curves, last, tol, stack);
}

extern "C" int16_t N_toocco(CurveRec** curves, int32_t last, MemStackRec* stack) {
    return MakeCurvesCompatible(curves, last, kSnapTolerance, stack);
}

extern "C" int16_t N_toocct(CurveRec** curves, int32_t last, double tol, MemStackRec* stack) {
    return MakeCurvesCompatibleWithin(curves, last, tol, stack);
}

extern "C" int16_t N_toocsc(CurveRec* curve, SurfaceRec* surface, int16_t dir, double a, double b,
                            MemStackRec* stack) {
    return MakeCurveAndSurfaceCompatible(curve, surface, dir, a, b, stack);
}

extern "C" int16_t N_tooMakeSrfsCompatible(SurfaceRec** surfaces, int32_t last, int16_t dir,
                                           MemStackRec* stack) {
    return MakeSurfacesCompatible(surfaces, last, dir, stack);
}

extern "C" int16_t N_toosco(SurfaceRec** surfaces, int32_t last, MemStackRec* stack) {
    return MakeSurfacesCompatible(surfaces, last, 3, stack);
}

extern "C" int U_arecuc(CurveRec* curve1, CurveRec* curve2, double tol, MemStackRec* stack) {
    CurveRec* pair[2] = {curve1, curve2};
    if (N_toocco(pair, 1, stack) != kSuccess) {
        return 0;
    }
    const int32_t n = curve1->polygon->last;
    if (curve2->polygon->last != n) {
        return 0;
    }
    double largest = -1.0;
    for (int32_t j = 0; j <= n; ++j) {
        double d = 0.0;
        G_discpo(curve1->polygon->points[j], curve2->polygon->points[j], &d);
        largest = d > largest ? d : largest;
    }
    return tol > largest ? 1 : 0;
}
