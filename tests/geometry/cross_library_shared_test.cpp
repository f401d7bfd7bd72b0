// Run-time type tests across libvKVantor.so: objects the library makes are recognised by this
// program's dynamic_cast and typeid, and the library's defaults and comparisons work on classes
// this program derives from the library's bases.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <typeinfo>

#include "geometry/curves/curve.h"
#include "geometry/surfaces/plane.h"
#include "tests/support/test_curves.h"
#include "tests/support/test_surfaces.h"

namespace {

using Point = vKPoint3<double>;
using Unit = vKUnitVector3<double>;

// The program runs against the shared library, not a copy of its objects.
TEST(CrossLibrary, TheSharedLibraryIsLoaded) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so null means
    // the program did not load it at start. The handle counts as a reference, which dlclose gives
    // back.
    void* library = dlopen("libvKVantor.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dlsym(library, "_ZTI9vKgmPlane"), nullptr);  // typeinfo for vKgmPlane
    dlclose(library);
}

TEST(CrossLibrary, ObjectsMadeByTheLibraryAreRecognisedHere) {
    const vKgmPlane plane(Point(1, 2, 3), Unit(0, 0, 1));
    vKPtrWrapper<vKgmSurface*> clone = plane.Clone();
    vKPtrWrapper<vKgmSurface*> offset = plane.CreateOffsetSurface(1);
    vKPtrWrapper<vKgmGeometry*> geometry = plane.CloneGeometry();
    // The casts give the list a single element type, without which it could not be deduced. They
    // also hide the static types, so the checks below depend on run-time type information.
    for (vKgmGeometry* object : {static_cast<vKgmGeometry*>(clone.Get()),
                                 static_cast<vKgmGeometry*>(offset.Get()), geometry.Get()}) {
        ASSERT_NE(object, nullptr);
        // typeid on the dereferenced pointer asks for the exact dynamic type, while the casts
        // below also accept bases. The curve cast must fail, which shows that they do not simply
        // accept everything.
        EXPECT_EQ(typeid(*object), typeid(vKgmPlane));
        EXPECT_NE(dynamic_cast<vKgmPlane*>(object), nullptr);
        EXPECT_NE(dynamic_cast<vKgmAlgebraicSurface*>(object), nullptr);
        EXPECT_EQ(dynamic_cast<vKgmCurve*>(object), nullptr);
        // Across to the interfaces.
        const vKgmHasFrame* framed = dynamic_cast<const vKgmHasFrame*>(object);
        const vKgmHasAxis* axial = dynamic_cast<const vKgmHasAxis*>(object);
        // Both pointers are dereferenced below, so a failed cast has to end the test here.
        ASSERT_NE(framed, nullptr);
        ASSERT_NE(axial, nullptr);
        EXPECT_TRUE(framed->Frame().DirZ() == Unit(0, 0, 1));
        EXPECT_TRUE(axial->Axis().Direction() == Unit(0, 0, 1));
    }
    EXPECT_TRUE(vKgmGeometry::EqualForms(&plane, clone.Get()));
    // The offset plane is parallel but one unit away, so the same type alone does not make it
    // comparable as equal.
    EXPECT_EQ(plane.CompareTo(offset.Get()), vKgmGeometry::Different);
}

TEST(CrossLibrary, LibraryCodeWorksOnClassesDerivedHere) {
    const vKgmPlane plane;
    const vk::test::TestAlgebraicSurface sheet;
    // The library's plane meets a surface class defined in this program and must answer
    // NotComparable instead of treating it as a plane.
    EXPECT_EQ(plane.CompareTo(&sheet), vKgmGeometry::NotComparable);
    EXPECT_FALSE(vKgmGeometry::CoincidentForms(&plane, &sheet));
    vKPtrWrapper<vKgmGeometry*> sheetClone = sheet.CloneGeometry();
    // The copy is returned as a plain geometry pointer, yet keeps the type defined here.
    EXPECT_NE(dynamic_cast<vk::test::TestAlgebraicSurface*>(sheetClone.Get()), nullptr);

    vk::test::TestHelix helix(1, 1);
    vKPtrWrapper<vKgmCurve*> reversed = helix.GetReversed();
    const vk::test::TestHelix* back = dynamic_cast<const vk::test::TestHelix*>(reversed.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Sense(), -1);
    EXPECT_TRUE(vKgmGeometry::OppositeForms(&helix, back));
    EXPECT_EQ(helix.CompareTo(&plane), vKgmGeometry::NotComparable);
    vKgmFrame frame;
    EXPECT_EQ(helix.GetFrenetFrame(0, frame), Ok);
    // At parameter 0 a helix of radius 1 stands at x = 1, and its principal normal points back to
    // the axis, along -x.
    EXPECT_TRUE(frame.DirX() == Unit(-1, 0, 0));
}

}  // namespace
