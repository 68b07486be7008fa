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
    // One context tells what the driver offers at most; a request above that cannot be met, one at or below it
    // is kept as it is.
    QSurfaceFormat lowest = requested;
    lowest.setVersion(kLowestCoreMajor, kLowestCoreMinor);
    lowest.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat offered;
    if (!TryFormat(lowest, offered)) {
        common::PrintMessage(
            3, "OpenGL %d.%d requested, no core profile offered\n", requested.majorVersion(), requested.minorVersion());
        return requested;
    }
    if (offered.version() >= requested.version()) {
        common::PrintMessage(3, "OpenGL %d.%d\n", requested.majorVersion(), requested.minorVersion());
        return requested;
    }
    common::PrintMessage(3, "OpenGL %d.%d requested, %d.%d core offered\n", requested.majorVersion(),
        requested.minorVersion(), offered.majorVersion(), offered.minorVersion());
    lowest.setVersion(offered.majorVersion(), offered.minorVersion());
    return lowest;
}

} // namespace velk::platform
