#include "importexport/SceneFile.h"

#include "importexport/Adler32.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/ModelImportSteps.h"
#include "importexport/SceneFileCompressor.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// A container stating `stated` bytes whose stream inflates to `mebibytes` MiB of spaces, made without compressing
// them all: one mebibyte compressed on its own with no reference before it, repeated, then an empty final block and
// the checksum of the whole.
QByteArray SpacesContainer(quint32 stated, int mebibytes)
{
    const QByteArray spaces(1 << 20, ' ');
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> piece(deflateBound(&stream, static_cast<uLong>(spaces.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(spaces.constData()));
    stream.avail_in = static_cast<uInt>(spaces.size());
    stream.next_out = piece.data();
    stream.avail_out = static_cast<uInt>(piece.size());
    EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
    const int pieceSize = static_cast<int>(stream.total_out);
    deflateEnd(&stream);
    const uLong pieceAdler
        = adler32(1L, reinterpret_cast<const Bytef*>(spaces.constData()), static_cast<uInt>(spaces.size()));
    QByteArray block;
    const auto appendBigEndian = [&block](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            block.append(static_cast<char>((value >> shift) & 0xff));
        }
    };
    appendBigEndian(stated);
    block.append("\x78\x9c", 2);
    uLong adler = 1L;
    for (int i = 0; i < mebibytes; ++i) {
        block.append(reinterpret_cast<const char*>(piece.data()), pieceSize);
        adler = adler32_combine(adler, pieceAdler, static_cast<z_off_t>(spaces.size()));
    }
    block.append("\x03\x00", 2);
    appendBigEndian(static_cast<quint32>(adler));
    return block;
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

// An open lets go of the text and its tree once the scene is built: after Release nothing of the document is left
// to build or to read, whichever parser read it.
TEST_F(SceneFileTest, AReleasedFileHoldsNoDocument)
{
    const QByteArray texts[] = { m_Text, "\xef\xbb\xbf" + m_Text };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.left(8).toStdString());
        SceneFile file;
        ASSERT_TRUE(file.ReadBytes(SceneFile::Compress(text))) << file.Problem();
        ASSERT_TRUE(file.CheckDocument()) << file.Problem();
        file.Release();
        EXPECT_TRUE(file.Document().isNull());
        EXPECT_FALSE(file.OpenSurelyBuildsANode());
        EXPECT_TRUE(file.Load(false).empty());
    }
}

// A text large enough to be compressed in blocks on several threads: one zlib stream, which Qt and zlib itself
// read back whole, and no larger than a single-threaded stream by more than the blocks' seams.
TEST_F(SceneFileTest, ALargeTextIsOneZlibStreamInQtsContainer)
{
    QByteArray text;
    for (int i = 0; text.size() < 5 * 1024 * 1024 + 123; ++i) {
        text += "{\"uuid\":\"" + QByteArray::number(i * 2654435761u % 1000003u, 16)
            + "\",\"value\":" + QByteArray::number(i * 0.37, 'g', 17) + "},";
    }
    const QByteArray block = SceneFile::Compress(text);
    ASSERT_GT(block.size(), 6);
    EXPECT_EQ(qUncompress(block), text);
    std::string problem;
    EXPECT_EQ(SceneFile::Uncompress(block, problem), text) << problem;

    std::vector<unsigned char> inflated(static_cast<std::size_t>(text.size()));
    uLongf inflatedSize = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, reinterpret_cast<const Bytef*>(block.constData()) + 4,
                  static_cast<uLong>(block.size() - 4)),
        Z_OK);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(inflated.data()), static_cast<int>(inflatedSize)), text);

    const QByteArray single = qCompress(text);
    EXPECT_EQ(block.left(4), single.left(4));
    EXPECT_LT(block.size(), single.size() + single.size() / 100);
    // A damaged byte in the last block is refused as in any other stream.
    QByteArray damaged = block;
    damaged[damaged.size() - 100] = static_cast<char>(damaged[damaged.size() - 100] ^ 0x10);
    QuietQtWarnings quiet;
    EXPECT_TRUE(SceneFile::Uncompress(damaged, problem).isEmpty());
}

// The save hands the compressor its text in pieces as it writes it: the container is the same whatever the pieces,
// on either side of the two-block size where the blocks take over from qCompress and when the last block is full.
TEST_F(SceneFileTest, TheContainerIsTheSameHoweverTheTextArrives)
{
    constexpr int kBlock = 1 << 20;
    QByteArray large;
    for (int i = 0; large.size() < 3 * kBlock + 123; ++i) {
        large += "{\"uuid\":\"" + QByteArray::number(i * 2654435761u % 1000003u, 16)
            + "\",\"value\":" + QByteArray::number(i * 0.37, 'g', 17) + "},";
    }
    for (const int size : { m_Text.size(), 2 * kBlock - 1, 2 * kBlock, 3 * kBlock, large.size() }) {
        const QByteArray text = size == m_Text.size() ? m_Text : large.left(size);
        const QByteArray whole = SceneFile::Compress(text);
        ASSERT_EQ(qUncompress(whole), text) << size;
        if (size < 2 * kBlock) {
            EXPECT_EQ(whole, qCompress(text)) << size;
        }
        for (const int pieceSize : { 4093, kBlock, 3 * kBlock / 2 }) {
            SCOPED_TRACE(testing::Message() << size << " bytes in pieces of " << pieceSize);
            SceneFileCompressor compressor;
            for (int offset = 0; offset < text.size(); offset += pieceSize) {
                compressor.Append(
                    text.constData() + offset, static_cast<std::size_t>(std::min(pieceSize, text.size() - offset)));
            }
            ASSERT_TRUE(compressor.Finish());
            EXPECT_EQ(compressor.Bytes(), whole);
            EXPECT_EQ(compressor.Size(), whole.size());
            QBuffer written;
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            ASSERT_TRUE(compressor.WriteTo(written));
            EXPECT_EQ(written.data(), whole);
        }
    }
}

// The checksum the container ends with, sixteen bytes at a time, is zlib's: around each run and chunk length, from
// the largest sums a checksum can carry in, and on bytes that all weigh the most.
TEST_F(SceneFileTest, TheChecksumIsZlibs)
{
    std::vector<unsigned char> noise(200000);
    std::uint32_t state = 12345;
    for (unsigned char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    const std::vector<unsigned char> full(noise.size(), 0xff);
    for (const std::vector<unsigned char>* bytes :
        std::initializer_list<const std::vector<unsigned char>*> { &noise, &full }) {
        for (const std::size_t length :
            std::initializer_list<std::size_t> { 0, 1, 15, 16, 17, 5535, 5536, 5537, 5552, 11073, 199997 }) {
            for (const std::uint32_t start : { 1u, 0xfff0fff0u, 0x00017fffu }) {
                EXPECT_EQ(Adler32(start, bytes->data() + 3, length),
                    adler32(start, bytes->data() + 3, static_cast<uInt>(length)))
                    << length << " bytes from " << start;
            }
        }
    }
}

// A save abandoned halfway (the text outgrew its limit) leaves no worker behind and nothing to write.
TEST_F(SceneFileTest, AnAbandonedContainerStopsItsWorkers)
{
    const QByteArray piece(1 << 20, 'x');
    {
        SceneFileCompressor compressor;
        for (int i = 0; i < 5; ++i) {
            compressor.Append(piece.constData(), static_cast<std::size_t>(piece.size()));
        }
    }
    SceneFileCompressor unfinished;
    unfinished.Append(piece.constData(), static_cast<std::size_t>(piece.size()));
    EXPECT_EQ(unfinished.Size(), 0);
    EXPECT_TRUE(unfinished.Bytes().isEmpty());
}

// The header's length is trusted for the buffer only as far as the data bears it out: a length the stream does not
// inflate to exactly reads as Qt reads it, for a plain text and for one that inflates far beyond its file size.
TEST_F(SceneFileTest, AStatedLengthTheDataDoesNotBearOutReadsAsQtReadsIt)
{
    QByteArray repetitive;
    for (int i = 0; repetitive.size() < 4 * 1024 * 1024; ++i) {
        repetitive += "{\"k\":" + QByteArray::number(i % 97) + "},";
    }
    QuietQtWarnings quiet;
    for (const QByteArray& text : { m_Text, repetitive }) {
        const QByteArray block = SceneFile::Compress(text);
        for (const int delta : { 0, -1, 1, 4096 }) {
            SCOPED_TRACE(testing::Message() << text.size() << " bytes stated " << delta << " off");
            QByteArray stated = block;
            const quint32 length = static_cast<quint32>(text.size() + delta);
            for (int i = 0; i < 4; ++i) {
                stated[i] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
            }
            std::string problem;
            EXPECT_EQ(SceneFile::Uncompress(stated, problem), qUncompress(stated));
        }
    }
    EXPECT_GT(repetitive.size(), 64 * SceneFile::Compress(repetitive).size());
}

// A header stating a small length does not let a small file inflate to gigabytes: the text is read as Qt reads it
// only as far as a scene file of that size may reach, here the 64 MiB any file may reach.
TEST_F(SceneFileTest, AnUnderstatedLengthInflatesNoFurtherThanTheFilesSizeAllows)
{
    std::string problem;
    EXPECT_EQ(SceneFile::Uncompress(SpacesContainer(1000, 3), problem), QByteArray(3 << 20, ' ')) << problem;
    const QByteArray bomb = SpacesContainer(1000, 65);
    ASSERT_LT(bomb.size(), 128 * 1024);
    EXPECT_TRUE(SceneFile::Uncompress(bomb, problem).isEmpty());
    EXPECT_NE(problem.find("inflates to more than 64 MiB"), std::string::npos) << problem;
}

// An open skips keeping the scene it replaces only when the document is sure to build a node: an ordinary entry
// with an identity, of a type the factory always makes.
TEST_F(SceneFileTest, OnlyAnOrdinaryNodeOfAnAlwaysMadeTypeMakesAnOpenSure)
{
    for (const int type : scenegraph::SceneGraph::SurelyMadeNodeTypes()) {
        EXPECT_FALSE(m_Graph->CreateNode(type, "made").empty()) << type;
    }
    const QByteArray version = "\"Quenvar version\":[1,0,0,\"x\"]";
    const auto document = [&](const QByteArray& entry) { return "{" + version + ",\"Nodes\":[{}," + entry + "]}"; };
    const struct {
        const char* what;
        QByteArray text;
        bool sure;
    } cases[] = {
        { "a joint", document("{\"type\":\"Joint\",\"name\":\"j\",\"uuid\":\"u\"}"), true },
        { "a key", document("{\"type\":\"TKey\",\"name\":\"k\",\"uuid\":\"u\",\"isDefault\":false}"), true },
        { "a default node", document("{\"type\":\"Joint\",\"name\":\"j\",\"uuid\":\"u\",\"isDefault\":true}"), false },
        { "no identity", document("{\"type\":\"Joint\",\"name\":\"j\",\"uuid\":\"\"}"), false },
        { "an unknown type", document("{\"type\":\"NoSuchType\",\"name\":\"j\",\"uuid\":\"u\"}"), false },
        { "a type made only by name", document("{\"type\":\"SelectionGroup\",\"name\":\"g\",\"uuid\":\"u\"}"), false },
        { "no version", "{\"Nodes\":[{\"type\":\"Joint\",\"name\":\"j\",\"uuid\":\"u\"}]}", false },
        { "a spelling only Qt reads", "\xef\xbb\xbf" + document("{\"type\":\"Joint\",\"name\":\"j\",\"uuid\":\"u\"}"),
            false },
        { "the default scene", m_Text, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        SceneFile file;
        ASSERT_TRUE(file.ReadBytes(SceneFile::Compress(entry.text))) << file.Problem();
        EXPECT_EQ(file.OpenSurelyBuildsANode(), entry.sure);
        EXPECT_EQ(file.Document().toJson(QJsonDocument::Compact),
            QJsonDocument::fromJson(entry.text).toJson(QJsonDocument::Compact));
    }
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
    // 70 KB of data that cannot shrink, stated to inflate to 70 MiB: a length zlib could reach, a thousand times
    // what a scene document reaches.
    QByteArray noise(70 * 1024, '\0');
    quint32 state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    QByteArray bomb = SceneFile::Compress(noise);
    bomb[0] = char(0x04);
    bomb[1] = char(0x60);
    bomb[2] = bomb[3] = char(0);
    struct Case {
        const char* name;
        QByteArray content;
        bool readable; // Read succeeds, CheckDocument refuses
        const char* problem;
    };
    const Case cases[] = {
        { "empty.qnvr", QByteArray(), false, "empty" },
        { "huge.qnvr", hugeLength, false, "impossible" },
        { "bomb.qnvr", bomb, false, "would inflate to 70 MiB" },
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

// A text past what Qt's parser takes in (2 GiB; here made small) is read by the compiled parser alone, from the
// buffer it was inflated into: a scene saved that long opens as it was saved, and one that only Qt's laxer parser
// would read is refused with its reason.
TEST_F(SceneFileTest, ATextPastWhatQtTakesInIsReadByTheCompiledParserAlone)
{
    const std::size_t qtLimit = static_cast<std::size_t>(m_Text.size()) / 2;
    SceneFile longText(qtLimit);
    ASSERT_TRUE(longText.ReadBytes(SceneFile::Compress(m_Text))) << longText.Problem();
    EXPECT_TRUE(longText.CheckDocument()) << longText.Problem();
    EXPECT_EQ(longText.Document().toJson(QJsonDocument::Compact), m_Text);

    const QByteArray qtOnly = "\xef\xbb\xbf" + m_Text;
    SceneFile refused(qtLimit);
    EXPECT_FALSE(refused.ReadBytes(SceneFile::Compress(qtOnly)));
    EXPECT_NE(refused.Problem().find("not valid JSON"), std::string::npos) << refused.Problem();
    SceneFile withinQt(static_cast<std::size_t>(qtOnly.size()));
    ASSERT_TRUE(withinQt.ReadBytes(SceneFile::Compress(qtOnly))) << withinQt.Problem();
    EXPECT_EQ(withinQt.Document().toJson(QJsonDocument::Compact), m_Text);
}

TEST(LoaderQNVRRoutingTest, ImportRoutesByASubstringOfTheSuffixAndExportReportsItsResult)
{
    std::vector<std::string> asked;
    LoaderQNVR::SetModelImporter(
        [&asked](const std::string& path, std::string& refusal, importexport::ModelImportSteps&) {
            asked.push_back(path);
            refusal = "refused " + path;
            return static_cast<scene::Transform*>(nullptr);
        });
    std::string refusal;
    for (const char* path : { "scene.txt", "noSuffix", "model.fbx.bak" }) {
        EXPECT_EQ(LoaderQNVR::ImportFile(path, refusal, importexport::QuietImportSteps::Shared()), nullptr);
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ("", refusal);
    for (const char* path : { "Character.FBX", "take.objx", "room.Dae", "fbx" }) {
        LoaderQNVR::ImportFile(path, refusal, importexport::QuietImportSteps::Shared());
        // The importer's reason comes back to the caller as a value.
        EXPECT_EQ("refused " + std::string(path), refusal);
    }
    EXPECT_EQ(asked, (std::vector<std::string> { "Character.FBX", "take.objx", "room.Dae", "fbx" }));
    LoaderQNVR::SetModelImporter(nullptr);
    EXPECT_EQ(LoaderQNVR::ImportFile("Character.fbx", refusal, importexport::QuietImportSteps::Shared()), nullptr);

    EXPECT_FALSE(LoaderQNVR::ExportFbx("take.fbx"));
    LoaderQNVR::SetFbxExporter([](const std::string& path) { return path == "good.fbx"; });
    EXPECT_TRUE(LoaderQNVR::ExportFbx("good.fbx"));
    EXPECT_FALSE(LoaderQNVR::ExportFbx("bad.fbx"));
    LoaderQNVR::SetFbxExporter(nullptr);
}

} // namespace
} // namespace velk::importexport::test
