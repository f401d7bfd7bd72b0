// Knot vector merging, the two-vector merge, repeated interior knots, rescaling and Greville
// abscissae.
#include "nurbs/core/knot_vectors.h"
#include "nurbs/core/knot_vectors_internal.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/tolerances.h"

namespace {

using vk::nurbs::kZeroLength;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

// Knots closer than this are one knot in the snapping merge.
constexpr double kSnapTolerance = 1e-8;

// A knot array to read whose end runs of p + 1 knots leave the interior between them in bounds.
bool ClampedShape(const KnotVectorRec* knots, int p) {
    return knots != nullptr && knots->knots != nullptr && p >= 0 && knots->last >= 2 * p + 1;
}

// One past the run of knots exactly equal to U[from], not running past limit.
int32_t RunEnd(const double* U, int32_t from, int32_t limit) {
    int32_t end = from + 1;
    while (end < limit && U[end] == U[from]) {
        ++end;
    }
    return end;
}

void Append(KnotVectorRec* list, double value, int32_t copies) {
    for (int32_t c = 0; c < copies; ++c) {
        list->knots[++list->last] = value;
    }
}

enum class Clustering {
    // Knots near the smallest current knot are set to it.
    Snap,
    // Near knots are replaced by the mean of the vectors' current knots.
    Mean
};

// Where a run of knots that one cluster takes from a vector stands in it: its end runs (exactly
// equal to its first or last knot), between them, or across an end run and interior knots.
enum class RunPlace { Start, Interior, End, Across };

RunPlace PlaceOfRun(const KnotVectorRec* vector, int32_t first, int32_t last) {
    const double* U = vector->knots;
    const int32_t m = vector->last;
    const int32_t startRunLast = RunEnd(U, 0, m + 1) - 1;
    int32_t endRunFirst = m;
    while (endRunFirst > 0 && U[endRunFirst - 1] == U[m]) {
        --endRunFirst;
    }
    if (first == 0) {
        return last == startRunLast && last < m ? RunPlace::Start : RunPlace::Across;
    }
    if (last == m) {
        return first == endRunFirst ? RunPlace::End : RunPlace::Across;
    }
    return first > startRunLast && last < endRunFirst ? RunPlace::Interior : RunPlace::Across;
}

// The walk of N_kntmer and N_kntmrt: one pass per distinct knot of the union, on the cursors and
// counts given. With out null it writes nothing and only tells whether the clusters keep the
// vectors' ends apart from their interiors: a cluster takes end runs only, all of one end and of
// every vector, or interior knots only. Otherwise an end knot would move onto an interior knot
// (or swallow one), and no lists could make the vectors one knot vector. With out given, the
// knots are clustered in the vectors and the lists appended. False for a set that cannot be
// merged so (also vectors that do not share their ends, or a tolerance that admits no knot).
bool Walk(KnotVectorRec* const* vectors, int32_t n, double tol, Clustering clustering,
          int32_t* cursor, int32_t* count, KnotVectorRec** out, int32_t capacity) {
    const bool write = out != nullptr;
    for (int32_t k = 0; k <= n; ++k) {
        cursor[k] = 0;
    }
    const auto anyLeft = [&] {
        for (int32_t k = 0; k <= n; ++k) {
            if (cursor[k] < vectors[k]->last) {
                return true;
            }
        }
        return false;
    };
    while (anyLeft()) {
        // A vector whose knots ran out while others still have some does not share the others'
        // end values; its current knot would lie past its end.
        for (int32_t k = 0; k <= n; ++k) {
            if (cursor[k] > vectors[k]->last) {
                return false;
            }
        }
        double smallest = vectors[0]->knots[cursor[0]];
        for (int32_t k = 1; k <= n; ++k) {
            const double u = vectors[k]->knots[cursor[k]];
            if (u < smallest || std::isnan(smallest)) {
                smallest = u;
            }
        }
        double sum = 0.0;
        int32_t members = 0;
        int32_t largest = 0;
        bool placed = false;
        RunPlace place = RunPlace::Interior;
        for (int32_t k = 0; k <= n; ++k) {
            double* U = vectors[k]->knots;
            const int32_t last = vectors[k]->last;
            const int32_t first = cursor[k];
            int32_t c = first;
            if (!(std::fabs(U[c] - smallest) < tol)) {
                count[k] = 0;
                // Steps back so that the common step forward leaves it in place.
                cursor[k] = c - 1;
                continue;
            }
            int32_t run = 1;
            if (clustering == Clustering::Snap) {
                while (c < last && std::fabs(U[c + 1] - smallest) < tol) {
                    ++c;
                    ++run;
                }
                if (write) {
                    for (int32_t i = first; i <= c; ++i) {
                        U[i] = smallest;
                    }
                }
            } else {
                sum += U[c];
                while (c < last && U[c + 1] == U[c]) {
                    ++c;
                    ++run;
                }
            }
            ++members;
            const RunPlace here = PlaceOfRun(vectors[k], first, c);
            if (here == RunPlace::Across || (placed && here != place)) {
                return false;
            }
            place = here;
            placed = true;
            count[k] = run;
            cursor[k] = c;
            if (run > largest) {
                largest = run;
            }
        }
        // Without a member the walk would stand still (a NaN knot, or a tolerance that admits
        // not even the smallest knot itself).
        if (largest == 0) {
            return false;
        }
        if (place != RunPlace::Interior && members != n + 1) {
            return false;
        }
        if (!write) {
            for (int32_t k = 0; k <= n; ++k) {
                ++cursor[k];
            }
            continue;
        }
        double value = smallest;
        if (clustering == Clustering::Mean) {
            value = sum / members;
            for (int32_t k = 0; k <= n; ++k) {
                if (count[k] == 0) {
                    continue;
                }
                double* U = vectors[k]->knots;
                const int32_t first = cursor[k] - count[k] + 1;
                if (std::fabs(U[first] - value) < tol) {
                    for (int32_t c = first; c <= cursor[k]; ++c) {
                        U[c] = value;
                    }
                }
            }
        }
        for (int32_t k = 0; k <= n; ++k) {
            const int32_t copies = largest - count[k];
            if (out[k]->last + copies > capacity) {
                return false;
            }
            Append(out[k], value, copies);
            ++cursor[k];
        }
    }
    return true;
}

// N_kntmer and N_kntmrt: the walk once without writing, so that a refused set is left as it
// was, then once more clustering the vectors into the lists.
int16_t Merge(KnotVectorRec** vectors, int32_t n, double tol, Clustering clustering,
              KnotVectorRec*** lists, MemStackRec* stack, const char* name) {
    if (vectors == nullptr || lists == nullptr || n < 0) {
        return Fail(ERR_INPUT, name);
    }
    int64_t room = 0;
    for (int32_t k = 0; k <= n; ++k) {
        const KnotVectorRec* U = vectors[k];
        if (U == nullptr || U->knots == nullptr || U->last < 0) {
            return Fail(ERR_INPUT, name);
        }
        room += U->last;
    }
    if (room > INT32_MAX) {
        return Fail(ERR_INPUT, name);
    }
    // Every list can hold the union less one knot: the ends are shared, so no list needs more.
    const auto capacity = static_cast<int32_t>(room);
    KnotVectorRec** out = S_getkn2(capacity, n, stack);
    if (out == nullptr) {
        return kFailure;
    }
    for (int32_t k = 0; k <= n; ++k) {
        out[k]->last = -1;
    }
    vk::nurbs::LocalStack local;
    int32_t* cursor = S_geti1d(n, local.get());
    int32_t* count = cursor == nullptr ? nullptr : S_geti1d(n, local.get());
    if (count == nullptr) {
        return kFailure;
    }
    if (!Walk(vectors, n, tol, clustering, cursor, count, nullptr, capacity) ||
        !Walk(vectors, n, tol, clustering, cursor, count, out, capacity)) {
        return Fail(ERR_INPUT, name);
    }
    *lists = out;
    return kSuccess;
}

}  // namespace

int16_t vk::nurbs::KnotMergeHolds(KnotVectorRec* const* vectors, int32_t n, double tol, bool snap,
                                  bool* holds) {
    vk::nurbs::LocalStack local;
    int32_t* cursor = S_geti1d(n, local.get());
    int32_t* count = cursor == nullptr ? nullptr : S_geti1d(n, local.get());
    if (count == nullptr) {
        return kFailure;
    }
    *holds = Walk(vectors, n, snap ? kSnapTolerance : tol,
                  snap ? Clustering::Snap : Clustering::Mean, cursor, count, nullptr, 0);
    return kSuccess;
}

extern "C" int16_t N_kntmer(KnotVectorRec** vectors, int32_t n, KnotVectorRec*** lists,
                            MemStackRec* stack) {
    return Merge(vectors, n, kSnapTolerance, Clustering::Snap, lists, stack, "N_KNTMER");
}

extern "C" int16_t N_kntmrt(KnotVectorRec** vectors, int32_t n, double tol, KnotVectorRec*** lists,
                            MemStackRec* stack) {
    return Merge(vectors, n, tol, Clustering::Mean, lists, stack, "N_KNTMRT");
}

extern "C" void N_kntkvm(KnotVectorRec* U1, KnotVectorRec* U2, int16_t p, KnotVectorRec* L1,
                         KnotVectorRec* L2) {
    if (L1 == nullptr || L2 == nullptr || L1->knots == nullptr || L2->knots == nullptr ||
        !ClampedShape(U1, p) || !ClampedShape(U2, p)) {
        for (KnotVectorRec* list : {L1, L2}) {
            if (list != nullptr) {
                list->last = -1;
            }
        }
        E_seterr(ERR_INPUT, "N_KNTKVM");
        return;
    }
    const int32_t m1 = U1->last;
    const int32_t m2 = U2->last;
    double* A = U1->knots;
    double* B = U2->knots;
    if (std::fabs(A[0] - B[0]) > kZeroLength || std::fabs(A[m1] - B[m2]) > kZeroLength) {
        if (A[m1] - A[0] <= B[m2] - B[0]) {
            const IntervalRec onto{B[0], B[m2]};
            N_kntsca(U1, p, &onto);
        } else {
            const IntervalRec onto{A[0], A[m1]};
            N_kntsca(U2, p, &onto);
        }
    }
    L1->last = -1;
    L2->last = -1;
    // A cursor that has reached its end run takes no further part: the other vector's remaining
    // interior knots are all missing from it.
    const int32_t end1 = m1 - p;
    const int32_t end2 = m2 - p;
    int32_t i = p + 1;
    int32_t j = p + 1;
    while (i < end1 || j < end2) {
        bool moved = false;
        if (i < end1 && j < end2 && std::fabs(A[i] - B[j]) < kZeroLength) {
            const int32_t run1 = RunEnd(A, i, end1);
            const int32_t run2 = RunEnd(B, j, end2);
            const int32_t k1 = run1 - i;
            const int32_t k2 = run2 - j;
            if (k2 > k1) {
                Append(L1, B[j], k2 - k1);
            } else if (k1 > k2) {
                Append(L2, A[i], k1 - k2);
            }
            i = run1;
            j = run2;
            moved = true;
        }
        if (i < end1 && (j >= end2 || B[j] > A[i])) {
            const int32_t run1 = RunEnd(A, i, end1);
            Append(L2, A[i], run1 - i);
            i = run1;
            moved = true;
        }
        if (j < end2 && (i >= end1 || A[i] > B[j])) {
            const int32_t run2 = RunEnd(B, j, end2);
            Append(L1, B[j], run2 - j);
            j = run2;
            moved = true;
        }
        // Knots that compare with nothing (NaN) would hold the walk in place.
        if (!moved) {
            break;
        }
    }
}

extern "C" int16_t N_kntiml(const KnotVectorRec* knots, int16_t p, int32_t b, KnotVectorRec* list) {
    if (!ClampedShape(knots, p) || list == nullptr || list->knots == nullptr) {
        return Fail(ERR_INPUT, "N_KNTIML");
    }
    const double* U = knots->knots;
    const int32_t interiorEnd = knots->last - p;
    int32_t filled = 0;
    for (int32_t i = p + 1; i < interiorEnd;) {
        const int32_t run = RunEnd(U, i, interiorEnd);
        if (run - i + b > p) {
            return Fail(ERR_KNOTS, "N_KNTIML");
        }
        for (int32_t c = 0; c < b; ++c) {
            list->knots[filled++] = U[i];
        }
        i = run;
    }
    list->last = filled - 1;
    return kSuccess;
}

extern "C" void N_kntsca(KnotVectorRec* knots, int16_t p, const IntervalRec* interval) {
    if (!ClampedShape(knots, p) || interval == nullptr) {
        E_seterr(ERR_INPUT, "N_KNTSCA");
        return;
    }
    double* U = knots->knots;
    const int32_t m = knots->last;
    const double a = interval->start;
    const double b = interval->end;
    if (U[0] == a && U[m] == b) {
        return;
    }
    const double oldStart = U[0];
    const double range = U[m] - oldStart;
    if (M_chkfop(b - a, range, FOP_DIVIDE) != FOP_SAFE) {
        E_seterr(ERR_DIVISION, "N_KNTSCA");
        return;
    }
    const double h = (b - a) / range;
    for (int32_t i = 0; i <= p; ++i) {
        U[i] = a;
    }
    for (int32_t i = p + 1; i < m - p; ++i) {
        U[i] = (U[i] - oldStart) * h + a;
    }
    for (int32_t i = m - p; i <= m; ++i) {
        U[i] = b;
    }
}

extern "C" void N_kntand(const KnotVectorRec* knots, int16_t p, double* g) {
    if (!ClampedShape(knots, p) || g == nullptr) {
        E_seterr(ERR_INPUT, "N_KNTAND");
        return;
    }
    if (p == 0) {
        // The mean of no knots: degree 0 has no abscissae.
        E_seterr(ERR_DEGREE, "N_KNTAND");
        return;
    }
    const double* U = knots->knots;
    const int32_t m = knots->last;
    const int32_t n = m - p - 1;
    g[0] = U[0];
    for (int32_t i = 1; i < n; ++i) {
        double sum = 0.0;
        for (int32_t k = i + 1; k <= i + p; ++k) {
            sum += U[k];
        }
        g[i] = sum / p;
    }
    g[n] = U[m];
}
