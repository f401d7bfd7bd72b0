// Memory stacks: list placement, array layout, release order, killers, and the failure paths
// reached by refusing chosen heap requests.
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/record_utils.h"

namespace {

using vk::nurbs::FailHeapRequest;
using vk::nurbs::HeapRequestCount;
using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::nurbs::LiveHeapRequests;

// Blocks of every list, head first.
using Snapshot = std::vector<std::vector<const void*>>;

// Walks every list from its head. New nodes go in at the head, so the newest block comes first.
// The snapshot keeps addresses and no contents, so comparing two of them shows any change in
// membership or order, even after blocks were freed.
Snapshot Blocks(const MemStackRec& stack) {
    Snapshot lists(MEMSTACK_LISTS);
    for (int i = 0; i < MEMSTACK_LISTS; ++i) {
        for (const MemNodeRec* node = stack.heads[i]; node != nullptr; node = node->next) {
            lists[i].push_back(node->block);
        }
    }
    return lists;
}

// Data blocks, row tables and record shells count one each: a 2-D array adds two and a curve from
// S_getcur adds five.
size_t BlockCount(const MemStackRec& stack) {
    size_t count = 0;
    for (const auto& list : Blocks(stack)) {
        count += list.size();
    }
    return count;
}

// The observer is a plain function without a context argument, so the addresses it sees are
// gathered in a global. They are only compared, since the storage behind them is being released.
std::vector<const void*> g_released;
void RecordRelease(const void* block) {
    g_released.push_back(block);
}

// A stack record opened for each test and closed after it; checks that nothing is leaked.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The baseline is taken before the record is opened, so TearDown measures what this test
        // added and not what was live already.
        live_ = LiveHeapRequests();
        N_inurbs(&stack_);
        E_clrerr();
        g_released.clear();
    }
    // The order matters: refusals and the observer are switched off first, so that closing runs
    // normally and is not recorded, and the live count is compared after the close has given
    // everything back.
    void TearDown() override {
        FailHeapRequest(0);
        vk::nurbs::ObserveBlockReleases(nullptr);
        N_enurbs(&stack_);
        EXPECT_EQ(LiveHeapRequests(), live_) << "heap requests leaked";
    }
    void ExpectError(int32_t code, const char* name) {
        EXPECT_EQ(LastErrorCode(), code);
        EXPECT_STREQ(LastErrorName(), name);
    }
    MemStackRec stack_;
    int64_t live_ = 0;
};

// Which lists each allocator fills (data first, top last) and how many elements it gives.
struct Placement {
    const char* name;
    std::function<void*(MemStackRec*)> allocate;
    // The order of the entries is used: front() is taken as the list of the data block and back()
    // as the list of the block whose address the allocator returns. For a one-block allocator they
    // are the same.
    std::vector<int> lists;
    size_t dataBytes;  // bytes written into the data block to prove its size
};

// Arguments are last indices, so each size is the product of the indices plus one times the
// element size. S_geti2d(2, 3) holds 3 * 4 = 12 integers, and S_getr4d(1, 0, 2, 1) holds 2 * 1 * 3
// * 2 = 12 doubles. The failure test also relies on the length of the list column, so a new entry
// must name every list the allocator touches.
std::vector<Placement> Placements() {
    return {
        {"S_GETF1D", [](MemStackRec* s) { return (void*)S_getf1d(4, s); }, {0}, 5 * 2},
        {"S_GETI1D", [](MemStackRec* s) { return (void*)S_geti1d(0, s); }, {2}, 1 * 4},
        {"S_GETR1D", [](MemStackRec* s) { return (void*)S_getr1d(3, s); }, {5}, 4 * 8},
        {"S_GETP1D", [](MemStackRec* s) { return (void*)S_getp1d(2, s); }, {9}, 3 * 24},
        {"S_GETC1D", [](MemStackRec* s) { return (void*)S_getc1d(2, s); }, {12}, 3 * 32},
        {"S_GETCUS", [](MemStackRec* s) { return (void*)S_getcus(s); }, {15}, sizeof(CurveRec)},
        {"S_GETCUA", [](MemStackRec* s) { return (void*)S_getcua(2, s); }, {16}, 3 * sizeof(void*)},
        {"S_GETSUS", [](MemStackRec* s) { return (void*)S_getsus(s); }, {19}, sizeof(SurfaceRec)},
        {"S_GETSUA", [](MemStackRec* s) { return (void*)S_getsua(1, s); }, {20}, 2 * sizeof(void*)},
        {"S_GETPOS", [](MemStackRec* s) { return (void*)S_getpos(s); }, {22}, sizeof(PolygonRec)},
        {"S_GETNES", [](MemStackRec* s) { return (void*)S_getnes(s); }, {25}, sizeof(NetRec)},
        {"S_GETKNS",
         [](MemStackRec* s) { return (void*)S_getkns(s); },
         {26},
         sizeof(KnotVectorRec)},
        {"S_GETKPA", [](MemStackRec* s) { return (void*)S_getkpa(3, s); }, {27}, 4 * sizeof(void*)},
        {"S_GETCVL", [](MemStackRec* s) { return (void*)S_getcvl(s); }, {28}, sizeof(ValueListRec)},
        {"S_GETSVL", [](MemStackRec* s) { return (void*)S_getsvl(s); }, {29}, sizeof(ValueNetRec)},
        {"S_GETCFS", [](MemStackRec* s) { return (void*)S_getcfs(s); }, {30}, sizeof(CurveFuncRec)},
        {"S_GETI2D", [](MemStackRec* s) { return (void*)S_geti2d(2, 3, s); }, {2, 3}, 12 * 4},
        {"S_GETR2D", [](MemStackRec* s) { return (void*)S_getr2d(0, 0, s); }, {5, 6}, 1 * 8},
        {"S_GETP2D", [](MemStackRec* s) { return (void*)S_getp2d(1, 2, s); }, {9, 10}, 6 * 24},
        {"S_GETC2D", [](MemStackRec* s) { return (void*)S_getc2d(3, 1, s); }, {12, 13}, 8 * 32},
        {"S_GETR3D", [](MemStackRec* s) { return (void*)S_getr3d(1, 2, 3, s); }, {5, 6, 7}, 24 * 8},
        {"S_GETR4D",
         [](MemStackRec* s) { return (void*)S_getr4d(1, 0, 2, 1, s); },
         {5, 6, 7, 8},
         12 * 8},
    };
}

TEST_F(MemoryTest, EachAllocatorFillsItsListsOnlyAndGivesLastIndexPlusOneElements) {
    for (const Placement& placement : Placements()) {
        SCOPED_TRACE(placement.name);
        // A fresh record for each allocator means that any block found belongs to the call under
        // test.
        MemStackRec stack;
        N_inurbs(&stack);
        void* top = placement.allocate(&stack);
        ASSERT_NE(top, nullptr);
        const Snapshot lists = Blocks(stack);
        for (int i = 0; i < MEMSTACK_LISTS; ++i) {
            const bool used = std::find(placement.lists.begin(), placement.lists.end(), i) !=
                              placement.lists.end();
            EXPECT_EQ(lists[i].size(), used ? 1u : 0u) << "list " << i;
        }
        // The top block is what the allocator returns; the data block is the full size (the
        // sanitizer run would report a write past it).
        EXPECT_EQ(lists[placement.lists.back()][0], top);
        // For shells and pointer arrays this overwrites the pointers held in the block. Closing
        // still has to work, so N_enurbs must release by the lists and not by following what the
        // blocks contain.
        std::memset(const_cast<void*>(lists[placement.lists.front()][0]), 0x5a,
                    placement.dataBytes);
        N_enurbs(&stack);
        EXPECT_EQ(BlockCount(stack), 0u);
    }
}

TEST_F(MemoryTest, MultiDimensionalArraysAreRowOrderViewsOfOneDataBlock) {
    const int32_t n = 2, m = 4;
    double** rows = S_getr2d(n, m, &stack_);
    ASSERT_NE(rows, nullptr);
    for (int32_t i = 0; i <= n; ++i) {
        // With m = 4 a row has five elements, so row 2 begins at element 10 of the data.
        EXPECT_EQ(rows[i], rows[0] + i * (m + 1));
    }
    WeightedPointRec** net = S_getc2d(n, m, &stack_);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(stack_.heads[12]->block, net[0]);
    for (int32_t i = 0; i <= n; ++i) {
        EXPECT_EQ(net[i], net[0] + i * (m + 1));
    }

    // Element (i, j, k) of a 3-D array sits at (i(b+1) + j)(c+1) + k of the data.
    const int32_t a = 2, b = 3, c = 1;
    double*** cube = S_getr3d(a, b, c, &stack_);
    ASSERT_NE(cube, nullptr);
    // The newest block heads its list, so this is the cube's data and not that of the earlier 2-D
    // array, which also sits on list 5. For example, element (1, 2, 1) lies at (1 * 4 + 2) * 2 + 1
    // = 13.
    const double* data3 = static_cast<const double*>(stack_.heads[5]->block);
    EXPECT_EQ(stack_.heads[6]->block, cube[0]);
    for (int32_t i = 0; i <= a; ++i) {
        for (int32_t j = 0; j <= b; ++j) {
            for (int32_t k = 0; k <= c; ++k) {
                EXPECT_EQ(&cube[i][j][k], data3 + (i * (b + 1) + j) * (c + 1) + k);
            }
        }
    }

    // And element (i, j, k, l) of a 4-D array at ((i(b+1) + j)(c+1) + k)(d+1) + l.
    const int32_t d = 2;
    // List 5 now starts with the 4-D data, so the head has to be read again after this call. Lists
    // 6 and 7 hold the pointer tables from the innermost outwards. Element (1, 2, 1, 2) lies at
    // ((1 * 4 + 2) * 2 + 1) * 3 + 2 = 41.
    double**** block = S_getr4d(a, b, c, d, &stack_);
    ASSERT_NE(block, nullptr);
    const double* data4 = static_cast<const double*>(stack_.heads[5]->block);
    EXPECT_EQ(stack_.heads[7]->block, block[0]);
    EXPECT_EQ(stack_.heads[6]->block, block[0][0]);
    for (int32_t i = 0; i <= a; ++i) {
        for (int32_t j = 0; j <= b; ++j) {
            for (int32_t k = 0; k <= c; ++k) {
                for (int32_t l = 0; l <= d; ++l) {
                    EXPECT_EQ(&block[i][j][k][l],
                              data4 + ((i * (b + 1) + j) * (c + 1) + k) * (d + 1) + l);
                }
            }
        }
    }
}

TEST_F(MemoryTest, CloseFreesListsInAscendingOrderNewestFirst) {
    // The requests are made in an order that differs from the release order: the points come first
    // but sit on list 12, and the flags come last but sit on list 0. Releasing simply in reverse
    // order of allocation would give another sequence.
    WeightedPointRec* points = S_getc1d(1, &stack_);
    double* older = S_getr1d(1, &stack_);
    double* newer = S_getr1d(1, &stack_);
    int16_t* flags = S_getf1d(1, &stack_);
    EXPECT_EQ(stack_.heads[5]->block, newer);
    EXPECT_EQ(stack_.heads[5]->next->block, older);

    vk::nurbs::ObserveBlockReleases(RecordRelease);
    N_enurbs(&stack_);
    const std::vector<const void*> expected = {flags, newer, older, points};
    EXPECT_EQ(g_released, expected);
    EXPECT_EQ(BlockCount(stack_), 0u);

    // Closing an empty record, or closing twice, does nothing; the record can be reused.
    N_enurbs(&stack_);
    // The observer is still installed, so a second release of any block would raise the count
    // above four.
    EXPECT_EQ(g_released.size(), 4u);
    ASSERT_NE(S_getr1d(0, &stack_), nullptr);
    EXPECT_EQ(BlockCount(stack_), 1u);
}

// Every single-block killer: the head, a middle and the last node, a block never allocated and
// the same block twice.
struct Killer {
    const char* name;
    // The list on which the killer looks for its block; a block on any other list must be left
    // alone.
    int list;
    std::function<void*(MemStackRec*)> allocate;
    std::function<void(void*, MemStackRec*)> kill;
};

// The wrappers cast back to the typed pointer so that one table can hold killers of different
// types. The test also passes addresses of other types through them, which works because an
// unknown block is compared by address and not read.
std::vector<Killer> Killers() {
    return {
        {"U_kilr1d", 5, [](MemStackRec* s) { return (void*)S_getr1d(2, s); },
         [](void* b, MemStackRec* s) { U_kilr1d(static_cast<double*>(b), s); }},
        {"U_kilp1d", 9, [](MemStackRec* s) { return (void*)S_getp1d(2, s); },
         [](void* b, MemStackRec* s) { U_kilp1d(static_cast<PointRec*>(b), s); }},
        {"U_kilc1d", 12, [](MemStackRec* s) { return (void*)S_getc1d(2, s); },
         [](void* b, MemStackRec* s) { U_kilc1d(static_cast<WeightedPointRec*>(b), s); }},
        {"U_kilpol", 22, [](MemStackRec* s) { return (void*)S_getpos(s); },
         [](void* b, MemStackRec* s) { U_kilpol(static_cast<PolygonRec*>(b), s); }},
        {"U_kilnet", 25, [](MemStackRec* s) { return (void*)S_getnes(s); },
         [](void* b, MemStackRec* s) { U_kilnet(static_cast<NetRec*>(b), s); }},
        {"U_kilknt", 26, [](MemStackRec* s) { return (void*)S_getkns(s); },
         [](void* b, MemStackRec* s) { U_kilknt(static_cast<KnotVectorRec*>(b), s); }},
        {"U_kilcvl", 28, [](MemStackRec* s) { return (void*)S_getcvl(s); },
         [](void* b, MemStackRec* s) { U_kilcvl(static_cast<ValueListRec*>(b), s); }},
    };
}

TEST_F(MemoryTest, KillersUnlinkExactlyTheGivenBlockFromTheirOwnList) {
    for (const Killer& killer : Killers()) {
        SCOPED_TRACE(killer.name);
        MemStackRec stack;
        N_inurbs(&stack);
        MemStackRec other;
        N_inurbs(&other);
        void* first = killer.allocate(&stack);
        void* second = killer.allocate(&stack);
        void* third = killer.allocate(&stack);
        void* foreign = killer.allocate(&other);
        int16_t* elsewhere = S_getf1d(0, &stack);  // a block of another list
        using List = std::vector<const void*>;
        // Takes a new snapshot on each call, so every check sees the list as the latest kill left
        // it.
        auto list = [&] { return Blocks(stack)[killer.list]; };
        ASSERT_EQ(list(), (List{third, second, first}));

        // Unknown blocks change nothing: never allocated, of another record, of another list.
        double local = 0.0;
        // The address of a local variable was never allocated. A killer that freed its argument
        // without first finding it on the list would corrupt the heap here.
        killer.kill(&local, &stack);
        killer.kill(nullptr, &stack);
        killer.kill(foreign, &stack);
        killer.kill(elsewhere, &stack);
        EXPECT_EQ(list(), (List{third, second, first}));
        EXPECT_EQ(Blocks(other)[killer.list], (List{foreign}));
        EXPECT_EQ(Blocks(stack)[0], (List{elsewhere}));

        killer.kill(second, &stack);  // middle
        EXPECT_EQ(list(), (List{third, first}));
        // The block is already freed, so the pointer may serve for comparison only. No node holds
        // it any more and the call must end without a release.
        killer.kill(second, &stack);  // twice
        EXPECT_EQ(list(), (List{third, first}));
        killer.kill(first, &stack);  // last
        EXPECT_EQ(list(), (List{third}));
        // With the head removed, the list head itself has to change to null. The call after this
        // one then searches an empty list.
        killer.kill(third, &stack);  // head, the only node
        EXPECT_TRUE(list().empty());
        killer.kill(third, &stack);  // empty list
        EXPECT_TRUE(list().empty());
        N_enurbs(&stack);
        N_enurbs(&other);
    }
}

TEST_F(MemoryTest, KillingARowBlockFreesRowsAndDataButOnlyWhenTheRowsAreOnTheRecord) {
    // An unrelated block on the list that also receives the net's data; it must survive the kill.
    WeightedPointRec* keep = S_getc1d(0, &stack_);
    WeightedPointRec** rows = S_getc2d(2, 2, &stack_);
    ASSERT_NE(rows, nullptr);
    // The data address is saved now because rows can no longer be read once it is freed. The
    // killer faces the same order: it releases the rows first, so it has to take rows[0] before
    // that.
    WeightedPointRec* data = rows[0];
    vk::nurbs::ObserveBlockReleases(RecordRelease);
    U_kilc2d(rows, &stack_);
    EXPECT_EQ(g_released, (std::vector<const void*>{rows, data}));
    EXPECT_TRUE(Blocks(stack_)[13].empty());
    EXPECT_EQ(Blocks(stack_)[12], (std::vector<const void*>{keep}));

    // Rows that are not on the record (here a local array) point at data that is: neither is
    // freed.
    g_released.clear();
    // The local table's first entry is a block that really is on list 12. Freeing the data without
    // first finding the rows on list 13 would release it wrongly.
    WeightedPointRec* localRows[1] = {keep};
    U_kilc2d(localRows, &stack_);
    U_kilc2d(nullptr, &stack_);
    EXPECT_TRUE(g_released.empty());
    EXPECT_EQ(Blocks(stack_)[12], (std::vector<const void*>{keep}));
}

TEST_F(MemoryTest, RecordKillersFreeTheStorageInOrderAndLeaveTheRecord) {
    CurveRec* curve = S_getcur(3, 2, 6, &stack_);
    ASSERT_NE(curve, nullptr);
    const CurveRec before = *curve;
    // The addresses are collected before the kill, since the polygon and knot records they are
    // read from are freed by it.
    const std::vector<const void*> curveOrder = {curve->polygon, curve->polygon->points,
                                                 curve->knots, curve->knots->knots};
    vk::nurbs::ObserveBlockReleases(RecordRelease);
    U_kilcur(curve, &stack_);
    EXPECT_EQ(g_released, curveOrder);
    // The shell keeps its old pointers and they now lead to freed storage. A caller must not
    // follow them, nor kill the same curve again, before setting them anew.
    EXPECT_EQ(std::memcmp(curve, &before, sizeof before), 0);
    EXPECT_EQ(BlockCount(stack_), 1u);  // the CurveRec shell itself

    // A record lacking a pointer frees nothing.
    g_released.clear();
    U_kilcur(nullptr, &stack_);
    // The knot vector is real and on the record, so an empty release list shows that the missing
    // pointer stops the whole kill and not just its own half.
    CurveRec noPolygon = {nullptr, 2, S_getknt(3, &stack_)};
    U_kilcur(&noPolygon, &stack_);
    CurveRec noKnots = {S_getpol(1, &stack_), 1, nullptr};
    U_kilcur(&noKnots, &stack_);
    EXPECT_TRUE(g_released.empty());

    SurfaceRec surface;
    ASSERT_EQ(U_getsur(&surface, 2, 3, 1, 2, 4, 6, &stack_), 0);
    const std::vector<const void*> surfaceOrder = {
        surface.net,           surface.net->rows, surface.net->rows[0], surface.knotsU,
        surface.knotsU->knots, surface.knotsV,    surface.knotsV->knots};
    const size_t blocksBefore = BlockCount(stack_);
    // The copy shares all blocks with surface. If a partial kill released the net or the U knots,
    // the complete kill below would no longer find them.
    SurfaceRec noV = surface;
    noV.knotsV = nullptr;
    U_kilsur(&noV, &stack_);
    U_kilsur(nullptr, &stack_);
    EXPECT_TRUE(g_released.empty());
    U_kilsur(&surface, &stack_);
    EXPECT_EQ(g_released, surfaceOrder);
    // Seven blocks go: net record, row table, control points, and a record and an array for each
    // knot vector. The surface itself is a local variable and was not among them.
    EXPECT_EQ(BlockCount(stack_), blocksBefore - surfaceOrder.size());

    g_released.clear();
    CurveFuncRec function;
    ASSERT_EQ(U_getcfn(&function, 4, 3, 8, &stack_), 0);
    const std::vector<const void*> functionOrder = {function.values, function.values->values,
                                                    function.knots, function.knots->knots};
    U_kilcfn(&function, &stack_);
    EXPECT_EQ(g_released, functionOrder);
}

TEST_F(MemoryTest, NegativeLastIndicesAreRefusedWithoutAllocating) {
    struct Case {
        const char* name;
        std::function<void*(MemStackRec*)> allocate;
    };
    // The composite entries matter most. S_getcur(3, 2, -1) has a usable polygon size and a bad
    // knot index, so all sizes must be checked before the first piece is made, or a polygon would
    // be left on the record. The error names the composite, not one of its parts.
    const std::vector<Case> cases = {
        {"S_GETF1D", [](MemStackRec* s) { return (void*)S_getf1d(-1, s); }},
        {"S_GETI1D", [](MemStackRec* s) { return (void*)S_geti1d(-2, s); }},
        {"S_GETR1D", [](MemStackRec* s) { return (void*)S_getr1d(-1, s); }},
        {"S_GETP1D", [](MemStackRec* s) { return (void*)S_getp1d(INT32_MIN, s); }},
        {"S_GETC1D", [](MemStackRec* s) { return (void*)S_getc1d(-1, s); }},
        {"S_GETCUA", [](MemStackRec* s) { return (void*)S_getcua(-1, s); }},
        {"S_GETSUA", [](MemStackRec* s) { return (void*)S_getsua(-1, s); }},
        {"S_GETKPA", [](MemStackRec* s) { return (void*)S_getkpa(-1, s); }},
        {"S_GETI2D", [](MemStackRec* s) { return (void*)S_geti2d(2, -1, s); }},
        {"S_GETR2D", [](MemStackRec* s) { return (void*)S_getr2d(-1, 2, s); }},
        {"S_GETP2D", [](MemStackRec* s) { return (void*)S_getp2d(-1, -1, s); }},
        {"S_GETC2D", [](MemStackRec* s) { return (void*)S_getc2d(0, -1, s); }},
        {"S_GETR3D", [](MemStackRec* s) { return (void*)S_getr3d(1, 1, -1, s); }},
        {"S_GETR4D", [](MemStackRec* s) { return (void*)S_getr4d(1, 1, 1, -1, s); }},
        {"S_GETPOL", [](MemStackRec* s) { return (void*)S_getpol(-1, s); }},
        {"S_GETKNT", [](MemStackRec* s) { return (void*)S_getknt(-1, s); }},
        {"S_GETCVS", [](MemStackRec* s) { return (void*)S_getcvs(-1, s); }},
        {"S_GETNET", [](MemStackRec* s) { return (void*)S_getnet(1, -1, s); }},
        {"S_GETSVS", [](MemStackRec* s) { return (void*)S_getsvs(-1, 1, s); }},
        {"S_GETCUR", [](MemStackRec* s) { return (void*)S_getcur(3, 2, -1, s); }},
        {"S_GETCFN", [](MemStackRec* s) { return (void*)S_getcfn(-1, 2, 6, s); }},
        {"S_GETCU1", [](MemStackRec* s) { return (void*)S_getcu1(-1, 1, s); }},
        {"S_GETSU1", [](MemStackRec* s) { return (void*)S_getsu1(-1, 0, s); }},
        {"S_GETCU2", [](MemStackRec* s) { return (void*)S_getcu2(3, 2, 6, -1, s); }},
        {"S_GETKN2", [](MemStackRec* s) { return (void*)S_getkn2(-1, 2, s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is read before the call, so equality afterwards shows that nothing was even
        // asked of the heap, not merely that it was given back.
        const int64_t requests = HeapRequestCount();
        EXPECT_EQ(c.allocate(&stack_), nullptr);
        ExpectError(ERR_INPUT, c.name);
        EXPECT_EQ(HeapRequestCount(), requests);
        EXPECT_EQ(BlockCount(stack_), 0u);
    }
}

TEST_F(MemoryTest, SizesBeyondAddressableMemoryAreOutOfMemoryWithoutAHeapRequest) {
    const int64_t requests = HeapRequestCount();
    // Each dimension is 2^31 elements, which makes 2^62 doubles or 2^65 bytes. In 64-bit
    // arithmetic that product wraps to 0, so the size has to be checked before it is multiplied
    // out; otherwise a tiny block would pass for a huge array.
    EXPECT_EQ(S_getr2d(INT32_MAX, INT32_MAX, &stack_), nullptr);
    ExpectError(ERR_MEMORY, "S_GETR2D");
    EXPECT_EQ(S_getc2d(INT32_MAX, INT32_MAX, &stack_), nullptr);
    ExpectError(ERR_MEMORY, "S_GETC2D");
    EXPECT_EQ(S_getr3d(INT32_MAX, INT32_MAX, 1, &stack_), nullptr);
    ExpectError(ERR_MEMORY, "S_GETR3D");
    EXPECT_EQ(S_getr4d(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, &stack_), nullptr);
    ExpectError(ERR_MEMORY, "S_GETR4D");
    EXPECT_EQ(HeapRequestCount(), requests);
    EXPECT_EQ(BlockCount(stack_), 0u);
}

// Refusing each heap request of an allocator in turn: every refusal gives null and error 15 under
// the allocator's name, and the record is exactly as it was (nothing linked, nothing leaked).
TEST_F(MemoryTest, SingleAndMultiBlockFailuresLeaveTheRecordAsItWas) {
    for (const Placement& placement : Placements()) {
        SCOPED_TRACE(placement.name);
        // Blocks already present on lists 5 and 12 make the test stricter: undoing a failed array
        // must remove its own nodes and leave older ones on the same lists in place.
        S_getr1d(1, &stack_);  // the record already holds blocks
        S_getc1d(1, &stack_);
        S_getr1d(0, &stack_);
        const Snapshot before = Blocks(stack_);
        const int64_t live = LiveHeapRequests();
        const int64_t start = HeapRequestCount();
        // A successful run on a separate record counts the requests without changing stack_. It
        // has to be closed before the loop, because live was read before it was filled.
        MemStackRec probe;
        N_inurbs(&probe);
        placement.allocate(&probe);
        const int64_t requests = HeapRequestCount() - start;
        N_enurbs(&probe);
        // Each block costs one request for its storage and one for its list node, so a 1-D array
        // takes 2 and S_getr4d takes 8.
        EXPECT_EQ(requests, 2 * static_cast<int64_t>(placement.lists.size()));
        for (int64_t k = 1; k <= requests; ++k) {
            SCOPED_TRACE(k);
            E_clrerr();
            // Counting starts anew with each call, so k picks the same step of the allocation
            // every time. Odd k refuses a block and even k a node.
            FailHeapRequest(k);
            EXPECT_EQ(placement.allocate(&stack_), nullptr);
            ExpectError(ERR_MEMORY, placement.name);
            EXPECT_EQ(Blocks(stack_), before);
            EXPECT_EQ(LiveHeapRequests(), live);
        }
        N_enurbs(&stack_);
    }
}

// A composite that fails keeps the pieces it already has; the error names the allocator that
// failed. Each step of S_getcur is one single-block allocation of two heap requests.
TEST_F(MemoryTest, CompositeFailureKeepsEarlierPiecesAndNamesTheFailingAllocator) {
    const std::vector<std::string> steps = {"S_GETPOS", "S_GETC1D", "S_GETKNS", "S_GETR1D",
                                            "S_GETCUS"};
    for (int64_t k = 1; k <= 2 * static_cast<int64_t>(steps.size()); ++k) {
        SCOPED_TRACE(k);
        FailHeapRequest(k);
        EXPECT_EQ(S_getcur(3, 2, 6, &stack_), nullptr);
        // Two requests per step: k = 5 gives (5 - 1) / 2 = 2, the knot record, so the error names
        // S_GETKNS and the two earlier blocks remain.
        const size_t failedStep = static_cast<size_t>((k - 1) / 2);
        ExpectError(ERR_MEMORY, steps[failedStep].c_str());
        EXPECT_EQ(BlockCount(stack_), failedStep);
        // The pieces left by a failure stay on the record until it is closed; without this they
        // would add to the count of the next round.
        N_enurbs(&stack_);
    }
    FailHeapRequest(0);
    ASSERT_NE(S_getcur(3, 2, 6, &stack_), nullptr);
    EXPECT_EQ(BlockCount(stack_), steps.size());

    // A net fails in its control points: the shell stays, and "S_GETC2D" is named.
    N_enurbs(&stack_);
    FailHeapRequest(2 + 4);  // the last node of the 2-D array
    EXPECT_EQ(S_getnet(2, 2, &stack_), nullptr);
    ExpectError(ERR_MEMORY, "S_GETC2D");
    // The 2-D array takes back all of its own blocks when its last node fails, while the net shell
    // made before it stays. Undoing is thus done per array and not for the composite as a whole.
    EXPECT_EQ(Blocks(stack_)[25].size(), 1u);
    EXPECT_EQ(BlockCount(stack_), 1u);
}

TEST_F(MemoryTest, ShellArraysLinkTheirPointersFirstAndCanBeEmptied) {
    const int32_t count = 3;
    // The second argument 1 asks for emptied shells, which the null checks and the degrees of -1
    // confirm. The last index 3 gives four shells on list 15 and one pointer array on list 16.
    CurveRec** curves = S_getcu1(count, 1, &stack_);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(Blocks(stack_)[16].size(), 1u);
    EXPECT_EQ(Blocks(stack_)[15].size(), static_cast<size_t>(count + 1));
    for (int32_t i = 0; i <= count; ++i) {
        EXPECT_EQ(U_iscurn(curves[i]), 1);
        EXPECT_EQ(curves[i]->degree, -1);
    }
    SurfaceRec** surfaces = S_getsu1(count, 1, &stack_);
    ASSERT_NE(surfaces, nullptr);
    for (int32_t i = 0; i <= count; ++i) {
        EXPECT_EQ(U_issurn(surfaces[i]), 1);
        EXPECT_EQ(surfaces[i]->degreeU, -1);
        EXPECT_EQ(surfaces[i]->degreeV, -1);
    }
    // Uninitialised shells: only their number is checked.
    ASSERT_NE(S_getsu1(0, 0, &stack_), nullptr);
    // Four surface shells from the first call and one from this call make five.
    EXPECT_EQ(Blocks(stack_)[19].size(), static_cast<size_t>(count + 2));
    N_enurbs(&stack_);

    // The third shell fails: the pointer array and two shells stay on the record.
    FailHeapRequest(2 + 2 * 2 + 1);
    // The pointer array takes requests 1 and 2 and the first two shells take 3 to 6, so request 7
    // is the first of the third shell.
    EXPECT_EQ(S_getcu1(count, 1, &stack_), nullptr);
    ExpectError(ERR_MEMORY, "S_GETCUS");
    EXPECT_EQ(Blocks(stack_)[16].size(), 1u);
    EXPECT_EQ(Blocks(stack_)[15].size(), 2u);
    N_enurbs(&stack_);
    // Request 2 is the node of the pointer array. The array's storage has been granted by then and
    // must be given back, since no list leads to it.
    FailHeapRequest(2);
    EXPECT_EQ(S_getsu1(count, 0, &stack_), nullptr);
    ExpectError(ERR_MEMORY, "S_GETSUA");
    EXPECT_EQ(BlockCount(stack_), 0u);
}

// S_getcu2 and S_getkn2 link their pointer array last. Whatever request fails, the array is not
// on the record and not leaked; the members made before the failure stay.
TEST_F(MemoryTest, MemberArraysLinkThePointerArrayLastAndNeverLeakIt) {
    struct Case {
        const char* name;
        int pointerList;
        std::function<void*(MemStackRec*)> allocate;
        // A curve is five blocks of two requests each, making 10; a knot vector is a record and an
        // array, making 4.
        int64_t requestsPerMember;
        const char* memberStep;  // allocator named when the first request of a member fails
    };
    const int32_t count = 2;
    const std::vector<Case> cases = {
        {"S_GETCU2", 16, [](MemStackRec* s) { return (void*)S_getcu2(3, 2, 6, count, s); }, 10,
         "S_GETPOS"},
        {"S_GETKN2", 27, [](MemStackRec* s) { return (void*)S_getkn2(5, count, s); }, 4,
         "S_GETKNS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t live = LiveHeapRequests();
        // One request for the pointer array at the start, the members, and one for the array's
        // node at the end. For S_getcu2 that is 1 + 3 * 10 + 1 = 32.
        const int64_t requests = 1 + (count + 1) * c.requestsPerMember + 1;
        for (int64_t k = 1; k <= requests; ++k) {
            SCOPED_TRACE(k);
            FailHeapRequest(k);
            EXPECT_EQ(c.allocate(&stack_), nullptr);
            EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
            // Request 1 is the array, so members start at request 2. For S_getcu2, k = 12 gives
            // (12 - 2) / 10 = 1 finished member and remainder 0, which is the first request of the
            // second member and so is reported under S_GETPOS. Refusals inside a member name other
            // allocators, and only their code is checked.
            const int64_t membersDone = k <= 1 ? 0 : (k - 2) / c.requestsPerMember;
            if (k == 1 || k == requests) {
                EXPECT_STREQ(LastErrorName(), c.name);  // the array or its node
            } else if ((k - 2) % c.requestsPerMember == 0) {
                EXPECT_STREQ(LastErrorName(), c.memberStep);
            }
            EXPECT_TRUE(Blocks(stack_)[c.pointerList].empty());
            if (k == requests) {
                // At the last request all members exist and only the node of the array is refused:
                // 30 / 10 = 3 members for count 2.
                EXPECT_EQ(membersDone, count + 1);
            }
            N_enurbs(&stack_);
            // Closing frees what is on the record, and the pointer array is not on it after a
            // failure. The count can return to its start only if the failed call released the
            // array itself.
            EXPECT_EQ(LiveHeapRequests(), live);
        }
        FailHeapRequest(0);
        void* made = c.allocate(&stack_);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Blocks(stack_)[c.pointerList], (std::vector<const void*>{made}));
        N_enurbs(&stack_);
    }
}

TEST_F(MemoryTest, MemberArraysHoldCompleteRecordsOfTheRequestedSizes) {
    CurveRec** curves = S_getcu2(4, 3, 8, 2, &stack_);
    ASSERT_NE(curves, nullptr);
    for (int i = 0; i <= 2; ++i) {
        EXPECT_EQ(curves[i]->polygon->last, 4);
        EXPECT_EQ(curves[i]->degree, 3);
        EXPECT_EQ(curves[i]->knots->last, 8);
        for (int j = i + 1; j <= 2; ++j) {
            // Every pair of curves is compared, so that no two members share one block of control
            // points.
            EXPECT_NE(curves[i]->polygon->points, curves[j]->polygon->points);
        }
    }
    KnotVectorRec** vectors = S_getkn2(7, 1, &stack_);
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(vectors[0]->last, 7);
    EXPECT_EQ(vectors[1]->last, 7);
    EXPECT_NE(vectors[0]->knots, vectors[1]->knots);

    CurveFuncRec* function = S_getcfn(5, 2, 8, &stack_);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->values->last, 5);
    EXPECT_EQ(function->degree, 2);
    EXPECT_EQ(function->knots->last, 8);
    ValueNetRec* values = S_getsvs(2, 3, &stack_);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->lastU, 2);
    EXPECT_EQ(values->lastV, 3);
    // With a last V index of 3 each row has four values, so the second row starts four places
    // after the first.
    EXPECT_EQ(values->rows[1], values->rows[0] + 4);
}

// Storage given back by one record serves the next requests: blocks of every size that live at
// the same time never share a byte, stay aligned for any element, and keep what was written.
TEST_F(MemoryTest, StorageReleasedAndTakenAgainNeverOverlapsALiveBlock) {
    struct Written {
        unsigned char* bytes;
        size_t size;
        // The test takes 3 * 43 = 129 blocks, so an unsigned char is enough to give each its own
        // mark.
        unsigned char mark;
    };
    std::vector<Written> live;
    unsigned char mark = 0;
    // An ASSERT inside the lambda leaves only the lambda, so a null block is not filled or listed,
    // but the test itself goes on.
    auto take = [&](MemStackRec* on, int32_t last) {
        // From 2 bytes up to blocks beyond the small sizes.
        auto* block = reinterpret_cast<unsigned char*>(S_getf1d(last, on));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
        const size_t size = (static_cast<size_t>(last) + 1) * sizeof(int16_t);
        std::memset(block, ++mark, size);
        live.push_back({block, size, mark});
    };
    MemStackRec other;
    N_inurbs(&other);
    for (int round = 0; round < 3; ++round) {
        for (int32_t last = 0; last < 300; last += 7) {
            take(&stack_, last);
        }
        // A second record takes and gives back blocks of the same sizes while the first holds on.
        for (int32_t last = 0; last < 300; last += 5) {
            // The indices are scaled so that both calls ask for similar sizes: for last = 100 they
            // are 26 doubles, 208 bytes, and 101 short integers, 202 bytes.
            ASSERT_NE(S_getr1d(last / 4, &other), nullptr);
            ASSERT_NE(S_getf1d(last, &other), nullptr);
        }
        // Gives back storage in many sizes, which the following round may receive for stack_ while
        // the blocks from earlier rounds are still held.
        N_enurbs(&other);
    }
    std::vector<Written> sorted = live;
    std::sort(sorted.begin(), sorted.end(),
              [](const Written& a, const Written& b) { return a.bytes < b.bytes; });
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        // After sorting by address it is enough to compare neighbours: if each block ends before
        // the next one begins, no two blocks overlap.
        EXPECT_LE(sorted[i].bytes + sorted[i].size, sorted[i + 1].bytes);
    }
    for (const Written& w : live) {
        // A byte overwritten through another block would carry a different mark and lower the
        // count.
        EXPECT_EQ(std::count(w.bytes, w.bytes + w.size, w.mark), static_cast<long>(w.size));
    }
}

// More small blocks than any thread keeps for reuse: everything given back beyond that goes back
// to the general heap, and every request is still served and released.
TEST_F(MemoryTest, ManySmallBlocksAreAllServedAndAllReleased) {
    constexpr int kBlocks = 40000;
    for (int i = 0; i < kBlocks; ++i) {
        ASSERT_NE(S_getr1d(2, &stack_), nullptr);
    }
    // Storage and node count separately, so 40000 blocks are 80000 requests. Blocks served from
    // storage kept for reuse must be counted like those from the heap.
    EXPECT_EQ(LiveHeapRequests(), live_ + 2 * kBlocks);
    N_enurbs(&stack_);
    EXPECT_EQ(LiveHeapRequests(), live_);
    for (int i = 0; i < kBlocks; ++i) {
        // Allocates again after the mass release, with blocks of several sizes. The record is left
        // filled on purpose, so TearDown has to release 200000 blocks and find the count back at
        // its start.
        ASSERT_NE(S_getcur(3, 3, 7, &stack_), nullptr);
    }
}

// A record filled on one thread may be closed on another, and a thread that ends gives back what
// it kept (the leak checker of the sanitizer build sees any chunk left behind).
TEST_F(MemoryTest, RecordsMoveBetweenThreadsAndEndingThreadsKeepNothing) {
    // Opened in one thread, read in this one and closed in another. The record has no lock in this
    // test; each join comes before the next use, so two threads never touch it at once.
    MemStackRec moved;
    std::thread filler([&moved] {
        N_inurbs(&moved);
        for (int i = 0; i < 200; ++i) {
            S_getcur(3, 3, 7, &moved);
        }
        MemStackRec own;
        N_inurbs(&own);
        for (int i = 0; i < 200; ++i) {
            S_getcur(4, 2, 7, &own);
        }
        // Closing here gives storage back on the thread that is about to end, which is the storage
        // that could be left behind with it.
        N_enurbs(&own);
    });
    filler.join();
    // S_getcur was not checked inside the thread; a failed call would leave fewer than five blocks
    // and show up in this total.
    EXPECT_EQ(BlockCount(moved), 200u * 5u);
    std::thread closer([&moved] { N_enurbs(&moved); });
    closer.join();
    EXPECT_EQ(BlockCount(moved), 0u);
    // TearDown closes only stack_, so the moved record must be fully released by this point.
    EXPECT_EQ(LiveHeapRequests(), live_);
}

}  // namespace
