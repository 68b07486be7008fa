#include "command/Camera.h"

#include "command/CameraImpl.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"

#include <mutex>

namespace velk::command {

void Camera::ResetDefaultCamera()
{
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        CameraImpl::ResetDefaultCamera();
    }
    Scene::ForceRedraw();
}

} // namespace velk::command
