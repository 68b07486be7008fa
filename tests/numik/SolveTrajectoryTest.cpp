// Fingerprints of whole solve trajectories: the exact bits of every joint parameter and
// error after every step, for each solve path, on the calling thread and on the workers.
// The speed work in the solver's inner loops must not move a single bit of them.

#include "numik/IKManager.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"

#include "maths/Quaternion.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;

// Fixes the processor count that caps the threads of a section, so the split does not depend on
// the machine.
int FourProcessors()
{
    return 4;
}

// FNV-1a over the bytes of every value added.
class Fingerprint {
public:
    // Each byte is XORed in before the multiply, and the 64-bit product wraps, so byte order
    // counts as well as content. Calls leave no boundary: two blocks added in turn hash like the
    // same blocks joined.
    void Add(const void* bytes, std::size_t count)
    {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            m_Hash = (m_Hash ^ p[i]) * 1099511628211ull;
        }
    }
    // Reads rows times columns floats straight from the matrix storage. Bits count, not values:
    // 0.0 and -0.0 compare equal but hash differently.
    void Add(const MatrixNxM& m) { Add(m.GetData(), sizeof(float) * m.GetRows() * static_cast<unsigned>(m.GetCols())); }
    void Add(double value) { Add(&value, sizeof value); }
    std::uint64_t Get() const { return m_Hash; }

private:
    std::uint64_t m_Hash = 1469598103934665603ull;
};

// A character, its effectors and targets taken from a posed copy of itself.
struct Character {
    enum Kind { Arm, Humanoid };

    // Attaches the effectors, bends the character into a pose, takes their world positions and
    // orientations as targets, then returns the parameters to zero. One pose therefore meets all
    // the targets, and the solver starts some way off.
    Character(Kind kind, int mode)
    {
        if (kind == Arm) {
            test::BuildArm(rig);
            std::vector<skeleton::Joint*> joints = rig.Joints();
            joints.pop_back();
            manager.SetTopologicalRoot(rig.Root());
            manager.AddJoints(joints);
            AddPosition("Hand", 1);
            AddOrientation("Hand", 1);
        } else {
            test::BuildHumanoid(rig);
            rig.Root()->SetTransWeight(1.0f);
            manager.SetTopologicalRoot(rig.Root());
            manager.AddJoints(rig.Joints());
            for (const char* name : { "LeftWrist", "RightWrist", "LeftAnkle", "RightAnkle" }) {
                AddPosition(name, 1);
            }
            // Larger priority numbers go into earlier layers. The two orientations fill the first
            // layer with six rows and the four positions the second with twelve; RightWrist has an
            // effector in each.
            AddOrientation("Head", 2);
            AddOrientation("RightWrist", 2);
        }
        MatrixNxM pose(static_cast<unsigned>(manager.GetNbParameters()), 1);
        for (unsigned i = 0; i < pose.GetRows(); ++i) {
            // Keeps the parameters within 0.6 of zero yet unlike their neighbours: about 0.23 for
            // i = 0 and 0.52 for i = 1.
            pose[i][0] = static_cast<float>(0.6 * std::sin(1.7 * i + 0.4));
        }
        if (kind == Humanoid) {
            for (int i = 0; i < 6; ++i) {
                pose[i][0] = 0.0f;
            }
        }
        manager.SetJointParameters(pose);
        manager.Refresh();
        for (auto& p : positions) {
            p->SetTargetPosition(p->GetWorldPosition());
        }
        for (auto& o : orientations) {
            o->SetTargetOrientation(o->GetWorldOrientation());
        }
        manager.SetJointParameters(MatrixNxM(pose.GetRows(), 1));
        manager.Refresh();
        manager.SetIKMode(mode);
        manager.SetMaxDamping(18.0);
    }

    void AddPosition(const char* joint, int priority)
    {
        // The vector owns the effector and the manager gets a raw pointer. It stays valid when the
        // vector grows, since growth moves the unique_ptr and not the object.
        positions.push_back(std::make_unique<PositionEffector>(joint));
        positions.back()->SetAttachedJoint(rig.Find(joint));
        positions.back()->SetPriority(priority);
        manager.AddEffector(positions.back().get());
    }

    void AddOrientation(const char* joint, int priority)
    {
        orientations.push_back(std::make_unique<OrientationEffector>(joint));
        orientations.back()->SetAttachedJoint(rig.Find(joint));
        orientations.back()->SetPriority(priority);
        manager.AddEffector(orientations.back().get());
    }

    // The manager node's loop body, `steps` times, fingerprinting what each step leaves.
    std::uint64_t Trace(int steps, double tolerance)
    {
        Fingerprint print;
        double p = 0.0;
        double o = 0.0;
        // The values read here are overwritten before anything is hashed. The call matters because
        // the first step can then reuse the Jacobians built for the errors, as later steps can
        // after the GetErrors inside the loop.
        manager.GetErrors(p, o);
        for (int i = 0; i < steps; ++i) {
            manager.Solve(tolerance, false);
            manager.Refresh();
            manager.GetErrors(p, o);
            print.Add(manager.GetJointParameters());
            print.Add(p);
            print.Add(o);
        }
        return print.Get();
    }

    // Destruction runs from the last member up: the effectors go first, then the manager that
    // points to them, then the rig whose joints both use.
    test::Rig rig;
    IKManager manager { "NumIKManager" };
    std::vector<std::unique_ptr<PositionEffector>> positions;
    std::vector<std::unique_ptr<OrientationEffector>> orientations;
};

struct Case {
    const char* name;
    Character::Kind kind;
    int mode;
    bool reference;
    int steps;
    double tolerance;
    std::uint64_t expected;
};

class TrajectoryTest : public testing::TestWithParam<Case> { };

// Sends every parallel section of a scope to the worker threads, however small.
class AllSectionsThreaded {
public:
    // A threshold of zero leaves no section too small for the workers. The setter returns the old
    // value, which the destructor puts back; the setting is shared by all managers while the scope
    // lives.
    AllSectionsThreaded()
        : m_Previous(IKManager::SetParallelWorkThreshold(0.0))
    {
    }
    ~AllSectionsThreaded() { IKManager::SetParallelWorkThreshold(m_Previous); }

private:
    double m_Previous;
};

std::uint64_t RunCase(const Case& k)
{
    std::uint64_t actual = 0;
    {
        Character c(k.kind, k.mode);
        if (k.reference) {
            std::vector<maths::Quaternion> rest;
            // One rotation about z per managed joint, by 0, 0.05 or 0.1 in turn: joint 4 gives 4 %
            // 3 = 1 and so 0.05.
            for (std::size_t j = 0; j < c.manager.GetJoints().size(); ++j) {
                rest.push_back(maths::Quaternion(Real3(0, 0, 1), 0.05 * static_cast<double>(j % 3)));
            }
            c.manager.SetRefPoseMode(1);
            c.manager.SetRefPose(rest);
            c.manager.SetSecondRefPose();
        }
        actual = c.Trace(k.steps, k.tolerance);
    }
    return actual;
}

TEST_P(TrajectoryTest, EveryStepKeepsItsBits)
{
    const Case& k = GetParam();
    const ProcessorCountSource previous = SetProcessorCountSource(&FourProcessors);
    const std::uint64_t inline_ = RunCase(k);
    std::uint64_t threaded = 0;
    {
        AllSectionsThreaded scope;
        threaded = RunCase(k);
    }
    SetProcessorCountSource(previous);
    // Both runs are held against the stored hash and not just against each other, so a change that
    // shifts them alike still fails.
    EXPECT_EQ(inline_, k.expected) << k.name << " 0x" << std::hex << inline_;
    EXPECT_EQ(threaded, k.expected) << k.name << " on worker threads 0x" << std::hex << threaded;
}

// Serial and multi-core rows come in pairs with one hash, so the table also demands that the two
// modes agree bit for bit. A hash covers the whole run, so a new step count needs a new hash.
const Case kCases[] = {
    { "ArmSerial", Character::Arm, 0, false, 12, 1e-3, 0x8fbea5646f013eddull },
    { "ArmMultiCore", Character::Arm, 1, false, 12, 1e-3, 0x8fbea5646f013eddull },
    { "HumanoidSerial", Character::Humanoid, 0, false, 6, 1e-3, 0xa00930076d04d362ull },
    { "HumanoidMultiCore", Character::Humanoid, 1, false, 6, 1e-3, 0xa00930076d04d362ull },
    { "HumanoidSerialReference", Character::Humanoid, 0, true, 4, 1e-2, 0xb68a313cd5ac9a3full },
    { "HumanoidMultiCoreReference", Character::Humanoid, 1, true, 4, 1e-2, 0xb68a313cd5ac9a3full },
};

INSTANTIATE_TEST_SUITE_P(
    Paths, TrajectoryTest, testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

// A window of frames whose poses differ by a turn of the spine, with frame targets that
// move with the frame.
std::uint64_t MultiFrameTrace(int mode, int frames, int solves)
{
    Character c(Character::Humanoid, mode);
    std::vector<std::string> uuids;
    for (skeleton::Joint* joint : c.rig.Joints()) {
        // The uuid strings tie the parts together: the joint names, the two allocations and the
        // keys of the pose maps have to spell them alike.
        c.manager.SetJointName(joint, "uuid-" + joint->GetName());
        uuids.push_back("uuid-" + joint->GetName());
    }
    // For six frames this is (0, 3, 6). The last argument is the frame count that the vector given
    // to SetFramePoses has to match.
    c.manager.SetFrames(0, frames / 2, frames);
    c.manager.AllocateFrameTransforms(uuids);
    c.manager.AllocateFrameJointTransforms(uuids);
    c.manager.ResetFrameParameters();
    c.manager.AllocateFrameJacobiansAndTasks();
    std::vector<IKManager::FramePose> poses(frames);
    for (int f = 0; f < frames; ++f) {
        for (skeleton::Joint* joint : c.rig.Joints()) {
            const double angle = joint->GetName() == "Spine" ? 0.1 * f : 0.0;
            poses[f]["uuid-" + joint->GetName()] = maths::Quaternion(Real3(0, 1, 0), angle).ToMatrix4x4();
        }
        for (auto& p : c.positions) {
            // Targets are appended in frame order, so entry f belongs to frame f. Each is the
            // unshifted target raised by 0.02 * f, 0.1 in frame 5, and not a running sum.
            p->GetFrameTargets().push_back(p->GetTargetPosition() + Real3(0.0, 0.02 * f, 0.0));
        }
        for (auto& o : c.orientations) {
            o->GetFrameTargets().push_back(o->GetTargetOrientation());
        }
    }
    c.manager.SetFramePoses(poses);
    Fingerprint print;
    for (int i = 0; i < solves; ++i) {
        c.manager.Solve(1e-3, true);
        c.manager.Refresh();
        print.Add(c.manager.GetJointParameters());
        for (int f = 0; f < frames; ++f) {
            print.Add(c.manager.GetFrameParameters(f));
            double p = 0.0;
            double o = 0.0;
            c.manager.GetFrameErrors(f, p, o);
            print.Add(p);
            print.Add(o);
        }
    }
    return print.Get();
}

// Unlike in the single-frame table, serial and multi-core have different hashes here. What must
// agree is multi-core with and without the sections forced onto worker threads.
TEST(TrajectoryTest, MultiFrameStepsKeepTheirBits)
{
    const ProcessorCountSource previous = SetProcessorCountSource(&FourProcessors);
    const std::uint64_t serial = MultiFrameTrace(0, 6, 3);
    const std::uint64_t multiCore = MultiFrameTrace(1, 6, 3);
    std::uint64_t threaded = 0;
    {
        AllSectionsThreaded scope;
        threaded = MultiFrameTrace(1, 6, 3);
    }
    SetProcessorCountSource(previous);
    EXPECT_EQ(serial, 0x546239fb37fd58b8ull) << "0x" << std::hex << serial;
    EXPECT_EQ(multiCore, 0xecb7ad8ffdcd6cf4ull) << "0x" << std::hex << multiCore;
    EXPECT_EQ(threaded, 0xecb7ad8ffdcd6cf4ull) << "0x" << std::hex << threaded;
}

// Work is given in multiples of the threshold, so the rows do not depend on its default value.
// With no tasks the answer is still one thread, not zero.
TEST(ParallelSplitTest, ThreadsFollowTheWork)
{
    const ProcessorCountSource previous = SetProcessorCountSource(&FourProcessors);
    const double threshold = IKManager::GetParallelWorkThreshold();
    struct Split {
        int tasks;
        double work;
        int threads;
    };
    const Split splits[] = {
        { 10, 0.1 * threshold, 1 }, // all of it less than one thread's share
        { 10, 0.25 * threshold, 2 },
        { 10, threshold, 4 }, // capped by the processors
        { 3, 10.0 * threshold, 3 }, // capped by the tasks
        { 1, 10.0 * threshold, 1 },
        { 0, threshold, 1 },
    };
    for (const Split& k : splits) {
        EXPECT_EQ(IKManager::ParallelThreads(k.tasks, k.work), k.threads) << k.tasks << " x " << k.work;
    }
    SetProcessorCountSource(previous);
}

// The step after GetErrors reuses its Jacobians only while the pose is the one they were
// built at; a pose or target changed in between gives the step a fresh manager takes.
TEST(JacobianReuseTest, ChangesAfterGetErrorsReachTheStep)
{
    struct Change {
        const char* name;
        bool movePose;
        bool moveTarget;
    };
    const Change changes[] = { { "nothing", false, false }, { "pose", true, false }, { "target", false, true } };
    for (const Change& k : changes) {
        for (int mode : { 0, 1 }) {
            Character reused(Character::Humanoid, mode);
            Character fresh(Character::Humanoid, mode);
            double p = 0.0;
            double o = 0.0;
            // This call is the one difference between the two characters; the changes below are
            // made to both. With no change at all, the comparison checks the reuse itself.
            reused.manager.GetErrors(p, o);
            for (Character* c : { &reused, &fresh }) {
                if (k.movePose) {
                    MatrixNxM q = c->manager.GetJointParameters();
                    q[10][0] += 0.2f;
                    c->manager.SetJointParameters(q);
                    c->manager.Refresh();
                }
                if (k.moveTarget) {
                    c->positions[0]->SetTargetPosition(c->positions[0]->GetTargetPosition() + Real3(0.0, 0.1, 0.0));
                }
            }
            const MatrixNxM a = reused.manager.SolvePose(1e-3);
            const MatrixNxM b = fresh.manager.SolvePose(1e-3);
            // Has to hold before memcmp, which reads this many floats from both results.
            ASSERT_EQ(a.GetRows(), b.GetRows());
            EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), sizeof(float) * a.GetRows()), 0)
                << k.name << " mode " << mode;
        }
    }
}

} // namespace
} // namespace velk::numik
