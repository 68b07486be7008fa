#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "importexport/StreamingTestPeer.h"
#include "importexport/streaming/CommandStreamingScene.h"
#include "importexport/streaming/StreamingServer.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/KeyedCharacter.h"
#include "scenegraph/SceneGraph.h"
#include "support/HarnessRenderer.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velk;
using importexport::test::OwnStreamingPort;
using importexport::test::TestPeer;
using importexport::test::WaitUntil;

// The sockets need an application object and its event loop.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velk_streaming_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* application = nullptr;
    if (application == nullptr) {
        velk::test::IsolateUserFolders();
        application = new QCoreApplication(argc, argv);
        command::CommandImpl::InstallServices();
        if (!command::Command::IsInitialized()) {
            command::gLogger.SetLogFolder(QString::fromStdString(velk::test::MakeTempDir("streamingbench")));
            command::Command::InitializeOnce();
        }
    }
}

// The keyed character on a fresh scene, every joint given a new local rotation by Turn().
class Character {
public:
    Character()
    {
        EnsureApplication();
        command::CommandImpl::SetRenderer(&m_Renderer);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        bench::BuildKeyedCharacter(*scenegraph::SceneGraph::GetInstance());
        m_Joints = scenegraph::SceneGraph::GetInstance()->GetNodesOfType(scene::NodeTypes::Joint);
    }
    ~Character() { command::CommandImpl::SetRenderer(nullptr); }

    void Turn()
    {
        m_Angle += 0.01;
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& joint : m_Joints) {
            scenegraph::SetAttributeValue(joint, "LocalRotation", maths::QuatExpMap(maths::Real3(0.0, m_Angle, 0.0)));
        }
    }
    const std::vector<std::string>& Joints() const { return m_Joints; }

private:
    velk::test::HarnessRenderer m_Renderer;
    std::vector<std::string> m_Joints;
    double m_Angle = 0.0;
};

// What one change stream of the 60 joints costs the streaming thread when every joint changed: the change
// test's reads and the streamed transform of each joint (one scene lock per call), then the packet text.
void BM_GatherChangedJoints(benchmark::State& state)
{
    Character character;
    importexport::CommandStreamingScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        character.Turn();
        state.ResumeTiming();
        std::vector<importexport::streaming::JointEntry> entries;
        const int orientMode = scene.GetJointOrientMode();
        for (const std::string& joint : character.Joints()) {
            benchmark::DoNotOptimize(scene.GetJointState(joint));
            entries.push_back(scene.GetStreamingTransform(joint, maths::Quaternion(), maths::Matrix3x3()));
        }
        benchmark::DoNotOptimize(orientMode);
        benchmark::DoNotOptimize(importexport::streaming::MakeJointsStreamPacket(entries, scene.GetFbxImportScaling()));
    }
}
BENCHMARK(BM_GatherChangedJoints)->Unit(benchmark::kMillisecond);

// From a send request on the GUI thread to the whole change stream of 60 changed joints at a loopback peer.
void BM_SendRequestToPeer(benchmark::State& state)
{
    const OwnStreamingPort port;
    Character character;
    importexport::StreamingServer::Create();
    command::Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Manual));
    {
        TestPeer peer;
        if (!peer.Handshake()) {
            state.SkipWithError("the peer's handshake did not finish");
        }
        int expected = 3;
        for (auto _ : state) {
            state.PauseTiming();
            character.Turn();
            // The acknowledgement, then a packet answered in order, so the peer is known ready.
            peer.SendType("JointsStreamAck");
            peer.SendType("HierarchyInitializedAck");
            if (!peer.WaitPackets(++expected)) {
                state.SkipWithError("no answer from the server");
                break;
            }
            state.ResumeTiming();
            emit jsengine::GlobalSignals::GetInstance()->streamingSendNow(false);
            if (!peer.WaitPackets(++expected)) {
                state.SkipWithError("the change stream did not arrive");
                break;
            }
        }
    }
    importexport::StreamingServer::Destroy();
}
BENCHMARK(BM_SendRequestToPeer)->Unit(benchmark::kMillisecond);

// Auto mode at 60 per second, every joint changing every frame, with 1, 4 and 16 peers that acknowledge each
// stream at once: change streams per second each peer receives over one second.
void BM_AutoModePeers(benchmark::State& state)
{
    const OwnStreamingPort port;
    Character character;
    importexport::StreamingServer::Create();
    command::Scene::SetStreamingFPS(60);
    command::Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Auto));
    const int peerCount = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<TestPeer>> peers;
    for (int i = 0; i < peerCount; ++i) {
        peers.push_back(std::make_unique<TestPeer>());
        if (!peers.back()->Handshake()) {
            state.SkipWithError("a peer's handshake did not finish");
        }
        peers.back()->AcknowledgeStreams(true);
        peers.back()->SendType("JointsStreamAck");
    }
    QTimer animation;
    QObject::connect(&animation, &QTimer::timeout, [&character] { character.Turn(); });
    animation.start(16);
    double perPeer = 0.0;
    for (auto _ : state) {
        std::vector<std::size_t> before;
        for (const auto& peer : peers) {
            before.push_back(peer->Packets().size());
        }
        QElapsedTimer elapsed;
        elapsed.start();
        importexport::test::RunEventsFor(1000);
        const double seconds = elapsed.elapsed() / 1000.0;
        double received = 0.0;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            received += static_cast<double>(peers[i]->Packets().size() - before[i]);
        }
        perPeer = received / peers.size() / seconds;
    }
    state.counters["streams_per_s_per_peer"] = perPeer;
    animation.stop();
    peers.clear();
    importexport::StreamingServer::Destroy();
}
BENCHMARK(BM_AutoModePeers)->Arg(1)->Arg(4)->Arg(16)->Iterations(2)->Unit(benchmark::kMillisecond);

// A peer's "JointsStream" of 60 joints read and applied as one undo step; at 60 packets a second the share
// of a core is 60 times this.
// With the argument 0 the packet ends in a name that matches no joint: the same writes without the undo step.
void BM_ApplyPeerJointsPacket(benchmark::State& state)
{
    Character character;
    importexport::CommandStreamingScene scene;
    QJsonArray joints;
    for (const std::string& joint : character.Joints()) {
        joints.append(QJsonObject { { "Name", QString::fromStdString(command::Node::GetName(joint)) },
            { "R", QJsonArray { 0.0, 0.0, 0.6, 0.8 } } });
    }
    if (state.range(0) == 0) {
        joints.append(QJsonObject { { "Name", "Nobody" } });
    }
    const QByteArray text = QJsonDocument(QJsonObject { { "Type", "JointsStream" }, { "Joints", joints } })
                                .toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const QJsonObject packet = QJsonDocument::fromJson(text).object();
        scene.SetJointsValues(importexport::streaming::ReadJointValues(packet, 1.0).joints);
    }
}
BENCHMARK(BM_ApplyPeerJointsPacket)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
