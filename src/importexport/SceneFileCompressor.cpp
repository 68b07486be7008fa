/*
 * Compresses a text that arrives in pieces into the scene file's container: a four-byte length,
 * then one zlib stream. Append cuts the text into 1 MiB blocks, Dispatch queues them, and up to
 * eight workers deflate them independently; Finish queues the last block, waits for all of them
 * and joins their checksums. Size, WriteTo and Bytes give a result only after a successful Finish,
 * and put the blocks together in text order. A text under 2 MiB starts no thread and goes through
 * qCompress. While workers run, m_Mutex guards the block list, its counters and the closing flag.
 */
#include "importexport/SceneFileCompressor.h"

#include "importexport/Adler32.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace velk::importexport {

namespace {

constexpr std::size_t kCompressedBlockSize = std::size_t(1) << 20;
// 32 KiB is the furthest back a deflate match can reach, so a longer window would gain nothing.
constexpr std::size_t kPrimingWindowSize = std::size_t(1) << 15;
constexpr unsigned kMaxCompressionThreads = 8;
constexpr int kCompressedLengthSize = 4;

// Most significant byte first: 0x01020304 becomes 1, 2, 3, 4.
void BigEndian(quint32 value, char (&bytes)[4])
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    }
}

} // namespace

// One block of the text as raw deflate data: ended by an empty stored block (byte-aligned, not final) unless it is
// the text's last block, which ends the stream.
struct SceneFileCompressor::Block {
    // The end of the block before, then the block itself.
    std::vector<unsigned char> input;
    // How many bytes at the front of `input` belong to the block before; they prime the compressor
    // and are not output again. Zero for the first block.
    std::size_t window = 0;
    bool last = false;
    // Not value-initialised: most of the room deflateBound asks for is never written.
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    // The checksum of this block alone, started from 1 so that Finish can combine it with its
    // neighbours'.
    uLong adler = 1;
    bool ok = false;

    // Runs without the mutex: TakeOne hands each block to a single thread, and the others leave
    // its fields alone until it is counted as done.
    void Compress()
    {
        const unsigned char* data = input.data() + window;
        const auto length = static_cast<uInt>(input.size() - window);
        adler = Adler32(1, data, length);
        z_stream stream {};
        // The negative window size asks for raw deflate data without header or check, since the
        // joined stream carries just one of each.
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            return;
        }
        if (window > 0) {
            // Lets matches reach into the block before. The reader inflates the blocks in order,
            // so it already has those bytes in its own window.
            deflateSetDictionary(&stream, input.data(), static_cast<uInt>(window));
        }
        // The bound of a whole stream, plus room for the flush's empty stored block.
        const std::size_t room = deflateBound(&stream, length) + 16;
        bytes.reset(new unsigned char[room]);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = length;
        stream.next_out = bytes.get();
        stream.avail_out = static_cast<uInt>(room);
        // One call is enough because the room covers the worst case; the flush ends on a byte
        // boundary, so the next block's data can simply follow.
        const int outcome = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = (last ? outcome == Z_STREAM_END : outcome == Z_OK) && stream.avail_in == 0;
        size = stream.total_out;
        deflateEnd(&stream);
        // Assigning a new vector frees the memory, where clear() would keep the capacity for as
        // long as the block lives.
        input = std::vector<unsigned char>();
    }
};

SceneFileCompressor::SceneFileCompressor() = default;

SceneFileCompressor::~SceneFileCompressor()
{
    // Needed when Finish did not run to its end: destroying a thread that is still joinable ends
    // the program.
    StopWorkers();
}

void SceneFileCompressor::Append(const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    while (!m_Finished && size > 0) {
        // A full block stays in m_Current until more text comes, so Finish always has the final
        // block in hand to mark as last. Exactly 2 MiB gives two full blocks, the second of them
        // sent by Finish.
        if (m_Current.size() - m_CurrentWindow == kCompressedBlockSize) {
            // More text follows a full block: the next one starts primed with its end.
            std::vector<unsigned char> next;
            next.reserve(kPrimingWindowSize + kCompressedBlockSize);
            // The tail must be copied before m_Current is moved away on the next line.
            next.insert(next.end(), m_Current.end() - static_cast<std::ptrdiff_t>(kPrimingWindowSize), m_Current.end());
            m_Full.push_back({ std::move(m_Current), m_CurrentWindow });
            m_Current = std::move(next);
            m_CurrentWindow = kPrimingWindowSize;
        }
        if (m_Current.capacity() == 0) {
            m_Current.reserve(kCompressedBlockSize);
        }
        const std::size_t take = std::min(size, kCompressedBlockSize - (m_Current.size() - m_CurrentWindow));
        m_Current.insert(m_Current.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        m_Total += take;
        // Full blocks go once the text is sure to take the block form; each is followed by more text, so none is
        // the last one.
        if (m_Total >= 2 * kCompressedBlockSize) {
            for (Held& held : m_Full) {
                Dispatch(std::move(held.input), held.window, false);
            }
            m_Full.clear();
        }
    }
}

bool SceneFileCompressor::Finish()
{
    if (m_Finished) {
        return m_Ok;
    }
    m_Finished = true;
    // The same threshold as in Append, so a text either had its full blocks dispatched or is still
    // held here whole.
    if (m_Total < 2 * kCompressedBlockSize) {
        // Nothing was handed to the workers: the text is the held block, if any, then the current one.
        QByteArray text;
        text.reserve(static_cast<int>(m_Total));
        for (const Held& held : m_Full) {
            text.append(reinterpret_cast<const char*>(held.input.data() + held.window),
                static_cast<int>(held.input.size() - held.window));
        }
        text.append(reinterpret_cast<const char*>(m_Current.data() + m_CurrentWindow),
            static_cast<int>(m_Current.size() - m_CurrentWindow));
        m_Full.clear();
        m_Current = std::vector<unsigned char>();
        m_Small = qCompress(text);
        m_Ok = !m_Small.isEmpty();
        return m_Ok;
    }
    // The container states the text's length in four bytes, so a longer text is refused.
    if (m_Total > std::numeric_limits<quint32>::max()) {
        return false;
    }
    Dispatch(std::move(m_Current), m_CurrentWindow, true);
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Closing = true;
        m_WorkArrived.notify_all();
        // The calling thread helps to empty the queue instead of only waiting.
        while (TakeOne(lock)) { }
        // An empty queue is not enough, as workers may still be compressing blocks they took;
        // m_Done counts the finished ones.
        m_WorkDone.wait(lock, [this] { return m_Done == m_Blocks.size(); });
    }
    // Once the workers are joined, the blocks can be read without the mutex, here and in the
    // methods that write them out.
    StopWorkers();
    m_Ok = true;
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        const Block& block = *m_Blocks[i];
        m_Ok = m_Ok && block.ok;
        // Each block but the last holds exactly 1 MiB of text. For 2.5 MiB the third length is
        // 2621440 - 2 * 1048576 = 524288.
        const std::size_t length = i + 1 < m_Blocks.size() ? kCompressedBlockSize : m_Total - i * kCompressedBlockSize;
        // Combining needs the length of the second part, and it must go in text order.
        m_Adler = i == 0 ? block.adler : adler32_combine(m_Adler, block.adler, static_cast<z_off_t>(length));
    }
    return m_Ok;
}

qint64 SceneFileCompressor::Size() const
{
    if (!m_Ok) {
        return 0;
    }
    // No blocks means the small form, where m_Small is already the whole container.
    if (m_Blocks.empty()) {
        return m_Small.size();
    }
    // The length prefix, the two header bytes and the closing Adler-32 check.
    qint64 size = kCompressedLengthSize + 2 + 4;
    for (const auto& block : m_Blocks) {
        size += static_cast<qint64>(block->size);
    }
    return size;
}

// False may come after part of the container was written, so the caller has to discard what the
// device holds.
bool SceneFileCompressor::WriteTo(QIODevice& device) const
{
    if (!m_Ok) {
        return false;
    }
    if (m_Blocks.empty()) {
        return device.write(m_Small) == m_Small.size();
    }
    char prefix[kCompressedLengthSize + 2];
    char length[4];
    BigEndian(static_cast<quint32>(m_Total), length);
    std::memcpy(prefix, length, sizeof(length));
    // The header zlib writes at its default level: deflate with a 32 KiB window, no preset dictionary.
    prefix[4] = static_cast<char>(0x78);
    // Completes the header's own check: 0x789c is 30876, a multiple of 31.
    prefix[5] = static_cast<char>(0x9c);
    if (device.write(prefix, sizeof(prefix)) != static_cast<qint64>(sizeof(prefix))) {
        return false;
    }
    for (const auto& block : m_Blocks) {
        const auto size = static_cast<qint64>(block->size);
        if (device.write(reinterpret_cast<const char*>(block->bytes.get()), size) != size) {
            return false;
        }
    }
    char adler[4];
    // The check covers the uncompressed text and closes the zlib stream, most significant byte
    // first.
    BigEndian(static_cast<quint32>(m_Adler), adler);
    return device.write(adler, sizeof(adler)) == static_cast<qint64>(sizeof(adler));
}

QByteArray SceneFileCompressor::Bytes() const
{
    if (!m_Ok) {
        return QByteArray();
    }
    if (m_Blocks.empty()) {
        return m_Small;
    }
    const qint64 size = Size();
    // A QByteArray counts its bytes in an int here; WriteTo has no such limit.
    if (size > std::numeric_limits<int>::max()) {
        return QByteArray();
    }
    QByteArray bytes;
    bytes.reserve(static_cast<int>(size));
    char length[4];
    BigEndian(static_cast<quint32>(m_Total), length);
    bytes.append(length, sizeof(length));
    bytes.append(static_cast<char>(0x78));
    bytes.append(static_cast<char>(0x9c));
    for (const auto& block : m_Blocks) {
        bytes.append(reinterpret_cast<const char*>(block->bytes.get()), static_cast<int>(block->size));
    }
    char adler[4];
    BigEndian(static_cast<quint32>(m_Adler), adler);
    bytes.append(adler, sizeof(adler));
    return bytes;
}

void SceneFileCompressor::Dispatch(std::vector<unsigned char> input, std::size_t window, bool last)
{
    auto block = std::make_unique<Block>();
    block->input = std::move(input);
    block->window = window;
    block->last = last;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The order of this list is the order of the text, whichever thread finishes first.
    m_Blocks.push_back(std::move(block));
    if (m_Workers.empty()) {
        // hardware_concurrency may return 0 when the count is unknown, hence at least one thread.
        const unsigned threads = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxCompressionThreads);
        for (unsigned i = 0; i < threads; ++i) {
            m_Workers.emplace_back([this] { Work(); });
        }
    }
    m_WorkArrived.notify_one();
    // The writer compresses a block itself rather than let the text waiting for the workers grow without bound.
    if (m_Blocks.size() - m_NextToTake > 2 * m_Workers.size()) {
        // With eight workers this starts at the seventeenth waiting block, and takes the oldest
        // one waiting.
        TakeOne(lock);
    }
}

void SceneFileCompressor::Work()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (true) {
        m_WorkArrived.wait(lock, [this] { return m_Closing || m_NextToTake < m_Blocks.size(); });
        // Closing alone does not end a worker: it leaves once the queue is empty too, so blocks
        // already queued are still compressed.
        if (!TakeOne(lock) && m_Closing) {
            return;
        }
    }
}

// The caller holds the lock on entry and holds it again on return, but not in between, so anything
// it read under the lock before may have changed.
bool SceneFileCompressor::TakeOne(std::unique_lock<std::mutex>& lock)
{
    if (m_NextToTake >= m_Blocks.size()) {
        return false;
    }
    // Advancing the index under the lock gives each block to one thread. The pointer stays valid
    // while Dispatch grows the list, because the list holds pointers and the blocks themselves do
    // not move.
    Block* block = m_Blocks[m_NextToTake++].get();
    lock.unlock();
    block->Compress();
    lock.lock();
    ++m_Done;
    m_WorkDone.notify_all();
    return true;
}

void SceneFileCompressor::StopWorkers()
{
    {
        // Set under the mutex, so that a worker between its check and its sleep cannot miss the
        // wake-up.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Closing = true;
    }
    m_WorkArrived.notify_all();
    for (std::thread& worker : m_Workers) {
        // Joined without the mutex, which a worker needs in order to finish.
        worker.join();
    }
    // Leaves nothing to join, so the destructor's call after Finish does no harm.
    m_Workers.clear();
}

} // namespace velk::importexport
