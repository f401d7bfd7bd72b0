// The base of the analytic surfaces.
#include "geometry/surfaces/algebraic_surface.h"

// Gives the analytic surfaces a common type code and leaves copying to the base class.
vKgmAlgebraicSurface::vKgmAlgebraicSurface() = default;

vKgmAlgebraicSurface::vKgmAlgebraicSurface(const vKgmAlgebraicSurface& other) = default;

vKgmAlgebraicSurface& vKgmAlgebraicSurface::operator=(const vKgmAlgebraicSurface& other) = default;

vKgmAlgebraicSurface::~vKgmAlgebraicSurface() = default;

vKgmSurfaceType_e vKgmAlgebraicSurface::GetType() const {
    return AlgebraicSurface;
}

bool vKgmAlgebraicSurface::IsKindOf(vKgmSurfaceType_e type) const {
    // Accepts its own code and the root code; vKgmPlane::IsKindOf adds its code and then falls
    // back on this test.
    return type == AlgebraicSurface || type == Surface;
}

vKgmSurfaceType_e vKgmAlgebraicSurface::ClassType() {
    return AlgebraicSurface;
}
