// Circles and arcs, arc weights, bilinear patches, extrusions, revolutions and least-squares planes
// on hostile centres, axes, radii, angles, forms, directions, curves, point clouds and outputs
// (empty, or set up too small or large enough).
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/construct/circles.h"
#include "nurbs/construct/plane_fit.h"
#include "nurbs/construct/simple_surfaces.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

// One byte value in eight gives coordinates that may be NaN or infinite. Otherwise a second byte
// picks the zero vector, the z axis or a finite random point, so that degenerate axes and
// directions turn up far more often than random numbers would produce them.
PointRec Point(vkfuzz::Input& in, double size) {
    if (in.Byte() % 8 == 0) {
        return {in.Real(-size, size), in.Real(-size, size), in.Real(-size, size)};
    }
    // Mostly ordinary values, with exact zeros and axis directions among them.
    const int mode = in.Byte() % 8;
    if (mode == 0)
        return {0.0, 0.0, 0.0};
    if (mode == 1)
        return {0.0, 0.0, 1.0};
    return {in.Finite(-size, size), in.Finite(-size, size), in.Finite(-size, size)};
}

// Besides random angles, this yields exact multiples of 90 degrees, where arcs split into pieces,
// and angles within 0.001 of zero. For example, in.Int giving -3 becomes -270.
double Angle(vkfuzz::Input& in) {
    switch (in.Byte() % 8) {
        case 0:
            return in.Real(-1e6, 1e6);
        case 1:
            return static_cast<double>(in.Int(-8, 8)) * 90.0;
        case 2:
            return in.Finite(-1e-3, 1e-3);
        default:
            return in.Finite(-720.0, 720.0);
    }
}

// Mixes the three named forms with the bare values 0, 3 and -1. The modulus must match the length
// of the table.
int16_t Form(vkfuzz::Input& in) {
    static const int16_t forms[] = {
        CIRCLE_FORM_QUADRATIC, CIRCLE_FORM_QUARTIC, CIRCLE_FORM_QUINTIC, 0, 3, -1};
    return forms[in.Byte() % 6];
}

// An empty curve record, or one set up with a capacity of its own.
void CurveOutput(vkfuzz::Input& in, CurveRec* out, MemStackRec* stack) {
    // Initialising first means the record is defined even when no capacity is requested. If
    // U_getcur fails, the record is reset to empty, so callers receive either a complete set-up or
    // an empty one.
    U_inicur(out);
    if (in.Byte() % 2 == 0) {
        const int n = in.Int(0, 14);
        if (U_getcur(out, n, 2, in.Int(0, 20), stack) != 0)
            U_inicur(out);
    }
}

void SurfaceOutput(vkfuzz::Input& in, SurfaceRec* out, MemStackRec* stack) {
    U_inisur(out);
    if (in.Byte() % 2 == 0) {
        if (U_getsur(out, in.Int(0, 10), in.Int(0, 26), 1, 1, in.Int(0, 14), in.Int(0, 40),
                     stack) != 0) {
            U_inisur(out);
        }
    }
}

// Tests the relation between the last indices of a curve: a quadratic with last point index 8 must
// have last knot index 8 + 2 + 1 = 11.
void CheckCurveSizes(const CurveRec& c) {
    if (c.polygon->last < 0 || c.knots->last != c.polygon->last + c.degree + 1)
        std::abort();
}

}  // namespace

// One byte selects one of six constructions, with values 3 and 4 sharing the curve-based branch.
// Inputs are decoded first, then an output record is prepared, then the routine runs and its
// status is checked. All branches share one memory stack, which is started before any output is
// set up and ended only after the results have been read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    N_inurbs(&stack);
    const int which = in.Byte() % 6;
    if (which == 0) {
        const PointRec C = Point(in, 50.0);
        const PointRec X = Point(in, 5.0);
        const PointRec Y = Point(in, 5.0);
        const double r = in.Real(-10.0, 10.0);
        const double a = Angle(in);
        const double b = Angle(in);
        CurveRec out;
        CurveOutput(in, &out, &stack);
        vkfuzz::Reset();
        const int16_t status = N_concir(&C, &X, &Y, r, a, b, Form(in), &out, &stack);
        vkfuzz::CheckStatus(status);
        if (status == 0)
            CheckCurveSizes(out);
    } else if (which == 1) {
        // The extra element past the maximum number of weights is a guard: it is set to -1.0 and
        // must still hold that value after the call, whether the call succeeds or fails.
        double w[CIRCLE_QUARTIC_MAX_POINTS + 1];
        w[CIRCLE_QUARTIC_MAX_POINTS] = -1.0;
        int32_t last = -7;
        vkfuzz::Reset();
        const int16_t status = N_conciw(Angle(in), Angle(in), Form(in), w, &last);
        vkfuzz::CheckStatus(status);
        if (status == 0 && (last < 0 || last >= CIRCLE_QUARTIC_MAX_POINTS))
            std::abort();
        // A refusal must leave the index untouched, so it still has to hold its starting value of
        // -7.
        if (status == 1 && last != -7)
            std::abort();
        if (w[CIRCLE_QUARTIC_MAX_POINTS] != -1.0)
            std::abort();
    } else if (which == 2) {
        PointRec P[4];
        for (PointRec& p : P)
            p = Point(in, 100.0);
        SurfaceRec out;
        SurfaceOutput(in, &out, &stack);
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_cmsbil(&P[0], &P[1], &P[2], &P[3], &out, &stack));
    } else if (which == 3 || which == 4) {
        vkfuzz::FuzzCurve curve(in);
        SurfaceRec out;
        SurfaceOutput(in, &out, &stack);
        // Decoded before the branch because both routines use it, as the extrusion direction in
        // one and the axis direction in the other.
        const PointRec direction = Point(in, 5.0);
        vkfuzz::Reset();
        if (which == 3) {
            static const int16_t types[] = {EXTRUDE_SWEEP_IN_U, EXTRUDE_SWEEP_IN_V, 0, 3};
            const int16_t type = types[in.Byte() % 4];
            vkfuzz::CheckStatus(
                N_cmsgcl(&curve.curve, &direction, in.Real(-10.0, 10.0), type, &out, &stack));
        } else {
            const PointRec axisPoint = Point(in, 20.0);
            const int16_t type = Form(in);
            vkfuzz::CheckStatus(
                N_cmsrev(&curve.curve, &axisPoint, &direction, Angle(in), type, &out, &stack));
        }
    } else {
        const int count = in.Int(0, 40);
        // At least one element is allocated so that points.data() can be read even when count is
        // 0; the routine is then given a last index of -1.
        std::vector<PointRec> points(static_cast<size_t>(count > 0 ? count : 1));
        const int shape = in.Byte() % 3;
        for (PointRec& p : points) {
            p = Point(in, 20.0);
            if (shape == 1)
                p.z = 2.0;  // coplanar
            // Copying x into all three coordinates puts every point on the line x = y = z, which
            // leaves no unique plane. A NaN or infinite x spreads to the whole point.
            if (shape == 2)
                p = {p.x, p.x, p.x};  // collinear
        }
        const double tol = in.Byte() % 8 == 0 ? in.Real(-1.0, 1.0) : 1e-6;
        SurfaceRec out;
        SurfaceOutput(in, &out, &stack);
        double mean = 0.0;
        double largest = 0.0;
        vkfuzz::Reset();
        vkfuzz::CheckStatus(N_fitpln(points.data(), count - 1, tol, &out, &mean, &largest, &stack));
    }
    N_enurbs(&stack);
    return 0;
}
