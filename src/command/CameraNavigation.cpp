/*
 * Carries out interactive camera moves by passing Navigate two callables, one that names the
 * camera and one that moves it. Navigate runs both under the scene mutex if the gate permits a
 * change, then releases the mutex before it emits the position signal and asks for a redraw.
 * Overloads with a uuid use that camera, and those without one use the default camera. No status
 * comes back, so the signal goes out even when nothing moved.
 */
#include "command/Camera.h"

#include "command/CameraImpl.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

#include <functional>
#include <mutex>

namespace velk::command {

namespace cameranavigationcommands {

// The camera is looked up under the lock; the signal and the redraw follow whatever happened.
void Navigate(const std::function<std::string()>& camera, const std::function<void(const std::string&)>& worker)
{
    {
        // The inner block ends the lock before the emit. A slot run directly by the signal may
        // call a command that takes this mutex, which on the same thread would stop at the fatal
        // check for a second lock.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Asked while the mutex is held, so the answer and the move belong to the same hold. On a
        // refusal the camera is not even looked up.
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Change).Go()) {
            worker(camera());
        }
    }
    emit jsengine::GlobalSignals::GetInstance()->cameraPositionChanged();
    Scene::ForceRedraw();
}

std::function<std::string()> Named(const std::string& uuid)
{
    // Copies the uuid, so the closure does not depend on the caller's string.
    return [uuid] { return uuid; };
}

std::function<std::string()> Default()
{
    // The lookup waits until Navigate calls it, because it reads the scene and so needs the mutex.
    // Calling it while the arguments are built would be too early.
    return [] { return SceneImpl::GetDefaultCamera(); };
}

} // namespace cameranavigationcommands

void Camera::Orbit(const std::string& uuid, double deltaX, double deltaY)
{
    cameranavigationcommands::Navigate(cameranavigationcommands::Named(uuid),
        [deltaX, deltaY](const std::string& camera) { CameraImpl::Orbit(camera, deltaX, deltaY); });
}

void Camera::Orbit(double deltaX, double deltaY)
{
    cameranavigationcommands::Navigate(cameranavigationcommands::Default(),
        [deltaX, deltaY](const std::string& camera) { CameraImpl::Orbit(camera, deltaX, deltaY); });
}

void Camera::Pan(const std::string& uuid, double deltaX, double deltaY)
{
    cameranavigationcommands::Navigate(cameranavigationcommands::Named(uuid),
        [deltaX, deltaY](const std::string& camera) { CameraImpl::Pan(camera, deltaX, deltaY); });
}

void Camera::Pan(double deltaX, double deltaY)
{
    cameranavigationcommands::Navigate(cameranavigationcommands::Default(),
        [deltaX, deltaY](const std::string& camera) { CameraImpl::Pan(camera, deltaX, deltaY); });
}

void Camera::Zoom(const std::string& uuid, double deltaX, double deltaY)
{
    cameranavigationcommands::Navigate(cameranavigationcommands::Named(uuid),
        [deltaX, deltaY](const std::string& camera) { CameraImpl::Zoom(camera, deltaX, deltaY); });
}

void Camera::Zoom(double deltaX, double deltaY)
{
    cameranavigationcommands::Navigate(cameranavigationcommands::Default(),
        [deltaX, deltaY](const std::string& camera) { CameraImpl::Zoom(camera, deltaX, deltaY); });
}

void Camera::Snap(const std::string& uuid, const std::string& direction)
{
    // Capturing direction by reference is enough because Navigate runs the worker before it
    // returns. A deferred worker would need a copy.
    cameranavigationcommands::Navigate(cameranavigationcommands::Named(uuid),
        [&direction](const std::string& camera) { CameraImpl::Snap(camera, direction); });
}

} // namespace velk::command
