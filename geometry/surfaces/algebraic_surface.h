/* vKgmAlgebraicSurface: the abstract base of the analytic surfaces (plane, cylinder, sphere,
 * cone, torus); it adds only its type code. */
#ifndef VK_GEOMETRY_SURFACES_ALGEBRAIC_SURFACE_H
#define VK_GEOMETRY_SURFACES_ALGEBRAIC_SURFACE_H

#include "geometry/surfaces/surface.h"
#include "platform/export.h"

class VK_API vKgmAlgebraicSurface : public vKgmSurface {
public:
    vKgmAlgebraicSurface();
    vKgmAlgebraicSurface(const vKgmAlgebraicSurface& other);
    vKgmAlgebraicSurface& operator=(const vKgmAlgebraicSurface& other);
    ~vKgmAlgebraicSurface() override;

    vKgmSurfaceType_e GetType() const override;
    // AlgebraicSurface or Surface.
    bool IsKindOf(vKgmSurfaceType_e type) const override;

    static vKgmSurfaceType_e ClassType();
};

#endif
