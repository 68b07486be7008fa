#include "scenegraph/SGNumIKManager.h"

#include "maths/Matrix4x4.h"
#include "numik/IKManager.h"
#include "numik/NumIKOpenCL.h"
#include "numik/ProcessorCount.h"
#include "scenegraph/CurveEditProvider.h"
#include "scenegraph/DefaultTime.h"
#include "scenegraph/LongOperation.h"
#include "scenegraph/SGNumIKEffector.h"
#include "scenegraph/SceneGraphFixture.h"
#include "scenegraph/SolveProgress.h"
#include "support/FatalRecorder.h"
#include "support/SmallCharacter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velk::scenegraph::pfiktest {

using velk::test::SmallCharacter;

// The character of the scene-graph tests with its wrist driven over a five-frame window (playback 0 to 4) on
// the OpenCL context, which PoCL provides on the CPU.
class SGNumIKManagerPFIKTest : public test::SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        m_Fatal = std::make_unique<velk::test::FatalRecorder>();
        setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
        numik::NumIKOpenCL::Release();
        m_Character = std::make_unique<SmallCharacter>();
        auto* time = new test::TimeStub(4.0);
        m_Graph->RegisterNode(time);
        const std::string timeUuid = time->GetUuid();
        SetDefaultTimeProvider([timeUuid]() { return timeUuid; });
    }
    void TearDown() override
    {
        m_Character.reset();
        SetCurveEditProvider(CurveEditProvider());
        SetSolveProgress(SolveProgress());
        SetDefaultTimeProvider(nullptr);
        numik::NumIKOpenCL::Release();
        unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
        m_Fatal.reset();
        SceneGraphTest::TearDown();
    }

    SGNumIKManager* Manager() { return m_Character->Manager(); }

    SGNumIKEffector* AttachWristEffector()
    {
        SGNumIKEffector* drag = m_Character->AttachEffector("LeftWrist");
        SmallCharacter::Set(drag, "PinningMode", scene::PinningMode::T);
        m_Character->MarkUpInfluencedByEffector("LeftWrist", 5);
        return drag;
    }

    // Targets that move the wrist a little further every frame.
    std::vector<std::map<std::string, maths::Real3>> Targets(const std::string& effector, int frames)
    {
        const maths::Real3 start = m_Character->WorldTransform("LeftWrist").GetTranslation();
        std::vector<std::map<std::string, maths::Real3>> targets;
        for (int j = 0; j < frames; ++j) {
            targets.push_back({ { effector, start + maths::Real3(0.0, 0.03 * j, 0.02 * j) } });
        }
        return targets;
    }

    void Install(const std::vector<std::map<std::string, maths::Real3>>& targets, int poseCount)
    {
        CurveEditProvider provider;
        provider.effectorTargets = [targets] { return targets; };
        provider.referencePoses = [poseCount] {
            return std::vector<std::map<std::string, maths::Matrix4x4>>(static_cast<std::size_t>(poseCount));
        };
        provider.isPartialEdit = [this] { return m_Partial; };
        provider.setPartialEdit = [this](bool partial) {
            m_Partial = partial;
            ++m_PartialWrites;
        };
        SetCurveEditProvider(provider);
    }

    // The wrist driven over the window from a fresh character, as a multi-frame solve that reports its progress
    // and lets events run leaves the joints; `duringReport` runs at each report, inside the solve's pump.
    std::vector<maths::QuatExpMap> SolveWindow(
        scene::RefPoseMode refPoseMode, const std::function<void()>& duringReport = nullptr)
    {
        m_Character = std::make_unique<SmallCharacter>();
        SGNumIKEffector* drag = AttachWristEffector();
        // Every frame's target away from the wrist, the current frame's too, so that the joints move.
        auto targets = Targets(drag->GetUuid(), 6);
        targets.erase(targets.begin());
        Install(targets, 5);
        m_Effector = drag;
        SmallCharacter::Set(Manager(), "RefPoseMode", refPoseMode);
        // The reference is the skeleton's rest, which the targets pull the arm away from.
        SmallCharacter::Set(Manager(), "RefPose",
            std::vector<maths::Quaternion>(Manager()->GetControlledJoints().size(), maths::Quaternion()));
        SolveProgress progress;
        progress.letsEventsRun = [] { return true; };
        progress.report = [&duringReport](double, const std::string&) {
            LongOperation* solve = SceneGraph::GetInstance()->OpenOperations().InnermostOfThisThread();
            if (solve != nullptr && duringReport) {
                const LongOperation::Pump pump(*solve);
                duringReport();
            }
        };
        SetSolveProgress(progress);
        SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
        m_Character->Solve();
        EXPECT_GT(Manager()->GetIterationCount(), 0);
        SetSolveProgress(SolveProgress());
        std::vector<maths::QuatExpMap> rotations;
        for (SGJoint* joint : Manager()->GetControlledJoints()) {
            rotations.push_back(SmallCharacter::Get<maths::QuatExpMap>(joint, "LocalRotation"));
        }
        return rotations;
    }

    static void ExpectSameRotations(
        const std::vector<maths::QuatExpMap>& expected, const std::vector<maths::QuatExpMap>& actual)
    {
        ASSERT_EQ(expected.size(), actual.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const maths::Real3 a = expected[k].GetExpMap();
            const maths::Real3 b = actual[k].GetExpMap();
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z)
                << "joint " << k << ": " << a.x << " " << a.y << " " << a.z << " against " << b.x << " " << b.y << " "
                << b.z;
        }
    }

    std::unique_ptr<SmallCharacter> m_Character;
    SGNumIKEffector* m_Effector = nullptr;
    std::unique_ptr<velk::test::FatalRecorder> m_Fatal;
    bool m_Partial = true;
    int m_PartialWrites = 0;
};

TEST_F(SGNumIKManagerPFIKTest, EveryFrameOfTheWindowReachesItsTarget)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    SGNumIKEffector* drag = AttachWristEffector();
    const std::string wrist = m_Character->Joint("LeftWrist")->GetUuid();
    const auto targets = Targets(drag->GetUuid(), 5);
    Install(targets, 5);
    SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
    m_Character->Solve();

    numik::IKManager* solver = Manager()->GetIKManager();
    ASSERT_EQ(solver->GetFrameCount(), 5);
    EXPECT_GT(Manager()->GetIterationCount(), 0);
    const auto& world = solver->GetFrameWorldTransforms();
    ASSERT_EQ(world.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        const auto found = world[static_cast<std::size_t>(j)].find(wrist);
        ASSERT_NE(found, world[static_cast<std::size_t>(j)].end()) << j;
        EXPECT_LT(
            (found->second.GetTranslation() - targets[static_cast<std::size_t>(j)].at(drag->GetUuid())).Length(), 0.01)
            << "frame " << j;
    }
    EXPECT_EQ(solver->GetFrameLocalTransforms().size(), 5u);
    // Outside a curve edit the editor's partial flag is off for the solve and comes back afterwards.
    EXPECT_EQ(m_PartialWrites, 2);
    EXPECT_TRUE(m_Partial);
    EXPECT_EQ(m_Fatal->Count(), 0);
}

// The solve says how many frames it has solved before its first pass and after every pass, on the thread that
// runs it, and that it has finished once, after the last report; a solve that runs no pass says nothing.
TEST_F(SGNumIKManagerPFIKTest, ProgressCountsTheSolvedFramesPassByPass)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    SGNumIKEffector* drag = AttachWristEffector();
    Install(Targets(drag->GetUuid(), 5), 5);
    struct Report {
        double percent;
        std::string text;
        bool solverThread;
    };
    std::vector<Report> reports;
    std::vector<std::size_t> finishedAfter;
    const std::thread::id solverThread = std::this_thread::get_id();
    SolveProgress progress;
    progress.report = [&](double percent, const std::string& text) {
        reports.push_back({ percent, text, std::this_thread::get_id() == solverThread });
    };
    progress.finished = [&] { finishedAfter.push_back(reports.size()); };
    SetSolveProgress(progress);
    SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
    m_Character->Solve();

    const int passes = Manager()->GetIterationCount();
    ASSERT_GT(passes, 0);
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(passes) + 1);
    EXPECT_EQ(reports.front().text, "Multi-frame IK: 0 of 5 frames solved");
    EXPECT_EQ(reports.front().percent, 0.0);
    EXPECT_EQ(reports.back().text, "Multi-frame IK: 5 of 5 frames solved");
    EXPECT_EQ(reports.back().percent, 100.0);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].solverThread) << i;
        if (i > 0) {
            EXPECT_GE(reports[i].percent, reports[i - 1].percent) << i;
        }
    }
    EXPECT_EQ(finishedAfter, std::vector<std::size_t> { reports.size() });

    reports.clear();
    finishedAfter.clear();
    Manager()->BeginCurveEditMode();
    m_Character->Solve();
    Manager()->EndCurveEditMode();
    EXPECT_EQ(Manager()->GetIterationCount(), 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(finishedAfter.empty());
}

TEST_F(SGNumIKManagerPFIKTest, CurveEditModeLeavesThePartialFlagAndASecondSolveOfTheSameErrorRestsFree)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    SGNumIKEffector* drag = AttachWristEffector();
    Install(Targets(drag->GetUuid(), 5), 5);
    SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
    m_Character->Solve();
    Manager()->BeginCurveEditMode();
    m_PartialWrites = 0;
    m_Character->Solve();
    Manager()->EndCurveEditMode();
    EXPECT_EQ(m_PartialWrites, 0);
    // Solved already: the summed error is where the last solve left it, so no iteration runs.
    EXPECT_EQ(Manager()->GetIterationCount(), 0);
}

TEST_F(SGNumIKManagerPFIKTest, StartingPosesOfTheWrongCountSkipTheSolveWithAWarning)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    SGNumIKEffector* drag = AttachWristEffector();
    Install(Targets(drag->GetUuid(), 5), 3);
    SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
    m_Character->Solve();
    EXPECT_EQ(m_Fatal->Count(), 0);
    EXPECT_EQ(Manager()->GetIterationCount(), 0);
    EXPECT_NE(LogText().find("one starting pose per frame"), std::string::npos);
    EXPECT_TRUE(m_Partial);
}

// A map without the effector's uuid keeps its current target for that frame.
TEST_F(SGNumIKManagerPFIKTest, FramesWithoutATargetKeepTheCurrentOne)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    SGNumIKEffector* drag = AttachWristEffector();
    auto targets = Targets(drag->GetUuid(), 5);
    targets[2].clear();
    targets.pop_back();
    Install(targets, 5);
    SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
    m_Character->Solve();
    const auto& frameTargets = drag->GetEffectors().first->GetFrameTargets();
    ASSERT_EQ(frameTargets.size(), 5u);
    const maths::Real3 current = drag->GetEffectors().first->GetTargetPosition();
    EXPECT_LT((frameTargets[1] - targets[1].at(drag->GetUuid())).Length(), 1e-9);
    EXPECT_LT((frameTargets[2] - current).Length(), 1e-9);
    EXPECT_LT((frameTargets[4] - current).Length(), 1e-9);
}

// A frame the solve counts as converged keeps its pose through the window's later passes while the frames still short
// of their targets go on: one frame still moving no longer makes every pass solve the whole window again.
TEST_F(SGNumIKManagerPFIKTest, AConvergedFrameIsNotSteppedAgain)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    SGNumIKEffector* drag = AttachWristEffector();
    // Every frame's target away from the wrist, each further than the one before, the last ones out of the arm's
    // reach: a frame that has reached its own would still take a small step at each pass, and the frames settle
    // after different numbers of passes.
    auto targets = Targets(drag->GetUuid(), 6);
    targets.erase(targets.begin());
    const maths::Real3 wrist = m_Character->WorldTransform("LeftWrist").GetTranslation();
    for (std::size_t j = 0; j < targets.size(); ++j) {
        for (auto& [effector, target] : targets[j]) {
            target = wrist + (target - wrist) * static_cast<double>(j + 1);
        }
    }
    Install(targets, 5);
    SmallCharacter::Set(Manager(), "NumIKMaxIters", 200);
    // Each frame's parameters at every report: before the first pass, then after each.
    std::vector<std::vector<maths::MatrixNxM>> reports;
    SolveProgress progress;
    progress.report = [&](double, const std::string&) {
        numik::IKManager* solver = Manager()->GetIKManager();
        std::vector<maths::MatrixNxM> frames;
        for (int f = 0; f < solver->GetFrameCount(); ++f) {
            frames.push_back(solver->GetFrameParameters(f));
        }
        reports.push_back(frames);
    };
    SetSolveProgress(progress);
    SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
    m_Character->Solve();
    ASSERT_GT(reports.size(), 3u);
    const auto moved = [&reports](std::size_t pass, std::size_t frame) {
        const maths::MatrixNxM& a = reports[pass - 1][frame];
        const maths::MatrixNxM& b = reports[pass][frame];
        return a.GetRows() != b.GetRows()
            || std::memcmp(a.GetData(), b.GetData(), a.GetRows() * static_cast<unsigned>(a.GetCols()) * sizeof(float))
            != 0;
    };
    bool settledBeside = false;
    for (std::size_t frame = 0; frame < reports.front().size(); ++frame) {
        bool stopped = false;
        for (std::size_t pass = 1; pass < reports.size(); ++pass) {
            if (!moved(pass, frame)) {
                stopped = true;
                for (std::size_t other = 0; other < reports.front().size(); ++other) {
                    settledBeside = settledBeside || moved(pass, other);
                }
            } else {
                EXPECT_FALSE(stopped) << "frame " << frame << " moved again at pass " << pass;
            }
        }
    }
    // Some frame stayed as it was at a pass where another still moved.
    EXPECT_TRUE(settledBeside);
}

// The reference gains a frame's step tries are a fixed series: the machine's processor count changes no pose.
TEST_F(SGNumIKManagerPFIKTest, TheWindowsPoseIsTheSameWhateverTheProcessorCount)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    static int sCount = 1;
    const numik::ProcessorCountSource previous = numik::SetProcessorCountSource([] { return sCount; });
    std::vector<maths::QuatExpMap> first;
    for (const int count : { 1, 2, 8, 16 }) {
        SCOPED_TRACE("processors: " + std::to_string(count));
        sCount = count;
        const std::vector<maths::QuatExpMap> solved = SolveWindow(scene::RefPoseMode::Manual);
        if (first.empty()) {
            first = solved;
        } else {
            ExpectSameRotations(first, solved);
        }
    }
    numik::SetProcessorCountSource(previous);
}

// What a query asks while the solve lets events run (the manager's own state, a joint, the effector) is answered
// from what the scene holds, and the solve goes on and writes its pose back as if nobody had asked.
TEST_F(SGNumIKManagerPFIKTest, AQueryWhileTheSolveLetsEventsRunLeavesItsOutcome)
{
    ASSERT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    const std::vector<maths::QuatExpMap> before = [this] {
        std::vector<maths::QuatExpMap> rotations;
        for (SGJoint* joint : Manager()->GetControlledJoints()) {
            rotations.push_back(SmallCharacter::Get<maths::QuatExpMap>(joint, "LocalRotation"));
        }
        return rotations;
    }();
    const std::vector<maths::QuatExpMap> control = SolveWindow(scene::RefPoseMode::Deactivated, [] {});
    bool moved = false;
    for (std::size_t k = 0; k < control.size(); ++k) {
        moved = moved || !(control[k].GetExpMap() == before[k].GetExpMap());
    }
    ASSERT_TRUE(moved) << "the control solve wrote nothing back";
    struct Query {
        const char* name;
        std::function<void()> ask;
    };
    const Query queries[] = {
        { "the manager", [this] { m_Character->Solve(); } },
        { "a joint",
            [this] {
                SGJoint* elbow = m_Character->Joint("LeftElbow");
                elbow->MarkDirty();
                m_Character->WorldTransform("LeftWrist");
                SmallCharacter::Get<maths::QuatExpMap>(elbow, "LocalRotationOut");
            } },
        { "the effector",
            [this] {
                m_Effector->MarkDirty();
                SmallCharacter::Get<maths::Matrix4x4>(m_Effector, "WorldTransform");
            } },
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        ExpectSameRotations(control, SolveWindow(scene::RefPoseMode::Deactivated, query.ask));
    }
}

// Without any OpenCL platform the manager falls back to the per-frame solve. The ICD loader reads its vendor
// list once per process: a fresh one.
TEST_F(SGNumIKManagerPFIKTest, WithoutOpenCLTheCurrentFrameIsSolved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = velk::test::MakeTempDir("no-opencl-vendors");
    EXPECT_EXIT(
        {
            setenv("OCL_ICD_VENDORS", empty.c_str(), 1);
            numik::NumIKOpenCL::Release();
            SGNumIKEffector* drag = AttachWristEffector();
            maths::Matrix4x4 target = m_Character->WorldTransform("LeftWrist");
            target.SetTranslation(target.GetTranslation() + maths::Real3(0.0, 0.05, 0.0));
            SmallCharacter::Set(drag, "ParentTransform", target);
            Install(Targets(drag->GetUuid(), 5), 5);
            SmallCharacter::Set(Manager(), "PFIKMode", scene::PFIKMode::PerFrame);
            m_Character->Solve();
            std::fprintf(stderr, "mode=%d frames=%d solved=%d\n",
                static_cast<int>(SmallCharacter::Get<scene::PFIKMode>(Manager(), "PFIKMode")),
                Manager()->GetIKManager()->GetFrameCount(), Manager()->GetIterationCount() > 0 ? 1 : 0);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "mode=0 frames=1 solved=1");
}

} // namespace velk::scenegraph::pfiktest
