/*
 * Resets the command layer's state by walking one table of reset functions, each tagged with the
 * scope it belongs to. The caller picks how much of the table runs.
 */
#include "command/CommandState.h"

#include "command/PlayblastRequest.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"

namespace velk::command {

void CommandState::Reset(Scope scope)
{
    struct Entry {
        Scope scope;
        void (*reset)();
    };
    static const Entry kEntries[] = {
        { Scope::NewScene, &CommandState::ResetSketch },
        { Scope::NewScene, &SceneImpl::ClearSceneLines },
        { Scope::NewScene, &SceneImpl::MarkPosesCacheStale },
        { Scope::NewScene, &CommandState::ResetDrag },
        { Scope::NewScene, &CommandState::ResetGestures },
        { Scope::NewScene, &CommandState::ResetRectangleSelection },
        { Scope::NewScene, &CommandState::ResetCurveRectangleSelection },
        { Scope::Process, &CommandState::ResetMirror },
        { Scope::Process, &CommandState::ResetPoseClipboard },
        { Scope::Process, &CommandState::ResetAnnotationCounter },
        { Scope::Process, &CommandState::ResetPointer },
        { Scope::Process, &CommandState::ResetUndoSystem },
        { Scope::Process, &CommandState::ResetPlayblastRequest },
        { Scope::Process, &CommandState::ResetLastFolders },
        { Scope::Process, &CommandState::ResetCurveEdit },
    };
    for (const Entry& entry : kEntries) {
        // Process includes NewScene: it runs all 15 entries, while NewScene runs the 7 tagged with
        // it. An entry is therefore listed once, and its tag decides whether its state survives a
        // new scene. Entries run in table order.
        if (entry.scope == Scope::NewScene || scope == Scope::Process) {
            entry.reset();
        }
    }
}

void CommandState::ResetSketch()
{
    SketchImpl::Initialize();
}

void CommandState::ResetPlayblastRequest()
{
    gPlayblastRequested.store(false);
}

} // namespace velk::command
