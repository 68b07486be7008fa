#include "platform/fbx/ColladaArchive.h"

#include "support/GeneratedCharacter.h"
#include "support/HostileCollada.h"
#include "support/ModelCounts.h"
#include "support/TestEnvironment.h"
#include "support/ZipFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velk::platform::fbx {
namespace {

namespace hostile = velk::test::hostile_collada;
using velk::test::ZipEntry;

class ColladaArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { m_Dir = velk::test::MakeTempDir("colladaarchive"); }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_Dir, error);
    }

    std::string Zip(const std::string& name, const std::vector<ZipEntry>& entries) const
    {
        const std::string path = m_Dir + "/" + name;
        EXPECT_TRUE(velk::test::WriteZip(path, entries)) << path;
        return path;
    }

    // The generated character (joints and a skinned mesh) as Assimp's COLLADA exporter writes it.
    std::string Character() const
    {
        const std::string path = m_Dir + "/character.dae";
        EXPECT_TRUE(velk::test::ExportGenerated(*velk::test::MakeGeneratedCharacter(), "collada", path));
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    std::string m_Dir;
};

std::string Manifest(const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dae_root>" + root + "</dae_root>\n";
}

// A zipped COLLADA file is read as Assimp reads it: the document its manifest names (through the escapes of a URI
// and of XML, in a folder, past the dots and slashes it starts with), or without a manifest the first file ending in
// .dae by name, whichever others the archive holds; the import gives the nodes, meshes and triangles Assimp gives
// for the same bytes, and a two-joint chain stands in the archive beside the character so that the wrong document
// shows.
TEST_F(ColladaArchiveTest, TheDocumentAssimpReadsIsImportedWithItsScene)
{
    const std::string character = Character();
    const std::string chain = hostile::NestedJoints(2);
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
        std::uint64_t nodes;
    } cases[] = {
        { "manifest.zae",
            { { "manifest.xml", Manifest("./my%20character.dae") }, { "a chain.dae", chain },
                { "my character.dae", character } },
            0 },
        { "folder.zae",
            { { "manifest.xml", Manifest("<!-- the model -->models\\character&amp;co.dae") },
                { "models/character&co.dae", character }, { "a.dae", chain } },
            0 },
        { "cdata.zae",
            { { "manifest.xml", Manifest("\n  <![CDATA[./in/models/../character.dae]]>") },
                { "in/character.dae", character }, { "a.dae", chain } },
            0 },
        { "no-manifest.zae",
            { { "b.dae", character }, { "texture.png", "not read as a document" }, { "a.DAE", chain } }, 2 },
        { "the-only-document.zae", { { "notes.txt", "a note" }, { "./character.dae", character } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Zip(c.name, c.entries);
        velk::test::Counts theirs;
        velk::test::Counts ours;
        std::string theirError;
        std::string ourError;
        ASSERT_TRUE(velk::test::ReadWithAssimp(path, theirs, theirError)) << theirError;
        ASSERT_TRUE(velk::test::ReadAsImported(path, ours, ourError)) << ourError;
        EXPECT_EQ(theirs, ours);
        EXPECT_GT(ours.nodes, 0u);
        if (c.nodes != 0) {
            EXPECT_EQ(c.nodes, ours.nodes);
        } else {
            EXPECT_GT(ours.meshes, 0u);
        }
    }
}

// An archive Assimp could not read without harm, or that would take more than the reader may hold, is refused
// with its reason before Assimp reads it: a manifest naming no document (Assimp reads a null node there), names
// longer than Assimp's buffer for them or that its reader stops on, entries that state more than they can inflate
// to, too many entries or bytes, a document whose nodes nest past the limit wherever it lies in the archive.
TEST_F(ColladaArchiveTest, AnArchiveAssimpCouldNotReadWithoutHarmIsRefusedWithItsReason)
{
    const std::string character = Character();
    std::vector<ZipEntry> crowd { { "character.dae", character } };
    for (int i = 0; i < 4096; ++i) {
        crowd.push_back({ "texture" + std::to_string(i) + ".png", "x" });
    }
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
        ColladaArchive::Failure failure;
        std::string reason;
    } cases[] = {
        { "no-document.zae", { { "texture.png", "x" }, { "readme.txt", "x" } }, ColladaArchive::Failure::NotReadable,
            "it holds no COLLADA document (no manifest.xml naming one, and no file ending in .dae)" },
        { "no-root.zae",
            { { "manifest.xml", "<manifest><dae>character.dae</dae></manifest>" }, { "c.dae", character } },
            ColladaArchive::Failure::NotReadable, "its manifest.xml names no COLLADA document" },
        { "empty-root.zae", { { "manifest.xml", Manifest("  <!-- none -->  ") }, { "c.dae", character } },
            ColladaArchive::Failure::NotReadable, "its manifest.xml names no COLLADA document" },
        { "missing.zae", { { "manifest.xml", Manifest("other.dae") }, { "c.dae", character } },
            ColladaArchive::Failure::NotReadable, "its manifest.xml names other.dae, which it does not hold" },
        { "long-name.zae", { { std::string(256, 'n') + ".dae", character } }, ColladaArchive::Failure::NotReadable,
            "it holds a file whose name is longer than 255 bytes" },
        { "up.zae", { { "c.dae", character }, { "x/../../y.png", "x" } }, ColladaArchive::Failure::NotReadable,
            "it holds x/../../y.png, a name its reader cannot take" },
        { "overstated.zae", { { "c.dae", character }, { "bomb.png", std::string(10, 'x'), 100000 } },
            ColladaArchive::Failure::NotReadable,
            "it holds bomb.png, stated to inflate to 100000 bytes, more than its 10 bytes can" },
        { "crowded.zae", crowd, ColladaArchive::Failure::TooLarge, "it holds more than 4096 files" },
        { "heavy.zae", { { "c.dae", character }, { "bomb.png", std::string(2048, 'x'), 2000000 } },
            ColladaArchive::Failure::TooLarge, "its files inflate to more than the reader may take in (1 MB)" },
        { "deep.zae", { { "c.dae", character }, { "deep.dae", hostile::NestedJoints(1001) } },
            ColladaArchive::Failure::NotReadable, "in deep.dae, it nests nodes deeper than 1000" },
        { "deep-elsewhere.zae",
            { { "manifest.xml", Manifest("c.dae") }, { "c.dae", character }, { "z.png", hostile::NestedJoints(1001) } },
            ColladaArchive::Failure::NotReadable, "in z.png, it nests nodes deeper than 1000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(c.failure, ColladaArchive::Check(Zip(c.name, c.entries), 1u << 20, reason));
        EXPECT_EQ(c.reason, reason);
    }
    std::ofstream(m_Dir + "/not-a-zip.zae") << hostile::NestedJoints(2);
    std::string reason;
    EXPECT_EQ(ColladaArchive::Failure::NotReadable, ColladaArchive::Check(m_Dir + "/not-a-zip.zae", 1u << 20, reason));
    EXPECT_EQ("it is no zip archive", reason);
}

} // namespace
} // namespace velk::platform::fbx
