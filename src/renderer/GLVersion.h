#pragma once

namespace velk::renderer {

// The OpenGL version the renderer asks of the context, from the GL_VERSION text: its first and third characters
// as digits, a 4.x or later driver asked as 3.2. `usable` is false for no text or a major version below 2.
struct GLVersion {
    bool usable = false;
    int major = 0;
    int minor = 0;
};
GLVersion ParseGLVersion(const char* text);

} // namespace velk::renderer
