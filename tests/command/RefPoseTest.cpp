/*
 * Exercises the scene's reference pose commands on imported characters: capturing the current
 * pose, showing or hiding it, and switching its mode. Each test calls the Scene functions without
 * holding gSceneMutex, then checks the StaticPose node in the graph, the reports and signals
 * recorded on the bus, and the graph's modified flag. Direct graph lookups in the helpers take
 * gSceneMutex first. Clearing the bus between steps matters, because the expected counts and
 * signal lists cover only what happened since the last clear.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

namespace T = scene::NodeTypes;
using List = std::vector<std::string>;

class RefPoseTest : public test::LockedValues<test::CommandHarness> {
protected:
    // Takes the lock itself and gives an empty string when the scene has no manager, so call it
    // only where gSceneMutex is not already held.
    std::string Manager()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const List managers = m_Graph->GetNodesOfType(T::NumIKManager);
        return managers.empty() ? std::string() : managers.front();
    }

    // Several StaticPose nodes may exist for other purposes, so the node name "RefPose" decides
    // which ones count. The result is a list so that tests can prove there is none, or exactly
    // one.
    List RefPoses()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        List poses;
        for (const std::string& pose : m_Graph->GetNodesOfType(T::StaticPose)) {
            std::string name;
            m_Graph->GetAttributeValue(pose, "Name", name);
            if (name == "RefPose") {
                poses.push_back(pose);
            }
        }
        return poses;
    }

    // The controlled joints' names in the manager's order.
    List ControlledNames()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        List names;
        for (const std::string& element : m_Graph->GetConnectedArrayElements(Manager0(), "ControlledJoints")) {
            // Each array element is a string attribute whose value identifies a joint node; the
            // joint's name is then read from that node. Walking the elements in turn keeps the
            // manager's order.
            auto* attribute = dynamic_cast<scenegraph::SGAttribute<std::string>*>(m_Graph->GetAttribute(element));
            std::string name;
            m_Graph->GetAttributeValue(attribute->GetValue(), "Name", name);
            names.push_back(name);
        }
        return names;
    }

    // Unlike Manager, this takes no lock and needs at least one manager in the scene.
    // ControlledNames calls it while already holding gSceneMutex.
    std::string Manager0() { return m_Graph->GetNodesOfType(T::NumIKManager).front(); }
};

TEST_F(RefPoseTest, WithoutACharacterNothingIsCaptured)
{
    Scene::SetCurrentPoseAsRefPose();
    EXPECT_EQ(m_Bus->CountReports("No IK Manager found in the scene"), 1);
    EXPECT_EQ(m_Bus->CountReports("Please, load a character first."), 1);
    EXPECT_TRUE(RefPoses().empty());
    EXPECT_TRUE(m_Bus->Signals().empty());
    EXPECT_FALSE(m_Graph->IsModified());

    m_Bus->Clear();
    // The mode and visibility calls each report the missing manager once after the clear, giving
    // the 2 below. The mode call still hands back the requested value.
    EXPECT_EQ(Scene::SetRefPoseMode(2), 2U);
    EXPECT_FALSE(Scene::SetRefPoseVisibility(false));
    EXPECT_EQ(m_Bus->CountReports("No IK Manager found in the scene"), 2);
    EXPECT_TRUE(m_Bus->Signals().empty());
    // The automatic refresh says nothing when there is no character.
    m_Bus->Clear();
    Scene::UpdateRefPose();
    {
        // The SceneImpl function is called with the mutex held, unlike the Scene commands. The
        // inner block releases it before the bus is checked.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SceneImpl::ResetNumIKManagers();
    }
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(RefPoseTest, CaptureFillsSixListsInControlledJointOrder)
{
    const std::string root = ImportCharacter();
    Scene::SetCurrentPoseAsRefPose();
    const List poses = RefPoses();
    ASSERT_EQ(poses.size(), 1U);
    const std::string pose = poses.front();
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneModified", "glViewportChanged" }));
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The captured rotations reach the solver by a connection from the pose's
        // LocalRotationsOut to the manager's RefPose, so the manager must have that one source.
        EXPECT_EQ(m_Graph->GetConnectedNodes(Manager0(), "RefPose", "LocalRotationsOut"), List { pose });
    }
    const List names = Value<List>(pose, "JointNames");
    EXPECT_EQ(names, ControlledNames());
    EXPECT_EQ(names.size(), 17U);
    EXPECT_EQ(Value<std::vector<maths::Real3>>(pose, "LocalTranslations").size(), names.size());
    EXPECT_EQ(Value<std::vector<maths::Quaternion>>(pose, "LocalRotations").size(), names.size());
    EXPECT_EQ(Value<std::vector<maths::Real3>>(pose, "LocalScalings").size(), names.size());
    EXPECT_EQ(Value<std::vector<maths::Matrix4x4>>(pose, "ParentTransforms").size(), names.size());
    const auto worlds = Value<std::vector<maths::Matrix4x4>>(pose, "WorldTransforms");
    ASSERT_EQ(worlds.size(), names.size());
    // Checks content as well as length: the first stored matrix must equal the world transform of
    // the first named joint.
    EXPECT_EQ(worlds.front(), Value<maths::Matrix4x4>(Scene::GetJointByName(names.front()), "WorldTransform"));
    // The solver takes the reference now that it holds one rotation per controlled joint.
    EXPECT_EQ(Value<std::vector<maths::Quaternion>>(Manager(), "RefPose").size(), names.size());
    m_Renderer->RenderUpdate();

    m_Bus->Clear();
    // A second capture refills the existing node instead of adding one. The graph is already
    // modified, so sceneModified is not sent again and only the viewport signal remains.
    Scene::SetCurrentPoseAsRefPose();
    EXPECT_EQ(RefPoses().size(), 1U);
    EXPECT_EQ(m_Bus->Signals(), List { "glViewportChanged" });
    (void)root;
}

TEST_F(RefPoseTest, VisibilityMakesTheNodeOnFirstNeed)
{
    ImportCharacter();
    EXPECT_TRUE(Scene::SetRefPoseVisibility(true));
    ASSERT_EQ(RefPoses().size(), 1U);
    EXPECT_TRUE(m_Bus->Signals().empty());
    // Making the node for visibility does not capture anything, so its joint list is still empty.
    EXPECT_TRUE(Value<List>(RefPoses().front(), "JointNames").empty());

    EXPECT_FALSE(Scene::SetRefPoseVisibility(false));
    EXPECT_FALSE(Value<bool>(RefPoses().front(), "Visible"));
    EXPECT_EQ(m_Bus->Signals(), List { "glViewportChanged" });
    m_Bus->Clear();
    // Hiding a pose that is already hidden is no change and must stay silent.
    Scene::SetRefPoseVisibility(false);
    EXPECT_TRUE(m_Bus->Signals().empty());
    // The pose node it made is saved with the scene.
    EXPECT_TRUE(m_Graph->IsModified());
}

TEST_F(RefPoseTest, ModeAutoCapturesOnTheSwitchAndAfterFrameChanges)
{
    ImportCharacter();
    EXPECT_EQ(Scene::SetRefPoseMode(2), 2U);
    EXPECT_EQ(Value<scene::RefPoseMode>(Manager(), "RefPoseMode"), scene::RefPoseMode::Auto);
    ASSERT_EQ(RefPoses().size(), 1U);
    const std::string pose = RefPoses().front();
    EXPECT_EQ(Value<List>(pose, "JointNames").size(), 17U);
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneModified", "sceneRefPoseModeChanged", "glViewportChanged" }));

    m_Bus->Clear();
    // Choosing the current mode again must cause no second capture and no event.
    EXPECT_EQ(Scene::SetRefPoseMode(2), 2U);
    EXPECT_TRUE(m_Bus->Events().empty());

    // 3 is the first value past Auto, and -1 wraps to the largest unsigned value. Both are handed
    // back unchanged and still announced, but the graph must not be touched.
    for (unsigned refused : { 3U, static_cast<unsigned>(-1) }) {
        m_Bus->Clear();
        // The earlier capture left the graph modified, so the flag is reset to make the check
        // below speak for this call alone.
        m_Graph->SetModified(false);
        EXPECT_EQ(Scene::SetRefPoseMode(refused), refused);
        EXPECT_EQ(m_Bus->CountReports("Reference posture mode is not valid"), 1);
        EXPECT_EQ(m_Bus->Signals(), List { "sceneRefPoseModeChanged" });
        EXPECT_FALSE(m_Graph->IsModified());
    }

    // Auto: a frame change captures the edited pose; Manual: it does not.
    const std::string spine = Scene::GetJointByName("Spine");
    const maths::QuatExpMap bent(0.0, 0.0, 0.5);
    SetValue(spine, "LocalRotation", bent);
    Scene::SetCurrentFrame(3.0);
    const List names = Value<List>(pose, "JointNames");
    // std::find returns the end when the name is absent, which makes the index equal to the size;
    // the assertion below stops the test before that index is used.
    const std::size_t index = std::find(names.begin(), names.end(), "Spine") - names.begin();
    ASSERT_LT(index, names.size());
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(
        std::fabs(Value<std::vector<maths::Quaternion>>(pose, "LocalRotations")[index].Dot(bent.GetQuaternion())), 1.0,
        1e-12);

    Scene::SetRefPoseMode(1);
    // Mode 1 is Manual. The joint is reset and the frame moves on, so a capture here would
    // overwrite the bent rotation that the next check still expects.
    SetValue(spine, "LocalRotation", maths::QuatExpMap());
    Scene::SetCurrentFrame(4.0);
    EXPECT_NEAR(
        std::fabs(Value<std::vector<maths::Quaternion>>(pose, "LocalRotations")[index].Dot(bent.GetQuaternion())), 1.0,
        1e-12);
}

TEST_F(RefPoseTest, TwoManagersAreAnInternalError)
{
    ImportCharacter();
    // The second import adds another manager. With two, both commands below report an error and no
    // pose node is made, rather than one manager being picked.
    ImportCharacter("B_");
    m_Bus->Clear();
    Scene::SetCurrentPoseAsRefPose();
    EXPECT_EQ(Scene::SetRefPoseMode(1), 1U);
    EXPECT_EQ(m_Bus->CountReports("More than 1 NumIK Manager in the scene"), 2);
    EXPECT_TRUE(m_Bus->Signals().empty());
    EXPECT_TRUE(RefPoses().empty());
}

} // namespace
} // namespace velk::command
