/*
 * Checks how rotations and translations are written and read back in a space given by number: 0
 * for world, 1 for local, 2 for screen, 3 for parent and -1 for the space held by the tool
 * settings. The fixture hangs m_Child under a turned and moved m_Parent, so that mixing up world
 * and parent space shows in the numbers. Writes go through Node with gSceneMutex free, and results
 * are compared with stored attributes or with a read in another space. Further tests cover joints,
 * effectors and refused input, using the bus and the modified flag.
 */
#include "command/CheckedMutex.h"
#include "command/Node.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

namespace T = scene::NodeTypes;
using List = std::vector<std::string>;

// Half of pi, in radians. About z it takes the x axis to +y and the y axis to -x.
constexpr double kQuarterTurn = 1.5707963267948966;

void ExpectNearPosition(const maths::Real3& actual, const maths::Real3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// q and -q are the same rotation, so the sign of the dot product is dropped. For unit quaternions
// the product is the cosine of half the angle between them, which is flat near 1: the tolerance
// lets through about 9e-5 radians, as 1 - cos(4.5e-5) is about 1e-9.
void ExpectSameTurn(const maths::Quaternion& actual, const maths::Quaternion& expected, const char* what)
{
    EXPECT_NEAR(std::fabs(actual.Dot(expected)), 1.0, 1e-9) << what;
}

// A transform under a parent transform turned a quarter about z and moved to (1, 2, 3).
class NodeTransformsTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    void SetUp() override
    {
        CharacterSceneHarness::SetUp();
        CacheJoints();
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Parent = m_Graph->CreateNode(T::Transform, "Parent");
        m_Child = m_Graph->CreateNode(T::Transform, "Child");
        // Transform and rotation are separate inputs of the child, so both are connected. With the
        // first alone, ParentRotation would not follow the parent's quarter turn.
        m_Graph->Connect(m_Parent, "WorldTransform", m_Child, "ParentTransform");
        m_Graph->Connect(m_Parent, "WorldRotation", m_Child, "ParentRotation");
        m_Graph->SetAttributeValue(m_Parent, "LocalRotation", maths::QuatExpMap(0.0, 0.0, kQuarterTurn));
        m_Graph->SetAttributeValue(m_Parent, "LocalTranslation", maths::Real3(1.0, 2.0, 3.0));
        // Building the pair is itself an edit. With the baseline and the flag reset, the tests see
        // only their own changes, such as the sceneModified of a first write.
        m_Graph->ResetUndoBaseline();
        m_Graph->SetModified(false);
    }

    // Without the scene mutex, so that it can be called while a test holds it.
    std::string J(const std::string& name) const { return m_Joints.at(name); }

    void CacheJoints()
    {
        for (const std::string& joint : Scene::GetJoints()) {
            m_Joints[Node::GetName(joint)] = joint;
        }
    }

    std::map<std::string, std::string> m_Joints;

    void SetToolSpace(scene::Space space)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultToolSettings(), "Space", space);
    }

    std::string m_Parent;
    std::string m_Child;
};

TEST_F(NodeTransformsTest, WorldRotationIsReachedThroughTheParent)
{
    const maths::QuatExpMap wanted(0.3, -0.2, 0.5);
    Node::SetRotation(m_Child, wanted, 0);
    // The child's local rotation has to make up for the parent's quarter turn; storing the wanted
    // value as the local one would fail here.
    ExpectSameTurn(Value<maths::QuatExpMap>(m_Child, "WorldRotation").GetQuaternion(), wanted.GetQuaternion(), "world");
    ExpectSameTurn(Node::GetRotation(m_Child, 0).GetQuaternion(), wanted.GetQuaternion(), "read back");
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneModified", "nodeRotated", "glViewportChanged" }));

    // The same rotation again is still a change with its own version.
    m_Bus->Clear();
    Node::SetRotation(m_Child, wanted, 3);
    Node::SetRotation(m_Child, Node::GetRotation(m_Child, 3), 3);
    EXPECT_EQ(m_Bus->Count("nodeRotated"), 2);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 2);
}

// A rotation read in any space and written back in it leaves the node as it stands; a local rotation turns the node
// about its own axes from where it stands (it reads as none), and a screen rotation is the turn seen from the camera.
TEST_F(NodeTransformsTest, EachSpaceWritesBackWhatItReads)
{
    const auto world = [this] { return Value<maths::Matrix4x4>(m_Child, "WorldTransform").GetRotationMatrix(); };
    Node::SetRotation(m_Child, maths::QuatExpMap(0.4, 0.0, 0.0), 3);
    const maths::Matrix3x3 before = world();
    for (const int space : { 0, 1, 2, 3 }) {
        Node::SetRotation(m_Child, Node::GetRotation(m_Child, space), space);
        for (unsigned row = 0; row < 3; ++row) {
            EXPECT_TRUE(world().GetRow(row).Equals(before.GetRow(row), 1e-9)) << "space " << space;
        }
    }

    const maths::Real3 unitX(1.0, 0.0, 0.0);
    Node::SetRotation(m_Child, maths::QuatExpMap(unitX * 0.3), 1);
    // About its own x axis: that axis stays, the others turn 0.3 about it.
    EXPECT_TRUE(world().GetRow(0).Equals(before.GetRow(0), 1e-9));
    // Measuring the y axis is enough: with x fixed, z has to turn along with it. acos drops the
    // sign, so this checks the size of the turn and not its direction.
    EXPECT_NEAR(std::acos(world().GetRow(1).Dot(before.GetRow(1))), 0.3, 1e-9);
    ExpectSameTurn(Node::GetRotation(m_Child, 1).GetQuaternion(), maths::Quaternion(), "local reads none");

    const maths::QuatExpMap seen(maths::Quaternion(unitX, 0.3));
    // With no screen rotation a node stands as the camera does, which is why the world rotation
    // expected below carries the half turn about y as its second factor.
    Node::SetRotation(m_Child, seen, 2);
    ExpectSameTurn(Node::GetRotation(m_Child, 2).GetQuaternion(), seen.GetQuaternion(), "screen");
    // The default camera is turned half about y: a turn about its x axis is one about world -x.
    ExpectSameTurn(Value<maths::QuatExpMap>(m_Child, "WorldRotation").GetQuaternion(),
        maths::Quaternion(maths::Real3(-1.0, 0.0, 0.0), 0.3)
            * maths::Quaternion(maths::Real3(0.0, 1.0, 0.0), 3.14159265358979323846),
        "screen in the world");
}

TEST_F(NodeTransformsTest, TranslationsInEachSpace)
{
    // World: the child's world position becomes the target.
    Node::SetTranslation(m_Child, maths::Real3(4.0, 5.0, 6.0), 0);
    // In the parent's frame this is (3, -3, 3): the world offset from the parent is (3, 3, 3), and
    // turning it back a quarter about z gives that.
    ExpectNearPosition(Node::GetTranslation(m_Child, 0), maths::Real3(4.0, 5.0, 6.0), "world");
    // Parent: (1, 0, 0) in the parent's frame is one step along the parent's turned x axis, world +y.
    Node::SetTranslation(m_Child, maths::Real3(1.0, 0.0, 0.0), 3);
    ExpectNearPosition(Node::GetTranslation(m_Child, 0), maths::Real3(1.0, 3.0, 3.0), "parent");
    ExpectNearPosition(Node::GetTranslation(m_Child, 3), maths::Real3(1.0, 0.0, 0.0), "parent read");
    // Local: relative to the node's own frame.
    Node::SetTranslation(m_Child, maths::Real3(1.0, 0.0, 0.0), 1);
    // The child has no rotation of its own, so its x axis is the parent's, world +y, and (1, 3, 3)
    // becomes (1, 4, 3). The local frame moves along with the node, hence the zero on reading
    // back.
    ExpectNearPosition(Node::GetTranslation(m_Child, 0), maths::Real3(1.0, 4.0, 3.0), "local");
    ExpectNearPosition(Node::GetTranslation(m_Child, 1), maths::Real3(0.0, 0.0, 0.0), "local read");
    ExpectSameTurn(Node::GetRotation(m_Child, 1).GetQuaternion(), maths::Quaternion(), "local rotation");
    // Screen: the default camera sits at (0, 0, 10) turned half about y.
    Node::SetTranslation(m_Child, maths::Real3(1.0, 2.0, 3.0), 2);
    // The half turn flips x and z, so (1, 2, 3) becomes (-1, 2, -3), and adding the camera's (0,
    // 0, 10) gives (-1, 2, 7).
    ExpectNearPosition(Node::GetTranslation(m_Child, 0), maths::Real3(-1.0, 2.0, 7.0), "screen");
    ExpectNearPosition(Node::GetTranslation(m_Child, 2), maths::Real3(1.0, 2.0, 3.0), "screen read");
    EXPECT_EQ(m_Bus->Count("nodeTranslated"), 4);
}

TEST_F(NodeTransformsTest, JointTranslationInWorldSubtractsTheCenter)
{
    const std::string spine = J("Spine");
    // Only a six-DoF joint follows its translation.
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(spine, "AnatomicalType", 7);
    }
    Node::SetTranslation(spine, maths::Real3(0.5, 1.5, 0.0), 0);
    ExpectNearPosition(Node::GetTranslation(spine, 0), maths::Real3(0.5, 1.5, 0.0), "joint world");
    // The joint's centre is 1.2 up, so a world height of 1.5 leaves 1.5 - 1.2 = 0.3 in
    // LocalTranslation, while x goes through as it is.
    ExpectNearPosition(Value<maths::Real3>(spine, "LocalTranslation"), maths::Real3(0.5, 0.3, 0.0), "less centre");
}

TEST_F(NodeTransformsTest, ToolSpaceAndRotationOrder)
{
    SetToolSpace(scene::Space::Parent);
    const maths::QuatExpMap wanted(0.1, 0.2, 0.3);
    // -1 falls back on the tool settings, here Parent. In that space the value is the local
    // rotation itself, so the parent's quarter turn does not enter.
    Node::SetRotation(m_Child, wanted, -1);
    ExpectSameTurn(
        Value<maths::QuatExpMap>(m_Child, "LocalRotation").GetQuaternion(), wanted.GetQuaternion(), "tool space");

    m_Bus->Clear();
    // 5 is accepted and 6 is not. The bad value is reported and still emits the order signal, and
    // the call returns 5. The node stands at 5 by then, so setting 5 next emits nothing.
    EXPECT_EQ(Node::SetRotationOrder(m_Child, 6), 5);
    EXPECT_EQ(m_Bus->CountReports("Rotation order is not valid"), 1);
    EXPECT_EQ(m_Bus->Signals(), List { "nodeRotationOrderChanged" });
    m_Bus->Clear();
    EXPECT_EQ(Node::SetRotationOrder(m_Child, 5), 5);
    EXPECT_TRUE(m_Bus->Events().empty());
    // Cleared so that the accepted change has to mark the graph as modified anew, with
    // sceneModified expected ahead of the order signal.
    m_Graph->SetModified(false);
    EXPECT_EQ(Node::SetRotationOrder(m_Child, 2), 2);
    EXPECT_EQ(Value<maths::Real3::RotationOrder>(m_Child, "RotationOrder"), maths::Real3::YXZ);
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneModified", "nodeRotationOrderChanged" }));
}

TEST_F(NodeTransformsTest, RefusedInputEmitsWithoutAVersion)
{
    // call is a plain function pointer, so the lambdas capture nothing and get the child's id as
    // an argument, which the two cases with an empty uuid ignore.
    struct Case {
        const char* what;
        void (*call)(const std::string&);
        const char* report;
        const char* signal;
    };
    const Case cases[] = {
        { "empty rotation uuid", [](const std::string&) { Node::SetRotation("", maths::QuatExpMap(), 0); },
            "SetRotation called with empty uuid.", "nodeRotated" },
        { "empty translation uuid", [](const std::string&) { Node::SetTranslation("", maths::Real3(), 0); },
            "SetTranslation called with empty uuid.", "nodeTranslated" },
        { "NaN rotation",
            [](const std::string& uuid) {
                Node::SetRotation(uuid, maths::QuatExpMap(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0), 0);
            },
            "Input rotation is not valid.", "nodeRotated" },
        // No rotation is left of a vector of 1e300 radians.
        { "endless rotation",
            [](const std::string& uuid) { Node::SetRotation(uuid, maths::QuatExpMap(0.0, 1e300, 0.0), 0); },
            "Input rotation is not valid.", "nodeRotated" },
        { "NaN translation",
            [](const std::string& uuid) {
                // One bad component is enough to refuse the whole vector.
                Node::SetTranslation(uuid, maths::Real3(0.0, std::numeric_limits<double>::quiet_NaN(), 0.0), 0);
            },
            "Input translation is not valid.", "nodeTranslated" },
    };
    const maths::Real3 before = Value<maths::Real3>(m_Child, "LocalTranslation");
    for (const Case& c : cases) {
        m_Bus->Clear();
        c.call(m_Child);
        EXPECT_EQ(m_Bus->CountReports(c.report), 1) << c.what;
        // A refused call still emits its own signal and the viewport one. What is missing is
        // sceneModified, which a first accepted write emits ahead of them.
        EXPECT_EQ(m_Bus->Signals(), (List { c.signal, "glViewportChanged" })) << c.what;
    }
    EXPECT_FALSE(m_Graph->IsModified());
    ExpectNearPosition(Value<maths::Real3>(m_Child, "LocalTranslation"), before, "unchanged");
}

TEST_F(NodeTransformsTest, UnknownNodesAreReportedAndNothingIsEmitted)
{
    Node::SetRotation("not-a-node", maths::QuatExpMap(), 0);
    Node::SetTranslation("not-a-node", maths::Real3(), 0);
    EXPECT_EQ(Node::SetRotationOrder("not-a-node", 1), 0);
    EXPECT_EQ(Node::GetTranslation("not-a-node", 0), maths::Real3(0.0, 0.0, 0.0));
    ExpectSameTurn(Node::GetRotation("not-a-node", 0).GetQuaternion(), maths::Quaternion(), "missing");
    // An effector with no transform above it breaks the carrier rule.
    std::string effector;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        effector = m_Graph->CreateNode(T::NumIKEffector, "Loose");
    }
    Node::SetTranslation(effector, maths::Real3(), 0);
    EXPECT_EQ(Node::GetUpstreamTransformNode({ effector, m_Child }), (List { "", m_Child }));
    // One for each call above that names the missing node, getters included: SetRotation,
    // SetTranslation, SetRotationOrder, GetTranslation and GetRotation.
    EXPECT_EQ(m_Bus->CountReports("names no node"), 5);
    // One comes from moving the loose effector, the other from looking up its carrier. The lookup
    // keeps one answer per input, with an empty string where there is no carrier.
    EXPECT_EQ(m_Bus->CountReports("no single node carrying its transform"), 2);
    // Unlike an empty uuid, an unknown one emits no signal at all.
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(NodeTransformsTest, TargetOfAnEffectorMovesInTheAttachedJointsParentFrame)
{
    const std::string elbow = J("LeftElbow");
    std::string target;
    std::string effector;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The target has no turn of its own. Turning the shoulder gives the elbow's parent frame
        // one, so the two frames cannot be confused below.
        m_Graph->SetAttributeValue(J("LeftShoulder"), "LocalRotation", maths::QuatExpMap(0.0, 0.0, 0.7));
        target = m_Graph->CreateNode(T::Transform, "Target");
        m_Graph->SetAttributeValue(target, "LocalTranslation", maths::Real3(3.0, 1.0, 0.0));
        effector = m_Graph->CreateNode(T::NumIKEffector, "Effector");
        m_Graph->Connect(target, "WorldTransform", effector, "ParentTransform");
        m_Graph->Connect(elbow, "Self", effector, "AttachedJoint");
    }
    // GetSpaceTransform takes only a node, so the space is set in the tool settings beforehand,
    // outside the lock, which SetToolSpace takes for itself.
    SetToolSpace(scene::Space::Parent);
    maths::Matrix4x4 frame;
    maths::Matrix4x4 jointParent;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_EQ(NodeImpl::GetUpstreamTransformNode(effector), target);
        frame = NodeImpl::GetSpaceTransform(target);
        m_Graph->GetAttributeValue(elbow, "ParentTransform", jointParent);
    }
    for (unsigned row = 0; row < 3; ++row) {
        ExpectNearPosition(frame.GetRow(row), jointParent.GetRow(row), "rotation rows");
    }
    // The frame is a mix: its axes come from the elbow's parent, its origin from the target.
    ExpectNearPosition(frame.GetTranslation(), maths::Real3(3.0, 1.0, 0.0), "at the target");

    SetToolSpace(scene::Space::Local);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    maths::Matrix4x4 world;
    m_Graph->GetAttributeValue(m_Parent, "WorldTransform", world);
    EXPECT_EQ(NodeImpl::GetSpaceTransform(m_Parent), world);
}

} // namespace
} // namespace velk::command
