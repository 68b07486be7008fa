#include "command/Scene.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/SmallCharacter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace velk::command {
namespace {

namespace T = scene::NodeTypes;

using HarnessTest = test::CharacterSceneHarness;

// The harness's scene is what an import of two characters leaves: one manager and one default pose per
// import, the second character's names prefixed, nothing pending for undo.
TEST_F(HarnessTest, TwoImportedCharactersEachWithManagerAndDefaultPose)
{
    const std::size_t joints = test::SmallCharacter::Skeleton().size();
    EXPECT_EQ(Scene::GetJoints().size(), 2 * joints);
    EXPECT_EQ(Scene::GetNodes(T::NumIKManager).size(), 2U);
    EXPECT_EQ(Scene::GetJointByName("Hips"), m_FirstRoot);
    EXPECT_EQ(Scene::GetJointByName("B_Hips"), m_SecondRoot);
    const std::vector<std::string> poses = Scene::GetNodes(T::StaticPose);
    ASSERT_EQ(poses.size(), 2U);
    std::vector<std::size_t> sizes;
    for (const std::string& pose : poses) {
        std::vector<std::string> names;
        EXPECT_TRUE(m_Graph->GetAttributeValue(pose, "JointNames", names));
        sizes.push_back(names.size());
        EXPECT_EQ(m_Graph->GetNode(pose)->GetName(), "defaultPose");
    }
    // Each import stores the pose of every joint in the scene at that time.
    EXPECT_EQ(std::min(sizes[0], sizes[1]), joints);
    EXPECT_EQ(std::max(sizes[0], sizes[1]), 2 * joints);
    EXPECT_FALSE(Scene::CreateVersion());
    EXPECT_TRUE(m_Bus->Reports().empty());
}

} // namespace
} // namespace velk::command
