// Record makers, check-or-allocate, copiers, killers, argument checks and record conversions on
// pools of curve and surface records (empty, set up with random capacities, half set up), held
// on two stack records, with heap requests refused at random points.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_access_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"

namespace {

// Few slots per kind make it likely that one step picks a record an earlier step set up, or picks
// the same record as both source and target.
constexpr int kSlots = 4;
// Bounds the work of one run, so a long input stops after 48 steps even if bytes are left.
constexpr int kMaxSteps = 48;

// A curve-like record of the pool and the stack its storage sits on (null: not set up, or
// storage of the fuzzer's own).
template <typename Record>
struct Slot {
    Record rec{};
    // Written when a call gives the record new storage, and cleared when the slot is forgotten or
    // its blocks no longer sit on one stack. Kills acts on a slot only while this is non-null, so
    // a stale value here would let a killer run on storage that is already gone.
    MemStackRec* owner = nullptr;
};

// All state of one run. Any slot may draw storage from either stack, which is why each slot
// carries its owner. Surface functions have no case in Kills, so their storage stays until
// N_enurbs closes the stack.
struct Pools {
    MemStackRec stacks[2];
    Slot<CurveRec> curves[kSlots];
    Slot<CurveFuncRec> functions[kSlots];
    Slot<SurfaceRec> surfaces[kSlots];
    Slot<SurfaceFuncRec> surfaceFunctions[kSlots];
};

// A broken promise: says which check failed, then aborts (a finding).
[[noreturn]] void Broken(int line) {
    // The line number is the only clue to which check failed, so it goes out before the abort.
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
// A macro, so that __LINE__ is the line of the failing check and not of a helper. Unlike assert it
// stays active when NDEBUG is defined. The condition is evaluated once.
#define Expect(condition) ((condition) ? (void)0 : Broken(__LINE__))
// Status 1 with exactly this code recorded.
#define ExpectError(status, code) Expect((status) == 1 && vk::nurbs::LastErrorCode() == (code))

// Declared without a body, with one specialization per record type. Forgetting frees nothing: it
// resets the slot's own record and owner, while blocks that were not killed remain with their
// stack record until N_enurbs. It has to follow a kill on the owning stack, since the record would
// otherwise keep pointers to released storage.
template <typename Record>
void Forget(Slot<Record>& slot);

template <>
void Forget(Slot<CurveRec>& slot) {
    U_inicur(&slot.rec);
    slot.owner = nullptr;
}
template <>
void Forget(Slot<CurveFuncRec>& slot) {
    U_inicfn(&slot.rec);
    slot.owner = nullptr;
}
template <>
void Forget(Slot<SurfaceRec>& slot) {
    U_inisur(&slot.rec);
    slot.owner = nullptr;
}
template <>
void Forget(Slot<SurfaceFuncRec>& slot) {
    U_inisfn(&slot.rec);
    slot.owner = nullptr;
}

// Writes every element of a set-up record: its storage must be as large as its last indices say.
void FillCurve(vkfuzz::Input& in, CurveRec& c) {
    // Drawn once per record, so all points of one curve are made with the same kind.
    const int kind = in.Int(0, 3);
    bool sane = true;
    // The bound is inclusive: last is the highest valid index, so last = 7 means 8 points. A block
    // allocated one element short would be overrun here.
    for (int32_t i = 0; i <= c.polygon->last; ++i)
        vkfuzz::FillPoint(in, kind, &c.polygon->points[i], &sane);
    // The knots are built in a vector of last + 1 entries and then copied over, so the whole knot
    // array of the record is written. The valid flag is not used, because clamped and unclamped
    // vectors are both wanted in the pool.
    std::vector<double> knots(static_cast<size_t>(c.knots->last) + 1);
    bool valid = false;
    vkfuzz::FillKnots(in, c.degree, knots, &valid);
    std::copy(knots.begin(), knots.end(), c.knots->knots);
}

void FillFunction(vkfuzz::Input& in, CurveFuncRec& f) {
    // As with curves, the loop runs through index last itself to touch the whole value array.
    for (int32_t i = 0; i <= f.values->last; ++i)
        f.values->values[i] = in.Real(-5.0, 5.0);
    std::vector<double> knots(static_cast<size_t>(f.knots->last) + 1);
    bool valid = false;
    vkfuzz::FillKnots(in, f.degree, knots, &valid);
    std::copy(knots.begin(), knots.end(), f.knots->knots);
}

// Shared by both surface kinds, which name their degrees and knot vectors alike. U is drawn from
// the input before V, and changing that order would change what an existing input produces.
template <typename Surface>
void FillSurfaceKnots(vkfuzz::Input& in, Surface& s) {
    bool valid = false;
    std::vector<double> u(static_cast<size_t>(s.knotsU->last) + 1);
    vkfuzz::FillKnots(in, s.degreeU, u, &valid);
    std::copy(u.begin(), u.end(), s.knotsU->knots);
    std::vector<double> v(static_cast<size_t>(s.knotsV->last) + 1);
    vkfuzz::FillKnots(in, s.degreeV, v, &valid);
    std::copy(v.begin(), v.end(), s.knotsV->knots);
}

void FillSurface(vkfuzz::Input& in, SurfaceRec& s) {
    const int kind = in.Int(0, 3);
    bool sane = true;
    for (int32_t i = 0; i <= s.net->lastU; ++i) {
        // Goes through the row pointers, so a row table that is too short or a wrong row pointer
        // is hit as well as a short row.
        for (int32_t j = 0; j <= s.net->lastV; ++j)
            vkfuzz::FillPoint(in, kind, &s.net->rows[i][j], &sane);
    }
    FillSurfaceKnots(in, s);
}

void FillSurfaceFunction(vkfuzz::Input& in, SurfaceFuncRec& s) {
    for (int32_t i = 0; i <= s.values->lastU; ++i) {
        for (int32_t j = 0; j <= s.values->lastV; ++j)
            s.values->rows[i][j] = in.Real(-5.0, 5.0);
    }
    FillSurfaceKnots(in, s);
}

// Compares bits rather than values: a copied NaN equals itself here, while 0.0 and -0.0 differ. A
// comparison with == would reject faithful copies that hold a NaN.
bool SameBytes(const void* a, const void* b, size_t bytes) {
    return std::memcmp(a, b, bytes) == 0;
}

bool SameCurve(const CurveRec& a, const CurveRec& b) {
    // The last indices are compared before the arrays, and && stops at the first difference, so
    // the byte counts taken from a also hold for b. Both records must be set up, since the
    // pointers are followed unchecked.
    return a.degree == b.degree && a.polygon->last == b.polygon->last &&
           a.knots->last == b.knots->last &&
           SameBytes(a.polygon->points, b.polygon->points,
                     (static_cast<size_t>(a.polygon->last) + 1) * sizeof(WeightedPointRec)) &&
           SameBytes(a.knots->knots, b.knots->knots,
                     (static_cast<size_t>(a.knots->last) + 1) * sizeof(double));
}

// A reference reading of the clamped-knot-vector rule: ends of exactly p+1 equal knots, no pair
// out of order (a NaN is out of order with everything), interior runs of at most p knots.
bool ClampedReference(const double* U, int32_t m, int p) {
    // Two clamped ends of p + 1 knots need at least 2p + 2 knots, hence m >= 2p + 1. For p = 2 the
    // shortest vector has m = 5, such as 0 0 0 1 1 1. This test also keeps the indices below
    // within the array.
    if (p < 1 || m < 2 * p + 1)
        return false;
    for (int32_t i = 0; i < m; ++i) {
        // Written as a negated <= so that a NaN, for which each comparison is false, is rejected.
        // The form U[i] > U[i + 1] would let it pass.
        if (!(U[i] <= U[i + 1]))
            return false;
    }
    // Checks p equal neighbours at each end, which makes p + 1 equal knots. For p = 2 and m = 6
    // that is U[0] to U[2] and U[6] down to U[4].
    for (int32_t i = 0; i < p; ++i) {
        if (U[i] != U[i + 1] || U[m - i] != U[m - i - 1])
            return false;
    }
    // The end runs must stop there: one more equal knot would give an end of p + 2. With p = 2, 0
    // 0 0 0 1 1 1 fails because U[2] equals U[3].
    if (U[p] == U[p + 1] || U[m - p] == U[m - p - 1])
        return false;
    // Counts equal knots from U[p + 1], the first interior knot, so the loop starts one later. For
    // p = 2 and 0 0 0 .5 .5 .5 1 1 1 (m = 8) it visits i = 4 and 5, the run reaches 3, and the
    // vector is rejected. Without interior knots the loop does not run.
    int32_t run = 1;
    for (int32_t i = p + 2; i <= m - p - 1; ++i) {
        run = U[i] == U[i - 1] ? run + 1 : 1;
        if (run > p)
            return false;
    }
    return true;
}

// Taking the array by reference keeps its length in the type. Two picks in one step may return the
// same slot, so callers must allow for source and target being one record.
template <typename Record>
Slot<Record>& Pick(vkfuzz::Input& in, Slot<Record> (&slots)[kSlots]) {
    return slots[in.Int(0, kSlots - 1)];
}

// Sizes in and out of range.
int32_t Last(vkfuzz::Input& in, int hi) {
    // The values -2 and -1 are there to reach the input error branches. The upper limit differs
    // per caller and can exceed the capacity of the record picked.
    return in.Int(-2, hi);
}

// Refuses one heap request of the next call now and then.
void MaybeRefuseHeap(vkfuzz::Input& in) {
    if (in.Byte() % 8 == 0) {
        // The number selects which request fails, so that allocators making several requests are
        // interrupted at different depths. Callers pass 0 right after the call under test, because
        // a call making fewer requests would otherwise leave the refusal waiting for a later one.
        vk::nurbs::FailHeapRequest(in.Int(1, 6));
    }
}

void CurveChecks(vkfuzz::Input& in, Pools& pools) {
    Slot<CurveRec>& slot = Pick(in, pools.curves);
    MemStackRec* stack = &pools.stacks[in.Byte() % 2];
    const int32_t n = Last(in, 12);
    const int16_t p = static_cast<int16_t>(in.Int(-2, 6));
    const int32_t m = Last(in, 20);
    // Emptiness decides what is expected of the check call: it allocates for an empty record, but
    // must fit a set-up one into its present storage. It has to be read before the call, which may
    // change the answer.
    const bool empty = U_iscurn(&slot.rec) != 0;
    const CurveRec before = slot.rec;
    // The present last indices act as the capacity and are saved because a successful call
    // overwrites them. A record with last 8 that is checked for n = 5 ends with last 5, and a
    // later check for n = 7 then expects a storage error.
    const int32_t capN = empty ? -1 : slot.rec.polygon->last;
    const int32_t capM = empty ? -1 : slot.rec.knots->last;
    // One call in four is the plain maker, which ignores what the record holds. The others go
    // through check-or-allocate.
    const bool make = in.Byte() % 4 == 0;
    MaybeRefuseHeap(in);
    vkfuzz::Reset();
    const int16_t status = make ? U_getcur(&slot.rec, n, p, m, stack)
                                : U_curchk(&slot.rec, n, p, m, "FUZZ_CURCHK", stack);
    vk::nurbs::FailHeapRequest(0);
    vkfuzz::CheckStatus(status);
    // Negative sizes are tested first because they take precedence: with n = -1 and m too large
    // the expected code is ERR_INPUT, not ERR_STORAGE. Other failures, such as a refused heap
    // request, are accepted with the code CheckStatus allows.
    if (n < 0 || m < 0) {
        ExpectError(status, ERR_INPUT);
    } else if (!make && !empty && (n > capN || m > capM)) {
        ExpectError(status, ERR_STORAGE);
    }
    if (status != 0) {
        // Failures leave the record as it was.
        Expect(std::memcmp(&before, &slot.rec, sizeof before) == 0);
        return;
    }
    Expect(slot.rec.polygon->last == n && slot.rec.knots->last == m && slot.rec.degree == p);
    // Only these cases hand out new storage. A set-up record that passed the check keeps its
    // blocks and therefore its owner, whichever stack was passed.
    if (make || empty)
        slot.owner = stack;
    // Filling comes last because it writes through the last indices just verified, which turns a
    // wrong block size into an overrun that shows.
    FillCurve(in, slot.rec);
}

void FunctionChecks(vkfuzz::Input& in, Pools& pools) {
    Slot<CurveFuncRec>& slot = Pick(in, pools.functions);
    MemStackRec* stack = &pools.stacks[in.Byte() % 2];
    const int32_t n = Last(in, 12);
    const int16_t p = static_cast<int16_t>(in.Int(-2, 6));
    const int32_t m = Last(in, 20);
    // The same protocol as CurveChecks, for value lists in place of polygons: take the state
    // before, call with a possible refusal, switch the refusal off, then judge the status.
    const bool empty = U_iscfnn(&slot.rec) != 0;
    const CurveFuncRec before = slot.rec;
    const int32_t capN = empty ? -1 : slot.rec.values->last;
    const int32_t capM = empty ? -1 : slot.rec.knots->last;
    const bool make = in.Byte() % 4 == 0;
    MaybeRefuseHeap(in);
    vkfuzz::Reset();
    const int16_t status = make ? U_getcfn(&slot.rec, n, p, m, stack)
                                : U_cfnchk(&slot.rec, n, p, m, "FUZZ_CFNCHK", stack);
    vk::nurbs::FailHeapRequest(0);
    vkfuzz::CheckStatus(status);
    if (n < 0 || m < 0) {
        ExpectError(status, ERR_INPUT);
    } else if (!make && !empty && (n > capN || m > capM)) {
        ExpectError(status, ERR_STORAGE);
    }
    if (status != 0) {
        // The comparison covers the record itself, meaning its degree and pointers, and not the
        // arrays they lead to.
        Expect(std::memcmp(&before, &slot.rec, sizeof before) == 0);
        return;
    }
    Expect(slot.rec.values->last == n && slot.rec.knots->last == m && slot.rec.degree == p);
    if (make || empty)
        slot.owner = stack;
    FillFunction(in, slot.rec);
}

// One body for surfaces and surface functions. Elements yields the control net or the value net,
// so the checks on lastU and lastV are shared, and only the calls that differ by type need a
// compile-time branch.
template <typename Surface>
void SurfaceChecksOf(vkfuzz::Input& in, Slot<Surface>& slot, MemStackRec* stack) {
    const int32_t n = Last(in, 6);
    const int32_t m = Last(in, 6);
    const int16_t p = static_cast<int16_t>(in.Int(-2, 4));
    const int16_t q = static_cast<int16_t>(in.Int(-2, 4));
    const int32_t r = Last(in, 12);
    const int32_t s = Last(in, 12);
    bool empty;
    // if constexpr is required here: in a template the branch not taken is not instantiated, so
    // the call that takes the other record type never has to compile.
    if constexpr (std::is_same_v<Surface, SurfaceRec>) {
        empty = U_issurn(&slot.rec) != 0;
    } else {
        empty = U_issfnn(&slot.rec) != 0;
    }
    const Surface before = slot.rec;
    int32_t capN = -1, capM = -1, capR = -1, capS = -1;
    // Capacities are read only from a set-up record, since an empty one may have null pointers.
    // The -1 defaults go unused, because the storage test below first requires a record that was
    // not empty.
    if (!empty) {
        capN = vk::nurbs::Elements(&slot.rec)->lastU;
        capM = vk::nurbs::Elements(&slot.rec)->lastV;
        capR = slot.rec.knotsU->last;
        capS = slot.rec.knotsV->last;
    }
    const bool make = in.Byte() % 4 == 0;
    MaybeRefuseHeap(in);
    vkfuzz::Reset();
    int16_t status;
    if constexpr (std::is_same_v<Surface, SurfaceRec>) {
        status = make ? U_getsur(&slot.rec, n, m, p, q, r, s, stack)
                      : U_surchk(&slot.rec, n, m, p, q, r, s, "FUZZ_SURCHK", stack);
    } else {
        status = make ? U_getsfn(&slot.rec, n, m, p, q, r, s, stack)
                      : U_sfnchk(&slot.rec, n, m, p, q, r, s, "FUZZ_SFNCHK", stack);
    }
    vk::nurbs::FailHeapRequest(0);
    vkfuzz::CheckStatus(status);
    if (n < 0 || m < 0 || r < 0 || s < 0) {
        ExpectError(status, ERR_INPUT);
    } else if (!make && !empty && (n > capN || m > capM || r > capR || s > capS)) {
        // One direction that is too small is enough. A record with lasts 6, 6, 12, 12 refuses r =
        // 13 though the net itself would fit.
        ExpectError(status, ERR_STORAGE);
    }
    if (status != 0) {
        Expect(std::memcmp(&before, &slot.rec, sizeof before) == 0);
        return;
    }
    const auto* net = vk::nurbs::Elements(&slot.rec);
    Expect(net->lastU == n && net->lastV == m && slot.rec.knotsU->last == r &&
           slot.rec.knotsV->last == s && slot.rec.degreeU == p && slot.rec.degreeV == q);
    if (make || empty)
        slot.owner = stack;
    if constexpr (std::is_same_v<Surface, SurfaceRec>) {
        FillSurface(in, slot.rec);
    } else {
        FillSurfaceFunction(in, slot.rec);
    }
}

void Copies(vkfuzz::Input& in, Pools& pools) {
    MemStackRec* stack = &pools.stacks[in.Byte() % 2];
    if (in.Byte() % 2) {
        Slot<CurveRec>& from = Pick(in, pools.curves);
        // May be the same slot as the source. Copying a record onto itself then has to leave it
        // readable, and the comparison below still applies.
        Slot<CurveRec>& to = Pick(in, pools.curves);
        const bool fromEmpty = U_iscurn(&from.rec) != 0;
        const bool toEmpty = U_iscurn(&to.rec) != 0;
        MaybeRefuseHeap(in);
        vkfuzz::Reset();
        const int16_t status = U_curcop(&from.rec, &to.rec, stack);
        vk::nurbs::FailHeapRequest(0);
        vkfuzz::CheckStatus(status);
        if (fromEmpty)
            ExpectError(status, ERR_INPUT);
        if (status == 0) {
            // A target that was already set up receives the data in its own storage, so its owner
            // stays. Only an empty one gets blocks from the stack passed here.
            if (toEmpty)
                to.owner = stack;
            Expect(SameCurve(from.rec, to.rec));
        }
        return;
    }
    Slot<SurfaceRec>& from = Pick(in, pools.surfaces);
    Slot<SurfaceRec>& to = Pick(in, pools.surfaces);
    const bool fromEmpty = U_issurn(&from.rec) != 0;
    const bool toEmpty = U_issurn(&to.rec) != 0;
    MaybeRefuseHeap(in);
    vkfuzz::Reset();
    const int16_t status = U_surcop(&from.rec, &to.rec, stack);
    vk::nurbs::FailHeapRequest(0);
    vkfuzz::CheckStatus(status);
    if (fromEmpty)
        ExpectError(status, ERR_INPUT);
    if (status == 0) {
        if (toEmpty)
            to.owner = stack;
        const NetRec& a = *from.rec.net;
        const NetRec& b = *to.rec.net;
        // The sizes must agree before the loop, because the bounds taken from the source are used
        // to read the copy too.
        Expect(a.lastU == b.lastU && a.lastV == b.lastV);
        // Compared row by row, since rows are reached through a pointer table and nothing here
        // relies on their lying next to each other in memory.
        for (int32_t i = 0; i <= a.lastU; ++i) {
            Expect(SameBytes(a.rows[i], b.rows[i],
                             (static_cast<size_t>(a.lastV) + 1) * sizeof(WeightedPointRec)));
        }
        // Checked ahead of the knot bytes for the same reason: the byte counts come from the
        // source vectors.
        Expect(from.rec.knotsU->last == to.rec.knotsU->last &&
               from.rec.knotsV->last == to.rec.knotsV->last);
        Expect(SameBytes(from.rec.knotsU->knots, to.rec.knotsU->knots,
                         (static_cast<size_t>(from.rec.knotsU->last) + 1) * sizeof(double)));
        Expect(SameBytes(from.rec.knotsV->knots, to.rec.knotsV->knots,
                         (static_cast<size_t>(from.rec.knotsV->last) + 1) * sizeof(double)));
    }
}

// A killer on the record's own stack frees its storage (the slot is then forgotten); on the other
// stack, or for storage that is not on any record, it changes nothing.
void Kills(vkfuzz::Input& in, Pools& pools) {
    MemStackRec* stack = &pools.stacks[in.Byte() % 2];
    switch (in.Byte() % 8) {
        case 0: {
            Slot<CurveRec>& slot = Pick(in, pools.curves);
            if (slot.owner == nullptr)
                return;  // empty, or storage spread over both stacks
            // Called even when the stack is not the owner, to exercise the promise that this
            // changes nothing. The slot then keeps its record, and later steps read and write it,
            // which would expose storage freed by mistake.
            U_kilcur(&slot.rec, stack);
            if (slot.owner == stack)
                Forget(slot);
            return;
        }
        case 1: {
            Slot<SurfaceRec>& slot = Pick(in, pools.surfaces);
            if (slot.owner == nullptr)
                return;
            U_kilsur(&slot.rec, stack);
            if (slot.owner == stack)
                Forget(slot);
            return;
        }
        case 2: {
            Slot<CurveFuncRec>& slot = Pick(in, pools.functions);
            if (slot.owner == nullptr)
                return;
            U_kilcfn(&slot.rec, stack);
            if (slot.owner == stack)
                Forget(slot);
            return;
        }
        case 3: {
            // Single blocks of a record: the record becomes unusable when they were its own.
            Slot<CurveRec>& slot = Pick(in, pools.curves);
            if (slot.owner == nullptr)
                return;
            // Only the polygon or only the knot vector is released. The other block stays on the
            // stack until N_enurbs, and the whole slot is forgotten because a record with one
            // dangling pointer cannot be used by later steps.
            if (in.Byte() % 2) {
                U_kilpol(slot.rec.polygon, stack);
            } else {
                U_kilknt(slot.rec.knots, stack);
            }
            if (slot.owner == stack)
                Forget(slot);
            return;
        }
        case 4: {
            Slot<SurfaceRec>& slot = Pick(in, pools.surfaces);
            if (slot.owner == nullptr)
                return;
            if (in.Byte() % 2) {
                U_kilnet(slot.rec.net, stack);
            } else {
                // Releases just the array behind the net. The net record itself is left on the
                // stack, so its rows pointer must not be followed again, and Forget below drops
                // it.
                U_kilc2d(slot.rec.net->rows, stack);
            }
            if (slot.owner == stack)
                Forget(slot);
            return;
        }
        case 5: {
            Slot<CurveFuncRec>& slot = Pick(in, pools.functions);
            if (slot.owner == nullptr)
                return;
            U_kilcvl(slot.rec.values, stack);
            if (slot.owner == stack)
                Forget(slot);
            return;
        }
        default: {
            // Storage that was never on a record.
            WeightedPointRec points[2] = {};
            // The records below are built over local arrays: one row of two points and four knots,
            // so the last indices are 0, 1 and 3. A killer that released them without finding them
            // on its stack would free memory that never came from the heap.
            WeightedPointRec* rows[1] = {points};
            double knots[4] = {};
            PolygonRec polygon{1, points};
            KnotVectorRec kv{3, knots};
            NetRec net{0, 1, rows};
            CurveRec curve{&polygon, 1, &kv};
            SurfaceRec surface{&net, 1, 1, &kv, &kv};
            U_kilcur(&curve, stack);
            U_kilsur(&surface, stack);
            U_kilc2d(rows, stack);
            U_kilr1d(knots, stack);
            U_kilp1d(nullptr, stack);
            // A record with a null part, and null records, must also pass through the killers
            // without effect.
            CurveRec nothing{nullptr, 1, &kv};
            U_kilcur(&nothing, stack);
            U_kilcur(nullptr, stack);
            U_kilsur(nullptr, stack);
            return;
        }
    }
}

void ArgumentChecks(vkfuzz::Input& in) {
    const int p = in.Int(-1, 5);
    const int m = in.Int(-1, 20);
    // For m = -1 the vector still has one element, so the knot vector record gets a valid pointer
    // and the negative last index is the only thing wrong with it.
    std::vector<double> knots(static_cast<size_t>(m < 0 ? 1 : m + 1));
    bool valid = false;
    vkfuzz::FillKnots(in, p, knots, &valid);
    if (in.Byte() % 4 == 0 && m > 0) {
        // A single changed knot can break the order, an end run or an interior run, which random
        // clamped vectors alone would seldom do. It can also be an end knot, so the range tests
        // below read knots[0] and knots[m] after this.
        knots[static_cast<size_t>(in.Int(0, m))] = in.Real(-3.0, 3.0);  // one stray knot
    }
    KnotVectorRec kv{m, knots.data()};
    const double u = in.Real(-4.0, 4.0);
    vkfuzz::Reset();
    int16_t status = E_parval(&kv, u, "FUZZ_PARVAL");
    vkfuzz::CheckStatus(status);
    if (m < 0) {
        ExpectError(status, ERR_INPUT);
    } else {
        // Both ends belong to the parameter range. With m = 0 only u equal to the single knot is
        // inside. A NaN in any of the three values makes the test false, so a parameter error is
        // expected.
        const bool inside = u >= knots[0] && u <= knots[static_cast<size_t>(m)];
        Expect(inside ? status == 0 : (status == 1 && vk::nurbs::LastErrorCode() == ERR_PARAM));
    }
    vkfuzz::Reset();
    status = E_endpar(&kv, u, "FUZZ_ENDPAR");
    vkfuzz::CheckStatus(status);
    if (m < 0) {
        ExpectError(status, ERR_INPUT);
    } else {
        // The same test with the ends excluded: on knots from 0 to 1, u = 1 passes the check above
        // but must fail here.
        const bool inside = u > knots[0] && u < knots[static_cast<size_t>(m)];
        Expect(inside ? status == 0 : (status == 1 && vk::nurbs::LastErrorCode() == ERR_PARAM));
    }
    vkfuzz::Reset();
    status = E_kntdef(&kv, static_cast<int16_t>(p), "FUZZ_KNTDEF");
    vkfuzz::CheckStatus(status);
    if (m < 0) {
        ExpectError(status, ERR_INPUT);
    } else {
        // The expected answer comes from a separate reading of the rule and not from the library.
        // A degree of -1 or 0 counts as not clamped, so ERR_KNOTS is expected for it.
        const bool clamped = ClampedReference(knots.data(), m, p);
        Expect(clamped ? status == 0 : (status == 1 && vk::nurbs::LastErrorCode() == ERR_KNOTS));
    }
}

void StorageChecks(vkfuzz::Input& in, Pools& pools) {
    // Reaches past the largest sizes CurveChecks hands out (12 and 20), so the too-small answer
    // can occur for a full-size record as well.
    const int32_t n = Last(in, 14);
    const int32_t m = Last(in, 22);
    {
        Slot<CurveRec>& slot = Pick(in, pools.curves);
        vkfuzz::Reset();
        const int16_t status = E_cursto(&slot.rec, n, m, "FUZZ_CURSTO");
        vkfuzz::CheckStatus(status);
        // Tests the pointers and not U_iscurn, because a record with degree -1 counts as empty yet
        // still has storage that can be measured.
        if (slot.rec.polygon == nullptr || slot.rec.knots == nullptr) {
            ExpectError(status, ERR_INPUT);
        } else {
            // Room is last >= wanted, so a negative size fits any set-up record and gives status
            // 0. With last 8, n = 8 fits and n = 9 does not.
            const bool room = slot.rec.polygon->last >= n && slot.rec.knots->last >= m;
            Expect(room ? status == 0 : (status == 1 && vk::nurbs::LastErrorCode() == ERR_STORAGE));
        }
    }
    {
        Slot<SurfaceRec>& slot = Pick(in, pools.surfaces);
        const int32_t r = Last(in, 14);
        const int32_t s = Last(in, 14);
        vkfuzz::Reset();
        const int16_t status = E_sursto(&slot.rec, n, m, r, s, "FUZZ_SURSTO");
        vkfuzz::CheckStatus(status);
        const SurfaceRec& f = slot.rec;
        if (f.net == nullptr || f.knotsU == nullptr || f.knotsV == nullptr) {
            ExpectError(status, ERR_INPUT);
        } else {
            const bool room = f.net->lastU >= n && f.net->lastV >= m && f.knotsU->last >= r &&
                              f.knotsV->last >= s;
            Expect(room ? status == 0 : (status == 1 && vk::nurbs::LastErrorCode() == ERR_STORAGE));
        }
        if (f.net != nullptr) {
            vkfuzz::Reset();
            const int16_t w = E_surwei(&f, "FUZZ_SURWEI");
            vkfuzz::CheckStatus(w);
            if (f.net->lastU < 0 || f.net->lastV < 0) {
                // The lowest net element is read next, so negative last indices have to be sorted
                // out first.
                ExpectError(w, ERR_INPUT);
            } else if (f.net->rows[0][0].w != NONRATIONAL_MARK) {
                // The first weight alone decides whether the net counts as rational. If it does,
                // each weight must lie within 0.001 to 100, and a NaN fails both comparisons and
                // so counts as out of range. If it carries the mark, the remaining weights are not
                // judged.
                bool inRange = true;
                for (int32_t i = 0; i <= f.net->lastU; ++i) {
                    for (int32_t j = 0; j <= f.net->lastV; ++j) {
                        const double x = f.net->rows[i][j].w;
                        inRange = inRange && x >= 0.001 && x <= 100.0;
                    }
                }
                Expect(inRange ? w == 0 : (w == 1 && vk::nurbs::LastErrorCode() == ERR_WEIGHT));
            } else {
                Expect(w == 0);
            }
        }
    }
}

// Stricter than not being empty: the last indices must be usable too, so callers may read
// points[0] and knots[0].
bool Readable(const CurveRec& c) {
    return !U_iscurn(&c) && c.polygon->last >= 0 && c.knots->last >= 0;
}

void Conversions(vkfuzz::Input& in, Pools& pools) {
    MemStackRec* stack = &pools.stacks[in.Byte() % 2];
    Slot<CurveRec>& slot = Pick(in, pools.curves);
    CurveRec& c = slot.rec;
    // The case is drawn after the stack and the curve, which many cases then use. Cases that call
    // a converter without a status only require that it copes with whatever the slot holds, empty
    // records included.
    switch (in.Byte() % 16) {
        case 0:
            U_currnr(&c);
            break;
        case 1:
            U_curnrr(&c);
            break;
        case 2:
            U_cur2t3(&c);
            break;
        case 3:
            U_cur3t2(&c);
            break;
        case 4: {
            std::array<CurveRec*, kSlots> all;
            for (int i = 0; i < kSlots; ++i)
                all[i] = &pools.curves[i].rec;
            // A last index of -1 passes an empty list. Empty records can also be among those
            // listed, and the question that follows must still answer 0 or 1.
            const int32_t last = in.Int(-1, kSlots - 1);
            U_makcco(all.data(), last);
            const int answer = U_arecco(all.data(), last);
            Expect(answer == 0 || answer == 1);
            break;
        }
        case 5: {
            // Two free draws often give a reversed interval or one that is not usable. The line
            // after replaces half of them by one with a positive length.
            IntervalRec interval{in.Real(-5.0, 5.0), in.Real(-5.0, 5.0)};
            if (in.Byte() % 2)
                interval.end = interval.start + in.Finite(0.1, 4.0);
            // All three conditions are worked out before U_curkts, which rewrites the knots in
            // place. Afterwards the original spacing can no longer be read.
            const bool clamped =
                Readable(c) && ClampedReference(c.knots->knots, c.knots->last, c.degree);
            const bool rescalable = clamped && std::isfinite(interval.start) &&
                                    std::isfinite(interval.end) && interval.start < interval.end &&
                                    c.knots->knots[0] < c.knots->knots[c.knots->last];
            // The smallest step between distinct knots, against the scale of the map: when it
            // stays far above the rounding, the rescaled vector is clamped of the same degree.
            bool wellSpaced = rescalable && std::isfinite(c.knots->knots[0]) &&
                              std::isfinite(c.knots->knots[c.knots->last]);
            if (wellSpaced) {
                const double* U = c.knots->knots;
                // The slope of the linear map. Knots from 0 to 2 mapped onto 1 to 5 give scale 2
                // and size 1 + 5 + 1 = 7, so a step of 0.5 becomes 1, far above the limit of 7e-9.
                const double scale = (interval.end - interval.start) / (U[c.knots->last] - U[0]);
                const double size = std::fabs(interval.start) + std::fabs(interval.end) + 1.0;
                // (A map whose slope overflows, from a tiny vector onto an interval near the
                // whole double range, fills the interior with infinities.)
                wellSpaced = std::isfinite(scale) && std::isfinite(size);
                for (int32_t i = 0; i < c.knots->last; ++i) {
                    // Equal knots are skipped, since they map to equal values. A distinct pair
                    // closer than the limit could merge or shift in rounding and change a
                    // multiplicity, so the clamped check is then not demanded.
                    if (U[i + 1] != U[i] && (U[i + 1] - U[i]) * scale < 1e-9 * size)
                        wellSpaced = false;
                }
            }
            if (Readable(c))
                U_curkts(&c, &interval);
            if (rescalable) {
                const double* U = c.knots->knots;
                const int32_t m = c.knots->last;
                // Exact equality is asked for all p + 1 knots at each end, not closeness: an end
                // knot off by one rounding would put the interval's own end outside the curve.
                for (int i = 0; i <= c.degree; ++i) {
                    Expect(U[i] == interval.start && U[m - i] == interval.end);
                }
            }
            if (wellSpaced) {
                vkfuzz::Reset();
                // Rescaling must keep order and multiplicities, so a vector that was clamped
                // before has to pass the library's own check with the same degree.
                Expect(E_kntdef(c.knots, c.degree, "FUZZ_KNTDEF") == 0);
            }
            break;
        }
        case 6: {
            vkfuzz::Reset();
            const int16_t status = U_curcmp(&c, stack);
            vkfuzz::CheckStatus(status);
            if (status == 0 && slot.owner != stack) {
                // The new arrays sit on this stack; the shells stay where they were. Killing the
                // record on either stack alone would now leave blocks behind until the end.
                slot.owner = nullptr;
            }
            break;
        }
        case 7: {
            Slot<CurveFuncRec>& f = Pick(in, pools.functions);
            vkfuzz::Reset();
            const int16_t status = U_cfncmp(&f.rec, stack);
            vkfuzz::CheckStatus(status);
            if (status == 0 && f.owner != stack)
                f.owner = nullptr;
            break;
        }
        case 8: {
            Slot<SurfaceRec>& s = Pick(in, pools.surfaces);
            vkfuzz::Reset();
            const int16_t status = U_surcmp(&s.rec, stack);
            vkfuzz::CheckStatus(status);
            if (status == 0 && s.owner != stack)
                s.owner = nullptr;
            break;
        }
        case 9: {
            // Split into numerator and weights and join again: the stored points come back.
            Slot<CurveRec>& numerator = Pick(in, pools.curves);
            Slot<CurveFuncRec>& weights = Pick(in, pools.functions);
            const bool numEmpty = U_iscurn(&numerator.rec) != 0;
            const bool wEmpty = U_iscfnn(&weights.rec) != 0;
            // Taken before the split, together with the saved points, because the numerator may be
            // the same slot as the curve and would then be overwritten.
            const bool rational = Readable(c) && U_iscurr(&c);
            std::vector<WeightedPointRec> saved;
            if (Readable(c))
                saved.assign(c.polygon->points, c.polygon->points + c.polygon->last + 1);
            MaybeRefuseHeap(in);
            vkfuzz::Reset();
            int16_t status = U_curnad(&c, &numerator.rec, &weights.rec, stack);
            vk::nurbs::FailHeapRequest(0);
            vkfuzz::CheckStatus(status);
            if (status != 0) {
                // A failed split may already have set up one of its targets. Ownership is recorded
                // for whatever is no longer empty, so that a later kill treats it correctly.
                if (numEmpty && !U_iscurn(&numerator.rec))
                    numerator.owner = stack;
                if (wEmpty && !U_iscfnn(&weights.rec))
                    weights.owner = stack;
                break;
            }
            if (numEmpty)
                numerator.owner = stack;
            // The weight function is claimed only for a rational curve. For a non-rational one the
            // join below is given a null weight record.
            if (rational && wEmpty)
                weights.owner = stack;
            // This slot can coincide with the curve, the numerator or neither, and may be too
            // small. A failing status is therefore accepted, and the points are compared only on
            // success.
            Slot<CurveRec>& joined = Pick(in, pools.curves);
            const bool joinedEmpty = U_iscurn(&joined.rec) != 0;
            vkfuzz::Reset();
            status =
                U_nadcur(&numerator.rec, rational ? &weights.rec : nullptr, &joined.rec, stack);
            vkfuzz::CheckStatus(status);
            if (status == 0) {
                if (joinedEmpty)
                    joined.owner = stack;
                Expect(joined.rec.polygon->last + 1 == static_cast<int32_t>(saved.size()));
                // Rationality is read from the first point: a non-rational curve's join carries
                // the non-rational mark throughout.
                if (!rational) {
                    // The saved copy is adjusted to what the join must produce. A point whose
                    // stored weight is 2 after a first point with the mark comes back with the
                    // mark.
                    for (WeightedPointRec& P : saved)
                        P.w = NONRATIONAL_MARK;
                }
                Expect(SameBytes(joined.rec.polygon->points, saved.data(),
                                 saved.size() * sizeof(WeightedPointRec)));
            }
            break;
        }
        case 10: {
            Slot<SurfaceRec>& s = Pick(in, pools.surfaces);
            Slot<SurfaceRec>& numerator = Pick(in, pools.surfaces);
            Slot<SurfaceFuncRec>& weights = Pick(in, pools.surfaceFunctions);
            const bool numEmpty = U_issurn(&numerator.rec) != 0;
            const bool wEmpty = U_issfnn(&weights.rec) != 0;
            // The net as it was: the numerator may be the surface itself.
            std::vector<WeightedPointRec> saved;
            const bool readable =
                !U_issurn(&s.rec) && s.rec.net->lastU >= 0 && s.rec.net->lastV >= 0;
            if (readable) {
                for (int32_t i = 0; i <= s.rec.net->lastU; ++i)
                    saved.insert(saved.end(), s.rec.net->rows[i],
                                 s.rec.net->rows[i] + s.rec.net->lastV + 1);
            }
            const bool rational = readable && U_issurr(&s.rec);
            MaybeRefuseHeap(in);
            vkfuzz::Reset();
            const int16_t status = U_surnad(&s.rec, &numerator.rec, &weights.rec, stack);
            vk::nurbs::FailHeapRequest(0);
            vkfuzz::CheckStatus(status);
            // Covers success and failure at once: a target that was empty before and is not now
            // got its storage from this stack.
            if (numEmpty && !U_issurn(&numerator.rec))
                numerator.owner = stack;
            if (wEmpty && !U_issfnn(&weights.rec))
                weights.owner = stack;
            if (status == 0) {
                // The numerator holds the stored coordinates, non-rational; the weight function
                // the weights.
                const NetRec& net = *numerator.rec.net;
                // Ties the size of the numerator to the net as it was, which also keeps the index
                // into the saved points within range. A surface that was not readable must not end
                // in status 0.
                Expect(readable &&
                       static_cast<size_t>(net.lastU + 1) * (net.lastV + 1) == saved.size());
                for (int32_t i = 0; i <= net.lastU; ++i) {
                    for (int32_t j = 0; j <= net.lastV; ++j) {
                        const WeightedPointRec& P =
                            saved[static_cast<size_t>(i) * (net.lastV + 1) + j];
                        const WeightedPointRec& N = net.rows[i][j];
                        // Covers x, y and z together as three consecutive doubles. The comparison
                        // is by bits because the split is expected to carry the coordinates over
                        // without dividing by the weight.
                        Expect(SameBytes(&N.x, &P.x, 3 * sizeof(double)) &&
                               N.w == NONRATIONAL_MARK);
                        if (rational)
                            Expect(
                                SameBytes(&weights.rec.values->rows[i][j], &P.w, sizeof(double)));
                    }
                }
            }
            break;
        }
        case 11: {
            Slot<SurfaceRec>& s = Pick(in, pools.surfaces);
            RectangleRec rect{in.Real(-5.0, 5.0), in.Real(-5.0, 5.0), in.Real(-5.0, 5.0),
                              in.Real(-5.0, 5.0)};
            // The rectangle may be reversed and the direction value out of range, so no result is
            // demanded. The calls have to leave the records in a state the later steps can still
            // use.
            U_surkts(&s.rec, &rect, static_cast<int16_t>(in.Int(-1, 4)));
            U_surnrr(&s.rec);
            std::array<SurfaceRec*, kSlots> all;
            for (int i = 0; i < kSlots; ++i)
                all[i] = &pools.surfaces[i].rec;
            U_maksco(all.data(), in.Int(-1, kSlots - 1));
            // U_issurc is asked only on a readable surface, while the calls above also receive
            // empty ones.
            if (!U_issurn(&s.rec) && s.rec.net->lastU >= 0 && s.rec.net->lastV >= 0) {
                const int closed = U_issurc(&s.rec, static_cast<int16_t>(in.Int(-1, 3)));
                Expect(closed == 0 || closed == 1);
            }
            break;
        }
        case 12: {
            if (!Readable(c)) {
                // This question is put to unreadable records too. The others in this case read
                // points and need a readable curve.
                Expect(U_arecwe(&c) == 0 || U_arecwe(&c) == 1);
                break;
            }
            Expect(U_arecwe(&c) == 0 || U_arecwe(&c) == 1);
            Expect(U_iscurc(&c) == 0 || U_iscurc(&c) == 1);
            const int32_t k = in.Int(0, c.polygon->last);
            const int16_t kind = static_cast<int16_t>(in.Int(0, 3));
            const int same = U_isp1dc(c.polygon->points, k, kind, in.Real(-1.0, 1.0));
            Expect(same == 0 || same == 1);
            break;
        }
        case 13: {
            if (!Readable(c))
                break;
            PointListRec list{};
            // Both ends reach two past the valid range on either side, and b may lie below a, so
            // each kind of index error can occur.
            const int32_t a = in.Int(-2, c.polygon->last + 2);
            const int32_t b = in.Int(-2, c.polygon->last + 2);
            MaybeRefuseHeap(in);
            vkfuzz::Reset();
            const int16_t status = U_mapcpl(&c, a, b, &list, stack);
            vk::nurbs::FailHeapRequest(0);
            vkfuzz::CheckStatus(status);
            if (b < a || a < 0 || b > c.polygon->last)
                ExpectError(status, ERR_INDEX);
            if (status == 0) {
                // The list is renumbered from 0: a = 2 and b = 5 give last 3, with list point 0
                // made from curve point 2. Its storage stays on the stack until the run ends.
                Expect(list.last == b - a);
                // The Euclidean points: stored coordinates over the weight where rational, a
                // planar z read as 0.
                for (int32_t i = 0; i <= list.last; ++i) {
                    const WeightedPointRec& P = c.polygon->points[a + i];
                    const bool rational = P.w != NONRATIONAL_MARK;
                    const double w = rational ? P.w : 1.0;
                    const double z = P.z == PLANAR_MARK ? 0.0 : P.z;
                    // Values that are not finite, or weights near zero, give quotients for which
                    // the tolerance below means nothing, so those points are left out.
                    if (!std::isfinite(P.x) || !std::isfinite(P.y) || !std::isfinite(z) ||
                        !std::isfinite(w) || std::fabs(w) < 0.01)
                        continue;
                    const PointRec& E = list.points[i];
                    // The planar mark is not a coordinate and must not be divided. For x = 6, w =
                    // 2 and a planar z the expected point has x = 3 and z = 0.
                    const double zWant = P.z == PLANAR_MARK ? 0.0 : z / w;
                    auto same = [](double got, double want) {
                        // The first comparison takes exact matches, including equal infinities,
                        // whose difference would be NaN. The second is relative for large values
                        // and absolute near zero because of the added 1.
                        return got == want ||
                               std::fabs(got - want) <= 1e-12 * (std::fabs(want) + 1.0);
                    };
                    Expect(same(E.x, P.x / w) && same(E.y, P.y / w) && same(E.z, zWant));
                }
            }
            break;
        }
        case 14: {
            Slot<SurfaceRec>& s = Pick(in, pools.surfaces);
            if (U_issurn(&s.rec) || s.rec.net->lastU < 0 || s.rec.net->lastV < 0)
                break;
            PointNetRec net{};
            // Each index goes one past the net on both sides, so single-row ranges, reversed
            // ranges and ranges just outside all occur.
            const int32_t ua = in.Int(-1, s.rec.net->lastU + 1),
                          ub = in.Int(-1, s.rec.net->lastU + 1);
            const int32_t va = in.Int(-1, s.rec.net->lastV + 1),
                          vb = in.Int(-1, s.rec.net->lastV + 1);
            MaybeRefuseHeap(in);
            vkfuzz::Reset();
            const int16_t status = U_mapcnt(&s.rec, ua, ub, va, vb, &net, stack);
            vk::nurbs::FailHeapRequest(0);
            vkfuzz::CheckStatus(status);
            if (ub < ua || ua < 0 || ub > s.rec.net->lastU || vb < va || va < 0 ||
                vb > s.rec.net->lastV) {
                ExpectError(status, ERR_INDEX);
            }
            if (status == 0) {
                Expect(net.lastU == ub - ua && net.lastV == vb - va);
                // Reads the far corner of the new net, the first element lost if a block were too
                // small. The volatile variable keeps the compiler from dropping the read.
                volatile double sink = net.rows[net.lastU][net.lastV].z;
                (void)sink;
            }
            break;
        }
        default: {
            // Half set-up records: a degree of -1 over real storage counts as empty.
            if (!U_iscurn(&c) && in.Byte() % 2) {
                // The pointers stay, so the storage checks still see real blocks while U_iscurn
                // reports an empty record. Clearing the owner keeps Kills away until a later maker
                // or check gives the slot fresh storage.
                c.degree = -1;
                slot.owner = nullptr;
            }
            break;
        }
    }
}

// Composite allocators with refused heap requests: on failure nothing dangles, at the end
// nothing stays behind.
void Composites(vkfuzz::Input& in, MemStackRec* stack) {
    // Sizes, count and degree can be negative. The allocators must then return null, because a
    // non-null result is written to at exactly these indices.
    const int32_t n = Last(in, 10);
    const int32_t m = Last(in, 10);
    const int32_t count = in.Int(-2, 4);
    const int16_t p = static_cast<int16_t>(in.Int(-1, 4));
    MaybeRefuseHeap(in);
    vkfuzz::Reset();
    switch (in.Byte() % 10) {
        case 0:
            if (CurveRec* c = S_getcur(n, p, m, stack)) {
                // Each case writes the elements at the highest indices, the ones that fall outside
                // if an allocation is one short. Nothing is killed here, so the storage remains on
                // the stack until N_enurbs.
                c->polygon->points[n].x = 1.0;
                c->knots->knots[m] = 1.0;
            }
            break;
        case 1:
            if (CurveFuncRec* f = S_getcfn(n, p, m, stack)) {
                f->values->values[n] = 1.0;
                f->knots->knots[m] = 1.0;
            }
            break;
        case 2:
            if (NetRec* net = S_getnet(n, m, stack)) {
                net->rows[n][m].w = 1.0;
            }
            break;
        case 3:
            if (ValueNetRec* v = S_getsvs(n, m, stack)) {
                v->rows[n][m] = 1.0;
            }
            break;
        case 4:
            if (CurveRec** cs = S_getcu2(n, p, m, count, stack)) {
                // The count is also a last index: cs[count] is the final curve of count + 1, and
                // its own arrays must have full size too.
                cs[count]->knots->knots[m] = 1.0;
                cs[count]->polygon->points[n].w = 1.0;
            }
            break;
        case 5:
            if (KnotVectorRec** ks = S_getkn2(m, count, stack)) {
                ks[count]->knots[m] = 1.0;
            }
            break;
        case 6:
            if (CurveRec** cs = S_getcu1(count, 1, stack)) {
                // These records come without arrays, so the last one has to read as empty rather
                // than hold leftover memory.
                Expect(U_iscurn(cs[count]) == 1);
            }
            break;
        case 7:
            if (SurfaceRec** ss = S_getsu1(count, 1, stack)) {
                Expect(U_issurn(ss[count]) == 1);
            }
            break;
        case 8:
            if (ValueListRec* v = S_getcvs(n, stack)) {
                v->values[n] = 1.0;
            }
            break;
        default:
            // The remainder keeps the four-level array small. It keeps the sign in C++, so n = 6
            // gives 2 while n = -2 stays -2 and still tests a negative size.
            if (double**** r = S_getr4d(n % 4, m % 4, count, p, stack)) {
                r[n % 4][m % 4][count][p] = 1.0;
            }
            break;
    }
    vk::nurbs::FailHeapRequest(0);
    // The error, if any, was recorded under an allocator's name.
    if (vk::nurbs::LastErrorCode() != 0)
        vkfuzz::CheckStatus(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    // Taken before the stacks are opened, so that the comparison at the end covers everything this
    // run requested.
    const int64_t live = vk::nurbs::LiveHeapRequests();
    Pools pools;
    N_inurbs(&pools.stacks[0]);
    N_inurbs(&pools.stacks[1]);
    // The slots must be put in the empty state before the first step, since every step begins by
    // asking whether a record is empty.
    for (int i = 0; i < kSlots; ++i) {
        Forget(pools.curves[i]);
        Forget(pools.functions[i]);
        Forget(pools.surfaces[i]);
        Forget(pools.surfaceFunctions[i]);
    }
    int steps = 0;
    // Each step spends at least the byte that selects it. Curve checks and conversions get two of
    // the twelve values each, since curves feed most of the other steps.
    while (!in.Empty() && steps++ < kMaxSteps) {
        switch (in.Byte() % 12) {
            case 0:
            case 1:
                CurveChecks(in, pools);
                break;
            case 2:
                FunctionChecks(in, pools);
                break;
            case 3:
                SurfaceChecksOf(in, Pick(in, pools.surfaces), &pools.stacks[in.Byte() % 2]);
                break;
            case 4:
                SurfaceChecksOf(in, Pick(in, pools.surfaceFunctions), &pools.stacks[in.Byte() % 2]);
                break;
            case 5:
                Copies(in, pools);
                break;
            case 6:
                Kills(in, pools);
                break;
            case 7:
                ArgumentChecks(in);
                break;
            case 8:
                StorageChecks(in, pools);
                break;
            case 9:
            case 10:
                Conversions(in, pools);
                break;
            default:
                Composites(in, &pools.stacks[in.Byte() % 2]);
                break;
        }
    }
    // Closing the stacks releases what is still on them, including blocks of forgotten slots and
    // of records that were made anew over old storage. No slot may be read after this.
    N_enurbs(&pools.stacks[0]);
    N_enurbs(&pools.stacks[1]);
    // Everything a stack record obtained is released with it.
    Expect(vk::nurbs::LiveHeapRequests() == live);
    return 0;
}
