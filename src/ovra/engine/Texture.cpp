/*
 * Holds pixels in CPU memory and copies them into OpenGL 2D textures. Image::create() makes the
 * zeroed buffer, and a Texture then sends either its own image or a mip-map chain supplied by the
 * caller. Both paths translate the format code with gl_format() and run inside upload_into(),
 * which creates the handle once, reuses it for later uploads and restores the caller's binding and
 * unpack alignment. Uploads need a current GL context.
 */
#include "ovra/engine/Texture.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ovra::engine {

namespace {

struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

// The internal formats are all sized ones, as glTexStorage2D requires. BGR codes differ from RGB
// only in the transfer format, so GL reorders the channels while copying. A code added here needs
// its size in pixel_size() too, since upload_mipmaps() steps through the data with it.
bool gl_format(int code, GlFormat& out)
{
    switch (code) {
    case PF_U8_RGB:
        out = { GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE };
        return true;
    case PF_U8_BGR:
        out = { GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE };
        return true;
    case PF_U8_RGBA:
        out = { GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE };
        return true;
    case PF_U8_BGRA:
        out = { GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE };
        return true;
    case PF_F32_RGB:
        out = { GL_RGB32F, GL_RGB, GL_FLOAT };
        return true;
    case PF_F32_RGBA:
        out = { GL_RGBA32F, GL_RGBA, GL_FLOAT };
        return true;
    case PF_F32_R:
        out = { GL_R32F, GL_RED, GL_FLOAT };
        return true;
    case PF_U8_R:
        out = { GL_R8, GL_RED, GL_UNSIGNED_BYTE };
        return true;
    case PF_U8_RG:
        out = { GL_RG8, GL_RG, GL_UNSIGNED_BYTE };
        return true;
    default:
        return false;
    }
}

// Any code other than 0 or 2 repeats.
GLint wrap_mode(int addressing)
{
    return addressing == 0 ? GL_CLAMP_TO_EDGE : addressing == 2 ? GL_MIRRORED_REPEAT : GL_REPEAT;
}

// Binds the texture `handle` (made on first use), runs `upload` with rows packed byte to byte, sets the addressing
// and the filters (mip-mapped when `upload` says it made mip-maps), and binds back what was bound before.
template <typename Upload> void upload_into(GLuint& handle, const TextureUploadSettings& settings, Upload upload)
{
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (!handle)
        glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    GLint unpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    // GL's default alignment of 4 would misread packed rows: a row of 3 RGB pixels has 9 bytes,
    // but GL would step 12 to the next one.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool mipmapped = upload();
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_mode(settings.addressing));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_mode(settings.addressing));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A new GL texture starts with a mip-mapped minifying filter, which makes it incomplete while
    // it has only one level, so the plain filter has to be set explicitly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

} // namespace

std::size_t pixel_size(int format)
{
    switch (format) {
    case PF_U8_RGB:
    case PF_U8_BGR:
        return 3;
    case PF_U8_RGBA:
    case PF_U8_BGRA:
    case PF_F32_R:
        return 4;
    case PF_F32_RGB:
        return 12;
    case PF_F32_RGBA:
        return 16;
    case PF_U8_R:
        return 1;
    case PF_U8_RG:
        return 2;
    default:
        return 0;
    }
}

// The old contents are dropped before the checks, and the size and format are set only once the
// pixels exist, so a failed call leaves an empty image with zero dimensions.
bool Image::create(int w, int h, int d, int pixelFormat)
{
    *this = Image {};
    const std::size_t bytesPerPixel = pixel_size(pixelFormat);
    if (w <= 0 || h <= 0 || d <= 0 || bytesPerPixel == 0)
        return false;
    // Images beyond 1 GiB are refused rather than attempted.
    const unsigned long long bytes = static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h)
        * static_cast<unsigned long long>(d) * bytesPerPixel;
    // The limit itself is allowed: 16384 x 16384 x 1 at 4 bytes per pixel is exactly 1 GiB and
    // passes.
    if (bytes > (1ull << 30))
        return false;
    // A failed allocation is reported as false instead of letting the exception reach the caller.
    try {
        pixels.assign(static_cast<std::size_t>(bytes), 0);
    } catch (...) {
        pixels.clear();
        return false;
    }
    width = w;
    height = h;
    depth = d;
    format = pixelFormat;
    return true;
}

Texture::Texture(std::string path)
    : m_Path(std::move(path))
{
}

// Once something has been uploaded, destruction needs a GL context that owns the handle; a texture
// that was never uploaded makes no GL call.
Texture::~Texture()
{
    if (m_Handle)
        glDeleteTextures(1, &m_Handle);
}

bool Texture::upload(const TextureUploadSettings& settings)
{
    GlFormat f {};
    if (m_Image.empty() || !gl_format(m_Image.format, f))
        return false;
    upload_into(m_Handle, settings, [&] {
        glTexImage2D(
            GL_TEXTURE_2D, 0, f.internal, m_Image.width, m_Image.height, 0, f.format, f.type, m_Image.pixels.data());
        if (settings.mipmaps)
            glGenerateMipmap(GL_TEXTURE_2D);
        return settings.mipmaps;
    });
    ++m_Uploads;
    return true;
}

bool Texture::upload_mipmaps(
    int width, int height, int format, const unsigned char* pixels, int levels, const TextureUploadSettings& settings)
{
    GlFormat f {};
    if (!pixels || width <= 0 || height <= 0 || levels <= 0 || !gl_format(format, f))
        return false;
    upload_into(m_Handle, settings, [&] {
        // Storage of the whole chain at once where the driver has it: levels given one by one are copied once more
        // into one such storage at the first draw.
        const bool storage = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
        if (storage)
            glTexStorage2D(GL_TEXTURE_2D, levels, static_cast<GLenum>(f.internal), width, height);
        const unsigned char* level = pixels;
        // Each side halves on its own and stops at 1. A 5 x 3 RGBA8 image goes to 2 x 1 and then 1
        // x 1, so the levels start at bytes 0, 60 and 68 and the caller must supply 72 bytes.
        for (int l = 0, w = width, h = height; l < levels; ++l, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
            if (storage)
                glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, w, h, f.format, f.type, level);
            else
                glTexImage2D(GL_TEXTURE_2D, l, f.internal, w, h, 0, f.format, f.type, level);
            level += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * pixel_size(format);
        }
        // Sampling stops at the last level supplied. Without this, a chain of separately given
        // levels that ends before 1 x 1 would be incomplete under the mip-mapped filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        return levels > 1;
    });
    ++m_Uploads;
    return true;
}

} // namespace ovra::engine
