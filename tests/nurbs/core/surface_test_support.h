// Test surfaces for the surface evaluation and closest-point tests: a record that owns its
// storage, a few surfaces with known geometry, and derivative tables with sentinel entries.
#ifndef VK_TESTS_NURBS_CORE_SURFACE_TEST_SUPPORT_H
#define VK_TESTS_NURBS_CORE_SURFACE_TEST_SUPPORT_H

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "nurbs/core/records.h"

namespace vk::nurbs::testing {

// A surface record with its own net and knot storage. Control points are given in Euclidean
// form with a weight (NONRATIONAL_MARK for a non-rational net) and stored homogeneous.
class TestSurface {
public:
    using PointFunction = std::function<PointRec(int i, int j)>;
    using WeightFunction = std::function<double(int i, int j)>;

    TestSurface(int p, int q, std::vector<double> U, std::vector<double> V,
                const PointFunction& point, const WeightFunction& weight, bool planar = false)
        : U_(std::move(U)), V_(std::move(V)) {
        const int n = static_cast<int>(U_.size()) - p - 1;  // points in u
        const int m = static_cast<int>(V_.size()) - q - 1;  // points in v
        points_.resize(static_cast<size_t>(n) * m);
        rows_.resize(n);
        for (int i = 0; i < n; ++i) {
            rows_[i] = points_.data() + static_cast<size_t>(i) * m;
            for (int j = 0; j < m; ++j) {
                const PointRec e = point(i, j);
                const double w = weight(i, j);
                const double z = planar ? PLANAR_MARK : e.z;
                if (w == NONRATIONAL_MARK) {
                    rows_[i][j] = WeightedPointRec{e.x, e.y, z, NONRATIONAL_MARK};
                } else {
                    rows_[i][j] =
                        WeightedPointRec{w * e.x, w * e.y, planar ? PLANAR_MARK : w * e.z, w};
                }
            }
        }
        net_ = NetRec{n - 1, m - 1, rows_.data()};
        knotsU_ = KnotVectorRec{static_cast<int32_t>(U_.size()) - 1, U_.data()};
        knotsV_ = KnotVectorRec{static_cast<int32_t>(V_.size()) - 1, V_.data()};
        record_ =
            SurfaceRec{&net_, static_cast<int16_t>(p), static_cast<int16_t>(q), &knotsU_, &knotsV_};
    }
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;

    const SurfaceRec* rec() const { return &record_; }
    SurfaceRec* mutableRec() { return &record_; }
    WeightedPointRec& at(int i, int j) { return rows_[i][j]; }
    int lastU() const { return net_.lastU; }
    int lastV() const { return net_.lastV; }

private:
    std::vector<double> U_;
    std::vector<double> V_;
    std::vector<WeightedPointRec> points_;
    std::vector<WeightedPointRec*> rows_;
    NetRec net_{};
    KnotVectorRec knotsU_{};
    KnotVectorRec knotsV_{};
    SurfaceRec record_{};
};

inline double nonRational(int, int) {
    return NONRATIONAL_MARK;
}

// A clamped knot vector of degree p on [0, 1] with the given interior knots.
inline std::vector<double> clampedKnots(int p, const std::vector<double>& interior) {
    std::vector<double> U(p + 1, 0.0);
    U.insert(U.end(), interior.begin(), interior.end());
    U.insert(U.end(), p + 1, 1.0);
    return U;
}

// A wavy surface of degree 3 in u (a double interior knot at 0.5) and 2 in v, control points
// random in [-1, 1]^3 around a grid, weights random in [0.5, 2] when rational.
inline std::unique_ptr<TestSurface> makeWavySurface(bool rational, bool planar = false,
                                                    unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(-0.3, 0.3);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    std::vector<PointRec> points(7 * 5);
    std::vector<double> weights(7 * 5);
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 5; ++j) {
            points[i * 5 + j] =
                PointRec{i / 6.0 + offset(random), j / 4.0 + offset(random), offset(random)};
            weights[i * 5 + j] = weight(random);
        }
    }
    return std::make_unique<TestSurface>(
        3, 2, clampedKnots(3, {0.3, 0.5, 0.5}), clampedKnots(2, {0.4, 0.7}),
        [points](int i, int j) { return points[i * 5 + j]; },
        [weights, rational](int i, int j) {
            return rational ? weights[i * 5 + j] : NONRATIONAL_MARK;
        },
        planar);
}

// The unit square in the xy plane, u along x and v along y (bilinear, non-rational).
inline std::unique_ptr<TestSurface> makeUnitSquare() {
    return std::make_unique<TestSurface>(
        1, 1, std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1},
        [](int i, int j) {
            return PointRec{double(i), double(j), 0.0};
        },
        nonRational);
}

// One eighth of the unit sphere as a rational biquadratic patch: u runs along a meridian from
// the equator (u = 0) to the north pole (u = 1), v along a parallel from the x axis (v = 0) to
// the y axis (v = 1). With poleFirst the meridian runs the other way, so that the first row of
// control points is the repeated pole.
inline std::unique_ptr<TestSurface> makeSphereOctant(bool poleFirst = false) {
    const double r = std::sqrt(0.5);
    // Quarter circle from (1, 0) to (0, 1): points and weights.
    const PointRec arc[3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const double arcWeight[3] = {1.0, r, 1.0};
    return std::make_unique<TestSurface>(
        2, 2, std::vector<double>{0, 0, 0, 1, 1, 1}, std::vector<double>{0, 0, 0, 1, 1, 1},
        [=](int i, int j) {
            const int a = poleFirst ? 2 - i : i;
            const double radius = arc[a].x;  // distance from the z axis
            const double height = arc[a].y;
            return PointRec{radius * arc[j].x, radius * arc[j].y, height};
        },
        [=](int i, int j) { return arcWeight[poleFirst ? 2 - i : i] * arcWeight[j]; });
}

// A derivative table of (du + 1) x (dv + 1) entries with row pointers, every entry set to a
// sentinel that no evaluation produces.
template <typename Entry>
class Table {
public:
    Table(int du, int dv, const Entry& sentinel)
        : entries_(static_cast<size_t>(du + 1) * (dv + 1), sentinel), rows_(du + 1) {
        for (int k = 0; k <= du; ++k) {
            rows_[k] = entries_.data() + static_cast<size_t>(k) * (dv + 1);
        }
    }
    Entry** rows() { return rows_.data(); }
    Entry& at(int k, int l) { return rows_[k][l]; }

private:
    std::vector<Entry> entries_;
    std::vector<Entry*> rows_;
};

constexpr double kSentinel = 123456.75;
inline PointRec sentinelPoint() {
    return PointRec{kSentinel, kSentinel, kSentinel};
}

inline double distance(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}
inline double norm(const PointRec& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
inline double dotProduct(const PointRec& a, const PointRec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace vk::nurbs::testing

#endif
