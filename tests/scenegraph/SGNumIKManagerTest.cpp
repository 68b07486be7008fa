#include "scenegraph/SGNumIKManager.h"

#include "scenegraph/DefaultTime.h"
#include "scenegraph/SGJoint.h"
#include "scenegraph/SGNumIKEffector.h"
#include "scenegraph/SGValueTypes.h"
#include "scenegraph/SceneGraphFixture.h"
#include "support/FatalRecorder.h"
#include "support/SmallCharacter.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "numik/IKManager.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace velk::scenegraph::test {
namespace {

using velk::test::SmallCharacter;

double Distance(const maths::Real3& a, const maths::Real3& b)
{
    return (a - b).Length();
}

class SGNumIKManagerTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        m_Fatal = std::make_unique<velk::test::FatalRecorder>();
        m_Character = std::make_unique<SmallCharacter>();
    }
    void TearDown() override
    {
        m_Character.reset();
        SetDefaultTimeProvider(nullptr);
        m_Fatal.reset();
        SceneGraphTest::TearDown();
    }

    SmallCharacter& Character() { return *m_Character; }
    SGNumIKManager* Manager() { return m_Character->Manager(); }

    // Effectors on both ankles holding them where they are, above the arm's priority.
    void PinFeet()
    {
        for (const char* ankle : { "LeftAnkle", "RightAnkle" }) {
            SGNumIKEffector* pin = Character().AttachEffector(ankle);
            SmallCharacter::Set(pin, "Priority", 2);
            Character().MarkUpInfluencedByEffector(ankle, 3);
        }
    }

    SGNumIKEffector* DragWrist(const maths::Real3& offset)
    {
        SGNumIKEffector* drag = Character().AttachEffector("LeftWrist");
        SmallCharacter::Set(drag, "PinningMode", scene::PinningMode::T);
        Character().MarkUpInfluencedByEffector("LeftWrist", 5);
        maths::Matrix4x4 target = Character().WorldTransform("LeftWrist");
        target.SetTranslation(target.GetTranslation() + offset);
        SmallCharacter::Set(drag, "ParentTransform", target);
        return drag;
    }

    std::unique_ptr<SmallCharacter> m_Character;
    std::unique_ptr<velk::test::FatalRecorder> m_Fatal;
};

TEST_F(SGNumIKManagerTest, DraggedEffectorMovesTheChainAndPinnedFeetStay)
{
    const maths::Real3 leftAnkle = Character().WorldPosition("LeftAnkle");
    const maths::Real3 rightAnkle = Character().WorldPosition("RightAnkle");
    const maths::Real3 wrist = Character().WorldPosition("LeftWrist");
    PinFeet();
    const maths::Real3 offset(-0.15, 0.2, 0.25);
    DragWrist(offset);
    m_Graph->ResetUndoBaseline();

    Character().Solve();
    EXPECT_GT(Manager()->GetIterationCount(), 0);
    EXPECT_LT(Distance(Character().WorldPosition("LeftWrist"), wrist + offset), 5e-3);
    EXPECT_LT(Distance(Character().WorldPosition("LeftAnkle"), leftAnkle), 2e-3);
    EXPECT_LT(Distance(Character().WorldPosition("RightAnkle"), rightAnkle), 2e-3);
    // The solved pose lives in the joint inputs now; what undo keeps of the joint is its start, which the solve
    // left as it was.
    SGJoint* elbow = Character().Joint("LeftElbow");
    EXPECT_GT(SmallCharacter::Get<maths::QuatExpMap>(elbow, "LocalRotation").GetExpMap().Length(), 1e-3);
    EXPECT_EQ(m_Graph->GetModifiedNodeUuids().count(elbow->GetUuid()), 0u);
    EXPECT_EQ(m_Graph->GetModifiedNodeUuids().count(Manager()->GetUuid()), 0u);
}

// A version of a joint the solve moved, and a document of it, keep its start: an undo or a reopening gives the
// frame's solve the joint it started from, never the pose it left.
TEST_F(SGNumIKManagerTest, AVersionAndADocumentKeepASolvedJointsStartNotItsWriteBack)
{
    SGJoint* elbow = Character().Joint("LeftElbow");
    const maths::QuatExpMap start = SmallCharacter::Get<maths::QuatExpMap>(elbow, "LocalRotation");
    DragWrist(maths::Real3(-0.15, 0.2, 0.25));
    Character().Solve();
    const maths::QuatExpMap solved = SmallCharacter::Get<maths::QuatExpMap>(elbow, "LocalRotation");
    ASSERT_GT((solved.GetExpMap() - start.GetExpMap()).Length(), 1e-3);
    // Another input of the joint changed and committed: the version lists the joint with all its inputs.
    ASSERT_TRUE(m_Graph->SetAttributeValue(elbow->GetUuid(), "RotWeight", 50.0));
    ASSERT_TRUE(m_Graph->CommitDiff());
    std::string type;
    const QJsonValue kept = elbow->GetAttribute("LocalRotation")->TakeSnapshot()->ToJson(type);
    QJsonValue recorded;
    for (const QJsonValue& attribute : m_Graph->GetUndoBaseline().at(elbow->GetUuid()).value("attributes").toArray()) {
        if (attribute.toObject().value("name").toString() == "LocalRotation") {
            recorded = attribute.toObject().value("value");
        }
    }
    const std::optional<SGDocumentValue> document = elbow->DocumentValue(*elbow->GetAttribute("LocalRotation"));
    ASSERT_TRUE(document.has_value());
    EXPECT_NE(recorded, kept) << "the version kept the write-back";
    EXPECT_EQ(recorded, document->ToJson());
    EXPECT_EQ(document->ToJson(), ValueToJson(start));
}

// A bare 7-DOF arm under a manager node of its own, from the stretched pose, with a
// position and an orientation effector on the hand and the camera 5.73 m from the hand
// (a position tolerance of 1 mm). The arm has no joint nodes, so the node reads none of
// its settings: the solver is set to the multi-core mode here. The effectors outlive the
// node, which detaches them.
struct NodeOnArm {
    NodeOnArm()
    {
        numik::test::BuildArm(rig);
        auto* solver = new numik::IKManager("ArmIK");
        std::vector<skeleton::Joint*> joints = rig.Joints();
        joints.pop_back();
        solver->SetTopologicalRoot(rig.Root());
        solver->AddJoints(joints);
        position.SetAttachedJoint(rig.Find("Hand"));
        orientation.SetAttachedJoint(rig.Find("Hand"));
        solver->AddEffector(&position);
        solver->AddEffector(&orientation);
        solver->SetIKMode(1);
        solver->Refresh();
        node = std::make_unique<SGNumIKManager>(solver);
        SmallCharacter::Set(node.get(), "CameraPos", position.GetWorldPosition() + maths::Real3(0.0, 0.0, 5.7296));
    }

    numik::test::Rig rig;
    numik::PositionEffector position { "HandPosition" };
    numik::OrientationEffector orientation { "HandOrientation" };
    std::unique_ptr<SGNumIKManager> node;
};

// Hand poses that the node's 25 steps leave short while the error still falls, heavy
// damping from far or a singular value just above the cut keeping the steps creeping: the
// second try from the same start reaches them. A hand pose reached at the first try is
// solved once, so it keeps its result.
TEST_F(SGNumIKManagerTest, SolveLeftShortAtTheStepCapIsReachedByASecondTry)
{
    const struct {
        maths::Real3 position;
        double rotation[9];
    } targets[] = {
        { { -0.2522655838997141, -0.23294247317241848, -0.24003475459735962 },
            { -0.74440254593006105, -0.10905566318664456, 0.6587652935148941, -0.12355660156870152, -0.9470389671676982,
                -0.296396627637247, 0.65620013396953558, -0.30203320511635945, 0.69150367112944722 } },
        { { 0.04427987753934462, -0.51797670001297824, -0.072900287291656929 },
            { -0.53312230407363603, -0.55128552026755706, -0.64176700136618625, -0.41229320749269249,
                0.83167697708704114, -0.37192434289617082, 0.73877934456412975, 0.066315012830352571,
                -0.67067682166502907 } },
    };
    for (const auto& target : targets) {
        NodeOnArm arm;
        arm.position.SetTargetPosition(target.position);
        const double* r = target.rotation;
        arm.orientation.SetTargetOrientation(maths::Matrix3x3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]));
        EXPECT_TRUE(SmallCharacter::Get<bool>(arm.node.get(), "ForceUpdate"));
        EXPECT_LT(arm.position.Distance(), 1e-3) << target.position.x;
        EXPECT_LT(arm.orientation.Distance(), 1e-2) << target.position.x;
        EXPECT_GT(arm.node->GetIterationCount(), 0);
        EXPECT_LE(arm.node->GetIterationCount(), 25);
    }
}

TEST_F(SGNumIKManagerTest, EveryReadOfForceUpdateSolvesAgain)
{
    SGNumIKEffector* drag = DragWrist(maths::Real3(0.0, 0.1, 0.1));
    Character().Solve();
    const maths::Real3 first = Character().WorldPosition("LeftWrist");
    maths::Matrix4x4 target = SmallCharacter::Get<maths::Matrix4x4>(drag, "ParentTransform");
    target.SetTranslation(target.GetTranslation() + maths::Real3(0.0, 0.1, 0.0));
    SmallCharacter::Set(drag, "ParentTransform", target);
    EXPECT_TRUE(SmallCharacter::Get<bool>(Manager(), "ForceUpdate"));
    EXPECT_LT(Distance(Character().WorldPosition("LeftWrist"), target.GetTranslation()), 5e-3);
    EXPECT_GT(Distance(Character().WorldPosition("LeftWrist"), first), 0.05);
    // Converged: another read steps no further and leaves the pose where it is.
    const maths::Real3 settled = Character().WorldPosition("LeftWrist");
    Character().Solve();
    EXPECT_LT(Distance(Character().WorldPosition("LeftWrist"), settled), 1e-4);
}

TEST_F(SGNumIKManagerTest, NoIterationWritesNothingBack)
{
    // No effector at all, then an effector with the iteration budget at zero.
    Character().Solve();
    EXPECT_EQ(Manager()->GetIterationCount(), 0);
    const maths::Real3 wrist = Character().WorldPosition("LeftWrist");
    DragWrist(maths::Real3(0.0, 0.2, 0.0));
    SmallCharacter::Set(Manager(), "NumIKMaxIters", 0);
    m_Graph->ResetUndoBaseline();
    Character().Solve();
    EXPECT_EQ(Manager()->GetIterationCount(), 0);
    EXPECT_LT(Distance(Character().WorldPosition("LeftWrist"), wrist), 1e-9);
    EXPECT_TRUE(m_Graph->GetModifiedNodeUuids().empty());
}

// A count of solver steps past the setting commands' limit, as a file or a generic attribute write can store it,
// solves no longer than the limit allows, and says so once.
TEST_F(SGNumIKManagerTest, AnIterationCountPastTheLimitStopsAtTheLimit)
{
    DragWrist(maths::Real3(0.0, 5.0, 0.0));
    SmallCharacter::Set(Manager(), "NumIKMaxIters", std::numeric_limits<int>::max());
    SmallCharacter::Set(Manager(), "NumIKRelTransTolerance", 0.0);
    const std::size_t logBefore = LogText().size();
    Character().Solve();
    EXPECT_LE(Manager()->GetIterationCount(), 999);
    Character().Solve();
    const std::string added = LogText().substr(logBefore);
    const std::string report = "the solve stops after 999";
    ASSERT_NE(added.find(report), std::string::npos) << added;
    EXPECT_EQ(added.find(report, added.find(report) + 1), std::string::npos) << added;
    EXPECT_EQ(std::numeric_limits<int>::max(), SmallCharacter::Get<int>(Manager(), "NumIKMaxIters"));
}

TEST_F(SGNumIKManagerTest, UnsupportedModesAreMendedWithAMessageNeverAStop)
{
    DragWrist(maths::Real3(0.0, 0.05, 0.0));
    const struct {
        const char* attribute;
        int written;
        int kept;
        bool reported;
    } cases[] = {
        { "NumIKMode", 2, 1, false },
        { "NumIKMode", 0, 0, false },
        { "NumIKMode", 7, 1, true },
        { "NumIKMode", -3, 1, true },
        { "RefPoseMode", 5, 0, true },
        { "RefPoseMode", -1, 0, true },
        { "RefPoseMode", 2, 2, false },
        // The window solve needs the OpenCL context, which tests never set up.
        { "PFIKMode", 1, 0, false },
    };
    for (const auto& c : cases) {
        const std::size_t logBefore = LogText().size();
        const std::string name = c.attribute;
        if (name == "NumIKMode") {
            SmallCharacter::Set(Manager(), name, static_cast<scene::NumIKMode>(c.written));
        } else if (name == "RefPoseMode") {
            SmallCharacter::Set(Manager(), name, static_cast<scene::RefPoseMode>(c.written));
        } else {
            SmallCharacter::Set(Manager(), name, static_cast<scene::PFIKMode>(c.written));
        }
        Character().Solve();
        int kept = 0;
        if (name == "NumIKMode") {
            kept = static_cast<int>(SmallCharacter::Get<scene::NumIKMode>(Manager(), name));
        } else if (name == "RefPoseMode") {
            kept = static_cast<int>(SmallCharacter::Get<scene::RefPoseMode>(Manager(), name));
        } else {
            kept = static_cast<int>(SmallCharacter::Get<scene::PFIKMode>(Manager(), name));
        }
        EXPECT_EQ(kept, c.kept) << name << " " << c.written;
        const std::string added = LogText().substr(logBefore);
        EXPECT_EQ(added.find("not supported") != std::string::npos, c.reported) << name << " " << c.written << added;
    }
    EXPECT_EQ(Manager()->GetIKManager()->GetIKMode(), 1);
    EXPECT_EQ(m_Fatal->Count(), 0);
}

TEST_F(SGNumIKManagerTest, PositionToleranceIsAnAngleSeenOverTheReach)
{
    const double oneHundredthDegree = std::tan(0.01 * M_PI / 180.0);
    EXPECT_DOUBLE_EQ(SGNumIKManager::PositionTolerance(0.01, 2.0), oneHundredthDegree * 2.0);
    EXPECT_DOUBLE_EQ(SGNumIKManager::PositionTolerance(0.01, 5.0), oneHundredthDegree * 5.0);
    // No position effector: over a metre.
    EXPECT_DOUBLE_EQ(SGNumIKManager::PositionTolerance(0.01, 0.0), oneHundredthDegree);
}

// Zooming or turning the view solves nothing again and moves no joint: the solve reads no camera.
TEST_F(SGNumIKManagerTest, MovingTheCameraLeavesThePoseAsItIs)
{
    DragWrist(maths::Real3(-0.1, 0.15, 0.2));
    Character().Solve();
    const auto pose = [this] {
        std::vector<maths::Matrix4x4> world;
        for (const SGJoint* joint : Character().Joints()) {
            world.push_back(SmallCharacter::Get<maths::Matrix4x4>(const_cast<SGJoint*>(joint), "WorldTransform"));
        }
        return world;
    };
    const std::vector<maths::Matrix4x4> solved = pose();
    const long long solves = Manager()->GetFrameSolveCount();
    for (const maths::Real3& camera : { maths::Real3(0.0, 1.0, 1.5), maths::Real3(4.0, 3.0, -40.0) }) {
        SmallCharacter::Set(Manager(), "CameraPos", camera);
        Character().Solve();
        EXPECT_EQ(Manager()->GetFrameSolveCount(), solves);
        const std::vector<maths::Matrix4x4> now = pose();
        for (std::size_t k = 0; k < now.size(); ++k) {
            for (unsigned r = 0; r < 4; ++r) {
                for (unsigned c = 0; c < 4; ++c) {
                    EXPECT_EQ(now[k][r][c], solved[k][r][c]) << Character().Joints()[k]->GetName();
                }
            }
        }
    }
}

TEST_F(SGNumIKManagerTest, SecondReferencePostureIsCapturedOncePerNode)
{
    testing::internal::CaptureStdout();
    Character().Solve();
    Character().Solve();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string message = "Setting the 2ND Reference posture";
    const std::size_t first = printed.find(message);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(printed.find(message, first + 1), std::string::npos);
}

TEST_F(SGNumIKManagerTest, FrameWindowFollowsTheDefaultTimeAndSurvivesABadSnapping)
{
    auto* time = new test::TimeStub(25.0);
    m_Graph->RegisterNode(time);
    const std::string timeUuid = time->GetUuid();
    SetDefaultTimeProvider([timeUuid]() { return timeUuid; });
    numik::IKManager* solver = Manager()->GetIKManager();
    const struct {
        double current;
        double snapping;
        int index;
        bool reported;
    } cases[] = {
        { 2.6, 1.0, 2, false },
        { 7.0, 1.0, 0, false }, // beyond the five-frame window
        { 4.0, 2.0, 2, false },
        { 3.0, 0.0, 0, true },
        { 3.0, -1.0, 0, false }, // told once, not at every redraw
        { 2.6, 1.0, 2, false },
        { 3.0, std::nan(""), 0, true },
    };
    for (const auto& c : cases) {
        SmallCharacter::Set(time, "CurrentFrame", c.current);
        SmallCharacter::Set(time, "Snapping", c.snapping);
        const std::size_t logBefore = LogText().size();
        Manager()->SetFrameWindow(0, 5);
        EXPECT_EQ(solver->GetCurrentFrame(), c.index) << c.current << " / " << c.snapping;
        EXPECT_EQ(solver->GetFrameCount(), 5);
        const std::string added = LogText().substr(logBefore);
        EXPECT_EQ(added.find("snapping") != std::string::npos, c.reported) << c.snapping;
    }
    // Without a provider the window still sets, from the start of the range.
    SetDefaultTimeProvider(nullptr);
    Manager()->SetFrameWindow(0, 3);
    EXPECT_EQ(solver->GetCurrentFrame(), 0);
    EXPECT_EQ(solver->GetFrameCount(), 3);
}

TEST_F(SGNumIKManagerTest, SolverValuesDoNotLeakBetweenManagers)
{
    // Each manager keeps its own convergence values: what the first character's solve leaves behind does not
    // change how the next one's solve goes.
    DragWrist(maths::Real3(0.0, 0.1, 0.0));
    Character().Solve();
    const int firstIterations = Manager()->GetIterationCount();
    m_Character.reset();
    m_Character = std::make_unique<SmallCharacter>();
    DragWrist(maths::Real3(0.0, 0.1, 0.0));
    Character().Solve();
    EXPECT_EQ(Manager()->GetIterationCount(), firstIterations);
}

} // namespace
} // namespace velk::scenegraph::test
