/*
 * Manages off-screen targets and shadow passes: each entry point takes the library lock, resolves
 * the started renderer and the target id, then hands the work to the engine or issues the GL calls
 * itself. Creating and killing take the write lock because they change the renderer's set of
 * targets; the other calls share the read lock. Without a started renderer no id resolves, so
 * calls do nothing and those with a result return 0 or false, except binding 0, which still
 * succeeds.
 */
#include "ovra/ovra_render_target.h"

#include "ovra/Library.h"
#include "ovra/engine/RenderTargets.h"

#include <cstdint>
#include <cstring>

namespace ovra {

namespace {

using engine::RenderTarget;

// The limit of 16 characters is longer than any name in the table, so the terminator is compared
// too and the match is exact: "U8_RGB" does not match "U8_RGBA". Null and unknown names both end
// at 3, the code of U8_RGBA.
int color_format_code(const char* name)
{
    struct Entry {
        const char* name;
        int code;
    };
    static const Entry kFormats[] = { { "U8_RGB", 1 }, { "U8_RGBA", 3 }, { "U8_R", 11 }, { "U8_RG", 12 },
        { "F32_RGB", 5 }, { "F32_RGBA", 6 }, { "F32_R", 7 } };
    if (name)
        for (const Entry& e : kFormats)
            if (std::strncmp(name, e.name, 16) == 0)
                return e.code;
    return 3;
}

engine::Renderer* active_renderer()
{
    return library().started_renderer();
}

// Id 0 is never looked up, as it stands for the default framebuffer. The renderer owns the result,
// so use it only while the caller's lock is held: a kill needs the write lock.
RenderTarget* find_target(int id)
{
    engine::Renderer* r = active_renderer();
    return r && id != 0 ? r->find_render_target(id) : nullptr;
}

// The result is never negative: 1024 stays 1024, while 0x80000000, which would not fit an int,
// becomes 0, a size that creation refuses.
int size32(unsigned long long value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return v > 0x7fffffffu ? 0 : static_cast<int>(v);
}

} // namespace

int render_target_create(unsigned long long width, unsigned long long height, unsigned long long num_color_targets,
    const char* format, bool flag1, bool flag2, bool flag3, int samples)
{
    const auto access = write_access();
    engine::Renderer* r = active_renderer();
    // Checked before the count is narrowed to int below, so a huge value cannot shrink into a
    // small valid one.
    if (!r || num_color_targets > 64)
        return 0;
    engine::ColorTargetSettings s;
    s.width = size32(width);
    s.height = size32(height);
    s.numColorTargets = static_cast<int>(num_color_targets);
    s.format = color_format_code(format);
    s.mipmaps = flag1;
    s.depth = flag2;
    s.linear = flag3;
    s.samples = samples;
    return r->add_render_target(engine::ColorRenderTarget::create(s));
}

int render_target_create_depth(unsigned long long width, unsigned long long height)
{
    const auto access = write_access();
    engine::Renderer* r = active_renderer();
    return r ? r->add_render_target(engine::DepthRenderTarget::create(size32(width), size32(height))) : 0;
}

bool render_target_bind(int id)
{
    const auto access = read_access();
    engine::Renderer* r = active_renderer();
    if (id == 0) {
        if (r)
            r->bind_default_framebuffer();
        return true;
    }
    RenderTarget* target = find_target(id);
    if (!target)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
    return true;
}

bool render_target_bind_color_texture(int id, unsigned long long unit, int index)
{
    const auto access = read_access();
    // The cast yields null for an unknown id and for a depth-only target alike, so both return
    // false before the index is looked at.
    const auto* target = dynamic_cast<const engine::ColorRenderTarget*>(find_target(id));
    if (!target || index < 0 || static_cast<std::size_t>(index) >= target->num_color())
        return false;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(target->texture_target(), target->color(static_cast<std::size_t>(index)));
    return true;
}

bool render_target_bind_depth_texture(int id, unsigned long long unit)
{
    const auto access = read_access();
    RenderTarget* target = find_target(id);
    if (!target)
        return false;
    GLenum textureTarget = GL_TEXTURE_2D;
    const GLuint depth = engine::depth_texture_of(*target, textureTarget);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(textureTarget, depth);
    return true;
}

bool render_target_resolve_msaa(int src, int dst, unsigned long long a, unsigned long long b, bool flag1, bool flag2)
{
    const auto access = read_access();
    RenderTarget* source = find_target(src);
    RenderTarget* destination = find_target(dst);
    if (!source || !destination)
        return false;
    // Clamped before narrowing: 2^32 would otherwise turn into attachment 0. Creation allows at
    // most 64 colour targets, so valid indices end at 63 and a clamped 64 names none of them.
    return engine::blit(*source, *destination, flag1, flag2, static_cast<unsigned>(a > 64 ? 64 : a),
        static_cast<unsigned>(b > 64 ? 64 : b));
}

bool render_target_kill(int id)
{
    const auto access = write_access();
    engine::Renderer* r = active_renderer();
    return r && id != 0 && r->kill_render_target(id);
}

bool render_target_killall()
{
    const auto access = write_access();
    engine::Renderer* r = active_renderer();
    return r && r->kill_all_render_targets();
}

void renderer_shadow_mapping_enable_zpass_states()
{
    const auto access = read_access();
    if (engine::Renderer* r = active_renderer())
        r->enable_zpass_states();
}

void renderer_shadow_mapping_disable_zpass_states()
{
    const auto access = read_access();
    if (engine::Renderer* r = active_renderer())
        r->disable_zpass_states();
}

void renderer_shadow_mapping_prepare_light_pass(int render_target, unsigned int unit, int light_camera, int gpu_program)
{
    const auto access = read_access();
    RenderTarget* target = find_target(render_target);
    const engine::Camera* camera = library().cameras.find(light_camera);
    const engine::GpuProgram* program = library().programs.find(gpu_program);
    // The program id only has to exist; it is not passed on. A target that was found implies a
    // started renderer, so the dereference below cannot meet null while the lock is held.
    if (!target || !camera || !program)
        return;
    engine::prepare_light_pass(*active_renderer(), *target, unit, *camera);
}

void renderer_shadow_mapping_finish_light_pass(int render_target, unsigned int unit)
{
    const auto access = read_access();
    if (RenderTarget* target = find_target(render_target))
        engine::finish_light_pass(*active_renderer(), *target, unit);
}

void renderer_set_depth_bias(bool on, float factor, float units)
{
    const auto access = read_access();
    if (engine::Renderer* r = active_renderer())
        r->set_polygon_offset(on, factor, units);
}

} // namespace ovra
