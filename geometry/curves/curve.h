/* vKgmCurve: the abstract parametric curve P(t), base of every curve class, with the curve
 * type codes and the default bodies built on a class's own evaluation: tangent, first and second
 * derivative, curvature, Frenet frame and reversed copy. Also a shortest-path search on weighted
 * graphs. */
#ifndef VK_GEOMETRY_CURVES_CURVE_H
#define VK_GEOMETRY_CURVES_CURVE_H

#include <string>
#include <utility>
#include <vector>

#include "geometry/error.h"
#include "geometry/frame.h"
#include "geometry/geometry.h"
#include "geometry/interval.h"
#include "geometry/ptr_wrapper.h"
#include "math/vectors.h"
#include "math/xform.h"
#include "platform/export.h"

class vKgmLine;
class vKgmPlane;

enum vKgmCurveType_e : int {
    Curve = 0,
    Line = 1,
    Circle = 2,
    Ellipse = 3,
    Parabola = 4,
    Hyperbola = 5,
    BCurve = 6,
    CompositeCurve = 7,
};

class VK_API vKgmCurve : public vKgmGeometry {
public:
    vKgmCurve();
    vKgmCurve(const vKgmCurve& other);
    vKgmCurve& operator=(const vKgmCurve& other);

    // Clone() handed on as a geometry.
    vKPtrWrapper<vKgmGeometry*> CloneGeometry() const override;
    ComparisonType CompareTo(const vKgmGeometry* other) const override = 0;
    virtual std::string Dump() const = 0;
    ~vKgmCurve() override;

    virtual vKgmCurveType_e GetType() const;
    // True for the class's own code and for Curve.
    virtual bool IsKindOf(vKgmCurveType_e type) const;
    virtual bool IsAnalytic() const = 0;
    // When true and period is not null, the period is written through it.
    virtual bool IsPeriodic(double* period) const = 0;
    virtual bool IsClosed() const = 0;
    virtual vKgmInterval Interval() const = 0;
    virtual double GetLength(const vKgmInterval& range) const = 0;
    // The box of a tessellation of range. The adaptive tessellation is not in the library yet:
    // until it is, the default body answers the empty box.
    virtual vKBox3<double> GetBoundingBox(const vKgmInterval& range) const;
    virtual vKPtrWrapper<vKgmCurve*> Clone() const = 0;
    virtual vKPtrWrapper<vKgmCurve*> CreateTransformedCopy(const vKXform& xf) const = 0;
    virtual vKPtrWrapper<vKgmCurve*> Mirror(const vKgmPlane& plane) const = 0;
    // Reverses the sense of the curve in place; false when the class cannot.
    virtual bool Reverse() = 0;
    // A reversed clone; empty when Reverse fails on the clone.
    virtual vKPtrWrapper<vKgmCurve*> GetReversed() const;
    virtual double GetReversedParameter(double t) const = 0;
    virtual vKgmError ProjectPoint(const vKPoint3<double>& p, double& t) const = 0;
    virtual vKgmError Evaluate(double t, vKPoint3<double>& p) const = 0;
    // The unit first derivative (zero when its squared length is below 1e-16); the error of
    // Derivatives is passed on and v is then left alone.
    virtual vKgmError Tangent(double t, vKUnitVector3<double>& v) const;
    // Derivatives(t, 1, v) and Derivatives(t, 2, v).
    virtual vKgmError Derivative(double t, vKVector3<double>& v) const;
    virtual vKgmError Derivative2(double t, vKVector3<double>& v) const;
    virtual vKgmError Derivatives(double t, int order, vKVector3<double>& v) const = 0;
    // |d1 x d2| / |d1|^3; InvalidInput, k left alone, when |d1| <= 1e-8.
    virtual vKgmError Curvature(double t, double& k) const;
    // The frame at P(t) with X the principal normal, Y the binormal and so Z the unit tangent;
    // ComputationFailed, f left alone, where d1 x d2 vanishes (a straight piece, a stationary
    // point) and the normal is undefined.
    virtual vKgmError GetFrenetFrame(double t, vKgmFrame& f);
    virtual bool IsDegenerate() const;
    // Whether a tessellation of range meets line within tol, and where; for now the default
    // body answers false and leaves p alone.
    virtual bool TryIntersectLine(vKgmInterval range, const vKgmLine* line, double tol,
                                  vKPoint3<double>& p) const;
    // A polyline of the curve over range within a chord and an angle tolerance (degrees), of
    // at least count pieces; for now the default body answers NotImplemented and leaves the
    // outputs alone.
    virtual vKgmError Tessellate(const vKgmInterval& range, double chordTol, double angleTolDeg,
                                 int count, std::vector<double>& params,
                                 std::vector<vKPoint3<double>>& points) const;

    static vKgmCurveType_e ClassType();

    // The shortest path from `from` to `to` through the undirected graph of n nodes with edges
    // ((i, j), weight): Dijkstra on a dense n x n matrix. Edges with a negative weight or a node
    // outside [0, n) are skipped; of parallel edges the lightest counts. False (length -1, path
    // emptied) for n <= 0, an end outside [0, n) or no edges; false with length -1 and path
    // {to} for an unreachable target. from == to gives length 0 and path {from}.
    static bool GetShortestPath(int n, int from, int to,
                                const std::vector<std::pair<std::pair<int, int>, double>>& edges,
                                double& length, std::vector<int>& path);
};

extern template class vKPtrWrapper<vKgmCurve*>;

#endif
