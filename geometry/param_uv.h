/* vKgmParamUV: one surface parameter pair (u, v). */
#ifndef VK_GEOMETRY_PARAM_UV_H
#define VK_GEOMETRY_PARAM_UV_H

#include "platform/export.h"

struct VK_API vKgmParamUV {
    double u;
    double v;

    // (0, 0).
    vKgmParamUV();
    vKgmParamUV(double u, double v);

    double U() const;
    double V() const;
    void SetU(double u);
    void SetV(double v);
    void Set(double u, double v);
};

// Both coordinates equal within (1e-13, 5e-14), the double equality of vKgmGeoAccuracy.
VK_API bool operator==(const vKgmParamUV& a, const vKgmParamUV& b);
VK_API bool operator!=(const vKgmParamUV& a, const vKgmParamUV& b);

#endif
