// Sampling 10,000 frames of a curve of each kind, the way curve drawing and trajectories read them.

#include "spline/DoubleControlPoint.h"
#include "spline/DoubleSpline.h"
#include "spline/ExpMapControlPoint.h"
#include "spline/ExpMapSpline.h"
#include "spline/IntControlPoint.h"
#include "spline/IntSpline.h"
#include "spline/QuatControlPoint.h"
#include "spline/QuatSpline.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace velk;

constexpr int kFrames = 10000;

// Keys spread evenly over the sampled frames, values wandering smoothly.
template <class Curve, class Key, class MakeValue>
void BuildCurve(Curve& curve, std::vector<std::unique_ptr<Key>>& keys, int count, MakeValue makeValue)
{
    for (int i = 0; i < count; ++i) {
        auto key = std::make_unique<Key>();
        // Key times run from 0 to 9999 inclusive, so no sampled frame lies outside the keys: with
        // 12 keys they are 909 frames apart, with 2000 about 5. The count must be at least 2,
        // since a single key would divide zero by zero.
        key->SetTime(static_cast<double>(kFrames - 1) * i / (count - 1));
        key->SetValue(makeValue(i));
        // The curve gets a bare pointer while the vector owns the key. Growing the vector moves
        // only the unique_ptr, so the key's address holds as long as the caller keeps the vector.
        curve.AddControlPoint(key.get());
        keys.push_back(std::move(key));
    }
}

maths::Real3 Wander(int i)
{
    // Depends on the index alone, so every run samples the same curve; key 0 is (0, 1, 0).
    return maths::Real3(std::sin(0.7 * i), std::cos(0.3 * i), 0.5 * std::sin(1.1 * i));
}

template <class Curve> void SampleFrames(benchmark::State& state, const Curve& curve)
{
    // Callers build the curve before this loop, which keeps key insertion out of the measured
    // time.
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            auto value = curve.Evaluate(static_cast<double>(frame));
            // Without this the compiler could drop an evaluation whose result is unused.
            benchmark::DoNotOptimize(value);
        }
    }
    // One iteration counts as 10,000 items, so the reported rate is in frames, comparable between
    // curve kinds.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_SampleTCBSpline(benchmark::State& state)
{
    spline::TCBSpline curve;
    std::vector<std::unique_ptr<spline::TCBControlPoint>> keys;
    BuildCurve(curve, keys, static_cast<int>(state.range(0)), Wander);
    SampleFrames(state, curve);
}

void BM_SampleQuatSpline(benchmark::State& state)
{
    spline::QuatSpline curve;
    std::vector<std::unique_ptr<spline::QuatControlPoint>> keys;
    BuildCurve(curve, keys, static_cast<int>(state.range(0)), [](int i) { return Wander(i).ToQuaternion(); });
    SampleFrames(state, curve);
}

void BM_SampleExpMapSpline(benchmark::State& state)
{
    spline::ExpMapSpline curve;
    std::vector<std::unique_ptr<spline::ExpMapControlPoint>> keys;
    BuildCurve(curve, keys, static_cast<int>(state.range(0)), [](int i) { return maths::QuatExpMap(Wander(i)); });
    SampleFrames(state, curve);
}

void BM_SampleDoubleSpline(benchmark::State& state)
{
    spline::DoubleSpline curve;
    std::vector<std::unique_ptr<spline::DoubleControlPoint>> keys;
    BuildCurve(curve, keys, static_cast<int>(state.range(0)), [](int i) { return std::sin(0.7 * i); });
    // Runs once, after the last key is added and before the timed loop, so its cost is not part of
    // the figure.
    curve.Update();
    SampleFrames(state, curve);
}

void BM_SampleIntSpline(benchmark::State& state)
{
    spline::IntSpline curve;
    std::vector<std::unique_ptr<spline::IntControlPoint>> keys;
    // Repeats 0 to 6, dropping back to 0 at every seventh key.
    BuildCurve(curve, keys, static_cast<int>(state.range(0)), [](int i) { return i % 7; });
    SampleFrames(state, curve);
}

// A handful of keys, as on an animated attribute, and a stroke-sized curve.
BENCHMARK(BM_SampleTCBSpline)->Arg(12)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleQuatSpline)->Arg(12)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleExpMapSpline)->Arg(12)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleDoubleSpline)->Arg(12)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleIntSpline)->Arg(12)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
