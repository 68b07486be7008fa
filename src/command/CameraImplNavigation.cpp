/*
 * Turns drag deltas and direction words into camera moves, and returns without a change when the
 * uuid names no camera or a delta is not finite. Rotation is handled as a pitch and a yaw in
 * radians, from which an orientation without roll is rebuilt. Orbit and Snap write that
 * orientation first and then move the camera, so that it circles a fixed look-at point. Pan moves
 * camera and look-at point together, while Zoom moves the camera along its view axis or, in
 * orthographic projection, changes the width. Steps in world units are scaled by the distance to
 * the look-at point.
 */
#include "command/CameraImpl.h"

#include "command/NodeAttributes.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace cameranavigation {

// In radians, 89 degrees. Stopping one degree short of vertical keeps yaw and roll from becoming
// the same rotation.
constexpr double kPitchLimit = maths::Pi / 2.0 - maths::DegToRad;
constexpr double kOrbitSensitivity = 0.2;
// Keeps a camera that sits on its look-at point movable, since a distance of 0 would otherwise
// scale each step to nothing. It also leaves 0 free to mean that there is no scale.
constexpr double kScaleFloor = 0.0001;
constexpr double kPerspectiveZoomFactor = 0.5;
constexpr double kOrthographicZoomFactor = 0.01;
// An eighth of a turn, 45 degrees.
constexpr double kSnapStep = maths::Pi / 2.0 * 0.5;
constexpr double kSnapTolerance = 1e-05;

bool Finite(double deltaX, double deltaY)
{
    return std::isfinite(deltaX) && std::isfinite(deltaY);
}

// A move that would put the camera at infinity leaves it where it is: nothing could be drawn or picked from there,
// and a sketch would scale to the infinite length of a chain seen from it.
bool Finite(const maths::Real3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

maths::Real3 Rotated(const maths::Real3& v, const maths::Quaternion& q)
{
    return v * q.ToMatrix3x3();
}

double ClampPitch(double x)
{
    return std::max(-kPitchLimit, std::min(kPitchLimit, x));
}

// No roll: about X first, then about Y.
maths::Quaternion FromAngles(double x, double y)
{
    return maths::Real3(x, y, 0.0).EulerToQuaternion(maths::Real3::YXZ);
}

// Puts the camera back on its line of sight through the look-at point, at the same distance.
void PlaceOnLineOfSight(const std::string& camera)
{
    const maths::Real3 position = attributes::Read(camera, "Position", maths::Real3());
    const maths::Real3 lookAt = attributes::Read(camera, "LookAt", maths::Real3());
    const maths::Quaternion orientation = attributes::Read(camera, "Orientation", maths::Quaternion());
    const double distance = (position - lookAt).Length();
    // The view axis is the camera's local +Z. With no rotation, a look-at point at the origin and
    // a distance of 5, the camera lands at (0, 0, -5).
    attributes::Write(camera, "Position", lookAt - Rotated(maths::Real3(0.0, 0.0, distance), orientation));
}

// World units per pixel at the look-at distance; 0 when the focal length gives no scale.
double PixelScale(const std::string& camera)
{
    const double focal = attributes::Read(camera, "FocalLength", 0.0);
    if (!(std::isfinite(focal) && focal != 0.0)) {
        return 0.0;
    }
    const double distance
        = (attributes::Read(camera, "Position", maths::Real3()) - attributes::Read(camera, "LookAt", maths::Real3()))
              .Length();
    // A distance of 10 and a focal length of 1000 give 0.01 world units per pixel.
    return std::max(distance / focal, kScaleFloor);
}

} // namespace cameranavigation

void CameraImpl::RotateByDrag(const std::string& uuid, double deltaX, double deltaY)
{
    using namespace cameranavigation;
    if (!IsCamera(uuid) || !Finite(deltaX, deltaY)) {
        return;
    }
    // A delta of 100 turns the camera by 20 degrees. Only the pitch is limited. The angles are
    // read from AngleX and AngleY but only Orientation is written, so successive drags add up only
    // as long as those two follow the orientation.
    const double x = ClampPitch(attributes::Read(uuid, "AngleX", 0.0) + deltaY * maths::DegToRad * kOrbitSensitivity);
    const double y = attributes::Read(uuid, "AngleY", 0.0) + deltaX * maths::DegToRad * -kOrbitSensitivity;
    // Written directly and not through SetOrientation, which would swing the look-at point away.
    // Orbit needs that point to stay where it is.
    attributes::Write(uuid, "Orientation", FromAngles(x, y));
}

void CameraImpl::Orbit(const std::string& uuid, double deltaX, double deltaY)
{
    using namespace cameranavigation;
    // Repeated here although RotateByDrag tests the same, because that call does not say whether
    // it did anything and the camera would still be repositioned after it.
    if (!IsCamera(uuid) || !Finite(deltaX, deltaY)) {
        return;
    }
    RotateByDrag(uuid, deltaX, deltaY);
    PlaceOnLineOfSight(uuid);
}

void CameraImpl::Pan(const std::string& uuid, double deltaX, double deltaY)
{
    using namespace cameranavigation;
    if (!IsCamera(uuid) || !Finite(deltaX, deltaY)) {
        return;
    }
    const double scale = PixelScale(uuid);
    if (scale == 0.0) {
        return;
    }
    const maths::Quaternion orientation = attributes::Read(uuid, "Orientation", maths::Quaternion());
    // The offset has no depth part before the rotation, so it lies in the view plane. Added to
    // both points, it keeps distance and direction.
    const maths::Real3 offset = Rotated(maths::Real3(deltaX, deltaY, 0.0), orientation) * scale;
    const maths::Real3 position = attributes::Read(uuid, "Position", maths::Real3()) + offset;
    const maths::Real3 lookAt = attributes::Read(uuid, "LookAt", maths::Real3()) + offset;
    // Both results are tested before either is written, so the two points cannot be separated by a
    // half-finished pan.
    if (!Finite(position) || !Finite(lookAt)) {
        return;
    }
    attributes::Write(uuid, "Position", position);
    attributes::Write(uuid, "LookAt", lookAt);
}

void CameraImpl::Zoom(const std::string& uuid, double deltaX, double deltaY)
{
    using namespace cameranavigation;
    if (!IsCamera(uuid) || !Finite(deltaX, deltaY)) {
        return;
    }
    // The fallback of -1 is neither projection, so a camera whose projection cannot be read is
    // left as it is.
    const auto projection = attributes::Read(uuid, "Projection", static_cast<scene::Projection>(-1));
    if (projection == scene::Projection::Perspective) {
        const double scale = PixelScale(uuid);
        if (scale == 0.0) {
            return;
        }
        const maths::Quaternion orientation = attributes::Read(uuid, "Orientation", maths::Quaternion());
        // With a scale of 0.01 and deltas of 0 and 100, the step is 100 * 0.5 * 0.01 = 0.5 units
        // forward. The look-at point stays, so steps shrink as the camera gets closer to it.
        const maths::Real3 step
            = Rotated(maths::Real3(0.0, 0.0, (deltaY - deltaX) * kPerspectiveZoomFactor), orientation) * scale;
        const maths::Real3 position = attributes::Read(uuid, "Position", maths::Real3()) + step;
        if (Finite(position)) {
            attributes::Write(uuid, "Position", position);
        }
    } else if (projection == scene::Projection::Orthographic) {
        CommandStatus status = status::NothingDone;
        // Going through the setter applies its range rule: from a width of 0.5, a deltaY of -60
        // would give -0.1, which is refused with a warning, and 0.5 stays. The status is not
        // passed on.
        SetOrthoWidth(
            uuid, attributes::Read(uuid, "OrthoWidth", 0.0) + (deltaY - deltaX) * kOrthographicZoomFactor, status);
    }
}

void CameraImpl::Snap(const std::string& uuid, const std::string& direction)
{
    using namespace cameranavigation;
    if (!IsCamera(uuid)) {
        return;
    }
    constexpr double halfPi = maths::Pi / 2.0;
    double x = attributes::Read(uuid, "AngleX", 0.0);
    double y = attributes::Read(uuid, "AngleY", 0.0);
    // Up and Right go to the next step strictly above; Down and Left to the step at or below, one further
    // when already on it.
    if (direction == "Up") {
        // Adding a quarter turn makes the pitch non-negative, as fmod takes the sign of its first
        // argument. From 0 degrees the sum is just over 90, the remainder is the tolerance, and
        // the result is 45. From 45 it is 90, which the clamp below reduces to 89.
        const double t = x + halfPi + kSnapTolerance;
        x = t - std::fmod(t, kSnapStep) + kSnapStep - halfPi;
    } else if (direction == "Down") {
        double t = x + halfPi;
        const double r = std::fmod(t, kSnapStep);
        t -= r;
        // From 30 degrees the remainder is 30 and the pitch drops to 0. From 45 there is no
        // remainder, so without this extra step the camera would stay put.
        if (std::fabs(r) < kSnapTolerance) {
            t -= kSnapStep;
        }
        x = t - halfPi;
    } else if (direction == "Left") {
        // Yaw is shifted by half a turn for the same reason. It is not wrapped: Left from -180
        // degrees gives -225, the same heading as 135.
        double t = y + maths::Pi;
        const double r = std::fmod(t, kSnapStep);
        t -= r;
        if (std::fabs(r) < kSnapTolerance) {
            t -= kSnapStep;
        }
        y = t - maths::Pi;
    } else if (direction == "Right") {
        const double t = y + maths::Pi + kSnapTolerance;
        y = t - std::fmod(t, kSnapStep) + kSnapStep - maths::Pi;
    }
    // Any other direction word also arrives here with its angles as read, so the orientation is
    // still rebuilt without roll and the camera put back on its line of sight.
    attributes::Write(uuid, "Orientation", FromAngles(ClampPitch(x), y));
    PlaceOnLineOfSight(uuid);
}

} // namespace velk::command
