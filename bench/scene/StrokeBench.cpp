/*
 * Times two steps on the same synthetic stroke: preparing it, and querying high curvature at
 * positions along it. The first benchmark repeats Prepare, with a zero Translate before each run
 * that stays outside the timing. The second prepares once before its loop, then times the queries
 * alone for two values of range.
 */
#include "scene/sketch/Stroke.h"

#include <benchmark/benchmark.h>

#include <cmath>

using velk::maths::Real3;
using velk::scene::Stroke;

namespace {

// A wavy pointer trace of 2000 samples, about two units apart, as a drawn stroke in pixels.
Stroke MakeDrawnStroke()
{
    Stroke stroke;
    for (int i = 0; i < 2000; ++i) {
        const double x = i * 2.0;
        stroke.AddPoint(Real3(x, 40.0 * std::sin(x * 0.01) + 3.0 * std::sin(x * 0.3), 0.0));
    }
    return stroke;
}

void StrokePrepare(benchmark::State& state)
{
    Stroke stroke = MakeDrawnStroke();
    for (auto _ : state) {
        state.PauseTiming();
        stroke.Translate(Real3(0.0, 0.0, 0.0));
        state.ResumeTiming();
        stroke.Prepare();
        benchmark::DoNotOptimize(stroke.GetCurvature().size());
    }
    state.counters["samples"] = static_cast<double>(stroke.GetCurvature().size());
}
BENCHMARK(StrokePrepare)->Unit(benchmark::kMillisecond);

void StrokeGetHighCurvature(benchmark::State& state)
{
    Stroke stroke = MakeDrawnStroke();
    stroke.Prepare();
    const double range = static_cast<double>(state.range(0));
    const double length = stroke.GetLength();
    double T = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stroke.GetHighCurvature(T, range));
        // Moves each query 97 further along the stroke, so successive calls hit different
        // positions. Past the length it wraps to 0, which keeps T within the stroke at every call.
        T += 97.0;
        if (T > length)
            T = 0.0;
    }
}
BENCHMARK(StrokeGetHighCurvature)->Arg(20)->Arg(200);

} // namespace
