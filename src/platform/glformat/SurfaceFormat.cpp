#include "platform/glformat/SurfaceFormat.h"

#include "common/PrintMessage.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace velk::platform {

namespace {

// A core profile request for the lowest version the program can use: drivers answer it with the highest core
// version they offer.
constexpr int kLowestCoreMajor = 3;
constexpr int kLowestCoreMinor = 2;

// The format of a context made for the request, when one can be made and made current with at least the
// requested version.
bool TryFormat(const QSurfaceFormat& format, QSurfaceFormat& obtained)
{
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create()) {
        return false;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) {
        return false;
    }
    obtained = context.format();
    context.doneCurrent();
    return obtained.version() >= format.version();
}

} // namespace

QSurfaceFormat ChooseSurfaceFormat(const QSurfaceFormat& requested)
{
    QSurfaceFormat obtained;
    if (TryFormat(requested, obtained)) {
        common::PrintMessage(3, "OpenGL %d.%d\n", obtained.majorVersion(), obtained.minorVersion());
        return requested;
    }
    QSurfaceFormat candidate = requested;
    candidate.setVersion(kLowestCoreMajor, kLowestCoreMinor);
    candidate.setProfile(QSurfaceFormat::CoreProfile);
    if (TryFormat(candidate, obtained)) {
        common::PrintMessage(3, "OpenGL %d.%d requested, %d.%d core offered\n", requested.majorVersion(),
            requested.minorVersion(), obtained.majorVersion(), obtained.minorVersion());
        candidate.setVersion(obtained.majorVersion(), obtained.minorVersion());
        return candidate;
    }
    common::PrintMessage(
        3, "OpenGL %d.%d requested, no core profile offered\n", requested.majorVersion(), requested.minorVersion());
    return requested;
}

} // namespace velk::platform
