#include "platform/glformat/SurfaceFormat.h"

#include "common/PrintMessage.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <utility>

namespace velk::platform {

namespace {

// Core profile versions, newest first.
constexpr std::pair<int, int> kCoreVersions[]
    = { { 4, 6 }, { 4, 5 }, { 4, 4 }, { 4, 3 }, { 4, 2 }, { 4, 1 }, { 4, 0 }, { 3, 3 }, { 3, 2 } };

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
    for (const auto& version : kCoreVersions) {
        QSurfaceFormat candidate = requested;
        candidate.setVersion(version.first, version.second);
        candidate.setProfile(QSurfaceFormat::CoreProfile);
        if (TryFormat(candidate, obtained)) {
            common::PrintMessage(3, "OpenGL %d.%d requested, %d.%d core offered\n", requested.majorVersion(),
                requested.minorVersion(), obtained.majorVersion(), obtained.minorVersion());
            return candidate;
        }
    }
    common::PrintMessage(3, "OpenGL %d.%d requested, no core profile offered\n", requested.majorVersion(),
        requested.minorVersion());
    return requested;
}

} // namespace velk::platform
