// Compatibility on hostile sets: empty and null arrays, null and repeated members, curves and
// surfaces of any degree, size and knot vector (broken ones included), intervals and tolerances
// of any value, directions in and out of range. Every call returns 0 or 1 with an error code on
// 1; a set that comes back made compatible has members whose sizes agree with each other.
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_records.h"
#include "nurbs/core/memory.h"
#include "nurbs/tools/compatibility.h"

namespace {

double Tolerance(vkfuzz::Input& in) {
    const int mode = in.Byte() % 4;
    if (mode == 0)
        return in.Real(-1.0, 10.0);
    if (mode == 1)
        return 1e-8;
    return in.Finite(0.0, 0.1);
}

bool ShapeAgrees(const CurveRec& c) {
    return c.degree >= 0 && c.knots->last == c.polygon->last + c.degree + 1;
}

// Members of a successful curve call share degree and sizes.
void CheckCurves(CurveRec* const* curves, int last) {
    for (int i = 0; i <= last; ++i) {
        const CurveRec& c = *curves[i];
        if (!ShapeAgrees(c) || c.degree != curves[0]->degree ||
            c.polygon->last != curves[0]->polygon->last)
            std::abort();
    }
}

bool ShapeAgrees(const SurfaceRec& s) {
    return s.knotsU->last == s.net->lastU + s.degreeU + 1 &&
           s.knotsV->last == s.net->lastV + s.degreeV + 1;
}

// Members of a successful surface call share the degrees, and the sizes of the merged
// directions.
void CheckSurfaces(SurfaceRec* const* surfaces, int last, int dir) {
    for (int i = 0; i <= last; ++i) {
        const SurfaceRec& s = *surfaces[i];
        const SurfaceRec& first = *surfaces[0];
        if (!ShapeAgrees(s) || s.degreeU != first.degreeU || s.degreeV != first.degreeV)
            std::abort();
        if (dir != 2 && s.net->lastU != first.net->lastU)
            std::abort();
        if (dir != 1 && s.net->lastV != first.net->lastV)
            std::abort();
    }
}

// Bytes that the shared decoders read as a record of moderate degree and size whose last
// indices agree, followed by bytes of the input for its knots and points (sometimes broken), so
// that the main paths are reached as often as the refusals.
void AppendInt(std::vector<uint8_t>* bytes, int value, int lo) {
    bytes->push_back(0);
    bytes->push_back(static_cast<uint8_t>(value - lo));
}

// A share of the input, then bytes that select no broken record (past its end the decoders
// would read zeros, which do), so that the input lasts for the rest of the call.
void AppendTail(vkfuzz::Input& in, std::vector<uint8_t>* bytes) {
    for (int k = 0; k < 2000; ++k) {
        bytes->push_back(k < 300 && !in.Empty() ? in.Byte() : static_cast<uint8_t>(1 + k % 63));
    }
}

std::vector<uint8_t> CurveBytes(vkfuzz::Input& in) {
    std::vector<uint8_t> bytes;
    const int p = in.Int(0, 5);
    AppendInt(&bytes, p, -1);
    AppendInt(&bytes, p + in.Int(0, 8), -1);
    bytes.push_back(1);  // sizes that agree
    AppendInt(&bytes, in.Int(0, 3), 0);
    AppendTail(in, &bytes);
    return bytes;
}

std::vector<uint8_t> SurfaceBytes(vkfuzz::Input& in) {
    std::vector<uint8_t> bytes;
    const int p = in.Int(0, 4);
    const int q = in.Int(0, 4);
    AppendInt(&bytes, p, -1);
    AppendInt(&bytes, q, -1);
    AppendInt(&bytes, p + in.Int(0, 4), -1);
    AppendInt(&bytes, q + in.Int(0, 4), -1);
    bytes.push_back(1);
    bytes.push_back(1);
    AppendInt(&bytes, in.Int(0, 3), 0);
    AppendTail(in, &bytes);
    return bytes;
}

// A curve or surface of the shared decoders, well formed or hostile.
template <class Record>
std::unique_ptr<Record> Decode(vkfuzz::Input& in, bool wellFormed,
                               std::vector<uint8_t> (*bytesOf)(vkfuzz::Input&)) {
    if (!wellFormed)
        return std::make_unique<Record>(in);
    const std::vector<uint8_t> bytes = bytesOf(in);
    vkfuzz::Input formed(bytes.data(), bytes.size());
    return std::make_unique<Record>(formed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    const int which = in.Byte() % 5;
    MemStackRec stack;
    N_inurbs(&stack);
    if (which <= 2) {
        std::vector<std::unique_ptr<vkfuzz::FuzzCurve>> owned;
        std::vector<CurveRec*> curves;
        const int count = in.Int(0, 4);
        for (int i = 0; i < count; ++i) {
            const int mode = in.Byte() % 16;
            if (mode == 15) {
                curves.push_back(nullptr);
            } else if (mode == 14 && !curves.empty()) {
                curves.push_back(curves[static_cast<size_t>(in.Int(0, count)) % curves.size()]);
            } else {
                owned.push_back(Decode<vkfuzz::FuzzCurve>(in, mode < 10, CurveBytes));
                curves.push_back(&owned.back()->curve);
            }
        }
        // The last index names the set, one more or one fewer now and then.
        int last = count - 1;
        if (in.Byte() % 16 == 1)
            last = in.Int(-2, count - 1);
        CurveRec** array = in.Byte() % 32 == 1 || curves.empty() ? nullptr : curves.data();
        const double tol = Tolerance(in);
        vkfuzz::Reset();
        if (which == 2 && curves.size() >= 2) {
            // Coincidence answers 0 or 1, whatever the curves.
            const int coincide = U_arecuc(curves[0], curves[1], tol, &stack);
            if (coincide != 0 && coincide != 1)
                std::abort();
        } else {
            const int16_t status = which == 0   ? N_toocco1(array, last, tol, &stack)
                                   : which == 1 ? N_toocct(array, last, tol, &stack)
                                                : N_toocco(array, last, &stack);
            vkfuzz::CheckStatus(status);
            if (status == 0 && array != nullptr)
                CheckCurves(array, last);
        }
    } else if (which == 3) {
        const bool wellFormed = in.Byte() % 2 == 0;
        const auto curve = Decode<vkfuzz::FuzzCurve>(in, wellFormed, CurveBytes);
        const auto surface = Decode<vkfuzz::FuzzSurface>(in, wellFormed, SurfaceBytes);
        CurveRec* c = &curve->curve;
        SurfaceRec* sf = &surface->surface;
        const int16_t dir = static_cast<int16_t>(in.Int(-1, 4));
        double a = in.Real(-3.0, 3.0);
        double b = in.Real(-3.0, 6.0);
        if (in.Byte() % 2 == 0 && c->knots->last >= 0) {
            // The curve's own interval.
            a = c->knots->knots[0];
            b = c->knots->knots[c->knots->last];
        }
        if (in.Byte() % 32 == 1)
            c = nullptr;
        vkfuzz::Reset();
        const int16_t status = N_toocsc(c, sf, dir, a, b, &stack);
        vkfuzz::CheckStatus(status);
        if (status == 0) {
            const SurfaceRec& s = *sf;
            const bool alongU = dir == 1;
            const int sizes = alongU ? s.net->lastU : s.net->lastV;
            if (!ShapeAgrees(*c) || !ShapeAgrees(s) ||
                c->degree != (alongU ? s.degreeU : s.degreeV) || c->polygon->last != sizes)
                std::abort();
        }
    } else {
        std::vector<std::unique_ptr<vkfuzz::FuzzSurface>> owned;
        std::vector<SurfaceRec*> surfaces;
        const int count = in.Int(0, 3);
        for (int i = 0; i < count; ++i) {
            const int mode = in.Byte() % 16;
            if (mode == 15) {
                surfaces.push_back(nullptr);
            } else if (mode == 14 && !surfaces.empty()) {
                surfaces.push_back(surfaces.back());
            } else {
                owned.push_back(Decode<vkfuzz::FuzzSurface>(in, mode < 10, SurfaceBytes));
                surfaces.push_back(&owned.back()->surface);
            }
        }
        int last = count - 1;
        if (in.Byte() % 16 == 1)
            last = in.Int(-2, count - 1);
        SurfaceRec** array = in.Byte() % 32 == 1 || surfaces.empty() ? nullptr : surfaces.data();
        const int16_t dir = static_cast<int16_t>(in.Int(-1, 4));
        vkfuzz::Reset();
        const bool both = in.Byte() % 4 == 0;
        const int16_t status = both ? N_toosco(array, last, &stack)
                                    : N_tooMakeSrfsCompatible(array, last, dir, &stack);
        vkfuzz::CheckStatus(status);
        if (status == 0)
            CheckSurfaces(array, last, both ? 3 : dir);
    }
    N_enurbs(&stack);
    return 0;
}
