// N-sided patches: boundaries split at their midpoints, cubic mid-curves to a common centre,
// cross-derivative curves along every patch side brought to matching lengths and twists, and one
// Coons patch per corner, refined so that neighbours share the knots along their common side.
#include "nurbs/construct/n_sided_patch.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "nurbs/construct/coons_patch.h"
#include "nurbs/construct/cross_derivative.h"
#include "nurbs/construct/patch_internal.h"
#include "nurbs/construct/symbolic_products.h"
#include "nurbs/core/curve_transform.h"
#include "nurbs/core/eigen_minimise.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/knot_vectors.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/compatibility.h"
#include "nurbs/tools/curve_length.h"
#include "nurbs/tools/degree_elevation.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/point_values_internal.h"
#include "nurbs/tools/record_output_internal.h"
#include "nurbs/tools/segments.h"

namespace {

using vk::nurbs::CurveShapeHolds;
using vk::nurbs::CurveTangent;
using vk::nurbs::CurveValue;
using vk::nurbs::Difference;
using vk::nurbs::Dot;
using vk::nurbs::Fail;
using vk::nurbs::FirstKnot;
using vk::nurbs::GuardedDivide;
using vk::nurbs::kFailure;
using vk::nurbs::kPointTolerance;
using vk::nurbs::kSuccess;
using vk::nurbs::kZeroLength;
using vk::nurbs::LastKnot;
using vk::nurbs::Length;
using vk::nurbs::LocalStack;
using vk::nurbs::Within;

constexpr const char* kName = "N_ASCNPI";
// Boundaries shorter than cubics cannot carry the patches' cross derivatives.
constexpr int kLeastDegree = 3;
// Boundary lengths are only needed roughly, to size the mid-curves' start tangents.
constexpr double kLengthTolerance = 0.05;

// The loop's neighbours, indices running modulo N + 1.
int32_t before(int32_t i, int32_t N) {
    return i == 0 ? N : i - 1;
}
int32_t after(int32_t i, int32_t N) {
    return i == N ? 0 : i + 1;
}

// The curves and points of the construction, one entry per boundary, on the call's stack.
struct Ring {
    int32_t N = 0;
    CurveRec** F = nullptr;    // first half of boundary i, from corner i to M_i
    CurveRec** S = nullptr;    // second half reversed, from corner i + 1 to M_i
    CurveRec** Xf = nullptr;   // cross derivative along F_i
    CurveRec** Xs = nullptr;   // cross derivative along S_i
    CurveRec** mid = nullptr;  // from M_i to the centre
    CurveRec** V = nullptr;    // cross derivative along mid_i on the side of corner i + 1
    CurveRec** W = nullptr;    // cross derivative along mid_i on the side of corner i
    PointRec* M = nullptr;     // boundary midpoints
    PointRec* X = nullptr;     // cross derivatives there
    double* L = nullptr;       // boundary lengths

    bool Open(int32_t last, MemStackRec* local) {
        N = last;
        for (CurveRec*** curves : {&F, &S, &Xf, &Xs, &mid, &V, &W}) {
            *curves = S_getcu1(N, 1, local);
            if (*curves == nullptr) {
                return false;
            }
        }
        M = S_getp1d(N, local);
        X = S_getp1d(N, local);
        L = S_getr1d(N, local);
        return M != nullptr && X != nullptr && L != nullptr;
    }
};

// A degree-1 function on knots 0, 0, 1, 1 from a to b.
struct LinearFunction {
    std::array<double, 4> knots{0.0, 0.0, 1.0, 1.0};
    std::array<double, 2> values{};
    KnotVectorRec knotRecord{};
    ValueListRec valueList{};
    CurveFuncRec function{};

    LinearFunction(double a, double b) : values{a, b} {
        U_makknt(&knotRecord, knots.data(), 3);
        U_makcvl(&valueList, values.data(), 1);
        U_makcf1(&function, &valueList, 1, &knotRecord);
    }
    LinearFunction(const LinearFunction&) = delete;
    LinearFunction& operator=(const LinearFunction&) = delete;
};

int16_t tangentAtStart(const CurveRec* curve, PointRec* tangent) {
    return CurveTangent(curve, FirstKnot(curve), tangent);
}
int16_t tangentAtEnd(const CurveRec* curve, PointRec* tangent) {
    return CurveTangent(curve, LastKnot(curve), tangent);
}

double tangentLength(const CurveRec* curve, bool atEnd, int16_t* status) {
    PointRec tangent{};
    *status = atEnd ? tangentAtEnd(curve, &tangent) : tangentAtStart(curve, &tangent);
    return Length(tangent);
}

int16_t unit(PointRec v, PointRec* out) {
    if (G_vecnip(&v) != kSuccess) {
        return kFailure;
    }
    *out = v;
    return kSuccess;
}

int16_t raiseTo(CurveRec* curve, int degree, MemStackRec* local) {
    if (curve->degree >= degree) {
        return kSuccess;
    }
    return N_toocde(curve, degree - curve->degree, curve, local, local);
}

// The halves of a curve at its parameter midpoint, the second reversed; *value := the curve there.
int16_t splitAtMiddle(CurveRec* curve, PointRec* value, CurveRec* first, CurveRec* second,
                      MemStackRec* local) {
    const double middle = (FirstKnot(curve) + LastKnot(curve)) / 2.0;
    if (CurveValue(curve, middle, value) != kSuccess ||
        N_toocsp(curve, middle, first, second, local) != kSuccess) {
        return kFailure;
    }
    return N_currev(second, second, local);
}

// ---- Preparation of the caller's records.

bool readableNonRational(const CurveRec* curve) {
    return CurveShapeHolds(curve) && U_iscurr(curve) == 0;
}

int16_t prepareInputs(CurveRec** boundaries, CurveRec** crosses, int32_t N,
                      MemStackRec* inputStack) {
    for (int32_t i = 0; i <= N; ++i) {
        if (!readableNonRational(boundaries[i]) ||
            (crosses != nullptr && crosses[i] != nullptr && !readableNonRational(crosses[i]))) {
            return Fail(ERR_INPUT, kName);
        }
    }
    for (int32_t i = 0; i <= N; ++i) {
        if (U_iscur3(boundaries[i]) == 0) {
            U_cur2t3(boundaries[i]);
        }
    }
    for (int32_t i = 0; crosses != nullptr && i <= N; ++i) {
        std::array<CurveRec*, 2> pair{boundaries[i], crosses[i]};
        if (pair[1] != nullptr && U_arecco(pair.data(), 1) == 0 &&
            N_toocct(pair.data(), 1, kZeroLength, inputStack) != kSuccess) {
            return kFailure;
        }
    }
    for (int32_t i = 0; i <= N; ++i) {
        CurveRec* next = boundaries[after(i, N)];
        PointRec end;
        PointRec start;
        if (CurveValue(boundaries[i], LastKnot(boundaries[i]), &end) != kSuccess ||
            CurveValue(next, FirstKnot(next), &start) != kSuccess) {
            return kFailure;
        }
        if (!Within(end, start, kPointTolerance)) {
            return Fail(ERR_INPUT, kName);
        }
    }
    return kSuccess;
}

// ---- Cross derivatives along the boundaries.

// The boundary's interior knots can go into the linear cross derivative on [0, 1]: a sorted list
// strictly inside (0, 1) with no run longer than the curve's degree.
bool insertable(const KnotVectorRec& list, int degree) {
    if (list.last < 0) {
        return false;
    }
    const double* K = list.knots;
    int run = 1;
    for (int32_t k = 0; k <= list.last; ++k) {
        if (!(K[k] > 0.0 && K[k] < 1.0) || (k > 0 && !(K[k - 1] <= K[k]))) {
            return false;
        }
        run = k > 0 && K[k - 1] == K[k] ? run + 1 : 1;
        if (run > degree) {
            return false;
        }
    }
    return true;
}

// Without a given curve: linear from the tangent of the boundary before at corner i to that of
// the boundary after at corner i + 1, in the boundary's degree and with its interior knots.
int16_t interpolatedCross(const CurveRec* boundary, const CurveRec* before, const CurveRec* after,
                          CurveRec* cross, MemStackRec* local) {
    PointRec start;
    PointRec end;
    if (tangentAtStart(before, &start) != kSuccess || tangentAtStart(after, &end) != kSuccess ||
        U_getcur(cross, 1, 1, 3, local) != kSuccess) {
        return kFailure;
    }
    A_poicpt(start, &cross->polygon->points[0]);
    A_poicpt(end, &cross->polygon->points[1]);
    double* knots = cross->knots->knots;
    knots[0] = knots[1] = 0.0;
    knots[2] = knots[3] = 1.0;
    const int p = boundary->degree;
    if (p > 1 && N_toocde(cross, p - 1, cross, local, local) != kSuccess) {
        return kFailure;
    }
    // Knots the linear curve cannot take are left out; its knots are reconciled with the
    // boundary's when the patch sides are made compatible.
    KnotVectorRec interior{boundary->knots->last - 2 * p - 2, boundary->knots->knots + p + 1};
    if (insertable(interior, cross->degree) &&
        N_toocrf(cross, &interior, cross, local, local) != kSuccess) {
        return kFailure;
    }
    return kSuccess;
}

// Negates every control point of a cross-derivative curve.
void negate(CurveRec* curve) {
    WeightedPointRec* points = curve->polygon->points;
    for (int32_t j = 0; j <= curve->polygon->last; ++j) {
        A_scacpo(-1.0, points[j], &points[j]);
    }
}

// True when the curve's start value points against the tangent.
int16_t opposes(const CurveRec* curve, const PointRec& tangent, bool* against) {
    PointRec start;
    if (CurveValue(curve, FirstKnot(curve), &start) != kSuccess) {
        return kFailure;
    }
    *against = Dot(tangent, start) < 0.0;
    return kSuccess;
}

int16_t boundaryCrosses(CurveRec** boundaries, CurveRec** crosses, int degree, Ring* ring,
                        MemStackRec* local) {
    const int32_t N = ring->N;
    for (int32_t i = 0; i <= N; ++i) {
        CurveRec* given = crosses != nullptr ? crosses[i] : nullptr;
        CurveRec linear;
        U_inicur(&linear);
        if (given == nullptr) {
            if (interpolatedCross(boundaries[i], ring->S[before(i, N)], ring->F[after(i, N)],
                                  &linear, local) != kSuccess) {
                return kFailure;
            }
            given = &linear;
        }
        CurveRec* Xf = ring->Xf[i];
        CurveRec* Xs = ring->Xs[i];
        if (splitAtMiddle(given, &ring->X[i], Xf, Xs, local) != kSuccess ||
            raiseTo(Xf, degree, local) != kSuccess || raiseTo(Xs, degree, local) != kSuccess) {
            return kFailure;
        }
        // Each half points to the side its corner's other boundary leaves to.
        PointRec atStart;
        PointRec atEnd;
        bool flipFirst = false;
        bool flipSecond = false;
        if (tangentAtStart(ring->S[before(i, N)], &atStart) != kSuccess ||
            tangentAtStart(ring->F[after(i, N)], &atEnd) != kSuccess ||
            opposes(Xf, atStart, &flipFirst) != kSuccess ||
            opposes(Xs, atEnd, &flipSecond) != kSuccess) {
            return kFailure;
        }
        if (flipFirst) {
            negate(Xf);
        }
        if (flipSecond) {
            negate(Xs);
        }
        if (flipFirst && flipSecond) {
            G_vecrev(ring->X[i], &ring->X[i]);
        }
    }
    return kSuccess;
}

// X_i scaled to a quarter of the lengths of the two neighbouring boundaries.
int16_t scaleMidpointCrosses(CurveRec** boundaries, Ring* ring) {
    const int32_t N = ring->N;
    for (int32_t i = 0; i <= N; ++i) {
        CurveRec* b = boundaries[i];
        if (N_gprcle(b, FirstKnot(b), LastKnot(b), kLengthTolerance, LENGTH_TOL_RELATIVE,
                     &ring->L[i]) != kSuccess) {
            return kFailure;
        }
    }
    for (int32_t i = 0; i <= N; ++i) {
        PointRec direction;
        if (unit(ring->X[i], &direction) != kSuccess) {
            return kFailure;
        }
        const double length = (ring->L[before(i, N)] + ring->L[after(i, N)]) / 4.0;
        G_vecsca(direction, length, &ring->X[i]);
    }
    return kSuccess;
}

// ---- Centre and mid-curves.

void computeCentre(const Ring& ring, PointRec* C, PointRec* normal) {
    const int32_t N = ring.N;
    const double share = 1.0 / (static_cast<double>(N) + 1.0);
    PointRec sum{0.0, 0.0, 0.0};
    for (int32_t i = 0; i <= N; ++i) {
        A_updpoi(1.0, ring.M[i], &sum);
        A_updpoi(0.5, ring.X[i], &sum);
    }
    A_scapoi(share, sum, C);
    PointRec area{0.0, 0.0, 0.0};
    for (int32_t i = 0; i <= N; ++i) {
        PointRec turn;
        G_veccrp(Difference(ring.M[i], *C), Difference(ring.M[after(i, N)], *C), &turn);
        A_updpoi(share, turn, &area);
    }
    *normal = area;
}

// The cubic from M to C leaving M along X and reaching C along the plane, with the speed at its
// middle equal to that at both ends.
int16_t midCurve(const PointRec& M, const PointRec& X, const PointRec& C, const PlaneRec& plane,
                 CurveRec* out, MemStackRec* local) {
    PointRec foot;
    PointRec t0;
    PointRec t1;
    if (G_prjppl(plane, M, &foot) != kSuccess || unit(X, &t0) != kSuccess ||
        unit(Difference(C, foot), &t1) != kSuccess) {
        return kFailure;
    }
    PointRec sum;
    G_vecsum(t0, t1, &sum);
    const PointRec D = Difference(C, M);
    double small = 0.0;
    double a = 0.0;
    int32_t roots = 0;
    if (M_quades(16.0 - Dot(sum, sum), 12.0 * Dot(sum, D), -36.0 * Dot(D, D), &small, &a, &roots) !=
        kSuccess) {
        return kFailure;
    }
    if (roots != 2) {
        return Fail(ERR_DEGENERATE, kName);
    }
    if (U_getcur(out, 3, 3, 7, local) != kSuccess) {
        return kFailure;
    }
    PointRec inner;
    WeightedPointRec* P = out->polygon->points;
    A_poicpt(M, &P[0]);
    G_vecpfv(M, a / 3.0, t0, &inner);
    A_poicpt(inner, &P[1]);
    G_vecpfv(C, -a / 3.0, t1, &inner);
    A_poicpt(inner, &P[2]);
    A_poicpt(C, &P[3]);
    double* knots = out->knots->knots;
    for (int k = 0; k < 4; ++k) {
        knots[k] = 0.0;
        knots[k + 4] = 1.0;
    }
    return kSuccess;
}

int16_t midCurves(const PointRec& C, const PointRec& normal, Ring* ring, MemStackRec* local) {
    PlaneRec plane;
    G_makpln(&plane, C, normal);
    const int32_t N = ring->N;
    for (int32_t i = 0; i <= N; ++i) {
        if (midCurve(ring->M[i], ring->X[i], C, plane, ring->mid[i], local) != kSuccess) {
            return kFailure;
        }
    }
    // Along mid_i the cross derivatives of both neighbours lie in one plane, turning from the
    // tangent plane at M_i to the centre's.
    for (int32_t i = 0; i <= N; ++i) {
        PointRec boundaryTangent;
        PointRec midTangent;
        PointRec secondTangent;
        PointRec nextAtCentre;
        PointRec previousAtCentre;
        PointRec surfaceNormal;
        if (tangentAtEnd(ring->F[i], &boundaryTangent) != kSuccess ||
            tangentAtStart(ring->mid[i], &midTangent) != kSuccess ||
            tangentAtEnd(ring->S[i], &secondTangent) != kSuccess ||
            tangentAtEnd(ring->mid[after(i, N)], &nextAtCentre) != kSuccess ||
            tangentAtEnd(ring->mid[before(i, N)], &previousAtCentre) != kSuccess) {
            return kFailure;
        }
        G_veccrp(boundaryTangent, midTangent, &surfaceNormal);
        if (G_vecnip(&surfaceNormal) != kSuccess ||
            N_asccbd(ring->mid[i], surfaceNormal, normal, secondTangent, nextAtCentre, ring->V[i],
                     local) != kSuccess ||
            N_asccbd(ring->mid[i], surfaceNormal, normal, boundaryTangent, previousAtCentre,
                     ring->W[i], local) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

// The u sides of patch i (along v) and the v sides of patch i + 1 (along u) share mid_i: one
// knot vector for all seven curves.
int16_t sidesCompatible(Ring* ring, MemStackRec* local) {
    const int32_t N = ring->N;
    for (int32_t i = 0; i <= N; ++i) {
        const int32_t b = before(i, N);
        const int32_t a = after(i, N);
        std::array<CurveRec*, 7> sides{ring->S[b], ring->mid[i], ring->F[a], ring->Xs[b],
                                       ring->V[i], ring->W[i],   ring->Xf[a]};
        if (U_arecco(sides.data(), 6) == 0 &&
            N_toocct(sides.data(), 6, kZeroLength, local) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

// ---- Consistency at the corners of each patch.

// The cross derivative times the linear function that gives it the lengths wanted at its ends.
int16_t matchLengths(CurveRec* cross, double startLength, double endLength, MemStackRec* local) {
    PointRec start;
    PointRec end;
    if (CurveValue(cross, FirstKnot(cross), &start) != kSuccess ||
        CurveValue(cross, LastKnot(cross), &end) != kSuccess) {
        return kFailure;
    }
    const double startNow = Length(start);
    const double endNow = Length(end);
    if (!(startNow > kZeroLength) || !(endNow > kZeroLength)) {
        return Fail(ERR_DEGENERATE, kName);
    }
    double a = 0.0;
    double b = 0.0;
    if (!GuardedDivide(startLength, startNow, &a, kName) ||
        !GuardedDivide(endLength, endNow, &b, kName)) {
        return kFailure;
    }
    LinearFunction factor(a, b);
    CurveRec product;
    U_inicur(&product);
    if (N_sympfc(&factor.function, cross, &product, local) != kSuccess) {
        return kFailure;
    }
    U_kilcur(cross, local);
    *cross = product;
    return kSuccess;
}

// The cross-derivative curves of one patch by role, and whether each role needs its twists.
enum Role { kAlongC0, kAlongD0, kAlongC1, kAlongD1, kRoles };

struct PatchSides {
    CurveRec* c0;
    CurveRec* c1;
    CurveRec* d0;
    CurveRec* d1;
    std::array<CurveRec*, kRoles> cross;
};

PatchSides sidesOf(const Ring& ring, int32_t k) {
    const int32_t b = before(k, ring.N);
    return {ring.S[b],
            ring.mid[k],
            ring.F[k],
            ring.mid[b],
            {ring.Xs[b], ring.Xf[k], ring.W[k], ring.V[b]}};
}

int16_t matchPatchLengths(const PatchSides& p, MemStackRec* local) {
    // Each cross derivative takes the length of the side tangent it meets at either end.
    struct Target {
        Role role;
        const CurveRec* startSide;
        bool startAtEnd;
        const CurveRec* endSide;
        bool endAtEnd;
    };
    const Target targets[] = {
        {kAlongC0, p.d0, false, p.d1, false},
        {kAlongD0, p.c0, false, p.c1, false},
        {kAlongC1, p.d0, true, p.d1, true},
        {kAlongD1, p.c0, true, p.c1, true},
    };
    for (const Target& t : targets) {
        int16_t status = kSuccess;
        const double startLength = tangentLength(t.startSide, t.startAtEnd, &status);
        if (status != kSuccess) {
            return kFailure;
        }
        const double endLength = tangentLength(t.endSide, t.endAtEnd, &status);
        if (status != kSuccess ||
            matchLengths(p.cross[t.role], startLength, endLength, local) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

// The twists at (u0, v0), (u1, v0), (u1, v1), (u0, v1), each the average of the derivatives of
// the two cross-derivative curves that meet there; roles whose two estimates differ are marked.
int16_t patchTwists(const PatchSides& p, std::array<bool, kRoles>* marked,
                    std::array<PointRec, 4>* twists) {
    struct Corner {
        Role first;
        bool firstAtEnd;
        Role second;
        bool secondAtEnd;
    };
    const Corner corners[] = {
        {kAlongC0, false, kAlongD0, false},
        {kAlongD0, true, kAlongC1, false},
        {kAlongC1, true, kAlongD1, true},
        {kAlongD1, false, kAlongC0, true},
    };
    for (std::size_t k = 0; k < twists->size(); ++k) {
        const Corner& c = corners[k];
        const CurveRec* first = p.cross[c.first];
        const CurveRec* second = p.cross[c.second];
        PointRec a;
        PointRec b;
        if (CurveTangent(first, c.firstAtEnd ? LastKnot(first) : FirstKnot(first), &a) !=
                kSuccess ||
            CurveTangent(second, c.secondAtEnd ? LastKnot(second) : FirstKnot(second), &b) !=
                kSuccess) {
            return kFailure;
        }
        if (!Within(a, b, kPointTolerance)) {
            (*marked)[c.first] = true;
            (*marked)[c.second] = true;
        }
        A_compoi(0.5, a, 0.5, b, &(*twists)[k]);
    }
    return kSuccess;
}

// Marked cross derivatives take the corner twists as their end derivatives.
int16_t adjustTwists(const PatchSides& p, const std::array<bool, kRoles>& marked,
                     const std::array<PointRec, 4>& T, double x, MemStackRec* local) {
    struct Adjustment {
        Role role;
        int start;
        int end;
        double limit;
    };
    const Adjustment adjustments[] = {
        {kAlongD0, 0, 1, x},
        {kAlongC1, 1, 2, x / 2.0},
        {kAlongD1, 3, 2, x / 2.0},
        {kAlongC0, 0, 3, x},
    };
    for (const Adjustment& a : adjustments) {
        CurveRec* curve = p.cross[a.role];
        if (marked[a.role] &&
            N_ascacb(curve, T[a.start], T[a.end], a.limit, curve, local) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

int16_t cornerConsistency(Ring* ring, double x, MemStackRec* local) {
    // A role marked at one patch stays marked for the patches after it.
    std::array<bool, kRoles> marked{};
    for (int32_t k = 0; k <= ring->N; ++k) {
        const PatchSides p = sidesOf(*ring, k);
        std::array<PointRec, 4> twists{};
        if (matchPatchLengths(p, local) != kSuccess ||
            patchTwists(p, &marked, &twists) != kSuccess ||
            adjustTwists(p, marked, twists, x, local) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

// ---- The patches.

int16_t buildPatches(Ring* ring, SurfaceRec** patches, MemStackRec* local,
                     MemStackRec* outputStack) {
    const int32_t N = ring->N;
    for (int32_t k = 0; k <= N; ++k) {
        PatchSides p = sidesOf(*ring, k);
        if (N_ascbbc(p.c0, p.cross[kAlongC0], p.c1, p.cross[kAlongC1], p.d0, p.cross[kAlongD0],
                     p.d1, p.cross[kAlongD1], COONS_CHECK_CORNERS, patches[k], local,
                     outputStack) != kSuccess) {
            return kFailure;
        }
    }
    // Patch k's v knots and patch k + 1's u knots both run along mid_k.
    for (int32_t k = 0; k <= N; ++k) {
        SurfaceRec* along = patches[k];
        SurfaceRec* across = patches[after(k, N)];
        std::array<KnotVectorRec*, 2> vectors{along->knotsV, across->knotsU};
        KnotVectorRec** lists = nullptr;
        if (N_kntmer(vectors.data(), 1, &lists, local) != kSuccess) {
            return kFailure;
        }
        if (lists[0]->last >= 0 &&
            N_toosrf(along, lists[0], 2, along, outputStack, outputStack) != kSuccess) {
            return kFailure;
        }
        if (lists[1]->last >= 0 &&
            N_toosrf(across, lists[1], 1, across, outputStack, outputStack) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_ascnpi(CurveRec** boundaries, CurveRec** crosses, int32_t N, double x,
                            PointRec* centre, PointRec* normal, int16_t flag, SurfaceRec*** patches,
                            MemStackRec* inputStack, MemStackRec* outputStack) {
    if (N < 2 || boundaries == nullptr || centre == nullptr || normal == nullptr ||
        patches == nullptr || inputStack == nullptr || outputStack == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    if (prepareInputs(boundaries, crosses, N, inputStack) != kSuccess) {
        return kFailure;
    }
    LocalStack scratch;
    MemStackRec* local = scratch.get();
    Ring ring;
    if (!ring.Open(N, local)) {
        return kFailure;
    }
    int degree = kLeastDegree;
    for (int32_t i = 0; i <= N; ++i) {
        if (boundaries[i]->degree > degree) {
            degree = boundaries[i]->degree;
        }
    }
    for (int32_t i = 0; i <= N; ++i) {
        if (splitAtMiddle(boundaries[i], &ring.M[i], ring.F[i], ring.S[i], local) != kSuccess ||
            raiseTo(ring.F[i], degree, local) != kSuccess ||
            raiseTo(ring.S[i], degree, local) != kSuccess) {
            return kFailure;
        }
    }
    if (boundaryCrosses(boundaries, crosses, degree, &ring, local) != kSuccess ||
        scaleMidpointCrosses(boundaries, &ring) != kSuccess) {
        return kFailure;
    }
    PointRec C = *centre;
    PointRec n = *normal;
    if (flag == NSIDED_COMPUTE_CENTRE) {
        computeCentre(ring, &C, &n);
    }
    if (G_vecnip(&n) != kSuccess || midCurves(C, n, &ring, local) != kSuccess ||
        sidesCompatible(&ring, local) != kSuccess ||
        cornerConsistency(&ring, x, local) != kSuccess ||
        sidesCompatible(&ring, local) != kSuccess) {
        return kFailure;
    }
    SurfaceRec** made = S_getsu1(N, 1, outputStack);
    if (made == nullptr || buildPatches(&ring, made, local, outputStack) != kSuccess) {
        return kFailure;
    }
    *patches = made;
    *centre = C;
    *normal = n;
    return kSuccess;
}
