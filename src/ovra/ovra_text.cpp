/*
 * Draws screen text through the text plug-in and runs a small demo of a turning quad. Loading a
 * font wraps the plug-in's index in a Font, and later calls translate the table id back to that
 * index. Text goes through begin, print and end; in the last, the plug-in calls back with atlas
 * pixels and triangles, which the Font passes to the renderer. The demo keeps its own camera,
 * program and quad, and draws frames only after a successful init. Every entry point holds the
 * write lock.
 */
#include "ovra/ovra_text.h"

#include "ovra/Library.h"
#include "ovra/engine/Font.h"
#include "ovra/engine/Log.h"
#include "ovra/engine/MeshShapes.h"
#include "ovra/ovra.h"
#include "ovra/pluginapi/TextPluginApi.h"

#include <cstring>
#include <memory>

namespace ovra {

namespace {

using engine::Font;
using engine::LogMgr;

// Moves the origin from the viewport's top-left corner to its centre, where the overlay camera
// looks. In an 800 x 600 viewport the vertex (0, 0) becomes (-400, 300), the top-left corner;
// points further down have smaller y.
const char* const kTextVertex150 = R"(#version 150
in vec4 tvk3d_Position;
in vec4 tvk3d_Color;
in vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
uniform vec4 tvk3d_Viewport;
out vec2 vTexCoord;
out vec4 vColor;
void main()
{
    vec4 p = vec4(tvk3d_Position.xyz, 1.0);
    p.x -= tvk3d_Viewport.z * 0.5;
    p.y += tvk3d_Viewport.w * 0.5;
    gl_Position = tvk3d_ModelViewProjectionMatrix * p;
    vTexCoord = tvk3d_TexCoord0.xy;
    vColor = tvk3d_Color;
}
)";

// The atlas holds coverage in its red channel. It scales alpha as well as colour, as the blend
// function in ftgl_end expects: opaque white at coverage 0.5 gives 0.5 in all four channels.
const char* const kTextPixel150 = R"(#version 150
uniform sampler2D tex0;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
void main()
{
    float t = texture(tex0, vTexCoord).r;
    fragColor = vec4(t * vColor.rgb, t * vColor.a);
}
)";

// The engine fills the same automatic inputs on older GL: no fixed-function state.
const char* const kTextVertex120 = R"(#version 120
attribute vec4 tvk3d_Position;
attribute vec4 tvk3d_Color;
attribute vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
uniform vec4 tvk3d_Viewport;
varying vec2 vTexCoord;
varying vec4 vColor;
void main()
{
    vec4 p = vec4(tvk3d_Position.xyz, 1.0);
    p.x -= tvk3d_Viewport.z * 0.5;
    p.y += tvk3d_Viewport.w * 0.5;
    gl_Position = tvk3d_ModelViewProjectionMatrix * p;
    vTexCoord = tvk3d_TexCoord0.xy;
    vColor = tvk3d_Color;
}
)";

// GLSL 1.20 has no declared fragment outputs and no generic texture(), hence gl_FragColor and
// texture2D. Keep the arithmetic equal to the 1.50 shader, or text will look different between
// contexts.
const char* const kTextPixel120 = R"(#version 120
uniform sampler2D tex0;
varying vec2 vTexCoord;
varying vec4 vColor;
void main()
{
    float t = texture2D(tex0, vTexCoord).r;
    gl_FragColor = vec4(t * vColor.rgb, t * vColor.a);
}
)";

constexpr int kAtlasSize = 1024;

// Non-null only when the version matches exactly and all six functions are set, so callers need no
// further checks before calling through the table. The version is tested before the function
// pointers because another version may lay the table out differently.
const OvraTextApi* text_api()
{
    const engine::Plugin* plugin = library().textPlugin;
    if (!plugin)
        return nullptr;
    const auto* api = plugin->api<OvraTextApi>();
    if (!api || api->version != OVRA_TEXT_API_VERSION || !api->load_font || !api->release_font || !api->cleanup
        || !api->begin || !api->print || !api->draw)
        return nullptr;
    return api;
}

// The cast relies on the fonts table holding nothing but Font objects.
Font* find_font(int id)
{
    return static_cast<Font*>(library().fonts.find(id));
}

// Stops at the first step that fails, and out is replaced only after a successful link.
bool build_program(const char* vs, const char* ps, std::unique_ptr<engine::GpuProgram>& out, const char* name)
{
    auto program = std::make_unique<engine::GpuProgram>(name);
    const bool ok = program->load_shader(engine::GpuProgram::Vertex, vs, std::strlen(vs))
        && program->load_shader(engine::GpuProgram::Pixel, ps, std::strlen(ps)) && program->link();
    if (ok)
        out = std::move(program);
    return ok;
}

// Builds the text program once; a failure is tried again at the next batch.
void prepare_text_program(engine::Renderer& renderer)
{
    Library& L = library();
    if (L.textProgramReady)
        return;
    // Tested apart from the flag: if the flag is clear while a program is held, that program is
    // kept rather than rebuilt.
    if (!L.textProgram) {
        const bool modern = renderer.use_glsl_150();
        if (!build_program(modern ? kTextVertex150 : kTextVertex120, modern ? kTextPixel150 : kTextPixel120,
                L.textProgram, "ovra_text")) {
            LogMgr::get().tracef_error("ovra::ftgl_init() error.");
            return;
        }
    }
    L.textProgramReady = true;
}

// Travels through the plug-in as its user pointer. It lives on the stack of ftgl_end, so the
// callbacks may use it only while api->draw runs.
struct DrawContext {
    engine::Renderer* renderer;
    Font* font;
};

void on_update_atlas(void* user, int, const unsigned char* coverage, int width, int height)
{
    auto* c = static_cast<DrawContext*>(user);
    c->font->update_atlas(*c->renderer, coverage, width, height);
}

void on_draw_triangles(void* user, int, const float* vertices, int count)
{
    auto* c = static_cast<DrawContext*>(user);
    c->font->draw_triangles(*c->renderer, vertices, count);
}

} // namespace

int ftgl_load_font(const char* path, int size)
{
    const auto access = write_access();
    const OvraTextApi* api = text_api();
    if (!api || !path)
        return 0;
    const int index = api->load_font(path, static_cast<float>(size), kAtlasSize, kAtlasSize);
    // Plug-in indices are positive; 0 or less means failure. The id returned below is the table's
    // own, not this index.
    if (index <= 0)
        return 0;
    return library().fonts.append(std::make_unique<Font>(index))->id();
}

bool ftgl_kill_all()
{
    const auto access = write_access();
    const OvraTextApi* api = text_api();
    if (!api)
        return false;
    // Each font is released in the plug-in while its Font still exists to give the index, and the
    // plug-in's cleanup runs only after the last release.
    for (auto& font : library().fonts.take_all()) {
        api->release_font(static_cast<Font*>(font.get())->plugin_index());
        font.reset();
    }
    api->cleanup();
    return true;
}

bool ftgl_begin(int font)
{
    const auto access = write_access();
    const OvraTextApi* api = text_api();
    Font* f = find_font(font);
    return api && f && api->begin(f->plugin_index()) != 0;
}

bool ftgl_print(int font, int x, int y, float r, float g, float b, float a, const char* text)
{
    const auto access = write_access();
    const OvraTextApi* api = text_api();
    Font* f = find_font(font);
    return api && f
        && api->print(f->plugin_index(), static_cast<float>(x), static_cast<float>(y), r, g, b, a, text) != 0;
}

bool ftgl_end(int font, int camera)
{
    const auto access = write_access();
    const OvraTextApi* api = text_api();
    Font* f = find_font(font);
    if (!api || !f)
        return false;
    Library& L = library();
    engine::Renderer* renderer = L.started_renderer();
    if (!renderer)
        return true;
    prepare_text_program(*renderer);
    // An unknown camera is no error: the batch is drawn with whatever camera is already bound.
    if (const engine::Camera* c = L.cameras.find(camera))
        renderer->bind_camera(*c, { true, true, true, true, true });
    renderer->set_depth_test(false);
    if (L.textProgram) {
        renderer->bind_program(L.textProgram.get());
        // Set after the bind because glUniform calls act on the program in use.
        L.textProgram->set_uniform_1i("tex0", 0);
    }
    // Coverage is premultiplied into the colour: blend it over what is drawn.
    const GLboolean blend = glIsEnabled(GL_BLEND);
    // The colour and alpha factors are saved separately because glBlendFunc overwrites both pairs;
    // a caller with different alpha factors gets them back through glBlendFuncSeparate.
    GLint src = GL_ONE, dst = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glEnable(GL_BLEND);
    // The source is added as it is: white at coverage 0.25 over a grey of 0.4 gives 0.25 + 0.75 *
    // 0.4 = 0.55.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawContext context { renderer, f };
    const OvraTextRenderer host { &context, &on_update_atlas, &on_draw_triangles };
    api->draw(f->plugin_index(), &host);
    glBlendFuncSeparate(static_cast<GLenum>(src), static_cast<GLenum>(dst), static_cast<GLenum>(srcAlpha),
        static_cast<GLenum>(dstAlpha));
    if (!blend)
        glDisable(GL_BLEND);
    renderer->set_depth_test(true);
    return true;
}

// ---- demo ----------------------------------------------------------------------

namespace {

const char* const kDemoVertex = R"(#version 150
in vec4 tvk3d_Position;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
void main()
{
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
}
)";

// The max() avoids a division by zero for an empty window. The sine is mapped from -1..1 to 0..1,
// so blue starts at 0.5 when time is 0.
const char* const kDemoPixel = R"(#version 150
uniform vec4 color;
uniform vec2 resolution;
uniform float time;
out vec4 fragColor;
void main()
{
    vec2 uv = gl_FragCoord.xy / max(resolution, vec2(1.0));
    fragColor = color * vec4(uv, 0.5 + 0.5 * sin(time), 1.0);
}
)";

struct Demo {
    std::unique_ptr<engine::Camera> camera;
    std::unique_ptr<engine::GpuProgram> program;
    std::unique_ptr<engine::MeshQuad> quad;
    float elapsed = 0.0f;
};

// Never deleted, so its members are not destroyed at program exit, when the GL context may be
// gone; demo_cleanup releases them instead.
Demo& demo()
{
    static Demo* d = new Demo;
    return *d;
}

} // namespace

bool demo_init()
{
    const auto access = write_access();
    Library& L = library();
    if (!L.initialised)
        return false;
    Demo& d = demo();
    d.camera = std::make_unique<engine::Camera>();
    d.camera->set_viewport({ 0, 0, L.width, L.height });
    // A height below 1 uses an aspect ratio of 1 instead of dividing by zero; 1920 x 1080 gives
    // about 1.78.
    d.camera->set_perspective(
        60.0f, L.height < 1 ? 1.0f : static_cast<float>(L.width) / static_cast<float>(L.height), 1.0f, 1000.0f);
    d.camera->set_position({ 0.0f, 30.0f, 50.0f, 1.0f });
    d.camera->set_lookat({ 0.0f, 0.0f, 0.0f, 1.0f });
    // Held in a local until it has compiled, linked and been bound. An early return destroys it
    // and leaves d.program as it was, so after a failed first init demo_render_frame draws
    // nothing.
    auto program = std::make_unique<engine::GpuProgram>("ovra_demo");
    const bool built = program->load_shader(engine::GpuProgram::Vertex, kDemoVertex, std::strlen(kDemoVertex))
        && program->load_shader(engine::GpuProgram::Pixel, kDemoPixel, std::strlen(kDemoPixel));
    if (!built) {
        LogMgr::get().tracef_error("GPU program error: %s", program->info_log().c_str());
        return false;
    }
    if (!program->link()) {
        LogMgr::get().tracef_error("GPU program has erros");
        return false;
    }
    engine::Renderer* renderer = L.started_renderer();
    if (!renderer || !renderer->bind_program(program.get())) {
        LogMgr::get().tracef_error("unable to activate the GPU program.");
        return false;
    }
    // Colour and resolution are set only here, while the program is bound; the frames update just
    // the time, so resolution keeps the size known at init.
    program->set_uniform_4f("color", 1.0f, 1.0f, 1.0f, 1.0f);
    const float resolution[2] = { static_cast<float>(L.width), static_cast<float>(L.height) };
    program->set_uniform_array("resolution", 2, resolution, 1);
    d.program = std::move(program);
    d.quad = std::make_unique<engine::MeshQuad>(50.0f, 50.0f);
    d.elapsed = 0.0f;
    // Reset last, so that a first frame with dt 0 does not count the time spent building the demo.
    L.reset_timer();
    return true;
}

void demo_render_frame(float dt)
{
    const auto access = write_access();
    Library& L = library();
    Demo& d = demo();
    engine::Renderer* renderer = L.started_renderer();
    if (!renderer || !d.camera || !d.program || !d.quad)
        return;
    if (dt == 0.0f) {
        L.update_timer();
        dt = L.timerStep;
    }
    d.elapsed += dt;
    renderer->clear(true, true, { 0.3f, 0.3f, 0.4f, 1.0f }, 1.0f);
    renderer->bind_camera(*d.camera, {});
    renderer->bind_program(d.program.get());
    d.program->set_uniform_1f("time", d.elapsed);
    // Three different rates keep the quad tumbling: at an elapsed time of 2 the angles are 6, 10
    // and 14.
    d.quad->set_euler_xyz({ d.elapsed * 3.0f, d.elapsed * 5.0f, d.elapsed * 7.0f });
    d.quad->render(*renderer);
    render_window_display_framebuffer();
}

bool demo_cleanup()
{
    const auto access = write_access();
    Library& L = library();
    if (!L.initialised)
        return false;
    Demo& d = demo();
    // The renderer must drop its reference before the program is destroyed below, or it could go
    // on using a dangling pointer.
    if (L.renderer && d.program)
        L.renderer->forget_program(d.program.get());
    d.quad.reset();
    d.program.reset();
    d.camera.reset();
    return true;
}

} // namespace ovra
