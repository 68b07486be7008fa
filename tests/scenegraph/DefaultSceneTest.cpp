/*
 * Checks the scene graph at three moments: after a reset, once animation layers are set up, and
 * after joint trees are imported. The tests work on the fixture's `m_Graph` and find nodes by uuid
 * or by type and name, then read their attributes and connections back through the graph. Getters
 * that return nothing but a status fill a local variable, so several of those start at a value the
 * check would reject. The last test builds its own joint tree, because its expected numbers depend
 * on where that tree branches.
 */
#include "DefaultSceneFixture.h"

#include "maths/Real3.h"
#include "scene/Color.h"

#include <algorithm>
#include <map>

namespace velk::scenegraph::test {
namespace {

namespace T = scene::NodeTypes;

using DefaultSceneTest = DefaultSceneTestBase;

TEST_F(DefaultSceneTest, ResetBuildsTheDefaultNodesWithTheLightSetUp)
{
    const std::vector<std::string> shown = m_Graph->Reset();
    EXPECT_EQ(shown, std::vector<std::string> { m_Graph->GetDefaultDirectionalUuid() });
    // The total also covers nodes the loop below does not name, such as the light and its
    // transform, so adding or removing a default node changes this number.
    EXPECT_EQ(m_Graph->GetAllNodeUuids().size(), 23u);
    // Modified and changed are separate flags: a reset clears the first and leaves the second set.
    EXPECT_FALSE(m_Graph->IsModified());
    EXPECT_TRUE(m_Graph->IsChanged());
    for (const std::string& uuid :
        { m_Graph->GetDefaultCameraUuid(), m_Graph->GetNodesSelectionGroupUuid(), m_Graph->GetKeysSelectionGroupUuid(),
            m_Graph->GetKeysInACVSelectionGroupUuid(), m_Graph->GetDefaultDisplaySettingsUuid(),
            m_Graph->GetDefaultToolSettingsUuid(), m_Graph->GetCopyPasteSettingsUuid(),
            m_Graph->GetDefaultSketchSettingsUuid(), m_Graph->GetDefaultMirrorSettingsUuid(),
            m_Graph->GetDefaultPosesSequenceUuid(), m_Graph->GetDefaultTimeUuid(),
            m_Graph->GetDefaultSceneSettingsUuid(), m_Graph->GetDefaultAnimCurvesViewSettingsUuid(),
            m_Graph->GetDefaultFbxOptionsSettingsUuid(), m_Graph->GetDefaultGhostsViewSettingsUuid(),
            m_Graph->GetDefaultStreamingSettingsUuid(), m_Graph->GetHeadUuid() }) {
        ASSERT_NE(m_Graph->GetNode(uuid), nullptr);
        EXPECT_TRUE(m_Graph->GetNode(uuid)->IsDefault());
    }
    const std::string light = m_Graph->GetDefaultDirectionalUuid();
    // The light takes its place from a separate transform node, so its position is checked there
    // and not on the light.
    const std::vector<std::string> transform = m_Graph->GetConnectedNodes(light, "ParentTransform", "WorldTransform");
    ASSERT_EQ(transform.size(), 1u);
    EXPECT_EQ(m_Graph->GetNode(transform.front())->GetName(), "defaultDirectionalTransform");
    maths::Real3 translation;
    m_Graph->GetAttributeValue<maths::Real3>(transform.front(), "LocalTranslation", translation);
    EXPECT_EQ(translation, maths::Real3(0.0, 5.0, 0.0));
    double inner = 0.0;
    double outer = 0.0;
    scene::Color color;
    m_Graph->GetAttributeValue<double>(light, "InnerAngle", inner);
    m_Graph->GetAttributeValue<double>(light, "OuterAngle", outer);
    m_Graph->GetAttributeValue<scene::Color>(light, "Color", color);
    EXPECT_EQ(inner, 40.0);
    EXPECT_EQ(outer, 80.0);
    EXPECT_EQ(color, scene::Color(1.0, 1.0, 0.8, 1.0));
    // The reset builds its nodes without leaving an undo step, so a user cannot undo the default
    // scene away.
    EXPECT_FALSE(m_Graph->Undo());
}

TEST_F(DefaultSceneTest, FirstAnimationLayerIsTheCurrentBaseLayer)
{
    m_Graph->InitAnimLayers();
    const std::string layer = m_Graph->GetCurrentAnimLayer();
    ASSERT_NE(m_Graph->GetNode(T::AnimLayer, layer), nullptr);
    EXPECT_EQ(m_Graph->GetNode(layer)->GetName(), "Base Anim Layer");
    // Level 0 is the expected answer, so the variable starts at -1: a read that wrote nothing
    // would fail the check.
    int level = -1;
    m_Graph->GetAttributeValue<int>(layer, "Level", level);
    EXPECT_EQ(level, 0);
}

TEST_F(DefaultSceneTest, ImportedSkeletonGetsOneManagerAndItsStandardConnections)
{
    SGBaseNode* hips = ImportCharacter();
    ASSERT_NE(hips, nullptr);
    const std::vector<std::string> managers = m_Graph->GetNodesOfType(T::NumIKManager);
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(m_Graph->GetConnectedArrayElements(managers.front(), "ControlledJoints").size(),
        velk::test::SmallCharacter::Skeleton().size());
    EXPECT_EQ(m_Graph->GetConnectedNodes(managers.front(), "TopologicalRoot", "Self"),
        std::vector<std::string> { hips->GetUuid() });
    int type = 0;
    m_Graph->GetAttributeValue<int>(hips->GetUuid(), "AnatomicalType", type);
    EXPECT_EQ(type, 7);
    const std::string spine = m_Graph->GetNodeUuidByName(T::Joint, "Spine");
    EXPECT_EQ(m_Graph->GetConnectedNodes(spine, "Parent", "Self"), std::vector<std::string> { hips->GetUuid() });
    std::vector<std::string> roots;
    m_Graph->GetAttributeValue<std::vector<std::string>>(m_Graph->GetNodesSelectionGroupUuid(), "IkRoots", roots);
    EXPECT_EQ(roots, std::vector<std::string> { hips->GetUuid() });
}

TEST_F(DefaultSceneTest, EachImportedRootIsListedOnceInIkRoots)
{
    const std::string first = ImportCharacter()->GetUuid();
    const std::string second = ImportCharacter("B_")->GetUuid();
    std::vector<std::string> roots;
    m_Graph->GetAttributeValue<std::vector<std::string>>(m_Graph->GetNodesSelectionGroupUuid(), "IkRoots", roots);
    // The comparison is ordered: roots are listed in the order of their imports.
    EXPECT_EQ(roots, (std::vector<std::string> { first, second }));

    // A merge lists the roots it brings beside the ones already there, still each once.
    ASSERT_FALSE(m_Graph->FromJsonDocument(m_Graph->ToJsonDocument(), false).empty());
    m_Graph->GetAttributeValue<std::vector<std::string>>(m_Graph->GetNodesSelectionGroupUuid(), "IkRoots", roots);
    // Two roots were there and the merge brings two more. They count as new ones because the
    // merged nodes get uuids of their own.
    EXPECT_EQ(roots.size(), 4u);
    // `adjacent_find` compares neighbours only, so the list is sorted first to bring equal uuids
    // together.
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(std::adjacent_find(roots.begin(), roots.end()), roots.end());
}

// Each imported joint starts with the up influence its chain allows: the joints from its parent up to the nearest
// branching joint, less one; a plain transform cuts a chain. The lengths are worked out for the import alone: a
// joint added afterwards counts at once.
TEST_F(DefaultSceneTest, ImportedJointsGetTheUpInfluenceOfTheirChain)
{
    auto* model = new scene::Transform("Model", T::Transform);
    std::map<std::string, skeleton::Joint*> joints;
    // Returns the new joint so that calls can be nested into a chain. The map is keyed by name, so
    // each name may be used once in the tree.
    const auto add = [&joints](scene::BaseNode* parent, const std::string& name) {
        auto* joint = new skeleton::Joint(name);
        parent->AddChild(joint);
        joints[name] = joint;
        return joint;
    };
    skeleton::Joint* root = add(model, "Root");
    // The innermost call runs first: A1 goes under Root, then A2, A3 and A4 each under the one
    // before, and A4 is what comes back.
    skeleton::Joint* a4 = add(add(add(add(root, "A1"), "A2"), "A3"), "A4");
    add(a4, "C");
    add(a4, "D");
    // H hangs below A2 through a plain transform, so it has no joint as parent, and A2 still has
    // A3 as its single joint child and does not branch.
    auto* helper = new scene::Transform("Helper", T::Transform);
    joints.at("A2")->AddChild(helper);
    add(helper, "H");
    add(add(root, "B1"), "B2");
    std::vector<SGBaseNode*> created;
    ASSERT_NE(m_Graph->ImportNodeTree(model, created, nullptr), nullptr);

    // Root branches into A1 and B1, and A4 into C and D. From A4 the way up is A3, A2, A1, Root:
    // four joints, less one gives 3. C stops at its parent A4, so 1 - 1 = 0. Root and H have no
    // parent joint, so 0 - 1 = -1.
    const std::map<std::string, int> expected { { "Root", -1 }, { "A1", 0 }, { "A2", 1 }, { "A3", 2 }, { "A4", 3 },
        { "C", 0 }, { "D", 0 }, { "H", -1 }, { "B1", 0 }, { "B2", 1 } };
    for (const auto& [name, influence] : expected) {
        // -1 is a valid result here, so the start value is -2, which no joint expects.
        int value = -2;
        EXPECT_TRUE(m_Graph->GetAttributeValue<int>(m_Graph->GetNodeUuidByName(T::Joint, name), "UpInfluence", value));
        EXPECT_EQ(value, influence) << name;
    }
    // A second joint child makes A2 branch: A3's chain now ends there.
    skeleton::Joint extra("Extra");
    joints.at("A2")->AddChild(&extra);
    // This is the plain length, without the one taken off for the influence. A3 counted A2, A1 and
    // Root before, and now stops at A2.
    EXPECT_EQ(joints.at("A3")->GetChainLengthToBranch(), 1u);
    EXPECT_EQ(joints.at("A4")->GetChainLengthToBranch(), 2u);
}

} // namespace
} // namespace velk::scenegraph::test
