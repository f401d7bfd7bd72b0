// Small surfaces for tests of the surface bases: a flat sheet z = 0 over (u, v) deriving from
// vKgmSurface, and the same sheet deriving from vKgmAlgebraicSurface. They keep every default
// of their base.
#ifndef VK_TESTS_SUPPORT_TEST_SURFACES_H
#define VK_TESTS_SUPPORT_TEST_SURFACES_H

#include <string>

#include "geometry/surfaces/algebraic_surface.h"

namespace vk::test {

// A flat sheet in the plane z = 0 whose parameters are the x and y coordinates themselves, written
// as a template so that the same overrides serve both surface bases. Evaluate and ProjectPoint
// undo each other for points in the plane, and neither checks its input against UVBounds. The
// class holds no data of its own, so two sheets of one instantiation compare Equal.
template <typename Base>
class TestSheet : public Base {
public:
    vKgmGeometry::ComparisonType CompareTo(const vKgmGeometry* other) const override {
        if (other == this) {
            return vKgmGeometry::Equal;
        }
        // The cast is to this instantiation, so a sheet over the other base is NotComparable. So
        // is a null pointer, for which dynamic_cast gives null.
        return dynamic_cast<const TestSheet*>(other) != nullptr ? vKgmGeometry::Equal
                                                                : vKgmGeometry::NotComparable;
    }
    std::string Dump() const override { return "Sheet"; }
    bool IsAnalytic() const override { return false; }
    bool IsUPeriodic(double*) const override { return false; }
    bool IsUClosed() const override { return false; }
    bool IsVPeriodic(double*) const override { return false; }
    bool IsVClosed() const override { return false; }
    vKgmBoxUV UVBounds() const override { return vKgmBoxUV(0, 1, 0, 1); }
    vKPtrWrapper<vKgmSurface*> Clone() const override {
        return vKPtrWrapper<vKgmSurface*>(new TestSheet(*this));
    }
    vKPtrWrapper<vKgmSurface*> CreateTransformedCopy(const vKXform&) const override {
        return vKPtrWrapper<vKgmSurface*>();
    }
    vKPtrWrapper<vKgmSurface*> Mirror(const vKgmPlane&) const override {
        return vKPtrWrapper<vKgmSurface*>();
    }
    vKPtrWrapper<vKgmSurface*> CreateOffsetSurface(double) const override {
        return vKPtrWrapper<vKgmSurface*>();
    }
    // Drops z, which gives the foot of the perpendicular: (0.2, 0.3, 5) yields uv (0.2, 0.3).
    // Points beyond UVBounds are not clamped to it.
    vKgmError ProjectPoint(const vKPoint3<double>& p, vKgmParamUV& uv) const override {
        uv = vKgmParamUV(p.x, p.y);
        return Ok;
    }
    vKgmError Evaluate(const vKgmParamUV& uv, vKPoint3<double>& p) const override {
        p = vKPoint3<double>(uv.u, uv.v, 0);
        return Ok;
    }
    vKgmError Normal(const vKgmParamUV&, vKUnitVector3<double>& n) const override {
        n = vKUnitVector3<double>(0, 0, 1);
        return Ok;
    }
};

using TestSurface = TestSheet<vKgmSurface>;
using TestAlgebraicSurface = TestSheet<vKgmAlgebraicSurface>;

}  // namespace vk::test

#endif
