#include "importexport/fbx/FbxImportHarness.h"

#include "support/DocumentSnapshot.h"
#include "support/HostileModels.h"

#include "platform/fbx/client/ModelReaderProcess.h"

#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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
        std::string refusal;
        EXPECT_NE(command::Scene::ImportFile(path, &refusal), "true");
        EXPECT_NE(refusal, "");
        EXPECT_EQ(Refusals(path), 1);
        EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
        EXPECT_EQ(UnitSystemScale(), unitScale);
        ExpectSameDocument(before, Document());
    }
}

// A desktop session may send the program's error output to a file. The reader may write no file, so its size
// limit would end it at the first message of Assimp's (an assertion's, before it aborts), and the refusal would
// name that instead of the abort; the reader's messages go nowhere then, and the file is left as it was.
TEST_F(HostileModelImportTest, AReaderAbortIsNamedWhenTheProgramsErrorsGoToAFile)
{
    using platform::fbx::ModelReaderProcess;
    const std::string path = WriteModel(hostile_models::SkinWeightPastItsArray());
    const std::string log = PathOf("errors.log");
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    std::string reason;
    for (bool fileErrors : { false, true }) {
        SCOPED_TRACE(fileErrors ? "errors to a file" : "errors as the test's");
        // The reader takes its error output when it starts.
        ModelReaderProcess::EndKeptReader();
        if (fileErrors) {
            ASSERT_GE(::dup2(file, STDERR_FILENO), 0);
        }
        const std::string imported = command::Scene::ImportFile(path, &reason);
        ModelReaderProcess::EndKeptReader();
        ::dup2(saved, STDERR_FILENO);
        EXPECT_NE("true", imported);
        EXPECT_NE(std::string::npos, reason.find("its reader stopped (signal 6)")) << reason;
    }
    ::close(file);
    ::close(saved);
    EXPECT_EQ(0u, std::filesystem::file_size(log));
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
