// A script or a peer that moves the frame, or makes an edit, and then asks for the joints' pose gets the frame's
// solved pose: the one the view shows after its next update, whatever ran before the question (no draw since the
// sample was opened, a draw at another frame, an edit at the frame), and never the joints' start values.

#include "command/CheckedMutex.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGValueTypes.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine::frame_pose_queries_test {

namespace T = velk::scene::NodeTypes;

// Every number of a JSON value, depth first.
void Flatten(const QJsonValue& value, std::vector<double>& numbers)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            Flatten(element, numbers);
        }
    } else {
        numbers.push_back(value.toDouble());
    }
}

template <typename V> std::vector<double> Numbers(const V& value)
{
    std::vector<double> numbers;
    Flatten(scenegraph::ValueToJson(value), numbers);
    return numbers;
}

// A joint's rotation and world transform as numbers, by joint name.
struct Pose {
    std::vector<double> rotation;
    std::vector<double> world;
};
using Poses = std::map<std::string, Pose>;

// One way a reader asks for a joint's pose.
struct Route {
    const char* name;
    std::function<Pose(const std::string& joint)> ask;
};

std::vector<double> AskedValue(const std::string& joint, const char* attribute)
{
    const test::json::Reply reply
        = test::json::Send("node", "getAttributeInfos", { { "uuid", joint }, { "attName", attribute } });
    EXPECT_TRUE(reply.succeeded) << attribute;
    std::vector<double> numbers;
    Flatten(QJsonDocument::fromJson(QByteArray::fromStdString(reply.response)).object().value("value"), numbers);
    return numbers;
}

// The value of each named attribute in a node.getInfos answer.
Pose InfosPose(const std::string& joint)
{
    const test::json::Reply reply = test::json::Send("node", "getInfos", { { "uuid", joint } });
    EXPECT_TRUE(reply.succeeded);
    Pose pose;
    const QJsonArray attributes
        = QJsonDocument::fromJson(QByteArray::fromStdString(reply.response)).object().value("attributes").toArray();
    for (const QJsonValue& attribute : attributes) {
        const QString name = attribute.toObject().value("name").toString();
        if (name == QLatin1String("LocalRotation")) {
            Flatten(attribute.toObject().value("value"), pose.rotation);
        } else if (name == QLatin1String("WorldTransform")) {
            Flatten(attribute.toObject().value("value"), pose.world);
        }
    }
    EXPECT_FALSE(pose.rotation.empty() || pose.world.empty());
    return pose;
}

const Route kRoutes[] = {
    // A script's or a peer's JSON query, as the scripting window and the streaming peers send it.
    { "node.getAttributeInfos",
        [](const std::string& joint) {
            return Pose { AskedValue(joint, "LocalRotation"), AskedValue(joint, "WorldTransform") };
        } },
    { "node.getInfos", &InfosPose },
    // What the scripts' node wrappers call for getRotation and getTranslation.
    { "the node wrappers' getters",
        [](const std::string& joint) {
            constexpr int kWorld = static_cast<int>(scene::Space::World);
            constexpr int kParent = static_cast<int>(scene::Space::Parent);
            return Pose { Numbers(command::Node::GetRotation(joint, kParent)),
                Numbers(command::Node::GetTranslation(joint, kWorld)) };
        } },
};

// What ran before the question.
enum class Before { Nothing, DrawAtAnotherFrame, FootMoved, DrawThenFootMoved };

struct Case {
    const char* name;
    Before before;
};

const Case kCases[] = {
    { "the frame set, nothing drawn since the open", Before::Nothing },
    { "the frame set after the view drew another", Before::DrawAtAnotherFrame },
    { "a smart foot moved at the frame, nothing drawn", Before::FootMoved },
    { "a smart foot moved at the frame the view drew", Before::DrawThenFootMoved },
};

class FramePoseQueriesTest : public test::CommandHarness {
protected:
    void TearDown() override
    {
        numik::NumIKOpenCL::Release();
        unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
        CommandHarness::TearDown();
    }

    void Open(const std::string& sample)
    {
        command::Scene::CreateNew();
        ASSERT_EQ("true", command::Scene::OpenFile(std::string(VELK_SAMPLE_SCENE_DIR) + "/" + sample));
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Joints.clear();
        for (const std::string& joint : m_Graph->GetNodesOfType(T::Joint)) {
            std::string name;
            EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "Name", name));
            m_Joints[name] = joint;
        }
        const std::vector<std::string> feet = m_Graph->GetNodesOfType(T::SmartFoot);
        ASSERT_FALSE(feet.empty());
        m_Foot = feet.front();
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK));
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane));
    }

    static void SetFrame(double frame)
    {
        EXPECT_TRUE(
            test::json::Send("scene", "setCurrentFrame", { { "currentFrame", std::to_string(frame) } }).succeeded);
    }

    void MoveFoot()
    {
        EXPECT_TRUE(test::json::Send(
            "scene", "selectByUuid", { { "uuid", m_Foot }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } })
                        .succeeded);
        EXPECT_TRUE(
            test::json::Send("scene", "translateSelectedNodes", { { "deltaX", "0" }, { "deltaY", "20" } }).succeeded);
    }

    void Prepare(Before before)
    {
        if (before == Before::DrawAtAnotherFrame) {
            m_Renderer->RenderUpdate();
        }
        SetFrame(before == Before::DrawAtAnotherFrame ? 50.0 : 23.0);
        if (before == Before::DrawThenFootMoved) {
            m_Renderer->RenderUpdate();
        }
        if (before == Before::FootMoved || before == Before::DrawThenFootMoved) {
            MoveFoot();
        }
    }

    Poses Ask(const Route& route) const
    {
        Poses poses;
        for (const auto& [name, joint] : m_Joints) {
            poses[name] = route.ask(joint);
        }
        return poses;
    }

    // The rotation each joint's input holds now, read without evaluating anything.
    Poses HeldRotations() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        Poses poses;
        for (const auto& [name, joint] : m_Joints) {
            auto* node = m_Graph->GetNode(joint);
            scenegraph::SGBaseAttribute* rotation = node != nullptr ? node->GetAttribute("LocalRotation") : nullptr;
            if (rotation != nullptr) {
                std::string type;
                Flatten(rotation->TakeSnapshot()->ToJson(type), poses[name].rotation);
            }
        }
        return poses;
    }

    std::map<std::string, std::string> m_Joints;
    std::string m_Foot;
};

TEST_F(FramePoseQueriesTest, AQueryAnswersThePoseTheNextRedrawShows)
{
    for (const char* sample : { "003_Qnvro.qnvr", "004_Viza.qnvr" }) {
        for (const Case& row : kCases) {
            SCOPED_TRACE(std::string(sample) + ": " + row.name);
            Open(sample);
            Prepare(row.before);
            const Poses held = HeldRotations();
            const Poses asked = Ask(kRoutes[0]);
            m_Renderer->RenderUpdate();
            const Poses redrawn = Ask(kRoutes[0]);
            bool moved = false;
            for (const auto& [name, pose] : redrawn) {
                EXPECT_EQ(pose.rotation, asked.at(name).rotation) << name;
                EXPECT_EQ(pose.world, asked.at(name).world) << name;
                moved = moved || pose.rotation != held.at(name).rotation;
            }
            // The frame's solve moves the legs from what the joints held: the question is not answered by those.
            EXPECT_TRUE(moved);
        }
    }
}

// Every route a reader takes gets the pose the next redraw shows.
TEST_F(FramePoseQueriesTest, EveryReaderRouteAnswersThePoseTheNextRedrawShows)
{
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Open("003_Qnvro.qnvr");
        Prepare(Before::Nothing);
        const Poses asked = Ask(route);
        m_Renderer->RenderUpdate();
        const Poses redrawn = Ask(route);
        for (const auto& [name, pose] : redrawn) {
            EXPECT_EQ(pose.rotation, asked.at(name).rotation) << name;
            EXPECT_EQ(pose.world, asked.at(name).world) << name;
        }
    }
}

// In the multi-frame mode the frame's solve reports its progress. Inside a reader's call it lets no event run (one
// would be a command that a query's thread refuses, or a script's code run again inside its own getter), and the
// panel hears of the solve once the reader has its answer.
TEST_F(FramePoseQueriesTest, AMultiFrameSolveForAReaderLetsNoEventRun)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Open("003_Qnvro.qnvr");
        ASSERT_EQ(1, command::Scene::SetPFIKMode(1));
        SetFrame(23.0);
        bool eventRan = false;
        QTimer::singleShot(0, [&eventRan] { eventRan = true; });
        int reports = 0;
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&reports](double, const QString&) { ++reports; });
        const Poses asked = Ask(route);
        EXPECT_FALSE(eventRan);
        EXPECT_EQ(0, reports);
        QCoreApplication::processEvents();
        EXPECT_TRUE(eventRan);
        EXPECT_GT(reports, 0) << "no multi-frame solve ran for the reader";
        m_Renderer->RenderUpdate();
        const Poses redrawn = Ask(route);
        for (const auto& [name, pose] : redrawn) {
            EXPECT_EQ(pose.rotation, asked.at(name).rotation) << name;
            EXPECT_EQ(pose.world, asked.at(name).world) << name;
        }
    }
}

} // namespace velk::jsonengine::frame_pose_queries_test
