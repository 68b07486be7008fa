// The engine's image codec: reads and writes image files through FreeImage.
#include "ovra/pluginapi/ImageCodecApi.h"
#include "ovra/pluginapi/PluginAbi.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Serves image loading and saving to the host through a C function table, with FreeImage doing the
// file work. A load goes from file type to header check, decoding, conversion to a bitmap near the
// wanted format, and copy_out into a tightly packed buffer; a save goes the other way, from
// make_bitmap to FreeImage_Save. The host calls start first, which keeps the host table here for
// log_line and sets up FreeImage, and stop last, which undoes both. Failures come back as 0, often
// with a line in the log.
const OvraPluginHost* gHost = nullptr;

// These numbers are the pixel format codes that cross the plug-in table, so they must stay equal
// to the list in ImageCodecApi.h.
enum Format {
    U8_RGB = 1,
    U8_BGR = 2,
    U8_RGBA = 3,
    U8_BGRA = 4,
    F32_RGB = 5,
    F32_RGBA = 6,
    F32_R = 7,
    U8_R = 11,
    U8_RG = 12
};

// Bytes per pixel in the packed buffers. The 0 for an unknown code is what load, save and
// make_bitmap test to refuse a format.
int pixel_size(int format)
{
    switch (format) {
    case U8_RGB:
    case U8_BGR:
        return 3;
    case U8_RGBA:
    case U8_BGRA:
        return 4;
    case F32_RGB:
        return 12;
    case F32_RGBA:
        return 16;
    case F32_R:
        return 4;
    case U8_R:
        return 1;
    case U8_RG:
        return 2;
    default:
        return 0;
    }
}

void log_line(int level, const std::string& text)
{
    if (gHost && gHost->log)
        gHost->log(level, text.c_str());
}

void on_freeimage_message(FREE_IMAGE_FORMAT, const char* message)
{
    log_line(2, std::string("FreeImage: ") + (message ? message : ""));
}

// Owns a FIBITMAP for the length of a call.
struct Bitmap {
    FIBITMAP* dib = nullptr;
    explicit Bitmap(FIBITMAP* d = nullptr)
        : dib(d)
    {
    }
    ~Bitmap()
    {
        if (dib)
            FreeImage_Unload(dib);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    // Takes ownership of d and unloads the previous bitmap. The argument is evaluated first, so
    // save can pass a conversion of the very bitmap held here.
    void reset(FIBITMAP* d)
    {
        if (dib && dib != d)
            FreeImage_Unload(dib);
        dib = d;
    }
};

// The bitmap converted for a target format: 24 or 32 bits, 8-bit grey, or float.
FIBITMAP* convert_for(FIBITMAP* dib, int format)
{
    const bool isFloat = format == F32_RGB || format == F32_RGBA || format == F32_R;
    if (isFloat) {
        if (format == F32_RGB)
            return FreeImage_ConvertToRGBF(dib);
        if (format == F32_RGBA)
            return FreeImage_ConvertToRGBAF(dib);
        return FreeImage_ConvertToFloat(dib);
    }
    Bitmap standard;
    // The 8-bit conversions below want a standard bitmap, so other types, such as 16-bit grey or
    // float, are first scaled linearly to 8 bits; standard keeps that copy alive until the return.
    if (FreeImage_GetImageType(dib) != FIT_BITMAP) {
        standard.reset(FreeImage_ConvertToStandardType(dib, TRUE));
        if (!standard.dib)
            return nullptr;
        dib = standard.dib;
    }
    switch (format) {
    case U8_R:
        return FreeImage_ConvertToGreyscale(dib);
    case U8_RGB:
    case U8_BGR:
        return FreeImage_ConvertTo24Bits(dib);
    default:
        return FreeImage_ConvertTo32Bits(dib);
    }
}

// Expects a bitmap from convert_for and room for width * height * pixel_size(format) bytes. Rows
// keep their order, as FreeImage also counts scan lines from the bottom.
void copy_out(FIBITMAP* dib, int format, unsigned char* out)
{
    const unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
    const unsigned bytesPerPixel = FreeImage_GetBPP(dib) / 8;
    const std::size_t outPixel = static_cast<std::size_t>(pixel_size(format));
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* row = FreeImage_GetScanLine(dib, static_cast<int>(y));
        // FreeImage pads its rows to 4 bytes while the output is packed, so rows are addressed one
        // by one: an RGB image 5 wide takes 16 bytes a row in the bitmap but 15 here, and row 2
        // starts at byte 30.
        unsigned char* dst = out + static_cast<std::size_t>(y) * width * outPixel;
        if (format == F32_RGB || format == F32_RGBA || format == F32_R || format == U8_R) {
            std::memcpy(dst, row, width * outPixel);
            continue;
        }
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* s = row + x * bytesPerPixel;
            const unsigned char r = s[FI_RGBA_RED], g = s[FI_RGBA_GREEN], b = s[FI_RGBA_BLUE];
            const unsigned char a = bytesPerPixel == 4 ? s[FI_RGBA_ALPHA] : 255;
            unsigned char* d = dst + x * outPixel;
            switch (format) {
            case U8_RGB:
                d[0] = r, d[1] = g, d[2] = b;
                break;
            case U8_BGR:
                d[0] = b, d[1] = g, d[2] = r;
                break;
            case U8_RGBA:
                d[0] = r, d[1] = g, d[2] = b, d[3] = a;
                break;
            case U8_BGRA:
                d[0] = b, d[1] = g, d[2] = r, d[3] = a;
                break;
            case U8_RG:
                d[0] = r, d[1] = g;
                break;
            default:
                break;
            }
        }
    }
}

// A few header bytes can announce an image of gigabytes: its size is checked
// before FreeImage allocates for its pixels. False (logged) when the file's
// image is beyond the limits or its size cannot be read alone.
bool within_limits(FREE_IMAGE_FORMAT fif, const char* path, int format, const OvraImageLimits& limits)
{
    if (!FreeImage_FIFSupportsNoPixels(fif)) {
        log_line(2,
            std::string("image not loaded: the size of ") + path + " (" + FreeImage_GetFormatFromFIF(fif)
                + " file) cannot be read before its pixels are decoded; save it as PNG or JPEG");
        return false;
    }
    Bitmap header(FreeImage_Load(fif, path, FIF_LOAD_NOPIXELS));
    if (!header.dib) {
        log_line(2, std::string("unable to read the image file ") + path);
        return false;
    }
    const unsigned width = FreeImage_GetWidth(header.dib), height = FreeImage_GetHeight(header.dib);
    // A negative max_side becomes 0, which refuses any image with a nonzero side, instead of
    // turning into a huge unsigned limit.
    const unsigned long long side = static_cast<unsigned long long>(limits.max_side > 0 ? limits.max_side : 0);
    if (width > side || height > side) {
        log_line(2,
            "image too large: " + std::string(path) + " is " + std::to_string(width) + " x " + std::to_string(height)
                + " pixels; the largest side is " + std::to_string(side) + ": scale it down");
        return false;
    }
    // The widest stage: the file's own pixels, the 24- or 32-bit or float copy
    // made for the format, or the pixels handed out.
    const unsigned long long filePixel = (FreeImage_GetBPP(header.dib) + 7u) / 8u;
    // At least 4 bytes are counted, since even 1-bit pixels may pass through a 32-bit copy. A
    // 1-bit file loaded as U8_RGB gives max(1, 4, 3) = 4, so 8192 x 8192 needs 268435456 bytes,
    // exactly 256 MiB, and still passes a limit of that size.
    const unsigned long long perPixel
        = std::max({ filePixel, 4ull, static_cast<unsigned long long>(pixel_size(format)) });
    // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0 and slip under the
    // limit.
    const unsigned long long bytes = static_cast<unsigned long long>(width) * height * perPixel;
    if (bytes > limits.max_bytes) {
        log_line(2,
            "image too large: " + std::string(path) + " (" + std::to_string(width) + " x " + std::to_string(height)
                + " pixels) needs " + std::to_string(bytes) + " bytes; the limit is " + std::to_string(limits.max_bytes)
                + ": scale it down");
        return false;
    }
    return true;
}

int load(const char* path, int format, const OvraImageLimits* limits, OvraImage* image)
{
    if (!image)
        return 0;
    // Cleared before the other checks, so that a failure further down leaves the image empty.
    std::memset(image, 0, sizeof *image);
    if (!path || !limits || pixel_size(format) == 0)
        return 0;
    // The file's content decides the type; the extension is asked only when the content is not
    // recognised, as some types carry no signature.
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path, 0);
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(path);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) {
        log_line(2, std::string("not a readable image file: ") + path);
        return 0;
    }
    // Must come before the full FreeImage_Load, which allocates memory for the pixels.
    if (!within_limits(fif, path, format, *limits))
        return 0;
    Bitmap loaded(FreeImage_Load(fif, path, 0));
    if (!loaded.dib || !FreeImage_HasPixels(loaded.dib)) {
        log_line(2, std::string("unable to read the image file ") + path);
        return 0;
    }
    Bitmap converted(convert_for(loaded.dib, format));
    if (!converted.dib)
        return 0;
    const unsigned width = FreeImage_GetWidth(converted.dib), height = FreeImage_GetHeight(converted.dib);
    if (width == 0 || height == 0)
        return 0;
    const std::size_t size = static_cast<std::size_t>(width) * height * static_cast<std::size_t>(pixel_size(format));
    // Pairs with the free in free_image; the host must hand the buffer back there and not release
    // it itself.
    auto* pixels = static_cast<unsigned char*>(std::malloc(size));
    if (!pixels)
        return 0;
    copy_out(converted.dib, format, pixels);
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->format = format;
    image->size = size;
    image->pixels = pixels;
    return 1;
}

// Clearing the struct makes a second call harmless, as free accepts null.
void free_image(OvraImage* image)
{
    if (!image)
        return;
    std::free(image->pixels);
    std::memset(image, 0, sizeof *image);
}

// A standard bitmap holding the image's pixels; null for float formats.
FIBITMAP* make_bitmap(const OvraImage& image)
{
    const int format = image.format;
    const int bpp = format == U8_R ? 8 : (format == U8_RGBA || format == U8_BGRA) ? 32 : 24;
    if (format == F32_RGB || format == F32_RGBA || format == F32_R || pixel_size(format) == 0)
        return nullptr;
    FIBITMAP* dib = FreeImage_Allocate(image.width, image.height, bpp);
    if (!dib)
        return nullptr;
    // The two strides differ for U8_RG, which is stored as 24 bits with blue 0: pixel 4 is read at
    // byte 8 of its row and written at byte 12.
    const std::size_t inPixel = static_cast<std::size_t>(pixel_size(format));
    const unsigned outPixel = static_cast<unsigned>(bpp / 8);
    for (int y = 0; y < image.height; ++y) {
        unsigned char* row = FreeImage_GetScanLine(dib, y);
        const unsigned char* src
            = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * inPixel;
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* s = src + static_cast<std::size_t>(x) * inPixel;
            unsigned char* d = row + static_cast<std::size_t>(x) * outPixel;
            switch (format) {
            case U8_R:
                d[0] = s[0];
                break;
            case U8_RG:
                d[FI_RGBA_RED] = s[0], d[FI_RGBA_GREEN] = s[1], d[FI_RGBA_BLUE] = 0;
                break;
            case U8_RGB:
            case U8_RGBA:
                d[FI_RGBA_RED] = s[0], d[FI_RGBA_GREEN] = s[1], d[FI_RGBA_BLUE] = s[2];
                if (format == U8_RGBA)
                    d[FI_RGBA_ALPHA] = s[3];
                break;
            default: // BGR, BGRA
                d[FI_RGBA_BLUE] = s[0], d[FI_RGBA_GREEN] = s[1], d[FI_RGBA_RED] = s[2];
                if (format == U8_BGRA)
                    d[FI_RGBA_ALPHA] = s[3];
                break;
            }
        }
    }
    return dib;
}

int save(const char* path, const OvraImage* image, int)
{
    if (!path || !image || !image->pixels || image->width <= 0 || image->height <= 0)
        return 0;
    // The size must match exactly, since make_bitmap reads as many pixels as width and height
    // announce. A 4 x 3 U8_RGBA image needs 48 bytes; an unknown format gives 0 and is refused.
    const std::size_t expected = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height)
        * static_cast<std::size_t>(pixel_size(image->format));
    if (expected == 0 || image->size != expected)
        return 0;
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(fif)) {
        log_line(2, std::string("no image file type to write for ") + path);
        return 0;
    }
    // Null for the float formats, which pass the size check above but cannot be saved.
    Bitmap dib(make_bitmap(*image));
    if (!dib.dib)
        return 0;
    // File types that cannot hold the pixels as they are (alpha in a JPEG, grey
    // in some) get 24-bit colour.
    if (!FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(FreeImage_GetBPP(dib.dib)))) {
        dib.reset(FreeImage_ConvertTo24Bits(dib.dib));
        if (!dib.dib || !FreeImage_FIFSupportsExportBPP(fif, 24))
            return 0;
    }
    // For JPEG the flags carry the quality, out of 100; 0 keeps FreeImage's defaults for the other
    // types.
    const int flags = fif == FIF_JPEG ? 95 : 0;
    return FreeImage_Save(fif, dib.dib, path, flags) ? 1 : 0;
}

// The host table is stored first, so that messages FreeImage raises later can be logged. Only the
// pointer is kept, so the table must live until stop.
int start(const OvraPluginHost* host, int)
{
    gHost = host;
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(&on_freeimage_message);
    return 1;
}

void stop()
{
    // The callback is detached first, so that FreeImage keeps no pointer into a plug-in that is
    // about to be unloaded.
    FreeImage_SetOutputMessage(nullptr);
    FreeImage_DeInitialise();
    gHost = nullptr;
}

const OvraImageCodecApi kApi = { OVRA_IMAGE_CODEC_API_VERSION, &load, &free_image, &save };
const OvraPluginInfo kInfo = { OVRA_PLUGIN_ABI_VERSION, "FreeImage", &start, &stop, &kApi };

} // namespace

// The host looks this name up, so it must match OVRA_PLUGIN_ENTRY and keep C linkage. The struct
// returned is static and stays valid while the plug-in is loaded.
extern "C" __attribute__((visibility("default"))) const OvraPluginInfo* ovra_plugin_info(void)
{
    return &kInfo;
}
