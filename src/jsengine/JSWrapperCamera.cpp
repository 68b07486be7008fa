/*
 * Steers a camera by sending "camera" commands through Forward, with real numbers written so that
 * they read back as the same value. Orientation is handled differently: callers use degrees while
 * the command takes radians, and reading it goes straight to the command layer instead of through
 * a command. No camera state is cached here.
 */
#include "jsengine/JSWrapperCamera.h"

#include "command/Camera.h"
#include "jsengine/JSEngine.h"
#include "maths/MathsConstants.h"
#include "maths/Quaternion.h"

namespace velk::jsengine {

namespace jswrapper_camera {

const QString kCamera = QStringLiteral("camera");

// The keys become map keys, so they must differ, or the second value would be lost.
std::map<QString, QString> Pair(const char* keyX, double x, const char* keyY, double y)
{
    return { { QLatin1String(keyX), ForwardedNumber(x) }, { QLatin1String(keyY), ForwardedNumber(y) } };
}

std::map<QString, QString> Triple(const char* keyX, double x, const char* keyY, double y, const char* keyZ, double z)
{
    return { { QLatin1String(keyX), ForwardedNumber(x) }, { QLatin1String(keyY), ForwardedNumber(y) },
        { QLatin1String(keyZ), ForwardedNumber(z) } };
}
} // namespace jswrapper_camera

JSWrapperCamera::JSWrapperCamera() = default;

JSWrapperCamera::JSWrapperCamera(JSEngine* engine, const std::string& uuid)
    : JSWrapperNode(engine, uuid)
{
}

JSWrapperCamera::~JSWrapperCamera() = default;

void JSWrapperCamera::snap(QString direction)
{
    Forward(jswrapper_camera::kCamera, QStringLiteral("snap"), { { QStringLiteral("direction"), direction } });
}

QString JSWrapperCamera::getName()
{
    // A wrapper without an engine answers with an empty name rather than trying to send a command.
    if (!Engine())
        return QString();
    return Forward(jswrapper_camera::kCamera, QStringLiteral("getName"), {});
}

void JSWrapperCamera::orbit(double deltaX, double deltaY)
{
    Forward(
        jswrapper_camera::kCamera, QStringLiteral("orbit"), jswrapper_camera::Pair("deltaX", deltaX, "deltaY", deltaY));
}

void JSWrapperCamera::pan(double deltaX, double deltaY)
{
    Forward(
        jswrapper_camera::kCamera, QStringLiteral("pan"), jswrapper_camera::Pair("deltaX", deltaX, "deltaY", deltaY));
}

void JSWrapperCamera::setPosition(double x, double y, double z)
{
    Forward(jswrapper_camera::kCamera, QStringLiteral("setPosition"), jswrapper_camera::Triple("x", x, "y", y, "z", z));
}

void JSWrapperCamera::setOrientation(double x, double y, double z)
{
    // Degrees to radians: 90 divided by about 57.29578 is sent as about 1.570796, in as many
    // digits as it takes to read back exactly.
    const double k = 1.0 / maths::RadToDeg;
    Forward(jswrapper_camera::kCamera, QStringLiteral("setOrientation"),
        jswrapper_camera::Triple("rx", x * k, "ry", y * k, "rz", z * k));
}

QVariantList JSWrapperCamera::getOrientation()
{
    // The logarithm of the quaternion is a vector along the rotation axis whose length follows
    // from the angle, so the three results are not separate turns about x, y and z. They are
    // scaled to degrees to match what setOrientation accepts.
    const maths::Real3 v = command::Camera::GetOrientation(GetUuid()).Log();
    const double k = maths::RadToDeg;
    return { QVariant(v.x * k), QVariant(v.y * k), QVariant(v.z * k) };
}

void JSWrapperCamera::setLookAt(double x, double y, double z)
{
    Forward(jswrapper_camera::kCamera, QStringLiteral("setLookAt"), jswrapper_camera::Triple("x", x, "y", y, "z", z));
}

void JSWrapperCamera::zoom(double deltaX, double deltaY)
{
    Forward(
        jswrapper_camera::kCamera, QStringLiteral("zoom"), jswrapper_camera::Pair("deltaX", deltaX, "deltaY", deltaY));
}

void JSWrapperCamera::setProjection(int projection)
{
    Forward(jswrapper_camera::kCamera, QStringLiteral("setProjection"),
        { { QStringLiteral("projection"), QString::number(projection) } });
}

// The value is forwarded as given, with no unit conversion, unlike the angles of setOrientation.
void JSWrapperCamera::setFoV(double fov)
{
    Forward(jswrapper_camera::kCamera, QStringLiteral("setFoV"), { { QStringLiteral("fov"), ForwardedNumber(fov) } });
}

void JSWrapperCamera::setOrthoWidth(double orthoWidth)
{
    Forward(jswrapper_camera::kCamera, QStringLiteral("setOrthoWidth"),
        { { QStringLiteral("orthoWidth"), ForwardedNumber(orthoWidth) } });
}

// Near and far are sent by separate commands, so a caller changing both should expect a moment
// when the new value of one stands beside the old value of the other.
void JSWrapperCamera::setZNear(double znear)
{
    Forward(
        jswrapper_camera::kCamera, QStringLiteral("setZNear"), { { QStringLiteral("znear"), ForwardedNumber(znear) } });
}

void JSWrapperCamera::setZFar(double zfar)
{
    Forward(
        jswrapper_camera::kCamera, QStringLiteral("setZFar"), { { QStringLiteral("zfar"), ForwardedNumber(zfar) } });
}

} // namespace velk::jsengine
