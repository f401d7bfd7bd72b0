/* vKgmBoxUV: a rectangle of surface parameters, one vKgmInterval for u and one for v.
 *
 * The box is not normalised: an interval set with start > end stays so, and every test uses the
 * ends as stored with each interval's own tolerance. Intervals the box makes itself carry 1e-8. */
#ifndef VK_GEOMETRY_BOX_UV_H
#define VK_GEOMETRY_BOX_UV_H

#include <string>

#include "geometry/interval.h"
#include "geometry/param_uv.h"
#include "platform/export.h"

class VK_API vKgmBoxUV {
public:
    // [0, 0] x [0, 0].
    vKgmBoxUV();
    // u between a and b, v between c and d, each ordered.
    vKgmBoxUV(double a, double b, double c, double d);
    // The single parameter p.
    explicit vKgmBoxUV(const vKgmParamUV& p);
    // The box spanned by p and q.
    vKgmBoxUV(const vKgmParamUV& p, const vKgmParamUV& q);
    // Both intervals as given, tolerances included.
    vKgmBoxUV(const vKgmInterval& u, const vKgmInterval& v);
    vKgmBoxUV(const vKgmBoxUV& other);
    vKgmBoxUV& operator=(const vKgmBoxUV& other);

    const vKgmInterval& IntervalU() const;
    const vKgmInterval& IntervalV() const;
    void SetIntervalU(const vKgmInterval& u);
    void SetIntervalV(const vKgmInterval& v);

    // U or V empty (2 tolerance >= |end - start|).
    bool IsEmpty() const;
    vKgmParamUV Center() const;
    // Inside both intervals widened by their tolerances.
    bool Contains(const vKgmParamUV& p) const;
    // (U.start + a (U.end - U.start), V.start + b (V.end - V.start)); a and b not limited.
    vKgmParamUV Proportion(double a, double b) const;
    // (U.start, V.start), (U.end, V.start), (U.end, V.end), (U.start, V.end).
    void GetCorners(vKgmParamUV& c0, vKgmParamUV& c1, vKgmParamUV& c2, vKgmParamUV& c3) const;
    void GetCorners(vKgmParamUV corners[4]) const;

    // B when A is empty, A when B is empty, else both directions united.
    static vKgmBoxUV Unite(const vKgmBoxUV& a, const vKgmBoxUV& b);
    // Both directions intersected; [0, 0] x [0, 0] when an operand is empty or the operands
    // are disjoint in a direction.
    static vKgmBoxUV Intersect(const vKgmBoxUV& a, const vKgmBoxUV& b);

    // "U (start, end)" and "V (start, end)" on two lines; no final line break.
    virtual std::string Dump() const;

private:
    vKgmInterval m_u;
    vKgmInterval m_v;
};

// Both intervals equal within the sums of their tolerances.
VK_API bool operator==(const vKgmBoxUV& a, const vKgmBoxUV& b);
VK_API bool operator!=(const vKgmBoxUV& a, const vKgmBoxUV& b);

#endif
