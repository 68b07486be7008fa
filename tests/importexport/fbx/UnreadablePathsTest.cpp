// Paths that name no regular file (a FIFO, a folder, a device, a link to each) given to every route that reads a
// model: the import, the file summary and an OBJ's material library, the motion import and the scene open. Each is
// refused with its reason without being opened, the scene stays as it was, and the next file reads as ever. Before
// the check a FIFO held the summary of an FBX file in the program's own open() for good, and the reader until its
// time ran out; a folder or a device read as an empty file.

#include "FbxImportHarness.h"

#include "command/Scene.h"
#include "support/UnreadablePaths.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace velk::test {
namespace {

// Long past a refusal, which takes no time, and far short of the reader's own wall-clock budget.
constexpr std::chrono::seconds kCeiling(20);

class UnreadablePathsTest : public FbxImportHarness {
protected:
    std::vector<std::string> Fifos(const std::vector<UnreadablePath>& rows) const
    {
        std::vector<std::string> fifos;
        for (const UnreadablePath& row : rows) {
            fifos.push_back(row.path);
        }
        return fifos;
    }
};

TEST_F(UnreadablePathsTest, ModelImportsAndSummariesRefuseThemWithTheirReason)
{
    ImportCharacter();
    const std::set<std::string> before = AllNodes();
    for (const char* suffix : { ".fbx", ".dae", ".obj" }) {
        const std::vector<UnreadablePath> rows = MakeUnreadablePaths(PathOf(""), suffix);
        const FifoWatchdog watchdog(Fifos(rows), kCeiling);
        for (const UnreadablePath& row : rows) {
            SCOPED_TRACE(std::string(row.kind) + " " + suffix);
            std::string refusal;
            EXPECT_EQ("false", command::Scene::ImportFile(row.path, &refusal));
            EXPECT_EQ(row.reason, refusal);
            EXPECT_TRUE(command::Scene::GetFBXFileInformations(QString::fromStdString(row.path)).empty());
            EXPECT_EQ(2, m_Bus->CountReports(row.path + " cannot be")) << "the import's and the summary's words";
            EXPECT_EQ(before, AllNodes());
        }
        EXPECT_FALSE(watchdog.HadToUnblock()) << "a route opened a FIFO and waited on it";
    }
    FbxTextScene scene;
    scene.Model("Other", "LimbNode", 0, { 0, 50, 0 });
    EXPECT_EQ("true", command::Scene::ImportFile(Write(scene, "other.fbx")));
}

// The reader opens what an OBJ file names beside it: a material library that is no regular file refuses the
// import, naming it, instead of holding the reader.
TEST_F(UnreadablePathsTest, AnObjsMaterialLibraryMustBeARegularFile)
{
    const std::set<std::string> before = AllNodes();
    const std::vector<UnreadablePath> rows = MakeUnreadablePaths(PathOf(""), ".mtl");
    const FifoWatchdog watchdog(Fifos(rows), kCeiling);
    for (const UnreadablePath& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::string model = PathOf("with-material.obj");
        std::ofstream(model) << "mtllib " << row.path.substr(row.path.rfind('/') + 1)
                             << "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n";
        std::string refusal;
        EXPECT_EQ("false", command::Scene::ImportFile(model, &refusal));
        EXPECT_EQ("it names " + row.path + ", which cannot be read: " + row.reason, refusal);
        EXPECT_EQ(before, AllNodes());
    }
    EXPECT_FALSE(watchdog.HadToUnblock()) << "the reader opened a FIFO and waited on it";
}

TEST_F(UnreadablePathsTest, MotionImportsAndSceneOpensRefuseThemWithTheirReason)
{
    const std::set<std::string> before = AllNodes();
    const struct {
        const char* suffix;
        bool (*read)(const std::string& path);
        const char* words;
    } routes[] = {
        { ".bvh", [](const std::string& path) { return command::Scene::ImportAnimation(path); }, "Motion file " },
        { ".htr", [](const std::string& path) { return command::Scene::ImportAnimation(path); }, "Motion file " },
        { ".qnvr", [](const std::string& path) { return command::Scene::OpenFile(path) == "true"; }, "" },
    };
    for (const auto& route : routes) {
        const std::vector<UnreadablePath> rows = MakeUnreadablePaths(PathOf(""), route.suffix);
        const FifoWatchdog watchdog(Fifos(rows), kCeiling);
        for (const UnreadablePath& row : rows) {
            SCOPED_TRACE(std::string(row.kind) + " " + route.suffix);
            const int reports = m_Bus->CountReports(row.reason);
            EXPECT_FALSE(route.read(row.path));
            EXPECT_EQ(reports + 1, m_Bus->CountReports(row.reason)) << "the user hears why";
            EXPECT_EQ(before, AllNodes());
        }
        EXPECT_FALSE(watchdog.HadToUnblock()) << "a route opened a FIFO and waited on it";
    }
}

} // namespace
} // namespace velk::test
