// The same 7-DOF arm (ball shoulder, hinge elbow, ball wrist; 0.3 and 0.25 long, a hand
// 0.1 beyond the wrist) solved by Orocos KDL's Levenberg-Marquardt solver and by ours,
// on the same 1,000 random reachable hand poses, every solve starting from the zero pose
// (the fully stretched arm). A solve counts as solved only when it ends within its
// case's accuracy; times and iterations are those of the solved ones, and the failures
// are counted, never timed.

#include "numik/IKManager.h"
#include "numik/NumIKOpenCL.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"

#include "maths/Matrix3x3.h"

#include <benchmark/benchmark.h>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;

constexpr int kTargets = 1000;
constexpr double kShoulderToElbow = 0.3;
constexpr double kElbowToWrist = 0.25;
constexpr double kWristToHand = 0.1;

KDL::Chain KdlArm()
{
    using KDL::Frame;
    using KDL::Joint;
    using KDL::Segment;
    using KDL::Vector;
    KDL::Chain chain;
    chain.addSegment(Segment(Joint(Joint::RotZ)));
    chain.addSegment(Segment(Joint(Joint::RotY)));
    chain.addSegment(Segment(Joint(Joint::RotX), Frame(Vector(kShoulderToElbow, 0.0, 0.0))));
    chain.addSegment(Segment(Joint(Joint::RotZ), Frame(Vector(kElbowToWrist, 0.0, 0.0))));
    chain.addSegment(Segment(Joint(Joint::RotZ)));
    chain.addSegment(Segment(Joint(Joint::RotY)));
    chain.addSegment(Segment(Joint(Joint::RotX), Frame(Vector(kWristToHand, 0.0, 0.0))));
    return chain;
}

// Hand poses of random joint angles, the same for every case of the run.
const std::vector<KDL::Frame>& Targets()
{
    static const std::vector<KDL::Frame> targets = [] {
        const KDL::Chain chain = KdlArm();
        KDL::ChainFkSolverPos_recursive fk(chain);
        std::mt19937 random(15);
        std::uniform_real_distribution<double> angle(-1.5, 1.5);
        std::vector<KDL::Frame> frames;
        KDL::JntArray q(chain.getNrOfJoints());
        for (int i = 0; i < kTargets; ++i) {
            for (unsigned j = 0; j < q.rows(); ++j) {
                q(j) = angle(random);
            }
            KDL::Frame frame;
            fk.JntToCart(q, frame);
            frames.push_back(frame);
        }
        return frames;
    }();
    return targets;
}

struct Outcome {
    bool solved = false;
    double seconds = 0.0;
    // Processor time of the solving thread: on a machine shared with other work it
    // shows what the solve costs where the wall clock shows what it waited for.
    double cpuSeconds = 0.0;
    int iterations = 0;
};

// Median of the solved solves' times, in seconds; 0 when none was solved.
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size() / 2;
    return values.size() % 2 == 1 ? values[m] : 0.5 * (values[m - 1] + values[m]);
}

struct Summary {
    int solved = 0;
    double medianMs = 0.0;
    double cpuMedianMs = 0.0;
};

// KDL's figures of this run, for the ratios of the cases after it.
Summary gKdl;

Summary Report(benchmark::State& state, const std::vector<Outcome>& outcomes)
{
    std::vector<double> times;
    std::vector<double> cpuTimes;
    double total = 0.0;
    long iterations = 0;
    for (const Outcome& o : outcomes) {
        if (o.solved) {
            times.push_back(o.seconds);
            cpuTimes.push_back(o.cpuSeconds);
            total += o.seconds;
            iterations += o.iterations;
        }
    }
    Summary summary;
    summary.solved = static_cast<int>(times.size());
    summary.medianMs = 1e3 * Median(times);
    summary.cpuMedianMs = 1e3 * Median(cpuTimes);
    state.counters["targets"] = static_cast<double>(outcomes.size());
    state.counters["solved"] = summary.solved;
    state.counters["failed"] = static_cast<double>(outcomes.size() - times.size());
    if (times.empty()) {
        state.SkipWithError("no target was solved");
        return summary;
    }
    state.counters["meanMs"] = 1e3 * total / static_cast<double>(times.size());
    state.counters["medianMs"] = summary.medianMs;
    state.counters["cpuMedianMs"] = summary.cpuMedianMs;
    state.counters["iterations"] = static_cast<double>(iterations) / static_cast<double>(times.size());
    state.counters["usPerIteration"] = iterations > 0 ? 1e6 * total / static_cast<double>(iterations) : 0.0;
    if (gKdl.medianMs > 0.0) {
        state.counters["medianVsKdl"] = summary.medianMs / gKdl.medianMs;
        state.counters["cpuMedianVsKdl"] = summary.cpuMedianMs / gKdl.cpuMedianMs;
    }
    return summary;
}

double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs `work`, recording its wall-clock and processor time into `outcome`.
template <typename F> void Time(Outcome& outcome, F&& work)
{
    const double cpu = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.cpuSeconds = ThreadCpuSeconds() - cpu;
}

// Accuracy a KDL solve must reach to count: 1 mm and 1 mrad, checked on its result.
constexpr double kKdlPosition = 1e-3;
constexpr double kKdlOrientation = 1e-3;

void Kdl(benchmark::State& state)
{
    const KDL::Chain chain = KdlArm();
    KDL::ChainFkSolverPos_recursive fk(chain);
    // Rotation weighted like translation, so that both solvers chase the same error.
    Eigen::Matrix<double, 6, 1> weights;
    weights << 1.0, 1.0, 1.0, 1.0, 1.0, 1.0;
    KDL::ChainIkSolverPos_LMA solver(chain, weights);
    std::vector<Outcome> outcomes;
    for (auto _ : state) {
        outcomes.clear();
        for (const KDL::Frame& target : Targets()) {
            KDL::JntArray start(chain.getNrOfJoints());
            KDL::JntArray result(chain.getNrOfJoints());
            Outcome o;
            int status = 0;
            Time(o, [&] { status = solver.CartToJnt(start, target, result); });
            o.iterations = solver.lastNrOfIter;
            KDL::Frame reached;
            fk.JntToCart(result, reached);
            const double position = (reached.p - target.p).Norm();
            KDL::Vector axis;
            const double orientation = (reached.M.Inverse() * target.M).GetRotAngle(axis);
            o.solved = status >= 0 && position <= kKdlPosition && orientation <= kKdlOrientation;
            outcomes.push_back(o);
        }
    }
    gKdl = Report(state, outcomes);
}

// Our arm with a position and an orientation effector on the hand.
struct Arm {
    explicit Arm(int mode)
    {
        NumIKOpenCL::GetInstance();
        test::BuildArm(rig);
        std::vector<skeleton::Joint*> joints = rig.Joints();
        joints.pop_back();
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(joints);
        position.SetAttachedJoint(rig.Find("Hand"));
        orientation.SetAttachedJoint(rig.Find("Hand"));
        manager.AddEffector(&position);
        manager.AddEffector(&orientation);
        manager.SetIKMode(mode);
        manager.SetMaxDamping(18.0);
    }

    void Aim(const KDL::Frame& target)
    {
        manager.SetJointParameters(MatrixNxM(static_cast<unsigned>(manager.GetNbParameters()), 1));
        manager.Refresh();
        position.SetTargetPosition(Real3(target.p.x(), target.p.y(), target.p.z()));
        // Our matrices act on row vectors: the rows are the hand's axes, KDL's columns.
        const KDL::Rotation& r = target.M;
        orientation.SetTargetOrientation(
            maths::Matrix3x3(r(0, 0), r(1, 0), r(2, 0), r(0, 1), r(1, 1), r(2, 1), r(0, 2), r(1, 2), r(2, 2)));
    }

    test::Rig rig;
    IKManager manager { "NumIKManager" };
    PositionEffector position { "HandPosition" };
    OrientationEffector orientation { "HandOrientation" };
};

// How our loop runs and what it must reach to count as solved.
struct Rule {
    double position; // tolerance given to the solver, and the accuracy that counts
    double orientation;
    int maxSteps;
};

// The manager node's loop: steps until one is negligible, at most `maxSteps`. Returns the steps taken.
int RunLoop(IKManager& manager, const Rule& rule, double& p, double& o)
{
    const int steps = manager.SolveSteps(rule.maxSteps, rule.position);
    manager.GetErrors(p, o);
    return steps;
}

void Ours(benchmark::State& state, int mode, Rule rule)
{
    Arm arm(mode);
    std::vector<Outcome> outcomes;
    for (auto _ : state) {
        outcomes.clear();
        for (const KDL::Frame& target : Targets()) {
            arm.Aim(target);
            Outcome outcome;
            double p = 0.0;
            double o = 0.0;
            Time(outcome, [&] { outcome.iterations = RunLoop(arm.manager, rule, p, o); });
            outcome.solved = p <= rule.position && o <= rule.orientation;
            outcomes.push_back(outcome);
        }
    }
    state.counters["processors"] = GetProcessorCount();
    Report(state, outcomes);
}

// The node's defaults: damping 18, 25 steps, a position tolerance of 1 mm (0.01 degrees
// seen from 5.7 m) and its fixed orientation bound of 0.01 rad.
const Rule kNodeDefaults { 1e-3, 1e-2, 25 };
// Run on to KDL's accuracy.
const Rule kTight { kKdlPosition, kKdlOrientation, 100 };

BENCHMARK(Kdl)->Name("ArmIK/KdlLma")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(Ours, DefaultMultiCore, 1, kNodeDefaults)
    ->Name("ArmIK/Quenvar/NodeDefaults/MultiCore")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Ours, DefaultSerial, 0, kNodeDefaults)
    ->Name("ArmIK/Quenvar/NodeDefaults/Serial")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Ours, TightMultiCore, 1, kTight)
    ->Name("ArmIK/Quenvar/To1mm1mrad/MultiCore")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Ours, TightSerial, 0, kTight)
    ->Name("ArmIK/Quenvar/To1mm1mrad/Serial")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
} // namespace velk::numik
