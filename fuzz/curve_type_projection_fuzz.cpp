// Classification of hostile curves (any tolerance, sometimes exact arcs and lines), and parallel
// and central projection of hostile surfaces onto hostile planes, in place and into separate
// records of every state.
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_type.h"
#include "nurbs/tools/surface_projection.h"
#include "nurbs/core/errors_internal.h"

namespace {

PointRec Vector(vkfuzz::Input& in) {
    // Exact zeros and axis directions now and then, so that the degenerate branches are met.
    const int mode = in.Byte() % 8;
    if (mode == 0)
        return {0.0, 0.0, 0.0};
    if (mode == 1)
        return {0.0, 0.0, static_cast<double>(in.Int(-2, 2))};
    return {in.Real(-10.0, 10.0), in.Finite(-10.0, 10.0), in.Finite(-10.0, 10.0)};
}

double Tolerance(vkfuzz::Input& in) {
    switch (in.Byte() % 4) {
        case 0:
            return in.Real(-1.0, 1.0);
        case 1:
            return in.Finite(0.0, 100.0);
        default:
            return 1e-9 * in.Finite(0.0, 30.0);
    }
}

// A rational quadratic arc of up to four quarter pieces (or a straight polygon of that shape):
// the inputs that pass deep into the classification.
void MakeShapedCurve(vkfuzz::Input& in, vkfuzz::FuzzCurve* c) {
    const int pieces = in.Int(1, 4);
    const bool straight = in.Byte() % 3 == 0;
    const double radius = in.Finite(0.01, 10.0);
    const double phi = in.Finite(0.1, 1.5707963267948966);
    const double s = std::cos(phi / 2);
    c->points.clear();
    c->knots = {0, 0, 0};
    for (int k = 0; k <= 2 * pieces; ++k) {
        const double a = phi * k / 2;
        const double r = k % 2 ? radius / s : radius;
        const double w = k % 2 ? s : 1.0;
        const double x = straight ? radius * k : r * std::cos(a);
        const double y = straight ? 0.0 : r * std::sin(a);
        c->points.push_back({w * x, w * y, 0.0, w});
    }
    for (int k = 1; k < pieces; ++k) {
        const double t = in.Finite(0.1, 0.9) / pieces + static_cast<double>(k - 1) / pieces;
        c->knots.insert(c->knots.end(), {t, t});
    }
    c->knots.insert(c->knots.end(), {1, 1, 1});
    c->polygon = {static_cast<int32_t>(c->points.size()) - 1, c->points.data()};
    c->knotVector = {static_cast<int32_t>(c->knots.size()) - 1, c->knots.data()};
    c->curve = {&c->polygon, 2, &c->knotVector};
    c->valid = true;
}

void Classify(vkfuzz::Input& in) {
    vkfuzz::FuzzCurve c(in);
    if (in.Byte() % 4 == 0)
        MakeShapedCurve(in, &c);
    const double tol = Tolerance(in);
    PointRec A{-7, -7, -7};
    PointRec B = A;
    PointRec X = A;
    PointRec Y = A;
    double radius = -7.0;
    double angle = -7.0;
    int16_t type = -7;
    vkfuzz::Reset();
    const int16_t status = N_curtyp(&c.curve, tol, &A, &B, &X, &Y, &radius, &angle, &type);
    vkfuzz::CheckStatus(status);
    if (type != CURVE_TYPE_LINE && type != CURVE_TYPE_ARC && type != CURVE_TYPE_OTHER)
        std::abort();
    if (status == 1 && type != CURVE_TYPE_OTHER)
        std::abort();
    if (status == 0 && type == CURVE_TYPE_OTHER && vk::nurbs::LastErrorCode() != 0)
        std::abort();
    if (status == 0 && c.valid && std::isfinite(tol)) {
        if (type == CURVE_TYPE_LINE) {
            vkfuzz::CheckFinitePoint(A);
            vkfuzz::CheckFinitePoint(B);
        } else if (type == CURVE_TYPE_ARC) {
            vkfuzz::CheckFinitePoint(A);
            vkfuzz::CheckFinitePoint(B);
            vkfuzz::CheckFinitePoint(X);
            vkfuzz::CheckFinitePoint(Y);
            vkfuzz::CheckFinite(radius);
            if (!(angle >= 0.0 && angle <= 360.0))
                std::abort();
        }
    }
}

std::vector<WeightedPointRec> Snapshot(const SurfaceRec& s) {
    std::vector<WeightedPointRec> points;
    for (int i = 0; i <= s.net->lastU; ++i) {
        for (int j = 0; j <= s.net->lastV; ++j)
            points.push_back(s.net->rows[i][j]);
    }
    return points;
}

bool SameNet(const SurfaceRec& s, const std::vector<WeightedPointRec>& points) {
    size_t k = 0;
    for (int i = 0; i <= s.net->lastU; ++i) {
        for (int j = 0; j <= s.net->lastV; ++j, ++k) {
            // Bitwise: NaN coordinates must stay NaN where they were.
            if (std::memcmp(&s.net->rows[i][j], &points[k], sizeof(WeightedPointRec)) != 0) {
                return false;
            }
        }
    }
    return true;
}

void Project(vkfuzz::Input& in) {
    vkfuzz::FuzzSurface s(in);
    // A readable net (the routine reads every point of one, as its record says).
    const bool readable = s.net.rows != nullptr && s.net.lastU >= 0 && s.net.lastV >= 0;
    const PointRec O = Vector(in);
    const PointRec N = Vector(in);
    const PointRec F = Vector(in);
    const int16_t type = static_cast<int16_t>(in.Int(-1, 3));
    MemStackRec stack;
    N_inurbs(&stack);
    const int target = in.Byte() % 3;
    SurfaceRec out;
    U_inisur(&out);
    if (target == 2) {
        // A set-up record of random capacity.
        const int n = in.Int(0, 10);
        const int m = in.Int(0, 10);
        if (U_getsur(&out, n, m, 1, 1, in.Int(0, 30), in.Int(0, 30), &stack) != 0)
            std::abort();
    }
    SurfaceRec* destination = target == 0 ? &s.surface : &out;
    const std::vector<WeightedPointRec> before =
        readable ? Snapshot(s.surface) : std::vector<WeightedPointRec>();
    vkfuzz::Reset();
    const int16_t status = N_surprj(&s.surface, &O, &N, &F, type, destination, &stack);
    vkfuzz::CheckStatus(status);
    // A refusal leaves an in-place net as it was; a separate output never touches the input.
    if (readable && (status == 1 || target != 0) && !SameNet(s.surface, before))
        std::abort();
    if (status == 0 &&
        (destination->net->lastU != s.net.lastU || destination->net->lastV != s.net.lastV)) {
        std::abort();
    }
    N_enurbs(&stack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    if (in.Byte() % 2 == 0) {
        Classify(in);
    } else {
        Project(in);
    }
    return 0;
}
