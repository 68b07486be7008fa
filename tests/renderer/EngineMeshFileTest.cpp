/*
 * Round-trips engine meshes through their binary format and checks that damaged files are refused
 * without side effects. EngineMeshBytes serialises a built box, the fixture writes the bytes to a
 * temporary folder, and ReadEngineMeshFile fills a mesh, a bounding sphere and a growing list of
 * materials. The refusal tests patch or cut the bytes of a valid file, so they depend on the exact
 * header layout. The last test reads the asset files from the application folder instead and
 * checks their structure.
 */
#include "renderer/EngineMeshFile.h"
#include "maths/Sphere.h"
#include "renderer/RendererState.h"
#include "renderer/assetwriter/EngineAssets.h"
#include "renderer/assetwriter/EngineMeshWriter.h"
#include "renderer/assetwriter/ShapeBuilder.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "support/TestEnvironment.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

using velk::renderer::EngineMeshBytes;
using velk::renderer::EngineMeshData;
using velk::renderer::ReadEngineMeshFile;

class EngineMeshFile : public ::testing::Test {
protected:
    void SetUp() override { m_Dir = QString::fromStdString(velk::test::MakeTempDir("engine-mesh")); }

    // Reads append raw pointers that nothing else in the fixture frees, so they are deleted here,
    // after the last test step that looks at a material.
    void TearDown() override
    {
        for (velk::scene::Material* material : m_Materials)
            delete material;
    }

    // Opening for writing truncates, so a name can be reused in a loop. The file is closed when
    // `file` goes out of scope, which puts the bytes on disk before the caller reads the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_Dir + QLatin1Char('/') + name;
        QFile file(path);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    bool Read(const QString& path, velk::scene::Mesh& mesh, velk::maths::Sphere& bounds)
    {
        return ReadEngineMeshFile(path.toStdString(), mesh, bounds, m_Materials);
    }

    static EngineMeshData Box(double version)
    {
        EngineMeshData data;
        data.version = version;
        data.materialName = "stone";
        data.diffuse = { 0.25, 0.5, 0.75, 1.0 };
        // The builder works on `data` itself, so the shape has to be added and finished before the
        // struct is returned.
        velk::renderer::ShapeBuilder builder(data);
        builder.Box(1.0f, 2.0f, 3.0f);
        builder.Finish();
        return data;
    }

    QString m_Dir;
    // The materials the reads appended, owned by the test.
    std::vector<velk::scene::Material*> m_Materials;
};

velk::scene::Mesh EmptyMesh()
{
    return velk::scene::Mesh("engine", {}, {}, {}, {}, {});
}

TEST_F(EngineMeshFile, ReadsTheArraysTheMaterialAndFromVersionTwoTheBounds)
{
    for (double version : { 1.0, 2.0 }) {
        SCOPED_TRACE(version);
        const EngineMeshData data = Box(version);
        velk::scene::Mesh mesh = EmptyMesh();
        // A recognisable sphere, so that the version 1 pass can tell "left alone" from
        // "overwritten".
        velk::maths::Sphere bounds(velk::maths::Real3(7, 7, 7), 9.0f);
        // The list keeps the material of the previous pass, so the check below is on growth by one
        // and not on a total.
        const std::size_t materialsBefore = m_Materials.size();
        ASSERT_TRUE(Read(Write("box.bin", EngineMeshBytes(data)), mesh, bounds));

        EXPECT_EQ(mesh.GetPositions(), data.positions);
        EXPECT_EQ(mesh.GetFacesIndices(), data.indices);
        EXPECT_EQ(mesh.GetNormals(), data.normals);
        EXPECT_EQ(mesh.GetColors(), data.colors);
        EXPECT_EQ(mesh.GetUVs(), data.uvs);
        ASSERT_EQ(m_Materials.size(), materialsBefore + 1);
        EXPECT_EQ(m_Materials.back()->GetName(), "stone");
        EXPECT_DOUBLE_EQ(m_Materials.back()->GetDiffuse().GetB(), 0.75);
        if (version > 1.0) {
            EXPECT_NEAR(bounds.GetRadius(), data.bounds[3], 1e-6);
        } else {
            EXPECT_EQ(bounds.GetCenter(), velk::maths::Real3(7, 7, 7)); // no bounds block: kept
            EXPECT_DOUBLE_EQ(bounds.GetRadius(), 9.0);
        }
    }
}

TEST_F(EngineMeshFile, AFileWithoutColoursAndTextureCoordinatesGivesEmptyArrays)
{
    EngineMeshData data = Box(2.0);
    data.colors.clear();
    data.uvs.clear();
    velk::scene::Mesh mesh = EmptyMesh();
    velk::maths::Sphere bounds;
    ASSERT_TRUE(Read(Write("plain.bin", EngineMeshBytes(data)), mesh, bounds));
    EXPECT_TRUE(mesh.GetColors().empty());
    EXPECT_TRUE(mesh.GetUVs().empty());
    EXPECT_EQ(mesh.GetNormals().size(), mesh.GetPositions().size());
}

// Rewrites the big-endian 64-bit count at position `index` (0 for P ... 4 for T) of a valid file.
QByteArray WithCount(QByteArray bytes, int index, qint64 count)
{
    // QDataStream writes a string as a 4-byte length and its UTF-16 bytes, here 24 for 12
    // characters, followed by the 8-byte version. The counts therefore start at byte 36, and index
    // 4 is at 36 + 32 = 68.
    const int offset = 4 + 24 + 8 + index * 8;
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << count;
    bytes.replace(offset, 8, field);
    return bytes;
}

QByteArray WithMagic(const QString& magic)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << magic << 2.0;
    // Skips the default data's own 36 bytes of magic and version, so that just the first string
    // differs from a regular header.
    return bytes + EngineMeshBytes(EngineMeshData {}).mid(4 + 24 + 8);
}

TEST_F(EngineMeshFile, BrokenFilesAreRefusedAndAddNoMaterial)
{
    const QByteArray valid = EngineMeshBytes(Box(2.0));
    const qint64 positions = static_cast<qint64>(Box(2.0).positions.size());
    // "NotAMeshFile" has the 12 characters of the real magic, so its text has to be compared; the
    // blankless one is 22 bytes instead of 24. Length 0x17 is 23, which cannot be whole UTF-16
    // units. A count of 2^62 times 4 bytes is 2^64, which wraps to 0 in 64 bits, so a size check
    // on the product would let it through.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "empty file", QByteArray() },
        { "another magic", WithMagic(QStringLiteral("NotAMeshFile")) },
        { "magic without its blank", WithMagic(QStringLiteral("QnvrBinFile")) },
        { "magic of an odd byte length", QByteArray::fromHex("00000017") + valid.mid(4) },
        { "magic longer than the file", QByteArray::fromHex("7fffffff") + valid.mid(4) },
        { "negative position count", WithCount(valid, 0, -4) },
        { "position count past the end", WithCount(valid, 0, positions + 4096) },
        { "face count of 2^62", WithCount(valid, 1, qint64(1) << 62) },
        { "texture count reaching into the material", WithCount(valid, 4, positions + 19) },
        { "texture count one word past the end", WithCount(valid, 4, positions + 20) },
        { "largest count", WithCount(valid, 2, std::numeric_limits<qint64>::max()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velk::scene::Mesh mesh = EmptyMesh();
        velk::maths::Sphere bounds;
        EXPECT_FALSE(Read(Write("broken.bin", c.bytes), mesh, bounds));
        // Holds across all rows because no read in this test may succeed; a material added before
        // a later failure would show up here.
        EXPECT_TRUE(m_Materials.empty());
        EXPECT_TRUE(mesh.GetPositions().empty());
    }
    velk::scene::Mesh mesh = EmptyMesh();
    velk::maths::Sphere bounds;
    EXPECT_FALSE(Read(m_Dir + QStringLiteral("/no-such-file.bin"), mesh, bounds));
}

TEST_F(EngineMeshFile, EveryTruncationIsRefused)
{
    for (double version : { 1.0, 2.0 }) {
        const QByteArray valid = EngineMeshBytes(Box(version));
        // Stops one byte short of the full size, since the whole file is valid. Both versions are
        // cut because version 1 has no bounds block and so a different layout.
        for (int length = 0; length < valid.size(); ++length) {
            velk::scene::Mesh mesh = EmptyMesh();
            velk::maths::Sphere bounds;
            ASSERT_FALSE(Read(Write("cut.bin", valid.left(length)), mesh, bounds))
                << "version " << version << ", " << length << " of " << valid.size() << " bytes";
            // ASSERT ends the test at the first bad length instead of reporting thousands of
            // similar failures.
            ASSERT_TRUE(m_Materials.empty());
        }
    }
}

TEST_F(EngineMeshFile, EveryBuiltAssetReadsAsAClosedMeshWithItsBounds)
{
    const QString folder = QStringLiteral(VELK_APP_DIR "/Assets/Engine");
    // The freshly made lists supply just the file names and the expected material names; the
    // geometry under test comes from disk.
    for (const auto& list : { velk::renderer::MakeEngineMeshes(), velk::renderer::MakeGizmoMeshes() })
        for (const auto& [name, expected] : list) {
            SCOPED_TRACE(name.toStdString());
            velk::scene::Mesh mesh = EmptyMesh();
            velk::maths::Sphere bounds;
            ASSERT_TRUE(Read(folder + QLatin1Char('/') + name, mesh, bounds));
            // Positions take four numbers per vertex, so the indices below are compared with a
            // quarter of the array's size.
            const std::size_t vertices = mesh.GetPositions().size() / 4;
            EXPECT_GT(vertices, 3u);
            EXPECT_EQ(mesh.GetPositions().size() % 4, 0u);
            EXPECT_EQ(mesh.GetFacesIndices().size() % 3, 0u);
            EXPECT_EQ(mesh.GetNormals().size(), mesh.GetPositions().size());
            for (std::uint32_t index : mesh.GetFacesIndices())
                ASSERT_LT(index, vertices);
            EXPECT_GT(bounds.GetRadius(), 0.0);
            // The read above appended its material last, so back() belongs to this file.
            EXPECT_EQ(m_Materials.back()->GetName(), expected.materialName);
        }
}

} // namespace
