// The surface base: its defaults and the two sheet settings.
#include "geometry/surfaces/surface.h"

// Supplies the fallback answers of a surface: a class that overrides nothing here reports the
// generic Surface code and a sheet half size read from a writable static shared by all surfaces,
// so changing that value affects later calls at once.
template class vKPtrWrapper<vKgmSurface*>;

double vKgmSurface::_paddingFactor = 1.5;
double vKgmSurface::_globalDefaultHalfExtent = 225.0;

vKgmSurface::vKgmSurface() = default;

vKgmSurface::vKgmSurface(const vKgmSurface& other) = default;

vKgmSurface& vKgmSurface::operator=(const vKgmSurface& other) = default;

vKgmSurface::~vKgmSurface() = default;

// The virtual Clone() picks the concrete class, so derived surfaces need no version of their own.
vKPtrWrapper<vKgmGeometry*> vKgmSurface::CloneGeometry() const {
    return vKPtrWrapper<vKgmGeometry*>(Clone());
}

vKgmSurfaceType_e vKgmSurface::GetType() const {
    return Surface;
}

bool vKgmSurface::IsKindOf(vKgmSurfaceType_e type) const {
    return type == Surface;
}

double vKgmSurface::HalfExtendDistanceForSheet(const vKBox3<double>&) const {
    return _globalDefaultHalfExtent;
}

vKgmSurfaceType_e vKgmSurface::ClassType() {
    return Surface;
}
