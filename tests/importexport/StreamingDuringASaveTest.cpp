// The streaming server's gathering thread while a save or a curve edit's multi-frame solve lets events run on the
// GUI thread: the operation has let the scene mutex go and holds the scene half-written or half-solved, so the
// thread must read nothing until it ends. Run under ThreadSanitizer too (scripts/check-sanitizers thread).

#include "importexport/streaming/StreamingServer.h"

#include "command/Node.h"
#include "command/Scene.h"
#include "importexport/StreamingTestPeer.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "jsonengine/KeyedElbowScene.h"
#include "maths/QuatExpMap.h"
#include "numik/NumIKOpenCL.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velk::importexport::test {
namespace {

// The keyed elbow's character, whose curve edit solves over many frames, streamed to one peer.
class StreamingDuringASaveTest : public velk::test::keyed_elbow::KeyedElbowHarness {
protected:
    void SetUp() override
    {
        KeyedElbowHarness::SetUp();
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        m_Folder = velk::test::MakeTempDir("streaming-during-a-save");
        StreamingServer::Create();
        QObject::connect(StreamingServer::GetInstance(), &StreamingServer::gather_done, &m_Receiver,
            [this](const QByteArray& packet) { m_Gathered.push_back(packet); });
        // Listening before any peer is made: a peer connects only to the port this process's server holds.
        jsonengine::ExecutionStatus status;
        jsonengine::ExecuteJsonText(
            QStringLiteral(R"({"object":"scene","command":"setStreamingMode","parameters":{"streamingMode":"%1"}})")
                .arg(static_cast<int>(scene::StreamingMode::Manual)),
            status);
    }

    void TearDown() override
    {
        StreamingServer::Destroy();
        numik::NumIKOpenCL::Release();
        unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
        CommandHarness::TearDown();
    }

    // A peer that has its first stream, with the server's thread idle.
    void Connect(TestPeer& peer)
    {
        ASSERT_TRUE(peer.Handshake());
        ASSERT_TRUE(GatherNow());
        ASSERT_FALSE(m_Gathered.back().isEmpty());
        peer.SendType("JointsStreamAck");
    }

    // Runs `operation`; at its first progress report, with events running inside it, asks for a gathering and
    // returns what came back.
    QByteArray GatheredDuring(const std::function<void()>& operation)
    {
        bool ran = false;
        bool gathered = false;
        QByteArray packet("not gathered");
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&](double, const QString&) {
                if (std::exchange(ran, true)) {
                    return;
                }
                QTimer::singleShot(0, [&] {
                    gathered = GatherNow();
                    packet = m_Gathered.back();
                });
            });
        operation();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(gathered);
        return packet;
    }

    // Asks for a gathering and waits, letting events run, until the server has its packet.
    bool GatherNow()
    {
        const std::size_t before = m_Gathered.size();
        emit jsengine::GlobalSignals::GetInstance()->streamingSendNow(false);
        return WaitUntil([&] { return m_Gathered.size() > before; });
    }

    // Before the server is made: it listens on a port of the test's own.
    OwnStreamingPort m_Port;
    std::string m_Folder;
    QObject m_Receiver;
    std::vector<QByteArray> m_Gathered;
};

TEST_F(StreamingDuringASaveTest, TheGatheringReadsNothingUntilTheSaveEndsAndThenStreamsTheChange)
{
    TestPeer peer;
    Connect(peer);
    command::Node::SetRotation(m_Elbow, maths::QuatExpMap(0.0, 0.0, 0.4), static_cast<int>(scene::Space::Parent));

    const std::string path = m_Folder + "/during.qnvr";
    const QByteArray duringTheSave = GatheredDuring([&] { EXPECT_EQ(path, command::Scene::Save(path)); });
    // Stood back: no packet, and nothing taken as sent.
    EXPECT_TRUE(duringTheSave.isEmpty()) << duringTheSave.toStdString();

    const std::size_t packets = peer.Packets().size();
    ASSERT_TRUE(GatherNow());
    ASSERT_TRUE(peer.WaitPackets(static_cast<int>(packets) + 1));
    const QJsonObject stream = peer.Packets().back();
    EXPECT_EQ("JointsStream", stream.value(QStringLiteral("Type")).toString().toStdString());
    bool elbowSent = false;
    for (const QJsonValue& joint : stream.value(QStringLiteral("Joints")).toArray()) {
        elbowSent = elbowSent || joint.toObject().value(QStringLiteral("Name")).toString() == "LeftElbow";
    }
    EXPECT_TRUE(elbowSent);
}

TEST_F(StreamingDuringASaveTest, TheGatheringReadsNothingWhileAMultiFrameSolveLetsEventsRun)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ASSERT_EQ(1, command::Scene::SetPFIKMode(1));
    velk::test::json::RunSteps({ { "setPartialCurveEdit", { { "mode", "0" } }, "true", true } });
    TestPeer peer;
    Connect(peer);
    const QByteArray duringTheSolve
        = GatheredDuring([] { EXPECT_EQ("true", velk::test::keyed_elbow::DrawAcrossTheTrail().response); });
    EXPECT_TRUE(duringTheSolve.isEmpty()) << duringTheSolve.toStdString();
    // Once the edit has landed, the gathering reads again.
    ASSERT_TRUE(GatherNow());
    EXPECT_FALSE(m_Gathered.back().isEmpty());
}

} // namespace
} // namespace velk::importexport::test
