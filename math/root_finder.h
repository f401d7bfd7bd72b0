/* The one-variable root finder: Newton steps with bisection fallback inside a sign-changing
 * bracket, and the abstract function objects it evaluates (vKMathFunction,
 * vKMathFunctionWithDerivative). The finder only calls ComputeValueAndDerivative. */
#ifndef VK_MATH_ROOT_FINDER_H
#define VK_MATH_ROOT_FINDER_H

#include "platform/export.h"

// A function f(x).
class VK_API vKMathFunction {
public:
    vKMathFunction();
    vKMathFunction(const vKMathFunction& other);
    // Copies nothing: the class has no data.
    vKMathFunction& operator=(const vKMathFunction& other);
    virtual ~vKMathFunction();

    // f(x) into f; false when the function cannot be evaluated at x.
    virtual bool ComputeValue(double x, double& f) = 0;
};

// A function with its first derivative.
class VK_API vKMathFunctionWithDerivative : public vKMathFunction {
public:
    vKMathFunctionWithDerivative();
    vKMathFunctionWithDerivative(const vKMathFunctionWithDerivative& other);
    vKMathFunctionWithDerivative& operator=(const vKMathFunctionWithDerivative& other);
    ~vKMathFunctionWithDerivative() override;

    bool ComputeValue(double x, double& f) override = 0;
    // f'(x) into df; false when it cannot be evaluated at x.
    virtual bool ComputeDerivative(double x, double& df) = 0;
    // Both at once; false when either cannot be evaluated at x.
    virtual bool ComputeValueAndDerivative(double x, double& f, double& df) = 0;
};

// Newton-bisection search for a root of f between two ends at which f changes sign.
class VK_API vKBisectionNewton {
public:
    // Values of the status field.
    enum StatusValue {
        Converged = 0,
        MaxIterationsReached = 1,
        EvaluationFailed = 2,  // the function object returned false, or a value that is NaN
        NotBracketed = 4       // f has the same sign at both ends
    };

    // The search stops once a step is no longer than tolerance. Fresh state: status
    // NotBracketed, success false, all estimates 0.
    explicit vKBisectionNewton(double tolerance);
    vKBisectionNewton(const vKBisectionNewton& other);
    vKBisectionNewton& operator=(const vKBisectionNewton& other);
    virtual ~vKBisectionNewton();

    // Back to the fresh state; the tolerance stays.
    void Reset();
    // Searches a root of f between a and b in at most maxIter iterations; the result is in
    // IsSuccess, StatusCode and Root. An interval that contains 0 strictly inside is searched on
    // [lo, 0] first, then on [0, hi] when that fails.
    void Perform(vKMathFunctionWithDerivative& f, double a, double b, int maxIter);
    bool IsSuccess() const;
    // True when the last search did not converge.
    bool Status() const;
    // The status field (a StatusValue).
    int StatusCode() const;
    // The last estimate, and f and f' at the last evaluated point.
    double Root() const;
    double Value() const;
    double Derivative() const;

    // The stopping test after each step: tolerance >= |step|. f is not consulted; a subclass
    // may replace the test.
    virtual bool IsSolutionReached(vKMathFunctionWithDerivative& f);

protected:
    bool success;
    int status;
    double tolerance;
    double root;
    double step;
    double value;
    double derivative;

private:
    // Evaluates at x into value and derivative; false (status EvaluationFailed) when the
    // function object fails or gives NaN.
    bool EvaluateAt(vKMathFunctionWithDerivative& f, double x);
    void Search(vKMathFunctionWithDerivative& f, double lo, double hi, int maxIter);
};

#endif
