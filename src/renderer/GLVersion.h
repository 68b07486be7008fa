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
// The parsed version of a context the renderer can draw with. Otherwise the process ends with status 1 after the
// log line and a console line: a failed start must not look like a clean exit.
GLVersion RequireUsableGLVersion(const char* text);

// Whether the GL_RENDERER text names a driver that rasterises on the processor (Mesa's llvmpipe, softpipe and
// swrast, Windows' generic GDI driver, SwiftShader): there every pixel of every pass costs processor time.
bool IsSoftwareRasteriser(const char* rendererName);

} // namespace velk::renderer
