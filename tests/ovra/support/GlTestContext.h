#pragma once

#include <epoxy/gl.h>

#include <array>
#include <string>

namespace ovra_test {

// A real OpenGL 3.3 core context on Mesa through EGL (surfaceless platform, a
// 64 × 64 pixel pbuffer as the default framebuffer), made once per process and
// current on the calling thread.
class GlTestContext {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    // False (with a reason in error()) when no context can be made.
    static bool make_current();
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

// Starts the library on the test context, as the renderer does, and releases
// every object of the core families and the plug-ins when it goes.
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

} // namespace ovra_test
