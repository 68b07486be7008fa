// Every command of the engine's registry, sent while a long operation lets events run: a save suspended in its
// first progress report, and a curve edit's multi-frame solve suspended in its first. Each command goes once
// through the engine, as the script window, a peer or the interface sends it, and once straight to its command
// object, past the engine's refusal, so that the command layer's own stand-back is tried for each command too.
// Changing commands change nothing; queries answer; the scene graph never has to refuse a change (a route that
// skipped its stand-back would show there); the save writes the scene as it was asked to.

#include "command/CheckedMutex.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/CommandKinds.h"
#include "jsonengine/JsonEngine.h"
#include "motionedit/MocapTestFiles.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scenegraph/LongOperation.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/JsonCommands.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QTimer>

#include "AimedParameters.h"
#include "KeyedElbowScene.h"
#include "SceneState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::long_operation_gate_test {

using test::scene_state::FirstDifference;
using test::scene_state::ReadScene;
using test::scene_state::SceneState;

namespace T = velk::scene::NodeTypes;

// The document a save wrote, or the scene's, as a user compares them.
QJsonObject SceneDocument()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return test::NormalisedDocument(scenegraph::SceneGraph::GetInstance()->ToJsonDocument());
}

// How a command reaches the scene in a pass of the table.
enum class Route { Engine, CommandObject };

// The small character with its left elbow keyed over frames 0 to 24, a trail on its wrist and the elbow
// selected: the commands that act on the selection, a joint, a key, a layer or the camera each find one.
class LongOperationGateTest : public test::keyed_elbow::KeyedElbowHarness {
protected:
    void SetUp() override
    {
        KeyedElbowHarness::SetUp();
        m_Folder = velk::test::MakeTempDir("long-operation-gate");
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Manager = m_Graph->GetNodesOfType(T::NumIKManager).front();
            m_Key = m_Graph->GetNodesOfType(T::ExpMapKey).front();
            m_Layer = m_Graph->GetCurrentAnimLayer();
            m_Camera = m_Graph->GetDefaultCameraUuid();
        }
        command::Scene::SelectByUuids({ m_Elbow }, true, false);
        command::Scene::CreateVersion();
        m_Saved = m_Folder + "/character.qnvr";
        ASSERT_EQ(m_Saved, command::Scene::Save(m_Saved));
        m_Bus->Clear();
    }

    void TearDown() override
    {
        numik::NumIKOpenCL::Release();
        unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
        CommandHarness::TearDown();
    }

    test::json::Keys AimedParameters(const Callback& callback) const
    {
        const test::keyed_elbow::AimedTargets targets { m_Elbow, m_Wrist, m_Manager, m_Key, m_Layer, m_Camera, m_Folder,
            m_Saved };
        return test::keyed_elbow::AimedParameters(targets, callback);
    }

    // Runs every registered command by `route` at the first progress report of `operation`, checking after each
    // that it changed nothing and, through the engine, that a changing one was refused with `reason`.
    void RunTableDuring(const std::function<void()>& operation, Route route, const std::string& reason)
    {
        bool ran = false;
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&](double, const QString&) {
                if (std::exchange(ran, true)) {
                    return;
                }
                QTimer::singleShot(0, [&] { RunTable(route, reason); });
            });
        m_Refused = scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount();
        operation();
        EXPECT_TRUE(ran);
        EXPECT_EQ(m_Tried, JsonEngine::GetInstance()->GetCallbacks().size());
        EXPECT_EQ(m_Refused, scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount());
    }

    void RunTable(Route route, const std::string& reason)
    {
        const SceneState before = ReadScene();
        m_Tried = 0;
        for (Callback* callback : JsonEngine::GetInstance()->GetCallbacks()) {
            const std::string name = callback->GetObjectWord() + "." + callback->GetCommandName();
            SCOPED_TRACE(name);
            const test::json::Keys parameters = AimedParameters(*callback);
            const unsigned refused = scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount();
            if (route == Route::Engine) {
                const test::json::Reply reply
                    = test::json::Send(callback->GetObjectWord(), callback->GetCommandName(), parameters);
                EXPECT_TRUE(reply.executed);
                if (DeclaredKind(callback->GetObjectWord(), callback->GetCommandName()) == CommandKind::Change) {
                    EXPECT_FALSE(reply.succeeded);
                    EXPECT_EQ(reason, reply.response);
                }
            } else {
                callback->Execute(Parameters(parameters.begin(), parameters.end()));
            }
            ++m_Tried;
            const SceneState after = ReadScene();
            EXPECT_EQ(before.versions, after.versions);
            EXPECT_EQ(before.pending, after.pending);
            EXPECT_EQ(before.modified, after.modified);
            const std::string difference = FirstDifference(before, after);
            EXPECT_EQ("", difference);
            EXPECT_EQ(refused, scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount());
            if (!difference.empty()) {
                return;
            }
        }
    }

    // The document a save wrote.
    QJsonObject SavedDocument(const std::string& path) const
    {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return test::NormalisedDocument(QJsonDocument::fromJson(qUncompress(file.readAll())));
    }

    std::string m_Folder;
    std::string m_Saved;
    std::string m_Manager;
    std::string m_Key;
    std::string m_Layer;
    std::string m_Camera;
    std::size_t m_Tried = 0;
    unsigned m_Refused = 0;
};

TEST_F(LongOperationGateTest, NothingChangesTheSceneWhileASaveWritesIt)
{
    for (const Route route : { Route::Engine, Route::CommandObject }) {
        SCOPED_TRACE(route == Route::Engine ? "through the engine" : "straight to the command objects");
        // Modified since the last save: the save must clear the flag only because the file holds what it shows.
        ASSERT_EQ("Renamed", command::Node::SetName(m_Wrist, "Renamed"));
        command::Scene::CreateVersion();
        ASSERT_TRUE(command::Scene::IsModified());
        const QJsonObject asked = SceneDocument();
        const std::string path = m_Folder + "/during.qnvr";
        std::string answer;
        RunTableDuring(
            [&] {
                answer = test::json::Send("scene", "save", { { "URL", path } }).response;
            },
            route, "This action was ignored because a file is being read or written.");
        EXPECT_EQ(path, answer);
        velk::test::ExpectSameDocument(asked, SceneDocument());
        EXPECT_FALSE(command::Scene::IsModified());
        velk::test::ExpectSameDocument(asked, SavedDocument(path));
        EXPECT_EQ(1, m_Bus->CountReports("a file is being read or written"));
        m_Bus->Clear();
        ASSERT_EQ("LeftWrist", command::Node::SetName(m_Wrist, "LeftWrist"));
    }
}

TEST_F(LongOperationGateTest, NothingChangesTheSceneWhileAMultiFrameSolveLetsEventsRun)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ASSERT_EQ(1, command::Scene::SetPFIKMode(1));
    test::json::RunSteps({ { "setPartialCurveEdit", { { "mode", "0" } }, "true", true } });
    for (const Route route : { Route::Engine, Route::CommandObject }) {
        SCOPED_TRACE(route == Route::Engine ? "through the engine" : "straight to the command objects");
        command::Scene::SelectByUuids({ m_Wrist }, true, false);
        command::Scene::CreateVersion();
        ASSERT_EQ(m_Saved, command::Scene::Save(m_Saved));
        const SceneState start = ReadScene();
        test::json::Reply release;
        RunTableDuring([&] { release = test::keyed_elbow::DrawAcrossTheTrail(); }, route,
            "This action was ignored because the IK solve is still running.");
        EXPECT_EQ("true", release.response);
        // The edit made one version, which marks the scene modified, and undo takes it back whole.
        const SceneState edited = ReadScene();
        EXPECT_NE("", FirstDifference(start, edited, "ExpMapKey "));
        EXPECT_TRUE(edited.modified);
        EXPECT_EQ(start.versions + 1, edited.versions);
        test::json::RunSteps({ { "undo", {}, "Undone", true } });
        const SceneState undone = ReadScene();
        EXPECT_EQ(start.nodes.size(), undone.nodes.size());
        EXPECT_EQ("", FirstDifference(start, undone, "ExpMapKey "));
        EXPECT_EQ(1, m_Bus->CountReports("the IK solve is still running"));
        m_Bus->Clear();
    }
}

// A motion dropped on the view while a curve edit's solve lets events run stands back whole: the import and the
// lines after it, which would take a fresh undo baseline in the middle of the edit. The edit lands, and one undo
// takes it back with no node coming back.
TEST_F(LongOperationGateTest, AMotionDroppedDuringASolveStandsBackWholeAndUndoTakesTheEditBack)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ASSERT_EQ(1, command::Scene::SetPFIKMode(1));
    test::json::RunSteps({ { "setPartialCurveEdit", { { "mode", "0" } }, "true", true } });
    command::Scene::SelectByUuids({ m_Wrist }, true, false);
    command::Scene::CreateVersion();
    const std::string motion = velk::test::WriteTextFile(m_Folder, "dropped.bvh", velk::test::kStandardBVH);
    const SceneState start = ReadScene();
    const unsigned refused = scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount();
    bool dropped = true;
    bool ran = false;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double, const QString&) {
            if (!std::exchange(ran, true)) {
                QTimer::singleShot(0, [&] { dropped = command::Scene::ImportAnimation(motion); });
            }
        });

    EXPECT_EQ("true", test::keyed_elbow::DrawAcrossTheTrail().response);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(0, m_Bus->Count("sceneAnimationImported"));
    // Stood back before the graph had to refuse anything.
    EXPECT_EQ(refused, scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount());
    EXPECT_NE("", FirstDifference(start, ReadScene(), "ExpMapKey "));

    test::json::RunSteps({ { "undo", {}, "Undone", true } });
    const SceneState undone = ReadScene();
    EXPECT_EQ("", FirstDifference(start, undone, "NumIKEffector "));
    EXPECT_EQ(start.nodes.size(), undone.nodes.size());
    EXPECT_EQ("", FirstDifference(start, undone, "ExpMapKey "));
}

// Each declared query names a command of the registry.
TEST_F(LongOperationGateTest, EveryDeclaredQueryIsARegisteredCommand)
{
    int count = 0;
    const char* const* names = QueryCommandNames(count);
    std::set<std::string> registered;
    for (const Callback* callback : JsonEngine::GetInstance()->GetCallbacks()) {
        registered.insert(callback->GetObjectWord() + "." + callback->GetCommandName());
    }
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(1U, registered.count(names[i])) << names[i];
    }
}

} // namespace velk::jsonengine::long_operation_gate_test
