// Closest points on curves: Newton point inversion, the global closest point and its cache.
#include "nurbs/tools/closest_point_curve.h"

#include "nurbs/core/tolerances.h"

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

}  // extern "C"
