#include "importexport/SceneFile.h"

#include "importexport/LoaderQNVR.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace velk::importexport::test {
namespace {

// qUncompress warns on every damaged block; a sweep over thousands of them keeps the output readable.
class QuietQtWarnings {
public:
    QuietQtWarnings()
        : m_Previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}))
    {
    }
    ~QuietQtWarnings() { qInstallMessageHandler(m_Previous); }

private:
    QtMessageHandler m_Previous;
};

std::string WriteFile(const std::string& dir, const std::string& name, const QByteArray& bytes)
{
    const std::string path = dir + "/" + name;
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Graph = scenegraph::SceneGraph::GetInstance();
        m_Graph->Reset();
        m_Text = m_Graph->ToJsonText();
        m_Dir = velk::test::MakeTempDir("scenefile");
    }

    void TearDown() override { m_Graph->Clear(); }

    scenegraph::SceneGraph* m_Graph = nullptr;
    QByteArray m_Text;
    std::string m_Dir;
};

TEST_F(SceneFileTest, AWholeFileReadsBackAsTheSceneDocument)
{
    const std::string path = WriteFile(m_Dir, "whole.qnvr", SceneFile::Compress(m_Text));
    SceneFile file;
    ASSERT_TRUE(file.Read(path)) << file.Problem();
    EXPECT_TRUE(file.CheckDocument()) << file.Problem();
    EXPECT_EQ(file.Document().toJson(QJsonDocument::Compact), m_Text);
    EXPECT_FALSE(LoaderQNVR::Load(path, true).empty());
}

TEST_F(SceneFileTest, EveryTruncationOfTheContainerIsRefused)
{
    const QByteArray block = SceneFile::Compress(m_Text);
    QuietQtWarnings quiet;
    for (int size = 0; size < block.size(); ++size) {
        std::string problem;
        ASSERT_TRUE(SceneFile::Uncompress(block.left(size), problem).isEmpty()) << size;
        ASSERT_FALSE(problem.empty()) << size;
    }
    std::string problem;
    EXPECT_EQ(SceneFile::Uncompress(block, problem), m_Text);
}

TEST_F(SceneFileTest, DamagedFilesAreRefusedWithTheirReasonAndBuildNothing)
{
    QByteArray hugeLength = SceneFile::Compress(m_Text);
    hugeLength[0] = char(0xff);
    struct Case {
        const char* name;
        QByteArray content;
        bool readable; // Read succeeds, CheckDocument refuses
        const char* problem;
    };
    const Case cases[] = {
        { "empty.qnvr", QByteArray(), false, "empty" },
        { "huge.qnvr", hugeLength, false, "impossible" },
        { "plain.qnvr", m_Text, false, "damaged" },
        { "array.qnvr", SceneFile::Compress("[]"), false, "not a JSON object" },
        { "broken.qnvr", SceneFile::Compress("{\"Nodes\":"), false, "not valid JSON" },
        { "old.qnvr", SceneFile::Compress("{\"Quenvar version\":[],\"Nodes\":[{}]}"), true,
            "File version is way too old." },
        { "nodes.qnvr", SceneFile::Compress("{\"Quenvar version\":[1,0,0,\"x\"],\"Nodes\":{}}"), true,
            "no Nodes list" },
        { "none.qnvr", SceneFile::Compress("{\"Quenvar version\":[1,0,0,\"x\"],\"Nodes\":[]}"), true, "holds no node" },
    };
    const std::vector<std::string> before = m_Graph->GetAllNodeUuids();
    QuietQtWarnings quiet;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string path = WriteFile(m_Dir, entry.name, entry.content);
        SceneFile file;
        EXPECT_EQ(file.Read(path), entry.readable);
        if (entry.readable) {
            EXPECT_FALSE(file.CheckDocument());
        }
        EXPECT_NE(file.Problem().find(entry.problem), std::string::npos) << file.Problem();
        if (!entry.readable) {
            EXPECT_TRUE(LoaderQNVR::Load(path, false).empty());
        }
    }
    SceneFile missing;
    EXPECT_FALSE(missing.Read(m_Dir + "/absent.qnvr"));
    EXPECT_NE(missing.Problem().find("cannot be read"), std::string::npos);
    EXPECT_EQ(m_Graph->GetAllNodeUuids().size(), before.size());
}

TEST(LoaderQNVRRoutingTest, ImportRoutesByASubstringOfTheSuffixAndExportReportsItsResult)
{
    std::vector<std::string> asked;
    LoaderQNVR::SetModelImporter([&asked](const std::string& path) {
        asked.push_back(path);
        return static_cast<scene::Transform*>(nullptr);
    });
    for (const char* path : { "scene.txt", "noSuffix", "model.fbx.bak" }) {
        EXPECT_EQ(LoaderQNVR::ImportFile(path), nullptr);
    }
    EXPECT_TRUE(asked.empty());
    for (const char* path : { "Character.FBX", "take.objx", "room.Dae", "fbx" }) {
        LoaderQNVR::ImportFile(path);
    }
    EXPECT_EQ(asked, (std::vector<std::string> { "Character.FBX", "take.objx", "room.Dae", "fbx" }));
    LoaderQNVR::SetModelImporter(nullptr);
    EXPECT_EQ(LoaderQNVR::ImportFile("Character.fbx"), nullptr);

    EXPECT_FALSE(LoaderQNVR::ExportFbx("take.fbx"));
    LoaderQNVR::SetFbxExporter([](const std::string& path) { return path == "good.fbx"; });
    EXPECT_TRUE(LoaderQNVR::ExportFbx("good.fbx"));
    EXPECT_FALSE(LoaderQNVR::ExportFbx("bad.fbx"));
    LoaderQNVR::SetFbxExporter(nullptr);
}

} // namespace
} // namespace velk::importexport::test
