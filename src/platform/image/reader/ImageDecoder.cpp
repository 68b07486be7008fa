/*
 * Turns an opened PNG, JPEG, TGA or BMP file into 8-bit RGBA pixels, rows bottom first, in memory
 * the caller's target supplies. The kind is judged again from the first bytes; a BMP whose info
 * header BmpDecoder knows goes there, and the rest goes through FreeImage by way of the callbacks
 * below. That path loads twice, once for the header and once for the pixels, and holds both
 * results to the bounds before converting and copying. The callbacks share one Source, and
 * FreeImage's last message sits in a global that refusals quote, so decodes must not overlap.
 */
#include "ImageDecoder.h"

#include "BmpDecoder.h"

#include "platform/image/ImageKind.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace velk::platform::image {

namespace {

using Refusal = ImageDecoder::Refusal;

// What FreeImage last said of the file being decoded; its messages carry no handle to say it elsewhere.
std::string gLastMessage;

void Remember(FREE_IMAGE_FORMAT, const char* message)
{
    // Null becomes empty text: a std::string must not be assigned from a null pointer.
    gLastMessage = message != nullptr ? message : "";
}

// The file, read by FreeImage through the descriptor the program gave, from a position of its own.
struct Source {
    // Reads pass `at` to pread, so the descriptor's own offset stays where it was.
    int descriptor;
    long long at;
    long long size;
};

// Counts whole items as fread does, though the position moves by the bytes read: with 10 bytes
// left, a request for 5 items of 4 returns 2 and moves `at` by 10.
unsigned DLL_CALLCONV ReadFrom(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* source = static_cast<Source*>(handle);
    const unsigned long long wanted = static_cast<unsigned long long>(size) * count;
    unsigned long long done = 0;
    while (done < wanted) {
        // A request can exceed what one pread transfers, so it goes in pieces of at most 1 GiB.
        const std::size_t piece = static_cast<std::size_t>(std::min<unsigned long long>(wanted - done, 1u << 30));
        const ssize_t got = ::pread(source->descriptor, static_cast<char*>(buffer) + done, piece, source->at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<unsigned long long>(got);
        source->at += got;
    }
    return size == 0 ? 0 : static_cast<unsigned>(done / size);
}

unsigned DLL_CALLCONV WriteNothing(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV SeekIn(fi_handle handle, long offset, int origin)
{
    auto* source = static_cast<Source*>(handle);
    // An unknown origin also lands on the size here, but the next check refuses it.
    const long long from = origin == SEEK_SET ? 0 : (origin == SEEK_CUR ? source->at : source->size);
    // Written so that neither test overflows. From the end of a 100-byte file, -100 reaches 0 and
    // -101 is refused; a position past the end is accepted, and a read there returns 0 items.
    if ((origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) || offset < -from
        || offset > LLONG_MAX - from) {
        return -1;
    }
    source->at = from + offset;
    return 0;
}

long DLL_CALLCONV TellIn(fi_handle handle)
{
    return static_cast<long>(static_cast<Source*>(handle)->at);
}

// Owns a FIBITMAP for the length of a call.
class Bitmap {
public:
    explicit Bitmap(FIBITMAP* bitmap = nullptr)
        : m_Bitmap(bitmap)
    {
    }
    ~Bitmap()
    {
        // Null is an ordinary value here: a failed load, or a conversion that was not needed.
        if (m_Bitmap != nullptr) {
            FreeImage_Unload(m_Bitmap);
        }
    }
    // A copy would unload the same bitmap twice.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    FIBITMAP* Get() const { return m_Bitmap; }

private:
    FIBITMAP* m_Bitmap;
};

FREE_IMAGE_FORMAT FormatOf(std::uint32_t kind)
{
    switch (kind) {
    case ImageKind::Png:
        return FIF_PNG;
    case ImageKind::Jpeg:
        return FIF_JPEG;
    case ImageKind::Tga:
        return FIF_TARGA;
    case ImageKind::Bmp:
        return FIF_BMP;
    default:
        return FIF_UNKNOWN;
    }
}

FIBITMAP* Load(FREE_IMAGE_FORMAT format, Source& source, int flags)
{
    FreeImageIO io { &ReadFrom, &WriteNothing, &SeekIn, &TellIn };
    // Decode loads twice from one Source, so each load rewinds it and drops the earlier message,
    // which Undecodable would otherwise quote for the wrong failure.
    source.at = 0;
    gLastMessage.clear();
    return FreeImage_LoadFromHandle(format, &io, &source, flags);
}

// Returns false so that a caller can refuse in a single return statement.
bool Refuse(Refusal& refusal, std::string reason, bool tooLarge = false)
{
    refusal.tooLarge = tooLarge;
    refusal.reason = std::move(reason);
    return false;
}

// The reader's words follow the file's name, which the program puts before them.
std::string Undecodable(std::uint32_t kind)
{
    std::string reason = std::string("it could not be read as a ") + ImageKind::Name(kind) + " image";
    return gLastMessage.empty() ? reason : reason + " (" + gLastMessage + ")";
}

// The widest stage an image's pixels pass through, against the bounds, from its header alone.
bool WithinBounds(FIBITMAP* header, const ImageDecoder::Bounds& bounds, Refusal& refusal)
{
    return ImageDecoder::Fits(
        FreeImage_GetWidth(header), FreeImage_GetHeight(header), FreeImage_GetBPP(header), bounds, refusal);
}

} // namespace

bool ImageDecoder::Fits(
    std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel, const Bounds& bounds, Refusal& refusal)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > bounds.maxSide || height > bounds.maxSide) {
        return Refuse(refusal,
            "image too large: " + size + "; the largest side is " + std::to_string(bounds.maxSide) + ": scale it down",
            true);
    }
    // Bits round up to whole bytes, and a pixel counts as at least 4, the size of the RGBA handed
    // back. At 1000 x 1000, 24 bits count as 4,000,000 bytes and 64 bits as 8,000,000.
    const std::uint64_t filePixel = (bitsPerPixel + 7u) / 8u;
    const std::uint64_t bytes = width * height * std::max<std::uint64_t>(filePixel, 4);
    if (bytes > bounds.maxBytes) {
        return Refuse(refusal,
            "image too large: " + size + " need " + std::to_string(bytes) + " bytes; the limit is "
                + std::to_string(bounds.maxBytes) + ": scale it down",
            true);
    }
    return true;
}

void ImageDecoder::Initialise()
{
    FreeImage_Initialise(FALSE);
    // Without this handler gLastMessage stays empty and refusals lose FreeImage's own words.
    FreeImage_SetOutputMessage(&Remember);
}

bool ImageDecoder::Decode(int descriptor, std::uint32_t kind, const Bounds& bounds, Target target, std::uint32_t& width,
    std::uint32_t& height, Refusal& refusal)
{
    // The program told the kind from the file's first bytes; a file that changed since is judged again.
    unsigned char head[ImageKind::kHeadBytes];
    // A failed read counts as zero bytes below, so the negative result never becomes a huge size.
    const ssize_t got = ::pread(descriptor, head, sizeof(head), 0);
    const ImageKind content = ImageKind::Of(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (content.kind != kind || FormatOf(kind) == FIF_UNKNOWN) {
        return Refuse(refusal, content.Readable() ? "it changed while it was read" : content.Refusal("it"));
    }
    // An info header size outside BmpDecoder's list, such as 12, makes Reads false, and the file
    // goes on to FreeImage.
    if (kind == ImageKind::Bmp && BmpDecoder::Reads(head, got > 0 ? static_cast<std::size_t>(got) : 0)) {
        return BmpDecoder::Decode(descriptor, bounds, target, width, height, refusal);
    }
    struct stat info { };
    if (::fstat(descriptor, &info) != 0) {
        return Refuse(refusal, "it could not be read");
    }
    Source source { descriptor, 0, static_cast<long long>(info.st_size) };
    const FREE_IMAGE_FORMAT format = FormatOf(kind);
    {
        // The inner scope unloads the header's bitmap before the full load begins.
        const Bitmap header(Load(format, source, FIF_LOAD_NOPIXELS));
        if (header.Get() == nullptr) {
            return Refuse(refusal, Undecodable(kind));
        }
        if (!WithinBounds(header.Get(), bounds, refusal)) {
            return false;
        }
    }
    const Bitmap loaded(Load(format, source, 0));
    if (loaded.Get() == nullptr || !FreeImage_HasPixels(loaded.Get())) {
        return Refuse(refusal, Undecodable(kind));
    }
    // What the file's data decoded to, held to the bounds again: its header was read twice.
    if (!WithinBounds(loaded.Get(), bounds, refusal)) {
        return false;
    }
    // Null, whether no conversion was needed or none came back, makes the next step work from
    // `loaded` itself.
    const Bitmap standard(
        FreeImage_GetImageType(loaded.Get()) == FIT_BITMAP ? nullptr : FreeImage_ConvertToStandardType(loaded.Get()));
    const Bitmap converted(FreeImage_ConvertTo32Bits(standard.Get() != nullptr ? standard.Get() : loaded.Get()));
    if (converted.Get() == nullptr) {
        return Refuse(refusal, Undecodable(kind));
    }
    // Both are set before the target is asked for memory, so after a refusal they may hold a size
    // without pixels.
    width = FreeImage_GetWidth(converted.Get());
    height = FreeImage_GetHeight(converted.Get());
    // Widened first: 40000 x 40000 x 4 is 6,400,000,000, more than 32 bits hold.
    const std::uint64_t size = std::uint64_t(width) * height * 4;
    char* out = width > 0 && height > 0 ? target(size) : nullptr;
    if (out == nullptr) {
        return Refuse(refusal, "it could not be handed back: the program's memory for it is too small");
    }
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(converted.Get(), static_cast<int>(y));
        unsigned char* pixel = reinterpret_cast<unsigned char*>(out) + std::uint64_t(y) * width * 4;
        for (unsigned x = 0; x < width; ++x, row += 4, pixel += 4) {
            pixel[0] = row[FI_RGBA_RED];
            pixel[1] = row[FI_RGBA_GREEN];
            pixel[2] = row[FI_RGBA_BLUE];
            pixel[3] = row[FI_RGBA_ALPHA];
        }
    }
    return true;
}

} // namespace velk::platform::image
