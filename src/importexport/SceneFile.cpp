#include "importexport/SceneFile.h"

#include "common/ByteBuffer.h"
#include "common/LargeBuffer.h"
#include "common/RegularFile.h"
#include "importexport/Adler32.h"
#include "importexport/SceneFileCompressor.h"
#include "scenegraph/SGJsonTextReader.h"
#include "scenegraph/SceneGraph.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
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
// The longest text the container's four-byte length can state. The text is inflated into a buffer of our own, not
// a QByteArray, so that a long take's text past 2 GiB opens as it was saved.
constexpr quint64 kMaxTextSize = std::numeric_limits<quint32>::max();

quint32 StatedLength(const QByteArray& block)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

// zlib's two-byte header of a stream without a preset dictionary: deflate, a window of at most 32 KiB, and the
// header's own check.
bool PlainZlibHeader(const unsigned char* bytes)
{
    const unsigned method = bytes[0];
    const unsigned flags = bytes[1];
    return (method & 0x0f) == 8 && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0 && (flags & 0x20) == 0;
}

enum class Inflated { Whole, Damaged, TooLarge, OutOfMemory };

// Sizes the text's buffer to `size` bytes, advising huge pages for what it gains.
bool Grow(common::ByteBuffer& text, quint64 size)
{
    const std::size_t had = text.Size();
    if (!text.Resize(static_cast<std::size_t>(size))) {
        return false;
    }
    if (size > had) {
        common::AdviseLargeBuffer(text.Data() + had, static_cast<std::size_t>(size) - had);
    }
    return true;
}

// The container's text inflated, whatever length the header states, as qUncompress reads it: the stated length
// only sizes the first buffer, as far as the data can bear it out. Damaged when the stream is damaged, cut short,
// fails its check or holds nothing; too large once the text would pass `limit`, so that a header stating a small
// length cannot make a small file inflate to gigabytes. The stream's header and Adler-32 check are read here,
// sixteen bytes at a time, the deflate data between them by zlib. The buffer keeps the reader's room after the
// text, so the text is parsed in the very buffer it was inflated into.
Inflated Inflate(const QByteArray& block, quint64 stated, quint64 limit, common::ByteBuffer& text)
{
    constexpr quint64 kHeaderSize = 2;
    constexpr uInt kCheckSize = 4;
    text.Clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData()) + kLengthPrefixSize;
    const quint64 compressed = quint64(block.size() - kLengthPrefixSize);
    if (stated > kMaxTextSize || compressed < kHeaderSize + kCheckSize || !PlainZlibHeader(bytes)) {
        return Inflated::Damaged;
    }
    quint64 room
        = std::max<quint64>(1, std::min({ stated, compressed * kTrustedInflationRatio + kInflationSlack, limit }));
    if (!Grow(text, room)) {
        return Inflated::OutOfMemory;
    }
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return Inflated::OutOfMemory;
    }
    stream.next_in = const_cast<Bytef*>(bytes + kHeaderSize);
    stream.avail_in = static_cast<uInt>(compressed - kHeaderSize);
    Inflated outcome = Inflated::Damaged;
    int status = Z_OK;
    while (true) {
        // The room left never passes what the length prefix can state, which fits zlib's 32-bit count.
        stream.next_out = reinterpret_cast<Bytef*>(text.Data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(room - stream.total_out);
        status = inflate(&stream, Z_FINISH);
        if (status != Z_BUF_ERROR || stream.avail_out != 0) {
            break;
        }
        if (room >= limit) {
            outcome = Inflated::TooLarge;
            break;
        }
        // The data bears out the room so far: more, never past the limit.
        room = std::min(limit, room * 2);
        if (!Grow(text, room)) {
            outcome = Inflated::OutOfMemory;
            break;
        }
    }
    const quint64 size = stream.total_out;
    if (status == Z_STREAM_END && size > 0 && stream.avail_in >= kCheckSize) {
        const unsigned char* check = stream.next_in;
        const std::uint32_t expected = (std::uint32_t(check[0]) << 24) | (std::uint32_t(check[1]) << 16)
            | (std::uint32_t(check[2]) << 8) | std::uint32_t(check[3]);
        if (Adler32(1, reinterpret_cast<const unsigned char*>(text.Data()), static_cast<std::size_t>(size))
            == expected) {
            outcome = Inflated::Whole;
        }
    }
    inflateEnd(&stream);
    if (outcome != Inflated::Whole) {
        text.Clear();
        return outcome;
    }
    // Shrinking keeps the block, and with it the reader's room.
    text.Resize(static_cast<std::size_t>(size));
    return outcome;
}

std::string MiB(quint64 bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

SceneFile::SceneFile(std::size_t largestQtText)
    : m_LargestQtText(largestQtText)
{
}

SceneFile::~SceneFile() = default;

bool SceneFile::Read(const std::string& path)
{
    m_Parsed.reset();
    m_QtDocument = QJsonDocument();
    m_Problem.clear();
    const common::FileCheck kind = common::CheckRegularFile(path);
    if (kind.NamesNoFile()) {
        return Fail(kind.reason);
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail("the file cannot be read (" + file.errorString().toStdString() + ")");
    }
    QByteArray block;
    const qint64 size = file.size();
    if (size >= std::numeric_limits<int>::max()) {
        return Fail("the file is over 2 GiB, larger than any scene file");
    }
    if (size > 0) {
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
    common::ByteBuffer text = InflateText(block, problem);
    if (text.Empty()) {
        return Fail(problem);
    }
    const std::size_t size = text.Size();
    auto parsed = std::make_unique<scenegraph::SGJsonTextReader>();
    // Parsed in place: a refused text is read again for Qt.
    if (parsed->Parse(std::move(text))) {
        if (!parsed->IsObject()) {
            return Fail("its scene text is not a JSON object");
        }
        m_Parsed = std::move(parsed);
        return true;
    }
    parsed.reset();
    if (size > m_LargestQtText) {
        // Past what Qt's parser takes in, the compiled parser's refusal stands. Our own writer never writes the
        // few spellings only Qt reads.
        return Fail("its scene text is not valid JSON");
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

void SceneFile::Release()
{
    m_Parsed.reset();
    m_QtDocument = QJsonDocument();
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
    SceneFileCompressor compressor;
    compressor.Append(text.constData(), static_cast<std::size_t>(text.size()));
    if (!compressor.Finish()) {
        return qCompress(text);
    }
    return compressor.Bytes();
}

QByteArray SceneFile::Uncompress(const QByteArray& block, std::string& problem)
{
    common::ByteBuffer text = InflateText(block, problem);
    if (text.Size() > kLargestQtText) {
        problem = "its scene text of " + MiB(text.Size()) + " is too large to be read whole";
        return QByteArray();
    }
    return QByteArray(text.Data(), static_cast<int>(text.Size()));
}

common::ByteBuffer SceneFile::InflateText(const QByteArray& block, std::string& problem)
{
    common::ByteBuffer text;
    if (block.isEmpty()) {
        problem = "the file is empty";
        return text;
    }
    if (block.size() <= kLengthPrefixSize) {
        problem = "the file is too short to hold a scene";
        return text;
    }
    const quint64 stated = StatedLength(block);
    const quint64 compressed = quint64(block.size() - kLengthPrefixSize);
    if (stated == 0 || stated > compressed * kMaxInflationRatio + kInflationSlack) {
        problem = "its compressed data is damaged (the stated length is impossible)";
        return text;
    }
    const quint64 limit = std::min(std::max(compressed * kMaxSceneRatio, kSceneSlack), kMaxTextSize);
    if (stated > limit) {
        problem = "its scene text would inflate to " + MiB(stated) + ", more than " + std::to_string(kMaxSceneRatio)
            + " times the file's size: the file is damaged or is no scene file";
        return text;
    }
    switch (Inflate(block, stated, limit, text)) {
    case Inflated::Whole:
        break;
    case Inflated::TooLarge:
        problem = "its scene text inflates to more than " + MiB(limit)
            + ", more than a scene file of its size holds: the file is damaged or is no scene file";
        break;
    case Inflated::OutOfMemory:
        problem = "there is not enough memory to read its scene text";
        break;
    case Inflated::Damaged:
        problem = "its compressed data is damaged or cut short";
        break;
    }
    return text;
}

bool SceneFile::Fail(std::string problem)
{
    m_Problem = std::move(problem);
    return false;
}

} // namespace velk::importexport
