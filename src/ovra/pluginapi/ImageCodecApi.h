#pragma once

// Function table of an image-codec plug-in (plug-in name "FreeImage"), handed
// out as OvraPluginInfo::api. Plain C: the plug-in needs nothing of the engine.
//
// Images cross this table tightly packed, rows bottom first (the row order of
// OpenGL's pixel transfers), in one of the engine's pixel formats:
//   1 U8 RGB, 2 U8 BGR, 3 U8 RGBA, 4 U8 BGRA, 5 F32 RGB, 6 F32 RGBA, 7 F32 R,
//   11 U8 R, 12 U8 RG.

#ifdef __cplusplus
extern "C" {
#endif

#define OVRA_IMAGE_CODEC_API_VERSION 2

// Bounds on the images that load decodes: the largest width or height, and the
// most bytes the pixels may take at any stage (as stored in the file, converted
// or handed out).
typedef struct OvraImageLimits {
    int max_side;
    unsigned long long max_bytes;
} OvraImageLimits;

typedef struct OvraImage {
    int width;
    int height;
    int format; // pixel format code
    unsigned long long size; // bytes at pixels: width * height * pixel size
    unsigned char* pixels;
} OvraImage;

typedef struct OvraImageCodecApi {
    unsigned version; // OVRA_IMAGE_CODEC_API_VERSION
    // Reads an image file and converts it to the format. The size comes from the
    // file's header first: an image beyond the limits, or of a file type whose
    // size cannot be known before its pixels are decoded, is refused (with a line
    // in the log) before any pixel is decoded. On success fills image (its pixels
    // belong to the plug-in until free_image) and returns nonzero; on any failure
    // (missing, unreadable, corrupt or too large file, unknown format, null
    // limits) returns 0 and leaves image empty.
    int (*load)(const char* path, int format, const OvraImageLimits* limits, OvraImage* image);
    void (*free_image)(OvraImage* image);
    // Writes the image to a file whose type follows the path's extension,
    // converting the pixels to what that file type can hold. flag is reserved.
    // Nonzero when the file was written.
    int (*save)(const char* path, const OvraImage* image, int flag);
} OvraImageCodecApi;

#ifdef __cplusplus
}
#endif
