#include "ovra/ovra_texture.h"

#include "ovra/Library.h"
#include "ovra/engine/Log.h"
#include "ovra/engine/Texture.h"
#include "ovra/pluginapi/ImageCodecApi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace ovra {

namespace {

using engine::Texture;

struct FormatName {
    const char* name;
    int code;
};

const FormatName kLoadFormats[] = { { "PF_U8_RGB", engine::PF_U8_RGB }, { "PF_U8_RGBA", engine::PF_U8_RGBA },
    { "PF_U8_R", engine::PF_U8_R }, { "PF_F32_RGB", engine::PF_F32_RGB }, { "PF_F32_RGBA", engine::PF_F32_RGBA },
    { "PF_F32_R", engine::PF_F32_R } };
const FormatName kSaveFormats[] = { { "PF_U8_RGB", engine::PF_U8_RGB }, { "PF_U8_BGR", engine::PF_U8_BGR },
    { "PF_U8_RGBA", engine::PF_U8_RGBA }, { "PF_U8_BGRA", engine::PF_U8_BGRA }, { "PF_U8_R", engine::PF_U8_R } };

template <std::size_t N> int format_code(const FormatName (&table)[N], const char* name, int fallback)
{
    if (name)
        for (const FormatName& f : table)
            if (std::strcmp(name, f.name) == 0)
                return f.code;
    return fallback;
}

std::string& current_loader()
{
    static std::string name = "FreeImage";
    return name;
}

// The codec table of the held image-codec plug-in when the current loader is
// that plug-in; null otherwise.
const OvraImageCodecApi* codec()
{
    const engine::Plugin* plugin = library().imageCodec;
    if (!plugin)
        return nullptr;
    const auto* api = plugin->api<OvraImageCodecApi>();
    if (!api || api->version != OVRA_IMAGE_CODEC_API_VERSION || !api->load || !api->free_image || !api->save)
        return nullptr;
    return api;
}

const OvraImageCodecApi* loader()
{
    return current_loader() == "FreeImage" ? codec() : nullptr;
}

const engine::TextureUploadSettings kUpload {};

// Images beyond these are refused before their pixels are decoded: a side that GL
// cannot hold in a texture, or pixels far past what any texture of the renderer
// needs (8192 x 8192 RGBA fits).
constexpr int kFallbackMaxTextureSide = 16384; // while no renderer is started on a context
constexpr unsigned long long kMaxImageBytes = 256ull << 20;

OvraImageLimits image_limits()
{
    OvraImageLimits limits { kFallbackMaxTextureSide, kMaxImageBytes };
    int values[4] = { 0, 0, 0, 0 };
    const engine::Renderer* renderer = library().started_renderer();
    if (renderer && renderer->capability("GL_MAX_TEXTURE_SIZE", values) && values[0] > 0)
        limits.max_side = values[0];
    return limits;
}

Texture* find_texture(int id)
{
    return static_cast<Texture*>(library().textures.find(id));
}

// Reads the file into a new texture with its CPU image; null when it cannot.
std::unique_ptr<Texture> load_2d(const char* path, const char* pixel_format)
{
    const OvraImageCodecApi* api = loader();
    if (!path || !api)
        return nullptr;
    const int format = format_code(kLoadFormats, pixel_format, engine::PF_U8_RGB);
    OvraImage loaded {};
    const OvraImageLimits limits = image_limits();
    if (!api->load(path, format, &limits, &loaded))
        return nullptr;
    auto texture = std::make_unique<Texture>(path);
    engine::Image& image = texture->image();
    const bool ok = loaded.pixels && image.create(loaded.width, loaded.height, 1, loaded.format)
        && image.pixels.size() == loaded.size;
    if (ok)
        std::memcpy(image.pixels.data(), loaded.pixels, image.pixels.size());
    api->free_image(&loaded);
    return ok ? std::move(texture) : nullptr;
}

// A texture of pixels decoded elsewhere, held to the same limits as a file's; null when they are past them or do not
// match their size.
std::unique_ptr<Texture> from_pixels(
    const char* name, int width, int height, int format, const unsigned char* pixels, unsigned long long size)
{
    const OvraImageLimits limits = image_limits();
    if (!name || !pixels || width <= 0 || height <= 0 || width > limits.max_side || height > limits.max_side
        || size > limits.max_bytes)
        return nullptr;
    auto texture = std::make_unique<Texture>(name);
    engine::Image& image = texture->image();
    if (!image.create(width, height, 1, format) || image.pixels.size() != size)
        return nullptr;
    std::memcpy(image.pixels.data(), pixels, image.pixels.size());
    return texture;
}

// The texture is made and uploaded while the lock is shared, so that casts go on meanwhile; only the append holds it
// alone.
template <typename Make> int create_uploaded(const Make& make)
{
    std::unique_ptr<Texture> texture;
    {
        const auto access = read_access();
        texture = make();
        if (!texture)
            return 0;
        // Without a started renderer there is no GL context: the texture keeps its
        // CPU image and uploads at its first bind.
        if (library().started_renderer() && texture->upload(kUpload))
            texture->free_image();
    }
    const auto access = write_access();
    return library().textures.append(std::move(texture))->id();
}

bool write_image(const engine::Image& image, const char* path, bool flag)
{
    const OvraImageCodecApi* api = codec();
    if (!api)
        return false;
    OvraImage out {};
    out.width = image.width;
    out.height = image.height;
    out.format = image.format;
    out.size = image.pixels.size();
    out.pixels = const_cast<unsigned char*>(image.pixels.data());
    return api->save(path, &out, flag ? 1 : 0) != 0;
}

// Writes the current viewport of the bound framebuffer.
bool write_framebuffer(const char* path, bool flag)
{
    if (!path || !library().started_renderer() || !codec())
        return false;
    GLint viewport[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Kept between calls: a playblast writes a picture per frame, and a fresh buffer of a few megabytes each time
    // costs more in zeroing and first-touch page faults than the read-back itself. The read-back overwrites every
    // byte, so a buffer of the same size needs no clearing.
    thread_local engine::Image image;
    if ((image.width != viewport[2] || image.height != viewport[3] || image.format != engine::PF_U8_RGB
            || image.empty())
        && !image.create(viewport[2], viewport[3], 1, engine::PF_U8_RGB))
        return false;
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return write_image(image, path, flag);
}

// The screenshot service of the core goes through this family's codec.
void install_screenshot_writer()
{
    library().screenshotWriter = &write_framebuffer;
}

const struct ScreenshotWriterInstaller {
    ScreenshotWriterInstaller() { install_screenshot_writer(); }
} gScreenshotWriterInstaller;

} // namespace

void texture_set_current_loader(const char* name)
{
    const auto access = write_access();
    install_screenshot_writer();
    current_loader() = name ? name : "";
    if (current_loader() != "FreeImage")
        engine::LogMgr::get().tracef(
            engine::Log::Warning, "the image codec \"%s\" is not part of this engine.", current_loader().c_str());
}

int texture_create_from_file(const char* path, const char* pixel_format)
{
    return create_uploaded([&] { return load_2d(path, pixel_format); });
}

int texture_create_from_pixels(const char* name, int width, int height, const char* pixel_format,
    const unsigned char* pixels, unsigned long long size)
{
    const int format = format_code(kLoadFormats, pixel_format, engine::PF_U8_RGB);
    return create_uploaded([&] { return from_pixels(name, width, height, format, pixels, size); });
}

int texture_create_from_mipmaps(const char* name, int width, int height, const char* pixel_format,
    const unsigned char* pixels, unsigned long long size, int levels)
{
    const int format = format_code(kLoadFormats, pixel_format, engine::PF_U8_RGB);
    if (!name || !pixels || width <= 0 || height <= 0 || levels <= 0)
        return 0;
    unsigned long long expected = 0;
    unsigned long long first = 0;
    for (int l = 0, w = width, h = height; l < levels; ++l, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        const unsigned long long bytes
            = static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) * engine::pixel_size(format);
        first = l == 0 ? bytes : first;
        expected += bytes;
    }
    if (size != expected)
        return 0;
    auto texture = std::make_unique<Texture>(name);
    {
        const auto access = read_access();
        const OvraImageLimits limits = image_limits();
        if (width > limits.max_side || height > limits.max_side || first > limits.max_bytes)
            return 0;
        if (!library().started_renderer())
            texture.reset();
        else if (!texture->upload_mipmaps(width, height, format, pixels, levels, kUpload))
            return 0;
    }
    if (!texture)
        return texture_create_from_pixels(name, width, height, pixel_format, pixels, first);
    const auto access = write_access();
    return library().textures.append(std::move(texture))->id();
}

void texture_get_image_limits(int* max_side, unsigned long long* max_bytes)
{
    const auto access = read_access();
    const OvraImageLimits limits = image_limits();
    if (max_side)
        *max_side = limits.max_side;
    if (max_bytes)
        *max_bytes = limits.max_bytes;
}

int texture_load_from_file(const char* path, const char* pixel_format)
{
    std::unique_ptr<Texture> texture;
    {
        const auto access = read_access();
        texture = load_2d(path, pixel_format);
        if (!texture)
            return 0;
    }
    const auto access = write_access();
    return library().textures.append(std::move(texture))->id();
}

bool texture_upload_to_gpu(int id, bool free_cpu_copy)
{
    const auto access = write_access();
    Texture* texture = find_texture(id);
    if (!texture)
        return false;
    if (!library().started_renderer())
        return true;
    const bool uploaded = texture->upload(kUpload);
    // The CPU image is the only copy until an upload succeeds.
    if (free_cpu_copy && (uploaded || texture->in_gpu()))
        texture->free_image();
    return true;
}

bool texture_bind(int id, unsigned long long unit)
{
    const auto access = read_access();
    Texture* texture = find_texture(id);
    if (!texture)
        return false;
    engine::Renderer* renderer = library().started_renderer();
    if (!renderer)
        return true;
    if (!texture->in_gpu())
        texture->upload(kUpload);
    renderer->bind_texture_2d(texture->handle(), static_cast<unsigned>(unit));
    return true;
}

bool texture_kill(int id)
{
    const auto access = write_access();
    return kill_in_table(library().textures, id, false);
}

bool texture_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().textures, false);
    return true;
}

int texture_gl_get_active_tex(unsigned long long unit)
{
    const auto access = read_access();
    engine::Renderer* renderer = library().started_renderer();
    return renderer ? static_cast<int>(renderer->bound_texture_2d(static_cast<unsigned>(unit))) : 0;
}

void texture_gl_bind_tex2d(int handle, unsigned long long unit)
{
    const auto access = read_access();
    if (engine::Renderer* renderer = library().started_renderer())
        renderer->bind_texture_2d(static_cast<GLuint>(handle < 0 ? 0 : handle), static_cast<unsigned>(unit));
}

bool texture_save_image_to_file(
    unsigned char* pixels, unsigned long long size, int width, int height, const char* pixel_format, const char* path)
{
    const auto access = read_access();
    if (!codec() || !pixels || !path)
        return false;
    const int format = format_code(kSaveFormats, pixel_format, engine::PF_U8_BGR);
    engine::Image image;
    if (!image.create(width, height, 1, format))
        return false;
    if (size != image.pixels.size())
        return false;
    std::memcpy(image.pixels.data(), pixels, image.pixels.size());
    return write_image(image, path, false);
}

} // namespace ovra
