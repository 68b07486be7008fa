/*
 * Runs camera commands by pairing a CameraImpl worker with a FollowUp policy, a fallback value and
 * the bus signal that fits the attribute. CommandRunner::Change receives all four, and the worker
 * reports what happened through the CommandStatus it is given. The four scalar setters share
 * SetCameraValue, while projection, position, look-at and orientation call Change directly with
 * the placement policy. Reads go through CommandRunner::Query instead and emit nothing. Setters
 * that return a value hand back the caller's argument, not the stored value, so a caller learns of
 * a refusal from the signal and the warning.
 */
#include "command/Camera.h"

#include "command/CameraImpl.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <functional>

namespace velk::command {

namespace {

jsengine::GlobalSignals* CameraBus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// The four values: a version on change, the signal and a redraw on change or refusal.
constexpr FollowUp kVersionedCameraValue { false, SignalRule::OnChange, SignalRule::OnChangeOrAdjustment,
    SignalRule::OnChangeOrAdjustment };
// The camera's placement and projection are not worth an undo version.
constexpr FollowUp kCameraPlacement { false, SignalRule::Never, SignalRule::OnChangeOrAdjustment,
    SignalRule::OnChangeOrAdjustment };

using CameraSignal = void (jsengine::GlobalSignals::*)();

std::function<void()> CameraEmitter(CameraSignal signal)
{
    // The member pointer is captured by value, so the closure stays valid after this function
    // returns. The bus is looked up when the closure runs, not when it is built.
    return [signal] { emit(CameraBus()->*signal)(); };
}

// The worker's result goes to the runner and is not passed on. With 45 stored, a field of view of
// 200 is refused: the worker returns 45, this function still returns 200, and the signal prompts a
// fresh read.
double SetCameraValue(const std::string& uuid, double value,
    double (*worker)(const std::string&, double, CommandStatus&), CameraSignal signal)
{
    // The worker lambda holds references to the arguments, so it may only run before this function
    // returns. The emitter has its own copy of the signal and has no such limit.
    CommandRunner::Change(
        kVersionedCameraValue, [&](CommandStatus& status) { return worker(uuid, value, status); }, [] { return 0.0; },
        CameraEmitter(signal));
    return value;
}

} // namespace

void Camera::ResetDefaultCamera()
{
    // The three writes of the reset happen in one locked step, so no other holder of the scene
    // mutex sees the camera half reset. No camera signal is emitted here.
    CommandRunner::ChangeUnderLock([] {
        CameraImpl::ResetDefaultCamera();
        return true;
    });
    Scene::ForceRedraw();
}

std::vector<std::string> Camera::GetAll()
{
    return CommandRunner::Query(&CameraImpl::GetAll);
}

maths::Quaternion Camera::GetOrientation(const std::string& uuid)
{
    return CommandRunner::Query([&] {
        // This test only adds the warning, since the worker repeats it and falls back to the
        // identity by itself. Both run inside one query, so the warning and the result describe
        // the same state of the scene.
        if (!CameraImpl::IsCamera(uuid)) {
            gLogger.Report(QStringLiteral("GetOrientation called with a uuid that names no camera: %1")
                               .arg(QString::fromStdString(uuid)),
                QStringLiteral("Please use the uuid of an existing camera."), Logger::Warning);
        }
        return CameraImpl::GetOrientation(uuid);
    });
}

double Camera::SetFoV(const std::string& uuid, double fov)
{
    return SetCameraValue(uuid, fov, &CameraImpl::SetFoV, &jsengine::GlobalSignals::cameraFoVChanged);
}

double Camera::SetZNear(const std::string& uuid, double zNear)
{
    return SetCameraValue(uuid, zNear, &CameraImpl::SetZNear, &jsengine::GlobalSignals::cameraZNearChanged);
}

double Camera::SetZFar(const std::string& uuid, double zFar)
{
    return SetCameraValue(uuid, zFar, &CameraImpl::SetZFar, &jsengine::GlobalSignals::cameraZFarChanged);
}

double Camera::SetOrthoWidth(const std::string& uuid, double width)
{
    return SetCameraValue(uuid, width, &CameraImpl::SetOrthoWidth, &jsengine::GlobalSignals::cameraOrthoWidthChanged);
}

int Camera::SetProjection(const std::string& uuid, int projection)
{
    // Projection uses the placement policy, so changing it makes no undo version, unlike the four
    // scalar values.
    CommandRunner::Change(
        kCameraPlacement, [&](CommandStatus& status) { return CameraImpl::SetProjection(uuid, projection, status); },
        [] { return 0; }, CameraEmitter(&jsengine::GlobalSignals::cameraProjectionChanged));
    return projection;
}

void Camera::SetPosition(const std::string& uuid, double x, double y, double z)
{
    CommandRunner::Change(
        kCameraPlacement,
        [&](CommandStatus& status) {
            // The worker returns nothing, so the lambda supplies true to give Change a result of
            // the same type as the fallback. The real outcome travels in status.
            CameraImpl::SetPosition(uuid, x, y, z, status);
            return true;
        },
        [] { return false; }, CameraEmitter(&jsengine::GlobalSignals::cameraPositionChanged));
}

void Camera::SetLookAt(const std::string& uuid, double x, double y, double z)
{
    CommandRunner::Change(
        kCameraPlacement,
        [&](CommandStatus& status) {
            CameraImpl::SetLookAt(uuid, x, y, z, status);
            return true;
        },
        [] { return false; }, CameraEmitter(&jsengine::GlobalSignals::cameraLookAtChanged));
}

void Camera::SetOrientation(const std::string& uuid, const maths::Quaternion& orientation)
{
    CommandRunner::Change(
        kCameraPlacement,
        [&](CommandStatus& status) {
            CameraImpl::SetOrientation(uuid, orientation, status);
            return true;
        },
        [] { return false; }, CameraEmitter(&jsengine::GlobalSignals::cameraOrientationChanged));
}

} // namespace velk::command
