/*
 * Checks the node queries and the small setters for the name, active and visible flags against a
 * character scene, judging by the answers, the emitted signals and the graph's modified flag.
 * SetUp maps joint names to ids, which the tests then pass to the calls. Node and Scene functions
 * are called with gSceneMutex free, while NodeImpl, SceneImpl and the graph edits run under a lock
 * on it. SetGroupNodes and Create take that lock themselves, so a test must not hold it when
 * calling them.
 */
#include "command/CheckedMutex.h"
#include "command/Node.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

namespace T = scene::NodeTypes;
using List = std::vector<std::string>;

class NodeQueriesTest : public test::CharacterSceneHarness {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, since CacheJoints needs a scene to ask. With no joints
        // there, the map would stay empty and J would throw out_of_range.
        CharacterSceneHarness::SetUp();
        CacheJoints();
    }

    // Without the scene mutex, so that it can be called while a test holds it.
    std::string J(const std::string& name) const { return m_Joints.at(name); }

    void CacheJoints()
    {
        for (const std::string& joint : Scene::GetJoints()) {
            m_Joints[Node::GetName(joint)] = joint;
        }
    }

    // Filled once in SetUp, so a rename does not touch the keys: J("Spine") keeps giving the same
    // id after the node is called Back.
    std::map<std::string, std::string> m_Joints;

    void SetGroupNodes(const std::string& group, const List& nodes)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(group, "Nodes", nodes);
    }

    std::string Create(int type, const std::string& name)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return m_Graph->CreateNode(type, name);
    }
};

TEST_F(NodeQueriesTest, MissingNodesAnswerEmptyValuesWithoutAMessage)
{
    EXPECT_FALSE(Node::Exists("not-a-node"));
    EXPECT_EQ(Node::GetName("not-a-node"), "");
    EXPECT_EQ(Node::GetType("not-a-node"), "");
    EXPECT_EQ(Node::GetTypeId("not-a-node"), 0);
    EXPECT_TRUE(Node::GetInfos("not-a-node").isEmpty());
    EXPECT_TRUE(Node::GetAttributeInfos(J("Spine"), "NoSuchAttribute").isEmpty());
    EXPECT_TRUE(Node::GetConnectedNodes("not-a-node", "Self", "Parent").empty());
    EXPECT_FALSE(Node::IsSelected("not-a-node"));
    EXPECT_FALSE(Node::SetAttributeValue(J("Spine"), "NoSuchAttribute", "1"));
    EXPECT_FALSE(Node::SetAttributeValue("not-a-node", "Name", "x"));
    {
        // NodeImpl, unlike the Node calls above, is used with the mutex held. A missing node reads
        // as the origin, which a caller cannot tell from a node standing there.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_EQ(NodeImpl::GetWorldPosition("not-a-node"), maths::Real3(0.0, 0.0, 0.0));
    }
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(NodeQueriesTest, TypesInfosAndConnections)
{
    EXPECT_TRUE(Node::Exists(J("Spine")));
    EXPECT_EQ(Node::GetName(J("Spine")), "Spine");
    EXPECT_EQ(Node::GetType(J("Spine")), "Joint");
    EXPECT_EQ(Node::GetTypeId(J("Spine")), T::Joint);
    EXPECT_EQ(Node::GetTypeId(Scene::GetDefaultCamera()), T::Camera);
    EXPECT_EQ(Node::GetInfos(J("Spine")).value("type").toString(), "Joint");
    EXPECT_EQ(Node::GetAttributeInfos(J("Spine"), "Name").value("name").toString(), "Name");

    EXPECT_EQ(Node::GetConnectedNodes(J("Spine"), "ParentTransform", "WorldTransform"), List { J("Hips") });
    // The same link followed from its other end, where Hips drives three joints. Both lists are
    // sorted before the comparison, so the order in which connections come back does not matter.
    List below = Node::GetConnectedNodes(J("Hips"), "WorldTransform", "ParentTransform");
    std::sort(below.begin(), below.end());
    List expected { J("Spine"), J("LeftHip"), J("RightHip") };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(below, expected);

    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(NodeImpl::GetConnectedAttributes(J("Spine"), "Parent").size(), 1U);
    const maths::Real3 position = NodeImpl::GetWorldPosition(J("Spine"));
    EXPECT_NEAR(position.y, 1.2, 1e-9);
}

TEST_F(NodeQueriesTest, KeyableAttributesByNodeType)
{
    // Create locks gSceneMutex itself, so both nodes are made before this test takes the lock.
    const std::string transform = Create(T::Transform, "T");
    const std::string effector = Create(T::NumIKEffector, "E");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Comparing lists also checks their order: a plain transform gives rotation first, while the
    // other lists below start with translation.
    EXPECT_EQ(NodeImpl::GetKeyableAttributes(transform), (List { "LocalRotation", "LocalTranslation" }));
    EXPECT_EQ(NodeImpl::GetKeyableAttributes(J("Spine")), (List { "LocalTranslation", "LocalRotation" }));
    EXPECT_EQ(NodeImpl::GetKeyableAttributes(SceneImpl::GetDefaultDirectional()),
        (List { "LocalTranslation", "LocalRotation" }));
    EXPECT_EQ(NodeImpl::GetKeyableAttributes(effector), (List { "LocalTranslation", "LocalRotation", "PinningMode" }));
    EXPECT_TRUE(NodeImpl::GetKeyableAttributes(SceneImpl::GetDefaultCamera()).empty());
}

TEST_F(NodeQueriesTest, RenamingClosesAnUndoStepOnlyWhenTheNameChanges)
{
    EXPECT_EQ(Node::SetName(J("Spine"), "Spine"), "Spine");
    EXPECT_TRUE(m_Bus->Signals().empty());
    EXPECT_FALSE(m_Graph->IsModified());

    const std::string spine = J("Spine");
    EXPECT_EQ(Node::SetName(spine, "Back"), "Back");
    EXPECT_EQ(Node::GetName(spine), "Back");
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneModified", "nodeNameChanged" }));
    EXPECT_TRUE(m_Graph->IsModified());

    m_Bus->Clear();
    EXPECT_EQ(Node::SetName("not-a-node", "X"), "");
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(NodeQueriesTest, FlagSettersEmitOncePerChange)
{
    const std::string spine = J("Spine");
    struct Case {
        bool (*setter)(const std::string&, bool);
        const char* signal;
    };
    for (const Case& c :
        { Case { &Node::SetActive, "nodeActiveChanged" }, Case { &Node::SetVisible, "nodeVisibleChanged" } }) {
        // The flag starts out true, so false, false, true makes two changes: the first and third
        // calls emit, and the repeated false is silent. The return value is the flag as it stands
        // after the call.
        m_Bus->Clear();
        EXPECT_FALSE(c.setter(spine, false));
        EXPECT_FALSE(c.setter(spine, false));
        EXPECT_TRUE(c.setter(spine, true));
        EXPECT_EQ(m_Bus->Signals(), (List { c.signal, c.signal })) << c.signal;
    }
    // The signal lists above hold no sceneModified, though the setters do leave the graph
    // modified.
    EXPECT_TRUE(m_Graph->IsModified());
}

TEST_F(NodeQueriesTest, SelectionCountsNodesAndCurveViewKeys)
{
    SetGroupNodes(Scene::GetDefaultNodesSelectionGroup(), { J("Spine") });
    EXPECT_TRUE(Node::IsSelected(J("Spine")));
    EXPECT_FALSE(Node::IsSelected(J("Chest")));

    // Emptied so that only the curve view group can make IsSelected answer true below.
    SetGroupNodes(Scene::GetDefaultNodesSelectionGroup(), {});
    std::string keysInCurveView;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        keysInCurveView = SceneImpl::GetDefaultKeysInACVSelectionGroup();
    }
    // The id is just an entry in the group's Nodes list. No node is created for it here, and
    // IsSelected still answers true.
    SetGroupNodes(keysInCurveView, { "some-key" });
    EXPECT_TRUE(Node::IsSelected("some-key"));
    EXPECT_FALSE(Node::IsSelected(J("Spine")));
}

} // namespace
} // namespace velk::command
