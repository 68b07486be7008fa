#include "renderer/GLVersion.h"

#include <cstring>

namespace velk::renderer {

GLVersion ParseGLVersion(const char* text)
{
    GLVersion version;
    if (!text || std::strlen(text) < 3 || text[0] < '0' || text[0] > '9' || text[2] < '0' || text[2] > '9')
        return version;
    version.major = text[0] - '0';
    version.minor = text[2] - '0';
    if (version.major > 3) {
        version.major = 3;
        version.minor = 2;
    }
    version.usable = version.major >= 2;
    return version;
}

} // namespace velk::renderer
