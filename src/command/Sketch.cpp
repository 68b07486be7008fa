/*
 * Runs the stroke commands under the scene mutex: a command asks the gate of SceneImpl for its own
 * purpose and, unless refused, calls its SketchImpl worker. The redraw is requested once the inner
 * block has released the mutex, and a refused command returns before it. A stroke runs
 * StartSketch, then AddLine for further points; DropStroke or ClearSketch throws it away.
 */
#include "command/Sketch.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"

#include <mutex>

namespace velk::command {

int Sketch::AddLine(int x, int y)
{
    int result = 0;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // A refusal returns 0, the same value as for an accepted point.
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStep, SceneImpl::Gate::Gesture::Sketch }).Refused()) {
            return result;
        }
        result = SketchImpl::AddLine(x, y);
    }
    Scene::ForceRedraw();
    return result;
}

bool Sketch::ClearSketch()
{
    bool result = false;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Change).Refused()) {
            return result;
        }
        result = SketchImpl::ClearSketch();
        // Lowered under the same lock that empties the stroke, so the two change together for
        // whoever takes the mutex next.
        SketchImpl::SetSketching(false);
    }
    Scene::ForceRedraw();
    return result;
}

void Sketch::DropStroke()
{
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureEnd, SceneImpl::Gate::Gesture::Sketch }).Refused()) {
            return;
        }
        SketchImpl::ClearSketch();
        SketchImpl::SetSketching(false);
    }
    Scene::ForceRedraw();
}

int Sketch::Initialize()
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Nobody asked for it: it waits quietly.
    if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Look).Refused()) {
        return -1;
    }
    return SketchImpl::Initialize();
}

int Sketch::StartSketch(int x, int y)
{
    // Runs before the mutex is taken, so the scene can still change until the lock below; the
    // gate's answer under that lock decides.
    Scene::MakeWayForGesture(SceneImpl::Gate::Gesture::Sketch);
    int result = 0;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStart, SceneImpl::Gate::Gesture::Sketch }).Refused()) {
            return result;
        }
        result = SketchImpl::StartSketch(x, y);
    }
    Scene::ForceRedraw();
    return result;
}

} // namespace velk::command
