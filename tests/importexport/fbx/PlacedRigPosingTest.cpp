// A rig below a node that is no joint, lifted, scaled and turned, with three skeleton roots under it, as exporters
// write characters: smart feet and effectors attached where the joints are leave the pose as it was, and moving them
// moves the joints as it moves them on the same rig standing in the world.

#include "command/Joint.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "importexport/fbx/FbxImportHarness.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "support/PlacedRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace velk::test {
namespace {

namespace T = scene::NodeTypes;
constexpr int kWorld = static_cast<int>(scene::Space::World);

using Positions = std::map<std::string, maths::Real3>;

double LargestMove(const Positions& a, const Positions& b)
{
    double largest = 0.0;
    for (const auto& [name, at] : a) {
        largest = std::max(largest, (b.at(name) - at).Length());
    }
    return largest;
}

class PlacedRigPosingTest : public FbxImportHarness {
protected:
    // Imports the rig and keeps where its "Hips" node places it.
    void Import(const FbxTextScene& scene)
    {
        ASSERT_EQ(command::Scene::ImportFile(Write(scene, "rig.fbx")), "true");
        m_Renderer->RenderUpdate();
        m_Placement = Value<maths::Matrix4x4>(Node(T::Joint, "LHipJoint"), "ParentTransform");
    }

    // A direction in the rig's own frame, as the world sees it.
    maths::Real3 ToWorld(const maths::Real3& direction) const { return direction * m_Placement.GetRotationMatrix(); }

    // Every joint where it stands, in the rig's own frame.
    Positions InRig() const
    {
        const maths::Matrix3x3 back = m_Placement.GetRotationMatrix().Inverse();
        Positions at;
        for (const std::string& joint : NodesOfType(T::Joint)) {
            at[command::Node::GetName(joint)]
                = (command::Node::GetTranslation(joint, kWorld) - m_Placement.GetTranslation()) * back;
        }
        return at;
    }

    maths::Matrix4x4 m_Placement;
};

// Both feet held by smart feet and both hands by effectors, on the rig as the file places it and on the same rig
// standing in the world: attaching them moves nothing, and the left foot and hand moved by the same amounts in the
// rig's frame give the same pose in it.
TEST_F(PlacedRigPosingTest, ControlsOnARigBelowAPlacedNodeMoveItAsOnTheRigStandingInTheWorld)
{
    const maths::Real3 footMove(0.0, 0.1, 0.05);
    const maths::Real3 handMove(0.0, -0.1, 0.1);
    std::map<std::string, Positions> posed;
    for (const bool placed : { false, true }) {
        SCOPED_TRACE(placed ? "placed" : "standing in the world");
        command::Scene::CreateNew();
        Import(
            placed ? placed_rig::Scene() : placed_rig::Scene({ 0.0, 0.0, 0.0 }, { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 1.0 }));
        ASSERT_EQ(NodesOfType(T::NumIKManager).size(), 3U) << "one solve for each skeleton root";
        const Positions rest = InRig();
        std::map<std::string, std::string> controls;
        for (const std::string side : { "Left", "Right" }) {
            command::Scene::SelectByUuids(
                { Node(T::Joint, side + "Foot"), Node(T::Joint, side + "ToeBase") }, true, false);
            controls[side + "Foot"] = command::Joint::AttachSmartFoot();
            ASSERT_FALSE(controls[side + "Foot"].empty());
            command::Scene::SelectByUuids({ Node(T::Joint, side + "Hand") }, true, false);
            const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
            ASSERT_EQ(effectors.size(), 1U);
            controls[side + "Hand"] = effectors.front();
        }
        m_Renderer->RenderUpdate();
        EXPECT_LT(LargestMove(rest, InRig()), 1e-6) << "attaching the controls moved the rig";

        for (const auto& [control, move] : { std::pair { "LeftFoot", footMove }, std::pair { "LeftHand", handMove } }) {
            const std::string uuid = controls.at(control);
            command::Node::SetTranslation(uuid, command::Node::GetTranslation(uuid, kWorld) + ToWorld(move), kWorld);
        }
        m_Renderer->RenderUpdate();
        const Positions moved = InRig();
        // The ankle goes where the foot went; the hand most of the way, its turn held too.
        EXPECT_NEAR((moved.at("LeftFoot") - rest.at("LeftFoot")).Length(), footMove.Length(), 2e-3);
        EXPECT_LT((moved.at("LeftHand") - (rest.at("LeftHand") + handMove)).Length(), 0.2 * handMove.Length());
        EXPECT_LT((moved.at("RightFoot") - rest.at("RightFoot")).Length(), 1e-3) << "the right foot stays on its pin";
        posed[placed ? "placed" : "world"] = moved;

        // A Translate IK drag of the head along the world's x: the drag's handle moves along it from the head, and
        // the head, bending the spine, follows it.
        SetValue(m_Graph->GetDefaultToolSettingsUuid(), "Brush", scene::Brush::TranslateIK);
        SetValue(m_Graph->GetDefaultToolSettingsUuid(), "ManipulationMode", scene::ManipulationMode::X);
        SetValue(m_Graph->GetDefaultToolSettingsUuid(), "Space", scene::Space::World);
        const std::string headJoint = Node(T::Joint, "Head");
        const maths::Real3 headBefore = command::Node::GetTranslation(headJoint, kWorld);
        command::Scene::SelectByUuids({ headJoint }, true, false);
        ASSERT_TRUE(command::Scene::StartNodesManipulation());
        const std::vector<std::string> handles = command::Scene::GetSelectedNodes(0);
        ASSERT_EQ(handles.size(), 1U);
        for (int move = 0; move < 2; ++move) {
            command::Scene::ManipulateSelectedNodes(-2.0, 0.0);
            m_Renderer->RenderUpdate();
        }
        const maths::Real3 handle = command::Node::GetTranslation(handles.front(), kWorld);
        EXPECT_GT(std::fabs(handle.x - headBefore.x), 0.01);
        EXPECT_LT((maths::Real3(headBefore.x, handle.y, handle.z) - headBefore).Length(), 1e-9);
        EXPECT_LT((command::Node::GetTranslation(headJoint, kWorld) - handle).Length(),
            0.2 * std::fabs(handle.x - headBefore.x));
        command::Scene::EndNodesManipulation();

        // The node above moved: the feet stay on their pins, the body goes with it.
        const std::string body = Node(T::Transform, "HipsTransform");
        ASSERT_FALSE(body.empty());
        const maths::Real3 foot = command::Node::GetTranslation(Node(T::Joint, "RightFoot"), kWorld);
        const maths::Real3 head = command::Node::GetTranslation(Node(T::Joint, "Head"), kWorld);
        const maths::Real3 lowered(0.0, -0.1, 0.05);
        command::Node::SetTranslation(body, command::Node::GetTranslation(body, kWorld) + lowered, kWorld);
        m_Renderer->RenderUpdate();
        EXPECT_LT((command::Node::GetTranslation(Node(T::Joint, "RightFoot"), kWorld) - foot).Length(), 2e-3);
        EXPECT_LT((command::Node::GetTranslation(Node(T::Joint, "Head"), kWorld) - (head + lowered)).Length(), 1e-9);
    }
    EXPECT_LT(LargestMove(posed.at("world"), posed.at("placed")), 1e-3);
}

} // namespace
} // namespace velk::test
