/* vKgmSurface: the abstract parametric surface P(u, v), base of every surface class, with the
 * surface type codes and the two settings that size the finite sheet standing for an unbounded
 * surface. */
#ifndef VK_GEOMETRY_SURFACES_SURFACE_H
#define VK_GEOMETRY_SURFACES_SURFACE_H

#include <string>

#include "geometry/box_uv.h"
#include "geometry/error.h"
#include "geometry/geometry.h"
#include "geometry/param_uv.h"
#include "geometry/ptr_wrapper.h"
#include "math/vectors.h"
#include "math/xform.h"
#include "platform/export.h"

class vKgmPlane;

enum vKgmSurfaceType_e : int {
    Surface = 0,
    AlgebraicSurface = 1,
    Plane = 2,
    Cylinder = 3,
    Sphere = 4,
    Cone = 5,
    Torus = 6,
    BSurface = 7,
    ExtrusionSurface = 8,
    RevolutionSurface = 9,
    OffsetSurface = 10,
};

class VK_API vKgmSurface : public vKgmGeometry {
public:
    // The factor by which plane, cylinder and cone enlarge the extent they measure around a box
    // (1.5 at load), and the half size of the sheet when nothing better is known (225 at load).
    // Callers may change them; the library only reads them.
    static double _paddingFactor;
    static double _globalDefaultHalfExtent;

    vKgmSurface();
    vKgmSurface(const vKgmSurface& other);
    vKgmSurface& operator=(const vKgmSurface& other);

    // Clone() handed on as a geometry.
    vKPtrWrapper<vKgmGeometry*> CloneGeometry() const override;
    ComparisonType CompareTo(const vKgmGeometry* other) const override = 0;
    virtual std::string Dump() const = 0;
    ~vKgmSurface() override;

    virtual vKgmSurfaceType_e GetType() const;
    // True for the class's own code and the codes of its abstract bases.
    virtual bool IsKindOf(vKgmSurfaceType_e type) const;
    virtual bool IsAnalytic() const = 0;
    // When true and period is not null, the period is written through it.
    virtual bool IsUPeriodic(double* period) const = 0;
    virtual bool IsUClosed() const = 0;
    virtual bool IsVPeriodic(double* period) const = 0;
    virtual bool IsVClosed() const = 0;
    virtual vKgmBoxUV UVBounds() const = 0;
    // New surfaces; an empty wrapper when the operation is not available or failed.
    virtual vKPtrWrapper<vKgmSurface*> Clone() const = 0;
    virtual vKPtrWrapper<vKgmSurface*> CreateTransformedCopy(const vKXform& xf) const = 0;
    virtual vKPtrWrapper<vKgmSurface*> Mirror(const vKgmPlane& plane) const = 0;
    virtual vKPtrWrapper<vKgmSurface*> CreateOffsetSurface(double distance) const = 0;
    virtual vKgmError ProjectPoint(const vKPoint3<double>& p, vKgmParamUV& uv) const = 0;
    virtual vKgmError Evaluate(const vKgmParamUV& uv, vKPoint3<double>& p) const = 0;
    virtual vKgmError Normal(const vKgmParamUV& uv, vKUnitVector3<double>& n) const = 0;
    // The half size of a finite sheet standing for the surface around box; by default
    // _globalDefaultHalfExtent, whatever the box.
    virtual double HalfExtendDistanceForSheet(const vKBox3<double>& box) const;

    static vKgmSurfaceType_e ClassType();
};

extern template class vKPtrWrapper<vKgmSurface*>;

#endif
