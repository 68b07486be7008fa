/*
 * Runs trail creation as a CommandRunner change and returns the runner's result to the caller.
 */
#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/SceneImpl.h"

namespace velk::command {

bool Scene::CreateTrails()
{
    return CommandRunner::Change(
        FollowUp {}, [](CommandStatus&) { return SceneImpl::CreateTrails(); }, [] { return true; }, nullptr);
}

} // namespace velk::command
