// Long operations as one nesting state: a save writes the values the scene holds and never solves, a report
// inside another operation lets no events run and leaves the scene held, and the graph refuses a change that
// reaches it from a route that did not stand back.

#include "scenegraph/LongOperation.h"
#include "command/AnimCurvesView.h"
#include "command/Camera.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/CommandStream.h"
#include "command/CurveEdit.h"
#include "command/Joint.h"
#include "command/Key.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/Real3.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velk::command {
namespace {

namespace T = scene::NodeTypes;

class LongOperationTest : public test::CommandHarness {
protected:
    void TearDown() override
    {
        numik::NumIKOpenCL::Release();
        unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
        CommandHarness::TearDown();
    }

    // The "value" of every attribute named `name` of a node, in a document's JSON.
    static QJsonValue DocumentValue(const QJsonObject& document, const std::string& uuid, const char* name)
    {
        for (const QJsonValue& node : document.value("Nodes").toArray()) {
            if (node.toObject().value("uuid").toString().toStdString() != uuid) {
                continue;
            }
            for (const QJsonValue& attribute : node.toObject().value("attributes").toArray()) {
                if (attribute.toObject().value("name").toString() == QLatin1String(name)) {
                    return attribute.toObject().value("value");
                }
            }
        }
        return QJsonValue();
    }

    std::vector<std::string> m_Progress;
};

// Each gesture of the interface: its start (false when it stood back) and its end.
struct GestureCase {
    const char* name;
    std::function<bool()> start;
    std::function<void()> end;
};

std::vector<GestureCase> EveryGesture()
{
    return {
        { "node drag", [] { return Scene::StartNodeDrag(); }, [] { Scene::EndNodeDrag(); } },
        { "sketch", [] { return Sketch::StartSketch(-1, -1) == 0; }, [] { Sketch::EndSketch(-1, -1); } },
        { "curve edit", [] { return CurveEdit::StartCurveEdit(-1, -1) >= 0; },
            [] { CurveEdit::EndCurveEdit(-1, -1); } },
        { "rectangle selection",
            [] {
                Scene::StartSelectByRect(true);
                return true;
            },
            [] { Scene::EndSelectByRect(); } },
        { "key drag in the curve view", [] { return AnimCurvesView::StartManipulateSelectedKeysAndTangents(); },
            [] { AnimCurvesView::EndManipulateSelectedKeysAndTangents(); } },
        { "key drag along the timeline", [] { return Key::StartTimeDrag(); }, [] { Key::EndTimeDrag(false); } },
    };
}

bool StartOperationRefused()
{
    return CommandRunner::Query([] { return SceneImpl::Ask(SceneImpl::Gate::Purpose::StartOperation).Refused(); });
}

// In multi-frame mode with an effector pulled off its joint, reading the IK manager's always-dirty output runs a
// multi-frame solve that reports its progress and lets events run. A save must not be that reader: it writes the
// joints as the scene holds them, and its reports are its own.
TEST_F(LongOperationTest, ASaveWritesTheStoredPoseAndNeverSolves)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ImportCharacter();
    const std::string wrist = Scene::GetJointByName("LeftWrist");
    const std::string elbow = Scene::GetJointByName("LeftElbow");
    SetTimeValue("PlaybackEndFrame", 12.0);
    Scene::SelectByUuids({ wrist }, true, false);
    const std::vector<std::string> effectors = Joint::AttachNumIKEffector();
    ASSERT_EQ(effectors.size(), 1U);
    ASSERT_EQ(Scene::SetPFIKMode(1), 1);
    Node::SetTranslation(effectors.front(), maths::Real3(0.3, 0.2, 0.1), static_cast<int>(scene::Space::World));
    QJsonValue stored;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        stored = m_Graph->AttributeToJson(elbow, "LocalRotation").value("value");
    }
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [this](double, const QString& text) { m_Progress.push_back(text.toStdString()); });

    const std::string path = test::MakeTempDir("save-never-solves") + "/pulled.qnvr";
    ASSERT_EQ(Scene::Save(path), path);

    for (const std::string& text : m_Progress) {
        EXPECT_EQ(text.find("Multi-frame IK"), std::string::npos) << text;
    }
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(qUncompress(file.readAll())).object();
    EXPECT_EQ(DocumentValue(document, elbow, "LocalRotation"), stored);
    // The pull the save left to the next reader does solve, so the effector above was a real pull. A reader's solve
    // reports once the reader has its answer.
    m_Progress.clear();
    Node::GetAttributeInfos(m_Graph->GetNodesOfType(T::NumIKManager).front(), "ForceUpdate");
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_Progress.empty());
    EXPECT_EQ(m_Progress.front().rfind("Multi-frame IK", 0), 0U) << m_Progress.front();
}

// A progress report inside another operation lets no event run, and once it is over the scene is held as before:
// a route that slipped into a suspended operation and opened one of its own neither pumps again nor lets a
// command through behind it.
TEST_F(LongOperationTest, AReportInsideAnotherOperationLetsNoEventsRunAndLeavesTheSceneHeld)
{
    ImportCharacter();
    const std::size_t nodes = m_Graph->GetNodeCount();
    std::vector<std::string> ran;
    std::string created;
    const auto post = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
    post([&] {
        ran.push_back("inside the outer report");
        post([&] { ran.push_back("posted during the inner report"); });
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            SceneImpl::FileOperation inner;
            SceneImpl::ReportProgress(50.0, "Inner");
        }
        ran.push_back("after the inner report");
        created = Scene::CreateNew();
    });
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SceneImpl::FileOperation outer;
        SceneImpl::ReportProgress(10.0, "Outer");
        EXPECT_EQ(ran, (std::vector<std::string> { "inside the outer report", "after the inner report" }));
        EXPECT_EQ(created, "false");
        EXPECT_EQ(m_Graph->GetNodeCount(), nodes);
        SceneImpl::ReportProgress(20.0, "Outer");
    }
    EXPECT_EQ(ran.back(), "posted during the inner report");
    EXPECT_EQ(m_Bus->CountReports("a file is being read or written"), 1);
    EXPECT_EQ(Scene::CreateNew(), "true");
}

// A change that reaches the graph from code a long operation holds back, past every stand-back, is refused there
// and counted, and the user hears of it once per operation; the operation's own work changes the scene freely.
TEST_F(LongOperationTest, TheGraphRefusesAChangeThatSlippedPastTheStandBack)
{
    ImportCharacter();
    const std::string wrist = Scene::GetJointByName("LeftWrist");
    std::string victim;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        victim = m_Graph->CreateNode(T::Transform, "victim");
    }
    const unsigned refusedBefore = scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount();
    std::size_t nodesDuringPump = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            m_Graph->CreateNode(T::Transform, "slipped");
            m_Graph->SetAttributeValue(wrist, "Visible", false);
            m_Graph->DeleteNode(victim);
            nodesDuringPump = m_Graph->GetNodeCount();
        },
        Qt::QueuedConnection);
    std::size_t nodes = 0;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SceneImpl::FileOperation operation;
        nodes = m_Graph->GetNodeCount();
        SceneImpl::ReportProgress(10.0, "Working");
        // The operation's own work.
        EXPECT_FALSE(m_Graph->CreateNode(T::Transform, "own").empty());
    }
    EXPECT_EQ(nodesDuringPump, nodes);
    // Each of the three at least once (a write is refused again as it would be recorded).
    EXPECT_GE(scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount() - refusedBefore, 3U);
    EXPECT_EQ(m_Bus->CountReports("was refused while a long operation was under way"), 1);
    bool visible = false;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->GetAttributeValue(wrist, "Visible", visible);
        EXPECT_TRUE(m_Graph->GetNodeUuidByName("slipped").empty());
        EXPECT_TRUE(m_Graph->NodeExists(victim));
        EXPECT_FALSE(m_Graph->GetNodeUuidByName("own").empty());
    }
    EXPECT_TRUE(visible);
}

// A playblast takes its pictures on the render thread: between its steps every other thread stands back, and
// its own steps change the scene; the pictures' thread is told from the interface's by the operation alone.
TEST_F(LongOperationTest, APlayblastOnAnotherThreadHoldsTheSceneBetweenItsSteps)
{
    SetTimeValue("CurrentFrame", 2.0);
    std::mutex handOver;
    std::condition_variable changed;
    int stage = 0;
    const auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> lock(handOver);
        changed.wait(lock, [&] { return stage >= wanted; });
    };
    const auto reach = [&](int reached) {
        {
            std::lock_guard<std::mutex> lock(handOver);
            stage = reached;
        }
        changed.notify_all();
    };
    std::thread pictures([&] {
        std::unique_ptr<SceneImpl::PlayblastHold> hold;
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            hold = std::make_unique<SceneImpl::PlayblastHold>();
        }
        reach(1);
        waitFor(2);
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            const scenegraph::LongOperation::Step step(hold->Operation());
            CommandStatus status = status::NothingDone;
            SceneImpl::SetCurrentFrame(5.0, status);
        }
        reach(3);
        waitFor(4);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        hold.reset();
    });
    waitFor(1);
    EXPECT_EQ(Scene::SetCurrentFrame(9.0), 2.0);
    EXPECT_EQ(m_Bus->CountReports("a playblast is being made"), 1);
    reach(2);
    waitFor(3);
    EXPECT_EQ(TimeValue("CurrentFrame"), 5.0);
    EXPECT_EQ(Scene::SetCurrentFrame(9.0), 5.0);
    reach(4);
    pictures.join();
    EXPECT_EQ(Scene::SetCurrentFrame(9.0), 9.0);
    EXPECT_EQ(m_Bus->CountReports("a playblast is being made"), 1);
}

// The public functions that the interface calls itself, not through the JSON engine, while a save lets events
// run: each stands back before the graph has anything to refuse, and none changes the history's switch.
TEST_F(LongOperationTest, FunctionsTheInterfaceCallsDirectlyStandBackDuringASave)
{
    ImportCharacter();
    const std::string wrist = Scene::GetJointByName("LeftWrist");
    Scene::SelectByUuids({ wrist }, true, false);
    Scene::CreateVersion();
    const struct {
        const char* what;
        std::function<void()> call;
    } rows[] = {
        { "pause undo", [] { Scene::PauseUndoSystem(); } },
        { "reset camera", [] { Camera::ResetDefaultCamera(); } },
        { "key leader", [&wrist] { Key::SetSelectedKeysLeader(wrist); } },
        { "nodes leader", [] { Scene::SetDefaultSelectedNodesLeader(std::string()); } },
        { "selection group", [] { Scene::ToggleSelectionGroup(); } },
        { "rectangle end", [] { Scene::EndSelectByRect(); } },
        { "joint type", [] { Scene::SetSelectedJointsAnatomicalType(7); } },
        { "sketchable", [] { Scene::SetSelectedJointsSketchable(false); } },
        { "attribute", [&wrist] { Node::SetAttributeValue(wrist, "Visible", "false"); } },
        { "brush", [] { Scene::SetBrush(2); } },
        { "next brush", [] { Scene::SwitchToNextBrush(); } },
        { "space", [] { Scene::SetManipulationSpace(2); } },
        { "copy-pastable", [] { Scene::SetCopyPastable("Joint", "Visible", true); } },
        { "gizmo mode", [] { CommandImpl::UpdateManipulationModeFromGizmo(10.0, 10.0); } },
        { "motion import", [this] { Scene::ImportAnimation(test::MakeTempDir("no-motion") + "/missing.bvh"); } },
    };
    const unsigned refused = scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount();
    QJsonObject before;
    QJsonObject during;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            for (const auto& row : rows) {
                SCOPED_TRACE(row.what);
                row.call();
                EXPECT_EQ(refused, scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount());
            }
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            during = test::NormalisedDocument(m_Graph->ToJsonDocument());
        },
        Qt::QueuedConnection);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        before = test::NormalisedDocument(m_Graph->ToJsonDocument());
    }
    const std::string path = test::MakeTempDir("interface-calls") + "/during.qnvr";
    ASSERT_EQ(Scene::Save(path), path);
    EXPECT_TRUE(Scene::IsUndoSystemActive());
    test::ExpectSameDocument(before, during);
}

// What runs without the user asking (the sketch's state made at the view's first frame, the streaming mode sent
// again as the window comes to the front) waits quietly while a save lets events run: no word to the user, no
// change for the graph to refuse. Afterwards both run.
TEST_F(LongOperationTest, WhatNobodyAskedForWaitsQuietlyDuringASave)
{
    ImportCharacter();
    int streamingModes = 0;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::streamingModeChanged, &receiver,
        [&streamingModes] { ++streamingModes; });
    const unsigned refused = scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount();
    int initialized = 0;
    bool resent = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            initialized = Sketch::Initialize();
            resent = Scene::ResendStreamingMode();
        },
        Qt::QueuedConnection);
    const std::string path = test::MakeTempDir("nobody-asked") + "/during.qnvr";
    ASSERT_EQ(Scene::Save(path), path);
    EXPECT_EQ(initialized, -1);
    EXPECT_FALSE(resent);
    EXPECT_EQ(streamingModes, 0);
    EXPECT_EQ(m_Bus->CountReports("a file is being read or written"), 0);
    EXPECT_EQ(refused, scenegraph::SceneGraph::GetInstance()->OpenOperations().RefusedChangeCount());

    EXPECT_EQ(Sketch::Initialize(), 0);
    EXPECT_TRUE(Scene::ResendStreamingMode());
    EXPECT_EQ(streamingModes, 1);
}

// Every gesture of the interface, from a start that ran to its end, holds long operations back: one asked then
// (a key, a peer, a script) waits for the release, with a word each time it is asked, and a report lets no events
// run, so that the release never lands inside an operation, where it would stand back and leave the gesture's undo
// step open for the next command to join. Once it ends, both go ahead.
TEST_F(LongOperationTest, AnOpenGestureHoldsLongOperationsAndTheirEventsBackUntilItsEnd)
{
    ImportCharacter();
    const std::vector<GestureCase> gestures = EveryGesture();
    const auto reportLetsEventsRun = [] {
        bool ran = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            SceneImpl::FileOperation operation;
            SceneImpl::ReportProgress(10.0, "Saving scene");
        }
        const bool ranInside = ran;
        QCoreApplication::processEvents();
        return ranInside;
    };
    const auto startRefused = [] {
        return CommandRunner::Query([] { return SceneImpl::Ask(SceneImpl::Gate::Purpose::StartOperation).Refused(); });
    };
    int gesturesSeen = 0;
    for (const auto& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        ASSERT_TRUE(gesture.start());
        ++gesturesSeen;
        EXPECT_TRUE(CommandRunner::Query(&SceneImpl::IsGestureOpen));
        EXPECT_TRUE(startRefused());
        EXPECT_TRUE(startRefused());
        EXPECT_EQ(m_Bus->CountReports("is open in the view"), 2 * gesturesSeen) << "a word for each refusal";
        EXPECT_FALSE(reportLetsEventsRun());
        gesture.end();
        EXPECT_FALSE(CommandRunner::Query(&SceneImpl::IsGestureOpen));
        EXPECT_FALSE(startRefused());
        EXPECT_TRUE(reportLetsEventsRun());
    }
    // A step sent alone, as a script may send it, opens nothing.
    Scene::SelectByRect(0.0, 0.0, 10.0, 10.0, true, false);
    AnimCurvesView::ManipulateSelectedKeysAndTangents(0.0, 1.0);
    EXPECT_FALSE(CommandRunner::Query(&SceneImpl::IsGestureOpen));
}

// A gesture belongs to the stream that started it (a script run, a streaming peer) and ends with it: left open, it
// ends when its owner goes, and when another stream starts a gesture; either way the user is told, and the save it
// held back goes ahead. While it is open, each refused save names it, its owner and how to end it.
TEST_F(LongOperationTest, EveryGestureEndsWithTheStreamThatLeftItOpen)
{
    ImportCharacter();
    for (const GestureCase& gesture : EveryGesture()) {
        SCOPED_TRACE(gesture.name);
        const int endings = m_Bus->CountReports("left open was");
        {
            const CommandStream script(CommandStream::Kind::Script);
            {
                const CommandStream::Scope scope(script);
                ASSERT_TRUE(gesture.start());
            }
            EXPECT_TRUE(StartOperationRefused());
            EXPECT_TRUE(StartOperationRefused());
            EXPECT_EQ(m_Bus->CountReports("is open in the running script"), 2) << "a word for each refusal";
            script.End("when the script returned");
        }
        EXPECT_FALSE(CommandRunner::Query(&SceneImpl::IsGestureOpen));
        EXPECT_FALSE(StartOperationRefused());
        EXPECT_EQ(m_Bus->CountReports("that the script left open was"), endings + 1);

        const CommandStream peer(CommandStream::Kind::Peer, "127.0.0.1:40000");
        {
            const CommandStream::Scope scope(peer);
            ASSERT_TRUE(gesture.start());
        }
        EXPECT_TRUE(StartOperationRefused());
        EXPECT_EQ(m_Bus->CountReports("is open from the streaming peer 127.0.0.1:40000"), 1);
        // The interface's own gesture takes the pointer: the peer's ends first.
        ASSERT_TRUE(gesture.start());
        EXPECT_EQ(m_Bus->CountReports("that the streaming peer 127.0.0.1:40000 left open was"), 1);
        EXPECT_EQ(CommandRunner::Query([] { return SceneImpl::OpenOperations().GetOpenGesture().owner; }),
            CommandStream::kInterface);
        EXPECT_FALSE(peer.End("when its connection closed")) << "the peer has nothing open any more";
        gesture.end();
        EXPECT_FALSE(StartOperationRefused());
        m_Bus->Clear();
    }
}

} // namespace
} // namespace velk::command
