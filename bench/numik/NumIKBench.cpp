// Solver cost on a humanoid of 49 joints with four position effectors (wrists and
// ankles) and two orientation effectors (head and right wrist): one iteration, one
// converged single-pose solve, serial against multi-core, and a 100-frame window on one,
// two, four and eight processors, each beside the same window on one processor in the same
// run. A solve that stops short of its tolerance is reported as a failure, not timed.

#include "numik/IKManager.h"
#include "numik/NumIKOpenCL.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"

#include "maths/Quaternion.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;

struct Scene {
    explicit Scene(int mode)
    {
        // The orientation Jacobian sets the OpenCL back end up on first use; keep that
        // one-time cost out of the timings.
        NumIKOpenCL::GetInstance();
        test::BuildHumanoid(rig);
        rig.Root()->SetTransWeight(1.0f);
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(rig.Joints());
        for (const char* name : { "LeftWrist", "RightWrist", "LeftAnkle", "RightAnkle" }) {
            positions.push_back(std::make_unique<PositionEffector>(name));
            positions.back()->SetAttachedJoint(rig.Find(name));
        }
        for (const char* name : { "Head", "RightWrist" }) {
            orientations.push_back(std::make_unique<OrientationEffector>(name));
            orientations.back()->SetAttachedJoint(rig.Find(name));
            orientations.back()->SetPriority(2);
        }
        // Targets from a posed character, so that the solve has a reachable goal.
        MatrixNxM pose(static_cast<unsigned>(manager.GetNbParameters()), 1);
        for (unsigned i = 0; i < pose.GetRows(); ++i) {
            pose[i][0] = static_cast<float>(0.25 * std::sin(0.9 * i + 0.2));
        }
        for (int i = 0; i < 6; ++i) {
            pose[i][0] = 0.0f;
        }
        manager.SetJointParameters(pose);
        manager.Refresh();
        for (auto& p : positions) {
            p->SetTargetPosition(p->GetWorldPosition());
            manager.AddEffector(p.get());
        }
        for (auto& o : orientations) {
            o->SetTargetOrientation(o->GetWorldOrientation());
            manager.AddEffector(o.get());
        }
        Rest();
        manager.SetIKMode(mode);
    }

    void Rest()
    {
        manager.SetJointParameters(MatrixNxM(static_cast<unsigned>(manager.GetNbParameters()), 1));
        manager.Refresh();
    }

    // Solves until both errors are below the tolerance or `limit` steps were taken.
    int Converge(double tolerance, int limit)
    {
        double p = 0.0;
        double o = 0.0;
        manager.GetErrors(p, o);
        int i = 0;
        for (; i < limit && (p >= tolerance || o >= tolerance); ++i) {
            manager.Solve(tolerance, false);
            manager.Refresh();
            manager.GetErrors(p, o);
        }
        return i;
    }

    // Publishes the iterations and final errors; false (and the benchmark marked as
    // failed) when the errors are not below the tolerance.
    bool Report(benchmark::State& state, int iterations, double tolerance)
    {
        double p = 0.0;
        double o = 0.0;
        manager.GetErrors(p, o);
        state.counters["iterations"] = iterations;
        state.counters["positionError"] = p;
        state.counters["orientationError"] = o;
        if (p >= tolerance || o >= tolerance) {
            state.SkipWithError("stopped at its iteration cap without converging");
            return false;
        }
        return true;
    }

    test::Rig rig;
    IKManager manager { "NumIKManager" };
    std::vector<std::unique_ptr<PositionEffector>> positions;
    std::vector<std::unique_ptr<OrientationEffector>> orientations;
};

void Iteration(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    double p = 0.0;
    double o = 0.0;
    for (auto _ : state) {
        scene.manager.Solve(1e-3, false);
        scene.manager.Refresh();
        scene.manager.GetErrors(p, o);
        benchmark::DoNotOptimize(p);
    }
    state.counters["joints"] = static_cast<double>(scene.rig.Joints().size());
    state.counters["parameters"] = scene.manager.GetNbParameters();
}

void ConvergedSolve(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Rest();
        state.ResumeTiming();
        iterations = scene.Converge(1e-3, 200);
    }
    scene.Report(state, iterations, 1e-3);
}

// What the manager node does per evaluation: its default damping of 18 and at most 25
// iterations, from the rest pose.
void NodeSolve(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    scene.manager.SetMaxDamping(18.0);
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Rest();
        state.ResumeTiming();
        iterations = scene.Converge(1e-3, 25);
    }
    scene.Report(state, iterations, 1e-3);
}

int gProcessors = 1;

int BenchProcessors()
{
    return gProcessors;
}

// A 100-frame window of the humanoid with every frame's targets those of the posed character.
void SetUpFrames(Scene& scene, int frames)
{
    std::vector<std::string> uuids;
    for (skeleton::Joint* joint : scene.rig.Joints()) {
        scene.manager.SetJointName(joint, joint->GetName());
        uuids.push_back(joint->GetName());
    }
    scene.manager.SetFrames(0, frames / 2, frames);
    scene.manager.AllocateFrameTransforms(uuids);
    scene.manager.AllocateFrameJointTransforms(uuids);
    scene.manager.ResetFrameParameters();
    scene.manager.AllocateFrameJacobiansAndTasks();
    for (auto& p : scene.positions) {
        p->GetFrameTargets().assign(frames, p->GetTargetPosition());
    }
    for (auto& o : scene.orientations) {
        o->GetFrameTargets().assign(frames, o->GetTargetOrientation());
    }
}

double ProcessSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// range(0): the mode; range(1): the processors the solver may use (0: all of them).
//
// With more than one processor, each iteration also runs the same solve on one processor,
// on a twin scene kept in step, outside the timing: speedup is the one-processor wall time
// over this one's, in the same run. Wall times only mean something on an idle machine; the
// processor times of the whole process (every thread) show what the threads cost beside.
void MultiFrameSolve(benchmark::State& state)
{
    constexpr int kFrames = 100;
    const int all = GetProcessorCount();
    const int processors = state.range(1) > 0 ? static_cast<int>(state.range(1)) : all;
    gProcessors = processors;
    const ProcessorCountSource previous = SetProcessorCountSource(&BenchProcessors);
    Scene scene(static_cast<int>(state.range(0)));
    SetUpFrames(scene, kFrames);
    std::unique_ptr<Scene> twin;
    if (processors > 1) {
        twin = std::make_unique<Scene>(static_cast<int>(state.range(0)));
        SetUpFrames(*twin, kFrames);
    }
    double wall = 0.0, cpu = 0.0, oneWall = 0.0, oneCpu = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        scene.manager.Solve(1e-3, true);
        scene.manager.Refresh();
        cpu += ProcessSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (twin) {
            state.PauseTiming();
            gProcessors = 1;
            const auto oneStart = std::chrono::steady_clock::now();
            const double oneCpuStart = ProcessSeconds();
            twin->manager.Solve(1e-3, true);
            twin->manager.Refresh();
            oneCpu += ProcessSeconds() - oneCpuStart;
            oneWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - oneStart).count();
            gProcessors = processors;
            state.ResumeTiming();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames"] = kFrames;
    state.counters["processors"] = processors;
    state.counters["wall_ms"] = 1e3 * wall / n;
    state.counters["cpu_all_threads_ms"] = 1e3 * cpu / n;
    if (twin) {
        state.counters["one_processor_wall_ms"] = 1e3 * oneWall / n;
        state.counters["one_processor_cpu_ms"] = 1e3 * oneCpu / n;
        state.counters["speedup"] = oneWall / wall;
    }
    SetProcessorCountSource(previous);
}

// One step of the 100-frame window with a manual reference pose (a bent pose the targets do not ask for), every
// frame from the rest pose: each frame's step also tries the reference gains. The worker count is range(0); a
// step's pose does not depend on it, only its speed does. Each iteration is one step from the same start, so that
// its cost can be counted by instructions as well as timed.
void MultiFrameStepWithReferencePose(benchmark::State& state)
{
    constexpr int kFrames = 100;
    gProcessors = static_cast<int>(state.range(0));
    const ProcessorCountSource previous = SetProcessorCountSource(&BenchProcessors);
    Scene scene(1);
    SetUpFrames(scene, kFrames);
    std::vector<maths::Quaternion> reference;
    for (std::size_t k = 0; k < scene.rig.Joints().size(); ++k) {
        const double angle = 0.2 * std::cos(0.7 * static_cast<double>(k));
        reference.push_back(maths::Quaternion(Real3(1.0, 0.0, 0.0), angle));
    }
    scene.manager.SetRefPoseMode(1);
    scene.manager.SetRefPose(reference);
    for (auto _ : state) {
        state.PauseTiming();
        scene.manager.ResetFrameParameters();
        scene.Rest();
        state.ResumeTiming();
        scene.manager.Solve(1e-3, true);
        scene.manager.Refresh();
    }
    state.counters["frames"] = kFrames;
    state.counters["processors"] = gProcessors;
    SetProcessorCountSource(previous);
}

BENCHMARK(Iteration)->Arg(0)->Arg(1)->ArgName("multiCore")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ConvergedSolve)->Arg(0)->Arg(1)->ArgName("multiCore")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NodeSolve)->Arg(0)->Arg(1)->ArgName("multiCore")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MultiFrameSolve)
    ->Args({ 0, 0 })
    ->Args({ 1, 1 })
    ->Args({ 1, 2 })
    ->Args({ 1, 4 })
    ->Args({ 1, 8 })
    ->ArgNames({ "multiCore", "processors" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

BENCHMARK(MultiFrameStepWithReferencePose)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->ArgName("processors")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace velk::numik
