#include "command/CurveEditImpl.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/Point.h"
#include "scene/Polyline.h"
#include "spline/TCBSpline.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace curveeditbench {

using namespace velk;

// A wavy stroke of about 1000 pixels on the screen: one sample per 10 pixels, 102 samples.
void BM_FitStroke1000Pixels(benchmark::State& state)
{
    scene::Polyline stroke;
    for (int i = 0; i <= 200; ++i) {
        const double x = i * 0.05;
        stroke.AddPoint(scene::Point(maths::Real3(x, 0.8 * std::sin(x), 0.3 * std::cos(1.7 * x)), scene::Color()));
    }
    command::CurveEditImpl::SetProjectedStrokePolyline(scene::Polyline());
    std::size_t keys = 0;
    for (auto _ : state) {
        command::CurveEditImpl::SetStrokePolyline(stroke);
        if (command::CurveEditImpl::FitStrokeWithSampleCount(102) != 0) {
            state.SkipWithError("the fit refused the stroke");
            break;
        }
        keys = command::CurveEditImpl::GetFittedSpline().GetControlPoints().size();
    }
    state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_FitStroke1000Pixels)->Unit(benchmark::kMillisecond);

} // namespace curveeditbench
