// A small curve for tests of the curve base: the helix P(t) = (r cos st, r sin st, c st), with
// s = +1 or -1 for its sense. r = 0 makes it a straight line (second derivative zero); r = c = 0
// a curve that stands still. Evaluation and derivatives answer OutOfRange outside
// [lowest, highest], and Reverse can be made to fail.
#ifndef VK_TESTS_SUPPORT_TEST_CURVES_H
#define VK_TESTS_SUPPORT_TEST_CURVES_H

#include <cmath>
#include <string>

#include "geometry/curves/curve.h"

namespace vk::test {

class TestHelix : public vKgmCurve {
public:
    TestHelix(double radius, double pitch) : m_radius(radius), m_pitch(pitch) {}

    double lowest = -1e6;
    double highest = 1e6;
    bool reversible = true;

    double Sense() const { return m_sense; }

    ComparisonType CompareTo(const vKgmGeometry* other) const override {
        if (other == this) {
            return Equal;
        }
        const TestHelix* helix = dynamic_cast<const TestHelix*>(other);
        if (helix == nullptr) {
            return NotComparable;
        }
        if (helix->m_radius != m_radius || helix->m_pitch != m_pitch) {
            return Different;
        }
        return helix->m_sense == m_sense ? Equal : Opposite;
    }
    std::string Dump() const override { return "Helix"; }
    bool IsAnalytic() const override { return true; }
    bool IsPeriodic(double*) const override { return false; }
    bool IsClosed() const override { return false; }
    vKgmInterval Interval() const override { return vKgmInterval(lowest, highest, 1e-8); }
    double GetLength(const vKgmInterval& range) const override {
        return std::sqrt(m_radius * m_radius + m_pitch * m_pitch) * std::fabs(range.Span());
    }
    vKPtrWrapper<vKgmCurve*> Clone() const override {
        return vKPtrWrapper<vKgmCurve*>(new TestHelix(*this));
    }
    vKPtrWrapper<vKgmCurve*> CreateTransformedCopy(const vKXform&) const override {
        return vKPtrWrapper<vKgmCurve*>();
    }
    vKPtrWrapper<vKgmCurve*> Mirror(const vKgmPlane&) const override {
        return vKPtrWrapper<vKgmCurve*>();
    }
    bool Reverse() override {
        if (!reversible) {
            return false;
        }
        m_sense = -m_sense;
        return true;
    }
    double GetReversedParameter(double t) const override { return -t; }
    vKgmError ProjectPoint(const vKPoint3<double>&, double&) const override {
        return NotImplemented;
    }
    vKgmError Evaluate(double t, vKPoint3<double>& p) const override {
        if (t < lowest || t > highest) {
            return OutOfRange;
        }
        const double a = m_sense * t;
        p = vKPoint3<double>(m_radius * std::cos(a), m_radius * std::sin(a), m_pitch * a);
        return Ok;
    }
    // The k-th derivative of cos(st) is s^k cos(st + k pi / 2).
    vKgmError Derivatives(double t, int order, vKVector3<double>& v) const override {
        if (order < 0) {
            return InvalidInput;
        }
        if (t < lowest || t > highest) {
            return OutOfRange;
        }
        if (order == 0) {
            vKPoint3<double> p;
            Evaluate(t, p);
            v = vKVector3<double>(p);
            return Ok;
        }
        const double a = m_sense * t + order * 1.5707963267948966;
        const double scale = order % 2 == 0 ? 1.0 : m_sense;
        v = vKVector3<double>(scale * m_radius * std::cos(a), scale * m_radius * std::sin(a),
                              order == 1 ? m_sense * m_pitch : 0.0);
        return Ok;
    }

private:
    double m_radius;
    double m_pitch;
    double m_sense = 1;
};

}  // namespace vk::test

#endif
