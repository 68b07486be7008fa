/*
 * Scripts switch the streaming server on, and a peer in the same process connects to it over
 * loopback to check what crosses the connection in both directions. One test follows joint values
 * out to the peer, where an acknowledgement has to come between two sends. The other lets the peer
 * start gestures over the connection and leaves them open, to check that they block saving and end
 * with their owner. The fixture creates the server after the bridge and destroys it before the
 * bridge, and the message bus they share shows when something has happened.
 */
#include "jsengine/BridgeFixture.h"

#include "command/CommandRunner.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "importexport/StreamingTestPeer.h"
#include "importexport/streaming/StreamingServer.h"
#include "maths/QuatExpMap.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace velk::test {

namespace scene_streaming_peer_test {

using importexport::test::OwnStreamingPort;
using importexport::test::TestPeer;
using importexport::test::WaitUntil;

// Holds a port of its own for the server, so the test can tell that the server listening is the
// one it started.
class SceneStreamingPeerTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // The port is a member and so exists before this method runs; a port of 0 means that none
        // was found, and nothing below could connect.
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        importexport::StreamingServer::Create();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the server goes while the bridge it was created on is still up.
        importexport::StreamingServer::Destroy();
        BridgeFixture::TearDown();
    }
    // Acknowledges the last stream and waits until the server has taken the acknowledgement.
    void Acknowledge(TestPeer& peer)
    {
        // The count is taken before sending, so an acknowledgement heard earlier cannot satisfy
        // the wait.
        const int heard = m_Bus->Count("receiverDone");
        peer.SendType("JointsStreamAck");
        ASSERT_TRUE(WaitUntil([&] { return m_Bus->Count("receiverDone") > heard; }));
    }
    OwnStreamingPort m_Port;

    // Joint names in the order the packet lists them. A packet without a Joints array gives an
    // empty list, since the missing value converts to an empty array.
    static std::vector<std::string> Names(const QJsonObject& packet)
    {
        std::vector<std::string> names;
        for (const QJsonValue& joint : packet.value(QStringLiteral("Joints")).toArray())
            names.push_back(joint.toObject().value(QStringLiteral("Name")).toString().toStdString());
        return names;
    }
};

// Two joints change but one is selected. Sending with true delivers Chest alone; sending with
// false then delivers Spine alone, because Chest has already gone out and been acknowledged and
// has not changed since.
TEST_F(SceneStreamingPeerTest, SendJointsValuesReachesTheConnectedPeerOnceAllOrSelected)
{
    Qml(QStringLiteral("currentScene.setStreamingMode(1)"));
    // Mode 1 must have brought the server up on the fixture's own port before the peer tries to
    // connect.
    ASSERT_EQ(importexport::test::OwnServerPort(), m_Port.Port());
    TestPeer peer;
    ASSERT_TRUE(peer.Handshake());
    // The stream that follows the handshake is acknowledged first, so the sends below do not run
    // into one still pending.
    Acknowledge(peer);

    const std::string spine = UuidOf("Spine");
    const std::string chest = UuidOf("Chest");
    const int parent = static_cast<int>(scene::Space::Parent);
    // Both rotations are given in parent space and differ from zero, so both joints have something
    // new to send.
    command::Node::SetRotation(spine, maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.1)), parent);
    command::Node::SetRotation(chest, maths::QuatExpMap(maths::Real3(0.1, 0.0, 0.0)), parent);
    command::Scene::SelectByUuid(chest, true, false);

    Qml(QStringLiteral("currentScene.sendJointsValues(true)"));
    // Packets are counted over the whole connection: the first request is awaited as the fourth
    // packet, the second as the fifth.
    ASSERT_TRUE(peer.WaitPackets(4));
    EXPECT_EQ(Names(peer.Last()), std::vector<std::string> { "Chest" });
    // Without this the server would still be waiting for an answer to the Chest packet when the
    // next request comes.
    Acknowledge(peer);
    Qml(QStringLiteral("currentScene.sendJointsValues(false)"));
    ASSERT_TRUE(peer.WaitPackets(5));
    EXPECT_EQ(Names(peer.Last()), std::vector<std::string> { "Spine" });
    // One send per call: nothing follows without another request.
    importexport::test::RunEventsFor(100);
    EXPECT_EQ(peer.Packets().size(), 5U);
}

// What a peer starts is its own: each gesture a peer can start, left open, holds saves back (the peer's own save
// is refused with words that name it) and ends when its connection closes, or when the server stops listening.
TEST_F(SceneStreamingPeerTest, AGesturesAPeerLeftOpenEndWithItsConnection)
{
    // The gesture state is read through the command runner, as the command layer sees it, and not
    // through the script side.
    const auto open = [] { return command::CommandRunner::Query(&command::SceneImpl::IsGestureOpen); };
    // Three kinds of gesture end by the peer leaving. The sketch is repeated with the server being
    // stopped, so both ways of losing the owner are covered.
    const struct {
        const char* start;
        QJsonObject parameters;
        bool stopServer;
    } rows[] = {
        { "startSketch", { { "x", "40" }, { "y", "40" } }, false },
        { "startCurveEdit", { { "x", "40" }, { "y", "40" } }, false },
        { "startSelectByRect", { { "eraseGroup", "1" } }, false },
        { "startSketch", { { "x", "40" }, { "y", "40" } }, true },
    };
    const QString path = QString::fromStdString(MakeTempDir("peer-gestures")) + QStringLiteral("/saved.qnvr");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.start) + (row.stopServer ? ", server stopped" : ", peer gone"));
        // Asked for again in each round, so a row may follow one that has stopped the server.
        Qml(QStringLiteral("currentScene.setStreamingMode(1)"));
        ASSERT_EQ(importexport::test::OwnServerPort(), m_Port.Port());
        // Baseline for the check after the block: one more ending must be reported by then, and
        // not two.
        const int endings = m_Bus->CountReports("left open was");
        {
            TestPeer peer;
            ASSERT_TRUE(peer.WaitConnected());
            // A packet is one line of JSON. The compact form has no line breaks of its own, so the
            // added one marks the end.
            const auto packet = [](const char* command, const QJsonObject& parameters) {
                const QJsonObject body { { "Type", "QuenvarCommand" }, { "object", "scene" }, { "command", command },
                    { "parameters", parameters } };
                return QJsonDocument(body).toJson(QJsonDocument::Compact) + "\n";
            };
            // Both packets go out in one write with the gesture first, so the save finds it
            // already open.
            peer.Send(packet(row.start, row.parameters) + packet("save", { { "URL", path } }));
            ASSERT_TRUE(WaitUntil([this] {
                return m_Bus->CountReports("is open from the streaming peer 127.0.0.1:") > 0;
            })) << "the peer's save, refused with the words of its own gesture";
            // The refused save must leave the gesture as it was, still open.
            EXPECT_TRUE(open());
            if (row.stopServer) {
                Qml(QStringLiteral("currentScene.setStreamingMode(0)"));
            } else {
                peer.Socket().disconnectFromHost();
            }
            // Losing the connection is noticed through the event loop, so the end of the gesture
            // is waited for and not expected at once.
            ASSERT_TRUE(WaitUntil([&] { return !open(); })) << "the gesture ends with its owner";
        }
        EXPECT_EQ(m_Bus->CountReports("left open was"), endings + 1);
        // Checked before the user's own save below, which writes to this same path.
        EXPECT_FALSE(QFile::exists(path));
        // With the gesture gone, the same save asked for from the script side goes through and
        // answers true.
        EXPECT_EQ(
            Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(path).toString())).toBool(), true);
        // The next round expects no file at this path, so the one just saved has to go.
        QFile::remove(path);
        // The wait for the refusal accepts a count above zero, so a report left from this round
        // would satisfy the next one too early.
        m_Bus->Clear();
    }
}

} // namespace scene_streaming_peer_test

} // namespace velk::test
