// Geometric records, vector operations and distances on PointRec and control points.
#include "nurbs/core/vectors.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
constexpr double kPi = 3.141592653589793;

// The four-double breaker and the shared direction/normal accessor read either of two records
// through one layout.
static_assert(sizeof(RectangleRec) == 4 * sizeof(double), "RectangleRec is four doubles");
static_assert(sizeof(WeightedPointRec) == 4 * sizeof(double), "WeightedPointRec is four doubles");
static_assert(offsetof(LineRec, direction) == offsetof(PlaneRec, normal),
              "LineRec and PlaneRec share the place of their second vector");

// Dot products and vector lengths in this unit share this sum. Floating-point addition is not
// associative, so another order of the terms can change the last bits of their results.
double dot(const PointRec& a, const PointRec& b) {
    return (a.y * b.y + a.x * b.x) + a.z * b.z;
}

// Summed in the order x, y, z, unlike dot, so a distance may differ in its last bits from the
// length of the difference vector.
double squaredDistance(const PointRec& p, const PointRec& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    const double dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

PointRec scaled(double s, const PointRec& v) {
    return {s * v.x, s * v.y, s * v.z};
}

PointRec euclidean(const WeightedPointRec& P) {
    PointRec E;
    A_euclid(P, &E);
    return E;
}

}  // namespace

extern "C" void G_boxdef(BoxRec* box, double xmin, double xmax, double ymin, double ymax,
                         double zmin, double zmax) {
    *box = {xmin, xmax, ymin, ymax, zmin, zmax};
}

extern "C" void G_boxbre(const BoxRec* box, double* xmin, double* xmax, double* ymin, double* ymax,
                         double* zmin, double* zmax) {
    *xmin = box->xmin;
    *xmax = box->xmax;
    *ymin = box->ymin;
    *ymax = box->ymax;
    *zmin = box->zmin;
    *zmax = box->zmax;
}

extern "C" void G_makrct(RectangleRec* rect, double umin, double umax, double vmin, double vmax) {
    *rect = {umin, umax, vmin, vmax};
}

// The four values go through a local array before any output is written, so the outputs may point
// into the record itself. memcpy reads the untyped record as bytes, whichever of the two types it
// is.
extern "C" void G_rctbre(const void* record, double* a, double* b, double* c, double* d) {
    double values[4];
    std::memcpy(values, record, sizeof values);
    *a = values[0];
    *b = values[1];
    *c = values[2];
    *d = values[3];
}

extern "C" void A_extcpc(const void* record, double* a, double* b, double* c, double* d) {
    G_rctbre(record, a, b, c, d);
}

extern "C" void G_makitv(IntervalRec* itv, double start, double end) {
    *itv = {start, end};
}

extern "C" void G_itvbre(const IntervalRec* itv, double* start, double* end) {
    *start = itv->start;
    *end = itv->end;
}

extern "C" void G_makln2(LineRec* line, PointRec point, PointRec direction, int16_t bounded) {
    line->point = point;
    line->direction = direction;
    line->bounded = bounded;
}

extern "C" void G_linbre(LineRec line, PointRec* point, PointRec* direction, int16_t* bounded) {
    *point = line.point;
    *direction = line.direction;
    *bounded = line.bounded;
}

extern "C" void G_makpln(PlaneRec* plane, PointRec point, PointRec normal) {
    plane->point = point;
    plane->normal = normal;
}

extern "C" void G_plnbre(PlaneRec plane, PointRec* point, PointRec* normal) {
    *point = plane.point;
    *normal = plane.normal;
}

// The offset is taken from PlaneRec but holds for LineRec too, by the assertion above; moving one
// of the fields stops the build instead of returning wrong data.
extern "C" void G_plnnor(const void* record, PointRec* out) {
    std::memcpy(out, static_cast<const char*>(record) + offsetof(PlaneRec, normal),
                sizeof(PointRec));
}

extern "C" void G_lindir(const void* record, PointRec* out) {
    G_plnnor(record, out);
}

// last is an index and not a count: five points give last = 4. The caller must keep the array
// alive for as long as the list is used.
extern "C" void G_makppl(PointListRec* list, int32_t last, PointRec* points) {
    list->last = last;
    list->points = points;
}

extern "C" void G_pplbre(const PointListRec* list, int32_t* last, PointRec** points) {
    *last = list->last;
    *points = list->points;
}

extern "C" void G_makntl(PointNetRec* net, int32_t n, int32_t m, PointRec** rows) {
    net->lastU = n;
    net->lastV = m;
    net->rows = rows;
}

extern "C" void G_ntlbre(const PointNetRec* net, int32_t* n, int32_t* m, PointRec*** rows) {
    *n = net->lastU;
    *m = net->lastV;
    *rows = net->rows;
}

extern "C" void G_vecmak(double x, double y, double z, PointRec* out) {
    *out = {x, y, z};
}
extern "C" void A_getpoi(double x, double y, double z, PointRec* out) {
    G_vecmak(x, y, z, out);
}

extern "C" void G_veccop(PointRec p, PointRec* out) {
    *out = p;
}
extern "C" void A_initpo(PointRec p, PointRec* out) {
    G_veccop(p, out);
}

// The operands arrive by value, so out may be the caller's own a or b; the same holds for the
// difference, scaling and combinations below.
extern "C" void G_vecsum(PointRec a, PointRec b, PointRec* out) {
    *out = {a.x + b.x, a.y + b.y, a.z + b.z};
}
extern "C" void A_sumpoi(PointRec a, PointRec b, PointRec* out) {
    G_vecsum(a, b, out);
}

extern "C" void G_vecdif(PointRec a, PointRec b, PointRec* out) {
    *out = {a.x - b.x, a.y - b.y, a.z - b.z};
}
extern "C" void A_difpoi(PointRec a, PointRec b, PointRec* out) {
    G_vecdif(a, b, out);
}

extern "C" void G_vecdir(PointRec p, PointRec q, PointRec* out) {
    G_vecdif(q, p, out);
}

extern "C" void G_vecrev(PointRec v, PointRec* out) {
    *out = {-v.x, -v.y, -v.z};
}

extern "C" void G_vecscp(PointRec v, double s, PointRec* out) {
    *out = scaled(s, v);
}
extern "C" void G_vecsca(PointRec v, double s, PointRec* out) {
    G_vecscp(v, s, out);
}

extern "C" void G_vecpfv(PointRec p, double t, PointRec v, PointRec* out) {
    *out = {p.x + t * v.x, p.y + t * v.y, p.z + t * v.z};
}

// a and b need not add up to 1. With a = 1 - t and b = t the result lies on the line through p and
// q; a = b = 0.5 gives the midpoint.
extern "C" void G_veccmb(double a, PointRec p, double b, PointRec q, PointRec* out) {
    *out = {a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z};
}
extern "C" void A_compoi(double a, PointRec p, double b, PointRec q, PointRec* out) {
    G_veccmb(a, p, b, q, out);
}

extern "C" void G_vecdot(PointRec a, PointRec b, double* d) {
    *d = dot(a, b);
}
extern "C" void A_dotpoi(PointRec a, PointRec b, double* d) {
    G_vecdot(a, b, d);
}
extern "C" void G_vecdop(PointRec a, PointRec b, double* d) {
    G_vecdot(a, b, d);
}

// Right-handed: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1). Swapping the operands flips the sign, so
// their order decides which side a normal points to.
extern "C" void G_veccrp(PointRec a, PointRec b, PointRec* out) {
    out->x = a.y * b.z - a.z * b.y;
    out->y = a.z * b.x - a.x * b.z;
    out->z = a.x * b.y - a.y * b.x;
}
extern "C" void G_veccro(PointRec a, PointRec b, PointRec* out) {
    G_veccrp(a, b, out);
}

extern "C" double G_vecmag(PointRec v, double* len) {
    *len = std::sqrt(dot(v, v));
    return *len;
}
extern "C" double A_magpoi(PointRec v, double* len) {
    return G_vecmag(v, len);
}

extern "C" double G_vecmap(const PointRec* v, double* len) {
    return G_vecmag(*v, len);
}

// The guard is asked about 1 / length, the very division made below, and v is then scaled by that
// reciprocal: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). On refusal both outputs are
// zeroed, so they are defined either way.
extern "C" int16_t G_vecnor(PointRec v, PointRec* unit, double* len) {
    const double length = std::sqrt(dot(v, v));
    if (M_chkfop(1.0, length, FOP_DIVIDE) != FOP_SAFE) {
        *unit = {0.0, 0.0, 0.0};
        *len = 0.0;
        E_seterr(ERR_DEGENERATE, "G_VECNOR");
        return kFailure;
    }
    *unit = scaled(1.0 / length, v);
    *len = length;
    return kSuccess;
}

// Unlike G_vecnor it reports no length, and a refusal leaves the caller with the raw vector
// instead of zeros.
extern "C" int16_t G_vecnip(PointRec* v) {
    const double length = std::sqrt(dot(*v, *v));
    if (M_chkfop(1.0, length, FOP_DIVIDE) != FOP_SAFE) {
        E_seterr(ERR_DEGENERATE, "G_VECNIP");
        return kFailure;
    }
    *v = scaled(1.0 / length, *v);
    return kSuccess;
}

extern "C" int16_t G_vecang(PointRec a, PointRec b, double* degrees) {
    const double d = dot(a, b);
    // The roots are taken before multiplying. For two vectors of length 1e100 this product is
    // 1e200, while the product of their squared lengths, 1e400, would overflow a double.
    const double lengths = std::sqrt(dot(b, b)) * std::sqrt(dot(a, a));
    if (M_chkfop(d, lengths, FOP_DIVIDE) != FOP_SAFE) {
        E_seterr(ERR_DEGENERATE, "G_VECANG");
        return kFailure;
    }
    // Rounding can push the cosine of (anti)parallel vectors just past 1.
    double c = d / lengths;
    // std::acos returns NaN outside [-1, 1], so both ends are clamped. For (1, 0, 0) and (1, 1, 0)
    // c is about 0.7071 and the result 45 degrees.
    if (c > 1.0) {
        c = 1.0;
    }
    if (c < -1.0) {
        c = -1.0;
    }
    *degrees = std::acos(c) / kPi * 180.0;
    return kSuccess;
}

extern "C" double G_dispop(PointRec p, PointRec q, double* d) {
    *d = std::sqrt(squaredDistance(p, q));
    return *d;
}

extern "C" void G_disqpp(PointRec p, PointRec q, double* d) {
    *d = squaredDistance(p, q);
}

extern "C" double G_discpp(WeightedPointRec a, WeightedPointRec b, double* d) {
    return G_dispop(euclidean(a), euclidean(b), d);
}

// Compares the records and not the places they stand for: with ordinary weights, (1, 0, 0, 1) and
// (2, 0, 0, 2) share one Euclidean point yet are sqrt(2) apart here.
extern "C" double G_discpo(WeightedPointRec a, WeightedPointRec b, double* d) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    double s = dx * dx + dy * dy;
    // A marker is a flag and not a coordinate, so a difference taken with it means nothing; one
    // marked point is enough to drop the term.
    if (a.z != PLANAR_MARK && b.z != PLANAR_MARK) {
        const double dz = a.z - b.z;
        s += dz * dz;
    }
    if (a.w != NONRATIONAL_MARK && b.w != NONRATIONAL_MARK) {
        const double dw = a.w - b.w;
        s += dw * dw;
    }
    *d = std::sqrt(s);
    return *d;
}

// n is the last index, so points[n] is read and n segments are added: (0, 0, 0), (3, 4, 0), (3, 4,
// 2) with n = 2 give 5 + 2 = 7.
extern "C" void G_dispol(const PointRec* points, int32_t n, double* len) {
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        total += std::sqrt(squaredDistance(points[i], points[i + 1]));
    }
    *len = total;
}

// Each point is converted before measuring, so the weights do not stretch the length as they would
// on the stored coordinates.
extern "C" void G_discpl(const WeightedPointRec* points, int32_t n, double* len) {
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        total += std::sqrt(squaredDistance(euclidean(points[i]), euclidean(points[i + 1])));
    }
    *len = total;
}
