/*
 * Turns the driver's version and renderer texts into decisions: which context version to ask for,
 * whether to go on at all, and whether drawing runs on the processor.
 */
#include "renderer/GLVersion.h"

#include "common/PrintMessage.h"
#include "renderer/RendererState.h"

#include <QString>

#include <cstdlib>

#include <cstring>

namespace velk::renderer {

GLVersion ParseGLVersion(const char* text)
{
    GLVersion version;
    // The null test must precede strlen. Single digits are expected around one separator, so
    // "10.1" is rejected because its third character is a dot.
    if (!text || std::strlen(text) < 3 || text[0] < '0' || text[0] > '9' || text[2] < '0' || text[2] > '9')
        return version;
    version.major = text[0] - '0';
    version.minor = text[2] - '0';
    // "4.6.0" becomes 3.2, while "3.3" stays 3.3.
    if (version.major > 3) {
        version.major = 3;
        version.minor = 2;
    }
    version.usable = version.major >= 2;
    return version;
}

GLVersion RequireUsableGLVersion(const char* text)
{
    const GLVersion version = ParseGLVersion(text);
    if (version.usable)
        return version;
    const char* message = text ? "Please update your driver."
                               : "ERROR: Cannot get a valid openGl driver. Please check for drivers update.";
    LogLine(QString::fromLatin1(message));
    common::PrintMessage(3, "%s\n", message);
    std::exit(1);
}

bool IsSoftwareRasteriser(const char* rendererName)
{
    if (!rendererName)
        return false;
    // Matched as case-sensitive substrings, since drivers add details around the name.
    static const char* const kNames[] = { "llvmpipe", "softpipe", "Software Rasterizer", "GDI Generic", "SwiftShader" };
    for (const char* name : kNames)
        if (std::strstr(rendererName, name))
            return true;
    return false;
}

} // namespace velk::renderer
