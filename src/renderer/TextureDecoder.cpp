/*
 * Decodes texture files on a thread of its own, started by the first Ask. Jobs pass from the queue
 * through DecodeSceneTexture, which reads the picture and adds its mip-maps, to the finished list
 * that Take empties. The thread pauses while finished pictures hold too many bytes. One mutex
 * guards the shared state and is released during the decode and around the hooks. A generation
 * number, raised by Forget and Stop, marks a decode under way as stale, and files asked for until
 * the queue runs empty form one batch for the progress display.
 */
#include "renderer/TextureDecoder.h"

#include "common/RegularFile.h"
#include "platform/image/client/ImageReaderProcess.h"

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <utility>

#include <sys/stat.h>

namespace velk::renderer {

namespace {

using Clock = std::chrono::steady_clock;
using platform::image::ImageReaderProcess;

// While shown, the progress is told again this often: an operation that ended in between took the panel down.
constexpr std::chrono::seconds kReportAgainAfter(1);

// Both comparisons use this one list, so ordering and equality agree. The tuple holds references,
// so the file must outlive it.
auto Fields(const TextureFile& file)
{
    return std::tie(file.path, file.device, file.inode, file.size, file.modifiedNanoseconds);
}

// The pixels of a picture of `width` x `height` and of its mip-maps down to 1 x 1.
std::size_t PixelsWithMipmaps(std::size_t width, std::size_t height)
{
    // A 4 x 2 picture gives 8 + 2 + 1 = 11 pixels, which is 44 bytes at four bytes each.
    std::size_t total = width * height;
    while (width > 1 || height > 1) {
        // A side that has reached 1 stays there while the other goes on halving.
        width = std::max<std::size_t>(1, width / 2);
        height = std::max<std::size_t>(1, height / 2);
        total += width * height;
    }
    return total;
}

// Appends the mip-maps of the picture's pixels, down to 1 x 1: each pixel the mean of the (up to) four it covers in
// the one before, as GL makes them.
void AddMipmaps(DecodedPicture& picture)
{
    std::size_t width = picture.width;
    std::size_t height = picture.height;
    picture.pixels.reserve(PixelsWithMipmaps(width, height) * 4);
    picture.levels = 1;
    std::size_t from = 0;
    while (width > 1 || height > 1) {
        const std::size_t halfWidth = std::max<std::size_t>(1, width / 2);
        const std::size_t halfHeight = std::max<std::size_t>(1, height / 2);
        const std::size_t to = picture.pixels.size();
        picture.pixels.resize(to + halfWidth * halfHeight * 4);
        // Both pointers are taken after the resize, which could have moved the pixels.
        const unsigned char* source = picture.pixels.data() + from;
        unsigned char* target = picture.pixels.data() + to;
        for (std::size_t y = 0; y < halfHeight; ++y) {
            // The clamp matters when a side is 1: both rows are then the same one, and the mean is
            // of two distinct pixels. With an odd side the last row or column is not read: a width
            // of 5 gives 2, from columns 0 to 3.
            const unsigned char* row0 = source + std::min(2 * y, height - 1) * width * 4;
            const unsigned char* row1 = source + std::min(2 * y + 1, height - 1) * width * 4;
            for (std::size_t x = 0; x < halfWidth; ++x) {
                const std::size_t x0 = std::min(2 * x, width - 1) * 4;
                const std::size_t x1 = std::min(2 * x + 1, width - 1) * 4;
                for (std::size_t c = 0; c < 4; ++c) {
                    const unsigned sum = row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c];
                    // Adding 2 rounds to the nearest: a sum of 10 gives 3. The largest sum, 1020,
                    // gives 255, so the result fits a byte.
                    target[(y * halfWidth + x) * 4 + c] = static_cast<unsigned char>((sum + 2) / 4);
                }
            }
        }
        from = to;
        width = halfWidth;
        height = halfHeight;
        ++picture.levels;
    }
}

} // namespace

std::optional<TextureFile> TextureFile::At(const std::string& path)
{
    TextureFile file;
    file.path = path;
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        // Only a missing file gives no value, which sends the caller on to the next place. After
        // another error the file is returned with its path alone, so that its decode is tried and
        // can give a reason.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        return file;
    }
    file.device = static_cast<std::uint64_t>(info.st_dev);
    file.inode = static_cast<std::uint64_t>(info.st_ino);
    file.size = static_cast<std::int64_t>(info.st_size);
    // Nanoseconds tell apart two writes within one second, where the file system records them: 5 s
    // and 20 ns become 5000000020.
    file.modifiedNanoseconds
        = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return file;
}

bool TextureFile::operator<(const TextureFile& other) const
{
    return Fields(*this) < Fields(other);
}

bool TextureFile::operator==(const TextureFile& other) const
{
    return Fields(*this) == Fields(other);
}

DecodedPicture DecodeSceneTexture(
    const std::string& path, const TextureBounds& bounds, const std::function<bool()>& cancel)
{
    DecodedPicture picture;
    const common::FileCheck file = common::CheckRegularFile(path);
    if (file.NamesNoFile()) {
        picture.refusal = DecodedPicture::Refusal::NotAFile;
        picture.reason = path + " cannot be read: " + file.reason;
        picture.fileReason = file.reason;
        return picture;
    }
    ImageReaderProcess::Limits limits;
    limits.maxSide = bounds.maxSide;
    limits.maxBytes = bounds.maxBytes;
    const ImageReaderProcess::Result read = ImageReaderProcess::Read(
        path, limits,
        [&picture](std::uint32_t width, std::uint32_t height, const unsigned char* pixels) {
            picture.width = width;
            picture.height = height;
            // Room for the mip-maps made next, so that the picture is not moved to make it.
            picture.pixels.reserve(PixelsWithMipmaps(width, height) * 4);
            picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
        },
        cancel);
    if (!read.Read()) {
        // Starts from an empty picture, so that no size or pixels from the failed read go along
        // with the refusal.
        picture = DecodedPicture();
        picture.refusal = read.failure == ImageReaderProcess::Failure::Cancelled ? DecodedPicture::Refusal::Cancelled
                                                                                 : DecodedPicture::Refusal::NotAPicture;
        picture.reason = read.reason;
        return picture;
    }
    AddMipmaps(picture);
    return picture;
}

TextureDecoder::TextureDecoder(Hooks hooks)
    : m_Hooks(std::move(hooks))
{
}

TextureDecoder::~TextureDecoder()
{
    // The thread uses this object's members, so it has to end before they go; destroying a
    // std::thread still joinable would also end the program.
    Stop();
}

void TextureDecoder::Ask(const TextureFile& file, const TextureBounds& bounds)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // True for the first file and again after a Stop. The new thread waits for the mutex held
        // here, so it finds the file already queued.
        if (!m_Thread.joinable()) {
            m_Stopping = false;
            m_Thread = std::thread([this] { Run(); });
        }
        // The first file of a batch starts the clock that delays the progress display.
        if (m_BatchAsked == 0) {
            m_BatchStarted = Clock::now();
        }
        ++m_BatchAsked;
        m_Queue.push_back({ file, bounds });
    }
    m_Wake.notify_all();
}

std::vector<TextureDecoder::Done> TextureDecoder::Take()
{
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        done.swap(m_Done);
        m_HeldBytes = 0;
    }
    // The thread may be paused on the held bytes just set to 0.
    m_Wake.notify_all();
    return done;
}

void TextureDecoder::Forget()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Does not wait for a decode under way: that one is told to cancel and its result is dropped
    // by its generation.
    DropAll();
    m_CancelRunning = m_Decoding;
    EndBatch(lock);
    m_Settled.notify_all();
}

void TextureDecoder::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        DropAll();
        m_Stopping = true;
        m_CancelRunning = true;
    }
    m_Wake.notify_all();
    m_Settled.notify_all();
    // Joined without the mutex, which the thread needs in order to see m_Stopping and return. Stop
    // must not be called from a hook running on that thread, since a thread cannot join itself.
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Cleared only once the thread has ended, so that a later Ask can start a new one.
    m_Stopping = false;
    m_CancelRunning = false;
    EndBatch(lock);
}

void TextureDecoder::DropAll()
{
    // Called with the mutex held. The new generation makes Run drop the picture it is decoding,
    // even one that finished before the cancel was noticed.
    m_Queue.clear();
    m_Done.clear();
    m_HeldBytes = 0;
    ++m_Generation;
}

void TextureDecoder::WaitUntilDecoded()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Also returns when the held bytes reach the limit with files still queued: the thread then
    // goes no further until Take, so waiting for an empty queue could last forever.
    m_Settled.wait(
        lock, [this] { return m_Stopping || (!m_Decoding && (m_Queue.empty() || m_HeldBytes >= kHeldBytes)); });
}

bool TextureDecoder::IsDecoding() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Decoding || !m_Queue.empty();
}

void TextureDecoder::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_Stopping || (!m_Queue.empty() && m_HeldBytes < kHeldBytes); });
        if (m_Stopping) {
            return;
        }
        Job job = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Decoding = true;
        // A cancel meant for an earlier decode must not end this one.
        m_CancelRunning = false;
        const std::uint64_t generation = m_Generation;
        lock.unlock();
        DecodedPicture picture = DecodeSceneTexture(job.file.path, job.bounds, [this] { return CancelOrReport(); });
        lock.lock();
        m_Decoding = false;
        // A refused picture is kept like a decoded one, so that its reason reaches the taker. A
        // job begun in generation 4 is dropped if a Forget has made it 5 meanwhile.
        const bool kept
            = generation == m_Generation && picture.refusal != DecodedPicture::Refusal::Cancelled && !m_Stopping;
        if (kept) {
            // The size is read before the picture is moved away on the next line.
            m_HeldBytes += picture.pixels.size();
            m_Done.push_back({ std::move(job.file), std::move(picture) });
            ++m_BatchDone;
        }
        if (m_Queue.empty()) {
            EndBatch(lock);
        } else {
            ReportProgress(lock, true);
        }
        m_Settled.notify_all();
        // Called without the mutex, so the hook may call back into the decoder, for example Take,
        // without a deadlock.
        if (kept && m_Hooks.decoded) {
            lock.unlock();
            m_Hooks.decoded();
            lock.lock();
        }
    }
}

bool TextureDecoder::CancelOrReport()
{
    // This is the read's cancel check, and it also keeps the progress display going during a long
    // decode.
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_CancelRunning || m_Stopping) {
        return true;
    }
    ReportProgress(lock, false);
    return false;
}

void TextureDecoder::ReportProgress(std::unique_lock<std::mutex>& lock, bool force)
{
    const Clock::time_point now = Clock::now();
    // A batch of 0 occurs when Forget ended it while a decode was still running; returning here
    // also avoids dividing by zero below.
    if (m_BatchAsked == 0 || now - m_BatchStarted < std::chrono::milliseconds(kShownAfterMilliseconds)) {
        return;
    }
    // A ring just begun rather than an empty one, as every operation's first step shows.
    const double percent = std::max(1.0, 100.0 * m_BatchDone / m_BatchAsked);
    // An unchanged percentage is not told at each cancel check, only when forced or a second
    // later. With 1 of 4 files done it is 25; with none done it is 1.
    if (m_Shown && !force && percent == m_ShownPercent && now - m_LastReport < kReportAgainAfter) {
        return;
    }
    // Recorded before the mutex is released, so that an EndBatch on another thread during the hook
    // knows the progress was shown.
    m_Shown = true;
    m_ShownPercent = percent;
    m_LastReport = now;
    if (m_Hooks.progress) {
        lock.unlock();
        m_Hooks.progress(percent, kProgressWords);
        lock.lock();
    }
}

void TextureDecoder::EndBatch(std::unique_lock<std::mutex>& lock)
{
    // Copied and reset before the mutex is released, so that a file asked for during the hook
    // starts a new batch that is not wiped out. The finished hook is called only if progress was
    // shown.
    const bool shown = m_Shown;
    m_BatchAsked = 0;
    m_BatchDone = 0;
    m_Shown = false;
    m_ShownPercent = -1.0;
    if (shown && m_Hooks.finished) {
        lock.unlock();
        m_Hooks.finished();
        lock.lock();
    }
}

} // namespace velk::renderer
