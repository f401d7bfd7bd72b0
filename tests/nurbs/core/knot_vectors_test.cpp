// Knot vector merging, the two-vector merge, repeated interior knots, rescaling and Greville
// abscissae: known lists, the union that inserting the lists gives, and curves that reproduce
// their parameter or keep their points under rescaling.
#include "nurbs/core/knot_vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "nurbs/core/checks.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "tests/support/basis_support.h"
#include "tests/support/euclidean_curve.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::Knots;

using Values = std::vector<double>;

// An output list with room for `room` knots, its last index preset to show what is written.
struct List {
    Values values;
    KnotVectorRec rec;
    // The record points into this object's own vector, so a List must not be copied: the copy's
    // record would still refer to the first object's storage. The default 77 is beyond the room
    // used in these tests and has to be replaced by the call before content() may be used.
    explicit List(size_t room, int32_t last = 77) : values(room, -99.0) {
        rec.last = last;
        rec.knots = values.data();
    }
    // The record stores the last index and not a count, so -1 stands for an empty list and yields
    // an empty range here.
    Values content() const { return Values(values.begin(), values.begin() + (rec.last + 1)); }
};

Values contentOf(const KnotVectorRec* list) {
    return Values(list->knots, list->knots + (list->last + 1));
}

// The vector with the list's knots inserted.
Values inserted(const Values& vector, const Values& list) {
    // Works on a copy, so the vector under test stays as the merge left it.
    Values all = vector;
    all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    return all;
}

// The union of sorted vectors: each distinct value with its largest multiplicity.
Values unionOf(const std::vector<Values>& vectors) {
    Values all;
    for (const Values& v : vectors) {
        all.insert(all.end(), v.begin(), v.end());
    }
    // Sorting comes first because std::unique drops equal values only when they are neighbours.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    Values result;
    for (double value : all) {
        // The largest count in a single vector is taken, not the sum: {0, 0.4, 0.4, 1} and {0,
        // 0.4, 1} give 0.4 twice. Values are compared exactly, so knots that differ in the last
        // bit count as different.
        long most = 0;
        for (const Values& v : vectors) {
            most = std::max<long>(most, std::count(v.begin(), v.end(), value));
        }
        result.insert(result.end(), most, value);
    }
    return result;
}

void expectError(int32_t code, const char* name) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_STREQ(LastErrorName(), name);
}

// The merge of two vectors: tol 0 is the snapping merge, any other the tolerance merge.
int16_t mergeAt(double tol, KnotVectorRec** vectors, KnotVectorRec*** lists, MemStackRec* stack) {
    // The count argument is the last index of the array, so 1 means two vectors.
    return tol == 0.0 ? N_kntmer(vectors, 1, lists, stack)
                      : N_kntmrt(vectors, 1, tol, lists, stack);
}

using Curve = vk::test::EuclideanCurve;

// ---- Merging several vectors.

struct MergeCase {
    // Names the case in the failure output. lists[k] holds the knots that vectors[k] must receive
    // to reach the common knot vector.
    const char* what;
    std::vector<Values> vectors;
    std::vector<Values> lists;
};

TEST(KnotMerge, SnappingMergeListsTheMissingKnots) {
    // In the case with three vectors the union has 0.2 once, 0.3 once and 0.6 twice. The first
    // vector holds 0.2 and one 0.6, so its list is 0.3 and 0.6. In the last case the ends differ
    // in multiplicity, and the missing 0 and 1 are listed like interior knots.
    const MergeCase cases[] = {
        {"one vector lacks an interior knot",
         {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}},
         {{0.5}, {}}},
        {"double knot against a single one",
         {{0, 0, 0, 0.4, 0.4, 1, 1, 1}, {0, 0, 0, 0.4, 1, 1, 1}},
         {{}, {0.4}}},
        {"three vectors, interleaved knots",
         {{0, 0, 0, 0, 0.2, 0.6, 1, 1, 1, 1},
          {0, 0, 0, 0, 0.6, 0.6, 1, 1, 1, 1},
          {0, 0, 0, 0, 0.3, 1, 1, 1, 1}},
         {{0.3, 0.6}, {0.2, 0.3}, {0.2, 0.6, 0.6}}},
        {"different end multiplicities",
         {{0, 0, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}},
         {{0, 0.5, 1}, {}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The merges may write to the knots they are given, so they work on a copy and the case
        // table stays the reference.
        std::vector<Values> storage = c.vectors;
        std::vector<KnotVectorRec> records;
        for (Values& v : storage) {
            // The records hold raw pointers into the vectors, which must therefore not grow or
            // move until the merge has been checked.
            records.push_back({static_cast<int32_t>(v.size()) - 1, v.data()});
        }
        // The addresses are collected in a second loop, after all records exist: push_back may
        // move earlier records while the vector is still growing.
        std::vector<KnotVectorRec*> pointers;
        for (KnotVectorRec& r : records) {
            pointers.push_back(&r);
        }
        MemStackRec stack;
        N_inurbs(&stack);
        KnotVectorRec** lists = nullptr;
        const auto n = static_cast<int32_t>(pointers.size()) - 1;
        ASSERT_EQ(N_kntmer(pointers.data(), n, &lists, &stack), 0);
        ASSERT_NE(lists, nullptr);
        // The expected result comes from the untouched case data. Exact comparison works because
        // the knots in this table are either equal or far apart, so snapping changes none of them.
        const Values merged = unionOf(c.vectors);
        for (size_t k = 0; k < c.lists.size(); ++k) {
            EXPECT_EQ(contentOf(lists[k]), c.lists[k]) << "list " << k;
            EXPECT_EQ(inserted(storage[k], contentOf(lists[k])), merged) << "vector " << k;
        }
        // The lists were obtained from this stack and are released with it, so they must be
        // compared before this call.
        N_enurbs(&stack);
    }
}

TEST(KnotMerge, SnappingSetsNearKnotsToTheSmallest) {
    Values a = {0, 0, 0, 0.3, 1, 1, 1};
    // The two knots are 5e-9 apart. The snapping merge treats them as one: both lists stay empty,
    // and the larger value is overwritten with the smaller one, 0.3.
    Values b = {0, 0, 0, 0.3 + 5e-9, 1, 1, 1};
    KnotVectorRec ra{6, a.data()};
    KnotVectorRec rb{6, b.data()};
    KnotVectorRec* vectors[] = {&ra, &rb};
    MemStackRec stack;
    N_inurbs(&stack);
    KnotVectorRec** lists = nullptr;
    ASSERT_EQ(N_kntmer(vectors, 1, &lists, &stack), 0);
    EXPECT_EQ(contentOf(lists[0]), Values{});
    EXPECT_EQ(contentOf(lists[1]), Values{});
    EXPECT_EQ(b[3], 0.3);
    EXPECT_EQ(a, (Values{0, 0, 0, 0.3, 1, 1, 1}));
    N_enurbs(&stack);
}

TEST(KnotMerge, UnionOfRandomVectorsOnOneRange) {
    std::mt19937 random(7);
    // Interior knots come from the nine values 0.1 to 0.9, so shared and repeated knots are
    // common, while different ones stay much farther apart than the tolerance of 1e-6 used below.
    std::uniform_int_distribution<int> grid(1, 9);
    std::uniform_int_distribution<int> sizes(0, 6);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<Values> vectors(3);
        for (Values& v : vectors) {
            v.assign(3, 0.0);
            const int interior = sizes(random);
            for (int k = 0; k < interior; ++k) {
                // Dividing the same integer by 10.0 gives the same double in each vector, so equal
                // grid values compare equal and unionOf can count them.
                v.push_back(grid(random) / 10.0);
            }
            // The three zeros at the front are already in place, so only the interior needs
            // sorting before the three ones are appended.
            std::sort(v.begin() + 3, v.end());
            v.insert(v.end(), 3, 1.0);
        }
        std::vector<Values> storage = vectors;
        std::vector<KnotVectorRec> records;
        for (Values& v : storage) {
            records.push_back({static_cast<int32_t>(v.size()) - 1, v.data()});
        }
        KnotVectorRec* pointers[] = {&records[0], &records[1], &records[2]};
        MemStackRec stack;
        N_inurbs(&stack);
        KnotVectorRec** lists = nullptr;
        ASSERT_EQ(N_kntmer(pointers, 2, &lists, &stack), 0);
        const Values merged = unionOf(vectors);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(inserted(storage[k], contentOf(lists[k])), merged) << trial << " " << k;
        }
        KnotVectorRec** averaged = nullptr;
        // The second merge reuses the vectors of the first. That is harmless because the first
        // merge's check has just shown that the knots together with their lists still equal the
        // union.
        ASSERT_EQ(N_kntmrt(pointers, 2, 1e-6, &averaged, &stack), 0);
        // The mean of equal knots may differ from them in the last bit.
        for (int k = 0; k < 3; ++k) {
            const Values all = inserted(storage[k], contentOf(averaged[k]));
            // The sizes are asserted before the loop, since a missing knot would otherwise send
            // the index past the end of the expected values.
            ASSERT_EQ(all.size(), merged.size()) << trial << " " << k;
            for (size_t i = 0; i < all.size(); ++i) {
                EXPECT_NEAR(all[i], merged[i], 1e-15) << trial << " " << k << " " << i;
            }
        }
        N_enurbs(&stack);
    }
}

TEST(KnotMerge, ToleranceMergeAveragesClusters) {
    Values a = {0, 0, 0, 2, 4, 4, 4};
    Values b = {0, 0, 0, 2.5, 4, 4, 4};
    KnotVectorRec ra{6, a.data()};
    KnotVectorRec rb{6, b.data()};
    KnotVectorRec* two[] = {&ra, &rb};
    MemStackRec stack;
    N_inurbs(&stack);
    KnotVectorRec** lists = nullptr;
    // The gap between 2 and 2.5 is within the tolerance of 1.0, so both knots become the mean 2.25
    // and neither vector lacks one. The ends are at least 1.5 away and keep out of that cluster.
    ASSERT_EQ(N_kntmrt(two, 1, 1.0, &lists, &stack), 0);
    EXPECT_EQ(contentOf(lists[0]), Values{});
    EXPECT_EQ(contentOf(lists[1]), Values{});
    EXPECT_EQ(a[3], 2.25);
    EXPECT_EQ(b[3], 2.25);

    // One vector per cluster member whatever its multiplicity: the double knot counts once in
    // the mean, and the far knot stays a cluster of its own.
    Values c = {0, 0, 0, 0.5, 0.5, 0.9, 1, 1, 1};
    Values d = {0, 0, 0, 0.5008, 1, 1, 1};
    Values e = {0, 0, 0, 0.5004, 1, 1, 1};
    KnotVectorRec rc{8, c.data()};
    KnotVectorRec rd{6, d.data()};
    KnotVectorRec re{6, e.data()};
    KnotVectorRec* three[] = {&rc, &rd, &re};
    // The same list pointer is used again. The lists of the first merge remain on the stack until
    // N_enurbs releases both sets.
    ASSERT_EQ(N_kntmrt(three, 2, 1e-3, &lists, &stack), 0);
    // The three values span 0.0008, within the tolerance of 1e-3. Counting the double knot twice
    // would give 2.0012 / 4 = 0.5003 in place of about 0.5004. The comparisons below are exact, so
    // the order of the additions matters.
    const double mean = (0.5 + 0.5008 + 0.5004) / 3;
    EXPECT_EQ(c[3], mean);
    EXPECT_EQ(c[4], mean);
    EXPECT_EQ(d[3], mean);
    EXPECT_EQ(e[3], mean);
    EXPECT_EQ(contentOf(lists[0]), Values{});
    // After averaging, the first vector holds the mean twice and the other two hold it once. They
    // therefore lack one more copy of the mean as well as the knot 0.9, which no other vector has.
    EXPECT_EQ(contentOf(lists[1]), (Values{mean, 0.9}));
    EXPECT_EQ(contentOf(lists[2]), (Values{mean, 0.9}));
    N_enurbs(&stack);
}

TEST(KnotMerge, VectorsThatDoNotShareTheirEndsFail) {
    struct Case {
        const char* name;
        double tol;
    };
    for (const Case& c : {Case{"N_KNTMER", 0.0}, Case{"N_KNTMRT", 1e-6}}) {
        SCOPED_TRACE(c.name);
        // The shorter vector runs out while the longer still has knots; its storage ends where
        // its knots do, so the sanitizer run shows any read past it.
        std::vector<double*> blocks;
        // The vectors agree at the start but end at 1 and 2. Raw arrays of the exact length are
        // used because a container could have spare capacity that hides a read past the last knot.
        for (const Values& v : {Values{0, 0, 1, 1}, Values{0, 0, 0.5, 2, 2}}) {
            blocks.push_back(new double[v.size()]);
            std::copy(v.begin(), v.end(), blocks.back());
        }
        KnotVectorRec ra{3, blocks[0]};
        KnotVectorRec rb{4, blocks[1]};
        KnotVectorRec* vectors[] = {&ra, &rb};
        MemStackRec stack;
        N_inurbs(&stack);
        KnotVectorRec** lists = nullptr;
        E_clrerr();
        const int16_t status = mergeAt(c.tol, vectors, &lists, &stack);
        EXPECT_EQ(status, 1);
        expectError(ERR_INPUT, c.name);
        // The pointer was null before the call, so this shows that a failed merge hands out no
        // partial lists.
        EXPECT_EQ(lists, nullptr);
        N_enurbs(&stack);
        for (double* block : blocks) {
            delete[] block;
        }
    }
}

// An end knot stays an end knot: a tolerance that would put the end run of one vector and an
// interior knot of another (or of its own) into one cluster leaves no lists that make the
// vectors one knot vector, and the set is refused with nothing written. Clusters that keep ends
// and interiors apart still merge, however near an interior knot lies to an end.
TEST(KnotMerge, EndKnotsClusterOnlyWithEndKnots) {
    // With refused set, the test expects an error and unchanged knots; otherwise it expects lists
    // that complete both vectors.
    struct Case {
        const char* what;
        double tol;  // 0: the snapping merge
        Values a;
        Values b;
        bool refused;
    };
    // In the first case 0.95 and 1 are 0.05 apart with a tolerance of 0.1, and would join an
    // interior knot of one vector to the end of the other. In the last case 1 and 1.05 are just as
    // close, but both are ends, so the merge goes ahead.
    const Case cases[] = {
        {"an end with another's interior knot", 0.1, {0, 0.3, 0.95, 1}, {0, 1}, true},
        {"a double end with another's interior knot",
         0.01,
         {0, 0, 0.5, 0.999, 1, 1},
         {0, 0, 0.5, 1, 1},
         true},
        {"snapped onto another's end", 0.0, {0, 0, 0, 1 - 5e-9, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, true},
        {"snapped onto its own start", 0.0, {0, 0, 0, 5e-9, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, true},
        {"an interior knot near the start on its own",
         0.1,
         {0, 0, 0.05, 1, 1},
         {0, 0, 1, 1},
         false},
        {"ends within the tolerance", 0.1, {0, 0, 0.5, 1, 1}, {0, 0, 0.5, 1.05, 1.05}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = c.tol == 0.0 ? "N_KNTMER" : "N_KNTMRT";
        // Copies are passed to the merge so that the refused cases can be compared with the
        // original knots afterwards.
        Values a = c.a;
        Values b = c.b;
        KnotVectorRec ra{static_cast<int32_t>(a.size()) - 1, a.data()};
        KnotVectorRec rb{static_cast<int32_t>(b.size()) - 1, b.data()};
        KnotVectorRec* vectors[] = {&ra, &rb};
        KnotVectorRec** lists = nullptr;
        E_clrerr();
        MemStackRec stack;
        N_inurbs(&stack);
        const int16_t status = mergeAt(c.tol, vectors, &lists, &stack);
        if (c.refused) {
            EXPECT_EQ(status, 1);
            expectError(ERR_INPUT, name);
            EXPECT_EQ(lists, nullptr);
            // The refusal must come before any snapping or averaging is written back, so both
            // vectors have to be identical to their input.
            EXPECT_EQ(a, c.a);
            EXPECT_EQ(b, c.b);
        } else {
            ASSERT_EQ(status, 0);
            // The common vector is built from a as it stands after the merge, because averaging
            // may have moved its knots away from the case data.
            const Values merged = inserted(a, contentOf(lists[0]));
            EXPECT_EQ(inserted(b, contentOf(lists[1])), merged);
            // The accepted cases have double ends, which fits degree 1. The definition check then
            // confirms that the merged knots form a valid vector for that degree.
            const int16_t p = 1;
            // The record holds a pointer to non-const knots while merged is const, so a cast is
            // needed to form it.
            const KnotVectorRec result{static_cast<int32_t>(merged.size()) - 1,
                                       const_cast<double*>(merged.data())};
            EXPECT_EQ(E_kntdef(&result, p, "TEST"), 0);
        }
        N_enurbs(&stack);
    }
}

TEST(KnotMerge, BadInputFails) {
    Values a = {0, 0, 1, 1};
    Values nan = {std::numeric_limits<double>::quiet_NaN(), 0, 1, 1};
    KnotVectorRec ra{3, a.data()};
    KnotVectorRec rn{3, nan.data()};
    // A last index of -1 describes a vector without knots, even though its pointer is valid.
    KnotVectorRec empty{-1, a.data()};
    // Passing the same vector twice is valid input, so in the rows that use this array the failure
    // comes from the count or the tolerance.
    KnotVectorRec* good[] = {&ra, &ra};
    KnotVectorRec* withEmpty[] = {&ra, &empty};
    KnotVectorRec* withNull[] = {&ra, nullptr};
    KnotVectorRec* withNan[] = {&rn, &rn};
    MemStackRec stack;
    N_inurbs(&stack);
    KnotVectorRec** lists = nullptr;
    struct Case {
        const char* what;
        KnotVectorRec** vectors;
        int32_t n;
        double tol;
    };
    const Case cases[] = {
        {"n below 0", good, -1, 1e-6},
        {"empty vector", withEmpty, 1, 1e-6},
        {"null vector", withNull, 1, 1e-6},
        {"null array", nullptr, 1, 1e-6},
        {"NaN knots", withNan, 1, 1e-6},
        {"tolerance 0", good, 1, 0.0},
        {"NaN tolerance", good, 1, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The snapping merge takes no tolerance argument. Rows that carry the ordinary 1e-6 have
        // their fault in the vectors or the count and apply to both merges; the other rows concern
        // the tolerance alone.
        if (c.tol == 1e-6) {
            E_clrerr();
            EXPECT_EQ(N_kntmer(c.vectors, c.n, &lists, &stack), 1);
            expectError(ERR_INPUT, "N_KNTMER");
        }
        E_clrerr();
        EXPECT_EQ(N_kntmrt(c.vectors, c.n, c.tol, &lists, &stack), 1);
        expectError(ERR_INPUT, "N_KNTMRT");
        // One pointer serves all cases, so a single call that set it despite failing would be
        // caught in this pass or a later one.
        EXPECT_EQ(lists, nullptr);
    }
    N_enurbs(&stack);
}

TEST(KnotMerge, AllocationFailureLeavesNothingBehind) {
    Values a = {0, 0, 0, 1, 1, 1};
    Values b = {0, 0, 0, 0.5, 1, 1, 1};
    KnotVectorRec ra{5, a.data()};
    KnotVectorRec rb{6, b.data()};
    KnotVectorRec* vectors[] = {&ra, &rb};
    int failures = 0;
    // Each pass makes a later heap request fail. Once the number exceeds what the merge needs, the
    // call succeeds and the loop ends; 40 is just an upper limit.
    for (int64_t request = 1; request < 40; ++request) {
        MemStackRec stack;
        N_inurbs(&stack);
        // The live requests are counted before the merge and compared after N_enurbs. Lists on the
        // caller's stack are gone by then, so a difference means that a work array was left
        // allocated.
        const int64_t live = vk::nurbs::LiveHeapRequests();
        KnotVectorRec** lists = nullptr;
        vk::nurbs::FailHeapRequest(request);
        E_clrerr();
        const int16_t status = N_kntmer(vectors, 1, &lists, &stack);
        // Fault injection is switched off at once so that a refusal still pending cannot strike a
        // request outside the merge.
        vk::nurbs::FailHeapRequest(0);
        N_enurbs(&stack);
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live) << "request " << request;
        if (status == 0) {
            break;
        }
        ++failures;
        EXPECT_EQ(LastErrorCode(), ERR_MEMORY) << "request " << request;
        EXPECT_EQ(lists, nullptr);
    }
    // The lists on the caller's stack, then the two work arrays.
    EXPECT_GT(failures, 2);
}

// ---- Two vectors of one degree.

TEST(KnotMerge, TwoVectorsListWhatEachLacks) {
    // L1 holds what U1 lacks and L2 what U2 lacks. The after values are kept apart because the
    // call may rescale the vector with the smaller range in place.
    struct Case {
        const char* what;
        int16_t p;
        Values U1, U2, L1, L2;
        Values U1after, U2after;
    };
    // Rescaling comes before the comparison. In the second case the range 0 to 1 is stretched to 0
    // to 4, which moves 0.5 to 2, where it meets the other vector's knot, so both lists are empty.
    // In the case with knots within 1e-12, the first of the double pair matches 0.5 and the second
    // is listed as missing.
    const Case cases[] = {
        {"different ranges, no interior knots",
         1,
         {0, 0, 1, 1},
         {0, 0, 2, 2},
         {},
         {},
         {0, 0, 2, 2},
         {0, 0, 2, 2}},
        {"the second vector has the smaller range",
         2,
         {0, 0, 0, 2, 4, 4, 4},
         {0, 0, 0, 0.5, 1, 1, 1},
         {},
         {},
         {0, 0, 0, 2, 4, 4, 4},
         {0, 0, 0, 2, 4, 4, 4}},
        {"multiplicities differ",
         2,
         {0, 0, 0, 1, 2, 2, 3, 3, 3},
         {0, 0, 0, 1, 1.5, 3, 3, 3},
         {1.5},
         {2, 2},
         {0, 0, 0, 1, 2, 2, 3, 3, 3},
         {0, 0, 0, 1, 1.5, 3, 3, 3}},
        {"one vector's interior ends first",
         1,
         {0, 0, 0.2, 1, 1},
         {0, 0, 0.5, 0.7, 1, 1},
         {0.5, 0.7},
         {0.2},
         {0, 0, 0.2, 1, 1},
         {0, 0, 0.5, 0.7, 1, 1}},
        {"knots within 1e-12 are one",
         2,
         {0, 0, 0, 0.5, 1, 1, 1},
         {0, 0, 0, 0.5 + 1e-13, 0.5 + 1e-13, 1, 1, 1},
         {0.5 + 1e-13},
         {},
         {0, 0, 0, 0.5, 1, 1, 1},
         {0, 0, 0, 0.5 + 1e-13, 0.5 + 1e-13, 1, 1, 1}},
        {"ends within 1e-12 are not rescaled",
         1,
         {0, 0, 0.25, 1, 1},
         {0, 0, 0.75, 1 + 1e-13, 1 + 1e-13},
         {0.75},
         {0.25},
         {0, 0, 0.25, 1, 1},
         {0, 0, 0.75, 1 + 1e-13, 1 + 1e-13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Knots U1(c.U1);
        Knots U2(c.U2);
        List L1(8);
        List L2(8);
        // The call returns no status. Its results are the two lists and the vectors themselves,
        // which is why all four are compared.
        N_kntkvm(&U1.rec, &U2.rec, c.p, &L1.rec, &L2.rec);
        EXPECT_EQ(L1.content(), c.L1);
        EXPECT_EQ(L2.content(), c.L2);
        EXPECT_EQ(U1.values, c.U1after);
        EXPECT_EQ(U2.values, c.U2after);
    }
}

TEST(KnotMerge, TwoVectorsWithBadInputGiveEmptyLists) {
    Knots U1({0, 0, 1, 1});
    Knots U2({0, 0, 0.5, 1, 1});
    Knots shortVector({0, 1});
    List L1(4);
    List L2(4);
    // Degree -1 is invalid, and degree 2 needs at least 2 * 2 + 2 = 6 knots while the vectors have
    // 4 and 5.
    for (int16_t p : {-1, 2}) {
        // The indices are preset again on each pass, because the -1 left by the previous failure
        // would otherwise hide a call that does not touch them.
        L1.rec.last = L2.rec.last = 77;
        E_clrerr();
        N_kntkvm(&U1.rec, &U2.rec, p, &L1.rec, &L2.rec);
        EXPECT_EQ(L1.rec.last, -1);
        EXPECT_EQ(L2.rec.last, -1);
        expectError(ERR_INPUT, "N_KNTKVM");
    }
    L1.rec.last = 77;
    E_clrerr();
    N_kntkvm(&U1.rec, nullptr, 1, &L1.rec, &L2.rec);
    EXPECT_EQ(L1.rec.last, -1);
    expectError(ERR_INPUT, "N_KNTKVM");
    E_clrerr();
    // Two faults at once: a vector too short for degree 1 and a missing second list. The call must
    // report the error without writing through the null list.
    N_kntkvm(&shortVector.rec, &U2.rec, 1, &L1.rec, nullptr);
    expectError(ERR_INPUT, "N_KNTKVM");
}

// ---- Interior knots repeated.

TEST(KnotLists, InteriorKnotsRepeated) {
    struct Case {
        const char* what;
        int16_t p;
        // How many times each distinct interior knot is to be listed.
        int32_t b;
        Values U;
        Values list;
    };
    // A knot is listed by its value and not by its multiplicity: with b = 1 the double knot 2
    // appears once. With b = 2 the simple knots 1 and 2 each appear twice. No interior knots, or b
    // = 0, gives an empty list and still counts as success.
    const Case cases[] = {
        {"simple and double knots once", 3, 1, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3}, {1, 2}},
        {"simple knots twice", 3, 2, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, {1, 1, 2, 2}},
        {"no interior knots", 2, 1, {0, 0, 0, 1, 1, 1}, {}},
        {"b = 0", 2, 0, {0, 0, 0, 0.5, 1, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Knots U(c.U);
        List list(8);
        EXPECT_EQ(N_kntiml(&U.rec, c.p, c.b, &list.rec), 0);
        EXPECT_EQ(list.content(), c.list);
    }
}

TEST(KnotLists, MultiplicityAboveTheDegreeFails) {
    struct Case {
        int32_t b;
        Values U;
        Values filled;
    };
    // The knots are taken from left to right, and the failure comes at the first one whose
    // multiplicity plus b exceeds the degree 3. In the second case 0.5 passes with 1 + 1 = 2 and
    // is written, then the triple knot 1 gives 3 + 1 = 4. In the third case the double knot gives
    // 2 + 2 = 4.
    const Case cases[] = {
        {1, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, {}},
        {1, {0, 0, 0, 0, 0.5, 1, 1, 1, 2, 2, 2, 2}, {0.5}},
        {2, {0, 0, 0, 0, 0.5, 1, 1, 2, 2, 2, 2}, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        Knots U(c.U);
        List list(8, -1);
        E_clrerr();
        EXPECT_EQ(N_kntiml(&U.rec, 3, c.b, &list.rec), 1);
        expectError(ERR_KNOTS, "N_KNTIML");
        // Although knots may have been written before the failure, the last index says the list is
        // empty. Callers must go by the index and the status, not by the array.
        EXPECT_EQ(list.rec.last, -1);
        EXPECT_TRUE(std::equal(c.filled.begin(), c.filled.end(), list.values.begin()));
    }
    Knots U({0, 0, 1, 1});
    List list(4);
    // Four knots are the minimum for degree 1, so degree 2 is as invalid for this vector as -1.
    for (int16_t p : {-1, 2}) {
        E_clrerr();
        EXPECT_EQ(N_kntiml(&U.rec, p, 1, &list.rec), 1);
        expectError(ERR_INPUT, "N_KNTIML");
    }
    E_clrerr();
    EXPECT_EQ(N_kntiml(nullptr, 1, 1, &list.rec), 1);
    expectError(ERR_INPUT, "N_KNTIML");
}

// ---- Rescaling.

TEST(KnotRescale, MapsLinearlyWithExactEnds) {
    struct Case {
        int16_t p;
        Values U;
        IntervalRec onto;
        Values expected;
    };
    // In the second case the range 1 to 3 goes onto -1 to 3, a factor of 2, so the knot 2 becomes
    // -1 + 2 * (2 - 1) = 1. In the third, 0.7 lies halfway between 0.1 and 1.3 and lands halfway
    // between 0.3 and 0.9, at 0.6.
    const Case cases[] = {
        {2, {0, 0, 0, 0.5, 2, 2, 2}, {0, 1}, {0, 0, 0, 0.25, 1, 1, 1}},
        {1, {1, 1, 2, 3, 3}, {-1, 3}, {-1, -1, 1, 3, 3}},
        {1, {0.1, 0.1, 0.7, 1.3, 1.3}, {0.3, 0.9}, {0.3, 0.3, 0.6, 0.9, 0.9}},
        {2, {0, 0, 0, 0.3, 1, 1, 1}, {0, 1}, {0, 0, 0, 0.3, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Knots U(c.U);
        N_kntsca(&U.rec, c.p, &c.onto);
        ASSERT_EQ(U.values.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(U.values[i], c.expected[i], 1e-15) << i;
        }
        // The ends are compared exactly while the inner knots get a small margin. If rounding
        // moved one copy of an end knot, the run would no longer be a multiple knot. The first and
        // last knots are tested here, and the innermost copies, p places further in, below.
        EXPECT_EQ(U.values.front(), c.onto.start);
        EXPECT_EQ(U.values.back(), c.onto.end);
        EXPECT_EQ(U.values[c.p], c.onto.start);
        EXPECT_EQ(U.values[U.values.size() - 1 - c.p], c.onto.end);
    }
}

TEST(KnotRescale, RescaledCurveKeepsItsPoints) {
    // Eleven knots of degree 3 need 11 - 3 - 1 = 7 control points. The double knot at 1.1 brings a
    // repeated interior knot into the comparison.
    const Values knots = {0, 0, 0, 0, 0.7, 1.1, 1.1, 2.5, 2.5, 2.5, 2.5};
    const std::vector<PointRec> points = {{0, 0, 0}, {1, 2, 1},  {2, -1, 0}, {3, 3, 2},
                                          {4, 0, 1}, {5, 2, -1}, {6, 1, 0}};
    Curve original(3, knots, points);
    Curve rescaled(3, knots, points);
    const IntervalRec onto{-2, 6};
    // Only the knots are rescaled; the control points stay as they are. A linear change of the
    // parameter leaves the shape alone as long as each parameter is mapped the same way.
    N_kntsca(&rescaled.knotRecord, 3, &onto);
    // The factor is 8 / 2.5 = 3.2, so t = 2.5 maps to -2 + 2.5 * 3.2 = 6, the end of the new
    // range.
    const double h = (onto.end - onto.start) / (knots.back() - knots.front());
    for (int k = 0; k <= 25; ++k) {
        const double t = 2.5 * k / 25;
        PointRec P;
        PointRec Q;
        ASSERT_EQ(N_curevn(&original.record, t, SPAN_RIGHT, &P), 0);
        // The mapped parameter is limited to the end of the range, because rounding in t * h could
        // carry it slightly past the last knot.
        ASSERT_EQ(
            N_curevn(&rescaled.record, std::min(onto.start + t * h, onto.end), SPAN_RIGHT, &Q), 0);
        EXPECT_NEAR(P.x, Q.x, 1e-12) << t;
        EXPECT_NEAR(P.y, Q.y, 1e-12) << t;
        EXPECT_NEAR(P.z, Q.z, 1e-12) << t;
    }
}

TEST(KnotRescale, RefusedOrBadInputLeavesTheKnots) {
    // All knots are equal, so the range has width 0 and the scale factor would need a division by
    // zero. The guard refuses it before any knot is changed.
    const Values zeroRange = {1, 1, 1, 1};
    Knots U(zeroRange);
    const IntervalRec onto{0, 1};
    E_clrerr();
    N_kntsca(&U.rec, 1, &onto);
    expectError(ERR_DIVISION, "N_KNTSCA");
    EXPECT_EQ(U.values, zeroRange);

    const Values good = {0, 0, 0.5, 1, 1};
    Knots V(good);
    // Five knots are too few for degree 2, which needs six. The knots are compared after each
    // refusal, because a partial rescale would leave a vector that mixes two ranges.
    for (int16_t p : {-1, 2}) {
        E_clrerr();
        N_kntsca(&V.rec, p, &onto);
        expectError(ERR_INPUT, "N_KNTSCA");
        EXPECT_EQ(V.values, good);
    }
    E_clrerr();
    N_kntsca(&V.rec, 1, nullptr);
    expectError(ERR_INPUT, "N_KNTSCA");
}

// ---- Greville abscissae.

TEST(Greville, KnownAbscissae) {
    struct Case {
        int16_t p;
        Values U;
        Values g;
    };
    // Abscissa i is the mean of the p knots that follow knot i. For the first case these are (0 +
    // 0) / 2 = 0, (0 + 1) / 2 = 0.5, (1 + 2) / 2 = 1.5 and (2 + 2) / 2 = 2. The first and last
    // knots of the vector do not enter any mean.
    const Case cases[] = {
        {2, {0, 0, 0, 1, 2, 2, 2}, {0, 0.5, 1.5, 2}},
        {1, {0, 0, 1, 3, 3}, {0, 1, 3}},
        {3, {0, 0, 0, 0, 3, 3, 3, 3}, {0, 1, 2, 3}},
        {3, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3}, {0, 1.0 / 3, 1, 5.0 / 3, 7.0 / 3, 8.0 / 3, 3}},
    };
    for (const Case& c : cases) {
        Knots U(c.U);
        // One extra element holds a preset value, so that writing one abscissa too many is noticed
        // after the loop.
        Values g(c.g.size() + 1, -99.0);
        N_kntand(&U.rec, c.p, g.data());
        for (size_t i = 0; i < c.g.size(); ++i) {
            EXPECT_NEAR(g[i], c.g[i], 1e-15) << i;
        }
        EXPECT_EQ(g.back(), -99.0);
    }
}

TEST(Greville, ControlPointsAtTheAbscissaeReproduceTheParameter) {
    struct Case {
        int16_t p;
        Values U;
    };
    const Case cases[] = {
        {1, {0, 0, 0.4, 0.5, 2, 2}},
        {2, {-1, -1, -1, 0, 0, 0.5, 3, 3, 3}},
        {3, {0, 0, 0, 0, 0.7, 1.1, 1.1, 2.5, 2.5, 2.5, 2.5}},
        {5, {0, 0, 0, 0, 0, 0, 0.2, 0.3, 0.3, 0.9, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << c.p);
        Knots U(c.U);
        // There is one abscissa per control point: the number of knots less the degree less one,
        // for instance 11 - 3 - 1 = 7 for degree 3.
        const size_t count = c.U.size() - c.p - 1;
        Values g(count);
        N_kntand(&U.rec, c.p, g.data());
        // x runs along the abscissae, y is a straight function of them: both must be linear
        // in the parameter.
        std::vector<PointRec> points;
        for (double x : g) {
            points.push_back({x, 3 * x - 1, 0});
        }
        Curve curve(c.p, c.U, points);
        for (int k = 0; k <= 40; ++k) {
            const double u = c.U.front() + (c.U.back() - c.U.front()) * k / 40;
            PointRec P;
            ASSERT_EQ(N_curevn(&curve.record, u, SPAN_RIGHT, &P), 0);
            // The basis functions weighted with these abscissae add up to the parameter itself, at
            // repeated knots too. A wrong abscissa would bend x away from u on the spans it
            // influences.
            EXPECT_NEAR(P.x, u, 1e-13) << u;
            EXPECT_NEAR(P.y, 3 * u - 1, 1e-13) << u;
        }
    }
}

TEST(Greville, DegreeZeroAndBadInputWriteNothing) {
    Knots U({0, 0.5, 1});
    Values g(3, -99.0);
    E_clrerr();
    // For degree 0 the mean would be taken over no knots at all, so the degree is refused with its
    // own error code although the three knots are otherwise acceptable.
    N_kntand(&U.rec, 0, g.data());
    expectError(ERR_DEGREE, "N_KNTAND");
    // Degree 1 needs four knots and the vector has three, so this is reported as bad input, like
    // the negative degree.
    for (int16_t p : {-1, 1}) {
        E_clrerr();
        N_kntand(&U.rec, p, g.data());
        expectError(ERR_INPUT, "N_KNTAND");
    }
    E_clrerr();
    // Both the degree and the output pointer are unusable here. The expected code shows that the
    // missing output is reported ahead of the degree.
    N_kntand(&U.rec, 0, nullptr);
    expectError(ERR_INPUT, "N_KNTAND");
    // The array is compared after all the refused calls together, so a write by any of those that
    // received it would show.
    EXPECT_EQ(g, Values(3, -99.0));
}

}  // namespace
