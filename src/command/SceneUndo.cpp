/*
 * Runs undo and redo as CommandRunner changes, each with a last callback that emits its own bus
 * signal. The lists of created, deleted, renamed and modified nodes are fetched from SceneImpl as
 * queries instead.
 */
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace undocommands {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

} // namespace undocommands

bool Scene::Undo()
{
    // The worker passes the runner's CommandStatus on to SceneImpl::Undo, so the outcome can be
    // reported through it.
    return CommandRunner::Change(
        pattern::UndoStep, [](CommandStatus& status) { return SceneImpl::Undo(status); }, [] { return false; },
        [] { emit undocommands::Bus()->sceneUndone(); });
}

bool Scene::Redo()
{
    // Differs from Undo only in the worker and the signal, so the two should change together.
    return CommandRunner::Change(
        pattern::UndoStep, [](CommandStatus& status) { return SceneImpl::Redo(status); }, [] { return false; },
        [] { emit undocommands::Bus()->sceneRedone(); });
}

std::vector<std::string> Scene::GetCreatedNodes()
{
    return CommandRunner::Query(&SceneImpl::GetCreatedNodes);
}

std::vector<std::string> Scene::GetDeletedNodes()
{
    return CommandRunner::Query(&SceneImpl::GetDeletedNodes);
}

std::vector<std::string> Scene::GetRenamedNodes()
{
    return CommandRunner::Query(&SceneImpl::GetRenamedNodes);
}

std::vector<std::string> Scene::GetModifiedNodes()
{
    return CommandRunner::Query(&SceneImpl::GetModifiedNodes);
}

} // namespace velk::command
