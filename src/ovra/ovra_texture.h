#pragma once

// Textures and image files. Pixel format names: "PF_U8_RGB", "PF_U8_BGR",
// "PF_U8_RGBA", "PF_U8_BGRA", "PF_U8_R", "PF_F32_RGB", "PF_F32_RGBA",
// "PF_F32_R", compared whole and case-sensitively. Image files are read and
// written by the image-codec plug-in ("FreeImage", see load_plugin); the file
// type follows the path's extension when writing. Pixel buffers are tightly
// packed with the bottom row first, as OpenGL reads and uploads them.

#include "ovra/ovra_export.h"

namespace ovra {

// "FreeImage" reads through the image-codec plug-in (the default). No other
// codec is built into this engine: with any other name every load fails.
OVRA_API void texture_set_current_loader(const char* name);
// Loading: "PF_U8_RGBA" 3, "PF_U8_R" 11, the F32 names 5 to 7, anything else RGB.
// Loads, uploads (mip-maps, repeat addressing) and frees the CPU image; 0 when
// the file cannot be read. Files are measured from their header before their
// pixels are decoded: 0, with a line in the log, for an image wider or higher
// than GL's largest texture (16384 before a renderer has started), for one whose
// pixels would take more than 256 MiB, and for a file type that cannot be
// measured so (GIF, DDS, JPEG 2000, ...).
OVRA_API int texture_create_from_file(const char* path, const char* pixel_format);
// As texture_create_from_file without the upload; the CPU image stays.
OVRA_API int texture_load_from_file(const char* path, const char* pixel_format);
// As texture_create_from_file, from pixels decoded elsewhere (an image decoded outside the program): width x height
// pixels of the format, bottom row first, `size` bytes, copied; `name` is the texture's path. 0 when the size does
// not match, or the image is past the limits a file is held to.
OVRA_API int texture_create_from_pixels(const char* name, int width, int height, const char* pixel_format,
    const unsigned char* pixels, unsigned long long size);
// As texture_create_from_pixels, with the texture's mip-maps made by the caller: `levels` images one after the other
// in `pixels`, the first width x height, each next one half the one before in both sides (rounded down, at least 1),
// `size` bytes in all. They are uploaded as they are, with no mip-map made by the engine and no CPU copy kept, so
// that the upload costs little more than the copy to the GPU. Without a started renderer (no GL context) only the
// first is kept, as texture_create_from_pixels keeps it. 0 when the sizes do not match, or the image is past the
// limits a file is held to.
OVRA_API int texture_create_from_mipmaps(const char* name, int width, int height, const char* pixel_format,
    const unsigned char* pixels, unsigned long long size, int levels);
// The limits an image is held to before its pixels are decoded: the largest side (GL's largest texture, 16384
// before a renderer has started) and the most bytes its pixels may take at any stage (256 MiB).
OVRA_API void texture_get_image_limits(int* max_side, unsigned long long* max_bytes);
OVRA_API bool texture_upload_to_gpu(int id, bool free_cpu_copy);
// Uploads first when the texture has no GPU copy yet.
OVRA_API bool texture_bind(int id, unsigned long long unit);
OVRA_API bool texture_kill(int id);
OVRA_API bool texture_killall();
OVRA_API int texture_gl_get_active_tex(unsigned long long unit);
// Handle 0 unbinds.
OVRA_API void texture_gl_bind_tex2d(int handle, unsigned long long unit);
// Saving: "PF_U8_RGB" 1, "PF_U8_BGR" 2, "PF_U8_RGBA" 3, "PF_U8_BGRA" 4,
// "PF_U8_R" 11, anything else BGR. size must equal width × height × the bytes
// of a pixel. False without the codec, for null pixels or path, a wrong size,
// or when the file cannot be written; nothing is written then.
OVRA_API bool texture_save_image_to_file(
    unsigned char* pixels, unsigned long long size, int width, int height, const char* pixel_format, const char* path);

} // namespace ovra
