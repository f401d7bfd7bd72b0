// The parameters across the sections of a skin, computed independently of the library: the
// chord-length parameters of every column of corresponding control points (in their stored
// coordinates, markers left out), averaged over the columns longer than 1e-7.
#ifndef VK_TESTS_SUPPORT_SKINNING_SUPPORT_H
#define VK_TESTS_SUPPORT_SKINNING_SUPPORT_H

#include <cmath>
#include <vector>

#include "nurbs/core/records.h"

namespace vk::test {

inline double StoredDistance(const WeightedPointRec& a, const WeightedPointRec& b) {
    double s = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    if (a.z != PLANAR_MARK) {
        s += (a.z - b.z) * (a.z - b.z);
    }
    if (a.w != NONRATIONAL_MARK) {
        s += (a.w - b.w) * (a.w - b.w);
    }
    return std::sqrt(s);
}

inline std::vector<double> ChordLengthAcross(const std::vector<CurveRec*>& sections) {
    const int K = static_cast<int>(sections.size()) - 1;
    std::vector<double> t(K + 1, 0.0);
    int counted = 0;
    for (int i = 0; i <= sections[0]->polygon->last; ++i) {
        std::vector<double> running(K + 1, 0.0);
        for (int j = 1; j <= K; ++j) {
            running[j] = running[j - 1] + StoredDistance(sections[j]->polygon->points[i],
                                                         sections[j - 1]->polygon->points[i]);
        }
        if (running[K] > 1e-7) {
            ++counted;
            for (int j = 1; j < K; ++j) {
                t[j] += running[j] / running[K];
            }
        }
    }
    for (int j = 1; j < K; ++j) {
        t[j] /= counted;
    }
    t[K] = 1.0;
    return t;
}

}  // namespace vk::test

#endif
