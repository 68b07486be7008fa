#include "platform/image/client/ImageReaderProcess.h"

#include "common/RegularFile.h"
#include "platform/fbx/ReaderFrames.h"
#include "platform/fbx/client/ModelReaderProcess.h"
#include "platform/fbx/client/ReaderChild.h"
#include "platform/fbx/confinement/ReaderConfinement.h"
#include "platform/image/ImageKind.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::platform::image {

namespace {

namespace frames = fbx::reader_frames;
using fbx::ReaderChild;
using Clock = std::chrono::steady_clock;
using Failure = ImageReaderProcess::Failure;
using Result = ImageReaderProcess::Result;

constexpr std::uint64_t kMiB = 1024 * 1024;
// The decoder holds an image in a few forms at once (the file's pixels, a standard and a 32-bit copy, the pixels
// handed back): room for four of the largest the renderer takes (256 MiB), beside FreeImage and its libraries.
#ifdef VELK_IMAGE_READER_NO_ADDRESS_LIMIT
constexpr std::uint64_t kReaderMemory = 0;
#else
constexpr std::uint64_t kReaderMemory = 1536 * kMiB;
#endif
constexpr std::uint64_t kBaseCpuSeconds = 10;
// How often a wait looks at the clock, whatever the reader does.
constexpr int kPollMilliseconds = 50;

std::mutex gProgramMutex;
std::string gProgram;

// The reader kept between images, idle; a read takes it out while it decodes and puts it back when it answered well.
std::mutex gKeptMutex;
std::unique_ptr<ReaderChild> gKept;

Result Failed(Failure failure, std::string reason)
{
    return { failure, std::move(reason) };
}

// The file, opened once by the program for the reader, which decodes the very file whose first bytes were judged.
class OpenedFile {
public:
    explicit OpenedFile(const std::string& path)
    {
        const common::FileCheck check = common::CheckRegularFile(path);
        if (check.NamesNoFile()) {
            m_Reason = path + " cannot be read: " + check.reason;
            return;
        }
        m_Descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info { };
        if (m_Descriptor < 0 || ::fstat(m_Descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            m_Reason = path + " cannot be opened";
            Close();
        }
    }
    ~OpenedFile() { Close(); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int Get() const { return m_Descriptor; }
    const std::string& Reason() const { return m_Reason; }

    ImageKind Kind() const
    {
        unsigned char head[ImageKind::kHeadBytes];
        ssize_t got = -1;
        do {
            got = ::pread(m_Descriptor, head, sizeof(head), 0);
        } while (got < 0 && errno == EINTR);
        return ImageKind::Of(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    }

private:
    void Close()
    {
        if (m_Descriptor >= 0) {
            ::close(m_Descriptor);
            m_Descriptor = -1;
        }
    }

    int m_Descriptor = -1;
    std::string m_Reason;
};

std::string DefaultProgram()
{
    const std::string beside = ReaderChild::BesideThisProgram("quenvar-image-reader");
    if (!beside.empty()) {
        return beside;
    }
#ifdef VELK_IMAGE_READER_BUILD_PATH
    return VELK_IMAGE_READER_BUILD_PATH;
#else
    return "quenvar-image-reader";
#endif
}

ImageReaderProcess::Limits Chosen(const ImageReaderProcess::Limits& limits, int descriptor)
{
    ImageReaderProcess::Limits chosen = limits;
    chosen.memoryBytes = chosen.memoryBytes == 0 ? kReaderMemory : chosen.memoryBytes;
    if (chosen.cpuSeconds == 0) {
        chosen.cpuSeconds = kBaseCpuSeconds + fbx::ModelReaderProcess::HeldBytes(descriptor) / kMiB;
    }
    if (chosen.wallMilliseconds == 0) {
        chosen.wallMilliseconds = frames::WallMilliseconds(chosen.cpuSeconds);
    }
    return chosen;
}

// One image through a reader: handed over, waited for, its reply checked and its pixels given to the caller.
class ImageRead {
public:
    ImageRead(const std::string& path, int descriptor, ImageKind::Kind kind, const ImageReaderProcess::Limits& limits,
        const ImageReaderProcess::Cancel& cancel)
        : m_Path(path)
        , m_Descriptor(descriptor)
        , m_Kind(kind)
        , m_Limits(limits)
        , m_Cancel(cancel)
    {
    }

    Result Run(const ImageReaderProcess::Take& take)
    {
        const std::string program = ImageReaderProcess::ReaderProgram();
        if (::access(program.c_str(), X_OK) != 0) {
            return Failed(Failure::ReaderFailed, Unread("its reader is missing (" + program + ")"));
        }
        std::string reason;
        if (!HandOver(program, reason)) {
            return Failed(Failure::ReaderFailed, Unread(reason));
        }
        if (Receive() && m_Width > 0) {
            const char* pixels = m_Child->MapReply(PixelBytes());
            if (pixels != nullptr) {
                take(m_Width, m_Height, reinterpret_cast<const unsigned char*>(pixels));
                Keep();
                return {};
            }
            m_Garbled = "its reply could not be read";
            Kill();
        }
        Finish();
        return Judge();
    }

private:
    std::string Unread(const std::string& why) const { return m_Path + " could not be read: " + why; }

    std::uint64_t PixelBytes() const { return std::uint64_t(m_Width) * m_Height * frames::kImagePixelBytes; }

    // The request: the kind, the bounds and the file's name, with the file's descriptor.
    std::string Frame() const
    {
        const std::uint32_t kind = m_Kind;
        const std::uint64_t length = frames::kImageRequestFields + m_Path.size();
        std::string frame(1, frames::kImageRequest);
        frame.append(reinterpret_cast<const char*>(&length), sizeof(length));
        frame.append(reinterpret_cast<const char*>(&kind), sizeof(kind));
        frame.append(reinterpret_cast<const char*>(&m_Limits.maxSide), sizeof(m_Limits.maxSide));
        frame.append(reinterpret_cast<const char*>(&m_Limits.maxBytes), sizeof(m_Limits.maxBytes));
        return frame + m_Path;
    }

    // Gives the image to the kept reader, or to a fresh one when none is kept, the kept one has gone or is spent, or
    // it does not take the request.
    bool HandOver(const std::string& program, std::string& reason)
    {
        const fbx::ReaderConfinement::View nothing;
        const std::string frame = Frame();
        if (frame.size() > frames::kHeaderSize + frames::kMaxRequest) {
            reason = "its name is too long";
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(gKeptMutex);
            m_Child = std::move(gKept);
        }
        if (m_Child != nullptr && m_Child->Serves(program, nothing, m_Limits.memoryBytes) && m_Child->Idle()
            && m_Child->ArmCpu(m_Limits.cpuSeconds)) {
            m_Started = Clock::now();
            if (m_Child->Send(frame, m_Descriptor)) {
                return true;
            }
        }
        m_Child = ReaderChild::Start(program, nothing, m_Limits.memoryBytes, m_Limits.cpuSeconds, reason);
        if (m_Child == nullptr) {
            // The reader's words for a start that failed name the reading of a file, as the model reader's do.
            const std::string prefix = "the file could not be read: ";
            reason = reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
            return false;
        }
        m_Started = Clock::now();
        // A fresh reader that cannot take its request has ended already: its end says why.
        m_Child->Send(frame, m_Descriptor);
        return true;
    }

    // Takes the reader's frames until its answer is whole, its output ends, it is ended, or it says anything that is
    // no answer.
    bool Receive()
    {
        const auto deadline = m_Started + std::chrono::milliseconds(m_Limits.wallMilliseconds);
        for (;;) {
            if (m_Cancel && m_Cancel()) {
                m_Cancelled = true;
                Kill();
                return false;
            }
            if (Clock::now() >= deadline) {
                m_TimedOut = true;
                Kill();
                return false;
            }
            pollfd fds[2] = { { m_Child->Output(), POLLIN, 0 }, { m_Child->Errors(), POLLIN, 0 } };
            const int ready = ::poll(fds, 2, kPollMilliseconds);
            if (ready > 0 && fds[1].revents != 0) {
                m_Child->ForwardErrors();
            }
            if (ready < 0 && errno != EINTR) {
                m_Garbled = "its reply could not be read";
                Kill();
                return false;
            }
            if (ready <= 0 || fds[0].revents == 0) {
                m_Child->Reap();
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(m_Child->Output(), chunk, sizeof(chunk));
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (got <= 0) {
                return got == 0;
            }
            m_Buffer.append(chunk, static_cast<std::size_t>(got));
            if (!Parse()) {
                Kill();
                return false;
            }
            if (m_Answered) {
                return true;
            }
        }
    }

    // Reads the answer once it is whole; false when the bytes are no reader's answer.
    bool Parse()
    {
        if (m_Buffer.size() < frames::kHeaderSize) {
            return true;
        }
        const char tag = m_Buffer[0];
        std::uint64_t length = 0;
        std::memcpy(&length, &m_Buffer[1], sizeof(length));
        const bool refusal = tag == frames::kError || tag == frames::kTooLarge;
        if ((!refusal && tag != frames::kImageInMemory) || (refusal && length > frames::kMaxTextFrame)
            || (!refusal && length != frames::kImageReply)) {
            m_Garbled = "its reply was not understood";
            return false;
        }
        if (m_Buffer.size() < frames::kHeaderSize + length) {
            return true;
        }
        if (m_Buffer.size() > frames::kHeaderSize + length) {
            m_Garbled = "its reply went on after its end";
            return false;
        }
        m_Answered = true;
        const char* body = m_Buffer.data() + frames::kHeaderSize;
        if (refusal) {
            m_Refusal.assign(body, length);
            m_RefusedAsTooLarge = tag == frames::kTooLarge;
            return true;
        }
        std::uint32_t size[2] = { 0, 0 };
        std::memcpy(size, body, sizeof(size));
        // Checked against the request's bounds, whatever the reader says it kept to.
        const std::uint64_t bytes = std::uint64_t(size[0]) * size[1] * frames::kImagePixelBytes;
        if (size[0] == 0 || size[1] == 0 || size[0] > m_Limits.maxSide || size[1] > m_Limits.maxSide
            || bytes > m_Limits.maxBytes) {
            m_Garbled = "its reply was not understood";
            return false;
        }
        m_Width = size[0];
        m_Height = size[1];
        return true;
    }

    void Kill()
    {
        if (!m_Child->Reaped()) {
            m_KilledByUs = true;
            m_Child->Kill();
        }
    }

    // A reader whose every answer was pixels takes the next image, unless another read already put one back.
    void Keep()
    {
        std::unique_ptr<ReaderChild> spare;
        std::lock_guard<std::mutex> lock(gKeptMutex);
        if (gKept == nullptr) {
            gKept = std::move(m_Child);
        } else {
            spare = std::move(m_Child);
        }
    }

    // Waits for the reader's end; one that closed its output but lingers is still held to the budget.
    void Finish()
    {
        m_Child->CloseInput();
        m_Child->CloseOutput();
        const auto deadline = m_Started + std::chrono::milliseconds(m_Limits.wallMilliseconds);
        while (!m_Child->Reap()) {
            if (!m_TimedOut && Clock::now() >= deadline) {
                m_TimedOut = true;
                Kill();
            }
            m_Child->ForwardErrors();
            ::poll(nullptr, 0, 5);
        }
    }

    Result Judge() const
    {
        if (m_Cancelled) {
            return Failed(Failure::Cancelled, Unread("its read was cancelled"));
        }
        if (m_TimedOut) {
            return Failed(Failure::ReaderFailed,
                Unread(
                    "its reader took longer than " + std::to_string((m_Limits.wallMilliseconds + 999) / 1000) + " s"));
        }
        if (!m_Garbled.empty()) {
            return Failed(Failure::ReaderFailed, Unread(m_Garbled));
        }
        const int status = m_Child->Status();
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            const rusage& usage = m_Child->Usage();
            const long long used = static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec;
            // The kernel's SIGKILL at the hard limit, not ours, after the time the image was given.
            if (signal == SIGXCPU
                || (signal == SIGKILL && !m_KilledByUs && used >= static_cast<long long>(m_Child->CpuSoftLimit()))) {
                return Failed(Failure::ReaderFailed,
                    Unread(
                        "its reader used more than " + std::to_string(m_Limits.cpuSeconds) + " s of processor time"));
            }
            return Failed(Failure::ReaderFailed, Unread("its reader stopped (signal " + std::to_string(signal) + ")"));
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == frames::kExitOutOfMemory) {
            return Failed(Failure::ReaderFailed,
                Unread("its reader used more than " + std::to_string(m_Limits.memoryBytes / kMiB) + " MB"));
        }
        if (m_Answered && m_Width == 0 && code == frames::kExitRefused) {
            return Failed(m_RefusedAsTooLarge ? Failure::TooLarge : Failure::NotAnImage, m_Refusal);
        }
        if (code == frames::kExitCouldNotStart) {
            return Failed(Failure::ReaderFailed, Unread("its reader could not start"));
        }
        return Failed(Failure::ReaderFailed,
            Unread("its reader's reply was cut short (exit status " + std::to_string(code) + ")"));
    }

    const std::string m_Path;
    const int m_Descriptor;
    const ImageKind::Kind m_Kind;
    const ImageReaderProcess::Limits m_Limits;
    const ImageReaderProcess::Cancel& m_Cancel;
    std::unique_ptr<ReaderChild> m_Child;
    Clock::time_point m_Started;
    std::string m_Buffer;
    bool m_Answered = false;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::string m_Refusal;
    bool m_RefusedAsTooLarge = false;
    std::string m_Garbled;
    bool m_TimedOut = false;
    bool m_Cancelled = false;
    bool m_KilledByUs = false;
};

} // namespace

ImageReaderProcess::Result ImageReaderProcess::Read(
    const std::string& path, const Limits& limits, const Take& take, const Cancel& cancel)
{
    const OpenedFile file(path);
    if (file.Get() < 0) {
        return Failed(Failure::NoFile, file.Reason());
    }
    // Only an image of a kind textures are read as reaches a decoder.
    const ImageKind kind = file.Kind();
    if (!kind.Readable()) {
        return Failed(Failure::NotAnImage, kind.Refusal(path));
    }
    ImageRead read(path, file.Get(), kind.kind, Chosen(limits, file.Get()), cancel);
    return read.Run(take);
}

void ImageReaderProcess::StartAhead()
{
    const std::string program = ReaderProgram();
    std::lock_guard<std::mutex> lock(gKeptMutex);
    if (gKept != nullptr || ::access(program.c_str(), X_OK) != 0) {
        return;
    }
    std::string reason;
    gKept = ReaderChild::Start(program, fbx::ReaderConfinement::View(), kReaderMemory, kBaseCpuSeconds, reason);
}

void ImageReaderProcess::EndKeptReader()
{
    std::unique_ptr<ReaderChild> kept;
    std::lock_guard<std::mutex> lock(gKeptMutex);
    kept.swap(gKept);
}

void ImageReaderProcess::SetReaderProgram(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(gProgramMutex);
        gProgram = path;
    }
    EndKeptReader();
}

std::string ImageReaderProcess::ReaderProgram()
{
    {
        std::lock_guard<std::mutex> lock(gProgramMutex);
        if (!gProgram.empty()) {
            return gProgram;
        }
    }
    return DefaultProgram();
}

} // namespace velk::platform::image
