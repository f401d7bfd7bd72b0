// Surface parameter pairs.
#include "geometry/param_uv.h"

#include "geometry/geo_accuracy.h"

// Holds a pair of doubles with plain accessors and compares two pairs coordinate by coordinate.
vKgmParamUV::vKgmParamUV() : u(0), v(0) {}

vKgmParamUV::vKgmParamUV(double u_, double v_) : u(u_), v(v_) {}

double vKgmParamUV::U() const {
    return u;
}

double vKgmParamUV::V() const {
    return v;
}

void vKgmParamUV::SetU(double u_) {
    u = u_;
}

void vKgmParamUV::SetV(double v_) {
    v = v_;
}

void vKgmParamUV::Set(double u_, double v_) {
    u = u_;
    v = v_;
}

bool operator==(const vKgmParamUV& a, const vKgmParamUV& b) {
    // Periods are not considered: u = 0 and u = 2 pi differ, even where a closed surface has one
    // point for both.
    return vKgmGeoAccuracy::EqualDoubles(a.u, b.u) && vKgmGeoAccuracy::EqualDoubles(a.v, b.v);
}

bool operator!=(const vKgmParamUV& a, const vKgmParamUV& b) {
    return !(a == b);
}
