// Curve and surface records: makers, the capacity rule of check-or-allocate, copiers,
// predicates, and the fillers and accessors under both of their names.
#include "nurbs/core/record_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"

namespace {

using vk::nurbs::FailHeapRequest;
using vk::nurbs::HeapRequestCount;
using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::nurbs::LiveHeapRequests;

// The name handed to the check-or-allocate routines. They report their errors under the caller's
// name rather than their own, so the tests expect this string back from LastErrorName.
constexpr char kCaller[] = "N_CALLER";

// Walks one numbered list of the stack and compares block addresses without reading the blocks. A
// hit shows both that a block was registered with this stack and that it went on the expected
// list; an empty list gives false.
bool OnList(const MemStackRec& stack, int list, const void* block) {
    for (const MemNodeRec* node = stack.heads[list]; node != nullptr; node = node->next) {
        if (node->block == block) {
            return true;
        }
    }
    return false;
}

// Gives each test its own memory stack and a leak check. Records built by the tests are not freed
// one by one: their storage belongs to stack_ and goes when the stack is closed.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count is taken before the stack is opened, so anything the stack itself holds must
        // also be gone by the comparison in TearDown.
        live_ = LiveHeapRequests();
        N_inurbs(&stack_);
        E_clrerr();
    }
    void TearDown() override {
        // Disarmed first, because the failure setting is not tied to stack_. A test that stops
        // early at an ASSERT could otherwise leave a pending failure to the next test.
        FailHeapRequest(0);
        N_enurbs(&stack_);
        // Comparing with the starting count rather than zero keeps the check valid when something
        // outside the test already holds memory.
        EXPECT_EQ(LiveHeapRequests(), live_);
    }
    // Checks the code and the reported routine together, since the same code can come from the
    // maker, from an inner allocator or under a caller's name.
    void ExpectError(int32_t code, const char* name) {
        EXPECT_EQ(LastErrorCode(), code);
        EXPECT_STREQ(LastErrorName(), name);
    }
    // A curve with distinct points and a clamped knot vector, on the test's stack.
    CurveRec Curve(int32_t n, int16_t p) {
        CurveRec curve;
        U_inicur(&curve);
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot be
        // used in a function that returns a record.
        EXPECT_EQ(U_getcur(&curve, n, p, n + p + 1, &stack_), 0);
        for (int32_t i = 0; i <= n; ++i) {
            // Coordinates and weight all depend on i, so a misplaced point shows up. The weight
            // starts at 1 and grows, for example to 6 at i = 5.
            curve.polygon->points[i] = {1.0 * i, 2.0 * i, -1.0 * i, 1.0 + i};
        }
        for (int32_t i = 0; i <= n + p + 1; ++i) {
            // The first p + 1 knots are 0, the last p + 1 are n - p + 1, and those between rise by
            // one. With n = 5 and p = 3 this gives 0 0 0 0 1 2 3 3 3 3, ten knots with last index
            // 9.
            curve.knots->knots[i] = i <= p ? 0.0 : (i > n ? 1.0 * (n - p + 1) : 1.0 * (i - p));
        }
        return curve;
    }
    // Builds a surface whose values identify their position: x is the row, y the column and z
    // their product. The U knots rise in halves while the V knots fall in whole steps, so mixing
    // up the two directions cannot go unnoticed. The knots serve only as data to be compared.
    SurfaceRec Surface(int32_t n, int32_t m, int16_t p, int16_t q) {
        SurfaceRec surface;
        U_inisur(&surface);
        EXPECT_EQ(U_getsur(&surface, n, m, p, q, n + p + 1, m + q + 1, &stack_), 0);
        for (int32_t i = 0; i <= n; ++i) {
            for (int32_t j = 0; j <= m; ++j) {
                surface.net->rows[i][j] = {1.0 * i, 1.0 * j, 1.0 * i * j, 1.0};
            }
        }
        for (int32_t i = 0; i <= n + p + 1; ++i) {
            surface.knotsU->knots[i] = 0.5 * i;
        }
        for (int32_t j = 0; j <= m + q + 1; ++j) {
            surface.knotsV->knots[j] = -1.0 * j;
        }
        return surface;
    }
    MemStackRec stack_;
    int64_t live_ = 0;
};

// Sizes are passed as last indices, so 4 means five points and 7 means eight knots. The list
// checks pin down where the record and its array are registered, since these are separate blocks.
TEST_F(RecordTest, MakersAllocateExactlyTheRequestedStorageOnTheGivenStack) {
    CurveRec curve;
    U_inicur(&curve);
    ASSERT_EQ(U_getcur(&curve, 4, 2, 7, &stack_), 0);
    EXPECT_EQ(curve.polygon->last, 4);
    EXPECT_EQ(curve.degree, 2);
    EXPECT_EQ(curve.knots->last, 7);
    EXPECT_TRUE(OnList(stack_, 22, curve.polygon));
    EXPECT_TRUE(OnList(stack_, 12, curve.polygon->points));
    EXPECT_TRUE(OnList(stack_, 26, curve.knots));
    EXPECT_TRUE(OnList(stack_, 5, curve.knots->knots));
    // Writes the full extent that was asked for, 4 + 1 points and 7 + 1 knots, so that a memory
    // checker can catch a block that is too short.
    std::memset(curve.polygon->points, 0, 5 * sizeof(WeightedPointRec));
    std::memset(curve.knots->knots, 0, 8 * sizeof(double));

    SurfaceRec surface;
    // The record is passed without U_inisur: a maker overwrites its output and does not depend on
    // what it held, unlike the check-or-allocate routines, which read it first.
    ASSERT_EQ(U_getsur(&surface, 2, 3, 1, 2, 4, 6, &stack_), 0);
    EXPECT_EQ(surface.net->lastU, 2);
    EXPECT_EQ(surface.net->lastV, 3);
    EXPECT_EQ(surface.degreeU, 1);
    EXPECT_EQ(surface.degreeV, 2);
    EXPECT_EQ(surface.knotsU->last, 4);
    EXPECT_EQ(surface.knotsV->last, 6);
    EXPECT_TRUE(OnList(stack_, 25, surface.net));
    EXPECT_TRUE(OnList(stack_, 13, surface.net->rows));
    // Clearing (2 + 1) * (3 + 1) = 12 points from the first row relies on the rows lying one after
    // another in a single block.
    std::memset(surface.net->rows[0], 0, 12 * sizeof(WeightedPointRec));

    CurveFuncRec function;
    ASSERT_EQ(U_getcfn(&function, 3, 1, 5, &stack_), 0);
    EXPECT_TRUE(OnList(stack_, 28, function.values));
    EXPECT_EQ(function.values->last, 3);
    SurfaceFuncRec surfaceFunction;
    ASSERT_EQ(U_getsfn(&surfaceFunction, 1, 2, 1, 1, 3, 4, &stack_), 0);
    EXPECT_TRUE(OnList(stack_, 29, surfaceFunction.values));
    // With last V index 2 a row holds three values, so row 1 must begin three values after row 0.
    // This is the same contiguous layout, now for a net of plain doubles.
    EXPECT_EQ(surfaceFunction.values->rows[1], surfaceFunction.values->rows[0] + 3);
    EXPECT_EQ(surfaceFunction.knotsV->last, 4);
}

// Whichever heap request a maker loses, it returns 1, the allocator that ran out is named, and
// the output record is as it was.
TEST_F(RecordTest, MakerFailureLeavesTheOutputRecordUnchanged) {
    // One row per maker. The void pointer lets four record types share one loop, and size limits
    // the comparison to the bytes that belong to the record. The requests field is the number of
    // heap requests a successful call makes; the end of the loop confirms it.
    struct Case {
        const char* name;
        int64_t requests;
        std::function<int16_t(void*, MemStackRec*)> make;
        size_t size;
    };
    const std::vector<Case> cases = {
        {"U_getcur", 8,
         [](void* r, MemStackRec* s) { return U_getcur(static_cast<CurveRec*>(r), 3, 2, 6, s); },
         sizeof(CurveRec)},
        {"U_getcfn", 8,
         [](void* r, MemStackRec* s) {
             return U_getcfn(static_cast<CurveFuncRec*>(r), 3, 2, 6, s);
         },
         sizeof(CurveFuncRec)},
        {"U_getsur", 14,
         [](void* r, MemStackRec* s) {
             return U_getsur(static_cast<SurfaceRec*>(r), 2, 2, 1, 1, 4, 4, s);
         },
         sizeof(SurfaceRec)},
        {"U_getsfn", 14,
         [](void* r, MemStackRec* s) {
             return U_getsfn(static_cast<SurfaceFuncRec*>(r), 2, 2, 1, 1, 4, 4, s);
         },
         sizeof(SurfaceFuncRec)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fails the first request, then the second, and so on up to the last, so that every point
        // at which the maker can run out of memory is tried.
        for (int64_t k = 1; k <= c.requests; ++k) {
            SCOPED_TRACE(k);
            // Raw bytes stand in for the record. The buffer must be at least as large as the
            // largest record in the table and aligned for its pointers, so a bigger record type
            // would need a bigger buffer.
            alignas(8) unsigned char record[64];
            // A non-zero pattern is used so that even a null pointer or a zero size written before
            // the failure changes the bytes.
            std::memset(record, 0xa5, sizeof record);
            unsigned char before[64];
            std::memcpy(before, record, sizeof record);
            // Counting starts afresh here: k = 1 makes the very next request fail, whatever was
            // requested in earlier rounds.
            FailHeapRequest(k);
            EXPECT_EQ(c.make(record, &stack_), 1);
            EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
            EXPECT_EQ(std::memcmp(record, before, c.size), 0);
            // Releases what the maker had obtained before it failed. The stack is not initialized
            // again before the next round, so the test also relies on it being usable after it has
            // been closed.
            N_enurbs(&stack_);
        }
        // Zero turns the failure off, so the last call shows that the maker succeeds after all the
        // failed rounds.
        FailHeapRequest(0);
        alignas(8) unsigned char record[64];
        const int64_t start = HeapRequestCount();
        EXPECT_EQ(c.make(record, &stack_), 0);
        // Guards the table. If a maker began to make more requests than listed, the loop above
        // would miss the later ones, and this comparison would fail.
        EXPECT_EQ(HeapRequestCount() - start, c.requests);
    }

    // A surface that cannot have its control net names the 2-D allocator.
    SurfaceRec surface;
    U_inisur(&surface);
    // The sixth request falls within the allocation of the control net, which is why the error
    // carries the name of the inner allocator and not U_GETSUR.
    FailHeapRequest(2 + 4);
    EXPECT_EQ(U_getsur(&surface, 3, 3, 2, 2, 6, 6, &stack_), 1);
    ExpectError(ERR_MEMORY, "S_GETC2D");
    EXPECT_EQ(U_issurn(&surface), 1);

    CurveRec curve;
    U_inicur(&curve);
    // A bad size is an input error and is reported by the maker itself, in contrast to the memory
    // error above, which names the allocator.
    EXPECT_EQ(U_getcur(&curve, 3, 2, -1, &stack_), 1);
    ExpectError(ERR_INPUT, "U_GETCUR");
    SurfaceFuncRec function;
    U_inisfn(&function);
    EXPECT_EQ(U_getsfn(&function, 1, -1, 1, 1, 3, 3, &stack_), 1);
    ExpectError(ERR_INPUT, "U_GETSFN");
    EXPECT_EQ(U_issfnn(&function), 1);
}

// Sizes that no record can have are refused under the maker's own name, the record left empty.
TEST_F(RecordTest, MakersNameThemselvesForImpossibleSizes) {
    CurveFuncRec function;
    U_inicfn(&function);
    // The two sizes are tried separately, first the last value index and then the last knot index,
    // so that a check on just one of them would not pass.
    EXPECT_EQ(U_getcfn(&function, -1, 1, 3, &stack_), 1);
    ExpectError(ERR_INPUT, "U_GETCFN");
    EXPECT_EQ(U_iscfnn(&function), 1);
    EXPECT_EQ(U_getcfn(&function, 2, 1, -2, &stack_), 1);
    ExpectError(ERR_INPUT, "U_GETCFN");
    EXPECT_EQ(U_iscfnn(&function), 1);

    SurfaceRec surface;
    U_inisur(&surface);
    EXPECT_EQ(U_getsur(&surface, 2, -1, 1, 1, 4, 3, &stack_), 1);
    ExpectError(ERR_INPUT, "U_GETSUR");
    EXPECT_EQ(U_issurn(&surface), 1);
    // The control net size is valid here and only the V knot size is not. The record must still be
    // empty afterwards, with no net left attached.
    EXPECT_EQ(U_getsur(&surface, 2, 2, 1, 1, 4, -1, &stack_), 1);
    ExpectError(ERR_INPUT, "U_GETSUR");
    EXPECT_EQ(U_issurn(&surface), 1);
}

// The rule under test is that a record does not remember how much was allocated. Its present last
// indices are taken as its capacity, so using it for a smaller curve permanently lowers what later
// calls will accept.
TEST_F(RecordTest, PresentSizesOfASetUpCurveAreItsCapacity) {
    CurveRec curve;
    U_inicur(&curve);
    const int64_t start = HeapRequestCount();
    ASSERT_EQ(U_curchk(&curve, 10, 3, 14, kCaller, &stack_), 0);
    EXPECT_EQ(HeapRequestCount() - start, 8);  // an empty record is allocated
    EXPECT_EQ(curve.polygon->last, 10);
    EXPECT_EQ(curve.knots->last, 14);
    // Copies the pointers, not the storage, which is enough to tell later whether the same blocks
    // are still in use.
    const CurveRec allocated = curve;

    const int64_t reused = HeapRequestCount();
    // Both sizes fit, 5 within 10 and 9 within 14, so no memory is requested and the record just
    // takes the new sizes and degree.
    ASSERT_EQ(U_curchk(&curve, 5, 2, 9, kCaller, &stack_), 0);
    EXPECT_EQ(HeapRequestCount(), reused);
    EXPECT_EQ(curve.polygon, allocated.polygon);
    EXPECT_EQ(curve.polygon->last, 5);
    EXPECT_EQ(curve.degree, 2);
    EXPECT_EQ(curve.knots->last, 9);

    // The storage has room for (8, 12), but the record's sizes no longer say so.
    EXPECT_EQ(U_curchk(&curve, 8, 3, 12, kCaller, &stack_), 1);
    ExpectError(ERR_STORAGE, kCaller);
    EXPECT_EQ(curve.polygon->last, 5);
    EXPECT_EQ(curve.degree, 2);
    EXPECT_EQ(curve.knots->last, 9);
    // Five points fit, but last knot index 10 exceeds the present 9. Each size is checked on its
    // own, and one that is too large is enough for a refusal.
    EXPECT_EQ(U_curchk(&curve, 5, 3, 10, kCaller, &stack_), 1);
    // A negative size would pass a plain "not larger than the capacity" test, so it has to be
    // recognized separately, as an input error instead of a storage error.
    EXPECT_EQ(U_curchk(&curve, -1, 3, 5, kCaller, &stack_), 1);
    ExpectError(ERR_INPUT, kCaller);
    EXPECT_EQ(HeapRequestCount(), reused);

    // A record with only its degree unset counts as empty and is allocated anew.
    curve.degree = -1;
    ASSERT_EQ(U_curchk(&curve, 2, 1, 4, kCaller, &stack_), 0);
    // The addresses are bound to differ because the old polygon has not been freed. It stays on
    // stack_ until TearDown, although the record no longer points to it.
    EXPECT_NE(curve.polygon, allocated.polygon);
}

TEST_F(RecordTest, CheckOrAllocateOfFunctionsAndSurfacesFollowsTheSameRule) {
    CurveFuncRec function;
    U_inicfn(&function);
    ASSERT_EQ(U_cfnchk(&function, 6, 2, 9, kCaller, &stack_), 0);
    EXPECT_EQ(function.values->last, 6);
    ASSERT_EQ(U_cfnchk(&function, 4, 1, 6, kCaller, &stack_), 0);
    EXPECT_EQ(function.values->last, 4);
    EXPECT_EQ(function.degree, 1);
    // Room for last index 6 was allocated, but the call before reduced the record to 4, so 5 is
    // now refused.
    EXPECT_EQ(U_cfnchk(&function, 5, 1, 6, kCaller, &stack_), 1);
    ExpectError(ERR_STORAGE, kCaller);

    SurfaceRec surface;
    U_inisur(&surface);
    ASSERT_EQ(U_surchk(&surface, 4, 5, 2, 3, 7, 9, kCaller, &stack_), 0);
    ASSERT_EQ(U_surchk(&surface, 3, 3, 1, 1, 5, 5, kCaller, &stack_), 0);
    int32_t n, m, r, s;
    // The order is last net index in U and V, then last knot index in U and V. The comparisons
    // below depend on it.
    U_surind(&surface, &n, &m, &r, &s);
    EXPECT_EQ(std::vector<int32_t>({n, m, r, s}), std::vector<int32_t>({3, 3, 5, 5}));
    // Every row exceeds the present sizes 3, 3, 5, 5 by one in a single position, so each of the
    // four limits is shown to be enforced by itself.
    const int32_t tooLarge[4][4] = {{4, 3, 5, 5}, {3, 4, 5, 5}, {3, 3, 6, 5}, {3, 3, 5, 6}};
    for (const auto& size : tooLarge) {
        EXPECT_EQ(U_surchk(&surface, size[0], size[1], 1, 1, size[2], size[3], kCaller, &stack_),
                  1);
        ExpectError(ERR_STORAGE, kCaller);
        // Read again after each refusal. If a refused call changed some sizes, the following rows
        // would be measured against the wrong capacity.
        U_surind(&surface, &n, &m, &r, &s);
        EXPECT_EQ(std::vector<int32_t>({n, m, r, s}), std::vector<int32_t>({3, 3, 5, 5}));
    }
    EXPECT_EQ(U_surchk(&surface, 1, 1, 1, 1, -1, 3, kCaller, &stack_), 1);
    ExpectError(ERR_INPUT, kCaller);

    SurfaceFuncRec surfaceFunction;
    U_inisfn(&surfaceFunction);
    ASSERT_EQ(U_sfnchk(&surfaceFunction, 2, 2, 1, 1, 4, 4, kCaller, &stack_), 0);
    EXPECT_EQ(U_sfnchk(&surfaceFunction, 2, 3, 1, 1, 4, 4, kCaller, &stack_), 1);
    ExpectError(ERR_STORAGE, kCaller);
    // Sizes equal to the present ones are accepted, and the refused call just before has not
    // spoiled the record.
    ASSERT_EQ(U_sfnchk(&surfaceFunction, 2, 2, 1, 1, 4, 4, kCaller, &stack_), 0);
}

// Copying follows the capacity rule: an empty target is allocated, a large enough one is reused,
// and a smaller one is refused under the copier's own name.
TEST_F(RecordTest, CopiesAreEqualAndIndependentAndMayBeMadeInPlace) {
    const CurveRec curve = Curve(5, 3);
    CurveRec copy;
    U_inicur(&copy);
    ASSERT_EQ(U_curcop(&curve, &copy, &stack_), 0);
    EXPECT_NE(copy.polygon->points, curve.polygon->points);
    EXPECT_EQ(copy.degree, 3);
    EXPECT_EQ(
        std::memcmp(copy.polygon->points, curve.polygon->points, 6 * sizeof(WeightedPointRec)), 0);
    EXPECT_EQ(std::memcmp(copy.knots->knots, curve.knots->knots, 10 * sizeof(double)), 0);
    // Equal contents alone would not rule out shared storage, so one side is changed and the other
    // must keep its 0.0.
    copy.polygon->points[0].x = 99.0;
    EXPECT_EQ(curve.polygon->points[0].x, 0.0);

    // Into a larger set-up record: its storage is reused, its sizes become the curve's.
    CurveRec larger = Curve(8, 3);
    WeightedPointRec* storage = larger.polygon->points;
    const int64_t requests = HeapRequestCount();
    // The source needs last indices 5 and 9, and the target offers 8 and 12. Knot 9 of the target
    // was 6 before the copy and must be 3 afterwards, which shows that the knots are really
    // overwritten.
    ASSERT_EQ(U_curcop(&curve, &larger, &stack_), 0);
    EXPECT_EQ(HeapRequestCount(), requests);
    EXPECT_EQ(larger.polygon->points, storage);
    EXPECT_EQ(larger.polygon->last, 5);
    EXPECT_EQ(larger.knots->last, 9);
    EXPECT_EQ(larger.knots->knots[9], curve.knots->knots[9]);

    // This record shares its blocks with curve, so source and target are the same storage. The
    // copy must neither allocate nor damage it; point 5 keeps its weight of 1 + 5 = 6.
    CurveRec self = curve;
    ASSERT_EQ(U_curcop(&self, &self, &stack_), 0);
    EXPECT_EQ(HeapRequestCount(), requests);
    EXPECT_EQ(self.polygon->points[5].w, 6.0);

    CurveRec smaller = Curve(2, 1);
    EXPECT_EQ(U_curcop(&curve, &smaller, &stack_), 1);
    ExpectError(ERR_STORAGE, "U_CURCOP");
    CurveRec empty;
    // The target is already set up here, so the failure can only come from the empty source.
    U_inicur(&empty);
    EXPECT_EQ(U_curcop(&empty, &copy, &stack_), 1);
    ExpectError(ERR_INPUT, "U_CURCOP");

    const SurfaceRec surface = Surface(3, 2, 2, 1);
    SurfaceRec surfaceCopy;
    U_inisur(&surfaceCopy);
    ASSERT_EQ(U_surcop(&surface, &surfaceCopy, &stack_), 0);
    EXPECT_EQ(surfaceCopy.degreeU, 2);
    EXPECT_EQ(surfaceCopy.degreeV, 1);
    for (int32_t i = 0; i <= 3; ++i) {
        for (int32_t j = 0; j <= 2; ++j) {
            EXPECT_EQ(surfaceCopy.net->rows[i][j].z, 1.0 * i * j);
        }
    }
    // The last knots check that the arrays are copied to their end: index 3 + 2 + 1 = 6 gives 0.5
    // * 6 = 3.0 in U, and index 2 + 1 + 1 = 4 gives -4.0 in V.
    EXPECT_EQ(surfaceCopy.knotsU->knots[6], 3.0);
    EXPECT_EQ(surfaceCopy.knotsV->knots[4], -4.0);
    SurfaceRec surfaceSelf = surface;
    ASSERT_EQ(U_surcop(&surfaceSelf, &surfaceSelf, &stack_), 0);
    // Only the V size is too small, with last index 1 against 2, while the U size matches.
    SurfaceRec small = Surface(3, 1, 2, 1);
    EXPECT_EQ(U_surcop(&surface, &small, &stack_), 1);
    ExpectError(ERR_STORAGE, "U_SURCOP");
}

// There is no separate flag for the kind of a curve or surface. Special values in z and w of the
// first control point mark it as planar or nonrational, so code that overwrites that point can
// change the kind of the whole record.
TEST_F(RecordTest, KindIsReadFromTheFirstControlPoint) {
    CurveRec curve = Curve(2, 1);
    struct Case {
        double z, w;
        int rational, spatial;
    };
    // The first four rows cover the combinations of marked and ordinary values, showing that z and
    // w are judged independently. The last row negates both marks: they count only with their
    // exact sign, not by magnitude.
    const Case cases[] = {{1.0, 2.0, 1, 1},
                          {1.0, NONRATIONAL_MARK, 0, 1},
                          {PLANAR_MARK, 0.5, 1, 0},
                          {PLANAR_MARK, NONRATIONAL_MARK, 0, 0},
                          {-PLANAR_MARK, -NONRATIONAL_MARK, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        curve.polygon->points[0].z = c.z;
        curve.polygon->points[0].w = c.w;
        curve.polygon->points[1] = {0, 0, PLANAR_MARK, NONRATIONAL_MARK};  // never looked at
        EXPECT_EQ(U_iscurr(&curve), c.rational);
        EXPECT_EQ(U_iscur3(&curve), c.spatial);
    }
    SurfaceRec surface = Surface(2, 2, 1, 1);
    for (int32_t i = 0; i <= 2; ++i) {
        for (int32_t j = 0; j <= 2; ++j) {
            surface.net->rows[i][j].w = NONRATIONAL_MARK;
        }
    }
    EXPECT_EQ(U_issurr(&surface), 0);
    // All nine weights carried the mark until now. Changing this single one makes the surface
    // rational although the other eight are still marked.
    surface.net->rows[0][0].w = 0.5;
    EXPECT_EQ(U_issurr(&surface), 1);
}

TEST_F(RecordTest, ARecordIsEmptyWhenAnyOfItsPartsIsUnset) {
    const CurveRec curve = Curve(2, 1);
    EXPECT_EQ(U_iscurn(&curve), 0);
    // Assigning the record copies only its pointers and degree, so parts can be unset in the
    // variant while curve stays intact for the next case.
    CurveRec variant = curve;
    variant.polygon = nullptr;
    EXPECT_EQ(U_iscurn(&variant), 1);
    variant = curve;
    variant.degree = -1;
    EXPECT_EQ(U_iscurn(&variant), 1);
    variant = curve;
    variant.knots = nullptr;
    EXPECT_EQ(U_iscurn(&variant), 1);
    CurveFuncRec function;
    U_inicfn(&function);
    EXPECT_EQ(U_iscfnn(&function), 1);

    const SurfaceRec surface = Surface(1, 1, 1, 1);
    EXPECT_EQ(U_issurn(&surface), 0);
    // One part is unset per round, starting from a fresh copy, so that a part cleared earlier
    // cannot hide a check that is missing.
    for (int part = 0; part < 5; ++part) {
        SurfaceRec changed = surface;
        switch (part) {
            case 0:
                changed.net = nullptr;
                break;
            case 1:
                changed.degreeU = -1;
                break;
            case 2:
                changed.degreeV = -1;
                break;
            case 3:
                changed.knotsU = nullptr;
                break;
            default:
                changed.knotsV = nullptr;
                break;
        }
        EXPECT_EQ(U_issurn(&changed), 1) << part;
    }
    SurfaceFuncRec surfaceFunction;
    U_inisfn(&surfaceFunction);
    EXPECT_EQ(U_issfnn(&surfaceFunction), 1);
    EXPECT_EQ(surfaceFunction.degreeU, -1);
    EXPECT_EQ(surfaceFunction.degreeV, -1);

    // The outputs start with values that differ from those of an empty record, which proves that
    // the call writes them and does not simply return.
    int32_t n = 0, m = 0;
    WeightedPointRec* points = &curve.polygon->points[0];
    int16_t p = 0;
    double* knots = curve.knots->knots;
    // At this point the variant lacks only its knots; its polygon is present and its degree is 1.
    // Even so the call reports every part as unset, so callers never receive half a curve.
    U_curbre(&variant, &n, &points, &p, &m, &knots);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(p, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(knots, nullptr);
}

// The fillers store the addresses of the arrays they are given and copy nothing. The arrays are
// local here and must outlive the records that point to them.
TEST_F(RecordTest, CurveAccessorsReadWhatTheFillersStored) {
    WeightedPointRec points[3] = {};
    double knots[5] = {0, 0, 0.5, 1, 1};
    PolygonRec polygon;
    U_makpl1(&polygon, points, 2);
    KnotVectorRec knotRecord;
    U_makknt(&knotRecord, knots, 4);
    CurveRec curve;
    U_makcu1(&curve, &polygon, 1, &knotRecord);

    int32_t n = 0, m = 0;
    int16_t p = 0;
    WeightedPointRec* pointsOut = nullptr;
    double* knotsOut = nullptr;
    KnotVectorRec* knotRecordOut = nullptr;
    PolygonRec* polygonOut = nullptr;
    U_curind(&curve, &n, &m);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m, 4);
    // The degree is delivered twice, as the return value and through the pointer.
    EXPECT_EQ(U_curdeg(&curve, &p), 1);
    EXPECT_EQ(p, 1);
    U_curpol(&curve, &n, &pointsOut);
    EXPECT_EQ(pointsOut, points);
    U_curknt(&curve, &m, &knotsOut);
    EXPECT_EQ(knotsOut, knots);
    U_curknp(&curve, &knotRecordOut);
    EXPECT_EQ(knotRecordOut, &knotRecord);
    // The outputs are reset between accessors, since they already hold the expected addresses and
    // a call that wrote nothing would otherwise pass.
    pointsOut = nullptr;
    knotsOut = nullptr;
    U_curpwu(&curve, &pointsOut, &knotsOut);
    EXPECT_EQ(pointsOut, points);
    EXPECT_EQ(knotsOut, knots);
    U_curppk(&curve, &polygonOut, &p, &knotRecordOut);
    EXPECT_EQ(polygonOut, &polygon);
    pointsOut = nullptr;
    knotRecordOut = nullptr;
    knotsOut = nullptr;
    U_curpku(&curve, &pointsOut, &knotRecordOut, &knotsOut);
    EXPECT_EQ(pointsOut, points);
    EXPECT_EQ(knotRecordOut, &knotRecord);
    EXPECT_EQ(knotsOut, knots);
    double start = 0, end = 0;
    // The array is changed after the record was filled, and the change is seen through the record.
    // It also separates the end knots from their neighbours: the parameter range comes from the
    // first and last knot, -2 and 3, and not from the 0 and 1 next to them.
    knots[0] = -2.0;
    knots[4] = 3.0;
    U_curpar(&curve, &start, &end);
    EXPECT_EQ(start, -2.0);
    EXPECT_EQ(end, 3.0);
    U_curbre(&curve, &n, &pointsOut, &p, &m, &knotsOut);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(m, 4);

    // Changes sizes and degree only. The sizes live in the polygon and knot records, so they
    // change for anyone else who holds those records, while the arrays stay where they are.
    U_defcur(&curve, 1, 0, 2);
    EXPECT_EQ(polygon.last, 1);
    EXPECT_EQ(curve.degree, 0);
    EXPECT_EQ(knotRecord.last, 2);
    EXPECT_EQ(polygon.points, points);
    WeightedPointRec otherPoints[2];
    double otherKnots[3];
    // The counterpart of U_defcur: it exchanges the arrays and leaves the sizes alone. Whoever
    // calls it must supply arrays that suit the present sizes, here two points and three knots.
    U_curspu(&curve, otherPoints, otherKnots);
    EXPECT_EQ(polygon.points, otherPoints);
    EXPECT_EQ(knotRecord.knots, otherKnots);
    EXPECT_EQ(polygon.last, 1);
    U_defknt(&knotRecord, 1);
    U_kntbre(&knotRecord, &m, &knotsOut);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(knotsOut, otherKnots);
    U_inicur(&curve);
    EXPECT_EQ(U_iscurn(&curve), 1);
    EXPECT_EQ(curve.degree, -1);
}

TEST_F(RecordTest, CurveFunctionNamesServeTheFunctionRecord) {
    double values[4] = {1, 2, 3, 4};
    double knots[6] = {0, 0, 0, 1, 1, 1};
    ValueListRec list;
    U_makcvl(&list, values, 3);
    KnotVectorRec knotRecord;
    U_makknt(&knotRecord, knots, 5);
    CurveFuncRec function;
    U_makcf1(&function, &list, 2, &knotRecord);

    int32_t n = 0, m = 0;
    int16_t p = 0;
    double* valuesOut = nullptr;
    double* knotsOut = nullptr;
    KnotVectorRec* knotRecordOut = nullptr;
    ValueListRec* listOut = nullptr;
    U_cfnind(&function, &n, &m);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m, 5);
    EXPECT_EQ(U_cfndeg(&function, &p), 2);
    U_cfncvl(&function, &n, &valuesOut);
    EXPECT_EQ(valuesOut, values);
    U_cfnknt(&function, &m, &knotsOut);
    EXPECT_EQ(knotsOut, knots);
    U_cfnknp(&function, &knotRecordOut);
    EXPECT_EQ(knotRecordOut, &knotRecord);
    // Cleared so that the next call has to deliver both addresses itself.
    valuesOut = knotsOut = nullptr;
    U_cfnfuu(&function, &valuesOut, &knotsOut);
    EXPECT_EQ(valuesOut, values);
    EXPECT_EQ(knotsOut, knots);
    U_cfncpk(&function, &listOut, &p, &knotRecordOut);
    EXPECT_EQ(listOut, &list);
    U_cfnbre(&function, &n, &valuesOut, &p, &m, &knotsOut);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(m, 5);
    U_defcfn(&function, 2, 1, 4);
    EXPECT_EQ(list.last, 2);
    EXPECT_EQ(function.degree, 1);
    EXPECT_EQ(knotRecord.last, 4);
    double otherValues[3], otherKnots[5];
    // The new arrays have three values and five knots, matching the last indices 2 and 4 set just
    // before, because the exchange does not alter the sizes.
    U_cfnsfu(&function, otherValues, otherKnots);
    EXPECT_EQ(list.values, otherValues);
    EXPECT_EQ(knotRecord.knots, otherKnots);
    U_inicfn(&function);
    EXPECT_EQ(U_iscfnn(&function), 1);
}

TEST_F(RecordTest, SurfaceAccessorsReadWhatTheFillersStored) {
    WeightedPointRec data[6] = {};
    // A net is reached through a table of row pointers. Both rows point into one block of six
    // points, the second starting three points in.
    WeightedPointRec* rows[2] = {data, data + 3};
    double knotsU[4] = {0, 0, 1, 1};
    // The V range 5 to 7 does not overlap the U range 0 to 1, so U_surpar cannot return the two
    // directions exchanged without failing the test.
    double knotsV[6] = {5, 5, 5, 7, 7, 7};
    NetRec net;
    U_maknt1(&net, rows, 1, 2);
    KnotVectorRec recordU, recordV;
    U_makknt(&recordU, knotsU, 3);
    U_makknt(&recordV, knotsV, 5);
    SurfaceRec surface;
    U_maksu1(&surface, &net, 1, 2, &recordU, &recordV);

    int32_t n, m, r, s;
    int16_t p, q;
    U_surind(&surface, &n, &m, &r, &s);
    EXPECT_EQ(std::vector<int32_t>({n, m, r, s}), std::vector<int32_t>({1, 2, 3, 5}));
    U_surdeg(&surface, &p, &q);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(q, 2);
    WeightedPointRec** rowsOut = nullptr;
    U_surnet(&surface, &n, &m, &rowsOut);
    EXPECT_EQ(rowsOut, rows);
    double* uOut = nullptr;
    double* vOut = nullptr;
    U_surknt(&surface, &r, &s, &uOut, &vOut);
    EXPECT_EQ(uOut, knotsU);
    EXPECT_EQ(vOut, knotsV);
    KnotVectorRec *recordUOut = nullptr, *recordVOut = nullptr;
    U_surknp(&surface, &recordUOut, &recordVOut);
    EXPECT_EQ(recordUOut, &recordU);
    EXPECT_EQ(recordVOut, &recordV);
    rowsOut = nullptr;
    uOut = vOut = nullptr;
    U_surpwu(&surface, &rowsOut, &uOut, &vOut);
    EXPECT_EQ(rowsOut, rows);
    EXPECT_EQ(uOut, knotsU);
    EXPECT_EQ(vOut, knotsV);
    NetRec* netOut = nullptr;
    U_surnpk(&surface, &netOut, &p, &q, &recordUOut, &recordVOut);
    EXPECT_EQ(netOut, &net);
    rowsOut = nullptr;
    recordUOut = recordVOut = nullptr;
    U_surpku(&surface, &rowsOut, &recordUOut, &recordVOut, &uOut, &vOut);
    EXPECT_EQ(rowsOut, rows);
    EXPECT_EQ(recordVOut, &recordV);
    U_surbre(&surface, &n, &m, &rowsOut, &p, &q, &r, &s, &uOut, &vOut);
    EXPECT_EQ(std::vector<int32_t>({n, m, p, q, r, s}), std::vector<int32_t>({1, 2, 1, 2, 3, 5}));
    double u0, u1, v0, v1;
    U_surpar(&surface, &u0, &u1, &v0, &v1);
    EXPECT_EQ(std::vector<double>({u0, u1, v0, v1}), std::vector<double>({0, 1, 5, 7}));

    // The arguments are net sizes, degrees and knot sizes, each as a U and V pair. They fit
    // together in both directions: 0 + 0 + 1 = 1 and 1 + 1 + 1 = 3.
    U_defsur(&surface, 0, 1, 0, 1, 1, 3);
    U_surind(&surface, &n, &m, &r, &s);
    EXPECT_EQ(std::vector<int32_t>({n, m, r, s}), std::vector<int32_t>({0, 1, 1, 3}));
    EXPECT_EQ(surface.degreeU, 0);
    // One row is enough, since the last U index is now 0. The table itself is replaced here, not
    // the points it leads to.
    WeightedPointRec* otherRows[1] = {data};
    double otherU[2], otherV[4];
    U_surspu(&surface, otherRows, otherU, otherV);
    EXPECT_EQ(net.rows, otherRows);
    EXPECT_EQ(recordU.knots, otherU);
    EXPECT_EQ(recordV.knots, otherV);
    EXPECT_EQ(net.lastU, 0);
    U_inisur(&surface);
    EXPECT_EQ(surface.degreeU, -1);
    EXPECT_EQ(surface.degreeV, -1);
    EXPECT_EQ(U_issurn(&surface), 1);
}

TEST_F(RecordTest, SurfaceFunctionNamesServeTheFunctionRecord) {
    double data[4] = {1, 2, 3, 4};
    double* rows[2] = {data, data + 2};
    double knotsU[4] = {0, 0, 1, 1};
    double knotsV[4] = {2, 2, 3, 3};
    ValueNetRec values;
    U_maksvl(&values, rows, 1, 1);
    KnotVectorRec recordU, recordV;
    U_makknt(&recordU, knotsU, 3);
    U_makknt(&recordV, knotsV, 3);
    SurfaceFuncRec function;
    U_maksf1(&function, &values, 1, 1, &recordU, &recordV);

    int32_t n, m, r, s;
    U_sfnind(&function, &n, &m, &r, &s);
    EXPECT_EQ(std::vector<int32_t>({n, m, r, s}), std::vector<int32_t>({1, 1, 3, 3}));
    double** rowsOut = nullptr;
    U_sfnsvl(&function, &n, &m, &rowsOut);
    EXPECT_EQ(rowsOut, rows);
    double *uOut = nullptr, *vOut = nullptr;
    // Reset because the call before already stored this address.
    rowsOut = nullptr;
    U_sfnfuv(&function, &rowsOut, &uOut, &vOut);
    EXPECT_EQ(rowsOut, rows);
    EXPECT_EQ(vOut, knotsV);
    ValueNetRec* valuesOut = nullptr;
    int16_t p, q;
    KnotVectorRec *recordUOut = nullptr, *recordVOut = nullptr;
    U_sfnspk(&function, &valuesOut, &p, &q, &recordUOut, &recordVOut);
    EXPECT_EQ(valuesOut, &values);
    EXPECT_EQ(recordUOut, &recordU);
    U_defsfn(&function, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(values.lastU, 0);
    EXPECT_EQ(recordV.last, 1);
    // Zero is a valid size and a valid degree. A record whose parts are all present is not empty,
    // however small it has been made.
    EXPECT_EQ(U_issfnn(&function), 0);
}

}  // namespace
