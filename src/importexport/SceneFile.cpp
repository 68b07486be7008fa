#include "importexport/SceneFile.h"

#include "common/LargeBuffer.h"
#include "scenegraph/SGJsonTextReader.h"
#include "scenegraph/SceneGraph.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace velk::importexport {

namespace {

constexpr int kLengthPrefixSize = 4;
// zlib never expands data by more than about 1032 to 1: a larger stated length is a damaged or hostile file,
// and believing it would make qUncompress reserve up to 2 GiB before it reads a byte.
constexpr quint64 kMaxInflationRatio = 1032;
constexpr quint64 kInflationSlack = 1024;
// A scene document's text compresses about six to one. A text larger than 64 MiB that would also inflate past 128
// times its file is refused before it is inflated: parsing it would take minutes and gigabytes.
constexpr quint64 kMaxSceneRatio = 128;
constexpr quint64 kSceneSlack = quint64(64) << 20;
// Room is made for the stated length at once only up to this ratio, far above what a scene document reaches;
// beyond it the text's buffer grows with what the data really inflates to, so a header alone cannot make us
// reserve gigabytes.
constexpr quint64 kTrustedInflationRatio = 64;
// The reader scans the text in blocks of sixteen bytes past its end; inflated with that room, the text is
// parsed in the very buffer it was inflated into.
constexpr int kReaderPadding = 16;
constexpr quint64 kMaxTextSize = quint64(std::numeric_limits<int>::max()) - 64;

// A text is compressed in blocks of this size, each primed with the end of the one before it as pigz does, so
// that the file is as small as a single-threaded stream would make it.
constexpr int kBlockSize = 1 << 20;
constexpr int kWindowSize = 1 << 15;
constexpr unsigned kMaxCompressionThreads = 8;

quint32 StatedLength(const QByteArray& block)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

void AppendBigEndian(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

// One block of the text as raw deflate data: ended by an empty stored block (byte-aligned, not final) unless it
// is the text's last block, which ends the stream.
struct CompressedBlock {
    // Not value-initialised: most of the room deflateBound asks for is never written.
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    uLong adler = 1;
    bool ok = false;
};

CompressedBlock CompressBlock(const QByteArray& text, int offset, int length, bool last)
{
    CompressedBlock result;
    const auto* data = reinterpret_cast<const Bytef*>(text.constData());
    result.adler = adler32(1L, data + offset, static_cast<uInt>(length));
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return result;
    }
    if (offset > 0) {
        const int primed = std::min(offset, kWindowSize);
        deflateSetDictionary(&stream, data + offset - primed, static_cast<uInt>(primed));
    }
    // The bound of a whole stream, plus room for the flush's empty stored block.
    const std::size_t room = deflateBound(&stream, static_cast<uLong>(length)) + 16;
    result.bytes.reset(new unsigned char[room]);
    stream.next_in = const_cast<Bytef*>(data + offset);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = result.bytes.get();
    stream.avail_out = static_cast<uInt>(room);
    const int outcome = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    result.ok = (last ? outcome == Z_STREAM_END : outcome == Z_OK) && stream.avail_in == 0;
    result.size = stream.total_out;
    deflateEnd(&stream);
    return result;
}

// The qCompress container of a large text, its zlib stream made of blocks compressed at once on several threads:
// zlib's default header, the blocks in order, and the Adler-32 of the whole text.
QByteArray CompressInBlocks(const QByteArray& text)
{
    const int size = text.size();
    const int count = (size + kBlockSize - 1) / kBlockSize;
    std::vector<CompressedBlock> blocks(static_cast<std::size_t>(count));
    std::atomic<int> next { 0 };
    const auto work = [&]() {
        for (int index = next++; index < count; index = next++) {
            const int offset = index * kBlockSize;
            blocks[static_cast<std::size_t>(index)]
                = CompressBlock(text, offset, std::min(kBlockSize, size - offset), index == count - 1);
        }
    };
    const unsigned threads = std::min(
        { std::max(1u, std::thread::hardware_concurrency()), kMaxCompressionThreads, static_cast<unsigned>(count) });
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }

    std::size_t total = kLengthPrefixSize + 2 + 4;
    for (const CompressedBlock& block : blocks) {
        if (!block.ok) {
            return qCompress(text);
        }
        total += block.size;
    }
    QByteArray result;
    result.reserve(static_cast<int>(std::min<std::size_t>(total, 0x7fffffff)));
    common::AdviseLargeBuffer(result.data(), static_cast<std::size_t>(result.capacity()));
    AppendBigEndian(result, static_cast<quint32>(size));
    // The header zlib writes at its default level: deflate with a 32 KiB window, no preset dictionary.
    result.append(static_cast<char>(0x78));
    result.append(static_cast<char>(0x9c));
    uLong adler = 1L;
    for (int index = 0; index < count; ++index) {
        const CompressedBlock& block = blocks[static_cast<std::size_t>(index)];
        result.append(reinterpret_cast<const char*>(block.bytes.get()), static_cast<int>(block.size));
        const int length = std::min(kBlockSize, size - index * kBlockSize);
        adler = index == 0 ? block.adler : adler32_combine(adler, block.adler, static_cast<z_off_t>(length));
    }
    AppendBigEndian(result, static_cast<quint32>(adler));
    return result;
}

// The container's text inflated with the reader's room after it, whatever length the header states, as qUncompress
// reads it: the stated length only sizes the first buffer, as far as the data can bear it out. Empty when the
// stream is damaged, cut short or holds nothing; empty with `tooLarge` set once the text would pass `limit`, so that
// a header stating a small length cannot make a small file inflate to gigabytes.
QByteArray Inflate(const QByteArray& block, quint64 stated, quint64 limit, bool& tooLarge)
{
    tooLarge = false;
    if (stated > kMaxTextSize) {
        return QByteArray();
    }
    const quint64 compressed = quint64(block.size() - kLengthPrefixSize);
    quint64 room
        = std::max<quint64>(1, std::min({ stated, compressed * kTrustedInflationRatio + kInflationSlack, limit }));
    QByteArray text;
    text.reserve(static_cast<int>(room) + kReaderPadding);
    text.resize(static_cast<int>(room));
    common::AdviseLargeBuffer(text.data(), static_cast<std::size_t>(room));
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) {
        return QByteArray();
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData() + kLengthPrefixSize));
    stream.avail_in = static_cast<uInt>(compressed);
    int outcome = Z_OK;
    while (true) {
        stream.next_out = reinterpret_cast<Bytef*>(text.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(room - stream.total_out);
        outcome = inflate(&stream, Z_FINISH);
        if (outcome != Z_BUF_ERROR || stream.avail_out != 0) {
            break;
        }
        if (room >= limit) {
            tooLarge = true;
            break;
        }
        // The data bears out the room so far: more, never past the limit.
        room = std::min(limit, room * 2);
        text.reserve(static_cast<int>(room) + kReaderPadding);
        text.resize(static_cast<int>(room));
    }
    const quint64 size = stream.total_out;
    inflateEnd(&stream);
    if (outcome != Z_STREAM_END || size == 0) {
        return QByteArray();
    }
    // Shrinking keeps the buffer, and with it the reader's room.
    text.resize(static_cast<int>(size));
    return text;
}

} // namespace

SceneFile::SceneFile() = default;
SceneFile::~SceneFile() = default;

bool SceneFile::Read(const std::string& path)
{
    m_Parsed.reset();
    m_QtDocument = QJsonDocument();
    m_Problem.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail("the file cannot be read (" + file.errorString().toStdString() + ")");
    }
    QByteArray block;
    const qint64 size = file.size();
    if (size > 0 && size < std::numeric_limits<int>::max()) {
        block.resize(static_cast<int>(size));
        common::AdviseLargeBuffer(block.data(), static_cast<std::size_t>(size));
        if (file.read(block.data(), size) != size) {
            // The file changed under us: read what it holds now.
            file.seek(0);
            block = file.readAll();
        }
    } else {
        block = file.readAll();
    }
    file.close();
    return ReadBytes(block);
}

bool SceneFile::ReadBytes(const QByteArray& block)
{
    m_Parsed.reset();
    m_QtDocument = QJsonDocument();
    m_Problem.clear();
    std::string problem;
    QByteArray text = Uncompress(block, problem);
    if (text.isEmpty()) {
        return Fail(problem);
    }
    auto parsed = std::make_unique<scenegraph::SGJsonTextReader>();
    // Parsed in place: a refused text is read again for Qt.
    if (parsed->Parse(std::move(text))) {
        if (!parsed->IsObject()) {
            return Fail("its scene text is not a JSON object");
        }
        m_Parsed = std::move(parsed);
        return true;
    }
    // The compiled parser refuses a few spellings Qt reads; Qt's parser decides, and words the refusal.
    QJsonParseError error;
    m_QtDocument = QJsonDocument::fromJson(Uncompress(block, problem), &error);
    if (error.error != QJsonParseError::NoError) {
        return Fail("its scene text is not valid JSON (" + error.errorString().toStdString() + " at byte "
            + std::to_string(error.offset) + ")");
    }
    if (!m_QtDocument.isObject()) {
        return Fail("its scene text is not a JSON object");
    }
    return true;
}

bool SceneFile::CheckDocument()
{
    // The reader refuses the same documents with the same words, after the scene has been replaced.
    bool versioned = false;
    long long nodes = -1;
    if (m_Parsed != nullptr) {
        const scenegraph::SGJsonTextObject root = m_Parsed->Root();
        versioned = !root.Value("Quenvar version").toArray().isEmpty();
        nodes = root.ArraySize("Nodes");
    } else {
        const QJsonObject root = m_QtDocument.object();
        versioned = !root.value(QStringLiteral("Quenvar version")).toArray().isEmpty();
        const QJsonValue list = root.value(QStringLiteral("Nodes"));
        nodes = list.isArray() ? list.toArray().size() : -1;
    }
    if (!versioned) {
        return Fail("File version is way too old.");
    }
    if (nodes < 0) {
        return Fail("the document has no Nodes list");
    }
    if (nodes == 0) {
        return Fail("the document holds no node");
    }
    return true;
}

std::vector<std::string> SceneFile::Load(bool replaceScene) const
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    if (m_Parsed != nullptr) {
        return graph->FromJsonText(*m_Parsed, replaceScene);
    }
    return graph->FromJsonDocument(m_QtDocument, replaceScene);
}

bool SceneFile::OpenSurelyBuildsANode() const
{
    return m_Parsed != nullptr && scenegraph::SceneGraph::OpenSurelyBuildsANode(*m_Parsed);
}

QJsonDocument SceneFile::Document() const
{
    if (m_Parsed != nullptr) {
        return QJsonDocument(m_Parsed->Root().ToQt());
    }
    return m_QtDocument;
}

QByteArray SceneFile::Compress(const QByteArray& text)
{
    if (text.size() < 2 * kBlockSize) {
        return qCompress(text);
    }
    return CompressInBlocks(text);
}

QByteArray SceneFile::Uncompress(const QByteArray& block, std::string& problem)
{
    if (block.isEmpty()) {
        problem = "the file is empty";
        return QByteArray();
    }
    if (block.size() <= kLengthPrefixSize) {
        problem = "the file is too short to hold a scene";
        return QByteArray();
    }
    const quint64 stated = StatedLength(block);
    const quint64 compressed = quint64(block.size() - kLengthPrefixSize);
    if (stated == 0 || stated > compressed * kMaxInflationRatio + kInflationSlack) {
        problem = "its compressed data is damaged (the stated length is impossible)";
        return QByteArray();
    }
    const quint64 limit = std::max(compressed * kMaxSceneRatio, kSceneSlack);
    if (stated > limit) {
        problem = "its scene text would inflate to " + std::to_string(stated >> 20) + " MiB, more than "
            + std::to_string(kMaxSceneRatio) + " times the file's size: the file is damaged or is no scene file";
        return QByteArray();
    }
    bool tooLarge = false;
    QByteArray text = Inflate(block, stated, std::min(limit, kMaxTextSize), tooLarge);
    if (tooLarge) {
        problem = "its scene text inflates to more than " + std::to_string(std::min(limit, kMaxTextSize) >> 20)
            + " MiB, more than a scene file of its size holds: the file is damaged or is no scene file";
    } else if (text.isEmpty()) {
        problem = "its compressed data is damaged or cut short";
    }
    return text;
}

bool SceneFile::Fail(std::string problem)
{
    m_Problem = std::move(problem);
    return false;
}

} // namespace velk::importexport
