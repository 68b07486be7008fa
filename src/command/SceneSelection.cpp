/*
 * Changes and reads the scene's selection groups. The changing methods mostly hand a SceneImpl
 * worker to ChangeSelection, which runs it through CommandRunner::Change with a follow-up rule and
 * EmitSelectionChanged as the signal step. Workers that report a CommandStatus are paired with the
 * on-change rule; those that report nothing use the always rule, since there is no status to judge
 * them by. Reads go through CommandRunner::Query, and ToggleSelectionGroup sends no signal.
 */
#include "command/Scene.h"

#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

#include <mutex>

namespace velk::command {

// Named rather than anonymous: the library is compiled in batches that share one translation unit.
namespace selectioncommands {

// Selection changes make no undo version and request no redraw of their own.
constexpr FollowUp kSignalOnChange { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };
constexpr FollowUp kSignalAlways { false, SignalRule::Never, SignalRule::Always, SignalRule::Never };

void EmitSelectionChanged()
{
    emit jsengine::GlobalSignals::GetInstance()->sceneSelectionChanged();
}

// The worker may be a SceneImpl function or a lambda, as long as it can be called with a
// CommandStatus&. Its own result is dropped: Change wants a value back, so the lambda answers true
// and the refusal path false, and neither reaches the caller.
template <typename Worker> void ChangeSelection(const FollowUp& followUp, Worker&& worker)
{
    CommandRunner::Change(
        followUp,
        [&](CommandStatus& status) {
            worker(status);
            return true;
        },
        [] { return false; }, &EmitSelectionChanged);
}

} // namespace selectioncommands

void Scene::ClearDefaultNodesSelectionGroup()
{
    selectioncommands::ChangeSelection(selectioncommands::kSignalOnChange, &SceneImpl::ClearDefaultNodesSelectionGroup);
}

void Scene::ClearDefaultKeysInACVSelectionGroup()
{
    selectioncommands::ChangeSelection(
        selectioncommands::kSignalOnChange, &SceneImpl::ClearDefaultKeysInACVSelectionGroup);
}

void Scene::DeselectAll()
{
    selectioncommands::ChangeSelection(selectioncommands::kSignalOnChange, &SceneImpl::DeselectAll);
}

void Scene::DeselectByUUID(const std::string& uuid)
{
    // The lambda leaves the status alone, and the signal goes out even if the uuid was not
    // selected.
    selectioncommands::ChangeSelection(
        selectioncommands::kSignalAlways, [&](CommandStatus&) { SceneImpl::DeselectByUUIDAndUpdateInfluences(uuid); });
}

void Scene::SelectByUuid(const std::string& uuid, bool eraseGroup, bool toggleIfSelected)
{
    selectioncommands::ChangeSelection(selectioncommands::kSignalAlways,
        [&](CommandStatus&) { SceneImpl::SelectByUuidAndUpdateInfluences(uuid, eraseGroup, toggleIfSelected); });
}

void Scene::SelectByUuids(const std::vector<std::string>& uuids, bool eraseGroup, bool toggleIfSelected)
{
    selectioncommands::ChangeSelection(selectioncommands::kSignalAlways,
        [&](CommandStatus&) { SceneImpl::SelectByUuids(uuids, eraseGroup, toggleIfSelected); });
}

std::string Scene::MoveDefaultNodesSelectionGroup(const std::string& direction, bool eraseGroup)
{
    // The signal follows whenever the group was active, moved or not.
    selectioncommands::ChangeSelection(selectioncommands::kSignalOnChange, [&](CommandStatus& status) {
        // Turns the bool answer into a status, because the follow-up rule judges the status and
        // not the worker's return value.
        status = SceneImpl::MoveDefaultNodesSelectionGroup(direction, eraseGroup) ? status::Changed : status::Rejected;
    });
    return std::string();
}

std::vector<std::string> Scene::GetSelectedNodes(int nodeTypeFilter)
{
    return CommandRunner::Query([nodeTypeFilter] { return SceneImpl::GetSelectedNodes(nodeTypeFilter); });
}

std::string Scene::GetDefaultSelectedNodesLeader()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultSelectedNodesLeader);
}

void Scene::ToggleRootSelectionGroup()
{
    selectioncommands::ChangeSelection(
        selectioncommands::kSignalAlways, [](CommandStatus&) { SceneImpl::ToggleRootSelectionGroup(); });
}

void Scene::ToggleSelectionGroup()
{
    // Held although the command announces nothing: the render thread reads the groups under the mutex.
    CommandRunner::ChangeUnderLock([] {
        SceneImpl::ToggleSelectionGroup();
        // The answer is dropped; with no signal to send, nothing here depends on whether the
        // toggle ran.
        return true;
    });
}

} // namespace velk::command
