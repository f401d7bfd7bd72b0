// Curve and surface records: makers, check-or-allocate, copiers, predicates, fillers, accessors.
//
// The curve and curve-function records share one layout, as do the two surface records; each
// routine is written once over the record kind and exported under both names.
#include "nurbs/core/record_utils.h"

#include <cstring>

#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_access_internal.h"

namespace {

// Sets up, sizes, copies and reads NURBS curve and surface records, whose points, values and knots
// sit in sub-records reached by pointer. The checked path runs from an exported check or copy
// routine through CheckCurve or CheckSurface, which either allocates on the caller's stack record
// or reuses existing storage after a capacity test. Every size is a last index, so an array holds
// one element more than its number says. A record has to be initialized or filled before it
// reaches a check routine, because the emptiness test reads its fields. The fillers and most
// accessors then work directly on those fields and expect a record that is already set up.
constexpr int16_t kOk = 0;
constexpr int16_t kFailed = 1;
// Marks a record as empty on its own, even when its pointers are set. A caller that passes -1 as a
// degree therefore gets a record that the emptiness tests still report as empty.
constexpr int16_t kUnsetDegree = -1;

using vk::nurbs::Array;
using vk::nurbs::Elements;

// ---- Storage per record kind.

PolygonRec* NewList(CurveRec*, int32_t n, MemStackRec* stack) {
    // The unnamed record pointer only selects the overload, so the templates below get the
    // matching storage type from the kind of record they hold. Its value is never read.
    return S_getpol(n, stack);
}
ValueListRec* NewList(CurveFuncRec*, int32_t n, MemStackRec* stack) {
    return S_getcvs(n, stack);
}
// Two last indices are needed here, since a net has rows 0..n and columns 0..m.
NetRec* NewNet(SurfaceRec*, int32_t n, int32_t m, MemStackRec* stack) {
    return S_getnet(n, m, stack);
}
ValueNetRec* NewNet(SurfaceFuncRec*, int32_t n, int32_t m, MemStackRec* stack) {
    return S_getsvs(n, m, stack);
}

// Gives the two curve checks one overloaded name, so that CheckCurve can call the right one for
// its record kind. The name passed along is the one an error is recorded under.
int16_t CurveStorage(const CurveRec* curve, int32_t n, int32_t m, const char* name) {
    return E_cursto(curve, n, m, name);
}
int16_t CurveStorage(const CurveFuncRec* function, int32_t n, int32_t m, const char* name) {
    return E_cfnsto(function, n, m, name);
}
// Same overload bridge for CheckSurface, with n and m for the net and r and s for the u and v
// knots. In the curve routines m is the last knot index instead, so the letters do not carry over.
int16_t SurfaceStorage(const SurfaceRec* surface, int32_t n, int32_t m, int32_t r, int32_t s,
                       const char* name) {
    return E_sursto(surface, n, m, r, s, name);
}
int16_t SurfaceStorage(const SurfaceFuncRec* function, int32_t n, int32_t m, int32_t r, int32_t s,
                       const char* name) {
    return E_sfnsto(function, n, m, r, s, name);
}

// ---- Curves of either kind.

template <typename Curve>
bool CurveIsEmpty(const Curve* curve) {
    // One unset field is enough to make the record empty, so a half-filled record counts as empty
    // too. Code that gets past this test may follow both pointers.
    return Elements(curve) == nullptr || curve->degree == kUnsetDegree || curve->knots == nullptr;
}

// Drops the pointers without freeing what they refer to; that storage stays with whoever allocated
// it. Use it on a fresh record before the first check-or-allocate call, since uninitialized fields
// could pass for a set-up record.
template <typename Curve>
void InitCurve(Curve* curve) {
    Elements(curve) = nullptr;
    curve->degree = kUnsetDegree;
    curve->knots = nullptr;
}

// Writes through the sub-record pointers, so the record must not be empty, and any other record
// sharing the same polygon or knot record sees the new sizes. Nothing is compared with the
// allocated length here; CheckCurve does that before it calls.
template <typename Curve>
void DefineCurve(Curve* curve, int32_t n, int16_t p, int32_t m) {
    Elements(curve)->last = n;
    curve->degree = p;
    curve->knots->last = m;
}

// Does not relate m to n and p. For a B-spline the caller has to pass m = n + p + 1: a cubic with
// four control points has n = 3, p = 3 and m = 7, which gives eight knots.
template <typename Curve>
int16_t MakeCurve(Curve* curve, int32_t n, int16_t p, int32_t m, const char* name,
                  MemStackRec* stack) {
    // Zero is accepted and gives an array of one element; only negative last indices are refused.
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, name);
        return kFailed;
    }
    auto* list = NewList(curve, n, stack);
    if (list == nullptr) {
        return kFailed;
    }
    KnotVectorRec* knots = S_getknt(m, stack);
    if (knots == nullptr) {
        return kFailed;
    }
    // The record is written only after both allocations have succeeded, so a failure above leaves
    // all of its fields as they were. Keep any new allocation above this point.
    Elements(curve) = list;
    curve->degree = p;
    curve->knots = knots;
    return kOk;
}

// The sizes given to a reused record become its capacity for the next call. A record with last
// indices 9 and 13 accepts a request for 5 and 9, but then holds 5 and 9, and a later request for
// 9 and 13 is refused with ERR_STORAGE although the arrays are longer.
template <typename Curve>
int16_t CheckCurve(Curve* curve, int32_t n, int16_t p, int32_t m, const char* name,
                   const char* makerName, MemStackRec* stack) {
    // Tested before the maker is called, so that a bad size is recorded under the caller's name
    // and not under the maker's.
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, name);
        return kFailed;
    }
    // A partly filled record also takes this branch. The pointers it did hold are then replaced,
    // not freed.
    if (CurveIsEmpty(curve)) {
        return MakeCurve(curve, n, p, m, makerName, stack);
    }
    if (CurveStorage(curve, n, m, name) != kOk) {
        return kFailed;
    }
    // Comes after the storage check because it overwrites the last indices that the check compares
    // against. On failure the record keeps its old sizes and degree.
    DefineCurve(curve, n, p, m);
    return kOk;
}

// Element is deduced from the output argument: WeightedPointRec for curves and double for curve
// functions. Both sub-records are followed without a test, so callers rule out an empty record
// first or require a set-up one.
template <typename Curve, typename Element>
void CurveTakeApart(const Curve* curve, int32_t* n, Element** elements, int16_t* p, int32_t* m,
                    double** knots) {
    *n = Elements(curve)->last;
    *elements = Array(Elements(curve));
    *p = curve->degree;
    *m = curve->knots->last;
    *knots = curve->knots->knots;
}

// ---- Surfaces of either kind.

template <typename Surface>
bool SurfaceIsEmpty(const Surface* surface) {
    // All five fields must be set, as the surface routines follow the net and both knot records
    // once this test has passed.
    return Elements(surface) == nullptr || surface->degreeU == kUnsetDegree ||
           surface->degreeV == kUnsetDegree || surface->knotsU == nullptr ||
           surface->knotsV == nullptr;
}

template <typename Surface>
void InitSurface(Surface* surface) {
    Elements(surface) = nullptr;
    surface->degreeU = kUnsetDegree;
    surface->degreeV = kUnsetDegree;
    surface->knotsU = nullptr;
    surface->knotsV = nullptr;
}

// The v size is written last. If both directions share one knot record, that record ends up with s
// as its last index.
template <typename Surface>
void DefineSurface(Surface* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                   int32_t s) {
    Elements(surface)->lastU = n;
    Elements(surface)->lastV = m;
    surface->degreeU = p;
    surface->degreeV = q;
    surface->knotsU->last = r;
    surface->knotsV->last = s;
}

// Allocates the net, then the u knots, then the v knots, and stops at the first failure. The
// degrees are stored unchecked; the caller has to keep r = n + p + 1 and s = m + q + 1.
template <typename Surface>
int16_t MakeSurface(Surface* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                    int32_t s, const char* name, MemStackRec* stack) {
    if (n < 0 || m < 0 || r < 0 || s < 0) {
        E_seterr(ERR_INPUT, name);
        return kFailed;
    }
    auto* net = NewNet(surface, n, m, stack);
    if (net == nullptr) {
        return kFailed;
    }
    KnotVectorRec* knotsU = S_getknt(r, stack);
    if (knotsU == nullptr) {
        return kFailed;
    }
    KnotVectorRec* knotsV = S_getknt(s, stack);
    if (knotsV == nullptr) {
        return kFailed;
    }
    // All three blocks exist by now, so the surface changes from its old state to the complete new
    // one with no failure possible in between.
    Elements(surface) = net;
    surface->degreeU = p;
    surface->degreeV = q;
    surface->knotsU = knotsU;
    surface->knotsV = knotsV;
    return kOk;
}

// Follows the same steps as CheckCurve, and likewise shrinks the usable capacity to the sizes last
// requested. All four last indices have to fit; spare room in one direction does not make up for a
// lack in the other.
template <typename Surface>
int16_t CheckSurface(Surface* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                     int32_t s, const char* name, const char* makerName, MemStackRec* stack) {
    if (n < 0 || m < 0 || r < 0 || s < 0) {
        E_seterr(ERR_INPUT, name);
        return kFailed;
    }
    if (SurfaceIsEmpty(surface)) {
        return MakeSurface(surface, n, m, p, q, r, s, makerName, stack);
    }
    if (SurfaceStorage(surface, n, m, r, s, name) != kOk) {
        return kFailed;
    }
    DefineSurface(surface, n, m, p, q, r, s);
    return kOk;
}

// Takes a last index: last = 3 copies four elements. The cast comes before the addition, so adding
// 1 cannot overflow int32_t. T has to be trivially copyable, since the bytes are moved without
// running constructors.
template <typename T>
void CopyElements(T* to, const T* from, int32_t last) {
    // memmove: the output may share its arrays with the input.
    std::memmove(to, from, (static_cast<size_t>(last) + 1) * sizeof(T));
}

}  // namespace

extern "C" {

// ---- Makers.

int16_t U_getcur(CurveRec* curve, int32_t n, int16_t p, int32_t m, MemStackRec* stack) {
    // C linkage allows no overloading, so each record kind needs an exported name of its own. The
    // string is the name under which a negative last index is recorded.
    return MakeCurve(curve, n, p, m, "U_GETCUR", stack);
}
int16_t U_getcfn(CurveFuncRec* function, int32_t n, int16_t p, int32_t m, MemStackRec* stack) {
    return MakeCurve(function, n, p, m, "U_GETCFN", stack);
}
int16_t U_getsur(SurfaceRec* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                 int32_t s, MemStackRec* stack) {
    return MakeSurface(surface, n, m, p, q, r, s, "U_GETSUR", stack);
}
int16_t U_getsfn(SurfaceFuncRec* function, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                 int32_t s, MemStackRec* stack) {
    return MakeSurface(function, n, m, p, q, r, s, "U_GETSFN", stack);
}

// ---- Check-or-allocate.

int16_t U_curchk(CurveRec* curve, int32_t n, int16_t p, int32_t m, const char* name,
                 MemStackRec* stack) {
    // The maker's name is passed next to the caller's because an empty record is handed on to the
    // same code that U_getcur runs.
    return CheckCurve(curve, n, p, m, name, "U_GETCUR", stack);
}
int16_t U_cfnchk(CurveFuncRec* function, int32_t n, int16_t p, int32_t m, const char* name,
                 MemStackRec* stack) {
    return CheckCurve(function, n, p, m, name, "U_GETCFN", stack);
}
int16_t U_surchk(SurfaceRec* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                 int32_t s, const char* name, MemStackRec* stack) {
    return CheckSurface(surface, n, m, p, q, r, s, name, "U_GETSUR", stack);
}
int16_t U_sfnchk(SurfaceFuncRec* function, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
                 int32_t s, const char* name, MemStackRec* stack) {
    return CheckSurface(function, n, m, p, q, r, s, name, "U_GETSFN", stack);
}

// ---- Copiers.

int16_t U_curcop(const CurveRec* curve, CurveRec* out, MemStackRec* stack) {
    // Rejecting an empty input here is what makes the reads below possible, and it also means that
    // the degree passed on is never the unset mark.
    if (CurveIsEmpty(curve)) {
        E_seterr(ERR_INPUT, "U_CURCOP");
        return kFailed;
    }
    // Sizes and arrays are read first: out may be curve itself.
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    const WeightedPointRec* points = curve->polygon->points;
    const double* knots = curve->knots->knots;
    // When out is the curve itself, the request equals its present sizes, so the check passes and
    // the copies below move the arrays onto themselves. When this call fails, no point or knot has
    // been copied.
    if (U_curchk(out, n, curve->degree, m, "U_CURCOP", stack) != kOk) {
        return kFailed;
    }
    CopyElements(out->polygon->points, points, n);
    CopyElements(out->knots->knots, knots, m);
    return kOk;
}

int16_t U_surcop(const SurfaceRec* surface, SurfaceRec* out, MemStackRec* stack) {
    if (SurfaceIsEmpty(surface)) {
        E_seterr(ERR_INPUT, "U_SURCOP");
        return kFailed;
    }
    const int32_t n = surface->net->lastU;
    const int32_t m = surface->net->lastV;
    const int32_t r = surface->knotsU->last;
    const int32_t s = surface->knotsV->last;
    // Holds the source's row pointers before out is checked, for the same reason as in U_curcop.
    WeightedPointRec* const* rows = surface->net->rows;
    const double* knotsU = surface->knotsU->knots;
    const double* knotsV = surface->knotsV->knots;
    if (U_surchk(out, n, m, surface->degreeU, surface->degreeV, r, s, "U_SURCOP", stack) != kOk) {
        return kFailed;
    }
    // Copied row by row because a net is reached through an array of row pointers, and nothing
    // here relies on the rows lying next to each other in memory. Each row has m + 1 points.
    for (int32_t i = 0; i <= n; ++i) {
        CopyElements(out->net->rows[i], rows[i], m);
    }
    CopyElements(out->knotsU->knots, knotsU, r);
    CopyElements(out->knotsV->knots, knotsV, s);
    return kOk;
}

// ---- Predicates.

int U_iscurr(const CurveRec* curve) {
    // An exact comparison with the mark, not a tolerance test. It reads point 0 without checking
    // for an empty record, so test with U_iscurn first when that is possible. The answer holds for
    // the whole curve only if all its points are of the same kind.
    return curve->polygon->points[0].w != NONRATIONAL_MARK;
}
int U_iscur3(const CurveRec* curve) {
    return curve->polygon->points[0].z != PLANAR_MARK;
}
int U_issurr(const SurfaceRec* surface) {
    // Reads row 0, column 0 only, so the net has to be set up and of one kind throughout.
    return surface->net->rows[0][0].w != NONRATIONAL_MARK;
}
int U_iscurn(const CurveRec* curve) {
    return CurveIsEmpty(curve);
}
int U_iscfnn(const CurveFuncRec* function) {
    return CurveIsEmpty(function);
}
int U_issurn(const SurfaceRec* surface) {
    return SurfaceIsEmpty(surface);
}
int U_issfnn(const SurfaceFuncRec* function) {
    return SurfaceIsEmpty(function);
}

// ---- Curve fillers and accessors.

void U_inicur(CurveRec* curve) {
    InitCurve(curve);
}
void U_inicfn(CurveFuncRec* function) {
    InitCurve(function);
}

// Stores the pointers as given and copies no data, so the curve shares the polygon and knot
// records with the caller. They must outlive the curve, and a change made through either side is
// seen by both.
void U_makcu1(CurveRec* curve, PolygonRec* polygon, int16_t p, KnotVectorRec* knots) {
    curve->polygon = polygon;
    curve->degree = p;
    curve->knots = knots;
}
void U_makcf1(CurveFuncRec* function, ValueListRec* values, int16_t p, KnotVectorRec* knots) {
    function->values = values;
    function->degree = p;
    function->knots = knots;
}

// Unlike U_curchk, this makes no capacity test. Raising a last index above what was allocated lets
// later loops run past the end of the array.
void U_defcur(CurveRec* curve, int32_t n, int16_t p, int32_t m) {
    DefineCurve(curve, n, p, m);
}
void U_defcfn(CurveFuncRec* function, int32_t n, int16_t p, int32_t m) {
    DefineCurve(function, n, p, m);
}

void U_curind(const CurveRec* curve, int32_t* n, int32_t* m) {
    *n = curve->polygon->last;
    *m = curve->knots->last;
}
void U_cfnind(const CurveFuncRec* function, int32_t* n, int32_t* m) {
    *n = function->values->last;
    *m = function->knots->last;
}

int16_t U_curdeg(const CurveRec* curve, int16_t* p) {
    return *p = curve->degree;
}
int16_t U_cfndeg(const CurveFuncRec* function, int16_t* p) {
    return *p = function->degree;
}

void U_curpol(const CurveRec* curve, int32_t* n, WeightedPointRec** points) {
    *n = curve->polygon->last;
    *points = curve->polygon->points;
}
void U_cfncvl(const CurveFuncRec* function, int32_t* n, double** values) {
    *n = function->values->last;
    *values = function->values->values;
}

void U_curknt(const CurveRec* curve, int32_t* m, double** knots) {
    *m = curve->knots->last;
    *knots = curve->knots->knots;
}
void U_cfnknt(const CurveFuncRec* function, int32_t* m, double** knots) {
    *m = function->knots->last;
    *knots = function->knots->knots;
}

void U_curknp(const CurveRec* curve, KnotVectorRec** knots) {
    *knots = curve->knots;
}
void U_cfnknp(const CurveFuncRec* function, KnotVectorRec** knots) {
    *knots = function->knots;
}

void U_curpwu(const CurveRec* curve, WeightedPointRec** points, double** knots) {
    *points = curve->polygon->points;
    *knots = curve->knots->knots;
}
void U_cfnfuu(const CurveFuncRec* function, double** values, double** knots) {
    *values = function->values->values;
    *knots = function->knots->knots;
}

void U_curppk(const CurveRec* curve, PolygonRec** polygon, int16_t* p, KnotVectorRec** knots) {
    *polygon = curve->polygon;
    *p = curve->degree;
    *knots = curve->knots;
}
void U_cfncpk(const CurveFuncRec* function, ValueListRec** values, int16_t* p,
              KnotVectorRec** knots) {
    *values = function->values;
    *p = function->degree;
    *knots = function->knots;
}

// The last indices stay, so the new arrays need at least as many elements as the present sizes
// say. The old arrays are not freed; a caller that still needs them should read them with U_curpwu
// beforehand.
void U_curspu(CurveRec* curve, WeightedPointRec* points, double* knots) {
    curve->polygon->points = points;
    curve->knots->knots = knots;
}
void U_cfnsfu(CurveFuncRec* function, double* values, double* knots) {
    function->values->values = values;
    function->knots->knots = knots;
}

void U_curpku(const CurveRec* curve, WeightedPointRec** points, KnotVectorRec** knotRecord,
              double** knots) {
    *points = curve->polygon->points;
    *knotRecord = curve->knots;
    *knots = curve->knots->knots;
}

void U_curbre(const CurveRec* curve, int32_t* n, WeightedPointRec** points, int16_t* p, int32_t* m,
              double** knots) {
    // This accessor accepts an empty record, whereas U_cfnbre and U_surbre do not. With n = m =
    // -1, a loop over 0..n or 0..m runs zero times.
    if (CurveIsEmpty(curve)) {
        *n = -1;
        *points = nullptr;
        *p = kUnsetDegree;
        *m = -1;
        *knots = nullptr;
        return;
    }
    CurveTakeApart(curve, n, points, p, m, knots);
}

void U_cfnbre(const CurveFuncRec* function, int32_t* n, double** values, int16_t* p, int32_t* m,
              double** knots) {
    CurveTakeApart(function, n, values, p, m, knots);
}

// Takes the ends of the knot array as they are stored: for knots 0, 0, 0, 1, 1, 1 the last index
// is 5 and the result is 0 and 1. The curve must not be empty.
void U_curpar(const CurveRec* curve, double* start, double* end) {
    *start = curve->knots->knots[0];
    *end = curve->knots->knots[curve->knots->last];
}

// ---- Surface fillers and accessors.

void U_inisur(SurfaceRec* surface) {
    InitSurface(surface);
}
void U_inisfn(SurfaceFuncRec* function) {
    InitSurface(function);
}

// Both knot records are kept by pointer. Passing the same one for u and v ties the two directions
// together, so resizing or replacing the knots of one also changes the other.
void U_maksu1(SurfaceRec* surface, NetRec* net, int16_t p, int16_t q, KnotVectorRec* knotsU,
              KnotVectorRec* knotsV) {
    surface->net = net;
    surface->degreeU = p;
    surface->degreeV = q;
    surface->knotsU = knotsU;
    surface->knotsV = knotsV;
}
void U_maksf1(SurfaceFuncRec* function, ValueNetRec* values, int16_t p, int16_t q,
              KnotVectorRec* knotsU, KnotVectorRec* knotsV) {
    function->values = values;
    function->degreeU = p;
    function->degreeV = q;
    function->knotsU = knotsU;
    function->knotsV = knotsV;
}

// Needs a set-up surface, since the sizes are written into the net and knot records and not into
// the surface itself. The caller answers for the new sizes fitting the storage.
void U_defsur(SurfaceRec* surface, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
              int32_t s) {
    DefineSurface(surface, n, m, p, q, r, s);
}
void U_defsfn(SurfaceFuncRec* function, int32_t n, int32_t m, int16_t p, int16_t q, int32_t r,
              int32_t s) {
    DefineSurface(function, n, m, p, q, r, s);
}

void U_surind(const SurfaceRec* surface, int32_t* n, int32_t* m, int32_t* r, int32_t* s) {
    *n = surface->net->lastU;
    *m = surface->net->lastV;
    *r = surface->knotsU->last;
    *s = surface->knotsV->last;
}
void U_sfnind(const SurfaceFuncRec* function, int32_t* n, int32_t* m, int32_t* r, int32_t* s) {
    *n = function->values->lastU;
    *m = function->values->lastV;
    *r = function->knotsU->last;
    *s = function->knotsV->last;
}

void U_surdeg(const SurfaceRec* surface, int16_t* p, int16_t* q) {
    *p = surface->degreeU;
    *q = surface->degreeV;
}

void U_surnet(const SurfaceRec* surface, int32_t* n, int32_t* m, WeightedPointRec*** rows) {
    *n = surface->net->lastU;
    *m = surface->net->lastV;
    *rows = surface->net->rows;
}
void U_sfnsvl(const SurfaceFuncRec* function, int32_t* n, int32_t* m, double*** rows) {
    *n = function->values->lastU;
    *m = function->values->lastV;
    *rows = function->values->rows;
}

void U_surknt(const SurfaceRec* surface, int32_t* r, int32_t* s, double** knotsU, double** knotsV) {
    *r = surface->knotsU->last;
    *s = surface->knotsV->last;
    *knotsU = surface->knotsU->knots;
    *knotsV = surface->knotsV->knots;
}

void U_surknp(const SurfaceRec* surface, KnotVectorRec** knotsU, KnotVectorRec** knotsV) {
    *knotsU = surface->knotsU;
    *knotsV = surface->knotsV;
}

void U_surpwu(const SurfaceRec* surface, WeightedPointRec*** rows, double** knotsU,
              double** knotsV) {
    *rows = surface->net->rows;
    *knotsU = surface->knotsU->knots;
    *knotsV = surface->knotsV->knots;
}
void U_sfnfuv(const SurfaceFuncRec* function, double*** rows, double** knotsU, double** knotsV) {
    *rows = function->values->rows;
    *knotsU = function->knotsU->knots;
    *knotsV = function->knotsV->knots;
}

void U_surnpk(const SurfaceRec* surface, NetRec** net, int16_t* p, int16_t* q,
              KnotVectorRec** knotsU, KnotVectorRec** knotsV) {
    *net = surface->net;
    *p = surface->degreeU;
    *q = surface->degreeV;
    *knotsU = surface->knotsU;
    *knotsV = surface->knotsV;
}
void U_sfnspk(const SurfaceFuncRec* function, ValueNetRec** values, int16_t* p, int16_t* q,
              KnotVectorRec** knotsU, KnotVectorRec** knotsV) {
    *values = function->values;
    *p = function->degreeU;
    *q = function->degreeV;
    *knotsU = function->knotsU;
    *knotsV = function->knotsV;
}

void U_surpku(const SurfaceRec* surface, WeightedPointRec*** rows, KnotVectorRec** knotRecordU,
              KnotVectorRec** knotRecordV, double** knotsU, double** knotsV) {
    *rows = surface->net->rows;
    *knotRecordU = surface->knotsU;
    *knotRecordV = surface->knotsV;
    *knotsU = surface->knotsU->knots;
    *knotsV = surface->knotsV->knots;
}

// The rows array must hold lastU + 1 pointers, each to at least lastV + 1 points, because those
// indices are not updated here. To change the sizes as well, call U_defsur too.
void U_surspu(SurfaceRec* surface, WeightedPointRec** rows, double* knotsU, double* knotsV) {
    surface->net->rows = rows;
    surface->knotsU->knots = knotsU;
    surface->knotsV->knots = knotsV;
}

void U_surbre(const SurfaceRec* surface, int32_t* n, int32_t* m, WeightedPointRec*** rows,
              int16_t* p, int16_t* q, int32_t* r, int32_t* s, double** knotsU, double** knotsV) {
    // Follows the net and both knot records at once, so an empty surface has to be ruled out with
    // U_issurn before the call.
    U_surind(surface, n, m, r, s);
    *rows = surface->net->rows;
    *p = surface->degreeU;
    *q = surface->degreeV;
    *knotsU = surface->knotsU->knots;
    *knotsV = surface->knotsV->knots;
}

void U_surpar(const SurfaceRec* surface, double* uStart, double* uEnd, double* vStart,
              double* vEnd) {
    *uStart = surface->knotsU->knots[0];
    *uEnd = surface->knotsU->knots[surface->knotsU->last];
    *vStart = surface->knotsV->knots[0];
    *vEnd = surface->knotsV->knots[surface->knotsV->last];
}

// ---- Simple records.

void U_makpl1(PolygonRec* polygon, WeightedPointRec* points, int32_t last) {
    // Expects a last index and not a count: an array of four points is passed with last = 3. The
    // array is referenced, not copied.
    polygon->last = last;
    polygon->points = points;
}
void U_makknt(KnotVectorRec* knots, double* array, int32_t last) {
    knots->last = last;
    knots->knots = array;
}
void U_makcvl(ValueListRec* values, double* array, int32_t last) {
    values->last = last;
    values->values = array;
}

void U_defknt(KnotVectorRec* knots, int32_t m) {
    // Lowering the index hides the knots at the end but leaves the array as it is.
    knots->last = m;
}

void U_kntbre(const KnotVectorRec* knots, int32_t* last, double** array) {
    *last = knots->last;
    *array = knots->knots;
}

// The record refers to the caller's row pointer array, so that array has to live as long as the
// net, as do the rows it points to.
void U_maknt1(NetRec* net, WeightedPointRec** rows, int32_t n, int32_t m) {
    net->lastU = n;
    net->lastV = m;
    net->rows = rows;
}
void U_maksvl(ValueNetRec* values, double** rows, int32_t n, int32_t m) {
    values->lastU = n;
    values->lastV = m;
    values->rows = rows;
}

}  // extern "C"
