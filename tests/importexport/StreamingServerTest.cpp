/*
 * Drives the single StreamingServer over loopback sockets and checks what its peers receive, what
 * the log and the bus report, and what the scene holds afterwards. Modes and sends reach the
 * server as scene commands or bus signals, and its replies come back as JSON packets gathered by
 * TestPeer. A new peer gets the hierarchy unasked, then the uuids and the full stream in answer to
 * its first two acknowledgements; change streams follow once it has acknowledged that. Replies
 * need events to run, so the tests wait on conditions instead of checking at once. The last test
 * swaps in a slow scene to destroy the server in the middle of a gathering.
 */
#include "importexport/streaming/StreamingServer.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/StreamingTestPeer.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsengine/state/ApplicationState.h"
#include "jsonengine/JsonEngine.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velk::importexport::test {
namespace {

using scene::StreamingMode;

// A log that cannot be opened reads as empty, so counts taken from it are 0. The log can hold
// earlier messages, so tests that need an exact count compare with one taken beforehand.
std::string LogText()
{
    QFile file(command::gLogger.GetLogFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).toStdString() : std::string();
}

// Matches do not overlap, since the search resumes behind each one: "aaa" holds "aa" once. The
// part must not be empty, or the search would stay at the same place for ever.
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Level 1 is the status of a command that ran well. A failed assertion leaves only this helper,
// and the calling test goes on.
void RunJson(const QString& text)
{
    jsonengine::ExecutionStatus status;
    jsonengine::ExecuteJsonText(text, status);
    ASSERT_EQ(status.level, 1) << status.text.toStdString();
}

// As the program does: a scene command stores the mode, and the command layer tells the server on the bus.
void SetStreamingMode(StreamingMode mode)
{
    RunJson(QStringLiteral(R"({"object":"scene","command":"setStreamingMode","parameters":{"streamingMode":"%1"}})")
                .arg(static_cast<int>(mode)));
}

// Goes straight onto the bus, with no scene command in between.
void SendNow(bool selectedOnly)
{
    emit jsengine::GlobalSignals::GetInstance()->streamingSendNow(selectedOnly);
}

// Keeps the packet's order. It suits stream packets only: the hierarchy lists plain strings, which
// would all come back as empty names here.
std::vector<std::string> Names(const QJsonObject& packet)
{
    std::vector<std::string> names;
    for (const QJsonValue& joint : packet.value(QStringLiteral("Joints")).toArray()) {
        names.push_back(joint.toObject().value(QStringLiteral("Name")).toString().toStdString());
    }
    return names;
}

// Read relative to the parent, the space in which a peer's "R" is applied, so the values sent can
// be compared directly.
maths::Quaternion LocalRotation(const std::string& jointName)
{
    return command::Node::GetRotation(command::Scene::GetJointByName(jointName), static_cast<int>(scene::Space::Parent))
        .GetQuaternion();
}

// A missing "Joints" gives an empty array.
QJsonArray Joints(const QJsonObject& packet)
{
    return packet.value(QStringLiteral("Joints")).toArray();
}

class StreamingServerTest : public velk::test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        // The character must be in the scene before a peer connects, or the peer gets a warning in
        // place of the hierarchy.
        ImportCharacter();
        StreamingServer::Create();
    }
    void TearDown() override
    {
        StreamingServer::Destroy();
        // The active state outlives a test, so it is put back here, even when the test that
        // cleared it stopped at a failed assertion.
        jsengine::ApplicationState::SetActive(true);
        CommandHarness::TearDown();
    }
    // Looked up on each call, since the instance is null once the server has been destroyed.
    StreamingServer* Server() { return StreamingServer::GetInstance(); }

    // As a member it exists before SetUp creates the server and lasts until after TearDown has
    // destroyed it.
    OwnStreamingPort m_Port;
    // Acknowledges the last stream and waits until the server has taken the acknowledgement.
    void Acknowledge(TestPeer& peer)
    {
        // Counted before sending, so that an earlier acknowledgement is not taken for this one.
        // Without the wait, a send asked for right afterwards could reach the server first.
        const int heard = m_Bus->Count("receiverDone");
        peer.SendType("JointsStreamAck");
        ASSERT_TRUE(WaitUntil([&] { return m_Bus->Count("receiverDone") > heard; }));
    }
};

TEST_F(StreamingServerTest, PeerGetsHierarchyUuidsAndFullStreamInTurn)
{
    SetStreamingMode(StreamingMode::Manual);
    ASSERT_TRUE(Server()->IsListening());
    TestPeer peer;
    ASSERT_TRUE(peer.Handshake());
    ASSERT_EQ(peer.Packets().size(), 3U);
    const QJsonObject hierarchy = peer.Packets()[0];
    const QJsonObject uuids = peer.Packets()[1];
    const QJsonObject stream = peer.Packets()[2];
    EXPECT_EQ(hierarchy.value("Type").toString(), "Hierarchy");
    EXPECT_EQ(uuids.value("Type").toString(), "JointsUuids");
    EXPECT_EQ(stream.value("Type").toString(), "JointsStream");
    const std::vector<std::string> joints = command::Scene::GetJoints();
    ASSERT_FALSE(joints.empty());
    ASSERT_EQ(Joints(hierarchy).size(), static_cast<int>(joints.size()));
    ASSERT_EQ(Joints(uuids).size(), static_cast<int>(joints.size()));
    ASSERT_EQ(Joints(stream).size(), static_cast<int>(joints.size()));
    // The three packets list the joints in one order, that of GetJoints, and the name in the
    // hierarchy is the key of the uuid at the same index.
    for (int i = 0; i < static_cast<int>(joints.size()); ++i) {
        const QString name = Joints(hierarchy).at(i).toString();
        EXPECT_EQ(Joints(uuids).at(i).toObject().value(name).toString().toStdString(), joints[i]);
        EXPECT_EQ(Joints(stream).at(i).toObject().value("Name").toString(), name);
    }
    // The hierarchy and the uuids have been acknowledged, the full stream not yet.
    EXPECT_EQ(m_Bus->Count("receiverDone"), 2);
}

TEST_F(StreamingServerTest, PacketSplitOverTwoWritesIsActedOnOnce)
{
    SetStreamingMode(StreamingMode::Manual);
    TestPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(peer.WaitPackets(1));
    const int parseWarnings = Occurrences(LogText(), "jsonParseError");
    peer.Send("{\"Type\":\"HierarchyIni");
    // Nothing is expected to happen, so there is no condition to wait for; the half packet just
    // gets time to arrive.
    RunEventsFor(50);
    EXPECT_EQ(m_Bus->Count("receiverDone"), 0);
    peer.Send("tializedAck\"}");
    ASSERT_TRUE(peer.WaitPackets(2));
    EXPECT_EQ(peer.Last().value("Type").toString(), "JointsUuids");
    EXPECT_EQ(m_Bus->Count("receiverDone"), 1);
    // The line end behind a whole packet is no second packet.
    peer.Send("\n");
    peer.SendType("JointsUuidsAck");
    ASSERT_TRUE(peer.WaitPackets(3));
    EXPECT_EQ(m_Bus->Count("receiverDone"), 2);
    // Had the lone line end been taken for a packet, it would have been logged as a parse error.
    EXPECT_EQ(Occurrences(LogText(), "jsonParseError"), parseWarnings);
}

TEST_F(StreamingServerTest, PacketsInOneWriteAreAllHandledInOrder)
{
    SetStreamingMode(StreamingMode::Manual);
    struct Case {
        const char* what;
        QByteArray bytes;
        int parseWarnings;
    };
    const Case cases[] = {
        { "two objects, no line end", "{\"Type\":\"HierarchyInitializedAck\"}{\"Type\":\"JointsUuidsAck\"}", 0 },
        { "two lines", "{\"Type\":\"HierarchyInitializedAck\"}\n{\"Type\":\"JointsUuidsAck\"}\n", 0 },
        // The bracketed form hands its line end on as one more packet, which does not parse.
        { "bracketed", "[{\"Type\":\"HierarchyInitializedAck\"}][{\"Type\":\"JointsUuidsAck\"}]\n", 1 },
    };
    for (const Case& c : cases) {
        const int warningsBefore = Occurrences(LogText(), "jsonParseError");
        // Each row needs a new peer, because the exchange starts again from the hierarchy on each
        // connection.
        TestPeer peer;
        ASSERT_TRUE(peer.WaitConnected());
        ASSERT_TRUE(peer.WaitPackets(1)) << c.what;
        peer.Send(c.bytes);
        ASSERT_TRUE(peer.WaitPackets(3)) << c.what;
        EXPECT_EQ(peer.Packets()[1].value("Type").toString(), "JointsUuids") << c.what;
        EXPECT_EQ(peer.Packets()[2].value("Type").toString(), "JointsStream") << c.what;
        // The log grows from row to row, so only the difference belongs to this one.
        EXPECT_EQ(Occurrences(LogText(), "jsonParseError") - warningsBefore, c.parseWarnings) << c.what;
    }
}

TEST_F(StreamingServerTest, BadPacketsAreLoggedAndTheConnectionStays)
{
    SetStreamingMode(StreamingMode::Manual);
    TestPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(peer.WaitPackets(1));
    const std::string before = LogText();
    peer.Send("{\"Type\": nope}\n");
    peer.Send("{\"Type\":\"Bogus\"}\n");
    peer.Send("{\"NoType\":1}\n");
    peer.Send("just words\n");
    // A good packet sent last serves as a marker: one connection's packets are handled in order,
    // so once its reply is here the four bad ones have been dealt with and the log can be read.
    peer.SendType("HierarchyInitializedAck");
    ASSERT_TRUE(peer.WaitPackets(2));
    const std::string log = LogText().substr(before.size());
    // Only the first line counts as a parse error. "just words" starts with neither brace nor
    // bracket, so SplitPacketLine makes no packet of it.
    EXPECT_EQ(Occurrences(log, "jsonParseError '"), 1);
    EXPECT_EQ(Occurrences(log, "receiving wrong packet type 'Bogus'."), 1);
    // A packet without a type is reported with an empty one.
    EXPECT_EQ(Occurrences(log, "receiving wrong packet type ''."), 1);
    EXPECT_EQ(Server()->GetPeerCount(), 1);
}

TEST_F(StreamingServerTest, HostilePeersCostOnlyTheirOwnConnection)
{
    SetStreamingMode(StreamingMode::Manual);
    TestPeer good;
    ASSERT_TRUE(good.WaitConnected());
    ASSERT_TRUE(good.WaitPackets(1));

    TestPeer flooding;
    ASSERT_TRUE(flooding.WaitConnected());
    flooding.Send("{\"Type\":\"");
    // The string is never closed, so no line can be taken, and the bytes held go over the reader's
    // limit.
    flooding.Send(QByteArray(StreamingLineReader::kMaxLineBytes + 1, 'x'));
    EXPECT_TRUE(flooding.WaitDisconnected());

    {
        // The crowd lives in a block of its own, so all hundred connections close together at its
        // end.
        std::vector<std::unique_ptr<TestPeer>> crowd;
        for (int i = 0; i < 100; ++i) {
            crowd.push_back(std::make_unique<TestPeer>());
        }
        // The hundred and the good peer; the flooding one is already gone.
        ASSERT_TRUE(WaitUntil([&] { return Server()->GetPeerCount() == 101; }));
        // One drops in the middle of a packet.
        crowd[7]->Send("{\"Type\":\"HierarchyInit");
    }
    ASSERT_TRUE(WaitUntil([&] { return Server()->GetPeerCount() == 1; }));

    good.SendType("HierarchyInitializedAck");
    ASSERT_TRUE(good.WaitPackets(2));
    EXPECT_EQ(good.Last().value("Type").toString(), "JointsUuids");
}

TEST_F(StreamingServerTest, PeerThatNeverReadsIsDroppedOthersCarryOn)
{
    SetStreamingMode(StreamingMode::Manual);
    TestPeer good;
    ASSERT_TRUE(good.WaitConnected());
    ASSERT_TRUE(good.WaitPackets(1));
    // This peer's socket takes no more than a byte from the system, so the server's replies pile up.
    QTcpSocket deaf;
    // The limit must be 1, since Qt takes 0 to mean no limit.
    deaf.setReadBufferSize(1);
    ASSERT_EQ(OwnServerPort(), m_Port.Port());
    deaf.connectToHost(QHostAddress(QHostAddress::LocalHost), OwnServerPort());
    ASSERT_TRUE(WaitUntil([&] { return Server()->GetPeerCount() == 2; }));
    QByteArray requests;
    for (int i = 0; i < 4000; ++i) {
        // Each request is only 34 bytes but asks for a whole uuids packet. Eight rounds of 4000
        // bring up to 32,000 replies, which pass 8 MiB once a reply is longer than about 262
        // bytes.
        requests.append("{\"Type\":\"HierarchyInitializedAck\"}");
    }
    for (int round = 0; round < 8 && Server()->GetPeerCount() == 2; ++round) {
        deaf.write(requests);
        // The result is ignored on purpose: a round ends when its bytes are written or the peer
        // has been dropped, and the wait after the loop decides the test.
        WaitUntil([&] { return deaf.bytesToWrite() == 0 || Server()->GetPeerCount() == 1; });
    }
    ASSERT_TRUE(WaitUntil([&] { return Server()->GetPeerCount() == 1; }));
    EXPECT_GE(Occurrences(LogText(), "leaves more than 8 MiB unread"), 1);
    good.SendType("HierarchyInitializedAck");
    ASSERT_TRUE(good.WaitPackets(2));
    EXPECT_EQ(good.Last().value("Type").toString(), "JointsUuids");
}

TEST_F(StreamingServerTest, AutoModePacesEachPeerByItsOwnAcknowledgements)
{
    SetStreamingMode(StreamingMode::Auto);
    TestPeer eager;
    TestPeer silent;
    ASSERT_TRUE(eager.Handshake());
    ASSERT_TRUE(silent.Handshake());
    eager.AcknowledgeStreams(true);
    // The full stream came in before automatic acknowledging was turned on, so it is acknowledged
    // by hand to start the timed streams.
    eager.SendType("JointsStreamAck");
    silent.SendType("JointsStreamAck");
    // The silent peer acknowledged the full stream once: it gets one change stream, then no more.
    ASSERT_TRUE(silent.WaitPackets(4));
    // Ten packets are the three of the handshake and seven timed streams. They show that the timer
    // has fired several times, which gives the silent peer's count of four its meaning.
    ASSERT_TRUE(eager.WaitPackets(10));
    EXPECT_EQ(silent.Packets().size(), 4U);
    // No joint has moved since the full stream, so the change stream is empty.
    EXPECT_EQ(Joints(silent.Last()).size(), 0);
}

TEST_F(StreamingServerTest, ModesTwoZeroTwoDropPeersAndListenAgain)
{
    SetStreamingMode(StreamingMode::Auto);
    TestPeer first;
    ASSERT_TRUE(first.Handshake());
    SetStreamingMode(StreamingMode::Deactivated);
    // Checked without waiting: by the time the command returns, the port is closed and the peers
    // are gone from the count.
    EXPECT_FALSE(Server()->IsListening());
    EXPECT_EQ(Server()->GetPeerCount(), 0);
    EXPECT_TRUE(first.WaitDisconnected());

    SetStreamingMode(StreamingMode::Auto);
    EXPECT_TRUE(Server()->IsListening());
    TestPeer second;
    // Turned on before the handshake, so the full stream is acknowledged as well and the timed
    // streams start by themselves.
    second.AcknowledgeStreams(true);
    ASSERT_TRUE(second.Handshake());
    // The worker runs again: timed streams reach the new peer.
    EXPECT_TRUE(second.WaitPackets(6));
}

TEST_F(StreamingServerTest, ChangeStreamsCarryOnlyWhatChangedAndWhatIsSelectedWhenAsked)
{
    SetStreamingMode(StreamingMode::Manual);
    TestPeer peer;
    ASSERT_TRUE(peer.Handshake());
    const std::string spine = command::Scene::GetJointByName("Spine");
    const std::string chest = command::Scene::GetJointByName("Chest");
    const int parent = static_cast<int>(scene::Space::Parent);

    command::Node::SetRotation(spine, maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.3)), parent);
    // The full stream has to be acknowledged before the first change stream is asked for.
    Acknowledge(peer);
    SendNow(false);
    ASSERT_TRUE(peer.WaitPackets(4));
    EXPECT_EQ(Names(peer.Last()), std::vector<std::string> { "Spine" });
    const QJsonArray r = Joints(peer.Last()).at(0).toObject().value("R").toArray();
    // A turn of 0.3 radians about z has sin(0.3 / 2), about 0.149, as its quaternion's z.
    EXPECT_NEAR(r.at(2).toDouble(), std::sin(0.15), 1e-9);

    // Nothing changed: the packet is sent all the same, with no joints.
    Acknowledge(peer);
    SendNow(false);
    ASSERT_TRUE(peer.WaitPackets(5));
    EXPECT_EQ(Joints(peer.Last()).size(), 0);

    // Selected joints only: the unselected change waits for a stream that takes every joint.
    command::Node::SetRotation(spine, maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.1)), parent);
    command::Node::SetRotation(chest, maths::QuatExpMap(maths::Real3(0.1, 0.0, 0.0)), parent);
    command::Scene::SelectByUuid(chest, true, false);
    Acknowledge(peer);
    SendNow(true);
    ASSERT_TRUE(peer.WaitPackets(6));
    EXPECT_EQ(Names(peer.Last()), std::vector<std::string> { "Chest" });
    Acknowledge(peer);
    SendNow(false);
    ASSERT_TRUE(peer.WaitPackets(7));
    // Chest went out with the selected stream and is no longer a change. Spine was left out of
    // that stream, so its change was kept: what has been sent is remembered for each joint by
    // itself.
    EXPECT_EQ(Names(peer.Last()), std::vector<std::string> { "Spine" });
}

TEST_F(StreamingServerTest, InactiveApplicationHoldsStreamsBackAndLosesNoChange)
{
    SetStreamingMode(StreamingMode::Manual);
    // With this setting on, an inactive application would go on sending and nothing would be held
    // back.
    command::Scene::SetSendInactive(false);
    TestPeer peer;
    ASSERT_TRUE(peer.Handshake());
    Acknowledge(peer);
    const std::string spine = command::Scene::GetJointByName("Spine");
    command::Node::SetRotation(spine, maths::QuatExpMap(maths::Real3(0.0, 0.2, 0.0)), 3);
    jsengine::ApplicationState::SetActive(false);
    SendNow(false);
    // A stream that must not come gives nothing to wait for, so events run for a fixed time.
    RunEventsFor(100);
    // These are the three packets of the handshake.
    EXPECT_EQ(peer.Packets().size(), 3U);

    jsengine::ApplicationState::SetActive(true);
    SendNow(false);
    ASSERT_TRUE(peer.WaitPackets(4));
    const std::vector<std::string> names = Names(peer.Last());
    // The send that was held back must not have marked the new rotation as sent.
    EXPECT_NE(std::find(names.begin(), names.end(), "Spine"), names.end());
}

TEST_F(StreamingServerTest, PeerJointValuesApplyAsOneUndoStepOrStopWithout)
{
    SetStreamingMode(StreamingMode::Manual);
    TestPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(peer.WaitPackets(1));
    const int redraws = m_Bus->Count("glViewportChanged");
    peer.Send(R"({"Type":"JointsStream","Joints":[{"Name":"Spine","R":[0,0,0.6,0.8]}]})");
    // Sent behind the joints as a marker: its reply shows that they have been applied.
    peer.SendType("HierarchyInitializedAck");
    ASSERT_TRUE(peer.WaitPackets(2));
    EXPECT_EQ(LocalRotation("Spine"), maths::Quaternion(0.0, 0.0, 0.6, 0.8));
    // One redraw for the whole packet goes with its one undo step.
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), redraws + 1);

    // A malformed rotation ends the batch as an unknown name does: what came before stays, with no step.
    peer.Send(R"({"Type":"JointsStream","Joints":[{"Name":"Spine","R":[0.6,0,0,0.8]},)"
              R"({"Name":"Chest","R":[0,0,0]},{"Name":"LeftHip","R":[0,0.6,0,0.8]}]})");
    peer.Send(R"({"Type":"JointsStream","Joints":[{"Name":"Nobody","R":[0,0,0,1]}]})");
    peer.SendType("JointsUuidsAck");
    ASSERT_TRUE(peer.WaitPackets(3));
    EXPECT_EQ(LocalRotation("Spine"), maths::Quaternion(0.6, 0.0, 0.0, 0.8));
    // LeftHip stands behind the malformed joint, so its good rotation is not applied.
    EXPECT_EQ(LocalRotation("LeftHip"), maths::Quaternion::Identity);
    // Still one redraw in all, although Spine was changed again: a batch that stops early does not
    // reach the step or its redraw.
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), redraws + 1);
}

TEST_F(StreamingServerTest, OrientModePacketSetsTheSceneSettingAndTheHandshakeSendsItsUsageEvent)
{
    std::vector<std::string> events;
    // The sink writes each event as text, with a suffix for each flag that is set, so one
    // comparison covers names and flags together.
    command::CommandImpl::SetUsageEventSink(
        [&events](const QString& category, const QString& action, bool forceActive, bool forceCollection) {
            events.push_back(category.toStdString() + "/" + action.toStdString() + (forceActive ? " active" : "")
                + (forceCollection ? " collect" : ""));
        });
    SetStreamingMode(StreamingMode::Manual);
    TestPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(peer.WaitPackets(1));
    peer.Send(R"({"Type":"OrientMode","Mode":false})");
    peer.SendType("HierarchyInitializedAck");
    ASSERT_TRUE(peer.WaitPackets(2));
    // The sink refers to the local list, so it is taken out before that list goes out of scope.
    command::CommandImpl::SetUsageEventSink(nullptr);
    const auto mode = [] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::SceneImpl::GetStreamingJointOrientMode();
    };
    EXPECT_EQ(mode(), scene::StreamingJointOrientMode::Discard);
    // The orient mode packet adds no event of its own; the one here comes from the
    // acknowledgement.
    EXPECT_EQ(events, std::vector<std::string> { "Features/HierarchyAck active" });
}

TEST_F(StreamingServerTest, CommandPacketsRunThroughTheJsonEngineAndCanStopTheServer)
{
    SetStreamingMode(StreamingMode::Manual);
    TestPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(peer.WaitPackets(1));
    peer.Send(R"({"Type":"QuenvarCommand","object":"scene","command":"setStreamingFPS",)"
              R"("parameters":{"streamingFPS":"30"}})"
              "\n");
    // The rate arrives as a string, and 1000 / 30 is cut to 33 ms.
    ASSERT_TRUE(WaitUntil([&] { return Server()->GetPeriod() == 33; }));

    // A command that stops streaming, with packets behind it in the same write: the peer is gone, nothing
    // after it runs, and nothing breaks.
    peer.Send(R"({"Type":"QuenvarCommand","object":"scene","command":"setStreamingMode",)"
              R"("parameters":{"streamingMode":"0"}}{"Type":"HierarchyInitializedAck"})");
    EXPECT_TRUE(peer.WaitDisconnected());
    EXPECT_FALSE(Server()->IsListening());
    // The acknowledgement shared a write with the command that stopped the server. Had it been
    // handled, the bus would have counted it here.
    EXPECT_EQ(m_Bus->Count("receiverDone"), 0);
    // Only the hierarchy sent on connecting.
    EXPECT_EQ(peer.Packets().size(), 1U);
}

TEST_F(StreamingServerTest, PeerWithoutACharacterGetsNothingButAWarning)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        // Takes out the character that SetUp imported, under the lock that guards the scene.
        m_Graph->Reset();
    }
    SetStreamingMode(StreamingMode::Manual);
    // Cleared after the mode is set, so that the counts below start from zero.
    m_Bus->Clear();
    TestPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    // Connecting alone brings the first warning, where the hierarchy would have been sent; the
    // acknowledgement brings the second.
    ASSERT_TRUE(WaitUntil([&] { return m_Bus->CountReports("No skeleton loaded") == 1; }));
    peer.SendType("HierarchyInitializedAck");
    ASSERT_TRUE(WaitUntil([&] { return m_Bus->CountReports("No skeleton loaded") == 2; }));
    EXPECT_TRUE(peer.Packets().empty());
}

TEST_F(StreamingServerTest, RateIsClampedSoAnyStoredValueGivesAPeriod)
{
    // The rate is held between 1 and 60, and 1000 / rate is cut to whole milliseconds: 15 gives
    // 66, both 0 and -5 count as 1 and give 1000, and 1000 counts as 60 and gives 16.
    const std::pair<int, int> cases[] = { { 15, 66 }, { 30, 33 }, { 60, 16 }, { 0, 1000 }, { -5, 1000 }, { 1000, 16 } };
    for (const auto& [fps, period] : cases) {
        emit jsengine::GlobalSignals::GetInstance()->streamingFPSChanged(fps);
        EXPECT_EQ(Server()->GetPeriod(), period) << fps;
    }
    EXPECT_GE(Occurrences(LogText(), "Streaming fps set to 30fps, 33ms."), 1);
}

TEST_F(StreamingServerTest, ASecondCreateIsABrokenInvariant)
{
    velk::test::FatalCapture fatal;
    StreamingServer* first = Server();
    StreamingServer::Create();
    // The second call leaves the running server in place.
    EXPECT_EQ(Server(), first);
    ASSERT_EQ(fatal.Messages().size(), 1U);
    // rfind from position 0 tests how the message begins, leaving open what follows.
    EXPECT_EQ(fatal.Messages()[0].rfind("StreamingServer has already been initialized.", 0), 0U);
}

TEST_F(StreamingServerTest, ListeningOnABusyPortWarnsAndRetriesOnTheNextNotification)
{
    QTcpServer squatter;
    // Takes the test's own port before the server tries to.
    ASSERT_TRUE(squatter.listen(QHostAddress(QHostAddress::LocalHost), m_Port.Port()));
    SetStreamingMode(StreamingMode::Manual);
    EXPECT_FALSE(Server()->IsListening());
    // A failed start leaves the server deactivated, not in the mode asked for, and sending the
    // same mode again below makes it try once more.
    EXPECT_EQ(Server()->GetMode(), StreamingMode::Deactivated);
    EXPECT_EQ(m_Bus->CountReports("Couldn't start server"), 1);
    squatter.close();
    SetStreamingMode(StreamingMode::Manual);
    EXPECT_TRUE(Server()->IsListening());
}

// The choice is read, not tried: no test listens on the usual port, which a program on the machine may hold.
TEST_F(StreamingServerTest, APortSettingThatIsNoPortWarnsAndFallsBackToTheUsualPort)
{
    // 0 and 65536 lie just outside the range of ports, and the last row shows that digits followed
    // by anything else are refused whole.
    for (const char* setting : { "abc", "0", "65536", "-1", "16094x" }) {
        SCOPED_TRACE(setting);
        qputenv(StreamingServer::kPortVariable, setting);
        const std::string warning = std::string("Streaming port '") + setting + "' is not a port number";
        // Counted anew for each row, because the bus keeps its reports from one row to the next.
        const int warned = m_Bus->CountReports(warning);
        EXPECT_EQ(StreamingServer::ChoosePort(), streaming::kDefaultPort);
        EXPECT_EQ(m_Bus->CountReports(warning), warned + 1);
    }
    const struct {
        // Both ends of the range are taken, and spaces around the number are ignored.
        const char* setting;
        std::uint16_t port;
    } taken[] = { { "1", 1 }, { " 40000 ", 40000 }, { "65535", 65535 } };
    for (const auto& row : taken) {
        SCOPED_TRACE(row.setting);
        qputenv(StreamingServer::kPortVariable, row.setting);
        // The shorter text matches a warning about whatever setting, so none at all may be added.
        const int warned = m_Bus->CountReports("is not a port number");
        EXPECT_EQ(StreamingServer::ChoosePort(), row.port);
        EXPECT_EQ(m_Bus->CountReports("is not a port number"), warned);
    }
    // With no setting at all the choice is the usual port as well.
    qunsetenv(StreamingServer::kPortVariable);
    EXPECT_EQ(StreamingServer::ChoosePort(), streaming::kDefaultPort);
    // The server listens where the choice says.
    qputenv(StreamingServer::kPortVariable, QByteArray::number(m_Port.Port()));
    SetStreamingMode(StreamingMode::Manual);
    EXPECT_EQ(Server()->GetListeningPort(), m_Port.Port());
    SetStreamingMode(StreamingMode::Deactivated);
}

// A scene whose gathering can be caught in the middle: each joint read takes a little while.
class SlowScene : public StreamingScene {
public:
    // Keeps a reference to the test's counter, which must outlive the server that owns this scene.
    // It is atomic because the worker raises it while the test reads it.
    explicit SlowScene(std::atomic<int>& reads)
        : m_Reads(reads)
    {
    }
    // Four joints at 20 ms each make a gathering last at least 80 ms, long enough to be
    // interrupted.
    std::vector<std::string> GetJoints() override { return { "J1", "J2", "J3", "J4" }; }
    std::string GetName(const std::string& uuid) override { return uuid; }
    std::string GetJointByName(const std::string& name) override { return name; }
    bool GetRestPose(std::vector<std::string>&, std::vector<maths::Quaternion>&) override { return false; }
    maths::Matrix3x3 GetParentWorldRotation(const std::string&) override { return maths::Matrix3x3(); }
    JointState GetJointState(const std::string&) override
    {
        ++m_Reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        JointState state;
        state.exists = true;
        // The angle grows with the number of reads, so each joint differs from its last reading
        // and counts as changed.
        state.rotation = maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.001 * m_Reads.load()));
        return state;
    }
    bool IsSelected(const std::string&) override { return true; }
    streaming::JointEntry GetStreamingTransform(
        const std::string& uuid, const maths::Quaternion&, const maths::Matrix3x3&) override
    {
        return { uuid, 5, maths::Quaternion(), maths::Real3() };
    }
    void SetJointsValues(const std::vector<streaming::ReceivedJoint>&) override { }
    void SetStreamingJointOrientMode(int) override { }
    void ExecuteJsonText(const QString&) override { }
    void SendUsageEvent(const QString&, const QString&) override { }
    int GetStreamingFPS() override { return 60; }
    bool GetStreamInactive() override { return false; }
    bool GetSendInactive() override { return true; }
    int GetJointOrientMode() override { return 1; }
    double GetFbxImportScaling() override { return 1.0; }

private:
    std::atomic<int>& m_Reads;
};

TEST(StreamingServerThreadTest, DestroyWhileTheWorkerGathers)
{
    OwnStreamingPort port;
    ASSERT_NE(port.Port(), 0U) << "no free loopback port for the streaming server";
    // Declared before the server is created, since the scene refers to it until the server is
    // destroyed.
    std::atomic<int> reads { 0 };
    StreamingServer::Create(std::make_unique<SlowScene>(reads));
    // Sent on the bus directly, as this test runs without the command harness.
    emit jsengine::GlobalSignals::GetInstance()->streamingModeChanged(StreamingMode::Manual);
    TestPeer peer;
    ASSERT_TRUE(peer.Handshake());
    // Taken after the handshake, whose full stream has already read the joints.
    const int readsBefore = reads.load();
    emit jsengine::GlobalSignals::GetInstance()->streamingSendNow(false);
    // One more read proves that the worker is inside the new gathering when the server is
    // destroyed.
    ASSERT_TRUE(WaitUntil([&] { return reads.load() > readsBefore; }));
    StreamingServer::Destroy();
    EXPECT_EQ(StreamingServer::GetInstance(), nullptr);
    EXPECT_TRUE(peer.WaitDisconnected());
    // The gathering stopped at the joint it was reading.
    EXPECT_LE(reads.load(), readsBefore + 2);
    // Lets events that are still queued be delivered while the server no longer exists.
    RunEventsFor(20);
}

} // namespace
} // namespace velk::importexport::test
