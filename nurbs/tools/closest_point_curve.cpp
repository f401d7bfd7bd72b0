// Closest points on curves: Newton point inversion, the global closest point and its cache.
#include "nurbs/tools/closest_point_curve.h"
#include "nurbs/tools/closest_point_curve_internal.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/weighted_point.h"

namespace {

constexpr const char* kInversionName = "N_GPRPIN";
constexpr const char* kGlobalName = "N_GPRGCP";

// Iterations allowed to the short Newton runs that start from the best samples.
constexpr int32_t kSeedIterationLimit = 5;
// Spans handled without allocating the per-span flags.
constexpr int32_t kLocalSpanFlags = 256;
// Bisection depth beyond which a parameter interval is no longer split: pieces are then far
// below the resolution of the span's parameters.
constexpr int kMaxSplitDepth = 52;
// Degrees whose pieces of the span search fit in a fixed work array; higher degrees take it
// from the heap for the duration of the query.
constexpr int kFixedPoolDegree = 9;
// Safety net of the span search: pieces examined by one query at most. Only a curve that keeps
// a whole stretch at one distance from P (an arc about P) comes near it.
constexpr int64_t kPieceBudget = 1 << 20;
// Point stored per control point in the span search: homogeneous coordinates (w*x, w*y, w*z, w).
using Homogeneous = std::array<double, 4>;
// Pieces of degree up to the evaluators' limit.
constexpr int kMaxPoints = vk::nurbs::kMaxBasisDegree + 1;

double squaredDistance(const PointRec& a, const PointRec& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

double dot(const PointRec& a, const PointRec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

PointRec difference(const PointRec& a, const PointRec& b) {
    return PointRec{a.x - b.x, a.y - b.y, a.z - b.z};
}

PointRec euclidean(const WeightedPointRec& point) {
    PointRec e;
    A_euclid(point, &e);
    return e;
}

Homogeneous homogeneous(const WeightedPointRec& point, bool rational) {
    const double z = point.z == PLANAR_MARK ? 0.0 : point.z;
    if (!rational) {
        return Homogeneous{point.x, point.y, z, 1.0};
    }
    return Homogeneous{point.x, point.y, z, point.w};
}

// Squared distance from P to the box [lo, hi] (zero inside).
double squaredBoxDistance(const PointRec& P, const double* lo, const double* hi) {
    const double c[3] = {P.x, P.y, P.z};
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        double d = 0.0;
        if (c[k] < lo[k]) {
            d = lo[k] - c[k];
        } else if (c[k] > hi[k]) {
            d = c[k] - hi[k];
        }
        sum += d * d;
    }
    return sum;
}

// P lies outside the box grown by r in some coordinate.
bool outsideGrownBox(const PointRec& P, const double* lo, const double* hi, double r) {
    return P.x < lo[0] - r || P.x > hi[0] + r || P.y < lo[1] - r || P.y > hi[1] + r ||
           P.z < lo[2] - r || P.z > hi[2] + r;
}

// Number of interior samples per span: dense for few spans, sparse for many.
int32_t samplesPerSpan(int degree, int32_t spans, bool rational) {
    const int32_t k = degree / 3;
    const int32_t r = rational ? 1 : 0;
    if (degree <= 1) {
        return 1;
    }
    if (spans <= 1) {
        return 4 * k + 2 * r + 21;
    }
    if (spans <= 4) {
        return 2 * k + 2 * r + 13;
    }
    if (spans <= 10) {
        return 2 * k + 2 * r + 7;
    }
    if (spans <= 18) {
        return 2 * k + 5;
    }
    return degree <= 3 ? 3 : 5;
}

// Knot index after span index i: one step, then on over equal knots.
int32_t nextSpanIndex(const double* U, int32_t i, int32_t m) {
    ++i;
    while (i < m && U[i] == U[i + 1]) {
        ++i;
    }
    return i;
}

// The nearest point met so far.
struct Nearest {
    double distance = DBL_MAX;
    double u = 0.0;
    PointRec point{0.0, 0.0, 0.0};

    bool offer(double distanceIn, double uIn, const PointRec& pointIn) {
        if (!(distanceIn < distance)) {
            return false;
        }
        distance = distanceIn;
        u = uIn;
        point = pointIn;
        return true;
    }
};

// Branch and bound over the spans of a curve. On a span of positive weights the curve stays in
// the convex hull of the control points that act on it, and every piece of it in the hull of
// the piece's Bezier points. A piece whose hull cannot come nearer to P than the best point met
// (less the tolerance) is dropped; any other is split in two at its middle. A span's Bezier
// points come from blossoming its control points; halves are made by de Casteljau steps.
class SpanSearch {
public:
    SpanSearch(const CurveRec* curve, const PointRec& P, double dmax, double eps1, double eps2,
               double tolerance, Nearest* nearest, Homogeneous* pool)
        : curve_(curve),
          P_(P),
          dmax_(dmax),
          eps1_(eps1),
          eps2_(eps2),
          tolerance_(tolerance),
          nearest_(nearest),
          pool_(pool) {
        points_ = curve->polygon->points;
        U_ = curve->knots->knots;
        p_ = curve->degree;
        rational_ = points_[0].w != NONRATIONAL_MARK;
    }

    // Lower bound of the distance from P to the span [U[i], U[i+1]], from its control points;
    // -1 when a weight is not positive (the span then cannot be bounded).
    double spanBound(int32_t i) {
        for (int j = 0; j <= p_; ++j) {
            const Homogeneous h = homogeneous(points_[i - p_ + j], rational_);
            if (!(h[3] > 0.0)) {
                return -1.0;
            }
            piece_[j] = PointRec{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
        }
        return hullBound();
    }

    // Searches the span [U[i], U[i+1]] (its weights positive). Returns false when the piece
    // budget ran out.
    bool searchSpan(int32_t i) {
        const int width = p_ + 1;
        bezierOfSpan(i, pool_);
        offer(U_[i], euclideanOf(pool_[0]));
        offer(U_[i + 1], euclideanOf(pool_[p_]));
        struct Piece {
            double a;
            double b;
            int depth;
        };
        std::array<Piece, kMaxSplitDepth + 2> pending;
        int count = 0;
        pending[count++] = Piece{U_[i], U_[i + 1], 0};
        while (count > 0) {
            const Piece piece = pending[count - 1];
            Homogeneous* bezier = pool_ + (count - 1) * width;
            if (++pieces_ > kPieceBudget) {
                return false;
            }
            const double mid = 0.5 * (piece.a + piece.b);
            if (!mustSplit(bezier) || piece.depth >= kMaxSplitDepth ||
                !(mid > piece.a && mid < piece.b)) {
                --count;
                continue;
            }
            // The piece becomes its right half in place; the left half goes on top and is
            // looked at first.
            split(bezier, bezier + width);
            offer(mid, euclideanOf(bezier[0]));
            pending[count - 1] = Piece{mid, piece.b, piece.depth + 1};
            pending[count++] = Piece{piece.a, mid, piece.depth + 1};
        }
        return true;
    }

private:
    static PointRec euclideanOf(const Homogeneous& h) {
        const double w = 1.0 / h[3];
        return PointRec{h[0] * w, h[1] * w, h[2] * w};
    }

    // Bezier points of the span with knot index i: blossoms of its control points at (U[i]
    // repeated p - k times, U[i+1] repeated k times).
    void bezierOfSpan(int32_t i, Homogeneous* bezier) const {
        const double a = U_[i];
        const double b = U_[i + 1];
        for (int k = 0; k <= p_; ++k) {
            std::array<Homogeneous, kMaxPoints> d;
            for (int j = 0; j <= p_; ++j) {
                d[j] = homogeneous(points_[i - p_ + j], rational_);
            }
            for (int r = 1; r <= p_; ++r) {
                const double t = r <= p_ - k ? a : b;
                for (int j = p_; j >= r; --j) {
                    const double left = U_[i - p_ + j];
                    const double alpha = (t - left) / (U_[i + 1 + j - r] - left);
                    for (int c = 0; c < 4; ++c) {
                        d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
                    }
                }
            }
            bezier[k] = d[p_];
        }
    }

    // De Casteljau at the middle: q becomes the right half, left receives the left half.
    void split(Homogeneous* q, Homogeneous* left) const {
        left[0] = q[0];
        for (int r = 1; r <= p_; ++r) {
            for (int j = 0; j <= p_ - r; ++j) {
                for (int c = 0; c < 4; ++c) {
                    q[j][c] = 0.5 * (q[j][c] + q[j + 1][c]);
                }
            }
            left[r] = q[0];
        }
    }

    // Lower bound of the distance from P to the hull of piece_[0..p]: the larger of the distance
    // to its box and its distance along the direction from P towards its centroid.
    double hullBound() const {
        double lo[3] = {piece_[0].x, piece_[0].y, piece_[0].z};
        double hi[3] = {lo[0], lo[1], lo[2]};
        PointRec centroid{0.0, 0.0, 0.0};
        for (int j = 0; j <= p_; ++j) {
            const double c[3] = {piece_[j].x, piece_[j].y, piece_[j].z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
            centroid.x += piece_[j].x;
            centroid.y += piece_[j].y;
            centroid.z += piece_[j].z;
        }
        const double scale = 1.0 / (p_ + 1);
        centroid = PointRec{centroid.x * scale, centroid.y * scale, centroid.z * scale};
        double bound = std::sqrt(squaredBoxDistance(P_, lo, hi));
        const PointRec toP = difference(P_, centroid);
        const double length = std::sqrt(dot(toP, toP));
        if (length > 0.0) {
            double along = DBL_MAX;
            for (int j = 0; j <= p_; ++j) {
                along = std::min(along, dot(toP, difference(P_, piece_[j])));
            }
            bound = std::max(bound, along / length);
        }
        return bound;
    }

    // Offers a curve point met by the search; a clear gain starts a Newton run from it.
    void offer(double u, const PointRec& point) {
        const double previous = nearest_->distance;
        if (!nearest_->offer(std::sqrt(squaredDistance(point, P_)), u, point)) {
            return;
        }
        if (previous - nearest_->distance > tolerance_) {
            double uNewton = u;
            PointRec cNewton = point;
            N_gprpin(curve_, &P_, u, eps1_, eps2_, &uNewton, &cNewton);
            nearest_->offer(std::sqrt(squaredDistance(cNewton, P_)), uNewton, cNewton);
        }
    }

    // Whether the piece of the given Bezier points could still hold a point nearer than the
    // best met, by more than the tolerance.
    bool mustSplit(const Homogeneous* bezier) {
        for (int k = 0; k <= p_; ++k) {
            piece_[k] = euclideanOf(bezier[k]);
        }
        const double bound = hullBound();
        if (dmax_ >= 0.0 && bound > dmax_) {
            return false;
        }
        if (!(bound < nearest_->distance - tolerance_)) {
            return false;
        }
        // Every point of a piece this small lies within the tolerance of its first end, which
        // has been offered already.
        double extent = 0.0;
        for (int k = 1; k <= p_; ++k) {
            extent = std::max(extent, squaredDistance(piece_[k], piece_[0]));
        }
        return std::sqrt(extent) > tolerance_;
    }

    const CurveRec* curve_;
    PointRec P_;
    double dmax_;
    double eps1_;
    double eps2_;
    double tolerance_;
    Nearest* nearest_;
    Homogeneous* pool_;
    const WeightedPointRec* points_ = nullptr;
    const double* U_ = nullptr;
    int p_ = 0;
    bool rational_ = false;
    int64_t pieces_ = 0;
    std::array<PointRec, kMaxPoints> piece_{};
};

// The curve's data that the global search reads, after the record has been checked.
struct CurveParts {
    const WeightedPointRec* points;
    int32_t n;
    int p;
    const double* U;
    int32_t m;
    bool rational;
};

bool takeApart(const CurveRec* curve, CurveParts* parts) {
    if (curve == nullptr || curve->polygon == nullptr || curve->knots == nullptr ||
        curve->polygon->points == nullptr || curve->knots->knots == nullptr || curve->degree < 0 ||
        curve->polygon->last < 0 ||
        curve->knots->last != curve->polygon->last + curve->degree + 1) {
        return false;
    }
    parts->points = curve->polygon->points;
    parts->n = curve->polygon->last;
    parts->p = curve->degree;
    parts->U = curve->knots->knots;
    parts->m = curve->knots->last;
    parts->rational = parts->points[0].w != NONRATIONAL_MARK;
    return true;
}

// Fills a cache's boxes, starts and centroids; span count and density are stored last.
int16_t buildCache(const CurveParts& c, const CurveRec* curve, ClosestPointCacheRec* cache,
                   MemStackRec* stack) {
    int32_t spans = 0;
    N_kntnsp(curve->knots, static_cast<int16_t>(c.p), &spans);
    const int32_t s = samplesPerSpan(c.p, spans, c.rational);
    if (spans <= 0) {
        cache->samplesPerSpan = s;
        cache->spanCount = 0;
        return 0;
    }
    double*** boxes = S_getr3d(spans - 1, 1, 2, stack);
    double* starts = boxes ? S_getr1d(spans - 1, stack) : nullptr;
    PointRec* centroids = starts ? S_getp1d(spans - 1, stack) : nullptr;
    PointRec* samples = centroids ? S_getp1d((s + 1) * spans, stack) : nullptr;
    int16_t* sampled = samples ? S_getf1d(spans - 1, stack) : nullptr;
    if (sampled == nullptr) {
        return 1;
    }
    int32_t i = c.p;
    int32_t built = 0;
    for (; built < spans && i < c.m; ++built) {
        starts[built] = c.U[i];
        sampled[built] = 0;
        const PointRec first = euclidean(c.points[i - c.p]);
        double lo[3] = {first.x, first.y, first.z};
        double hi[3] = {first.x, first.y, first.z};
        PointRec sum{0.0, 0.0, 0.0};
        for (int32_t j = i - c.p; j <= i; ++j) {
            const PointRec e = euclidean(c.points[j]);
            const double v[3] = {e.x, e.y, e.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
            sum.x += e.x;
            sum.y += e.y;
            sum.z += e.z;
        }
        const double count = c.p + 1;
        centroids[built] = PointRec{sum.x / count, sum.y / count, sum.z / count};
        for (int k = 0; k < 3; ++k) {
            boxes[built][0][k] = lo[k];
            boxes[built][1][k] = hi[k];
        }
        i = nextSpanIndex(c.U, i, c.m);
    }
    cache->spanBoxes = boxes;
    cache->spanStarts = starts;
    cache->spanCentroids = centroids;
    cache->samples = samples;
    cache->spanSampled = sampled;
    cache->samplesPerSpan = s;
    cache->spanCount = built;
    return 0;
}

// End parameter of span j: the start of the next span, or the curve's last knot.
double spanEnd(const ClosestPointCacheRec& cache, const CurveParts& c, int32_t j) {
    return j + 1 < cache.spanCount ? cache.spanStarts[j + 1] : c.U[c.m];
}

// Parameter of sample index l of span j.
double sampleParameter(const ClosestPointCacheRec& cache, const CurveParts& c, int32_t j,
                       int32_t l) {
    const int32_t steps = cache.samplesPerSpan + 1;
    const int32_t local = l - j * steps;
    const double start = cache.spanStarts[j];
    const double end = spanEnd(cache, c, j);
    if (local >= steps) {
        return end;
    }
    return start + local * (end - start) / steps;
}

// Evaluates the samples of span j that neither it nor a neighbour has yet.
int16_t sampleSpan(const ClosestPointCacheRec& cache, const CurveParts& c, const CurveRec* curve,
                   int32_t j) {
    if (cache.spanSampled[j]) {
        return 0;
    }
    const int32_t steps = cache.samplesPerSpan + 1;
    int32_t first = j * steps;
    int32_t last = (j + 1) * steps;
    if (j > 0 && cache.spanSampled[j - 1]) {
        ++first;
    }
    if (j + 1 < cache.spanCount && cache.spanSampled[j + 1]) {
        --last;
    }
    for (int32_t l = first; l <= last; ++l) {
        if (N_curevn(curve, sampleParameter(cache, c, j, l), SPAN_RIGHT, &cache.samples[l])) {
            return 1;
        }
    }
    cache.spanSampled[j] = 1;
    return 0;
}

// The three nearest samples met: index and squared distance, nearest first.
struct NearestSamples {
    std::array<int32_t, 3> index{{-1, -1, -1}};
    std::array<double, 3> distance{{DBL_MAX, DBL_MAX, DBL_MAX}};

    void offer(int32_t l, double d, int kept) {
        for (int k = 0; k < kept; ++k) {
            if (d < distance[k]) {
                for (int q = kept - 1; q > k; --q) {
                    distance[q] = distance[q - 1];
                    index[q] = index[q - 1];
                }
                distance[k] = d;
                index[k] = l;
                return;
            }
        }
    }
};

// Span whose index range first reaches sample l.
int32_t spanOfSample(int32_t l, int32_t steps) {
    return l == 0 ? 0 : (l - 1) / steps;
}

// Floor of the search tolerance: distances below a few rounding units of the model's size
// cannot be told apart.
double toleranceFloor(const CurveParts& c, const PointRec& P) {
    double size = std::fabs(P.x) + std::fabs(P.y) + std::fabs(P.z);
    for (int32_t j = 0; j <= c.n; ++j) {
        const PointRec e = euclidean(c.points[j]);
        size = std::max(size, std::fabs(e.x) + std::fabs(e.y) + std::fabs(e.z));
    }
    return 64.0 * DBL_EPSILON * size;
}

int16_t globalClosestPoint(const CurveRec* curve, const PointRec& P, double dmax, double eps1,
                           double eps2, ClosestPointCacheRec* cache, double* u, PointRec* C,
                           int16_t* found, MemStackRec* cacheStack, MemStackRec* local) {
    CurveParts c;
    if (!takeApart(curve, &c)) {
        E_seterr(ERR_INPUT, kGlobalName);
        return 1;
    }
    if (cache->spanCount < 0 && buildCache(c, curve, cache, cacheStack)) {
        return 1;
    }
    const int32_t spans = cache->spanCount;
    const int32_t steps = cache->samplesPerSpan + 1;

    std::array<int16_t, kLocalSpanFlags> localAlive;
    int16_t* alive = localAlive.data();
    if (spans > kLocalSpanFlags) {
        alive = S_getf1d(spans - 1, local);
        if (alive == nullptr) {
            return 1;
        }
    }
    std::fill(alive, alive + std::max(spans, 0), int16_t{1});

    // The two spans of nearest centroids.
    int32_t chosen[2] = {-1, -1};
    double chosenDistance[2] = {DBL_MAX, DBL_MAX};
    for (int32_t j = 0; j < spans; ++j) {
        if (dmax >= 0.0 &&
            outsideGrownBox(P, cache->spanBoxes[j][0], cache->spanBoxes[j][1], dmax)) {
            alive[j] = 0;
            continue;
        }
        const double d = squaredDistance(P, cache->spanCentroids[j]);
        if (d < chosenDistance[0]) {
            chosen[1] = chosen[0];
            chosenDistance[1] = chosenDistance[0];
            chosen[0] = j;
            chosenDistance[0] = d;
        } else if (d < chosenDistance[1]) {
            chosen[1] = j;
            chosenDistance[1] = d;
        }
    }
    if (chosen[0] < 0) {
        return 0;
    }

    // First phase: the samples of the two chosen spans.
    NearestSamples best;
    for (int k = 0; k < 2; ++k) {
        const int32_t j = chosen[k];
        if (j < 0) {
            continue;
        }
        if (sampleSpan(*cache, c, curve, j)) {
            return 1;
        }
        int32_t first = j * steps;
        int32_t last = (j + 1) * steps;
        if (k == 1 && j == chosen[0] + 1) {
            ++first;
        } else if (k == 1 && j + 1 == chosen[0]) {
            --last;
        }
        for (int32_t l = first; l <= last; ++l) {
            best.offer(l, squaredDistance(P, cache->samples[l]), 2);
        }
        alive[j] = 0;
    }

    // Second phase: every other span that its box, grown by the best sample distance, keeps.
    for (int32_t j = 0; j < spans; ++j) {
        if (!alive[j]) {
            continue;
        }
        if (dmax < 0.0 && outsideGrownBox(P, cache->spanBoxes[j][0], cache->spanBoxes[j][1],
                                          std::sqrt(best.distance[0]))) {
            alive[j] = 0;
            continue;
        }
        if (sampleSpan(*cache, c, curve, j)) {
            return 1;
        }
        int32_t first = j * steps;
        const int32_t last = j + 1 == spans ? (j + 1) * steps : (j + 1) * steps - 1;
        if (j > 0 && !alive[j - 1]) {
            ++first;
        }
        for (int32_t l = first; l <= last; ++l) {
            best.offer(l, squaredDistance(P, cache->samples[l]), 3);
        }
    }

    // Short Newton runs from the best samples; the third only from a sample after the first.
    int runs = 0;
    double seedU[3];
    PointRec seedC[3];
    int16_t seedStatus[3] = {1, 1, 1};
    double seedDistance[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
    for (int k = 0; k < 3; ++k) {
        const int32_t l = best.index[k];
        if (l < 0 || (k == 2 && l == 0)) {
            break;
        }
        seedU[k] = sampleParameter(*cache, c, spanOfSample(l, steps), l);
        seedC[k] = cache->samples[l];
        runs = k + 1;
    }
    if (runs == 0) {
        // No sample could be measured (non-finite samples): start from the nearest span's start.
        seedU[0] = cache->spanStarts[chosen[0]];
        if (N_curevn(curve, seedU[0], SPAN_RIGHT, &seedC[0])) {
            return 1;
        }
        runs = 1;
    }
    const int32_t savedLimit = NEWTON_ITERATION_LIMIT;
    NEWTON_ITERATION_LIMIT = kSeedIterationLimit;
    for (int k = 0; k < runs; ++k) {
        seedStatus[k] = N_gprpin(curve, &P, seedU[k], eps1, eps2, &seedU[k], &seedC[k]);
        seedDistance[k] = squaredDistance(seedC[k], P);
    }
    NEWTON_ITERATION_LIMIT = savedLimit;

    int winner = 1;
    if (runs == 3 && seedDistance[2] < seedDistance[0] && seedDistance[2] < seedDistance[1]) {
        winner = 2;
    } else if (runs < 2 || seedDistance[0] < seedDistance[1]) {
        winner = 0;
    }
    Nearest nearest;
    nearest.u = seedU[winner];
    nearest.point = seedC[winner];
    int16_t status = seedStatus[winner];
    if (status) {
        status = N_gprpin(curve, &P, nearest.u, eps1, eps2, &nearest.u, &nearest.point);
    }
    nearest.distance = std::sqrt(squaredDistance(nearest.point, P));

    // Samples and short runs can settle in a local minimum: every span whose control points
    // could still come nearer is searched until none can. Once all are, the point is the
    // global one to within the tolerance.
    const double tolerance = std::max(eps1, toleranceFloor(c, P));
    std::array<Homogeneous, (kMaxSplitDepth + 2) * (kFixedPoolDegree + 1)> fixedPool;
    Homogeneous* pool = fixedPool.data();
    if (c.p > kFixedPoolDegree) {
        // Higher degrees take the work pool from the local stack record, like every other
        // temporary of the routine; a refusal leaves the allocator's error.
        static_assert(sizeof(Homogeneous) == 4 * sizeof(double) &&
                      alignof(Homogeneous) == alignof(double));
        const int32_t doubles = 4 * (kMaxSplitDepth + 2) * (c.p + 1);
        double* block = S_getr1d(doubles - 1, local);
        if (block == nullptr) {
            return 1;
        }
        pool = reinterpret_cast<Homogeneous*>(block);
    }
    SpanSearch search(curve, P, dmax, eps1, eps2, tolerance, &nearest, pool);
    bool settled = true;
    int32_t i = c.p;
    for (int32_t j = 0; j < spans && i < c.m; ++j) {
        const double* lo = cache->spanBoxes[j][0];
        const double* hi = cache->spanBoxes[j][1];
        const double reach = nearest.distance - tolerance;
        const bool reachable = (dmax < 0.0 || !outsideGrownBox(P, lo, hi, dmax)) &&
                               (reach > 0.0 && squaredBoxDistance(P, lo, hi) < reach * reach);
        if (reachable) {
            const double bound = search.spanBound(i);
            if (bound < 0.0) {
                settled = false;
            } else if (bound < nearest.distance - tolerance && !search.searchSpan(i)) {
                settled = false;
            }
        }
        i = nextSpanIndex(c.U, i, c.m);
    }
    if (settled) {
        status = 0;
    }

    *u = nearest.u;
    *C = nearest.point;
    if (dmax >= 0.0) {
        if (nearest.distance <= dmax) {
            *found = 1;
            status = 0;
        }
    } else {
        *found = 1;
    }
    return status;
}

}  // namespace

extern "C" {

int32_t NEWTON_ITERATION_LIMIT = vk::nurbs::kNewtonIterationLimit;

void U_inigcp(ClosestPointCacheRec* cache) {
    cache->spanCount = -1;
    cache->samplesPerSpan = -1;
    cache->spanBoxes = nullptr;
    cache->spanStarts = nullptr;
    cache->spanCentroids = nullptr;
    cache->samples = nullptr;
    cache->spanSampled = nullptr;
}

int16_t N_gprpin(const CurveRec* curve, const PointRec* P, double u0, double eps1, double eps2,
                 double* u, PointRec* C) {
    if (curve == nullptr || curve->knots == nullptr || curve->knots->knots == nullptr ||
        curve->knots->last < 0 || curve->polygon == nullptr || P == nullptr || u == nullptr ||
        C == nullptr) {
        E_seterr(ERR_INPUT, kInversionName);
        return 1;
    }
    const double* U = curve->knots->knots;
    const double a = U[0];
    const double b = U[curve->knots->last];
    const double period = b - a;
    const bool closed = U_iscurc(curve) != 0;
    if (NEWTON_ITERATION_LIMIT <= 0) {
        E_seterr(ERR_NO_CONVERGENCE, kInversionName);
        return 1;
    }
    double best = DBL_MAX;
    int32_t iterations = 0;
    int refusals = 0;
    double current = u0;
    for (;;) {
        std::array<PointRec, 3> D;
        if (N_curder(curve, current, SPAN_RIGHT, 2, D.data())) {
            return 1;
        }
        const PointRec d = difference(D[0], *P);
        const double num = dot(D[1], d);
        const double tangentLength = std::sqrt(dot(D[1], D[1]));
        const double dist = std::sqrt(dot(d, d));
        if (dist < best) {
            best = dist;
            *u = current;
            *C = D[0];
        }
        if (dist <= eps1) {
            return 0;
        }
        if (M_chkfop(num, dist * tangentLength, FOP_DIVIDE) != FOP_SAFE) {
            E_seterr(ERR_NO_CONVERGENCE, kInversionName);
            return 1;
        }
        if (std::fabs(num) / (dist * tangentLength) <= eps2 && dist == best) {
            return 0;
        }
        const double den = tangentLength * tangentLength + dot(D[2], d);
        if (M_chkfop(num, den, FOP_DIVIDE) != FOP_SAFE) {
            E_seterr(ERR_NO_CONVERGENCE, kInversionName);
            return 1;
        }
        double next = current - num / den;
        if (closed) {
            // A jump of more than 100 periods is refused; a refused step leaves u where it is.
            const bool below = next < a;
            const bool above = next > b;
            if (below || above) {
                const double overshoot = below ? a - next : next - b;
                if (100.0 * period > overshoot) {
                    if (below) {
                        while (next < a) {
                            next += period;
                        }
                    } else {
                        while (next > b) {
                            next -= period;
                        }
                    }
                    refusals = 0;
                } else {
                    if (refusals == 2) {
                        E_seterr(ERR_NO_CONVERGENCE, kInversionName);
                        return 1;
                    }
                    next = current;
                    ++refusals;
                }
            } else {
                refusals = 0;
            }
        } else {
            next = std::min(std::max(next, a), b);
        }
        if (std::fabs((next - current) * tangentLength) <= eps1 && dist == best) {
            return 0;
        }
        ++iterations;
        if (iterations >= NEWTON_ITERATION_LIMIT) {
            E_seterr(ERR_NO_CONVERGENCE, kInversionName);
            return 1;
        }
        current = next;
    }
}

int16_t N_gprgcp(const CurveRec* curve, const PointRec* P, double dmax, double eps1, double eps2,
                 ClosestPointCacheRec* cache, double* u, PointRec* C, int16_t* found,
                 MemStackRec* stack) {
    if (found != nullptr) {
        *found = 0;
    }
    if (P == nullptr || u == nullptr || C == nullptr || found == nullptr ||
        (cache != nullptr && cache->spanCount < 0 && stack == nullptr)) {
        E_seterr(ERR_INPUT, kGlobalName);
        return 1;
    }
    vk::nurbs::LocalStack local;
    ClosestPointCacheRec localCache;
    MemStackRec* cacheStack = stack;
    if (cache == nullptr) {
        U_inigcp(&localCache);
        cache = &localCache;
        cacheStack = local.get();
    }
    return globalClosestPoint(curve, *P, dmax, eps1, eps2, cache, u, C, found, cacheStack,
                              local.get());
}

}  // extern "C"
