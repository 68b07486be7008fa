#include "FbxImportHarness.h"

#include "command/Scene.h"
#include "importexport/fbx/LoaderFBX.h"
#include "jsonengine/SceneFileCommands.h"
#include "platform/fbx/client/ModelReaderProcess.h"
#include "support/FbxTextScene.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

namespace velk::test {
namespace {

using platform::fbx::ModelReaderProcess;

// The user's imports with a reader that fails as the file asks (the fake reader of tests/platform/fbx/client).
class ModelReaderImportTest : public FbxImportHarness {
protected:
    void SetUp() override
    {
        FbxImportHarness::SetUp();
        ModelReaderProcess::SetReaderProgram(VELK_FAKE_MODEL_READER);
    }

    void TearDown() override
    {
        ModelReaderProcess::SetReaderProgram(std::string());
        FbxImportHarness::TearDown();
    }

    std::string FileSaying(const std::string& word, const std::string& name) const
    {
        const std::string path = PathOf(name);
        std::ofstream(path) << word << "\n";
        return path;
    }

    // A character already in the scene, which a refused import must leave alone.
    void ImportCharacter()
    {
        ModelReaderProcess::SetReaderProgram(std::string());
        FbxTextScene scene;
        const auto hips = scene.Model("Hips", "LimbNode", 0, { 0, 90, 0 });
        scene.Model("Spine", "LimbNode", hips, { 0, 10, 0 });
        ASSERT_EQ("true", command::Scene::ImportFile(Write(scene, "character.fbx")));
        ModelReaderProcess::SetReaderProgram(VELK_FAKE_MODEL_READER);
    }

    static QJsonObject ImportByJson(const std::string& path)
    {
        jsonengine::scene::ImportFile command;
        return QJsonDocument::fromJson(QByteArray::fromStdString(command.Execute({ { "URL", path } }))).object();
    }
};

// A reader that crashes or talks nonsense refuses the import with its reason, through the JSON command and the
// file summary alike, and the scene keeps what it had.
TEST_F(ModelReaderImportTest, AFailingReaderRefusesTheImportWithItsReasonAndTheSceneStays)
{
    ImportCharacter();
    const std::set<std::string> before = AllNodes();
    const struct {
        const char* word;
        const char* reason;
    } cases[] = {
        { "segv", "the file could not be read: its reader stopped (signal 11)" },
        { "killed", "the file could not be read: its reader stopped (signal 9)" },
        { "garbage", "the file could not be read: its reply was not understood" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        for (const char* suffix : { ".fbx", ".dae", ".obj" }) {
            const std::string path = FileSaying(c.word, std::string("hostile") + suffix);
            const QJsonObject reply = ImportByJson(path);
            EXPECT_TRUE(reply.value(QStringLiteral("succeeded")).toBool());
            EXPECT_EQ("false", reply.value(QStringLiteral("response")).toString().toStdString());
            EXPECT_EQ(c.reason, reply.value(QStringLiteral("reason")).toString().toStdString());
            EXPECT_EQ(before, AllNodes());
        }
        const std::string summarised = FileSaying(c.word, "hostile.dae");
        EXPECT_TRUE(command::Scene::GetFBXFileInformations(QString::fromStdString(summarised)).empty());
        EXPECT_EQ(before, AllNodes());
    }
    // An import that goes through keeps the reply's shape without a reason.
    ModelReaderProcess::SetReaderProgram(std::string());
    FbxTextScene scene;
    scene.Model("Other", "LimbNode", 0, { 0, 50, 0 });
    const QJsonObject accepted = ImportByJson(Write(scene, "other.fbx"));
    EXPECT_EQ("true", accepted.value(QStringLiteral("response")).toString().toStdString());
    EXPECT_FALSE(accepted.contains(QStringLiteral("reason")));
}

// A scene past the builder's bounds is too large to import, not an invalid file, whoever finds it: a reader that
// sends it anyway has it refused by the program's decoder (nodes) or by its check of the scene (joints).
TEST_F(ModelReaderImportTest, AScenePastTheBoundsIsTooLargeWhereverItIsFound)
{
    ImportCharacter();
    const std::set<std::string> before = AllNodes();
    importexport::SceneBounds oneNode;
    oneNode.maxNodes = 1;
    importexport::SceneBounds noJoint;
    noJoint.maxJoints = 0;
    const struct {
        importexport::SceneBounds bounds;
        const char* reason;
    } cases[] = {
        { oneNode, "the scene holds more than 1 nodes, the most it can build" },
        { noJoint, "the scene holds more than 0 joints, the most it can build" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        importexport::LoaderFBX::SetSceneBounds(c.bounds);
        m_Bus->Clear();
        const QJsonObject reply = ImportByJson(FileSaying("scene", "past-the-bounds.fbx"));
        importexport::LoaderFBX::SetSceneBounds(importexport::SceneBounds());
        EXPECT_EQ("false", reply.value(QStringLiteral("response")).toString().toStdString());
        EXPECT_EQ(c.reason, reply.value(QStringLiteral("reason")).toString().toStdString());
        EXPECT_EQ(1, m_Bus->CountReports("is too large to import."));
        EXPECT_EQ(0, m_Bus->CountReports("is not a valid FBX file."));
        EXPECT_EQ(before, AllNodes());
    }
}

// New while a file is still being read (its request arrives while the import lets events run) ends the reader,
// and the import gives up at once instead of waiting out its time budget; the next import reads as ever.
TEST_F(ModelReaderImportTest, NewEndsARunningRead)
{
    ImportCharacter();
    const std::set<std::string> before = AllNodes();
    bool asked = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&asked, &timer] {
        timer.stop();
        asked = true;
        command::Scene::CreateNew();
    });
    timer.start();
    const QJsonObject reply = ImportByJson(FileSaying("sleep", "slow.fbx"));
    EXPECT_TRUE(asked);
    EXPECT_EQ("false", reply.value(QStringLiteral("response")).toString().toStdString());
    EXPECT_EQ("the file could not be read: its read was cancelled",
        reply.value(QStringLiteral("reason")).toString().toStdString());
    EXPECT_EQ(before, AllNodes());
    // The next file goes to a fresh reader and imports.
    const QJsonObject next = ImportByJson(FileSaying("scene", "next.fbx"));
    EXPECT_EQ("true", next.value(QStringLiteral("response")).toString().toStdString())
        << next.value(QStringLiteral("reason")).toString().toStdString();
}

} // namespace
} // namespace velk::test
