/*
 * Turns a worker's status into its follow-up steps: the pose refresh needs Changed exactly, the
 * others ask ShouldEmit with their own rule, and an empty signal callback is skipped.
 */
#include "command/CommandRunner.h"

#include "command/Scene.h"

namespace velk::command {

void CommandRunner::Finish(const FollowUp& followUp, CommandStatus status, const std::function<void()>& emitSignals)
{
    if (followUp.refreshRefPose && status == status::Changed) {
        Scene::RefreshRefPoseWhenAuto();
    }
    if (ShouldEmit(followUp.version, status)) {
        Scene::CreateVersion();
    }
    if (emitSignals && ShouldEmit(followUp.signal, status)) {
        emitSignals();
    }
    if (ShouldEmit(followUp.redraw, status)) {
        Scene::ForceRedraw();
    }
}

} // namespace velk::command
