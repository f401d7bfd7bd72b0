// The output record of the routines that may work in place (knot insertion and refinement,
// segments, degree elevation), the shape checks of their input records, and the one combination
// of two control points (or values) that their schemes are made of. Internal to the library.
#ifndef VK_NURBS_TOOLS_RECORD_OUTPUT_INTERNAL_H
#define VK_NURBS_TOOLS_RECORD_OUTPUT_INTERNAL_H

#include <stdint.h>

#include <array>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/records.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/core/weighted_point_internal.h"

namespace vk::nurbs {

// ---- Makers, check-or-allocate and killers of each kind of record under one name.

inline int16_t MakeRecord(CurveRec* c, MemStackRec* stack, int32_t n, int16_t p, int32_t m) {
    return U_getcur(c, n, p, m, stack);
}
inline int16_t MakeRecord(CurveFuncRec* f, MemStackRec* stack, int32_t n, int16_t p, int32_t m) {
    return U_getcfn(f, n, p, m, stack);
}
inline int16_t MakeRecord(SurfaceRec* s, MemStackRec* stack, int32_t n, int32_t m, int16_t p,
                          int16_t q, int32_t r, int32_t t) {
    return U_getsur(s, n, m, p, q, r, t, stack);
}
inline int16_t CheckRecord(CurveRec* c, const char* name, MemStackRec* stack, int32_t n, int16_t p,
                           int32_t m) {
    return U_curchk(c, n, p, m, name, stack);
}
inline int16_t CheckRecord(CurveFuncRec* f, const char* name, MemStackRec* stack, int32_t n,
                           int16_t p, int32_t m) {
    return U_cfnchk(f, n, p, m, name, stack);
}
inline int16_t CheckRecord(SurfaceRec* s, const char* name, MemStackRec* stack, int32_t n,
                           int32_t m, int16_t p, int16_t q, int32_t r, int32_t t) {
    return U_surchk(s, n, m, p, q, r, t, name, stack);
}
inline void KillRecord(CurveRec* c, MemStackRec* stack) {
    U_kilcur(c, stack);
}
inline void KillRecord(CurveFuncRec* f, MemStackRec* stack) {
    U_kilcfn(f, stack);
}
inline void KillRecord(SurfaceRec* s, MemStackRec* stack) {
    U_kilsur(s, stack);
}
inline void EmptyRecord(CurveRec* c) {
    U_inicur(c);
}
inline void EmptyRecord(CurveFuncRec* f) {
    U_inicfn(f);
}
inline void EmptyRecord(SurfaceRec* s) {
    U_inisur(s);
}

// Where a result is written. A separate output is checked or allocated on the output stack and
// written directly. An output that is the input gets new storage on the input stack, kept apart
// from the record until Commit: only then are the old arrays released there and the record
// pointed at the new ones, so that a call that fails half-way leaves the caller's record as it
// was (the new storage is released again on the way out).
template <class Record>
class OutputRecord {
public:
    OutputRecord(const Record* input, Record* out, MemStackRec* inputStack,
                 MemStackRec* outputStack)
        : out_(out), inPlace_(out == input), inputStack_(inputStack), outputStack_(outputStack) {
        EmptyRecord(&scratch_);
    }
    OutputRecord(const OutputRecord&) = delete;
    OutputRecord& operator=(const OutputRecord&) = delete;
    ~OutputRecord() {
        if (inPlace_ && !committed_) {
            KillRecord(&scratch_, inputStack_);
        }
    }

    // Sizes as the record's maker takes them; name reports a separate output that is too small.
    template <class... Sizes>
    int16_t Prepare(const char* name, Sizes... sizes) {
        if (out_ == nullptr || (inPlace_ ? inputStack_ : outputStack_) == nullptr) {
            return Fail(ERR_INPUT, name);
        }
        if (inPlace_) {
            return MakeRecord(&scratch_, inputStack_, sizes...);
        }
        return CheckRecord(out_, name, outputStack_, sizes...);
    }
    Record* get() { return inPlace_ ? &scratch_ : out_; }
    bool inPlace() const { return inPlace_; }

    void Commit() {
        if (inPlace_) {
            KillRecord(out_, inputStack_);
            *out_ = scratch_;
            committed_ = true;
        }
    }

private:
    Record* out_;
    Record scratch_;
    bool inPlace_;
    bool committed_ = false;
    MemStackRec* inputStack_;
    MemStackRec* outputStack_;
};

// ---- Shapes of the inputs: arrays to read and last indices that agree (m = n + p + 1, at
// least one span), so that no scheme reads or writes past an array.

inline bool KnotArrayReadable(const KnotVectorRec* knots) {
    return knots != nullptr && knots->knots != nullptr && knots->last >= 0;
}

inline bool CurveShapeHolds(const CurveRec* curve) {
    return curve != nullptr && curve->polygon != nullptr && curve->polygon->points != nullptr &&
           KnotArrayReadable(curve->knots) && curve->degree >= 0 &&
           curve->polygon->last >= curve->degree &&
           curve->knots->last == curve->polygon->last + curve->degree + 1;
}

inline bool CurveShapeHolds(const CurveFuncRec* function) {
    return function != nullptr && function->values != nullptr &&
           function->values->values != nullptr && KnotArrayReadable(function->knots) &&
           function->degree >= 0 && function->values->last >= function->degree &&
           function->knots->last == function->values->last + function->degree + 1;
}

inline bool SurfaceShapeHolds(const SurfaceRec* surface) {
    if (surface == nullptr || surface->net == nullptr || surface->net->rows == nullptr ||
        !KnotArrayReadable(surface->knotsU) || !KnotArrayReadable(surface->knotsV)) {
        return false;
    }
    const NetRec* net = surface->net;
    const int32_t p = surface->degreeU;
    const int32_t q = surface->degreeV;
    if (p < 0 || q < 0 || net->lastU < p || net->lastV < q ||
        surface->knotsU->last != net->lastU + p + 1 ||
        surface->knotsV->last != net->lastV + q + 1) {
        return false;
    }
    for (int32_t i = 0; i <= net->lastU; ++i) {
        if (net->rows[i] == nullptr) {
            return false;
        }
    }
    return true;
}

// ---- One direction of a surface (1: u, 2: v): its knot vector and degree.

struct SurfaceDirection {
    bool alongU;
    const KnotVectorRec* knots;
    int degree;
};

// ERR_OPTION for a direction other than 1 or 2, then ERR_INPUT for a surface whose shape does
// not hold, both under name.
inline int16_t SelectDirection(const SurfaceRec* surface, int16_t dir, const char* name,
                               SurfaceDirection* direction) {
    if (dir != 1 && dir != 2) {
        return Fail(ERR_OPTION, name);
    }
    if (!SurfaceShapeHolds(surface)) {
        return Fail(ERR_INPUT, name);
    }
    const bool alongU = (dir == 1);
    *direction = SurfaceDirection{alongU, alongU ? surface->knotsU : surface->knotsV,
                                  alongU ? surface->degreeU : surface->degreeV};
    return kSuccess;
}

// Prepares the output of a surface that gains points (rows or columns), knots and degree in one
// direction; the other direction's sizes stay.
inline int16_t PrepareGrownSurface(OutputRecord<SurfaceRec>* output, const SurfaceRec* surface,
                                   bool alongU, int32_t points, int32_t knots, int32_t degree,
                                   const char* name) {
    const NetRec* net = surface->net;
    const int32_t ru = surface->knotsU->last;
    const int32_t rv = surface->knotsV->last;
    return output->Prepare(name, net->lastU + (alongU ? points : 0),
                           net->lastV + (alongU ? 0 : points),
                           static_cast<int16_t>(surface->degreeU + (alongU ? degree : 0)),
                           static_cast<int16_t>(surface->degreeV + (alongU ? 0 : degree)),
                           ru + (alongU ? knots : 0), rv + (alongU ? 0 : knots));
}

// ---- The combination a P + b Q: weighted points by the marker rules of control-point
// combinations, values as plain doubles.

inline WeightedPointRec Combine(double a, const WeightedPointRec& P, double b,
                                const WeightedPointRec& Q) {
    return CombinedPoint(a, P, b, Q);
}
inline double Combine(double a, double P, double b, double Q) {
    return a * P + b * Q;
}

// ---- Lines of control points (or values) that one scheme runs along: the polygon of a curve,
// or every column (along u) or row (along v) of a net. In(line, i) reads point i of a line of
// the input, Out(line, i) writes it in the output.

template <class T>
struct ListLines {
    const T* in;
    T* out;
    int32_t count() const { return 1; }
    const T& In(int32_t, int32_t i) const { return in[i]; }
    T& Out(int32_t, int32_t i) const { return out[i]; }
};

template <bool AlongU>
struct NetLines {
    WeightedPointRec* const* in;
    WeightedPointRec* const* out;
    int32_t lines;
    int32_t count() const { return lines; }
    const WeightedPointRec& In(int32_t line, int32_t i) const {
        return AlongU ? in[i][line] : in[line][i];
    }
    WeightedPointRec& Out(int32_t line, int32_t i) const {
        return AlongU ? out[i][line] : out[line][i];
    }
};

// ---- Work arrays of a call: in place for the usual degrees, on the call's stack record beyond.

inline double* StackArray(double*, int32_t last, MemStackRec* stack) {
    return S_getr1d(last, stack);
}
inline WeightedPointRec* StackArray(WeightedPointRec*, int32_t last, MemStackRec* stack) {
    return S_getc1d(last, stack);
}

template <class T, int N>
class WorkArray {
public:
    // Room for count elements; false with ERR_MEMORY recorded (under name when the count does
    // not fit a last index, else by the allocator).
    bool Reserve(int64_t count, MemStackRec* stack, const char* name) {
        if (count <= N) {
            data_ = local_.data();
            return true;
        }
        if (count - 1 > INT32_MAX) {
            E_seterr(ERR_MEMORY, name);
            return false;
        }
        data_ = StackArray(data_, static_cast<int32_t>(count - 1), stack);
        return data_ != nullptr;
    }
    T* data() const { return data_; }

private:
    std::array<T, N> local_;
    T* data_ = nullptr;
};

}  // namespace vk::nurbs

#endif
