/*
 * Opens off-screen EGL contexts on Mesa's surfaceless platform and reads back what tests draw into
 * the pbuffer. One static State per profile is filled by the first make_current() for that
 * profile; later calls only bind it again, or fail again with the stored error. The last requested
 * profile is remembered, so release() and error() act on it without an argument. The pixel readers
 * use whatever context is current, so make_current() must have succeeded first.
 */
#include "support/GlTestContext.h"

#include "ovra/ovra.h"

#include <epoxy/egl.h>

#include <vector>

namespace velk::test {

namespace {

// `tried` tells a profile not yet attempted from one that failed, since `context` is
// EGL_NO_CONTEXT in both cases.
struct State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    std::string error;
    bool tried = false;
};

State& state(GlTestContext::Profile profile)
{
    static State core;
    static State compatibility;
    return profile == GlTestContext::Profile::Core ? core : compatibility;
}

bool create(State& s, GlTestContext::Profile profile)
{
    s.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, &major, &minor)) {
        s.error = "no EGL display on the surfaceless platform";
        return false;
    }
    const EGLint configAttribs[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
        EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(s.display, configAttribs, &config, 1, &count) || count < 1) {
        s.error = "no RGBA pbuffer configuration";
        return false;
    }
    // EGL creates contexts for the API bound to the thread, which is OpenGL ES by default, so
    // desktop OpenGL is bound before eglCreateContext.
    eglBindAPI(EGL_OPENGL_API);
    const bool core = profile == GlTestContext::Profile::Core;
    const EGLint contextAttribs[] = { EGL_CONTEXT_MAJOR_VERSION, core ? 3 : 2, EGL_CONTEXT_MINOR_VERSION, core ? 3 : 1,
        EGL_CONTEXT_OPENGL_PROFILE_MASK,
        core ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE };
    s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttribs);
    const EGLint surfaceAttribs[] = { EGL_WIDTH, GlTestContext::kWidth, EGL_HEIGHT, GlTestContext::kHeight, EGL_NONE };
    s.surface = eglCreatePbufferSurface(s.display, config, surfaceAttribs);
    if (s.context == EGL_NO_CONTEXT || s.surface == EGL_NO_SURFACE) {
        s.error = core ? "cannot create a GL 3.3 core context with a pbuffer"
                       : "cannot create a GL compatibility context with a pbuffer";
        return false;
    }
    return true;
}

} // namespace

const char* const kColorVertexShader = R"(#version 150
in vec4 tvk3d_Position;
in vec4 tvk3d_Color;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
out vec4 vColor;
void main()
{
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
    vColor = tvk3d_Color;
}
)";

// The initialiser on tint is white, so a program that never sets it shows the plain vertex colour.
const char* const kColorPixelShader = R"(#version 150
in vec4 vColor;
uniform vec4 tint = vec4(1.0);
out vec4 fragColor;
void main()
{
    fragColor = vColor * tint;
}
)";

namespace {

// The context whose error and release the next calls mean.
GlTestContext::Profile gLastProfile = GlTestContext::Profile::Core;

} // namespace

bool GlTestContext::make_current(Profile profile)
{
    // Stored before anything can fail, so that error() after a failed call reports on this
    // profile.
    gLastProfile = profile;
    State& s = state(profile);
    if (!s.tried) {
        s.tried = true;
        // create() can fail on the surface after the context was made; clearing the context makes
        // the check below reject this call and later ones.
        if (!create(s, profile))
            s.context = EGL_NO_CONTEXT;
    }
    if (s.context == EGL_NO_CONTEXT)
        return false;
    return eglMakeCurrent(s.display, s.surface, s.surface, s.context) == EGL_TRUE;
}

void GlTestContext::release()
{
    State& s = state(gLastProfile);
    if (s.display != EGL_NO_DISPLAY)
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

const std::string& GlTestContext::error()
{
    return state(gLastProfile).error;
}

std::array<int, 4> GlTestContext::pixel(int x, int y)
{
    unsigned char rgba[4] = { 0, 0, 0, 0 };
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return { rgba[0], rgba[1], rgba[2], rgba[3] };
}

int GlTestContext::count_pixels_not(std::array<int, 3> rgb, int x, int y, int width, int height, bool* outside)
{
    std::vector<unsigned char> rgba(kWidth * kHeight * 4);
    glFinish();
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    if (outside)
        *outside = false;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            // Rows are tightly packed, bottom row first: pixel (2, 1) starts at byte (1 * 64 + 2)
            // * 4 = 264.
            const unsigned char* p = &rgba[(py * kWidth + px) * 4];
            if (p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2])
                continue;
            ++count;
            // The right and top edges are exclusive: x = 10 with width = 4 covers columns 10 to
            // 13.
            if (outside && (px < x || py < y || px >= x + width || py >= y + height))
                *outside = true;
        }
    return count;
}

OvraSession::OvraSession()
{
    // The && chain keeps the order: the library starts only once the core context is current, and
    // the first failure leaves m_Ok false.
    m_Ok = GlTestContext::make_current() && ovra::initialize_v2(nullptr, nullptr, nullptr)
        && ovra::render_window_init(
            nullptr, nullptr, GlTestContext::kWidth, GlTestContext::kHeight, "Off", false, 3, 3, true);
}

OvraSession::~OvraSession()
{
    ovra::mesh_killall();
    ovra::camera_killall();
    ovra::gpu_program_killall();
    ovra::unload_all_plugins();
    ovra::render_window_cleanup();
    ovra::terminate();
}

} // namespace velk::test
