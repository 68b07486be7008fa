#include "importexport/fbx/FbxImportHarness.h"

#include "support/DocumentSnapshot.h"
#include "support/HostileModels.h"

#include <QJsonObject>

#include <fstream>
#include <map>
#include <string>

namespace velk::test {
namespace {

// A scene with a character, and the model files that ended or swamped the program inside Assimp's readers: each
// is read by the reader process, so the test process lives on through all of them.
class HostileModelHarness : public FbxImportHarness {
protected:
    void SetUp() override
    {
        FbxImportHarness::SetUp();
        ImportCharacter();
        m_Bus->Clear();
    }

    std::string WriteModel(const hostile_models::HostileModel& model) const
    {
        const std::string path = PathOf(model.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << model.content;
        return path;
    }

    QJsonObject Document() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return NormalisedDocument(m_Graph->ToJsonDocument());
    }

    // The reports naming the file, each a refusal of its import.
    int Refusals(const std::string& path) const
    {
        int count = 0;
        for (const std::string& report : m_Bus->Reports()) {
            const bool refusal = report.find("is not a valid FBX file.") != std::string::npos
                || report.find("is too large to import.") != std::string::npos;
            count += refusal && report.find(path) != std::string::npos ? 1 : 0;
        }
        return count;
    }
};

class HostileModelImportTest : public HostileModelHarness { };
class HostileModelSummaryTest : public HostileModelHarness { };

// The import refuses each with one report and a reason for the JSON reply, and the scene is as it was: its whole
// document, the unit scale the import sets first included.
TEST_F(HostileModelImportTest, EachIsRefusedWithItsReasonAndTheSceneStaysAsItWas)
{
    for (const auto& model : hostile_models::HostileModels()) {
        SCOPED_TRACE(model.name);
        const std::string path = WriteModel(model);
        const QJsonObject before = Document();
        const double unitScale = UnitSystemScale();
        m_Bus->Clear();
        EXPECT_NE(command::Scene::ImportFile(path), "true");
        EXPECT_NE(command::Scene::TakeImportRefusal(), "");
        EXPECT_EQ(Refusals(path), 1);
        EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
        EXPECT_EQ(UnitSystemScale(), unitScale);
        ExpectSameDocument(before, Document());
    }
}

// The import panel's file summary of each is empty, and reading it changes nothing in the scene.
TEST_F(HostileModelSummaryTest, EachHasNoSummaryAndTheSceneStaysAsItWas)
{
    for (const auto& model : hostile_models::HostileModels()) {
        SCOPED_TRACE(model.name);
        const std::string path = WriteModel(model);
        const QJsonObject before = Document();
        const std::map<QString, QString> summary = command::Scene::GetFBXFileInformations(QString::fromStdString(path));
        EXPECT_TRUE(summary.empty()) << (summary.empty() ? "" : summary.begin()->second.toStdString());
        ExpectSameDocument(before, Document());
    }
}

} // namespace
} // namespace velk::test
