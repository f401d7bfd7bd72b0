// The surface base: type codes, the kind test, the sheet settings and cloning as a geometry.
#include "geometry/surfaces/surface.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "tests/support/test_surfaces.h"

namespace {

using vk::test::TestSurface;

TEST(SurfaceBase, TypeCodesAndKind) {
    const TestSurface sheet;
    EXPECT_EQ(sheet.GetType(), vKgmSurfaceType_e::Surface);
    EXPECT_EQ(vKgmSurface::ClassType(), 0);
    // The base accepts only its own code 0. Codes of derived classes are refused, since a plain
    // surface is not one of them.
    EXPECT_TRUE(sheet.IsKindOf(Surface));
    EXPECT_FALSE(sheet.IsKindOf(vKgmSurfaceType_e::AlgebraicSurface));
    EXPECT_FALSE(sheet.IsKindOf(Plane));
    // Pinning the numbers catches an enumerator inserted in the middle, which would shift the
    // later codes.
    EXPECT_EQ(static_cast<int>(OffsetSurface), 10);
    EXPECT_EQ(static_cast<int>(vKgmSurfaceType_e::Torus), 6);
}

TEST(SurfaceBase, SheetSizeFollowsTheWritableSetting) {
    // The settings are process-wide, so this also fails if an earlier test changed them and did
    // not restore them.
    EXPECT_EQ(vKgmSurface::_paddingFactor, 1.5);
    EXPECT_EQ(vKgmSurface::_globalDefaultHalfExtent, 225.0);
    const TestSurface sheet;
    const vKBox3<double> box(-1, 1, -1, 1, -1, 1);
    // The base does not look at the box: a real box and an empty one both give the default, and
    // writing the static changes the answer at once.
    EXPECT_EQ(sheet.HalfExtendDistanceForSheet(box), 225.0);
    EXPECT_EQ(sheet.HalfExtendDistanceForSheet(vKBox3<double>()), 225.0);
    vKgmSurface::_globalDefaultHalfExtent = 40;
    EXPECT_EQ(sheet.HalfExtendDistanceForSheet(box), 40);
    vKgmSurface::_globalDefaultHalfExtent = 225.0;
}

TEST(SurfaceBase, CloneGeometryGivesTheSameClassAsClone) {
    const TestSurface sheet;
    vKPtrWrapper<vKgmGeometry*> geometry = sheet.CloneGeometry();
    vKPtrWrapper<vKgmSurface*> surface = sheet.Clone();
    ASSERT_TRUE(geometry);
    ASSERT_TRUE(surface);
    // Both clone calls go through different return types, so the dynamic classes are compared, not
    // the pointers.
    EXPECT_EQ(typeid(*geometry.Get()), typeid(*surface.Get()));
    EXPECT_NE(geometry.Get(), &sheet);
    EXPECT_TRUE(vKgmGeometry::EqualForms(&sheet, geometry.Get()));
}

}  // namespace
