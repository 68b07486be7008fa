/*
 * Drives mouse drags of joints through the Scene commands and checks the pose, the selection and
 * the signals they leave. An IK drag runs from StartNodesManipulation, which puts temporary
 * effectors in the place of the selected joints, through ManipulateSelectedNodes for each mouse
 * move, to EndNodesManipulation, which removes the effectors and selects the joints again. Brush
 * and mode come from the tool settings node, so they are set before the drag. RenderUpdate after a
 * move stands for the frame that solves the pose, so positions are compared after it. Direct
 * rotation, joint reset, the copy filter and the camera direction are tested here as well.
 */
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::dragtest {

namespace T = scene::NodeTypes;
constexpr double kPi = 3.14159265358979323846;

class DragTest : public test::LockedValuesAndJoints<test::CharacterSceneHarness> {
protected:
    // Brush and mode are attributes of the tool settings node, which the commands read for
    // themselves; no command here takes them as arguments.
    void Tool(scene::Brush brush, scene::ManipulationMode mode)
    {
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        SetValue(tool, "Brush", brush);
        SetValue(tool, "ManipulationMode", mode);
    }

    // The tests count on this replacing the selection: one of them selects the elbow while the
    // wrist is still selected and then expects a single effector.
    void Select(const std::vector<std::string>& joints) { Scene::SelectByUuids(joints, true, false); }

    std::vector<std::string> Selected() { return Scene::GetSelectedNodes(0); }

    // Nodes named like the drag's temporary nodes.
    int CountNamed(const std::string& name)
    {
        // Walks the whole graph and not the selection, so a temporary node that was left behind
        // but is no longer selected still counts.
        return static_cast<int>(CommandRunner::Query([this, &name] {
            int count = 0;
            for (const std::string& uuid : m_Graph->GetAllNodeUuids()) {
                count += m_Graph->GetNode(uuid)->GetName() == name ? 1 : 0;
            }
            return count;
        }));
    }

    maths::Real3 WorldPosition(const std::string& joint)
    {
        return Value<maths::Matrix4x4>(joint, "WorldTransform").GetTranslation();
    }
};

// Follows one drag through its whole life: the effector takes the joint's place in the selection,
// the moves act on it, the release removes it, and a single version made afterwards covers
// everything.
TEST_F(DragTest, PressMoveReleaseSolvesAndLeavesNoTemporaryNodeAndOneVersion)
{
    const std::string wrist = Joint("LeftWrist");
    Tool(scene::Brush::TranslateIK, scene::ManipulationMode::CameraPlane);
    Select({ wrist });
    const maths::Real3 before = WorldPosition(wrist);
    // Cleared after the selection, so the counts below are those of the drag alone.
    m_Bus->Clear();

    Scene::StartNodesManipulation();
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 1);
    EXPECT_EQ(CountNamed("PositionEffectorTransform"), 1);
    const std::vector<std::string> during = Selected();
    ASSERT_EQ(during.size(), 1U);
    EXPECT_EQ(m_Graph->GetNode(during.front())->GetName(), "TempNumIKEffector");
    // The effector starts exactly on its joint.
    const maths::Real3 target = Value<maths::Matrix4x4>(during.front(), "ParentTransform").GetTranslation();
    // If the effector started elsewhere, the first solve would pull the joint there before the
    // mouse had moved.
    EXPECT_TRUE(target.Equals(before, 1e-9));

    for (int move = 0; move < 5; ++move) {
        // During the drag the step answers the effector's uuid, not the wrist's, because the
        // effector is what is selected.
        EXPECT_EQ(Scene::ManipulateSelectedNodes(0.0, 10.0), during.front());
        m_Renderer->RenderUpdate();
    }
    EXPECT_EQ(m_Bus->Count("sceneSelectedNodesManipulated"), 5);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 5); // each step asks for its frame
    Scene::EndNodesManipulation();
    EXPECT_EQ(m_Bus->Count("sceneModified"), 0); // nothing committed during the drag
    EXPECT_TRUE(Scene::CreateVersion()); // the interface's one version after the release

    EXPECT_EQ(CountNamed("TempNumIKEffector"), 0);
    EXPECT_EQ(CountNamed("PositionEffectorTransform"), 0);
    EXPECT_EQ(Selected(), std::vector<std::string>({ wrist }));
    // Shows that the solver really moved the wrist, by more than a millimetre; without this the
    // undo check below would pass on a joint that never moved.
    EXPECT_GT((WorldPosition(wrist) - before).Length(), 1e-3);
    EXPECT_EQ(m_Bus->Count("sceneModified"), 1);
    EXPECT_FALSE(Scene::CreateVersion()); // the one version took the whole drag

    // Undo takes the joint back where the drag found it, and the next update does not solve it away again.
    ASSERT_TRUE(Scene::Undo());
    // An effector or target that survived the undo would pull the wrist away again in this update.
    m_Renderer->RenderUpdate();
    EXPECT_TRUE(WorldPosition(wrist).Equals(before, 1e-9));
}

// One joint that cannot be translated does not stop the drag: the elbow is reported and dropped,
// and the wrist is dragged alone.
TEST_F(DragTest, TranslationRefusesAJointWithoutUpInfluenceAndDeselectsIt)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    SetValue(elbow, "UpInfluence", 0);
    Tool(scene::Brush::TranslateIK, scene::ManipulationMode::CameraPlane);
    Select({ elbow, wrist });
    Scene::StartNodesManipulation();
    EXPECT_EQ(m_Bus->CountReports("LeftElbow up influence is 0 so it cannot translate."), 1);
    EXPECT_EQ(m_Bus->CountReports("Please increase up influence."), 1);
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 1);
    Scene::EndNodesManipulation();
    // The refused elbow stays out of the selection after the release; only the joints that were
    // dragged come back.
    EXPECT_EQ(Selected(), std::vector<std::string>({ wrist }));
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 0);

    // Rotation never refuses for the up influence.
    Tool(scene::Brush::RotateIK, scene::ManipulationMode::Z);
    // The elbow still has an up influence of 0 here, the value that made the translation refuse
    // it.
    Select({ elbow });
    m_Bus->Clear();
    Scene::StartNodesManipulation();
    EXPECT_EQ(m_Bus->Reports().size(), 0U);
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 1);
    Scene::EndNodesManipulation();
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 0);
}

// A start that fails for one joint fails for all of them, and must leave neither temporary nodes
// nor a changed selection.
TEST_F(DragTest, AbandonedStartRemovesWhatItMadeAndKeepsTheSelection)
{
    const std::string wrist = Joint("LeftWrist");
    const std::string elbow = Joint("LeftElbow");
    // The elbow under a second manager too: the start cannot choose one.
    const std::string second = m_Graph->GetNodesOfType(T::NumIKManager).back();
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        ASSERT_TRUE(m_Graph->Connect(elbow, "Self", second, "ControlledJoints"));
    }
    Tool(scene::Brush::TranslateIK, scene::ManipulationMode::CameraPlane);
    // The wrist comes first and has nothing against it, so its effector may already exist when the
    // elbow stops the start.
    Select({ wrist, elbow });
    Scene::StartNodesManipulation();
    EXPECT_EQ(m_Bus->CountReports("LeftElbow is connected to more than 1 NumIKManager."), 1);
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 0);
    EXPECT_EQ(CountNamed("PositionEffectorTransform"), 0);
    EXPECT_EQ(Selected(), std::vector<std::string>({ wrist, elbow }));
    // The release still arrives after an abandoned start, and must then leave the selection alone.
    Scene::EndNodesManipulation();
    EXPECT_EQ(Selected(), std::vector<std::string>({ wrist, elbow }));
}

// With a down influence of 1 the drag makes two effectors: one that moves the shoulder and one
// that holds the elbow, the joint just below.
TEST_F(DragTest, DownInfluenceHoldsTheJointsBelowAtPriorityOne)
{
    const std::string shoulder = Joint("LeftShoulder");
    SetValue(shoulder, "UpInfluence", 2);
    SetValue(shoulder, "DownInfluence", 1);
    Tool(scene::Brush::TranslateIK, scene::ManipulationMode::CameraPlane);
    Select({ shoulder });
    Scene::StartNodesManipulation();
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 2);
    // The expected reach is built from the effective value, not from the 2 written above, because
    // that is what the holder's influence is derived from.
    const int up = Value<int>(shoulder, "EffectiveUpInfluence");
    int holders = 0;
    for (const std::string& uuid : m_Graph->GetNodesOfType(T::NumIKEffector)) {
        // Priority 1 tells the holder from the effector being dragged, which has the same name.
        if (Value<int>(uuid, "Priority") == 1) {
            ++holders;
            EXPECT_EQ(Value<std::string>(uuid, "AttachedJoint"), Joint("LeftElbow"));
            // One step up from the elbow to the shoulder, then as far as the shoulder itself
            // reaches: an effective influence of 2 gives the holder 3.
            EXPECT_EQ(Value<int>(uuid, "UpInfluence"), 1 + up);
            EXPECT_EQ(
                Value<scene::PinningMode>(uuid, "PinningMode"), Value<scene::PinningMode>(shoulder, "DownPinningMode"));
        }
    }
    // Without this count the loop would pass when no effector has priority 1, since its checks
    // would not run.
    EXPECT_EQ(holders, 1);
    Scene::EndNodesManipulation();
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 0);
}

// A step with one of these brushes answers an empty string and warns, and does not announce a
// manipulation.
TEST_F(DragTest, StepsWithBrushesThatCannotDragWarnAndStaySilent)
{
    struct Case {
        scene::Brush brush;
        const char* warning;
    };
    const Case cases[] = {
        { scene::Brush::Scale, "Scale brush is not implemented yet." },
        { scene::Brush::Sketch, "This brush is unknown for the moment." },
    };
    Select({ Joint("LeftWrist") });
    for (const Case& c : cases) {
        Tool(c.brush, scene::ManipulationMode::CameraPlane);
        m_Bus->Clear();
        EXPECT_EQ(Scene::ManipulateSelectedNodes(5.0, 5.0), "");
        EXPECT_EQ(m_Bus->CountReports(c.warning), 1);
        EXPECT_EQ(m_Bus->CountReports("Thanks for your patience."), 1);
        EXPECT_EQ(m_Bus->Count("sceneSelectedNodesManipulated"), 0);
    }
    // The Sketch brush is still set from the last case, yet no warning comes: with nothing
    // selected the step ends before the brush matters.
    Scene::DeselectAll();
    m_Bus->Clear();
    EXPECT_EQ(Scene::ManipulateSelectedNodes(5.0, 5.0), "");
    EXPECT_TRUE(m_Bus->Events().empty());
}

// The selection brush drags nothing: its step announces itself but asks for no frame.
TEST_F(DragTest, SelectionBrushStepAnnouncesItselfWithoutAFrame)
{
    const std::string wrist = Joint("LeftWrist");
    Tool(scene::Brush::Selection, scene::ManipulationMode::CameraPlane);
    Select({ wrist });
    const maths::Real3 before = WorldPosition(wrist);
    m_Bus->Clear();
    EXPECT_EQ(Scene::ManipulateSelectedNodes(10.0, 10.0), wrist);
    EXPECT_EQ(m_Bus->Count("sceneSelectedNodesManipulated"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_TRUE(WorldPosition(wrist).Equals(before, 1e-12));
}

// Horizontal and vertical movement both count, the vertical one negatively, so 30 across and -10
// down add up to 40.
TEST_F(DragTest, DirectRotationTurnsAboutTheToolAxisBySensitivity)
{
    const std::string hips = Joint("Hips");
    SetValue(m_Graph->GetDefaultDisplaySettingsUuid(), "GizmosSensitivity", 10.0);
    Tool(scene::Brush::RotateFK, scene::ManipulationMode::Z);
    SetValue(m_Graph->GetDefaultToolSettingsUuid(), "Space", scene::Space::World);
    Select({ hips });
    m_Bus->Clear();
    EXPECT_EQ(Scene::RotateSelectedNodes(30.0, -10.0), hips);
    // (30 - (-10)) * 10 / 40 degrees about world Z.
    const maths::Quaternion expected({ 0, 0, 1 }, 10.0 * kPi / 180.0);
    const maths::Quaternion turned = Value<maths::QuatExpMap>(hips, "LocalRotation").GetQuaternion();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1. The whole local rotation is checked, which relies on the hips starting unturned.
    EXPECT_NEAR(
        std::fabs(turned.x * expected.x + turned.y * expected.y + turned.z * expected.z + turned.w * expected.w), 1.0,
        1e-9);
    EXPECT_EQ(m_Bus->Count("sceneSelectedNodesManipulated"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);

    // Not an axis: nothing turns, the step still announces itself.
    Tool(scene::Brush::RotateFK, scene::ManipulationMode::XY);
    // The worker tells that nothing turned, while the command below still answers the selected
    // joint.
    EXPECT_EQ(SceneImpl::RotateSelectedNodes({ hips }, 30.0, 0.0), "false");
    m_Bus->Clear();
    EXPECT_EQ(Scene::RotateSelectedNodes(30.0, 0.0), hips);
    EXPECT_EQ(m_Bus->Count("sceneSelectedNodesManipulated"), 1);
    const maths::Quaternion still = Value<maths::QuatExpMap>(hips, "LocalRotation").GetQuaternion();
    // Still the 10 degrees of the first step: neither call with the XY mode added to them.
    EXPECT_NEAR(std::fabs(still.x * expected.x + still.y * expected.y + still.z * expected.z + still.w * expected.w),
        1.0, 1e-9);
}

// A drag of the direct rotation brush turns the joint as the ring shows, or says, once, why it does not: a smart
// foot holds the leg, which the IK turns back; a hinge knee turns about its own axis alone.
TEST_F(DragTest, DirectRotationTurnsTheJointOrSaysWhyNot)
{
    // Only the left leg gets a smart foot. The left hip is therefore held by the IK, while the
    // right knee is held by nothing but its own joint.
    Select({ Joint("LeftAnkle"), Joint("LeftBall") });
    ASSERT_FALSE(command::Joint::AttachSmartFoot().empty());
    m_Renderer->RenderUpdate();
    const struct {
        const char* turned;
        // A joint turning about itself stays where it is, so the turn is measured on a joint
        // further down the chain.
        const char* below;
        std::string warning;
        std::string advice;
    } cases[] = {
        { "LeftHip", "LeftAnkle",
            "LeftHip is held by LeftAnkle_SmartFoot: the IK turns it back to keep LeftAnkle_SmartFoot on its target.",
            "Drag LeftAnkle_SmartFoot with Translate IK instead, or set its pinning to None to turn LeftHip by hand." },
        { "RightKnee", "RightAnkle",
            "RightKnee does not turn about X as far as the ring asks: its joint type or its limits hold it.",
            "Turn it on another ring, or change its anatomical type or limits in its properties." },
        { "Spine", "Chest", "", "" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.turned);
        Tool(scene::Brush::RotateFK, scene::ManipulationMode::X);
        SetValue(m_Graph->GetDefaultToolSettingsUuid(), "Space", scene::Space::World);
        Select({ Joint(k.turned) });
        const maths::Real3 before = WorldPosition(Joint(k.below));
        m_Bus->Clear();
        ASSERT_TRUE(Scene::StartNodeDrag());
        // Four moves of 10 make 40, which at a sensitivity of 10 gives 40 * 10 / 40 = 10 degrees.
        // Several moves are needed to show that the warning comes once for the drag and not once
        // for each step.
        for (int move = 0; move < 4; ++move) {
            Scene::RotateSelectedNodes(10.0, 0.0);
            m_Renderer->RenderUpdate();
        }
        Scene::FinishNodeDrag(false);
        m_Renderer->RenderUpdate();
        const bool told = !k.warning.empty();
        // One report holds both sentences, the warning and the advice, so the total is 1 and not
        // 2.
        EXPECT_EQ(m_Bus->Reports().size(), told ? 1U : 0U);
        if (told) {
            EXPECT_EQ(m_Bus->CountReports(k.warning), 1);
            EXPECT_EQ(m_Bus->CountReports(k.advice), 1);
        }
        // Ten degrees about X swing the joint below by centimetres, unless the foot's target or the hinge holds it.
        EXPECT_EQ((WorldPosition(Joint(k.below)) - before).Length() > 1e-2, !told);
    }
}

// With a selection only the selected joints are reset; with none, all of them are.
TEST_F(DragTest, ResetGivesTheSelectedOrEveryJointItsDefaultPose)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string knee = Joint("LeftKnee");
    const maths::QuatExpMap turned(maths::Quaternion({ 0, 0, 1 }, 0.5));
    SetValue(elbow, "LocalRotation", turned);
    SetValue(knee, "LocalRotation", turned);
    Select({ elbow });
    m_Bus->Clear();
    EXPECT_EQ(Scene::ResetSelectedJoints(), "true");
    // The default pose of these joints is no rotation, which is what a default-made QuatExpMap
    // stands for.
    EXPECT_EQ(Value<maths::QuatExpMap>(elbow, "LocalRotation"), maths::QuatExpMap());
    // The knee was turned as well but not selected, so it keeps its rotation until the second
    // reset.
    EXPECT_EQ(Value<maths::QuatExpMap>(knee, "LocalRotation"), turned);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
    Scene::DeselectAll();
    Scene::ResetSelectedJoints();
    EXPECT_EQ(Value<maths::QuatExpMap>(knee, "LocalRotation"), maths::QuatExpMap());
}

TEST_F(DragTest, CopyPasteFilterAndCameraDirection)
{
    // The settings node lists the pastable attributes for each node type. Center fails below
    // because it is not in the list for Joint, and NoSuchType because it has no list.
    SetValue(m_Graph->GetCopyPasteSettingsUuid(), "Joint", std::vector<std::string>({ "LocalRotation" }));
    struct Case {
        const char* type;
        const char* attribute;
        bool pastable;
    };
    const Case cases[] = {
        { "Joint", "LocalRotation", true },
        { "Joint", "Center", false },
        { "NoSuchType", "LocalRotation", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandRunner::Query([&c] { return SceneImpl::IsCopyPastable(c.type, c.attribute); }), c.pastable)
            << c.type << "." << c.attribute;
    }

    const std::string hips = Joint("Hips");
    // The camera stands 4 in front of the hips along Z, and the direction comes back as (0, 0, 1):
    // it points from the node to the camera and has length 1, not 4.
    SetValue(m_Graph->GetDefaultCameraUuid(), "Position", WorldPosition(hips) + maths::Real3(0.0, 0.0, 4.0));
    EXPECT_TRUE(CommandRunner::Query([&hips] {
        return SceneImpl::NodeToCameraDirection(hips);
    }).Equals(maths::Real3(0.0, 0.0, 1.0), 1e-9));
    // With the camera exactly on the node there is no direction. The answer must be the zero
    // vector and not the NaN that dividing by a zero length would give.
    SetValue(m_Graph->GetDefaultCameraUuid(), "Position", WorldPosition(hips));
    EXPECT_EQ(CommandRunner::Query([&hips] { return SceneImpl::NodeToCameraDirection(hips); }), maths::Real3(0, 0, 0));
}

// The drag swaps joints for effectors in the selection, so whatever points at the selected joints,
// the leader or the IK roots, must follow the swap and be put back afterwards.
TEST_F(DragTest, TheDragKeepsTheLeaderAndRootModeKeepsTheDraggedRoots)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    const auto leader = [] { return CommandRunner::Query([] { return SceneImpl::GetDefaultSelectedNodesLeader(); }); };
    Tool(scene::Brush::RotateIK, scene::ManipulationMode::Z);
    // Two joints, so that the restored order and the choice of leader are tested and not just the
    // set of selected nodes.
    Select({ wrist, elbow });
    const std::string before = leader();
    Scene::StartNodesManipulation();
    EXPECT_EQ(m_Graph->GetNode(leader())->GetName(), "TempNumIKEffector");
    Scene::EndNodesManipulation();
    EXPECT_EQ(leader(), before);
    EXPECT_EQ(Selected(), std::vector<std::string>({ wrist, elbow }));

    // Root-selection mode: the group's IK roots become the dragged effectors, then the dragged joints.
    Scene::ToggleRootSelectionGroup();
    const std::string group = m_Graph->GetNodesSelectionGroupUuid();
    const std::vector<std::string> roots = Value<std::vector<std::string>>(group, "IkRoots");
    ASSERT_FALSE(roots.empty());
    Scene::StartNodesManipulation();
    const std::vector<std::string> during = Value<std::vector<std::string>>(group, "IkRoots");
    // Each root is replaced by one effector: none is lost and none is added beside it.
    ASSERT_EQ(during.size(), roots.size());
    EXPECT_EQ(m_Graph->GetNode(during.front())->GetName(), "TempNumIKEffector");
    Scene::EndNodesManipulation();
    EXPECT_EQ(Value<std::vector<std::string>>(group, "IkRoots"), roots);
    EXPECT_EQ(CountNamed("TempNumIKEffector"), 0);
}

// An effector on each wrist holding it 25 cm in front of where it stands, at the default priority, and a Translate IK
// drag of the chest below them (reaching the hips), 800 moves of half a millimetre sideways, a redraw after each:
// the chest follows the drag, each hand stays as near its effector as its arm reaches (the arm stretched towards it
// once the shoulder is too far), and no joint jumps from one move to the next.
TEST_F(DragTest, DraggingTheChestUnderHeldHandsFollowsTheDragAndHoldsTheHandsAsFarAsTheArmsReach)
{
    struct Held {
        std::string effector;
        std::string shoulder;
        std::string wrist;
        // Length of the arm along its bones, shoulder to elbow to wrist, which is the furthest the
        // hand can get from the shoulder.
        double arm = 0.0;
    };
    // The elbows bent a little forward and kept on that side, as the warning at the effectors' attachment asks: a
    // straight elbow with no side could bend either way.
    for (const std::string side : { "Left", "Right" }) {
        SetValue(Joint(side + "Elbow"), "LocalRotation",
            maths::QuatExpMap(maths::Real3(0.0, side == "Left" ? -0.2 : 0.2, 0.0)));
    }
    Select({ Joint("LeftElbow"), Joint("RightElbow") });
    Scene::SetCurrentPoseAsPreferredPose();
    std::vector<Held> held;
    for (const std::string side : { "Left", "Right" }) {
        Held hand { "", Joint(side + "Shoulder"), Joint(side + "Wrist"), 0.0 };
        const maths::Real3 elbow = WorldPosition(Joint(side + "Elbow"));
        // Measured in the starting pose. The bent elbow does not matter, because the two bone
        // lengths are added and not the straight distance from shoulder to wrist.
        hand.arm = (elbow - WorldPosition(hand.shoulder)).Length() + (WorldPosition(hand.wrist) - elbow).Length();
        Select({ hand.wrist });
        // Before a double colon C++ looks only for types and namespaces, so this is the Joint
        // command class and not the fixture's Joint function that looks up a joint by name.
        const std::vector<std::string> made = Joint::AttachNumIKEffector();
        ASSERT_EQ(made.size(), 1U);
        EXPECT_EQ(Value<int>(made.front(), "Priority"), 1);
        hand.effector = made.front();
        maths::Matrix4x4 target = Value<maths::Matrix4x4>(hand.effector, "ParentTransform");
        target.SetTranslation(target.GetTranslation() + maths::Real3(0.0, 0.0, 0.25));
        SetValue(hand.effector, "ParentTransform", target);
        held.push_back(hand);
    }
    const std::string chest = Joint("Chest");
    SetValue(chest, "UpInfluence", 2);
    Scene::CreateVersion();
    m_Renderer->RenderUpdate();
    // How far each hand is from its effector beyond what its arm reaches from the shoulder.
    const auto handsBeyondReach = [this, &held] {
        double worst = 0.0;
        for (const Held& hand : held) {
            const maths::Real3 target = Value<maths::Matrix4x4>(hand.effector, "WorldTransform").GetTranslation();
            // Despite its name this is the gap the arm cannot close. With an arm of 0.5 and a
            // target 0.6 from the shoulder it is 0.1, so a hand 0.105 from the target counts as
            // 0.005 off. A target within reach gives 0, and the whole distance counts.
            const double reachable = std::max(0.0, (target - WorldPosition(hand.shoulder)).Length() - hand.arm);
            worst = std::max(worst, (WorldPosition(hand.wrist) - target).Length() - reachable);
        }
        return worst;
    };
    // The hands must already be on their effectors before the drag, or the limit checked after it
    // would say nothing about the drag.
    EXPECT_LT(handsBeyondReach(), 1e-2);

    Tool(scene::Brush::TranslateIK, scene::ManipulationMode::CameraPlane);
    Select({ chest });
    Scene::StartNodesManipulation();
    m_Renderer->RenderUpdate();
    ASSERT_EQ(Selected().size(), 1U);
    const std::string dragged = Selected().front();
    // Pixels per half millimetre, as a first move of one pixel measures them.
    const maths::Real3 before = Value<maths::Matrix4x4>(dragged, "WorldTransform").GetTranslation();
    // How far one pixel moves the effector depends on the view, so it is measured. If this pixel
    // moves it 0.002, each later move is 0.0005 / 0.002 = 0.25 pixels.
    Scene::ManipulateSelectedNodes(-1.0, 0.0);
    m_Renderer->RenderUpdate();
    // Taken after the measuring pixel, so that pixel is not part of the distance checked at the
    // end.
    const maths::Real3 start = Value<maths::Matrix4x4>(dragged, "WorldTransform").GetTranslation();
    // Guards the division below: an effector that did not move would make the pixel count
    // infinite.
    ASSERT_GT((start - before).Length(), 0.0);
    const double pixels = 0.0005 / (start - before).Length();
    const std::vector<std::string> joints = Joint::GetAll();
    std::map<std::string, maths::Real3> previous;
    for (const std::string& joint : joints) {
        previous[joint] = WorldPosition(joint);
    }
    double worstHands = 0.0;
    double largestJump = 0.0;
    for (int move = 0; move < 800; ++move) {
        // The same direction as the measuring move, so the 800 steps add up along one line.
        Scene::ManipulateSelectedNodes(-pixels, 0.0);
        m_Renderer->RenderUpdate();
        worstHands = std::max(worstHands, handsBeyondReach());
        for (const std::string& joint : joints) {
            const maths::Real3 now = WorldPosition(joint);
            // Compared with the move just before and not with the start, so a slow drift passes
            // and a sudden flip of an elbow shows.
            largestJump = std::max(largestJump, (now - previous[joint]).Length());
            previous[joint] = now;
        }
    }
    // Read before the release, which removes the effector.
    const maths::Real3 wanted = Value<maths::Matrix4x4>(dragged, "WorldTransform").GetTranslation();
    const maths::Real3 reached = WorldPosition(chest);
    Scene::EndNodesManipulation();
    // 800 moves of 0.0005 make 0.4. This checks the effector's own path, so the chest below is
    // compared with a target that really went that far.
    EXPECT_NEAR((wanted - start).Length(), 0.4, 1e-3);
    EXPECT_LT((reached - wanted).Length(), 1e-3) << "the chest stayed behind the drag";
    // Within a centimetre: the hand's held orientation shares the layer with its place.
    EXPECT_LT(worstHands, 1e-2) << "a held hand left its effector further than its arm had to";
    // Twenty times the half millimetre of one move: room for joints that swing more than the
    // chest, but not for a bend to the other side.
    EXPECT_LT(largestJump, 0.01) << "a joint jumped between two moves";
}

} // namespace velk::command::dragtest
