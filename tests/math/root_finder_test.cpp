// The Newton-bisection root finder on functions with known roots, brackets and failures.
#include "math/root_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// These tests drive a root finder through small lambda-backed functions and then read back its
// status, root, value and derivative. A run hands the finder a function object, two interval ends
// and an iteration limit; the finder calls the object's combined evaluation, and the object counts
// those calls. The count lets a test check how much work was done as well as the answer. Several
// tests reuse one finder for successive runs, so they also rely on each run replacing the result
// of the one before.
constexpr double kPi = 3.14159265358979323846;

// A function object from two lambdas, counting its evaluations.
class Function : public vKMathFunctionWithDerivative {
public:
    Function(std::function<double(double)> f, std::function<double(double)> df)
        : m_f(std::move(f)), m_df(std::move(df)) {}

    // Returns true whatever number comes out, NaN included. The NaN tests depend on this: the
    // finder must look at the numbers, because the return value reports no trouble.
    bool ComputeValue(double x, double& f) override {
        f = m_f(x);
        return true;
    }
    bool ComputeDerivative(double x, double& df) override {
        df = m_df(x);
        return true;
    }
    // Only this combined call is counted, once per point, and it does not go through the two
    // single methods. A finder that switched to those would leave the count at 0 and break the
    // exact counts checked in Failures.
    bool ComputeValueAndDerivative(double x, double& f, double& df) override {
        ++calls;
        f = m_f(x);
        df = m_df(x);
        return true;
    }

    int calls = 0;

private:
    std::function<double(double)> m_f;
    std::function<double(double)> m_df;
};

// Fails from its first evaluation on.
class Failing : public vKMathFunctionWithDerivative {
public:
    // The output arguments stay unwritten on failure, so a caller must test the return value
    // before it reads them.
    bool ComputeValue(double, double&) override { return false; }
    bool ComputeDerivative(double, double&) override { return false; }
    bool ComputeValueAndDerivative(double, double&, double&) override {
        ++calls;
        return false;
    }
    int calls = 0;
};

TEST(RootFinder, KnownRoots) {
    // The default tolerance, 1e-11, is ten times the 1e-12 given to the finder, which leaves room
    // for rounding. The cubic overrides it: at a distance of 1e-4 from its triple root the value
    // is only 1e-12, so a small value says little about how near the root is.
    struct Case {
        std::function<double(double)> f, df;
        double a, b, root;
        double tolerance = 1e-11;
    } const cases[] = {
        {[](double x) { return x * x - 2; }, [](double x) { return 2 * x; }, 0, 2, std::sqrt(2.0)},
        {[](double x) { return std::cos(x); }, [](double x) { return -std::sin(x); }, 1, 2,
         kPi / 2},
        {[](double x) { return std::cos(x); }, [](double x) { return -std::sin(x); }, 2, 1,
         kPi / 2},  // ends in either order
        {[](double x) { return x - 2; }, [](double) { return 1.0; }, -1, 3, 2.0},
        {[](double x) { return std::exp(x) - 10; }, [](double x) { return std::exp(x); }, 0, 5,
         std::log(10.0)},
        // A root at an end with the other end negative: the search must close in on it.
        {[](double x) { return 1 - x; }, [](double) { return -1.0; }, 1, 2, 1.0},
        {[](double x) { return x - 1; }, [](double) { return 1.0; }, 1, 2, 1.0},
        // A zero derivative in the middle forces bisection.
        {[](double x) { return (x - 1) * (x - 1) * (x - 1); },
         [](double x) { return 3 * (x - 1) * (x - 1); }, 0, 3, 1.0, 1e-4},
    };
    for (const Case& c : cases) {
        Function f(c.f, c.df);
        vKBisectionNewton finder(1e-12);
        finder.Perform(f, c.a, c.b, 200);
        EXPECT_TRUE(finder.IsSuccess()) << c.root;
        // Status is the error flag and runs opposite to IsSuccess: false here means that the
        // search converged.
        EXPECT_FALSE(finder.Status());
        EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::Converged);
        EXPECT_NEAR(finder.Root(), c.root, c.tolerance) << c.a << " " << c.b;
    }
}

TEST(RootFinder, SplitsAnIntervalAroundZero) {
    // [-1, 3]: first [-1, 0] (no sign change), then [0, 3].
    Function f([](double x) { return x - 2; }, [](double) { return 1.0; });
    // The values are f(-1) = -3, f(0) = -2 and f(3) = 1, so only the second part shows a change of
    // sign.
    vKBisectionNewton finder(1e-12);
    finder.Perform(f, -1, 3, 50);
    EXPECT_TRUE(finder.IsSuccess());
    EXPECT_NEAR(finder.Root(), 2.0, 1e-12);
    EXPECT_NEAR(finder.Value(), 0.0, 1e-12);
    EXPECT_EQ(finder.Derivative(), 1.0);

    // x^3 on [-1, 2]: the first half has f = 0 at its end, which counts as bracketed.
    Function cube([](double x) { return x * x * x; }, [](double x) { return 3 * x * x; });
    vKBisectionNewton slow(1e-12);
    // For a cube the Newton step is x/3, so each step still leaves two thirds of the distance to
    // the root. Convergence is linear rather than quadratic, hence the large iteration limit and
    // the loose check on the root.
    slow.Perform(cube, -1, 2, 2000);
    EXPECT_TRUE(slow.IsSuccess());
    EXPECT_NEAR(slow.Root(), 0.0, 1e-4);
}

TEST(RootFinder, Failures) {
    Function noChange([](double x) { return x; }, [](double) { return 1.0; });
    vKBisectionNewton finder(1e-12);
    // f(1) = 1 and f(2) = 2 have the same sign, so the interval is refused although the function
    // has a root at 0, outside it.
    finder.Perform(noChange, 1, 2, 50);
    EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::NotBracketed);
    EXPECT_TRUE(finder.Status());
    EXPECT_FALSE(finder.IsSuccess());

    Failing failing;
    finder.Perform(failing, 1, 2, 50);
    EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::EvaluationFailed);
    // One call proves that the search gives up at the first failed evaluation instead of trying
    // the other end or the middle.
    EXPECT_EQ(failing.calls, 1);
    EXPECT_FALSE(finder.IsSuccess());

    Function line([](double x) { return x - 1.3; }, [](double) { return 1.0; });
    // With no iterations allowed, the root reported is the midpoint of [1, 2], which is 1.5
    // exactly, although a single Newton step on this line would land on 1.3. Root therefore holds
    // the last estimate even when the run fails.
    finder.Perform(line, 1, 2, 0);
    EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::MaxIterationsReached);
    EXPECT_EQ(finder.Root(), 1.5);
    EXPECT_FALSE(finder.IsSuccess());

    // Too few iterations for a slow (bisection-only) search: exactly maxIter more evaluations.
    Function kink([](double x) { return std::cbrt(x - 0.3); }, [](double) { return 0.0; });
    finder.Perform(kink, 0, 1, 5);
    EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::MaxIterationsReached);
    // The 3 are the evaluations made before iteration starts, at the two ends and the midpoint;
    // the 5 are one for each iteration allowed.
    EXPECT_EQ(kink.calls, 3 + 5);
}

TEST(RootFinder, NotANumberIsAFailedEvaluation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN inside the bracket.
    Function hole([](double x) { return x > 0.4 && x < 0.6 ? std::nan("") : x - 0.5; },
                  [](double) { return 1.0; });
    vKBisectionNewton finder(1e-12);
    // Both ends are good, -0.5 and 0.5, so the bracket is accepted; the midpoint 0.5 then falls in
    // the hole and yields NaN.
    finder.Perform(hole, 0, 1, 100);
    EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::EvaluationFailed);
    EXPECT_FALSE(finder.IsSuccess());
    // A NaN derivative.
    Function slope([](double x) { return x - 0.5; }, [](double) { return std::nan(""); });
    finder.Perform(slope, 0, 1, 100);
    EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::EvaluationFailed);
    // NaN ends.
    Function line([](double x) { return x - 0.5; }, [](double) { return 1.0; });
    finder.Perform(line, nan, 1, 100);
    EXPECT_FALSE(finder.IsSuccess());
    EXPECT_EQ(finder.StatusCode(), vKBisectionNewton::EvaluationFailed);
}

TEST(RootFinder, StateAndCopies) {
    vKBisectionNewton fresh(1e-9);
    // Before any run the error flag is already set, with NotBracketed as the code, so a caller
    // that forgets to run the search cannot take the initial root of 0 for a result.
    EXPECT_TRUE(fresh.Status());
    EXPECT_EQ(fresh.StatusCode(), vKBisectionNewton::NotBracketed);
    EXPECT_FALSE(fresh.IsSuccess());
    EXPECT_EQ(fresh.Root(), 0.0);

    Function f([](double x) { return x * x - 2; }, [](double x) { return 2 * x; });
    fresh.Perform(f, 0, 2, 50);
    ASSERT_TRUE(fresh.IsSuccess());
    vKBisectionNewton copy(fresh);
    EXPECT_TRUE(copy.IsSuccess());
    EXPECT_EQ(copy.Root(), fresh.Root());
    // The tolerance of 1.0 differs from the source's and no run has been made, so the root can
    // match only if the assignment carries the result over.
    vKBisectionNewton assigned(1.0);
    assigned = fresh;
    EXPECT_EQ(assigned.Root(), fresh.Root());
    fresh.Reset();
    EXPECT_FALSE(fresh.IsSuccess());
    EXPECT_EQ(fresh.StatusCode(), vKBisectionNewton::NotBracketed);
    EXPECT_EQ(fresh.Root(), 0.0);
    // The tolerance survives Reset: a coarse finder stops early.
    vKBisectionNewton coarse(0.1);
    coarse.Reset();
    coarse.Perform(f, 0, 2, 50);
    EXPECT_TRUE(coarse.IsSuccess());
    EXPECT_NEAR(coarse.Root(), std::sqrt(2.0), 0.1);
}

// A finder whose own stopping test asks for |f| below a bound.
class ValueStop : public vKBisectionNewton {
public:
    ValueStop() : vKBisectionNewton(0.0) {}
    bool IsSolutionReached(vKMathFunctionWithDerivative&) override {
        ++tests;
        // Reads the inherited value member, so the finder has to store the latest function value
        // before it calls this test.
        return std::fabs(value) < 1e-3;
    }
    int tests = 0;
};

TEST(RootFinder, SubclassReplacesTheStoppingTest) {
    Function f([](double x) { return x * x - 2; }, [](double x) { return 2 * x; });
    ValueStop finder;
    // The base tolerance is 0, so success comes from the override. Newton steps from the midpoint
    // 1 go to 1.5, 1.4167 and 1.41422, where the value is about 6e-6 and passes the bound of 1e-3.
    finder.Perform(f, 0, 2, 50);
    EXPECT_TRUE(finder.IsSuccess());
    EXPECT_GT(finder.tests, 0);
    EXPECT_LT(std::fabs(finder.Value()), 1e-3);

    // The single-value methods are called through the base pointer to check that they dispatch to
    // the overrides: 3 * 3 - 2 = 7 and 2 * 3 = 6.
    vKMathFunctionWithDerivative* base = &f;
    double value = 0;
    EXPECT_TRUE(base->ComputeValue(3, value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(base->ComputeDerivative(3, value));
    EXPECT_EQ(value, 6);
}

}  // namespace
