/*
 * Implements the core of the flat API: starting and stopping the library, plug-ins, the render
 * window calls, renderer state and the timer. All of it works on the single Library object, whose
 * lock each entry point that reads or changes it takes once, directly or through the call it
 * forwards to. initialize_v2 starts the log, the kernel and the renderer plug-in, in that order;
 * render_window_init_v2 then starts the renderer on the host's GL context. Until that has
 * happened, the renderer state calls find no started renderer and do nothing or return a failure
 * value.
 */
#include "ovra/ovra.h"

#include "ovra/Library.h"
#include "ovra/engine/Kernel.h"
#include "ovra/engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace ovra {

namespace {

constexpr int kMajor = 0, kMinor = 8, kPatch = 1, kBuild = 1;

using engine::Kernel;
using engine::LogMgr;

// Null until the renderer has started, so each caller checks the result; the caller also holds the
// library lock.
engine::Renderer* renderer()
{
    return library().started_renderer();
}

// Every family's kill-all, in the order the library releases its objects.
void release_all_objects()
{
    Library& L = library();
    kill_all_in_table(L.fonts, false);
    kill_all_in_table(L.polylines, true);
    kill_all_in_table(L.grids, true);
    kill_all_in_table(L.bones, true);
    kill_all_in_table(L.circles, true);
    kill_all_in_table(L.spheres, true);
    kill_all_in_table(L.pyramids, true);
    kill_all_in_table(L.meshes, true);
    kill_all_in_table(L.cameras, false);
    // The renderer drops its references to each program before the table releases them, so it is
    // not left pointing at a destroyed one.
    for (const auto& program : L.programs)
        if (L.renderer)
            L.renderer->forget_program(program.get());
    kill_all_in_table(L.programs, false);
    kill_all_in_table(L.textures, false);
    if (L.renderer)
        L.renderer->kill_all_render_targets();
    // The tripods live outside the tables and own GL programs and meshes, so they are released
    // separately, while the context still exists.
    L.objectTripod.reset();
    L.cameraTripod.reset();
    L.allObjects.clear();
}

// Takes no lock of its own because terminate calls it with the write lock already held. It only
// clears the ownership flag; there is no window to destroy.
bool cleanup_render_window(Library& L)
{
    if (!L.initialised)
        return false;
    L.ownsRenderWindow = false;
    return true;
}

} // namespace

int version_get_major()
{
    return kMajor;
}
int version_get_minor()
{
    return kMinor;
}
int version_get_patch()
{
    return kPatch;
}
int version_get_build()
{
    return kBuild;
}

const char* version_get_str()
{
    // One buffer serves all callers. Every call writes the same text, so a pointer kept from an
    // earlier call still reads correctly.
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", kMajor, kMinor, kPatch, kBuild);
    return buffer;
}

bool initialize(const char* log_path)
{
    return initialize_v2(log_path, nullptr, nullptr);
}

bool initialize_v2(const char* log_path, trace_callback callback, void* user)
{
    const auto access = write_access();
    Library& L = library();
    // Returning here means a second call ignores its arguments: neither the log path nor the
    // callback can be changed without terminate.
    if (L.initialised)
        return true;
    // The log is optional, and a log that fails to start does not stop the library. A callback
    // passed without a log path is not registered.
    if (log_path && *log_path && LogMgr::get().log_start(log_path, callback, user)) {
        engine::Log* log = LogMgr::get().get_default_log();
        if (log) {
            L.log = log;
            if (callback)
                log->set_trace_callback(callback, user);
        }
    }
    if (L.log)
        L.log->tracef(engine::Log::Info, "Initializing OVRA v%d.%d.%d.%d ...", kMajor, kMinor, kPatch, kBuild);
    // The kernel must run before it can load the renderer plug-in.
    Kernel::get().start();
    L.renderer = Kernel::get().load_core_opengl_renderer_plugin();
    // The initialised flag is still false here, so a later call goes through the start sequence
    // again.
    if (!L.renderer)
        return false;
    L.initialised = true;
    return true;
}

bool terminate()
{
    const auto access = write_access();
    Library& L = library();
    if (!L.initialised)
        return true;
    // Only a window of our own means the GL context is ours to clean; the host's
    // context keeps its objects until the host kills them.
    if (L.ownsRenderWindow) {
        release_all_objects();
        cleanup_render_window(L);
    }
    // Unloads the renderer plug-in first and then clears the pointer, as the renderer comes from
    // that plug-in and must not be used any more.
    Kernel::get().unload_plugin(Kernel::get().renderer_plugin_id());
    L.renderer = nullptr;
    if (L.log) {
        // The last line has to be written before log_stop, and the pointer is cleared so that
        // nothing logs through it later.
        L.log->tracef(engine::Log::Info, "OVRA stopped.");
        L.log = nullptr;
    }
    LogMgr::get().log_stop();
    Kernel::get().stop();
    // From here on initialize_v2 runs its full sequence again instead of returning early.
    L.initialised = false;
    return true;
}

bool load_plugin(const char* path, bool flag)
{
    const auto access = write_access();
    if (!path)
        return false;
    engine::Plugin* plugin = Kernel::get().load_plugin(path, true, flag);
    if (!plugin)
        return false;
    Library& L = library();
    // An empty slot is part of the condition: with a codec already held, a second "FreeImage"
    // plug-in falls through to the final false and leaves the held one in place.
    if (!L.imageCodec && std::strncmp(plugin->get_name(), "FreeImage", 31) == 0) {
        L.imageCodec = plugin;
        return true;
    }
    if (!L.textPlugin && std::strncmp(plugin->get_name(), "FreeTypeGL", 31) == 0) {
        L.textPlugin = plugin;
        return true;
    }
    return false;
}

bool unload_all_plugins()
{
    const auto access = write_access();
    Library& L = library();
    // Only the two held plug-ins are unloaded; the renderer plug-in stays until terminate.
    if (L.imageCodec)
        Kernel::get().unload_plugin(L.imageCodec);
    if (L.textPlugin)
        Kernel::get().unload_plugin(L.textPlugin);
    // Clearing both slots drops the dangling pointers and lets load_plugin fill them again.
    L.imageCodec = nullptr;
    L.textPlugin = nullptr;
    return true;
}

bool plugin_add_search_path(const char* dir)
{
    const auto access = write_access();
    return dir && Kernel::get().plugin_search_path_add_dir(dir);
}

bool plugin_clear_search_path()
{
    const auto access = write_access();
    return Kernel::get().plugin_search_path_clear();
}

namespace utils {

int get_platform()
{
    return 1;
}
bool is_x64()
{
    return engine::is_64bit_app();
}
const char* get_platform_name()
{
    const auto access = write_access();
    return Kernel::get().get_platform_name();
}
const char* get_app_directory()
{
    const auto access = write_access();
    return Kernel::get().app_directory_get();
}

bool do_screenshot(const char* path, bool flag)
{
    const auto access = read_access();
    // The writer is a callable stored in the library, so this file needs no knowledge of image
    // formats; while none is set, the call fails.
    if (!path || !library().screenshotWriter)
        return false;
    return library().screenshotWriter(path, flag);
}

bool qt_push_render_states()
{
    // Nothing is saved here. The matching pop does not restore earlier values but sets fixed ones,
    // so callers must bind their own texture and program again afterwards.
    return true;
}

bool qt_pop_render_states()
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer()) {
        r->bind_texture_2d(0, 0);
        r->set_current_gl_program(0);
    }
    return true;
}

} // namespace utils

bool render_window_init(void* reserved, void* native_window, int width, int height, const char* mode, bool flag,
    int gl_major, int gl_minor, bool core_profile)
{
    return render_window_init_v2(
        reserved, native_window, width, height, mode, flag, gl_major, gl_minor, core_profile, false);
}

// The unnamed parameters, among them the mode, the GL version and the profile, have no effect: the
// host has already chosen them in creating its context.
bool render_window_init_v2(void*, void* native_window, int width, int height, const char*, bool, int, int, bool, bool)
{
    const auto access = write_access();
    Library& L = library();
    if (!L.initialised || !L.renderer)
        return false;
    // The size is stored before the checks below, so it is kept even when the call then fails.
    L.width = width;
    L.height = height;
    if (native_window) {
        // The host always owns the window and its context on this platform.
        LogMgr::get().tracef_error("unable to initialize the render window.");
        return false;
    }
    engine::Renderer& r = *L.renderer;
    // Starting needs the host's context to be current on this thread. On failure the library stays
    // initialised and the call can be repeated.
    if (!r.start()) {
        LogMgr::get().tracef_error("Unable to start the %s renderer.", r.api_name());
        return false;
    }
    // In OpenGL a depth clear has no effect while depth writes are off, so rendering begins with
    // them on.
    r.set_depth_write(true);
    LogMgr& log = LogMgr::get();
    log.tracef(engine::Log::Info, "%s renderer started OK.", r.api_name());
    log.tracef(engine::Log::Info, "- GL_RENDERER: %s", r.gl_string(GL_RENDERER));
    log.tracef(engine::Log::Info, "- GL_VENDOR: %s", r.gl_string(GL_VENDOR));
    log.tracef(engine::Log::Info, "- GL_VERSION: %s", r.gl_string(GL_VERSION));
    log.tracef(engine::Log::Info, "- GL_SHADING_LANGUAGE_VERSION: %s", r.gl_string(GL_SHADING_LANGUAGE_VERSION));
    return true;
}

bool render_window_cleanup()
{
    const auto access = write_access();
    return cleanup_render_window(library());
}

void render_window_display_framebuffer() { }
void render_window_vsync(bool) { }
bool render_window_bind(bool)
{
    // With no window of the library's own there is no context to bind, push or pop, so these three
    // calls report failure.
    return false;
}
bool render_window_push_gl_context()
{
    return false;
}
bool render_window_pop_gl_context()
{
    return false;
}

const char* renderer_get_info(const char* name)
{
    const auto access = read_access();
    engine::Renderer* r = renderer();
    if (!name || !r)
        return nullptr;
    struct Entry {
        const char* name;
        GLenum value;
    };
    static const Entry kNames[] = { { "GL_RENDERER", GL_RENDERER }, { "GL_VENDOR", GL_VENDOR },
        { "GL_VERSION", GL_VERSION }, { "GL_EXTENSIONS", GL_EXTENSIONS } };
    for (const Entry& e : kNames)
        if (std::strcmp(name, e.name) == 0) {
            // The extension list comes from the renderer's own string, because glGetString rejects
            // GL_EXTENSIONS in a core profile. The returned pointer belongs to the renderer, and
            // callers must not free it.
            if (e.value != GL_EXTENSIONS)
                return r->gl_string(e.value);
            return r->is_started() ? r->extensions().c_str() : nullptr;
        }
    return nullptr;
}

bool renderer_get_num_capabilities(unsigned long long* count)
{
    const auto access = read_access();
    if (!count)
        return false;
    // A missing renderer is not an error here: the count becomes 0 and the result is true, so a
    // loop over the capabilities simply does not run.
    engine::Renderer* r = renderer();
    *count = r ? r->num_capabilities() : 0;
    return true;
}

bool renderer_get_capability_name(unsigned long long index, char* name)
{
    const auto access = read_access();
    engine::Renderer* r = renderer();
    if (!name || !r || index >= r->num_capabilities())
        return false;
    const std::string& text = r->capability_name(static_cast<std::size_t>(index));
    // Leaves room for the terminator: a 130-character name is cut to 127 plus one zero byte, and a
    // 12-character name is followed by 116 zeros. The caller's buffer must hold all 128 bytes, as
    // they are always written.
    const std::size_t n = std::min<std::size_t>(text.size(), 127);
    std::memcpy(name, text.data(), n);
    std::memset(name + n, 0, 128 - n);
    return true;
}

bool renderer_check_capability(char* name)
{
    const auto access = read_access();
    engine::Renderer* r = renderer();
    return r && r->has_capability(name);
}

bool renderer_get_capability(const char* name, int* x, int* y, int* z, int* w)
{
    const auto access = read_access();
    engine::Renderer* r = renderer();
    int values[4] = { 0, 0, 0, 0 };
    // On failure the caller's variables stay untouched. On success each output may be null and is
    // then skipped.
    if (!r || !r->capability(name, values))
        return false;
    int* out[4] = { x, y, z, w };
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = values[i];
    return true;
}

void renderer_clear_color_depth_buffers(float r, float g, float b, float a, float depth)
{
    // State calls like this one take only the read lock, since they leave the object tables alone;
    // keeping them on the render thread is up to the caller.
    const auto access = read_access();
    if (engine::Renderer* rd = renderer())
        rd->clear(true, true, { r, g, b, a }, depth);
}

void renderer_clear_depth_buffer(float depth)
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer())
        r->clear(false, true, {}, depth);
}

void renderer_depth_test(bool on)
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer())
        r->set_depth_test(on);
}

void renderer_depth_buffer_enable_writing(bool on)
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer())
        r->set_depth_write(on);
}

void renderer_wireframe(bool on)
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer()) {
        r->set_wireframe(on);
        // The wireframe, culling, winding and multisample calls each store a setting and then
        // apply the render states. The depth and blending calls make no such second step.
        r->apply_render_states();
    }
}

void renderer_set_cull_state(bool on, const char* face)
{
    const auto access = read_access();
    engine::Renderer* r = renderer();
    if (!r)
        return;
    // The switch and the face are both set before the states are applied once, and a null face
    // changes only the switch.
    r->set_culling(on);
    // Only "back" selects the front-face code: the caller's face names are
    // swapped on purpose, and the renderer's passes rely on it.
    if (face && *face)
        r->set_cull_face(std::strcmp(face, "back") == 0 ? engine::Renderer::CullFront : engine::Renderer::CullBack);
    r->apply_render_states();
}

void renderer_set_ccw(bool ccw)
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer()) {
        r->set_front_ccw(ccw);
        r->apply_render_states();
    }
}

void renderer_msaa(bool on)
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer()) {
        r->set_msaa(on);
        r->apply_render_states();
    }
}

void renderer_set_color_blending(bool on, int src_factor, int dst_factor)
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer())
        r->set_blending(on, src_factor, dst_factor);
}

void renderer_enable_additive_blending()
{
    // Source and destination both count in full, so under OpenGL's default add equation 0.25 drawn
    // over 0.5 gives 0.75. The lock is taken inside the called function, so none is taken here.
    renderer_set_color_blending(true, 1, 1);
}

void renderer_disable_blending()
{
    renderer_set_color_blending(false, 0, 0);
}

void renderer_push_all_gl_attribs()
{
    const auto access = read_access();
    // Each push needs a matching pop on the render thread, with the renderer started for both.
    if (engine::Renderer* r = renderer())
        r->push_all_attribs();
}

void renderer_pop_all_gl_attribs()
{
    const auto access = read_access();
    if (engine::Renderer* r = renderer())
        r->pop_all_attribs();
}

void timer_reset()
{
    const auto access = write_access();
    library().reset_timer();
}

void timer_update()
{
    const auto access = write_access();
    // Takes the write lock because the timer values are shared fields of the library that the
    // getters below may be reading on other threads.
    library().update_timer();
}

float timer_get_elapsed_time()
{
    const auto access = read_access();
    // Returns the stored value without reading the clock, so a caller runs timer_update, typically
    // once a frame, before asking for the elapsed time or the step.
    return library().timerElapsed;
}

float timer_get_time_step()
{
    const auto access = read_access();
    return library().timerStep;
}

} // namespace ovra
