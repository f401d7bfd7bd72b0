// The base of the analytic surfaces: its type code and kind test, everything else inherited.
#include "geometry/surfaces/algebraic_surface.h"

#include <gtest/gtest.h>

#include "tests/support/test_surfaces.h"

namespace {

TEST(AlgebraicSurface, TypeCodeAndKind) {
    // TestAlgebraicSurface gives the base class a concrete object to test, so the answers below
    // are the ones a derived class inherits.
    const vk::test::TestAlgebraicSurface sheet;
    EXPECT_EQ(sheet.GetType(), AlgebraicSurface);
    EXPECT_EQ(vKgmAlgebraicSurface::ClassType(), 1);
    const vKgmSurface& asSurface = sheet;
    EXPECT_EQ(asSurface.GetType(), 1);
    struct Case {
        int type;
        bool kind;
    };
    // The class's own code 1 and its base's code 0 are accepted. Plane's code 2 is refused because
    // the test looks up the hierarchy, not down.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{7, false},
                          Case{-1, false}, Case{11, false}}) {
        EXPECT_EQ(sheet.IsKindOf(static_cast<vKgmSurfaceType_e>(c.type)), c.kind) << c.type;
    }
    EXPECT_EQ(sheet.HalfExtendDistanceForSheet(vKBox3<double>(0, 1, 0, 1, 0, 1)),
              vKgmSurface::_globalDefaultHalfExtent);
}

}  // namespace
