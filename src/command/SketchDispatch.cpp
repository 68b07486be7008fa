#include "command/Sketch.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"

#include <mutex>

namespace velk::command {

void Sketch::EndSketch(int x, int y)
{
    int status = status::NothingDone;
    {
        // The render thread waits on the mutex for the whole sketch, so it never draws a half-posed chain.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureEnd, SceneImpl::Gate::Gesture::Sketch }).Go()) {
            SketchImpl::EndSketch(x, y, status);
        }
    }
    Scene::ForceRedraw();
    if (status == status::Changed) {
        const bool committed = Scene::CreateVersion();
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            SketchImpl::RememberSketchVersion(committed);
        }
        Scene::ForceRedraw();
    }
}

} // namespace velk::command
