// A streaming peer that closes its connection at any moment of its command - as soon as it has sent it (what a
// one-line `nc` does), while the command runs and lets events run, or once it has run - on the sample scene: the
// program keeps running and serving peers, and the command's effect is whole (the file written entire, the model
// imported, the scene opened or merged, a query changing nothing). Before, the command ran inside the socket's own
// signal; its events delivered the disconnection, which let the socket go, and Qt used it on the way back.
// Run under AddressSanitizer too (scripts/check-sanitizers address).

#include "importexport/streaming/StreamingServer.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "importexport/StreamingTestPeer.h"
#include "importexport/fbx/FbxLoaders.h"
#include "importexport/streaming/CommandStreamingScene.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/GridObj.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace velk::importexport::test {
namespace {

namespace T = scene::NodeTypes;

QByteArray Packet(const char* command, const QJsonObject& parameters)
{
    const QJsonObject packet { { "Type", "QuenvarCommand" }, { "object", "scene" }, { "command", command },
        { "parameters", parameters } };
    return QJsonDocument(packet).toJson(QJsonDocument::Compact) + "\n";
}

std::set<QString> NodeUuids(const QJsonObject& document)
{
    std::set<QString> uuids;
    for (const QJsonValue& node : document.value("Nodes").toArray()) {
        if (!node.toObject().isEmpty()) {
            uuids.insert(node.toObject().value("uuid").toString());
        }
    }
    return uuids;
}

QJsonObject SceneDocument()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return scenegraph::SceneGraph::GetInstance()->ToJsonDocument().object();
}

std::size_t CountNodes(int type)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return scenegraph::SceneGraph::GetInstance()->GetNodesOfType(type).size();
}

// The scene document a file holds, empty when it holds none whole.
QJsonObject FileDocument(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return QJsonObject();
    }
    return QJsonDocument::fromJson(qUncompress(file.readAll())).object();
}

// The program's own scene for the server, which also says when a peer's command starts and when it has returned.
class WatchedScene : public CommandStreamingScene {
public:
    WatchedScene(std::function<void()> started, int& finished)
        : m_Started(std::move(started))
        , m_Finished(finished)
    {
    }

    void ExecuteJsonText(const QString& text) override
    {
        m_Started();
        CommandStreamingScene::ExecuteJsonText(text);
        ++m_Finished;
    }

private:
    std::function<void()> m_Started;
    int& m_Finished;
};

enum class Closes { RightAfterSending, WhileItRuns, AfterItRan };

class StreamingPeerClosesTest : public velk::test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        importexport::InstallFbxLoaders();
        m_Folder = velk::test::MakeTempDir("peer-closes");
        ASSERT_EQ("true", command::Scene::OpenFile(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr"));
        // A copy of the sample to open and merge, so that no row writes beside the program's own samples.
        m_Copy = m_Folder + "/sample.qnvr";
        ASSERT_EQ(command::Scene::Save(m_Copy), m_Copy);
        m_Grid = velk::test::WriteGrid(m_Folder + "/grid.obj", 60);
        StreamingServer::Create(std::make_unique<WatchedScene>(
            [this] {
                if (m_CloseAtStart != nullptr) {
                    std::exchange(m_CloseAtStart, nullptr)->Socket().abort();
                }
            },
            m_Finished));
    }

    void TearDown() override
    {
        StreamingServer::Destroy();
        CommandHarness::TearDown();
    }

    // The sample as the set-up left it, streamed in Manual mode.
    void Reset()
    {
        ASSERT_EQ("true", command::Scene::OpenFile(m_Copy));
        command::Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Manual));
        ASSERT_EQ(OwnServerPort(), m_Port.Port()) << "the streaming server is not listening";
    }

    // Sends the packet from a peer of its own that closes at the row's moment, and waits until the command has
    // returned.
    void RunFromClosingPeer(const QByteArray& packet, Closes closes)
    {
        const int finished = m_Finished;
        TestPeer peer;
        // Everything the server sent read first, so that the close is the orderly one of a peer that is done.
        ASSERT_TRUE(peer.WaitConnected());
        ASSERT_TRUE(peer.WaitPackets(1));
        m_CloseAtStart = closes == Closes::WhileItRuns ? &peer : nullptr;
        peer.Send(packet);
        if (closes == Closes::RightAfterSending) {
            peer.Socket().abort();
        }
        const bool ran = WaitUntil([&] { return m_Finished > finished; });
        m_CloseAtStart = nullptr;
        ASSERT_TRUE(ran) << "the peer's command never ran";
        if (closes == Closes::AfterItRan) {
            peer.Socket().abort();
        }
        // The server has let the closed connection go.
        EXPECT_TRUE(WaitUntil([] { return StreamingServer::GetInstance()->GetPeerCount() == 0; }));
    }

    // Before the server is made: it listens on a port of the test's own.
    OwnStreamingPort m_Port;
    std::string m_Folder;
    std::string m_Copy;
    std::string m_Grid;
    int m_Finished = 0;
    TestPeer* m_CloseAtStart = nullptr;
};

TEST_F(StreamingPeerClosesTest, TheProgramGoesOnAndTheCommandIsWholeWhenThePeerCloses)
{
    const auto asString = [](const std::string& text) { return QString::fromStdString(text); };
    const std::string saved = m_Folder + "/saved.qnvr";
    struct Row {
        const char* what;
        QByteArray packet;
        // Checks the command's effect, given the scene's document as the command was sent.
        std::function<void(const QJsonObject& before)> expectWhole;
    };
    const Row rows[] = {
        { "save", Packet("save", { { "URL", asString(saved) } }),
            [&](const QJsonObject& before) {
                const QJsonObject written = FileDocument(saved);
                EXPECT_EQ(NodeUuids(written), NodeUuids(before)) << "the file does not hold the scene whole";
                EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), saved);
                EXPECT_FALSE(command::Scene::IsModified());
            } },
        { "importFile", Packet("importFile", { { "URL", asString(m_Grid) } }),
            [](const QJsonObject& before) {
                std::size_t meshes = 0;
                for (const QJsonValue& node : before.value("Nodes").toArray()) {
                    meshes += node.toObject().value("type").toString() == QLatin1String("Mesh") ? 1 : 0;
                }
                EXPECT_EQ(CountNodes(T::Mesh), meshes + 1) << "the grid was not imported";
            } },
        { "openFile", Packet("openFile", { { "URL", asString(m_Copy) } }),
            [&](const QJsonObject&) {
                EXPECT_EQ(NodeUuids(SceneDocument()), NodeUuids(FileDocument(m_Copy)));
                EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), m_Copy);
            } },
        { "mergeFile", Packet("mergeFile", { { "URL", asString(m_Copy) } }),
            [](const QJsonObject& before) {
                std::size_t joints = 0;
                for (const QJsonValue& node : before.value("Nodes").toArray()) {
                    joints += node.toObject().value("type").toString() == QLatin1String("Joint") ? 1 : 0;
                }
                ASSERT_GT(joints, 0U);
                EXPECT_EQ(CountNodes(T::Joint), 2 * joints) << "the merged character is not whole";
            } },
        { "a query", Packet("getJoints", {}),
            [](const QJsonObject& before) {
                velk::test::ExpectSameDocument(velk::test::NormalisedDocument(QJsonDocument(before)),
                    velk::test::NormalisedDocument(QJsonDocument(SceneDocument())));
            } },
    };
    const struct {
        const char* when;
        Closes closes;
    } moments[] = {
        { "closes right after sending", Closes::RightAfterSending },
        { "closes while the command runs", Closes::WhileItRuns },
        { "closes after it ran", Closes::AfterItRan },
    };

    for (const Row& row : rows) {
        for (const auto& moment : moments) {
            SCOPED_TRACE(std::string(row.what) + ", " + moment.when);
            QFile::remove(QString::fromStdString(saved));
            Reset();
            const QJsonObject before = SceneDocument();
            RunFromClosingPeer(row.packet, moment.closes);
            row.expectWhole(before);

            // And the program still serves the next peer.
            command::Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Manual));
            TestPeer next;
            EXPECT_TRUE(next.Handshake()) << "the next peer was not served";
        }
    }
}

} // namespace
} // namespace velk::importexport::test
