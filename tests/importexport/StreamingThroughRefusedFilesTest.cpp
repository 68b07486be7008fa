// File commands that refuse their file, fail on it or are cancelled, with the scene streamed to two peers: the
// scene, its modified flag and working file, the streaming mode and both peers' connections stay as they were, and
// each peer's next request is answered. Before, every one of them stopped the server (dropping both peers) and
// marked the scene modified, although the message said the scene was kept.

#include "importexport/streaming/StreamingServer.h"

#include "command/CheckedMutex.h"
#include "command/ModelReadWait.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/StreamingTestPeer.h"
#include "importexport/fbx/FbxLoaders.h"
#include "jsengine/bus/GlobalSignals.h"
#include "motionedit/MocapTestFiles.h"
#include "platform/fbx/client/ModelReaderProcess.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/GridObj.h"
#include "support/LogFileLines.h"
#include "support/TestEnvironment.h"
#include "support/UnreadablePaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velk::importexport::test {
namespace {

using platform::fbx::ModelReaderProcess;

QByteArray Packet(const char* object, const char* command, const QJsonObject& parameters)
{
    const QJsonObject packet { { "Type", "QuenvarCommand" }, { "object", object }, { "command", command },
        { "parameters", parameters } };
    return QJsonDocument(packet).toJson(QJsonDocument::Compact) + "\n";
}

// When the user's Cancel comes, if at all: as soon as the import's progress shows a step starting with these
// words, from inside the import as the user's click comes.
struct CancelAt {
    const char* step = nullptr;
};

class StreamingThroughRefusedFilesTest : public velk::test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        importexport::InstallFbxLoaders();
        m_Folder = velk::test::MakeTempDir("refused-files");
        StreamingServer::Create();
        // A character in Manual streaming mode, saved: an unmodified scene with a working file.
        ImportCharacter();
        ASSERT_EQ(command::Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Manual)),
            static_cast<unsigned>(scene::StreamingMode::Manual));
        m_Saved = m_Folder + "/streamed.qnvr";
        ASSERT_EQ(command::Scene::Save(m_Saved), m_Saved);
        ASSERT_FALSE(command::Scene::IsModified());
        ASSERT_EQ(OwnServerPort(), m_Port.Port()) << "the streaming server is not listening";
    }

    void TearDown() override
    {
        ModelReaderProcess::SetReaderProgram(std::string());
        StreamingServer::Destroy();
        CommandHarness::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        return velk::test::WriteTextFile(m_Folder, name, text);
    }

    static QJsonObject Document()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return velk::test::NormalisedDocument(scenegraph::SceneGraph::GetInstance()->ToJsonDocument());
    }

    // Runs the command with the Cancel coming where the row says, and tells whether it came.
    static bool RunWithCancel(const std::function<void()>& command, CancelAt cancel)
    {
        bool cancelled = false;
        QObject receiver;
        if (cancel.step != nullptr) {
            QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged,
                &receiver, [&cancelled, cancel](double, const QString& step) {
                    if (!cancelled && step.startsWith(QLatin1String(cancel.step))) {
                        cancelled = command::Scene::CancelModelRead();
                    }
                });
        }
        command();
        return cancelled;
    }

    // Both peers still connected, and each one's next request answered.
    static void ExpectServed(TestPeer& peer)
    {
        ASSERT_EQ(peer.Socket().state(), QAbstractSocket::ConnectedState);
        const int before = static_cast<int>(peer.Packets().size());
        peer.SendType("HierarchyInitializedAck");
        // A peer the server dropped fails here at once rather than at the wait's ceiling.
        WaitUntil([&peer, before] {
            return static_cast<int>(peer.Packets().size()) > before
                || peer.Socket().state() != QAbstractSocket::ConnectedState;
        });
        ASSERT_EQ(peer.Socket().state(), QAbstractSocket::ConnectedState) << "the server dropped the peer";
        ASSERT_GT(static_cast<int>(peer.Packets().size()), before) << "the peer's request went unanswered";
        EXPECT_EQ(peer.Last().value(QStringLiteral("Type")).toString().toStdString(), "JointsUuids");
    }

    // Before the server is made: it listens on a port of the test's own.
    OwnStreamingPort m_Port;
    std::string m_Folder;
    std::string m_Saved;
};

TEST_F(StreamingThroughRefusedFilesTest, ARefusedOrCancelledFileCommandLeavesSceneStreamingAndPeersAsTheyWere)
{
    const std::vector<velk::test::UnreadablePath> objs = velk::test::MakeUnreadablePaths(m_Folder, ".obj");
    const std::vector<velk::test::UnreadablePath> scenes = velk::test::MakeUnreadablePaths(m_Folder, ".qnvr");
    const std::vector<velk::test::UnreadablePath> motions = velk::test::MakeUnreadablePaths(m_Folder, ".bvh");
    const velk::test::FifoWatchdog watchdog(
        { objs.front().path, scenes.front().path, motions.front().path }, std::chrono::seconds(60));
    QFile saved(QString::fromStdString(m_Saved));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    const std::string truncatedScene = Write("truncated.qnvr", savedBytes.left(savedBytes.size() / 2).toStdString());
    const std::string stopped = Write("stopped.obj", "stop\n");
    const std::string grid = velk::test::WriteGrid(m_Folder + "/grid.obj", 120);
    const std::string bvh = Write("walk.bvh", velk::test::kStandardBVH);

    using Scene = command::Scene;
    struct Row {
        const char* what;
        std::function<void()> command;
        CancelAt cancel;
        bool fakeReader;
    };
    const auto import = [](std::string path) { return [path] { EXPECT_EQ(Scene::ImportFile(path), "false"); }; };
    const auto open = [](std::string path) { return [path] { EXPECT_EQ(Scene::OpenFile(path), "false"); }; };
    const auto merge = [](std::string path) { return [path] { EXPECT_EQ(Scene::MergeFile(path), "false"); }; };
    const auto motion = [](std::string path) { return [path] { EXPECT_FALSE(Scene::ImportAnimation(path)); }; };
    const std::string missing = m_Folder + "/missing";
    const std::vector<Row> rows = {
        { "import of a missing file", import(missing + ".obj"), {}, false },
        { "import of a text file", import(Write("model.txt", "v 0 0 0\n")), {}, false },
        { "import of a truncated OBJ", import(Write("truncated.obj", "o T\nv 0 0 0\nv 1 0 0\nv 0 1")), {}, false },
        { "import of a FIFO", import(objs[0].path), {}, false },
        { "import of a folder", import(objs[1].path), {}, false },
        { "import cancelled while the reader is waited on", import(stopped), { "Parsing" }, true },
        { "import cancelled while its model is built", import(grid), { "Building" }, false },
        { "open of a missing file", open(missing + ".qnvr"), {}, false },
        { "open of a text file", open(Write("notes.txt", "{}")), {}, false },
        { "open of a truncated scene", open(truncatedScene), {}, false },
        { "open of a FIFO", open(scenes[0].path), {}, false },
        { "open of a folder", open(scenes[1].path), {}, false },
        { "merge of a missing file", merge(missing + ".qnvr"), {}, false },
        { "merge of a truncated scene", merge(truncatedScene), {}, false },
        { "merge of a FIFO", merge(scenes[0].path), {}, false },
        { "merge of a folder", merge(scenes[1].path), {}, false },
        { "motion import of a missing file", motion(missing + ".bvh"), {}, false },
        { "motion import of a text file", motion(Write("walk.txt", velk::test::kStandardBVH)), {}, false },
        { "motion import of a truncated BVH", motion(Write("cut.bvh", "HIERARCHY\nROOT")), {}, false },
        { "motion import of a FIFO", motion(motions[0].path), {}, false },
        { "motion import of a folder", motion(motions[1].path), {}, false },
        { "motion import onto a scene that has a character", motion(bvh), {}, false },
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts where the set-up left the scene, whatever an earlier row did to it.
        Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Manual));
        if (Scene::IsModified()) {
            ASSERT_EQ(Scene::Save(m_Saved), m_Saved);
        }
        TestPeer first;
        TestPeer second;
        ASSERT_TRUE(first.Handshake());
        ASSERT_TRUE(second.Handshake());
        const QJsonObject before = Document();
        ModelReaderProcess::SetReaderProgram(row.fakeReader ? VELK_FAKE_MODEL_READER : std::string());
        const bool cancelled = RunWithCancel(row.command, row.cancel);
        EXPECT_EQ(cancelled, row.cancel.step != nullptr) << "the Cancel never reached the import";
        EXPECT_FALSE(command::ModelReadWait::AnyRunning());
        EXPECT_FALSE(Scene::IsModified());
        EXPECT_EQ(Scene::GetWorkingFileFullPath(), m_Saved);
        EXPECT_EQ(Scene::GetStreamingMode(), scene::StreamingMode::Manual);
        EXPECT_EQ(OwnServerPort(), m_Port.Port()) << "the server stopped listening";
        velk::test::ExpectSameDocument(before, Document());
        ExpectServed(first);
        ExpectServed(second);
    }
    EXPECT_FALSE(watchdog.HadToUnblock()) << "a command opened a FIFO and waited on it";
}

// A file command that goes through stops streaming, as it must before the scene changes: its peers are let go and
// the scene's streaming mode is Deactivated. The user is told so, in the window and in the log, with how to stream
// again, and an import leaves the scene's own settings (its ambient colour) as they were. Before, only the
// console said "Stop streaming server.", and the import of an OBJ turned the ambient colour to grey.
TEST_F(StreamingThroughRefusedFilesTest, AFileCommandThatGoesThroughStopsStreamingAndSaysHowToStreamAgain)
{
    using Scene = command::Scene;
    const std::string grid = velk::test::WriteGrid(m_Folder + "/grid.obj", 4);
    const std::string bvh = Write("walk.bvh", velk::test::kStandardBVH);
    const std::string advice = "Server mode back to Manual in the Streaming Settings to stream again";
    const struct {
        const char* what;
        std::function<void()> command;
        // Where the command's own words name it.
        std::string named;
    } rows[] = {
        { "import", [grid] { EXPECT_EQ(Scene::ImportFile(grid), "true"); }, "Imported " + grid },
        { "merge", [this] { EXPECT_EQ(Scene::MergeFile(m_Saved), "true"); }, "the merge of " + m_Saved },
        { "open", [this] { EXPECT_EQ(Scene::OpenFile(m_Saved), "true"); }, "the opening of " + m_Saved },
        { "new scene", [] { EXPECT_EQ(Scene::CreateNew(), "true"); }, "the new scene" },
        { "motion import", [bvh] { EXPECT_TRUE(Scene::ImportAnimation(bvh)); }, "Imported " + bvh },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.named.rfind("Imported " + bvh, 0) == 0) {
            // A motion comes with its own skeleton, into a scene without one.
            Scene::CreateNew();
        }
        Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Manual));
        const scene::Color ambient(0.6, 0.5, 0.4, 1.0);
        Scene::SetAmbientColor(ambient);
        TestPeer peer;
        // A scene without a character sends a peer no hierarchy to take.
        ASSERT_TRUE(row.named.rfind("Imported " + bvh, 0) == 0 ? peer.WaitConnected() : peer.Handshake());
        const qint64 mark = velk::test::LogMark();
        row.command();
        EXPECT_TRUE(WaitUntil([&peer] { return peer.Socket().state() != QAbstractSocket::ConnectedState; }))
            << "the peer still connected";
        EXPECT_EQ(OwnServerPort(), 0U) << "the server still listens";
        const std::string shown = command::gLogger.GetLastMessage().toStdString();
        EXPECT_NE(shown.find(row.named), std::string::npos) << shown;
        EXPECT_NE(shown.find(advice), std::string::npos) << shown;
        const QStringList logged = velk::test::LogLinesSince(mark).filter(QString::fromStdString(advice));
        EXPECT_EQ(logged.size(), 1) << velk::test::LogLinesSince(mark).join('\n').toStdString();
        if (row.named.rfind("Imported", 0) == 0) {
            EXPECT_EQ(Scene::GetStreamingMode(), scene::StreamingMode::Deactivated);
            const scene::Color after = [] {
                std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
                return command::SceneImpl::GetGlobalAmbient();
            }();
            EXPECT_EQ(std::vector<double>({ after.GetR(), after.GetG(), after.GetB() }),
                std::vector<double>({ ambient.GetR(), ambient.GetG(), ambient.GetB() }));
        }
    }
}

// The same for a peer's own command over the connection: a bad path from one peer cuts neither peer off.
TEST_F(StreamingThroughRefusedFilesTest, APeersRefusedImportCutsNoPeerOff)
{
    TestPeer asking;
    TestPeer other;
    ASSERT_TRUE(asking.Handshake());
    ASSERT_TRUE(other.Handshake());
    const QJsonObject before = Document();
    const std::string missing = m_Folder + "/missing.fbx";
    const int refusals = m_Bus->CountReports("missing.fbx");
    asking.Send(Packet("scene", "importFile", { { "URL", QString::fromStdString(missing) } }));
    ASSERT_TRUE(WaitUntil([&] { return m_Bus->CountReports("missing.fbx") > refusals; }))
        << "the peer's import never ran";
    EXPECT_FALSE(command::Scene::IsModified());
    EXPECT_EQ(command::Scene::GetStreamingMode(), scene::StreamingMode::Manual);
    velk::test::ExpectSameDocument(before, Document());
    ExpectServed(asking);
    ExpectServed(other);
}

} // namespace
} // namespace velk::importexport::test
