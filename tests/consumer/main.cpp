// A C++17 user of the installed library: it instantiates the header templates with argument lists
// the library itself never uses, calls what the headers define inline, and calls into each group
// of classes and routines. Every installed header is also compiled alone and all together beside
// this file (see CMakeLists.txt).
#include <cmath>
#include <cstdio>
#include <string>

#include "math/matrix3.h"
#include "math/vectors.h"
#include "math/xform.h"
#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "util/format_string.h"
#include "util/referenced.h"
#include "util/string_builder.h"
#include "util/string_converter.h"
#include "util/timer.h"

namespace {

// A failed check adds one here and the run goes on, so a single run can report several failures;
// main turns a nonzero count into exit code 1.
int failures = 0;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::printf("consumer_cpp: %s failed\n", what);
        ++failures;
    }
}

// Adds nothing of its own, so CountsReferences exercises the inherited counting alone.
class Counted : public vKReferenced {};

void FormatsAnyArgumentList() {
    Check(FormatString("plain") == "plain", "FormatString()");
    Check(FormatString("%s", "text") == "text", "FormatString(const char*)");
    Check(FormatString("%d %f", 1, 2.0) == "1 2.000000", "FormatString(int, double)");
    Check(FormatString("%ld-%c", 7L, 'x') == "7-x", "FormatString(long, char)");
    Check(FormatString("%u %.1f", 3u, 0.5f) == "3 0.5", "FormatString(unsigned, float)");
    // The size of an int depends on the platform, so the expected text is computed rather than
    // written out.
    Check(FormatString("%zu", sizeof(int)) == std::to_string(sizeof(int)), "FormatString(size_t)");
    // A format that does not match its arguments gives nothing.
    Check(FormatString("%s", 1).empty(), "FormatString mismatch");
}

void BuildsText() {
    vKStringBuilder<char> narrow;
    narrow.Append("a");
    narrow.AppendLine("b");
    Check(narrow.ToString() == "ab\n", "vKStringBuilder<char>");
    vKStringBuilder<wchar_t> wide;
    wide.AppendLine(L"w");
    Check(wide.ToString() == L"w\n", "vKStringBuilder<wchar_t>");
    Check(vKStringConverter::toString(42) == "42", "vKStringConverter::toString");
}

void ComputesWithFloatTemplates() {
    const vKVector3<float> a(3.0f, 0.0f, 4.0f);
    const vKVector3<float> b = 2.0f * a;
    // Doubling (3, 0, 4) gives (6, 0, 8), of length 10. Neighbouring floats near 10 lie about
    // 9.5e-7 apart, so the tolerance leaves room for one rounding step.
    Check(std::fabs(b.Length() - 10.0f) < 1e-6f, "vKVector3<float>");
    const vKUnitVector3<float> unit(0.0f, 2.0f, 0.0f);
    // The constructor normalises: (0, 2, 0) is divided by its length 2, which is exact in binary,
    // so plain equality holds.
    Check(unit.y == 1.0f, "vKUnitVector3<float>");
    vKBox3<float> box;
    box.AddPoint(vKPoint3<float>(0.0f, 0.0f, 0.0f));
    box.AddPoint(vKPoint3<float>(1.0f, 1.0f, 1.0f));
    Check(!box.IsEmpty(), "vKBox3<float>");
    const vKVector3<double> x(1.0, 0.0, 0.0);
    Check(x.Cross(vKVector3<double>(0.0, 1.0, 0.0)) == vKVector3<double>(0.0, 0.0, 1.0),
          "vKVector3<double>");
    const vKXform turn =
        vKXform::RotateAboutAxis(std::acos(-1.0) / 2.0, vKVector3<double>(0, 0, 1));
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0). The angle comes from a rounded pi,
    // hence the tolerance.
    const vKPoint3<double> turned = turn * vKPoint3<double>(1.0, 0.0, 0.0);
    Check(std::fabs(turned.y - 1.0) < 1e-12, "vKXform");
    Check(vKMatrix3::IDENTITY.IsIdentity(), "vKMatrix3::IDENTITY");
}

void CountsReferences() {
    Counted* counted = new Counted;
    counted->Ref();
    // The count reads 1 after a single Ref, so a new object starts at 0. The UnRef below gives
    // that reference back, and the pointer is not touched afterwards.
    Check(counted->ReferenceCount() == 1, "vKReferenced");
    counted->UnRef();
    vKTimer timer(true);
    Check(timer.End(false) >= 0.0, "vKTimer");
}

void UsesTheRoutineLibrary() {
    // The inline basis recurrence of the header, on the knots of a quadratic Bezier segment.
    const double knots[6] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    double ders[3][3] = {};
    // At 0.5 the three quadratic basis functions are 0.25, 0.5 and 0.25 and their first
    // derivatives -1, 0 and 1, so row 0 must sum to 1 and row 1 to 0.
    vk::nurbs::BasisDerivativesOfDegree<0>(knots, 2, 2, 0.5, 1, ders);
    Check(std::fabs(ders[0][0] + ders[0][1] + ders[0][2] - 1.0) < 1e-15, "partition of unity");
    Check(std::fabs(ders[1][0] + ders[1][1] + ders[1][2]) < 1e-15, "derivatives sum to 0");

    Check(vk::nurbs::Fail(ERR_INPUT, "CONSUMER") == vk::nurbs::kFailure, "Fail");
    E_clrerr();

    MemStackRec stack;
    N_inurbs(&stack);
    SurfaceRec surface;
    U_inisur(&surface);
    // The sizes are highest indices, not counts, as the inclusive loops below show: a 2 by 2 net
    // and four knots each way, where 3 = 1 + 1 + 1 for degree 1.
    Check(U_getsur(&surface, 1, 1, 1, 1, 3, 3, &stack) == 0, "U_getsur");
    for (int i = 0; i <= 1; ++i) {
        for (int j = 0; j <= 1; ++j) {
            surface.net->rows[i][j] = {double(i), double(j), 0.0, NONRATIONAL_MARK};
        }
    }
    for (int k = 0; k <= 3; ++k) {
        // The knots 0, 0, 1, 1 make each direction linear over [0, 1], so with the net above the
        // surface point at (u, v) is (u, v, 0).
        surface.knotsU->knots[k] = k < 2 ? 0.0 : 1.0;
        surface.knotsV->knots[k] = k < 2 ? 0.0 : 1.0;
    }
    PointRec point, tu, tv, normal;
    Check(N_surnor(&surface, 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal) == 0,
          "N_surnor");
    // The tangents are (1, 0, 0) and (0, 1, 0), and their cross product in that order points up.
    Check(std::fabs(normal.z - 1.0) < 1e-15, "normal of the xy square");
    N_surder_free();
    N_enurbs(&stack);
}

}  // namespace

int main() {
    FormatsAnyArgumentList();
    BuildsText();
    ComputesWithFloatTemplates();
    CountsReferences();
    UsesTheRoutineLibrary();
    if (failures == 0) {
        std::printf("consumer_cpp: linked and ran\n");
    }
    return failures == 0 ? 0 : 1;
}
