// The function objects and the Newton-bisection root finder.
#include "math/root_finder.h"

#include <algorithm>
#include <cmath>

namespace {

// 2^-52: the band around 0 within which a value at an end is not taken as a sign.
constexpr double kSignBand = 2.220446049250313e-16;
// 2^-104, its square: a product of the end values up to this counts as a sign change.
constexpr double kBracketBand = 4.930380657631324e-32;

}  // namespace

vKMathFunction::vKMathFunction() = default;
vKMathFunction::vKMathFunction(const vKMathFunction&) = default;
vKMathFunction& vKMathFunction::operator=(const vKMathFunction&) {
    return *this;
}
vKMathFunction::~vKMathFunction() = default;

vKMathFunctionWithDerivative::vKMathFunctionWithDerivative() = default;
vKMathFunctionWithDerivative::vKMathFunctionWithDerivative(const vKMathFunctionWithDerivative&) =
    default;
vKMathFunctionWithDerivative& vKMathFunctionWithDerivative::operator=(
    const vKMathFunctionWithDerivative&) {
    return *this;
}
vKMathFunctionWithDerivative::~vKMathFunctionWithDerivative() = default;

vKBisectionNewton::vKBisectionNewton(double tolerance_)
    : success(false),
      status(NotBracketed),
      tolerance(tolerance_),
      root(0.0),
      step(0.0),
      value(0.0),
      derivative(0.0) {}

vKBisectionNewton::vKBisectionNewton(const vKBisectionNewton&) = default;
vKBisectionNewton& vKBisectionNewton::operator=(const vKBisectionNewton&) = default;
vKBisectionNewton::~vKBisectionNewton() = default;

void vKBisectionNewton::Reset() {
    root = step = value = derivative = 0.0;
    success = false;
    status = NotBracketed;
}

bool vKBisectionNewton::IsSuccess() const {
    return success;
}
bool vKBisectionNewton::Status() const {
    return status != Converged;
}
int vKBisectionNewton::StatusCode() const {
    return status;
}
double vKBisectionNewton::Root() const {
    return root;
}
double vKBisectionNewton::Value() const {
    return value;
}
double vKBisectionNewton::Derivative() const {
    return derivative;
}

bool vKBisectionNewton::IsSolutionReached(vKMathFunctionWithDerivative&) {
    return tolerance >= std::fabs(step);
}

bool vKBisectionNewton::EvaluateAt(vKMathFunctionWithDerivative& f, double x) {
    // A NaN is neither negative nor positive, so the bracket updates would read it as a root.
    if (!f.ComputeValueAndDerivative(x, value, derivative) || std::isnan(value) ||
        std::isnan(derivative)) {
        status = EvaluationFailed;
        success = false;
        return false;
    }
    return true;
}

void vKBisectionNewton::Perform(vKMathFunctionWithDerivative& f, double a, double b, int maxIter) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    if (lo * hi < 0.0) {
        Search(f, lo, 0.0, maxIter);
        if (!success) {
            Search(f, 0.0, hi, maxIter);
        }
        return;
    }
    Search(f, lo, hi, maxIter);
}

void vKBisectionNewton::Search(vKMathFunctionWithDerivative& f, double lo, double hi, int maxIter) {
    Reset();
    if (!EvaluateAt(f, lo)) {
        return;
    }
    const double fl = value;
    if (!EvaluateAt(f, hi)) {
        return;
    }
    const double fh = value;
    if (fl * fh > kBracketBand) {
        status = NotBracketed;
        return;
    }
    // xl is the end taken as negative, xh the one taken as positive. An end value within the
    // band around 0 is no sign of its own: the other end decides.
    double xl = hi;
    double xh = lo;
    if (fl < -kSignBand || fh > fl) {
        xl = lo;
        xh = hi;
    }
    root = (lo + hi) / 2.0;
    step = std::fabs(hi - lo);
    double previousStep = step;
    if (!EvaluateAt(f, root)) {
        return;
    }
    if (maxIter < 1) {
        status = MaxIterationsReached;
        return;
    }
    const auto converge = [this] {
        status = Converged;
        success = true;
    };
    for (int iteration = 1;; ++iteration) {
        const double x = root;
        const double fx = value;
        const double d = derivative;
        // Bisect when the Newton point is not strictly inside the bracket or the Newton step
        // would exceed half the step before last; this also catches every zero derivative.
        if (((x - xh) * d - fx) * ((x - xl) * d - fx) >= 0.0 ||
            std::fabs(2.0 * fx) > std::fabs(previousStep * d)) {
            previousStep = step;
            step = (xh - xl) / 2.0;
            root = xl + step;
            if (tolerance > std::fabs(step)) {
                converge();
                return;
            }
        } else {
            previousStep = step;
            step = fx / d;
            root = x - step;
            if (root == x) {
                converge();
                return;
            }
        }
        if (IsSolutionReached(f)) {
            converge();
            return;
        }
        if (!EvaluateAt(f, root)) {
            return;
        }
        if (value < 0.0) {
            xl = root;
        } else if (value > 0.0) {
            xh = root;
        } else {
            converge();
            return;
        }
        if (iteration >= maxIter) {
            status = MaxIterationsReached;
            return;
        }
    }
}
