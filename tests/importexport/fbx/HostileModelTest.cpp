#include "importexport/fbx/FbxImportHarness.h"

#include "support/DocumentSnapshot.h"
#include "support/HostileFbx.h"
#include "support/HostileModels.h"

#include "importexport/fbx/LoaderFBX.h"
#include "platform/fbx/client/ModelReaderProcess.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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
            const bool refusal
                = report.find("is not a valid "
                      + importexport::LoaderFBX::FileKindName(QString::fromStdString(path)).toStdString() + " file.")
                    != std::string::npos
                || report.find("is too large to import.") != std::string::npos;
            count += refusal && report.find(path) != std::string::npos ? 1 : 0;
        }
        return count;
    }
};

class HostileModelImportTest : public HostileModelHarness { };

constexpr std::uint64_t kMiB = 1024 * 1024;

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
std::uint64_t ResidentFigure(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::stoull(line.substr(name.size() + 1)) * 1024;
        }
    }
    ADD_FAILURE() << "no " << name << " in /proc/self/status";
    return 0;
}

// The resident memory this process holds now; its peak is counted again from here.
std::uint64_t ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return ResidentFigure("VmRSS");
}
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
// name that instead of the abort: the reader writes into a pipe, and the program puts its words in the file as
// plain text.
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
    std::ifstream written(log, std::ios::binary);
    const std::string words((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // Assimp's own words for its failed assertion, or the C library's.
    EXPECT_TRUE(words.find("ai_assert") != std::string::npos || words.find("Assertion") != std::string::npos) << words;
    EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); }))
        << words;
}

// What the scene's bounds or the reader's own limits refuse, the reader refuses before it sends anything: the
// program's memory stays where it was (the reply of the geometry bound to many materials once took it to
// 934 MB), and each is refused with its own reason. A lying array is refused before anything inflates it.
TEST_F(HostileModelImportTest, TheReaderRefusesPastItsBoundsBeforeTheProgramHoldsAnything)
{
    const std::string library = PathOf("library.mtl");
    {
        // Two gigabytes the file system does not hold: a sparse file.
        std::ofstream(library) << "newmtl m\n";
        std::filesystem::resize_file(library, 2048 * kMiB);
    }
    const struct {
        hostile_models::HostileModel model;
        const char* reason;
    } cases[] = {
        { hostile_models::GeometryBoundToManyMaterials(), "the scene holds more than 10000000 mesh corners" },
        { hostile_models::HiddenNodeNest(10000), "it nests nodes deeper than 1000" },
        { hostile_models::HiddenNodeNest(50000), "it nests nodes deeper than 1000" },
        { { "lying-array.fbx",
              hostile_fbx::GeometryWithArray("Vertices", hostile_fbx::CompressedArray('d', 60000000u, "0")) },
            "a compressed array states 480000000 bytes, more than its " },
        { { "huge-material-library.obj", "mtllib library.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" }, "it names " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.name);
        const std::string path = WriteModel(c.model);
        const QJsonObject before = Document();
        const std::uint64_t start = ResetPeakResident();
        std::string reason;
        EXPECT_NE(command::Scene::ImportFile(path, &reason), "true");
        const std::uint64_t peak = ResidentFigure("VmHWM");
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << reason;
        EXPECT_LT(peak, start + 100 * kMiB) << "from " << start / kMiB << " MB to " << peak / kMiB << " MB";
        ExpectSameDocument(before, Document());
    }
    std::filesystem::remove(library);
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
