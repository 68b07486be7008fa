#pragma once

#include "ovra/engine/Node.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ovra::engine {

// Pixel format codes of images and textures.
enum PixelFormat {
    PF_U8_RGB = 1,
    PF_U8_BGR = 2,
    PF_U8_RGBA = 3,
    PF_U8_BGRA = 4,
    PF_F32_RGB = 5,
    PF_F32_RGBA = 6,
    PF_F32_R = 7,
    PF_U8_R = 11,
    PF_U8_RG = 12,
};

// Bytes per pixel of a format code; 0 for an unknown code.
std::size_t pixel_size(int format);

// A CPU image: tightly packed rows, bottom row first.
struct Image {
    int width = 0, height = 0, depth = 0;
    int format = 0;
    std::vector<unsigned char> pixels;

    // Allocates zeroed pixels; false (and empty) for a size of 0 or below, an
    // unknown format, or a size too large to hold.
    bool create(int w, int h, int d, int pixelFormat);
    bool empty() const { return pixels.empty(); }
};

struct TextureUploadSettings {
    bool mipmaps = true;
    bool gpuCompression = false;
    bool s3tc = false;
    int addressing = 1; // 0 clamp to edge, 1 repeat, 2 mirrored repeat
};

// A 2D texture with an optional CPU image and an optional GPU copy.
class Texture : public Node {
public:
    explicit Texture(std::string path);
    ~Texture() override;

    const std::string& path() const { return m_Path; }
    Image& image() { return m_Image; }
    const Image& image() const { return m_Image; }
    void free_image() { m_Image = Image {}; }

    // Uploads the CPU image; false without one (an earlier GPU copy stays).
    bool upload(const TextureUploadSettings& settings);
    // Uploads `levels` images of `format` made by the caller, one after the other in `pixels`: the first `width` x
    // `height`, each next one half the one before in both sides (rounded down, at least 1). They are the texture's
    // mip-maps as they are; the CPU image is left alone. False for a format it cannot upload.
    bool upload_mipmaps(int width, int height, int format, const unsigned char* pixels, int levels,
        const TextureUploadSettings& settings);
    bool in_gpu() const { return m_Handle != 0; }
    GLuint handle() const { return m_Handle; }
    // Number of uploads so far.
    int upload_count() const { return m_Uploads; }

private:
    std::string m_Path;
    Image m_Image;
    GLuint m_Handle = 0;
    int m_Uploads = 0;
};

} // namespace ovra::engine
