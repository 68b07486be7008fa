/*
 * Exercises the commands that edit a character's rig: attaching effectors and smart feet, and
 * changing influences, pinning, priorities, joint properties, pivots and foot roll. A typical test
 * prepares attributes, selects nodes, runs a command, and then compares the returned value, the
 * graph's attributes and the events on the bus. The fixture also remembers the undo head, so a
 * test can tell whether a command committed a version. Preparation has to come before the
 * selection helper, which commits it and resets both the head and the bus.
 */
#include "command/CheckedMutex.h"
#include "command/Effector.h"
#include "command/EffectorImpl.h"
#include "command/Joint.h"
#include "command/JointImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SmartFoot.h"
#include "command/SmartFootImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velk::command {
namespace rigediting {

using List = std::vector<std::string>;
namespace Types = scene::NodeTypes;

class RigEditingTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    std::string J(const std::string& name) { return Scene::GetJointByName(name); }

    maths::Real3 WorldPosition(const std::string& uuid)
    {
        return Value<maths::Matrix4x4>(uuid, "WorldTransform").GetTranslation();
    }

    // The bus signals without sceneModified, which only the first change after a save emits.
    List Announced() const
    {
        List shown;
        for (const std::string& signal : m_Bus->Signals()) {
            if (signal != "sceneModified") {
                shown.push_back(signal);
            }
        }
        return shown;
    }

    // True when an undo version was committed since the last look.
    bool Versioned()
    {
        // Looking also moves the baseline, so a second call without a new commit gives false.
        // m_Head starts empty, so the answer means something only after Select, AttachFoot or an
        // explicit assignment has set it.
        const std::string head = Head();
        const bool moved = head != m_Head;
        m_Head = head;
        return moved;
    }

    // The head node stays at a known place and its PointedDiff names the current undo version, so
    // a changed value means that history moved.
    std::string Head() { return Value<std::string>(m_Graph->GetHeadUuid(), "PointedDiff"); }

    // The undo version seen at the last look; Versioned compares against it.
    std::string m_Head;

    // The selection is committed as a version of its own before the baseline is taken, and the bus
    // is cleared last. Whatever a test sees afterwards therefore comes from the command under
    // test. Attributes set before this call are absorbed in the same way.
    void Select(const List& uuids)
    {
        Scene::SelectByUuids(uuids, true, false);
        Scene::CreateVersion();
        m_Head = Head();
        m_Bus->Clear();
    }

    std::string AttachFoot()
    {
        // The ankle has to come before the ball; the reverse order is refused, as
        // SmartFootRefusalsCreateNothing shows.
        Select({ J("LeftAnkle"), J("LeftBall") });
        const std::string foot = Joint::AttachSmartFoot();
        m_Head = Head();
        m_Bus->Clear();
        return foot;
    }

    // Compares each axis on its own with an absolute tolerance, so a failure names the axis that
    // is off.
    static void ExpectNear(const maths::Real3& a, const maths::Real3& b, double tolerance = 1e-9)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
};

TEST_F(RigEditingTest, EffectorsAttachToSelectedJointsInSelectionOrder)
{
    const std::string right = J("RightWrist");
    const std::string left = J("LeftWrist");
    // The camera sits between the two joints to show that a node of another type is skipped
    // without disturbing the order: three selected nodes give two effectors, right before left.
    Select({ right, Scene::GetDefaultCamera(), left });

    const List effectors = Joint::AttachNumIKEffector();
    ASSERT_EQ(effectors.size(), 2u);
    EXPECT_EQ(Node::GetName(effectors[0]), "RightWrist_NumIKEffector");
    EXPECT_EQ(Node::GetName(effectors[1]), "LeftWrist_NumIKEffector");
    // The new effectors replace the joints as the selection.
    EXPECT_EQ(Scene::GetSelectedNodes(0), effectors);
    EXPECT_EQ(m_Bus->Count("jointEffectorsAttached"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_EQ(Value<std::string>(effectors[0], "AttachedJoint"), right);
    // A new effector takes its up influence from the joint's effective value, not from a fixed
    // default.
    EXPECT_EQ(Value<int>(effectors[1], "UpInfluence"), Value<int>(left, "EffectiveUpInfluence"));

    // The effector starts exactly on its joint, so the next solve leaves the pose alone.
    const maths::Real3 before = WorldPosition(left);
    m_Renderer->RenderUpdate();
    ExpectNear(WorldPosition(left), before, 1e-6);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The effector is placed by a separate transform node that feeds its ParentTransform, so
        // there must be exactly one source.
        const List targets = m_Graph->GetConnectedNodes(effectors[1], "ParentTransform", "WorldTransform");
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(m_Graph->GetNode(targets.front())->GetName(), "PositionEffectorTransform");
    }
}

TEST_F(RigEditingTest, NothingSelectedAttachesNothing)
{
    Select({});
    EXPECT_TRUE(Joint::AttachNumIKEffector().empty());
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(RigEditingTest, SmartFootRefusalsCreateNothing)
{
    struct Case {
        List joints;
        const char* message;
    };
    // A foot needs exactly two joints with the ankle first. The rows try one joint, three joints,
    // and the right pair in reverse order.
    const Case cases[] = {
        { { J("LeftAnkle") }, "Cannot create smart foot control." },
        { { J("LeftAnkle"), J("LeftBall"), J("LeftKnee") }, "Cannot create smart foot control." },
        { { J("LeftBall"), J("LeftAnkle") }, "ankle is deeper than ball." },
    };
    // Counted once before the loop, so a node left behind by a refused attempt would show up in
    // that row and in later ones.
    const std::size_t nodes = Scene::GetNodes().size();
    for (const Case& c : cases) {
        Select(c.joints);
        EXPECT_EQ(Joint::AttachSmartFoot(), "");
        EXPECT_EQ(m_Bus->CountReports(c.message), 1) << c.message;
        EXPECT_EQ(m_Bus->Signals(), List {});
        EXPECT_EQ(Scene::GetNodes().size(), nodes);
    }
}

TEST_F(RigEditingTest, SmartFootRigSitsUnderTheAnkleOnTheGround)
{
    const std::string ankle = J("LeftAnkle");
    const std::string ball = J("LeftBall");
    Select({ ankle, ball });
    const std::string foot = Joint::AttachSmartFoot();
    ASSERT_FALSE(foot.empty());
    EXPECT_EQ(Announced(), List { "jointSmartFootAttached" });
    EXPECT_EQ(Node::GetName(foot), "LeftAnkle_SmartFoot");
    EXPECT_EQ(Scene::GetSelectedNodes(0), List { foot });
    EXPECT_EQ(Value<std::string>(foot, "AttachedBall"), ball);

    const maths::Real3 ankleAt = WorldPosition(ankle);
    const maths::Real3 ballAt = WorldPosition(ball);
    // The foot's origin is the ankle dropped straight down to height zero. The heel and toe pivots
    // are offsets along z from there, and the ball pivot is the ball's position relative to this
    // point.
    const maths::Real3 ground(ankleAt.x, 0.0, ankleAt.z);
    ExpectNear(SmartFoot::GetHeelPivotTranslation(foot), maths::Real3(0.0, 0.0, -0.1));
    ExpectNear(SmartFoot::GetToePivotTranslation(foot), maths::Real3(0.0, 0.0, 0.3));
    ExpectNear(SmartFoot::GetBallPivotTranslation(foot), ballAt - ground, 1e-9);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Here the foot is checked from both sides: one carrier node at the ground point feeds its
        // parent transform, and its own world transform feeds the three pivots.
        const List carriers = m_Graph->GetConnectedNodes(foot, "ParentTransform", "WorldTransform");
        ASSERT_EQ(carriers.size(), 1u);
        maths::Real3 carrierAt;
        m_Graph->GetAttributeValue(carriers.front(), "LocalTranslation", carrierAt);
        ExpectNear(carrierAt, ground);
        EXPECT_EQ(m_Graph->GetConnectedNodes(foot, "WorldTransform", "ParentTransform").size(), 3u);
    }
    EXPECT_EQ(Scene::GetNodes(Types::Pivot).size(), 3u);
}

TEST_F(RigEditingTest, JointUpInfluenceClampsAndAnnounces)
{
    const std::string wrist = J("LeftWrist"); // depth 5
    // Starting from 3 makes the clamp to 0 below a real change, which is why the viewport signal
    // is expected as well.
    SetValue(wrist, "UpInfluence", 3);
    Scene::CreateVersion();
    m_Bus->Clear();

    // The setter returns the requested value even when it stores another one: -2 comes back while
    // 0 is stored.
    EXPECT_EQ(Joint::SetUpInfluence(wrist, -2), -2);
    EXPECT_EQ(Value<int>(wrist, "UpInfluence"), 0);
    EXPECT_EQ(m_Bus->CountReports("Cannot set up influence as it is negative."), 1);
    EXPECT_EQ(m_Bus->Count("jointUpInfluenceChanged"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);

    // With the stored value already at the limit, a request for 10 is clamped to 5 and changes
    // nothing. The influence signal is still sent, but no viewport signal.
    SetValue(wrist, "UpInfluence", 5);
    m_Bus->Clear();
    EXPECT_EQ(Joint::SetUpInfluence(wrist, 10), 10);
    EXPECT_EQ(Value<int>(wrist, "UpInfluence"), 5);
    EXPECT_EQ(m_Bus->CountReports("Up influence exceeded attached joint depth"), 1);
    EXPECT_EQ(m_Bus->Signals(), List { "jointUpInfluenceChanged" });

    m_Bus->Clear();
    // The step functions return the stored value, not a request. At the depth limit the step up
    // stays at 5 and is silent; the step down then gives 4.
    EXPECT_EQ(Joint::IncreaseUpInfluence(wrist), 5);
    EXPECT_EQ(m_Bus->Signals(), List {});
    EXPECT_EQ(Joint::DecreaseUpInfluence(wrist), 4);
    EXPECT_EQ(m_Bus->Count("jointUpInfluenceChanged"), 1);

    m_Bus->Clear();
    // An unknown node gets its requested value back with a report, and no signal is sent.
    EXPECT_EQ(Joint::SetUpInfluence("not-a-node", 1), 1);
    EXPECT_EQ(m_Bus->CountReports("Cannot retrieve joint from SG"), 1);
    EXPECT_EQ(m_Bus->Signals(), List {});
}

TEST_F(RigEditingTest, RootStillAtInitialMinusOneIsRaisedWithoutVersion)
{
    const std::string hips = J("Hips");
    ASSERT_EQ(Value<int>(hips, "UpInfluence"), -1);
    // One step down from -1 is negative, so it is reported and clamped to 0. The stored value thus
    // goes up from -1 to 0, yet nothing is announced.
    EXPECT_EQ(Joint::DecreaseUpInfluence(hips), 0);
    EXPECT_EQ(Value<int>(hips, "UpInfluence"), 0);
    EXPECT_EQ(m_Bus->CountReports("Cannot set up influence as it is negative."), 1);
    EXPECT_EQ(m_Bus->Signals(), List {});
}

TEST_F(RigEditingTest, DownInfluenceRangeAndSketchBrush)
{
    const std::string knee = J("LeftKnee"); // subtree height 2
    // The influence steps are refused under the sketch brushes tried below, so the test first
    // picks a brush that allows them.
    SetValue(Scene::GetDefaultToolSettings(), "Brush", scene::Brush::TranslateIK);
    // Too large a down influence is refused, not clamped to the subtree height: 3 is over the
    // limit of 2, and the stored value is 0 instead of 2. The signals are sent all the same.
    EXPECT_EQ(Joint::SetDownInfluence(knee, 3), 3);
    EXPECT_EQ(Value<int>(knee, "DownInfluence"), 0);
    EXPECT_EQ(m_Bus->CountReports("Cannot set down influence as it is not in [0..jointDepth] range"), 1);
    EXPECT_EQ(m_Bus->Signals(), (List { "jointDownInfluenceChanged", "glViewportChanged" }));

    m_Bus->Clear();
    EXPECT_EQ(Joint::IncreaseDownInfluence(knee), 1);
    EXPECT_EQ(Announced(), (List { "jointDownInfluenceChanged", "glViewportChanged" }));
    EXPECT_TRUE(Versioned());

    // Both steps return the current value 1 under either brush, each with its own report, so every
    // pass expects two reports.
    for (scene::Brush brush : { scene::Brush::Sketch, scene::Brush::PlanarSketch }) {
        SetValue(Scene::GetDefaultToolSettings(), "Brush", brush);
        m_Bus->Clear();
        EXPECT_EQ(Joint::IncreaseDownInfluence(knee), 1);
        EXPECT_EQ(Joint::DecreaseDownInfluence(knee), 1);
        EXPECT_EQ(m_Bus->CountReports("Cannot change down influence while sketching."), 2);
        EXPECT_EQ(m_Bus->Signals(), List {});
    }
}

TEST_F(RigEditingTest, EffectorPinningPriorityAndUpInfluence)
{
    Select({ J("Spine") }); // depth 1
    const std::string effector = Joint::AttachNumIKEffector().front();
    m_Bus->Clear();

    // A new effector starts in pinning mode 3. The values 4 and -1 lie outside the valid modes, so
    // the current 3 is returned, and the change is still signalled.
    for (int bad : { 4, -1 }) {
        EXPECT_EQ(Effector::SetPinningMode(effector, bad), 3);
        EXPECT_EQ(m_Bus->Signals(), (List { "effectorPinningModeChanged", "glViewportChanged" }));
        m_Bus->Clear();
    }
    // A request equal to the current mode is no change and leaves no trace on the bus.
    EXPECT_EQ(Effector::SetPinningMode(effector, 3), 3);
    EXPECT_TRUE(m_Bus->Events().empty());
    EXPECT_EQ(Effector::SetPinningMode(effector, 1), 1);
    EXPECT_EQ(m_Bus->Count("effectorPinningModeChanged"), 1);
    EXPECT_TRUE(Versioned());
    m_Renderer->RenderUpdate();

    m_Bus->Clear();
    // Here the refused value is not handed back: the result is the priority the effector already
    // has.
    EXPECT_EQ(Effector::SetPriority(effector, -1), Value<int>(effector, "Priority"));
    EXPECT_EQ(m_Bus->CountReports("Cannot set negative priority"), 1);
    EXPECT_EQ(m_Bus->Signals(), List { "effectorPriorityChanged" });

    m_Bus->Clear();
    // The request for 5 is returned as asked, but the Spine has depth 1, so the getter reads 1.
    // Asking for 1 afterwards therefore changes nothing and is silent.
    EXPECT_EQ(Effector::SetUpInfluence(effector, 5), 5);
    EXPECT_EQ(Effector::GetUpInfluence(effector), 1);
    EXPECT_EQ(m_Bus->Count("effectorUpInfluenceChanged"), 1);
    m_Bus->Clear();
    EXPECT_EQ(Effector::SetUpInfluence(effector, 1), 1);
    EXPECT_TRUE(m_Bus->Events().empty());
    // For a node that cannot be found, the getter answers -1.
    EXPECT_EQ(Effector::GetUpInfluence("not-a-node"), -1);
}

TEST_F(RigEditingTest, SelectedEffectorsPinningAndSnapSkipSmartFeet)
{
    const std::string foot = AttachFoot();
    Select({ J("LeftWrist") });
    const std::string effector = Joint::AttachNumIKEffector().front();
    // With both kinds selected, only the plain effector may change: it goes to mode 2 while the
    // smart foot stays at 3. One signal covers the whole selection.
    Select({ foot, effector });

    Effector::SetPinningModeSelectedEffectors(2);
    EXPECT_EQ(Effector::GetPinningMode(effector), 2);
    EXPECT_EQ(Effector::GetPinningMode(foot), 3);
    EXPECT_EQ(m_Bus->Count("effectorsPinningModeChanged"), 1);

    m_Bus->Clear();
    // No selected effector would change this time, so the signal is not repeated.
    Effector::SetPinningModeSelectedEffectors(2);
    EXPECT_TRUE(m_Bus->Signals().empty());

    Select({});
    Effector::SetPinningModeSelectedEffectors(1);
    EXPECT_EQ(m_Bus->CountReports("No effectors currently selected"), 1);
    EXPECT_TRUE(m_Bus->Signals().empty());

    // Move the wrist away from its effector, then snap the effector back onto it.
    Select({ effector });
    // Moving the elbow carries the wrist with it, while the effector's own transform stays behind.
    // That gap is what the snap has to close.
    SetValue(J("LeftElbow"), "LocalTranslation", maths::Real3(0.3, 0.2, 0.0));
    Effector::SnapSelectedNumIKEffectorsToJoint();
    EXPECT_EQ(m_Bus->Count("effectorsSnapped"), 1);
    // Looked up before the lock is taken, since Scene commands are called without gSceneMutex
    // held.
    const std::string wrist = J("LeftWrist");
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const List targets = m_Graph->GetConnectedNodes(effector, "ParentTransform", "WorldTransform");
        maths::Matrix4x4 world;
        m_Graph->GetAttributeValue(targets.front(), "WorldTransform", world);
        maths::Matrix4x4 joint;
        m_Graph->GetAttributeValue(wrist, "WorldTransform", joint);
        ExpectNear(world.GetTranslation(), joint.GetTranslation(), 1e-9);
    }
}

// The selection-wide up step counts an element only when it changed without clamping.
TEST_F(RigEditingTest, SelectionUpStepAggregatesElementStatuses)
{
    const std::string wrist = J("LeftWrist"); // depth 5
    const std::string chest = J("Chest"); // depth 2
    struct Case {
        const char* name;
        int wristUp;
        int chestUp;
        bool increase;
        bool changed;
    };
    // The numbers in the names are the statuses of wrist and chest: 0 for a step that moved, 2 for
    // one stopped at a limit. In the second row the wrist goes from 1 to 2 while the chest is
    // already at its depth of 2, and one moved element is enough for a signal and a version.
    const Case cases[] = {
        { "both move (0, 0)", 1, 1, true, true },
        { "one at depth (0, 2)", 1, 2, true, true },
        { "both at depth (2, 2)", 5, 2, true, false },
        { "both at zero (2, 2)", 0, 0, false, false },
    };
    for (const Case& c : cases) {
        // Both values are set before Select, which commits them and resets the baseline. Set
        // afterwards, they could be mistaken for changes made by the step.
        SetValue(wrist, "UpInfluence", c.wristUp);
        SetValue(chest, "UpInfluence", c.chestUp);
        Select({ wrist, chest });
        if (c.increase) {
            Scene::IncreaseSelectedJointsAndEffectorsUpInfluence();
        } else {
            Scene::DecreaseSelectedJointsAndEffectorsUpInfluence();
        }
        const List expected = c.changed
            ? List { "sceneJointsInfluenceChanged", "sceneEffectorsInfluenceChanged", "glViewportChanged" }
            : List {};
        EXPECT_EQ(Announced(), expected) << c.name;
        EXPECT_EQ(Versioned(), c.changed) << c.name;
    }

    // A root still at -1 is raised to 0 (clamped, status 3): recorded, but no version or signal.
    Select({ J("Hips") });
    Scene::DecreaseSelectedJointsAndEffectorsUpInfluence();
    EXPECT_EQ(Value<int>(J("Hips"), "UpInfluence"), 0);
    EXPECT_EQ(m_Bus->Signals(), List {});

    Select({});
    // With an empty selection, each command reports its own message and sends no signal.
    Scene::IncreaseSelectedJointsAndEffectorsUpInfluence();
    EXPECT_EQ(m_Bus->CountReports("Cannot change up influence because no joint or effector is selected"), 1);
    Scene::DecreaseSelectedJointsDefaultDownInfluence();
    EXPECT_EQ(m_Bus->CountReports("Cannot change down influence because no joint is selected"), 1);
    EXPECT_EQ(m_Bus->Signals(), List {});
}

TEST_F(RigEditingTest, SelectionStepsReachEffectorsAndSmartFeet)
{
    const std::string foot = AttachFoot();
    Select({ J("LeftWrist") });
    const std::string effector = Joint::AttachNumIKEffector().front();
    Select({ foot, effector });
    // Going to the root means reaching the full depth above the attached joint: 5 for the effector
    // on the wrist and 3 for the foot. Smart feet are included here, unlike in the pinning
    // command, and one signal covers both.
    Scene::SetSelectedJointsAndEffectorsUpInfluenceToRoot();
    EXPECT_EQ(Effector::GetUpInfluence(effector), 5);
    EXPECT_EQ(Effector::GetUpInfluence(foot), 3);
    EXPECT_EQ(m_Bus->Count("sceneEffectorsInfluenceChanged"), 1);

    m_Bus->Clear();
    // Both are already at the root, so repeating the command sends nothing.
    Scene::SetSelectedJointsAndEffectorsUpInfluenceToRoot();
    EXPECT_TRUE(m_Bus->Signals().empty());

    const std::string elbow = J("LeftElbow");
    Select({ elbow });
    // The elbow has only the wrist below it, so reaching the tip gives a down influence of 1.
    Scene::SetSelectedJointsDownInfluenceToTip();
    EXPECT_EQ(Value<int>(elbow, "DownInfluence"), 1);
    Scene::SetSelectedJointsDownInfluenceToZero();
    EXPECT_EQ(Value<int>(elbow, "DownInfluence"), 0);
    Scene::SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch();
    // LeftElbow -> LeftShoulder -> Chest, which branches: one ancestor moves.
    EXPECT_EQ(Value<int>(elbow, "UpInfluence"), 1);
}

TEST_F(RigEditingTest, AnatomicalTypeAndSketchableOverTheSelection)
{
    const std::string spine = J("Spine");
    const std::string chest = J("Chest");
    Select({ spine, chest });
    // Type 4 is refused with one report for the whole selection, not one for each joint, and the
    // signal is sent even so. Type 7 is accepted and written to both joints.
    Scene::SetSelectedJointsAnatomicalType(4);
    EXPECT_EQ(m_Bus->CountReports("Cannot set joint type"), 1);
    EXPECT_EQ(m_Bus->Signals(), List { "jointsAnatomicalTypeChanged" });
    m_Bus->Clear();
    Scene::SetSelectedJointsAnatomicalType(7);
    EXPECT_EQ(Value<int>(spine, "AnatomicalType"), 7);
    EXPECT_EQ(Value<int>(chest, "AnatomicalType"), 7);
    EXPECT_EQ(Announced(), List { "jointsAnatomicalTypeChanged" });
    EXPECT_TRUE(Versioned());
    m_Renderer->RenderUpdate();

    Scene::SetSelectedJointsSketchable(false);
    EXPECT_FALSE(Value<bool>(spine, "Sketchable"));
    Select({});
    Scene::SetSelectedJointsSketchable(true);
    EXPECT_EQ(m_Bus->CountReports("Cannot change sketchable because no joint is selected"), 1);
}

TEST_F(RigEditingTest, SmartFootSettersCheckTheirRanges)
{
    const std::string foot = AttachFoot();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        // The setters share one signature, so a function pointer lets a single table cover them
        // all.
        double (*set)(const std::string&, double);
        double value;
        bool accepted;
        const char* message;
    };
    // The limits themselves are accepted and values just outside are refused: scale from 0 up, the
    // angles up to 180, and roll from -100 to 200. NaN compares false with everything, so a plain
    // test for a value below zero would let it through; its row guards against that. Accepted rows
    // must differ from the foot's current value, because each one is expected to commit a version.
    const Case cases[] = {
        { &SmartFoot::SetFootprintScale, 0.0, true, "" },
        { &SmartFoot::SetFootprintScale, -0.001, false, "Cannot set footprint scale" },
        { &SmartFoot::SetFootprintScale, nan, false, "Cannot set footprint scale" },
        { &SmartFoot::SetHeelStraightAngle, 180.0, true, "" },
        { &SmartFoot::SetHeelStraightAngle, 180.0001, false, "Cannot set heel straight angle" },
        { &SmartFoot::SetToeStraightAngle, 0.0, true, "" },
        { &SmartFoot::SetToeStraightAngle, -1.0, false, "Cannot set toe straight angle" },
        { &SmartFoot::SetMaxBendAngle, 180.5, false, "Cannot set max bend angle" },
        { &SmartFoot::SetRoll, -100.0, true, "" },
        { &SmartFoot::SetRoll, 200.0, true, "" },
        { &SmartFoot::SetRoll, 200.5, false, "Cannot set roll" },
        { &SmartFoot::SetRoll, -100.5, false, "Cannot set roll" },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        // The baseline is taken anew for each row, so a version from an earlier row is not counted
        // again.
        m_Head = Head();
        const double result = c.set(foot, c.value);
        if (c.accepted) {
            EXPECT_EQ(result, c.value);
            EXPECT_TRUE(Versioned()) << c.value;
        } else {
            EXPECT_EQ(m_Bus->CountReports(c.message), 1) << c.message << " " << c.value;
            EXPECT_FALSE(Versioned());
            // A refused value commits nothing but still sends the viewport signal.
            EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
        }
    }
    m_Bus->Clear();
    // The last accepted roll is 200. The request differs from it by only 0.000001, so it counts as
    // no change: the stored 200 is returned and no range report appears, although the request lies
    // just over the limit.
    EXPECT_EQ(SmartFoot::SetRoll(foot, 200.000001), 200.0);
    EXPECT_TRUE(m_Bus->Events().empty());

    m_Bus->Clear();
    // For an unknown node the setter returns DBL_MAX, which cannot be mistaken for a valid roll,
    // and the pivot getter returns the zero vector. Neither leaves an event.
    EXPECT_EQ(SmartFoot::SetRoll("not-a-node", 10.0), DBL_MAX);
    ExpectNear(SmartFoot::GetToePivotTranslation("not-a-node"), maths::Real3(0.0, 0.0, 0.0));
    EXPECT_TRUE(m_Bus->Events().empty());
}

// The foot rolls about the heel, then bends at the ball with the heel raised, then tips over the toe; the
// ankle is turned and the body raised first, so the rig's frames are not the world's.
TEST_F(RigEditingTest, SmartFootRollsThroughHeelBallAndToeOnTheSolver)
{
    const std::string ankle = J("LeftAnkle");
    const std::string ball = J("LeftBall");
    SetValue(ankle, "LocalRotation", maths::QuatExpMap(0.0, 0.5, 0.0));
    SetValue(J("Hips"), "LocalTranslation", maths::Real3(0.0, 1.1, 0.0));
    m_Renderer->RenderUpdate();
    // The rest values are read after the update and before the foot is attached, so they describe
    // the altered pose without any influence from the foot.
    const maths::Real3 rest = WorldPosition(ankle);
    const maths::QuatExpMap ballRest = Value<maths::QuatExpMap>(ball, "LocalRotation");
    const std::string foot = AttachFoot();

    struct Phase {
        double roll;
        maths::Real3 ankle; // world position after the solve
        maths::Real3 ballRotation;
    };
    std::vector<Phase> phases;
    // The rolls stand for rest, heel, ball and toe in that order, and the checks below index
    // phases by it: 0 is rest, 1 is -50, 2 is 50 and 3 is 150. The pose is not reset between them,
    // so each phase starts from the one before.
    for (double roll : { 0.0, -50.0, 50.0, 150.0 }) {
        SmartFoot::SetRoll(foot, roll);
        // Repeated updates give the solve several passes from its own last result before the pose
        // is read.
        for (int i = 0; i < 5; ++i) {
            m_Renderer->RenderUpdate();
        }
        const maths::QuatExpMap rotation = Value<maths::QuatExpMap>(ball, "LocalRotation");
        phases.push_back({ roll, WorldPosition(ankle), rotation.GetExpMap() });
    }
    // At rest the solve keeps the ankle where it was and the ball as it was.
    ExpectNear(phases[0].ankle, rest, 1e-3);
    ExpectNear(phases[0].ballRotation, ballRest.GetExpMap(), 1e-9);
    // Heel phase: the ball keeps its rest rotation.
    ExpectNear(phases[1].ballRotation, ballRest.GetExpMap(), 1e-9);
    // Ball phase: the heel lifts, so the ankle rises, and the ball bends.
    EXPECT_GT(phases[2].ankle.y, rest.y + 0.01);
    // The length of the difference between the exponential maps measures how far the ball has
    // bent; 0.1 is far above the 1e-9 allowed while it is at rest.
    EXPECT_GT((phases[2].ballRotation - ballRest.GetExpMap()).Length(), 0.1);
    // Toe phase: the foot tips further over the toe, the ankle higher still.
    EXPECT_GT(phases[3].ankle.y, phases[2].ankle.y);
}

TEST_F(RigEditingTest, SmartFootKeysAndPivots)
{
    const std::string foot = AttachFoot();
    // The foot is attached before the lock is taken, as the commands run without it. The Impl
    // functions and graph calls that follow need it held to the end of the test.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_TRUE(SmartFootImpl::GetKeys(foot).empty());
    const List pivots = SmartFootImpl::GetPivots(foot);
    ASSERT_EQ(pivots.size(), 3u);
    // A set makes the check independent of the order in which the pivots are returned, while the
    // size check above it catches an extra or missing one.
    std::set<std::string> names;
    for (const std::string& pivot : pivots) {
        names.insert(m_Graph->GetNode(pivot)->GetName());
    }
    EXPECT_EQ(names, (std::set<std::string> { "LeftAnkle_BallPivot", "LeftAnkle_HeelPivot", "LeftAnkle_ToePivot" }));
    EXPECT_TRUE(EffectorImpl::GetKeys(foot).empty());
}

TEST_F(RigEditingTest, EffectorStepsOnANodeThatIsNoEffectorChangeNothing)
{
    const std::string wrist = J("LeftWrist");
    // The wrist is a valid node but a joint, not an effector. It is treated like an unknown one:
    // the request is returned, one report is made and nothing is announced.
    EXPECT_EQ(Effector::SetUpInfluence(wrist, 2), 2);
    EXPECT_EQ(m_Bus->CountReports("Cannot retrieve joint from SG"), 1);
    EXPECT_TRUE(m_Bus->Signals().empty());
    Select({});
    EXPECT_TRUE(Joint::AttachNumIKEffector().empty());
}

TEST_F(RigEditingTest, PivotTranslationSettersKeepAPureTranslation)
{
    const std::string foot = AttachFoot();
    const maths::Real3 heel(0.0, 0.0, -0.2);
    ExpectNear(SmartFoot::SetHeelPivotTranslation(foot, heel), heel);
    // Reading the pivot again after an update shows that the value survives evaluation and was not
    // merely echoed by the setter.
    m_Renderer->RenderUpdate();
    ExpectNear(SmartFoot::GetHeelPivotTranslation(foot), heel);
    EXPECT_EQ(m_Bus->Count("smartFootHeelPivotTranslationChanged"), 1);

    m_Bus->Clear();
    // A shift of 0.000005 is too small to count as a change, so the stored value is returned.
    // ExpectNear's default tolerance of 1e-9 is tight enough to tell -0.2 from the requested
    // -0.199995.
    ExpectNear(SmartFoot::SetHeelPivotTranslation(foot, heel + maths::Real3(0.0, 0.0, 5e-6)), heel);
    EXPECT_TRUE(m_Bus->Events().empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NaN component is enough to refuse the whole vector; the result is the toe pivot's
    // untouched starting offset of 0.3 along z.
    ExpectNear(SmartFoot::SetToePivotTranslation(foot, maths::Real3(nan, 0.0, 0.0)), maths::Real3(0.0, 0.0, 0.3));
    EXPECT_EQ(m_Bus->CountReports("Cannot set pivot translation"), 1);
}

} // namespace rigediting
} // namespace velk::command
