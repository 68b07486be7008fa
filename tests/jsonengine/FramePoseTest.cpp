// A frame's pose as a script and a user edit it: a value written to a joint is kept when it is the value the joint
// shows (the solved pose baked into the joints), any input the solve reads changed at a frame gives the frame's own
// pose at the next redraw, undo gives every joint its start back however many steps go before the view draws, and
// a query solves only when it reads a pose whose inputs changed.

#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace velk::jsonengine::framepose {
namespace {

namespace T = scene::NodeTypes;
using test::json::Send;

constexpr int kWorld = static_cast<int>(scene::Space::World);
constexpr int kParent = static_cast<int>(scene::Space::Parent);

std::string Number(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// Every joint's rotation as the view shows it, by name, and where the left hand is.
struct Pose {
    std::map<std::string, maths::Real3> rotations;
    maths::Real3 hand;
};

double Distance(const maths::Real3& a, const maths::Real3& b)
{
    return (a - b).Length();
}

// The largest turn between two poses' rotation vectors (radians).
double LargestTurn(const Pose& a, const Pose& b)
{
    double largest = 0.0;
    for (const auto& [name, rotation] : a.rotations) {
        largest = std::max(largest, Distance(rotation, b.rotations.at(name)));
    }
    return largest;
}

// The small character, its left arm pulled by an effector on the wrist to a point in front of the chest.
class FramePoseTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ImportCharacter();
        m_Wrist = command::Scene::GetJointByName("LeftWrist");
        m_RestHand = command::Node::GetTranslation(m_Wrist, kWorld);
        command::Scene::SelectByUuids({ m_Wrist }, true, false);
        const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
        ASSERT_EQ(effectors.size(), 1U);
        m_Effector = effectors.front();
        command::Scene::SelectByUuids({}, true, false);
        command::Node::SetTranslation(m_Effector, maths::Real3(0.25, 1.55, 0.3), kWorld);
        m_Renderer->RenderUpdate();
    }

    void TearDown() override
    {
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        CommandHarness::TearDown();
    }

    std::string Joint(const std::string& name) const { return command::Scene::GetJointByName(name); }

    std::vector<std::string> Joints() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return m_Graph->GetNodesOfType(T::Joint);
    }

    Pose Shown() const
    {
        Pose pose;
        for (const std::string& joint : Joints()) {
            pose.rotations[command::Node::GetName(joint)] = command::Node::GetRotation(joint, kParent).GetExpMap();
        }
        pose.hand = command::Node::GetTranslation(m_Wrist, kWorld);
        return pose;
    }

    long long Solves() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        long long solves = 0;
        for (const std::string& uuid : m_Graph->GetNodesOfType(T::NumIKManager)) {
            solves += dynamic_cast<scenegraph::SGNumIKManager&>(*m_Graph->GetNode(uuid)).GetFrameSolveCount();
        }
        return solves;
    }

    test::FatalCapture m_Fatal;
    std::string m_Wrist;
    std::string m_Effector;
    maths::Real3 m_RestHand;
};

// How a script writes back to a joint the rotation it read of it, in the space it read it in.
struct BakeRoute {
    const char* name;
    int space;
    std::function<void(const std::string& joint, const maths::QuatExpMap& read)> write;
};

const std::vector<BakeRoute>& BakeRoutes()
{
    static const std::vector<BakeRoute> routes = {
        { "the node setter, in the parent's space", kParent,
            [](const std::string& joint, const maths::QuatExpMap& read) {
                command::Node::SetRotation(joint, read, kParent);
            } },
        // Through the parent's world rotation and back: within rounding of what it reads.
        { "the node setter, in world space", kWorld,
            [](const std::string& joint, const maths::QuatExpMap& read) {
                command::Node::SetRotation(joint, read, kWorld);
            } },
        // LocalRotation's text holds the quaternion, then the rotation vector.
        { "LocalRotation written back as its attribute reads", kParent,
            [](const std::string& joint, const maths::QuatExpMap& read) {
                const maths::Quaternion q = read.GetQuaternion();
                const maths::Real3 v = read.GetExpMap();
                std::string text;
                for (const double value : { q.x, q.y, q.z, q.w, v.x, v.y, v.z }) {
                    text += Number(value, 17) + " ";
                }
                EXPECT_EQ(Send("node", "setAttributeValue",
                              { { "uuid", joint }, { "attName", "LocalRotation" }, { "attValue", text } })
                              .response,
                    "Done");
            } },
        // As a script prints what it read: seven digits, within 1e-6 of the rotation shown.
        { "the JSON setter with the rotation read to seven digits", kParent,
            [](const std::string& joint, const maths::QuatExpMap& read) {
                const maths::Real3 v = read.GetExpMap();
                EXPECT_TRUE(Send("node", "setRotation",
                    { { "uuid", joint }, { "rx", Number(v.x, 7) }, { "ry", Number(v.y, 7) }, { "rz", Number(v.z, 7) },
                        { "space", std::to_string(kParent) } })
                                .succeeded);
            } },
    };
    return routes;
}

// A script that bakes the solved pose into the joints, then takes the effector away: the arm stays where the solve
// left it, and a save then reopen shows it there.
TEST_F(FramePoseTest, TheSolvedPoseBakedIntoTheJointsStaysWhenTheEffectorGoes)
{
    const std::string folder = test::MakeTempDir("frame-pose-bake");
    bool first = true;
    for (const BakeRoute& route : BakeRoutes()) {
        SCOPED_TRACE(route.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        const Pose solved = Shown();
        ASSERT_GT(Distance(solved.hand, m_RestHand), 0.3);
        // The pose read whole, then written: each read after a write would show the frame solved from the new start.
        std::vector<std::pair<std::string, maths::QuatExpMap>> read;
        for (const std::string& joint : Joints()) {
            read.emplace_back(joint, command::Node::GetRotation(joint, route.space));
        }
        for (const auto& [joint, rotation] : read) {
            route.write(joint, rotation);
        }
        Send("scene", "createVersion");
        command::Scene::DeleteNode(m_Effector);
        m_Renderer->RenderUpdate();
        const Pose baked = Shown();
        EXPECT_LT(Distance(baked.hand, solved.hand), 1e-6);
        EXPECT_LT(LargestTurn(baked, solved), 1e-6);

        const std::string path = folder + "/baked-" + std::to_string(&route - BakeRoutes().data()) + ".qnvr";
        ASSERT_EQ(command::Scene::Save(path), path);
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::OpenFile(path), "true");
        m_Renderer->RenderUpdate();
        m_Wrist = Joint("LeftWrist");
        EXPECT_LT(Distance(Shown().hand, solved.hand), 1e-6);
    }
}

// One joint of the arm the effector holds, written the rotation it shows in any space, by the node setter or as its
// attribute's text: every joint of the character stays where the view showed it, the written joint too.
TEST_F(FramePoseTest, WritingOneJointTheRotationItShowsLeavesEveryJointWhereItIs)
{
    const auto positions = [this] {
        std::map<std::string, maths::Real3> at;
        for (const std::string& joint : Joints()) {
            at[command::Node::GetName(joint)] = command::Node::GetTranslation(joint, kWorld);
        }
        return at;
    };
    const auto text = [](const maths::QuatExpMap& rotation) {
        const maths::Quaternion q = rotation.GetQuaternion();
        const maths::Real3 v = rotation.GetExpMap();
        std::string written;
        for (const double value : { q.x, q.y, q.z, q.w, v.x, v.y, v.z }) {
            written += Number(value, 17) + " ";
        }
        return written;
    };
    const struct {
        const char* route;
        int space;
    } routes[] = {
        { "world", kWorld },
        { "parent", kParent },
        { "local", static_cast<int>(scene::Space::Local) },
        { "screen", static_cast<int>(scene::Space::Screen) },
        { "the tool's space, local", -1 },
        { "LocalRotation's text", kParent },
    };
    for (const char* name : { "LeftShoulder", "LeftElbow", "Chest" }) {
        for (const auto& route : routes) {
            SCOPED_TRACE(std::string(name) + ", " + route.route);
            TearDown();
            SetUp();
            // Rotations of their own, which a turn written back as none in local space would lose.
            command::Node::SetRotation(Joint("LeftShoulder"), maths::QuatExpMap(0.2, -0.3, 0.4), kParent);
            command::Node::SetRotation(Joint("LeftElbow"), maths::QuatExpMap(0.0, 0.5, -0.2), kParent);
            {
                std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
                m_Graph->SetAttributeValue(m_Graph->GetDefaultToolSettingsUuid(), "Space", scene::Space::Local);
            }
            m_Renderer->RenderUpdate();
            const std::map<std::string, maths::Real3> shown = positions();
            ASSERT_GT(Distance(shown.at("LeftWrist"), m_RestHand), 0.3);
            const std::string joint = Joint(name);
            const maths::QuatExpMap read = command::Node::GetRotation(joint, route.space);
            if (std::string(route.route) == "LocalRotation's text") {
                EXPECT_EQ(Send("node", "setAttributeValue",
                              { { "uuid", joint }, { "attName", "LocalRotation" }, { "attValue", text(read) } })
                              .response,
                    "Done");
            } else {
                command::Node::SetRotation(joint, read, route.space);
            }
            m_Renderer->RenderUpdate();
            double moved = 0.0;
            for (const auto& [other, at] : positions()) {
                moved = std::max(moved, Distance(at, shown.at(other)));
            }
            EXPECT_LT(moved, 1e-6);
        }
    }
}

// An input the solve reads, changed at the frame by the command a script or a panel sends: the redraw that follows
// shows the pose the frame gives when it is reached again, not the one solved before the change.
TEST_F(FramePoseTest, AnInputChangedAtAFrameGivesTheFramesOwnPoseAtTheNextRedraw)
{
    const struct {
        const char* input;
        std::vector<std::tuple<const char*, const char*, const char*, const char*>> commands;
        // Whether the frame's pose moves with it: the solver places bones by rotation and translation, not scale.
        bool moves;
    } cases[] = {
        { "rotation weight",
            { { "joint", "setRotWeight", "LeftShoulder", "0" }, { "joint", "setRotWeight", "LeftElbow", "0" } }, true },
        // The forearm a fifth longer.
        { "bone length", { { "node", "Center", "LeftWrist", "0.3 0 0" } }, true },
        { "scale", { { "node", "LocalScale", "LeftElbow", "1.5 1.5 1.5" } }, false },
        { "anatomical type", { { "joint", "setAnatomicalType", "LeftElbow", "5" } }, true },
    };
    bool first = true;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.input);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        const Pose before = Shown();
        for (const auto& [object, what, joint, value] : row.commands) {
            const std::string uuid = Joint(joint);
            if (std::string(object) == "node") {
                Send("node", "setAttributeValue", { { "uuid", uuid }, { "attName", what }, { "attValue", value } });
            } else if (std::string(what) == "setRotWeight") {
                Send("joint", what, { { "uuid", uuid }, { "RotWeight", value } });
            } else {
                Send("joint", what, { { "uuid", uuid }, { "anatomicalType", value } });
            }
        }
        m_Renderer->RenderUpdate();
        const Pose redrawn = Shown();
        command::Scene::SetCurrentFrame(10.0);
        m_Renderer->RenderUpdate();
        command::Scene::SetCurrentFrame(0.0);
        m_Renderer->RenderUpdate();
        const Pose reached = Shown();
        if (row.moves) {
            ASSERT_GT(LargestTurn(reached, before), 0.01) << "the change does not move the arm";
        }
        EXPECT_LT(LargestTurn(redrawn, reached), 1e-9);
        EXPECT_LT(Distance(redrawn.hand, reached.hand), 1e-9);
    }
}

// Steps undone one after the other before the view draws again give every joint its start back, also where the last
// one writes the value the solve showed: a shoulder's translation, which a ball joint does not show and the solve
// writes back as zero.
TEST_F(FramePoseTest, UndoingStepsBeforeTheViewDrawsGivesEveryJointItsStartBack)
{
    command::Scene::DeleteNode(m_Effector);
    m_Renderer->RenderUpdate();
    Send("scene", "createVersion");
    const std::string shoulder = Joint("LeftShoulder");
    const auto stored = [&] {
        const QJsonArray value
            = command::Node::GetAttributeInfos(shoulder, "LocalTranslation").value("value").toArray();
        return maths::Real3(value.at(0).toDouble(), value.at(1).toDouble(), value.at(2).toDouble());
    };
    const auto version = [this] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::string diff;
        m_Graph->GetAttributeValue<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", diff);
        return diff;
    };
    const maths::Real3 start = stored();
    const std::string first = version();
    Send("node", "setAttributeValue",
        { { "uuid", shoulder }, { "attName", "LocalTranslation" }, { "attValue", "0 0.1 0" } });
    Send("scene", "createVersion");
    command::Scene::SelectByUuids({ m_Wrist }, true, false);
    const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
    ASSERT_EQ(effectors.size(), 1U);
    command::Node::SetTranslation(effectors.front(), maths::Real3(0.25, 1.55, 0.3), kWorld);
    Send("scene", "createVersion");
    m_Renderer->RenderUpdate();
    ASSERT_LT(Distance(stored(), start), 1e-12);
    for (int undo = 0; undo < 10 && version() != first; ++undo) {
        EXPECT_TRUE(Send("scene", "undo").succeeded);
    }
    ASSERT_EQ(version(), first);
    m_Renderer->RenderUpdate();
    EXPECT_LT(Distance(stored(), start), 1e-12);
    EXPECT_LT(Distance(Shown().hand, m_RestHand), 1e-12);
}

// A sweep over the playback range that samples the joints (a trail, the curve editor's poses) leaves every joint as
// it found it: the view shows the same pose, the pose stays the solve's and not the joints' own, so the arm goes back
// to its start once the effector goes.
TEST_F(FramePoseTest, ASweepOverTheFramesLeavesTheSolvedPoseTheSolves)
{
    const struct {
        const char* sweep;
        std::function<void()> run;
    } cases[] = {
        { "a trail",
            [this] {
                command::Scene::SelectByUuids({ m_Wrist }, true, false);
                EXPECT_TRUE(Send("scene", "createTrails").succeeded);
            } },
        { "the curve editor's poses",
            [] {
                std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
                command::SceneImpl::MarkPosesCacheStale();
                EXPECT_FALSE(command::SceneImpl::GetPosesCache().empty());
            } },
    };
    bool first = true;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sweep);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        const Pose posed = Shown();
        ASSERT_GT(Distance(posed.hand, m_RestHand), 0.05) << "the effector does not move the hand";
        row.run();
        m_Renderer->RenderUpdate();
        EXPECT_LT(LargestTurn(Shown(), posed), 1e-9);
        command::Scene::DeleteNode(m_Effector);
        m_Renderer->RenderUpdate();
        EXPECT_LT(Distance(Shown().hand, m_RestHand), 1e-9);
    }
}

// The hips (six degrees of freedom) pulled by an effector of their own move; turned by hand, they keep the rotation
// given and stay where the view showed them: once the effector goes, they stand there, turned.
TEST_F(FramePoseTest, TurningAJointTheSolveMovedKeepsItWhereTheViewShowedIt)
{
    command::Scene::DeleteNode(m_Effector);
    m_Renderer->RenderUpdate();
    const std::string hips = Joint("Hips");
    const maths::Real3 start = command::Node::GetTranslation(hips, kWorld);
    command::Scene::SelectByUuids({ hips }, true, false);
    const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
    ASSERT_EQ(effectors.size(), 1U);
    command::Node::SetTranslation(effectors.front(), start + maths::Real3(0.2, -0.1, 0.1), kWorld);
    m_Renderer->RenderUpdate();
    const maths::Real3 shown = command::Node::GetTranslation(hips, kWorld);
    ASSERT_GT(Distance(shown, start), 0.05);
    const maths::QuatExpMap turn(maths::Real3(0.0, 0.4, 0.0));
    command::Node::SetRotation(hips, turn, kParent);
    command::Scene::DeleteNode(effectors.front());
    m_Renderer->RenderUpdate();
    EXPECT_LT(Distance(command::Node::GetTranslation(hips, kWorld), shown), 1e-12);
    EXPECT_LT(Distance(command::Node::GetRotation(hips, kParent).GetExpMap(), turn.GetExpMap()), 1e-12);
    // Undone, the turn goes with what it kept.
    Send("scene", "createVersion");
    EXPECT_TRUE(Send("scene", "undo").succeeded);
    EXPECT_TRUE(Send("scene", "undo").succeeded);
    m_Renderer->RenderUpdate();
    EXPECT_LT(Distance(command::Node::GetTranslation(hips, kWorld), shown), 1e-9);
    EXPECT_LT(command::Node::GetRotation(hips, kParent).GetExpMap().Length(), 1e-9);
}

// A query of what no solve moves solves nothing; a query of a pose solves once after a change of the frame's inputs,
// and the queries after it none, whatever else changed between them (a version, the selection).
TEST_F(FramePoseTest, AQuerySolvesOnlyWhenItReadsAPoseWhoseInputsChanged)
{
    std::string head;
    std::string layer;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        head = m_Graph->GetHeadUuid();
        layer = m_Graph->GetCurrentAnimLayer();
    }
    command::Node::SetTranslation(m_Effector, maths::Real3(0.3, 1.5, 0.3), kWorld);
    const long long before = Solves();
    const struct {
        const char* what;
        std::string uuid;
        const char* attribute;
    } stored[] = {
        { "the history's pointer", head, "PointedDiff" },
        { "the history's head, whole", head, "" },
        { "the animation layer's weight", layer, "Weight" },
        { "the effector's name", m_Effector, "Name" },
    };
    for (const auto& row : stored) {
        if (*row.attribute == '\0') {
            EXPECT_TRUE(Send("node", "getInfos", { { "uuid", row.uuid } }).succeeded) << row.what;
        } else {
            EXPECT_TRUE(
                Send("node", "getAttributeInfos", { { "uuid", row.uuid }, { "attName", row.attribute } }).succeeded)
                << row.what;
        }
        EXPECT_EQ(Solves(), before) << row.what;
    }
    const std::string shoulder = Joint("LeftShoulder");
    maths::Real3 hand;
    for (int query = 0; query < 4; ++query) {
        Send("node", "getAttributeInfos", { { "uuid", m_Wrist }, { "attName", "WorldTransform" } });
        Send("node", "getInfos", { { "uuid", shoulder } });
        hand = command::Node::GetTranslation(m_Wrist, kWorld);
        Send("scene", "createVersion");
        command::Scene::SelectByUuids({ query % 2 == 0 ? shoulder : m_Wrist }, true, false);
    }
    EXPECT_EQ(Solves(), before + 1);
    // What the queries answered is what the view then draws, without solving again.
    m_Renderer->RenderUpdate();
    EXPECT_EQ(Solves(), before + 1);
    EXPECT_LT(Distance(command::Node::GetTranslation(m_Wrist, kWorld), hand), 1e-12);
}

} // namespace
} // namespace velk::jsonengine::framepose
