// Main-road work of the math value types: matrix products and inverses, transforms applied to
// points, the 3x3 singular value decomposition, the Jacobi eigen-solver and the root finder.
#include <benchmark/benchmark.h>

#include <cmath>

#include "math/matrix3.h"
#include "math/matrix4.h"
#include "math/root_finder.h"
#include "math/xform.h"

namespace {

void BM_Matrix3Product(benchmark::State& state) {
    const vKMatrix3 a(2, -1, 0.5, 3, 4, -2, 1, 0, 6);
    vKMatrix3 b = vKMatrix3::s_GetRotationMatrix(0.3, vKVector3<double>(1, 2, 3));
    for (auto _ : state) {
        // The result feeds the next product, so the compiler cannot move the work out of the loop.
        // The largest eigenvalue of a is about 6.25; without the division by 7 the entries would
        // grow by that factor per step and overflow after some 400 iterations.
        b = a * b;
        b /= 7.0;
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix3Product);

void BM_Matrix4Inverse(benchmark::State& state) {
    // The determinant is 164, so the inverse exists.
    const vKMatrix4 a(2, -1, 0.5, 1, 3, 4, -2, 0, 1, 0, 6, -3, 0.5, 2, 1, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.GetInversed());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4Inverse);

void BM_XformPoints(benchmark::State& state) {
    vKXform x = vKXform::RotateAboutAxis(0.8, vKUnitVector3<double>(1, -2, 2));
    x.SetScaling(2.5);
    x.SetTranslation(vKVector3<double>(1, -3, 0.5));
    vKPoint3<double> p(0.1, 0.2, 0.3);
    for (auto _ : state) {
        p = x * p;
        // Undoes the scaling of the transform, 2.5 * 0.4 = 1. As p is fed back, it would otherwise
        // grow 2.5 times per iteration until it overflowed.
        p = p * 0.4;
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XformPoints);

void BM_SingularValueDecomposition(benchmark::State& state) {
    const vKMatrix3 a(2, -1, 0.5, 3, 4, -2, 1, 0, 6);
    // The three factors are reused as outputs, so their construction is not timed.
    vKMatrix3 L, S, R;
    for (auto _ : state) {
        a.SingularValueDecomposition(L, S, R);
        benchmark::DoNotOptimize(S);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingularValueDecomposition);

void BM_JacobiEigenv(benchmark::State& state) {
    // Jacobi's method needs a symmetric matrix, and this one is: keep entries (i, j) and (j, i)
    // equal when changing it.
    const vKMatrix4 a(4, 1, -2, 2, 1, 2, 0, 1, -2, 0, 3, -2, 2, 1, -2, -1);
    double d[4];
    double v[4][4];
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.JacobiEigenv(d, v));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JacobiEigenv);

class Cosine : public vKMathFunctionWithDerivative {
public:
    bool ComputeValue(double x, double& f) override {
        f = std::cos(x);
        return true;
    }
    bool ComputeDerivative(double x, double& df) override {
        df = -std::sin(x);
        return true;
    }
    bool ComputeValueAndDerivative(double x, double& f, double& df) override {
        f = std::cos(x);
        df = -std::sin(x);
        return true;
    }
};

void BM_RootFinder(benchmark::State& state) {
    Cosine f;
    vKBisectionNewton finder(1e-12);
    for (auto _ : state) {
        // The interval must bracket a sign change for bisection: cos 1 is about 0.54 and cos 2
        // about -0.42, with the root at pi / 2, about 1.5708.
        finder.Perform(f, 1.0, 2.0, 50);
        benchmark::DoNotOptimize(finder.Root());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RootFinder);

}  // namespace

// This source has its own main, so it is built as a program apart from the other benches that
// define one.
BENCHMARK_MAIN();
