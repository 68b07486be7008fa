// Two streaming peers on the real program, one saving while the other changes the scene, reads the IK manager's
// always-dirty output in multi-frame mode and asks for a new scene: the save lets events run, so the second peer's
// commands arrive in the middle of it. The file holds the character, what the program says of the save is true of
// the file, and the program keeps running and serving its peers. And a peer's saves while a texture of six meshes
// is decoded for as long as the test holds it: each is served meanwhile.

#include "support/AppHarness.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "importexport/StreamingTestPeer.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "maths/Real3.h"
#include "numik/NumIKOpenCL.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "renderer/OVRARenderer.h"
#include "renderer/ShapeInstance.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/SixSquares.h"
#include "support/StandInPictures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {

namespace {

using importexport::test::OwnStreamingPort;
using importexport::test::TestPeer;
namespace T = velk::scene::NodeTypes;
constexpr int kWorld = static_cast<int>(velk::scene::Space::World);

QString Send(const QString& object, const QString& command, const QMap<QString, QString>& parameters = {})
{
    jsonengine::ExecutionStatus status;
    return jsonengine::ExecuteCommand(object, command, parameters, status);
}

QByteArray Packet(const char* object, const char* command, const QJsonObject& parameters)
{
    QJsonObject packet { { "Type", "QuenvarCommand" }, { "object", object }, { "command", command },
        { "parameters", parameters } };
    return QJsonDocument(packet).toJson(QJsonDocument::Compact) + "\n";
}

std::set<std::string> NodeUuids(const QJsonObject& document, const char* type)
{
    std::set<std::string> uuids;
    for (const QJsonValue& node : document.value("Nodes").toArray()) {
        const QJsonObject object = node.toObject();
        if (!object.isEmpty() && (type == nullptr || object.value("type").toString() == QLatin1String(type))) {
            uuids.insert(object.value("uuid").toString().toStdString());
        }
    }
    return uuids;
}

QJsonObject SceneDocument()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return scenegraph::SceneGraph::GetInstance()->ToJsonDocument().object();
}

class PeersDuringASaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The multi-frame solve runs on the processor's OpenCL device, as on a machine without a GPU.
        qputenv(numik::NumIKOpenCL::kAllowCpuVariable, "1");
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
    }

    OwnStreamingPort m_Port;
};

TEST_F(PeersDuringASaveTest, TheFileHoldsTheCharacterAndTheProgramKeepsRunning)
{
    const QString sample = QUrl::fromLocalFile(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr")).toString();
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('%1')").arg(sample)).toBool());
    // A pinned effector on a joint, selected, in multi-frame mode with the translate brush.
    const std::vector<std::string> joints = command::Scene::GetJoints();
    ASSERT_GT(joints.size(), 2U);
    Send("scene", "selectByUuid",
        { { "uuid", QString::fromStdString(joints.back()) }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } });
    Send("scene", "attachNumIKEffector");
    const std::vector<std::string> selected = command::Scene::GetSelectedNodes(T::NumIKEffector);
    ASSERT_EQ(selected.size(), 1U);
    const QString effector = QString::fromStdString(selected.front());
    Send("effector", "setPinningMode", { { "uuid", effector }, { "pinningMode", "1" } });
    ASSERT_EQ(Send("scene", "setPFIKMode", { { "pfikmode", "1" } }), QStringLiteral("1"));
    Send("scene", "setBrush", { { "brush", "1" } });
    Send("scene", "setStreamingMode", { { "streamingMode", "1" } });
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    ASSERT_EQ(importexport::test::OwnServerPort(), m_Port.Port()) << "the program's streaming server is not listening";

    TestPeer saver;
    TestPeer changer;
    ASSERT_TRUE(saver.WaitConnected());
    ASSERT_TRUE(changer.WaitConnected());
    std::string manager;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        manager = scenegraph::SceneGraph::GetInstance()->GetNodesOfType(T::NumIKManager).front();
    }
    const maths::Real3 pinned = command::Node::GetTranslation(effector.toStdString(), kWorld);
    const QJsonObject asked = SceneDocument();
    const QString path = QString::fromStdString(MakeTempDir("peers-during-a-save")) + QStringLiteral("/saved.qnvr");

    // The second peer's commands go out as the save reports its first step, and are in the program's socket before
    // the save lets events run.
    bool sent = false;
    bool saved = false;
    int refusals = 0;
    QObject receiver;
    QObject::connect(
        &command::gLogger, &command::Logger::NewTextReported, &receiver, [&refusals](const QVariant& text) {
            refusals += text.toString().contains(QStringLiteral("a file is being read or written")) ? 1 : 0;
        });
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double, const QString& text) {
            if (text != QLatin1String("Saving scene") || std::exchange(sent, true)) {
                return;
            }
            changer.Send(Packet("scene", "translateSelectedNodes", { { "deltaX", "40" }, { "deltaY", "25" } })
                + Packet("node", "getAttributeInfos",
                    { { "uuid", QString::fromStdString(manager) }, { "attName", "ForceUpdate" } })
                + Packet("scene", "createNew", {}));
            changer.Socket().waitForBytesWritten();
        });
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::sceneFileSaved, &receiver,
        [&saved] { saved = true; });
    saver.Send(Packet("scene", "save", { { "URL", path } }));
    ASSERT_TRUE(importexport::test::WaitUntil([&saved] { return saved; })) << "the save asked by the first peer";
    ASSERT_TRUE(sent);

    // The second peer's changes arrived during the save and stood back, with one word to the user.
    EXPECT_EQ(command::Scene::GetJoints(), joints);
    EXPECT_TRUE(command::Node::GetTranslation(effector.toStdString(), kWorld).Equals(pinned, 1e-9));
    EXPECT_EQ(refusals, 1);
    // The file holds the scene the save was asked for, the character whole, and the program's word on the save -
    // its working file, nothing left unsaved - is true of that file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(qUncompress(file.readAll())).object();
    EXPECT_EQ(NodeUuids(written, "Joint"), NodeUuids(asked, "Joint"));
    EXPECT_EQ(NodeUuids(written, "Joint").size(), joints.size());
    EXPECT_EQ(NodeUuids(written, nullptr), NodeUuids(asked, nullptr));
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), path.toStdString());
    EXPECT_FALSE(command::Scene::IsModified());

    // Both peers are still served: a frame change from the second one lands.
    EXPECT_EQ(saver.Socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(changer.Socket().state(), QAbstractSocket::ConnectedState);
    changer.Send(Packet("scene", "setCurrentFrame", { { "currentFrame", "3" } }));
    EXPECT_TRUE(importexport::test::WaitUntil([] { return command::Scene::GetCurrentFrame() == 3.0; }))
        << "the frame change from the second peer";
    EXPECT_EQ(command::Scene::GetCurrentFrame(), 3.0);
}

// A model imported into a new scene has no animation layer. A peer asking for the current layer while another peer's
// save lets events run gets an answer that makes none: the program keeps running and the file holds the scene as
// the save was asked for it.
TEST_F(PeersDuringASaveTest, AQueryDuringTheSaveOfAnImportedModelChangesNothing)
{
    const std::string folder = MakeTempDir("peers-query-during-a-save");
    const QString model = QString::fromStdString(folder) + QStringLiteral("/grid.obj");
    {
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text("o Grid\n");
        constexpr int kSide = 20;
        for (int y = 0; y <= kSide; ++y) {
            for (int x = 0; x <= kSide; ++x) {
                text += QByteArray("v ") + QByteArray::number(x) + " " + QByteArray::number(y) + " 0\n";
            }
        }
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int corner = y * (kSide + 1) + x + 1;
                text += "f " + QByteArray::number(corner) + " " + QByteArray::number(corner + 1) + " "
                    + QByteArray::number(corner + kSide + 2) + "\n";
            }
        }
        file.write(text);
    }
    ASSERT_EQ(Send("scene", "createNew"), QStringLiteral("true"));
    ASSERT_EQ(Send("scene", "importFile", { { "URL", model } }), QStringLiteral("true"));
    const auto layers = [] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return scenegraph::SceneGraph::GetInstance()->GetNodesOfType(T::AnimLayer).size();
    };
    ASSERT_EQ(layers(), 0U);
    Send("scene", "setStreamingMode", { { "streamingMode", "1" } });
    ASSERT_TRUE(AppHarness::WaitForFrames(3));

    TestPeer saver;
    TestPeer asker;
    ASSERT_TRUE(saver.WaitConnected());
    ASSERT_TRUE(asker.WaitConnected());
    const QJsonObject asked = SceneDocument();
    const QString path = QString::fromStdString(folder) + QStringLiteral("/saved.qnvr");
    bool sent = false;
    bool saved = false;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double, const QString& text) {
            if (text != QLatin1String("Saving scene") || std::exchange(sent, true)) {
                return;
            }
            asker.Send(Packet("animLayer", "getCurrent", {}) + Packet("animLayer", "getAll", {}));
            asker.Socket().waitForBytesWritten();
        });
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::sceneFileSaved, &receiver,
        [&saved] { saved = true; });
    saver.Send(Packet("scene", "save", { { "URL", path } }));
    AppHarness::WaitUntil([&saved] { return saved; });
    ASSERT_TRUE(sent);

    EXPECT_EQ(layers(), 0U);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(qUncompress(file.readAll())).object();
    EXPECT_EQ(NodeUuids(written, nullptr), NodeUuids(asked, nullptr));
    EXPECT_TRUE(NodeUuids(written, "AnimLayer").empty());
    EXPECT_FALSE(command::Scene::IsModified());
    // The program still serves its peers.
    asker.Send(Packet("scene", "setCurrentFrame", { { "currentFrame", "3" } }));
    AppHarness::WaitUntil([] { return command::Scene::GetCurrentFrame() == 3.0; });
    EXPECT_EQ(command::Scene::GetCurrentFrame(), 3.0);
}

// The textures each mesh of the scene draws in slot 0, as the renderer holds them.
std::vector<int> DiffuseTextures()
{
    auto* renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    std::vector<int> textures;
    if (renderer == nullptr)
        return textures;
    const auto lock = renderer->LockRenderer();
    for (const renderer::ShapeInstance& mesh : renderer->State().opaqueMeshes)
        if (!mesh.m_Name.empty())
            textures.push_back(mesh.m_Textures[0]);
    return textures;
}

// Six meshes share a texture whose decode (by the stand-in reader, tests/platform/image/FakeImageReader.cpp) stays
// under way until the test lets it go. Meanwhile a peer asks for four saves one after the other: each is served, and
// the meshes are drawn without their texture; the progress panel shows the decode, and a menu opened stays open.
// Let go, the one decode of the file gives every mesh its texture and the panel goes.
TEST_F(PeersDuringASaveTest, EachSaveIsServedWhileTheTextureOfSixMeshesIsDecoded)
{
    const std::string folder = MakeTempDir("peers-during-a-texture");
    const std::string texture = folder + "/skin.png";
    {
        QFile library(QString::fromStdString(folder + "/squares.mtl"));
        QFile model(QString::fromStdString(folder + "/squares.obj"));
        ASSERT_TRUE(library.open(QIODevice::WriteOnly) && model.open(QIODevice::WriteOnly));
        library.write(QByteArray::fromStdString(SixSquaresMtl("skin.png")));
        model.write(QByteArray::fromStdString(SixSquaresObj()));
    }
    // Its data gives the reader minutes of budget: however slow the saves, the decode ends when the test says.
    ASSERT_TRUE(stand_in::WriteHeldPicture(texture, 40u << 20));
    using platform::image::ImageReaderProcess;
    struct StandInReader {
        StandInReader() { ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER); }
        ~StandInReader() { ImageReaderProcess::SetReaderProgram(std::string()); }
    } standIn;
    const stand_in::ReaderRequests requests(folder + "/reader-errors.txt");

    ASSERT_EQ(Send("scene", "createNew"), QStringLiteral("true"));
    ASSERT_EQ(Send("scene", "importFile", { { "URL", QString::fromStdString(folder + "/squares.obj") } }),
        QStringLiteral("true"));
    Send("scene", "setStreamingMode", { { "streamingMode", "1" } });
    TestPeer saver;
    ASSERT_TRUE(saver.WaitConnected());
    AppHarness::WaitUntil([&requests, &texture] { return requests.Count(texture) >= 1; });

    int saved = 0;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::sceneFileSaved, &receiver,
        [&saved] { ++saved; });
    QObject* panel = AppHarness::Find(QStringLiteral("progressPanel"));
    ASSERT_NE(panel, nullptr);
    for (int save = 1; save <= 4; ++save) {
        const QString path = QString::fromStdString(folder) + QStringLiteral("/saved-%1.qnvr").arg(save);
        saver.Send(Packet("scene", "save", { { "URL", path } }));
        AppHarness::WaitUntil([&saved, save] { return saved == save; });
        // Served while the reader still holds the decode, which ends only when the test lets it go.
        ASSERT_EQ(stand_in::RunningReaders(VELK_FAKE_IMAGE_READER), 1) << "save " << save;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "save " << save;
        const QJsonObject written = QJsonDocument::fromJson(qUncompress(file.readAll())).object();
        EXPECT_EQ(NodeUuids(written, "Mesh").size(), 6U) << "save " << save;
    }
    // Every save came while the texture was still to come.
    EXPECT_EQ(DiffuseTextures(), std::vector<int>(6, 0));
    EXPECT_EQ(saver.Socket().state(), QAbstractSocket::ConnectedState);
    // The decode shows on the progress ring and leaves a menu the user opened as it is.
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).open()"));
    AppHarness::WaitUntil([] { return AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).opened")).toBool(); });
    AppHarness::WaitUntil([panel] {
        return panel->property("visible").toBool() && panel->property("text").toString() == "Reading textures";
    });
    EXPECT_TRUE(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).opened")).toBool());
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).close()"));

    ASSERT_TRUE(stand_in::Release(texture, { 40, 200, 70, 255 }));
    AppHarness::WaitUntil([] {
        const std::vector<int> textures = DiffuseTextures();
        return textures.size() == 6 && textures.front() > 0 && textures == std::vector<int>(6, textures.front());
    });
    AppHarness::WaitUntil([panel] { return !panel->property("visible").toBool(); });
    EXPECT_EQ(requests.Count(texture), 1);
    Send("scene", "setStreamingMode", { { "streamingMode", "0" } });
}

} // namespace
} // namespace velk::test
