#pragma once

#include <epoxy/gl.h>

#include <array>
#include <string>

namespace velk::test {

// A real OpenGL context on Mesa through EGL (surfaceless platform, a 64 × 64
// pixel pbuffer as the default framebuffer), made once per process and profile
// and current on the calling thread: a 3.3 core context, or a compatibility
// context for GLSL 1.20 programs. Objects of one context mean nothing in the
// other: release them before switching.
class GlTestContext {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    enum class Profile { Core, Compatibility };

    // False (with a reason in error()) when no context can be made.
    static bool make_current(Profile profile = Profile::Core);
    // Leaves the thread with no current context; make_current() restores it.
    static void release();
    static const std::string& error();

    // RGBA of a framebuffer pixel, (0, 0) at the bottom left.
    static std::array<int, 4> pixel(int x, int y);
    // Number of pixels of the framebuffer whose colour differs from rgb, and
    // whether any of them lies outside the rectangle (x, y, width, height).
    static int count_pixels_not(std::array<int, 3> rgb, int x = 0, int y = 0, int width = kWidth, int height = kHeight,
        bool* outside = nullptr);
};

// Starts the library on the core test context, as the renderer does, and
// releases every object of the core families and the plug-ins when it goes. The
// test program links ovra or ovra_static itself.
class OvraSession {
public:
    OvraSession();
    ~OvraSession();
    bool ok() const { return m_Ok; }

private:
    bool m_Ok = false;
};

// A program whose pixels take the vertex colour (tvk3d_Color) times the uniform
// "tint", drawn with the automatic model-view-projection matrix.
extern const char* const kColorVertexShader;
extern const char* const kColorPixelShader;

} // namespace velk::test
