// Every command the engine declares a query, on the scenes a peer or a script may meet: a new scene, a model
// imported into a new scene (no animation layer yet) and a sample character. A query changes nothing, on any of
// them, at any time: not when sent alone, and not when sent while a save or a multi-frame solve lets events run,
// where a change would be refused by the graph and a broken invariant would stop the program. The one thing a
// query may do is what the view's next update would do anyway: solve the frame whose pose it answers.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/CommandKinds.h"
#include "jsonengine/JsonEngine.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scenegraph/LongOperation.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/JsonCommands.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QObject>
#include <QTimer>

#include "KeyedElbowScene.h"
#include "SceneState.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::declared_queries_test {

namespace T = velk::scene::NodeTypes;
using test::scene_state::FirstDifference;
using test::scene_state::ReadScene;
using test::scene_state::SceneState;

// The scenes of the table, each made from the harness's new scene.
enum class Scene { New, ModelWithoutLayer, Sample };

std::string Lower(const std::string& text)
{
    std::string lower;
    for (const char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// A node a query may be asked about, with an attribute and a name to ask with.
struct Target {
    std::string uuid;
    std::string attribute;
    std::string name;
};

std::vector<Target> TargetsOf()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    std::vector<Target> targets;
    const auto add = [&](const std::string& uuid, const std::string& attribute) {
        if (scenegraph::SGBaseNode* node = graph->GetNode(uuid)) {
            targets.push_back({ uuid, attribute, node->GetName() });
        }
    };
    // The manager's always-dirty output is the one whose evaluation solves.
    for (const std::string& manager : graph->GetNodesOfType(T::NumIKManager)) {
        add(manager, "ForceUpdate");
    }
    const std::vector<std::string> joints = graph->GetNodesOfType(T::Joint);
    if (!joints.empty()) {
        add(joints.front(), "WorldTransform");
        add(joints.back(), "LocalRotation");
    }
    for (const std::string& effector : graph->GetNodesOfType(T::NumIKEffector)) {
        add(effector, "WorldTransform");
        break;
    }
    add(graph->GetDefaultCameraUuid(), "OutPosition");
    add(graph->GetCurrentAnimLayer(), "Weight");
    return targets;
}

test::json::Keys ParametersFor(const Callback& callback, const Target& target)
{
    test::json::Keys parameters;
    for (const auto& [key, type] : callback.GetDeclaredParameters()) {
        const std::string lower = Lower(key);
        if (lower.find("uuid") != std::string::npos) {
            parameters[key] = target.uuid;
        } else if (lower.find("att") != std::string::npos) {
            parameters[key] = target.attribute;
        } else if (lower.find("name") != std::string::npos) {
            parameters[key] = target.name;
        } else {
            parameters[key] = type == "boolean" ? "true" : "0";
        }
    }
    return parameters;
}

// Every declared query, once per target, each query followed by `after`.
void SendQueries(const std::vector<Target>& targets, const std::function<void(const std::string& name)>& after)
{
    int count = 0;
    const char* const* names = QueryCommandNames(count);
    for (int i = 0; i < count; ++i) {
        const std::string name = names[i];
        SCOPED_TRACE(name);
        const std::size_t dot = name.find('.');
        Callback* callback = JsonEngine::GetInstance()->FindCallback(name.substr(0, dot), name.substr(dot + 1));
        ASSERT_NE(nullptr, callback);
        for (const Target& target : targets) {
            const test::json::Reply reply = test::json::Send(
                callback->GetObjectWord(), callback->GetCommandName(), ParametersFor(*callback, target));
            EXPECT_TRUE(reply.executed) << target.name;
        }
        after(name);
    }
}

// Every declared query, once per target; none may change the scene or stop anything.
void SendEveryQuery(const std::vector<Target>& targets)
{
    const SceneState before = ReadScene();
    const unsigned refused = scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount();
    bool differed = false;
    SendQueries(targets, [&](const std::string&) {
        if (differed) {
            return;
        }
        const SceneState after = ReadScene();
        EXPECT_EQ("", FirstDifference(before, after));
        EXPECT_EQ(before.versions, after.versions);
        EXPECT_EQ(before.pending, after.pending);
        EXPECT_EQ(before.modified, after.modified);
        EXPECT_EQ(refused, scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount());
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        differed = !FirstDifference(before, after).empty();
    });
}

class DeclaredQueriesTest : public test::CommandHarness, public ::testing::WithParamInterface<Scene> {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        m_Folder = velk::test::MakeTempDir("declared-queries");
        MakeScene(GetParam());
        m_Bus->Clear();
    }

    void TearDown() override
    {
        numik::NumIKOpenCL::Release();
        unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
        CommandHarness::TearDown();
    }

    void MakeScene(Scene scene)
    {
        if (scene != Scene::Sample) {
            command::Scene::CreateNew();
        }
        if (scene == Scene::ModelWithoutLayer) {
            ImportCharacter();
        } else if (scene == Scene::Sample) {
            ASSERT_EQ("true", command::Scene::OpenFile(std::string(VELK_SAMPLE_SCENE_DIR) + "/003_Qnvro.qnvr"));
        }
    }

    static QJsonObject SavedDocument(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return test::NormalisedDocument(QJsonDocument::fromJson(qUncompress(file.readAll())));
    }

    // Runs `operation`; at its first progress report, with events running inside it, sends every query.
    void SendEveryQueryDuring(const std::function<void()>& operation)
    {
        const std::vector<Target> targets = TargetsOf();
        bool ran = false;
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&](double, const QString&) {
                if (!std::exchange(ran, true)) {
                    QTimer::singleShot(0, [&] { SendEveryQuery(targets); });
                }
            });
        operation();
        EXPECT_TRUE(ran);
    }

    test::FatalCapture m_Fatal;
    std::string m_Folder;
};

// Once the view has drawn, the frame is solved: a query changes nothing at all.
TEST_P(DeclaredQueriesTest, NoQueryChangesTheScene)
{
    m_Renderer->RenderUpdate();
    SendEveryQuery(TargetsOf());
}

// Before the view has drawn, a query of a joint solves the frame, as the view's next update would: what a save keeps
// does not move, nothing is refused or stopped, and the next update leaves the scene, its pending undo records and
// its modified flag as it would have left them without the queries.
TEST_P(DeclaredQueriesTest, AQueryBeforeTheViewDrawsLeavesWhatTheDrawWouldLeave)
{
    using test::scene_state::Inputs;
    const unsigned refused = m_Graph->OpenOperations().RefusedChangeCount();
    const SceneState saved = ReadScene(Inputs::Saved);
    const SceneState before = ReadScene();
    SendQueries(TargetsOf(), [&](const std::string&) {
        const SceneState after = ReadScene(Inputs::Saved);
        EXPECT_EQ("", FirstDifference(saved, after));
        EXPECT_EQ(saved.versions, after.versions);
        EXPECT_EQ(saved.modified, after.modified);
        EXPECT_EQ(refused, m_Graph->OpenOperations().RefusedChangeCount());
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
    });
    m_Renderer->RenderUpdate();
    const SceneState asked = ReadScene();
    if (GetParam() != Scene::Sample) {
        // Made afresh, a new scene's nodes take new identities; nothing moves them when there is nothing to solve.
        EXPECT_EQ("", FirstDifference(before, asked));
        EXPECT_EQ(before.pending, asked.pending);
        return;
    }
    MakeScene(GetParam());
    m_Renderer->RenderUpdate();
    const SceneState drawn = ReadScene();
    EXPECT_EQ("", FirstDifference(drawn, asked));
    EXPECT_EQ(drawn.pending, asked.pending);
    EXPECT_EQ(drawn.versions, asked.versions);
    EXPECT_EQ(drawn.modified, asked.modified);
}

TEST_P(DeclaredQueriesTest, QueriesDuringASaveNeitherStopNorChangeTheFile)
{
    // The file a save writes with nothing sent meanwhile, as the one to compare with. The sample's first save
    // after its open writes some keys' tangents as they were before the open's evaluation settled them: the
    // second one is compared.
    const std::string alone = m_Folder + "/alone.qnvr";
    for (int save = 0; save < 2; ++save) {
        ASSERT_EQ(alone, test::json::Send("scene", "save", { { "URL", alone } }).response);
    }
    const SceneState asked = ReadScene();
    const std::string path = m_Folder + "/during.qnvr";
    std::string answer;
    SendEveryQueryDuring([&] { answer = test::json::Send("scene", "save", { { "URL", path } }).response; });
    EXPECT_EQ(path, answer);
    EXPECT_EQ("", FirstDifference(asked, ReadScene()));
    velk::test::ExpectSameDocument(SavedDocument(alone), SavedDocument(path));
    EXPECT_TRUE(test::FatalCapture::Messages().empty());
}

std::string TestNameOf(const ::testing::TestParamInfo<Scene>& info)
{
    static const char* const kNames[] = { "NewScene", "ModelWithoutLayer", "Sample" };
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, DeclaredQueriesTest, ::testing::Values(Scene::New, Scene::ModelWithoutLayer, Scene::Sample), TestNameOf);

// The keyed elbow's character, imported as a model is and so without an animation layer, with a curve edit's
// multi-frame solve: every query sent at its first report leaves the scene as the solve holds it, and the edit
// then lands.
class QueriesDuringASolveTest : public test::keyed_elbow::KeyedElbowHarness {
protected:
    void SetUp() override
    {
        KeyedElbowHarness::SetUp();
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const char* name : { "CurrentAnimLayerPointer", "Base Anim Layer" }) {
            m_Graph->DeleteNode(m_Graph->GetNodeUuidByName(name));
        }
        m_Graph->ResetUndoBaseline();
    }

    void TearDown() override
    {
        numik::NumIKOpenCL::Release();
        unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
        CommandHarness::TearDown();
    }

    test::FatalCapture m_Fatal;
};

TEST_F(QueriesDuringASolveTest, QueriesNeitherStopNorChangeTheScene)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_EQ("", m_Graph->GetCurrentAnimLayer());
    }
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ASSERT_EQ(1, command::Scene::SetPFIKMode(1));
    test::json::RunSteps({ { "setPartialCurveEdit", { { "mode", "0" } }, "true", true } });
    const SceneState start = ReadScene();
    const std::vector<Target> targets = TargetsOf();
    bool ran = false;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double, const QString&) {
            if (!std::exchange(ran, true)) {
                QTimer::singleShot(0, [&] { SendEveryQuery(targets); });
            }
        });
    EXPECT_EQ("true", test::keyed_elbow::DrawAcrossTheTrail().response);
    EXPECT_TRUE(ran);
    EXPECT_NE("", FirstDifference(start, ReadScene(), "ExpMapKey "));
    EXPECT_TRUE(test::FatalCapture::Messages().empty());
}

} // namespace velk::jsonengine::declared_queries_test
