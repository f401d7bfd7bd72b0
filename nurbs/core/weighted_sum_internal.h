// Sums of multiples of weighted control points for the evaluation paths, two coordinates per
// instruction, with the marker rule of control-point sums: a planar or non-rational point met in
// the sum makes the sum so.
#ifndef VK_NURBS_CORE_WEIGHTED_SUM_INTERNAL_H
#define VK_NURBS_CORE_WEIGHTED_SUM_INTERNAL_H

#include "nurbs/core/records.h"

namespace vk::nurbs {

// A running sum s0 P0 + s1 P1 + ... of stored coordinates. The lanes of the compiler's vector
// types are IEEE operations each, so every coordinate is summed in the order of the terms,
// exactly as a sum of single doubles would be. Every coordinate is summed without a test; the
// markers are gathered by one comparison per point, and where one was met the sum of its
// coordinate is dropped for the marker.
class WeightedSum {
public:
    void add(double s, const WeightedPointRec& P) {
        const Pair xy = {P.x, P.y};
        const Pair zw = {P.z, P.w};
        xy_ += s * xy;
        zw_ += s * zw;
        marks_ |= (zw == Pair{PLANAR_MARK, NONRATIONAL_MARK});
    }

    // Adds s times another sum, whose markers then hold for this one.
    void add(double s, const WeightedSum& other) {
        xy_ += s * other.xy_;
        zw_ += s * other.zw_;
        marks_ |= other.marks_;
    }

    // The sum as stored coordinates: x, y, z (or PLANAR_MARK), w (or NONRATIONAL_MARK).
    WeightedPointRec coordinates() const {
        return WeightedPointRec{xy_[0], xy_[1], marks_[0] != 0 ? PLANAR_MARK : zw_[0],
                                marks_[1] != 0 ? NONRATIONAL_MARK : zw_[1]};
    }

private:
    typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
    // Lane-wise comparisons give all bits set where equal, 0 elsewhere.
    using Marks = decltype(Pair{} == Pair{});

    Pair xy_ = {0.0, 0.0};
    Pair zw_ = {0.0, 0.0};
    Marks marks_ = {0, 0};
};

}  // namespace vk::nurbs

#endif
