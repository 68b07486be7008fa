#include "jsengine/BridgeFixture.h"

#include "command/Node.h"
#include "command/Scene.h"
#include "importexport/StreamingTestPeer.h"
#include "importexport/streaming/StreamingServer.h"
#include "maths/QuatExpMap.h"

#include <QJsonArray>

namespace velk::test {

namespace scene_streaming_peer_test {

using importexport::test::OwnStreamingPort;
using importexport::test::TestPeer;
using importexport::test::WaitUntil;

class SceneStreamingPeerTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        importexport::StreamingServer::Create();
    }
    void TearDown() override
    {
        importexport::StreamingServer::Destroy();
        BridgeFixture::TearDown();
    }
    // Acknowledges the last stream and waits until the server has taken the acknowledgement.
    void Acknowledge(TestPeer& peer)
    {
        const int heard = m_Bus->Count("receiverDone");
        peer.SendType("JointsStreamAck");
        ASSERT_TRUE(WaitUntil([&] { return m_Bus->Count("receiverDone") > heard; }));
    }
    OwnStreamingPort m_Port;

    static std::vector<std::string> Names(const QJsonObject& packet)
    {
        std::vector<std::string> names;
        for (const QJsonValue& joint : packet.value(QStringLiteral("Joints")).toArray())
            names.push_back(joint.toObject().value(QStringLiteral("Name")).toString().toStdString());
        return names;
    }
};

TEST_F(SceneStreamingPeerTest, SendJointsValuesReachesTheConnectedPeerOnceAllOrSelected)
{
    Qml(QStringLiteral("currentScene.setStreamingMode(1)"));
    ASSERT_EQ(importexport::test::OwnServerPort(), m_Port.Port());
    TestPeer peer;
    ASSERT_TRUE(peer.Handshake());
    Acknowledge(peer);

    const std::string spine = UuidOf("Spine");
    const std::string chest = UuidOf("Chest");
    const int parent = static_cast<int>(scene::Space::Parent);
    command::Node::SetRotation(spine, maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.1)), parent);
    command::Node::SetRotation(chest, maths::QuatExpMap(maths::Real3(0.1, 0.0, 0.0)), parent);
    command::Scene::SelectByUuid(chest, true, false);

    Qml(QStringLiteral("currentScene.sendJointsValues(true)"));
    ASSERT_TRUE(peer.WaitPackets(4));
    EXPECT_EQ(Names(peer.Last()), std::vector<std::string> { "Chest" });
    Acknowledge(peer);
    Qml(QStringLiteral("currentScene.sendJointsValues(false)"));
    ASSERT_TRUE(peer.WaitPackets(5));
    EXPECT_EQ(Names(peer.Last()), std::vector<std::string> { "Spine" });
    // One send per call: nothing follows without another request.
    importexport::test::RunEventsFor(100);
    EXPECT_EQ(peer.Packets().size(), 5U);
}

} // namespace scene_streaming_peer_test

} // namespace velk::test
