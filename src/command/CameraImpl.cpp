/*
 * Reads and writes camera attributes in the scene graph by uuid and attribute name, and reports
 * the outcome through CommandStatus. Scalars and the projection are compared with the stored value
 * first, then validated, then written and recorded as modified. Position, look-at and orientation
 * are checked for NaN, then for a real camera, and written without a comparison. These three are
 * linked: moving the camera carries the look-at point along, and turning it swings that point
 * around the camera, while setting the look-at point changes nothing else. A sequence of these
 * setters therefore depends on its order.
 */
#include "command/CameraImpl.h"

#include "command/AnimLayerImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

#include <cmath>
#include <limits>

namespace velk::command {

namespace {

namespace T = scene::NodeTypes;

void WarnAboutCamera(const char* error, const char* solution)
{
    gLogger.Report(QString::fromUtf8(error), QString::fromUtf8(solution), Logger::Warning);
}

// What differs between the scalar attributes. The lower bound is not listed because
// SetCameraDouble applies the same one to them all: the value must be above zero.
struct CameraDoubleRule {
    const char* attribute;
    double upperBound; // exclusive; infinity when there is none
    const char* error;
    const char* solution;
};

// The bound is tested with >=, so an infinite value is still refused where there is no finite
// limit.
constexpr double kNoUpperBound = std::numeric_limits<double>::infinity();
constexpr CameraDoubleRule kFoVRule { "FoV", 180.0, "Field of view is not valid", "Please use a valid field of view" };
constexpr CameraDoubleRule kZNearRule { "ZNear", kNoUpperBound, "ZNear is not valid", "Please use a valid ZNear" };
constexpr CameraDoubleRule kZFarRule { "ZFar", kNoUpperBound, "ZFar is not valid", "Please use a valid ZFar" };
constexpr CameraDoubleRule kOrthoWidthRule { "OrthoWidth", kNoUpperBound, "Ortho width is not valid",
    "Please use a valid ortho width" };

// Shared path of the four scalar setters. With a field of view of 45 stored, 45 gives Unchanged,
// 180 gives Rejected and returns 45, and 60 is written, gives Changed and returns 60.
double SetCameraDouble(const std::string& uuid, double value, const CameraDoubleRule& rule, CommandStatus& status)
{
    status = status::NothingDone;
    scenegraph::SGAttribute<double>* attribute
        = CameraImpl::IsCamera(uuid) ? attributes::Find<double>(uuid, rule.attribute) : nullptr;
    // With no attribute to read, the argument stands in for the stored value, so the comparison
    // below ends the call as Unchanged before the null pointer could be used.
    const double stored = attribute != nullptr ? attribute->GetValue() : value;
    if (value == stored) {
        status = status::Unchanged;
        return stored;
    }
    // NaN never equals itself, so it passes the comparison above even when attribute is null.
    // Testing it here keeps it from reaching the write.
    if (std::isnan(value) || value <= 0.0 || value >= rule.upperBound) {
        WarnAboutCamera(rule.error, rule.solution);
        status = status::Rejected;
        return stored;
    }
    attribute->SetValue(value);
    // Reached only after a real change, so setting the same value again or a refused one records
    // no modification.
    attributes::Graph()->RecordModification(attribute);
    status = status::Changed;
    return value;
}

bool AnyCoordinateNaN(double x, double y, double z)
{
    return std::isnan(x) || std::isnan(y) || std::isnan(z);
}

} // namespace

std::vector<std::string> CameraImpl::GetAll()
{
    return SceneImpl::GetNodes(T::Camera);
}

bool CameraImpl::IsCamera(const std::string& uuid)
{
    return attributes::Graph()->GetNode(T::Camera, uuid) != nullptr;
}

maths::Quaternion CameraImpl::GetOrientation(const std::string& uuid)
{
    return IsCamera(uuid) ? attributes::Read(uuid, "Orientation", maths::Quaternion()) : maths::Quaternion();
}

// The look-at point must be set last, because both earlier calls move it. The pitch of atan(0.4),
// about 21.8 degrees, matches a camera 2 up and 5 back from the origin, and the half turn about Y
// points its +Z view axis towards -Z. Changing one of these numbers means changing the others with
// it.
void CameraImpl::ResetDefaultCamera()
{
    const std::string camera = SceneImpl::GetDefaultCamera();
    // The setters require a status, but each overwrites it and nothing reads it here.
    CommandStatus status = status::NothingDone;
    const maths::Quaternion orientation
        = maths::Real3(std::atan(0.4), maths::DegToRad * 180.0, 0.0).EulerToQuaternion(maths::Real3::ZYX);
    SetOrientation(camera, orientation, status);
    SetPosition(camera, 0.0, 2.0, 5.0, status);
    SetLookAt(camera, 0.0, 0.0, 0.0, status);
}

// Keys of the position curve come before those of the look-at curve. An attribute with no curve
// adds nothing, and a curve feeding both would have its keys listed twice.
std::vector<std::string> CameraImpl::GetKeys(const std::string& uuid)
{
    std::vector<std::string> keys;
    // An input has one feeder at most: the curve whose CurrentT drives it.
    for (const char* attribute : { "Position", "LookAt" }) {
        for (const std::string& curve : NodeImpl::GetConnectedNodes(uuid, attribute, "CurrentT")) {
            const std::vector<std::string> curveKeys = AnimLayerImpl::GetConnectedKeys(curve);
            keys.insert(keys.end(), curveKeys.begin(), curveKeys.end());
        }
    }
    return keys;
}

double CameraImpl::SetFoV(const std::string& uuid, double fov, CommandStatus& status)
{
    return SetCameraDouble(uuid, fov, kFoVRule, status);
}

double CameraImpl::SetZNear(const std::string& uuid, double zNear, CommandStatus& status)
{
    return SetCameraDouble(uuid, zNear, kZNearRule, status);
}

double CameraImpl::SetZFar(const std::string& uuid, double zFar, CommandStatus& status)
{
    return SetCameraDouble(uuid, zFar, kZFarRule, status);
}

double CameraImpl::SetOrthoWidth(const std::string& uuid, double width, CommandStatus& status)
{
    return SetCameraDouble(uuid, width, kOrthoWidthRule, status);
}

int CameraImpl::SetProjection(const std::string& uuid, int projection, CommandStatus& status)
{
    status = status::NothingDone;
    scenegraph::SGAttribute<scene::Projection>* attribute
        = IsCamera(uuid) ? attributes::Find<scene::Projection>(uuid, "Projection") : nullptr;
    // As in SetCameraDouble, a missing attribute makes the comparison succeed, so the pointer is
    // not null at the write below.
    const int stored = attribute != nullptr ? static_cast<int>(attribute->GetValue()) : projection;
    if (projection == stored) {
        status = status::Unchanged;
        return stored;
    }
    // The unsigned cast lets one comparison refuse both ends: 2 is above Perspective, which is 1,
    // and -1 turns into the largest unsigned value.
    if (static_cast<unsigned>(projection) > static_cast<unsigned>(scene::Projection::Perspective)) {
        WarnAboutCamera("Projection type is not valid", "Please use a valid projection type");
        status = status::Rejected;
        return stored;
    }
    attribute->SetValue(static_cast<scene::Projection>(projection));
    attributes::Graph()->RecordModification(attribute);
    status = status::Changed;
    return projection;
}

void CameraImpl::SetPosition(const std::string& uuid, double x, double y, double z, CommandStatus& status)
{
    status = status::NothingDone;
    // Tested before the camera lookup, so NaN is reported as Rejected with a warning even for a
    // uuid that names no camera.
    if (AnyCoordinateNaN(x, y, z)) {
        WarnAboutCamera("Given (x, y, z) is not a valid camera position", "Please use a valid camera position");
        status = status::Rejected;
        return;
    }
    if (!IsCamera(uuid)) {
        return;
    }
    const maths::Real3 position(x, y, z);
    // Must be read before the write below, or the offset would come out as zero and the look-at
    // point would stay behind.
    const maths::Real3 previous = attributes::Read(uuid, "Position", position);
    attributes::Write(uuid, "Position", position);
    // Moving from (0, 2, 5) to (1, 2, 5) gives an offset of (1, 0, 0), so a look-at point at the
    // origin goes to (1, 0, 0) and the view direction is kept.
    attributes::Write(uuid, "LookAt", attributes::Read(uuid, "LookAt", previous) + (position - previous));
    // There is no comparison with the old position, so writing the same one again also counts as
    // Changed.
    status = status::Changed;
}

void CameraImpl::SetLookAt(const std::string& uuid, double x, double y, double z, CommandStatus& status)
{
    status = status::NothingDone;
    if (AnyCoordinateNaN(x, y, z)) {
        WarnAboutCamera("Given (x, y, z) is not a valid camera look at.", "Please use a valid camera look at.");
        status = status::Rejected;
        return;
    }
    if (!IsCamera(uuid)) {
        return;
    }
    // Orientation is left alone, so the camera does not turn towards the new point.
    attributes::Write(uuid, "LookAt", maths::Real3(x, y, z));
    status = status::Changed;
}

void CameraImpl::SetOrientation(const std::string& uuid, const maths::Quaternion& orientation, CommandStatus& status)
{
    status = status::NothingDone;
    if (AnyCoordinateNaN(orientation.x, orientation.y, orientation.z) || std::isnan(orientation.w)) {
        WarnAboutCamera("Given (x, y, z) is not a valid camera orientation", "Please use a valid camera orientation");
        status = status::Rejected;
        return;
    }
    if (!IsCamera(uuid)) {
        return;
    }
    // All three values are read before the first write, because the new look-at point is computed
    // from the old orientation.
    const maths::Quaternion previous = attributes::Read(uuid, "Orientation", maths::Quaternion());
    const maths::Real3 position = attributes::Read(uuid, "Position", maths::Real3());
    const maths::Real3 lookAt = attributes::Read(uuid, "LookAt", maths::Real3());
    const maths::Real3 unit(1.0, 1.0, 1.0);
    // Both matrices share the position and a unit scale, so they differ only in rotation. The unit
    // scale is also what allows the rigid inverse.
    const maths::Matrix4x4 before(position, previous, unit);
    const maths::Matrix4x4 after(position, orientation, unit);
    attributes::Write(uuid, "Orientation", orientation);
    // Vectors multiply from the left: the old inverse takes the point into camera space, then the
    // new matrix brings it back out. For an unrotated camera at the origin looking at (0, 0, 5), a
    // half turn about Y moves the point to (0, 0, -5), at the same distance.
    attributes::Write(uuid, "LookAt", lookAt * before.InverseRigid() * after);
    status = status::Changed;
}

} // namespace velk::command
