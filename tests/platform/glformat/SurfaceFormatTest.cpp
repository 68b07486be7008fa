// The default surface format on this machine's OpenGL: a version the driver cannot give falls back to the
// highest core profile it offers, keeping the rest of the request.

#include "platform/glformat/SurfaceFormat.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

namespace velk::test {

namespace {

QSurfaceFormat Requested(int major, int minor)
{
    QSurfaceFormat format;
    format.setSamples(4);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(major, minor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

TEST(SurfaceFormat, AnImpossibleVersionFallsBackToACoreContextThatWorks)
{
    ::testing::internal::CaptureStdout();
    const QSurfaceFormat chosen = platform::ChooseSurfaceFormat(Requested(20, 0));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(chosen.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_GE(chosen.version(), qMakePair(3, 2));
    EXPECT_LT(chosen.majorVersion(), 20);
    EXPECT_EQ(chosen.samples(), 4);
    EXPECT_NE(printed.find("OpenGL 20.0 requested, "), std::string::npos) << printed;

    QOpenGLContext context;
    context.setFormat(chosen);
    ASSERT_TRUE(context.create());
    EXPECT_GE(context.format().version(), chosen.version());
}

TEST(SurfaceFormat, AVersionTheDriverGivesIsKeptUnchanged)
{
    const QSurfaceFormat chosen = platform::ChooseSurfaceFormat(Requested(3, 2));
    EXPECT_EQ(chosen.version(), qMakePair(3, 2));
    EXPECT_EQ(chosen.profile(), QSurfaceFormat::CoreProfile);
}

} // namespace

} // namespace velk::test
