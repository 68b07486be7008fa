// The bone pass's records for 200 joints (goal with the drawing: under 2 ms of CPU) and the curve view's key
// positions for three curves of 1,000 keys.
#include "renderer/BoneRecords.h"
#include "renderer/CurveViewMapping.h"
#include "renderer/RendererState.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace velk::renderer;
using velk::maths::Matrix4x4;
using velk::maths::Matrix4x4Gen;
using velk::maths::Real3;

// A chain of joints winding through the view of a 90° camera at the origin looking down −Z.
std::vector<BoneJoint> WindingChain(int count)
{
    std::vector<BoneJoint> joints(static_cast<std::size_t>(count));
    Real3 previous(0.0, 0.0, -5.0);
    for (int i = 0; i < count; ++i) {
        const double a = 0.15 * i;
        const Real3 at(2.0 * std::cos(a), 0.02 * i - 2.0, -5.0 - std::sin(a));
        BoneJoint& j = joints[static_cast<std::size_t>(i)];
        j.world.SetTranslation(at);
        j.parentMatrix.SetTranslation(previous);
        j.hasParent = i > 0;
        j.parentObject = i > 0;
        j.selected = i % 7 == 0;
        j.influenced = i % 3 == 0;
        j.parentInfluenced = i % 3 == 1;
        j.meshCode = i == 0 ? 4 : 0;
        previous = at;
    }
    return joints;
}

void BoneRecords200Joints(benchmark::State& state)
{
    WritePalette();
    BoneView view;
    view.viewProjection = Matrix4x4Gen(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2, 0);
    view.width = view.right = 1280.0;
    view.height = view.bottom = 720.0;
    view.fieldOfView = 90.0;
    view.windowWidth = 1280;
    const std::vector<BoneJoint> joints = WindingChain(200);
    BoneRecordBuilder::Settings settings;
    settings.brush = 1;
    settings.selectedCount = 29;
    const BoneRecordBuilder builder(gPalette, settings, view);
    std::vector<BoneRecord> records;
    std::vector<PaletteColour> colours;
    std::vector<BoneIcon> icons;
    for (auto _ : state) {
        records.clear();
        icons.clear();
        builder.Build(joints, records, colours);
        for (const BoneRecord& record : records)
            icons.push_back({ nullptr, &record.matrix, record.kind == BoneRecord::kClipSpaceBone ? 5 : 0, &record });
        BoneRecordBuilder::SortBackToFront(icons, view.eye);
        benchmark::DoNotOptimize(icons.data());
    }
    state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BoneRecords200Joints)->Unit(benchmark::kMicrosecond);

} // namespace
