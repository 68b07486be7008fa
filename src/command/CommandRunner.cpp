#include "command/CommandRunner.h"

#include "command/Scene.h"

namespace velk::command {

void CommandRunner::Finish(const FollowUp& followUp, CommandStatus status, const std::function<void()>& emitSignals)
{
    const bool changed = status == status::Changed;
    if (followUp.refreshRefPose && changed) {
        Scene::RefreshRefPoseWhenAuto();
    }
    if (followUp.version == VersionRule::Always || (followUp.version == VersionRule::OnChange && changed)) {
        Scene::CreateVersion();
    }
    if (emitSignals && ShouldEmit(followUp.signal, status)) {
        emitSignals();
    }
    if (followUp.redraw == RedrawRule::Always || (followUp.redraw == RedrawRule::OnChange && changed)) {
        Scene::ForceRedraw();
    }
}

} // namespace velk::command
