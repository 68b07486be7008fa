#include "platform/image/client/ImageReaderProcess.h"

#include "platform/image/ImageFrames.h"
#include "platform/image/ImageKind.h"
#include "platform/reader/OpenedFile.h"
#include "platform/reader/ReaderClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace velk::platform::image {

namespace {

namespace frames = image_frames;
namespace wire = reader::frames;
using Failure = ImageReaderProcess::Failure;
using Result = ImageReaderProcess::Result;
using Role = reader::FrameRule::Role;

constexpr std::uint64_t kMiB = 1024 * 1024;
// The decoder holds an image in a few forms at once (the file's pixels, a standard and a 32-bit copy, the pixels
// handed back): room for four of the largest the renderer takes (256 MiB), beside FreeImage and its libraries.
#ifdef VELK_IMAGE_READER_NO_ADDRESS_LIMIT
constexpr std::uint64_t kReaderMemory = 0;
#else
constexpr std::uint64_t kReaderMemory = 1536 * kMiB;
#endif
constexpr std::uint64_t kBaseCpuSeconds = 10;
// The share of its memory an image reader hands its pixels back in: the largest image's 256 MiB of its 1.5 GB.
constexpr std::uint64_t kReplyShare = 4;

// The image reader's answers, each held to its bounds before anything is made for it.
const reader::FrameRule kAnswers[] = {
    { wire::kError, Role::Refusal, 0, wire::kMaxTextFrame },
    { wire::kTooLarge, Role::Refusal, 0, wire::kMaxTextFrame },
    { frames::kPixelsInMemory, Role::Answer, frames::kPixelsReply, frames::kPixelsReply },
};

reader::ReaderClient& Client()
{
#ifdef VELK_IMAGE_READER_BUILD_PATH
    static reader::ReaderClient client("quenvar-image-reader", VELK_IMAGE_READER_BUILD_PATH);
#else
    static reader::ReaderClient client("quenvar-image-reader", std::string());
#endif
    return client;
}

Result Failed(Failure failure, std::string reason)
{
    return { failure, std::move(reason) };
}

reader::ReaderBudget BudgetOf(const ImageReaderProcess::Limits& limits)
{
    reader::ReaderBudget budget;
    budget.memoryBytes = limits.memoryBytes;
    budget.replyBytes = reader::ReaderBudget::ReplyBytes(limits.memoryBytes, frames::kMaxPixelBytes, kReplyShare);
    budget.cpuSeconds = limits.cpuSeconds;
    budget.wallMilliseconds = limits.wallMilliseconds;
    return budget;
}

ImageReaderProcess::Limits Chosen(const ImageReaderProcess::Limits& limits, int descriptor)
{
    ImageReaderProcess::Limits chosen = limits;
    chosen.memoryBytes = chosen.memoryBytes == 0 ? kReaderMemory : chosen.memoryBytes;
    // The pixels come back in the reply memory, which is counted in the reader's memory: no larger image is taken.
    chosen.maxBytes = std::min(chosen.maxBytes, BudgetOf(chosen).replyBytes);
    if (chosen.cpuSeconds == 0) {
        chosen.cpuSeconds = kBaseCpuSeconds + reader::OpenedFile::HeldBytes(descriptor) / kMiB;
    }
    if (chosen.wallMilliseconds == 0) {
        chosen.wallMilliseconds = wire::WallMilliseconds(chosen.cpuSeconds);
    }
    return chosen;
}

// The request: the kind and the bounds; the file itself travels open with it.
std::string Request(ImageKind::Kind kind, const ImageReaderProcess::Limits& limits)
{
    std::string body;
    wire::Append(body, static_cast<std::uint32_t>(kind));
    wire::Append(body, limits.maxSide);
    wire::Append(body, limits.maxBytes);
    return wire::Frame(frames::kRequest, body);
}

// The image reader's answer: the pixels in the memory it shares, held to the request's bounds whatever the reader
// says it kept to, and handed to the caller while the reader is still held.
class PixelsReply : public reader::Reply {
public:
    PixelsReply(const ImageReaderProcess::Limits& limits, const ImageReaderProcess::Take& take)
        : m_Limits(limits)
        , m_Take(take)
    {
    }

    bool Take(char, const char* body, std::uint64_t, reader::ReaderChild& child) override
    {
        std::uint32_t size[2] = { 0, 0 };
        std::memcpy(size, body, sizeof(size));
        const std::uint64_t bytes = std::uint64_t(size[0]) * size[1] * frames::kPixelBytes;
        if (size[0] == 0 || size[1] == 0 || size[0] > m_Limits.maxSide || size[1] > m_Limits.maxSide
            || bytes > m_Limits.maxBytes) {
            m_Why = "its reply was not understood";
            return false;
        }
        const char* pixels = child.MapReply(bytes);
        if (pixels == nullptr) {
            m_Why = "its reply could not be read";
            return false;
        }
        m_Take(size[0], size[1], reinterpret_cast<const unsigned char*>(pixels));
        return true;
    }

    // Why the answer was not taken.
    const std::string& Why() const { return m_Why; }

private:
    const ImageReaderProcess::Limits& m_Limits;
    const ImageReaderProcess::Take& m_Take;
    std::string m_Why;
};

} // namespace

ImageReaderProcess::Result ImageReaderProcess::Read(
    const std::string& path, const Limits& limits, const Take& take, const Cancel& cancel)
{
    const reader::OpenedFile file(path);
    if (!file.IsOpen()) {
        return Failed(Failure::NoFile, file.Named() + " cannot be read: " + file.Reason());
    }
    // Every message names the file as it was opened: a link, and where it leads.
    const std::string named = file.Named();
    // Only an image of a kind textures are read as reaches a decoder.
    unsigned char head[ImageKind::kHeadBytes];
    ssize_t got = -1;
    do {
        got = ::pread(file.Descriptor(), head, sizeof(head), 0);
    } while (got < 0 && errno == EINTR);
    const ImageKind kind = ImageKind::Of(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (!kind.Readable()) {
        return Failed(Failure::NotAnImage, kind.Refusal(named));
    }
    const Limits chosen = Chosen(limits, file.Descriptor());
    reader::Conversation::Setup setup;
    setup.budget = BudgetOf(chosen);
    setup.request = Request(kind.kind, chosen);
    setup.descriptor = file.Descriptor();
    setup.rules = kAnswers;
    setup.ruleCount = sizeof(kAnswers) / sizeof(kAnswers[0]);
    setup.cancel = cancel;
    PixelsReply reply(chosen, take);
    const reader::Outcome outcome = Client().Converse(setup, reply);
    using End = reader::Outcome::End;
    switch (outcome.end) {
    case End::Answered:
        return {};
    case End::NotTaken:
        return Failed(Failure::ReaderFailed, named + " could not be read: " + reply.Why());
    case End::Refused:
        return Failed(outcome.tag == wire::kTooLarge ? Failure::TooLarge : Failure::NotAnImage,
            named + " was refused by its reader: " + outcome.text);
    case End::Cancelled:
        return Failed(Failure::Cancelled, named + " could not be read: " + outcome.text);
    case End::Failed:
        break;
    }
    return Failed(Failure::ReaderFailed, named + " could not be read: " + outcome.text);
}

void ImageReaderProcess::StartAhead()
{
    Limits limits;
    limits.memoryBytes = kReaderMemory;
    limits.cpuSeconds = kBaseCpuSeconds;
    Client().StartAhead(reader::ReaderView(), BudgetOf(limits));
}

void ImageReaderProcess::EndKeptReader()
{
    Client().EndKept();
}

void ImageReaderProcess::SetReaderProgram(const std::string& path)
{
    Client().SetProgram(path);
}

std::string ImageReaderProcess::ReaderProgram()
{
    return Client().Program();
}

} // namespace velk::platform::image
