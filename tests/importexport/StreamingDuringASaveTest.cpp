// The streaming server's gathering thread while a save lets events run on the GUI thread: the save has let the
// scene mutex go and holds the scene half-written, so the thread must read nothing until the save ends. Run
// under ThreadSanitizer too (scripts/check-sanitizers thread).

#include "importexport/streaming/StreamingServer.h"

#include "command/Node.h"
#include "command/Scene.h"
#include "importexport/StreamingTestPeer.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "maths/QuatExpMap.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velk::importexport::test {
namespace {

class StreamingDuringASaveTest : public velk::test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ImportCharacter();
        m_Folder = velk::test::MakeTempDir("streaming-during-a-save");
        StreamingServer::Create();
        QObject::connect(StreamingServer::GetInstance(), &StreamingServer::gather_done, &m_Receiver,
            [this](const QByteArray& packet) { m_Gathered.push_back(packet); });
    }

    void TearDown() override
    {
        StreamingServer::Destroy();
        CommandHarness::TearDown();
    }

    // Asks for a gathering and waits, letting events run, until the server has its packet.
    bool GatherNow()
    {
        const std::size_t before = m_Gathered.size();
        emit jsengine::GlobalSignals::GetInstance()->streamingSendNow(false);
        return WaitUntil([&] { return m_Gathered.size() > before; });
    }

    std::string m_Folder;
    QObject m_Receiver;
    std::vector<QByteArray> m_Gathered;
};

TEST_F(StreamingDuringASaveTest, TheGatheringReadsNothingUntilTheSaveEndsAndThenStreamsTheChange)
{
    jsonengine::ExecutionStatus status;
    jsonengine::ExecuteJsonText(
        QStringLiteral(R"({"object":"scene","command":"setStreamingMode","parameters":{"streamingMode":"%1"}})")
            .arg(static_cast<int>(scene::StreamingMode::Manual)),
        status);
    TestPeer peer;
    ASSERT_TRUE(peer.Handshake());
    // The server's thread is idle now: every gathering asked for has come back.
    ASSERT_TRUE(GatherNow());
    ASSERT_FALSE(m_Gathered.back().isEmpty());
    peer.SendType("JointsStreamAck");
    const std::string elbow = command::Scene::GetJointByName("LeftElbow");
    command::Node::SetRotation(elbow, maths::QuatExpMap(0.0, 0.0, 0.4), static_cast<int>(scene::Space::Parent));

    bool ran = false;
    bool gathered = false;
    QByteArray duringTheSave("not gathered");
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double, const QString&) {
            if (std::exchange(ran, true)) {
                return;
            }
            QTimer::singleShot(0, [&] {
                gathered = GatherNow();
                duringTheSave = m_Gathered.back();
            });
        });
    const std::string path = m_Folder + "/during.qnvr";
    EXPECT_EQ(path, command::Scene::Save(path));
    ASSERT_TRUE(ran);
    ASSERT_TRUE(gathered);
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

} // namespace
} // namespace velk::importexport::test
