#include "FbxImportHarness.h"

#include "command/ModelReadWait.h"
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

// The user's Cancel, pressed while a read lets events run, as a timer stands in for the press: it comes as soon as
// the wait on the reader has begun.
class CancelOnceWaiting {
public:
    CancelOnceWaiting()
    {
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            if (command::ModelReadWait::AnyRunning()) {
                m_Timer.stop();
                m_Cancelled = command::Scene::CancelModelRead();
            }
        });
        m_Timer.start();
    }

    bool Cancelled() const { return m_Cancelled; }

private:
    QTimer m_Timer;
    bool m_Cancelled = false;
};

// A reader stopped by a signal in the middle of an import, then the user's Cancel: the reader ends at once, the
// import is refused as cancelled, the user is told so, and the next import reads through a fresh reader. Without
// the Cancel the import waited out the reader's whole wall-clock budget, which stays this test's ceiling.
TEST_F(ModelReaderImportTest, CancelEndsAnImportWaitingOnAStoppedReader)
{
    ImportCharacter();
    const std::set<std::string> before = AllNodes();
    for (const char* suffix : { ".fbx", ".dae", ".obj" }) {
        SCOPED_TRACE(suffix);
        const CancelOnceWaiting cancel;
        const QJsonObject reply = ImportByJson(FileSaying("stop", std::string("stopped") + suffix));
        EXPECT_TRUE(cancel.Cancelled()) << "the import never waited on its reader";
        EXPECT_EQ("false", reply.value(QStringLiteral("response")).toString().toStdString());
        EXPECT_EQ("the import was cancelled", reply.value(QStringLiteral("reason")).toString().toStdString());
        EXPECT_EQ(before, AllNodes());
    }
    EXPECT_EQ(3, m_Bus->CountReports("was cancelled."));
    EXPECT_FALSE(command::ModelReadWait::AnyRunning());
    EXPECT_FALSE(command::Scene::CancelModelRead()) << "a Cancel with no read running reaches nothing";
    const QJsonObject next = ImportByJson(FileSaying("scene", "next.obj"));
    EXPECT_EQ("true", next.value(QStringLiteral("response")).toString().toStdString())
        << next.value(QStringLiteral("reason")).toString().toStdString();
}

// The file summary of a COLLADA or OBJ file waits on the reader as the import does: as a file operation whose
// progress lets events run and says it may be cancelled, and a Cancel ends it with an empty summary.
TEST_F(ModelReaderImportTest, CancelEndsASummaryWaitingOnAStoppedReader)
{
    const std::set<std::string> before = AllNodes();
    for (const char* suffix : { ".dae", ".obj" }) {
        SCOPED_TRACE(suffix);
        const CancelOnceWaiting cancel;
        const std::string path = FileSaying("stop", std::string("stopped") + suffix);
        EXPECT_TRUE(command::Scene::GetFBXFileInformations(QString::fromStdString(path)).empty());
        EXPECT_TRUE(cancel.Cancelled()) << "the summary never waited on its reader";
        EXPECT_EQ(before, AllNodes());
    }
    EXPECT_EQ(2, m_Bus->CountReports("was cancelled."));
    EXPECT_EQ(4, m_Bus->Count("progressCancellable")) << "each wait says when it may be cancelled and when no longer";
    EXPECT_EQ(2, m_Bus->Count("progressFinished"));
    // The summary of a file the reader reads whole still comes back.
    EXPECT_EQ("2",
        command::Scene::GetFBXFileInformations(QString::fromStdString(FileSaying("scene", "good.obj")))
            .at(QStringLiteral("NbNodes"))
            .toStdString());
}

} // namespace
} // namespace velk::test
