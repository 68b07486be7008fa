// Per-call cost of the value-type operations every evaluation of the scene repeats.
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <benchmark/benchmark.h>

namespace {

using velk::maths::Matrix4x4;
using velk::maths::Quaternion;
using velk::maths::Real3;

void QuaternionProduct(benchmark::State& state)
{
    Quaternion a = Real3(0.3, -0.4, 1.2).ToQuaternion();
    const Quaternion b = Real3(-0.1, 0.2, 0.05).ToQuaternion();
    for (auto _ : state) {
        // Makes the compiler assume that a may have changed, so it can't compute the product once
        // and lift it out of the loop. This is why a isn't const.
        benchmark::DoNotOptimize(a);
        Quaternion c = a * b;
        benchmark::DoNotOptimize(c);
    }
}

void QuaternionSlerp(benchmark::State& state)
{
    Quaternion a = Real3(0.3, -0.4, 1.2).ToQuaternion();
    const Quaternion b = Real3(-0.1, 0.2, 0.05).ToQuaternion();
    double t = 0.35;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        // The blend factor gets the same treatment as a; as a known constant, 0.35 could be folded
        // into the call.
        benchmark::DoNotOptimize(t);
        Quaternion c = Quaternion::Slerp(a, b, t);
        benchmark::DoNotOptimize(c);
    }
}

void Matrix4x4AffineProduct(benchmark::State& state)
{
    // Both operands are built before the loop, so the timing holds the product and not the
    // conversions to quaternions.
    Matrix4x4 a(Real3(1, 2, 3), Real3(0.3, -0.4, 1.2).ToQuaternion(), Real3(1, 2, 1));
    const Matrix4x4 b(Real3(-1, 0, 4), Real3(-0.1, 0.2, 0.05).ToQuaternion(), Real3(1, 1, 1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        Matrix4x4 c = a * b;
        benchmark::DoNotOptimize(c);
    }
}

} // namespace

BENCHMARK(QuaternionProduct);
BENCHMARK(QuaternionSlerp);
BENCHMARK(Matrix4x4AffineProduct);
