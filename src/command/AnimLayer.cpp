/*
 * Offers the animation-layer and keyframe commands by wrapping workers of AnimLayerImpl in calls
 * to CommandRunner. Reads go through Query with a single callable. Edits go through Change, which
 * takes a set of follow-up rules, the worker that edits and fills the status, a callable giving a
 * value of the worker's result type without editing, and one that emits the matching signal on the
 * global bus. Because the rules look at the status, a worker has to set it truthfully.
 */
#include "command/AnimLayer.h"

#include "command/AnimLayerImpl.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QString>

namespace velk::command {

namespace layercommands {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// The signals carry QString while the commands use std::string, so each uuid is converted here, as
// UTF-8, just before it is emitted.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Shared by the selection commands and by DeleteSelectedKeys, so a change to these rules alters
// all four. The entries are matched by position, which makes their order matter.
constexpr FollowUp kSelectionChange { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };

} // namespace layercommands

std::string AnimLayer::CreateNew(const std::string& name)
{
    // Declared outside the callables because both need it: the worker fills it and the signal
    // sends it. It is also the result, so the bool from Change is dropped, and it stays empty if
    // the worker does not run.
    std::string layer;
    const FollowUp followUp { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::Never };
    CommandRunner::Change(
        followUp,
        [&](CommandStatus& status) {
            layer = AnimLayerImpl::CreateNew(name);
            // The worker of AnimLayerImpl takes no status here, so the change is reported by hand;
            // without it the OnChange rules would not see the new layer.
            status = status::Changed;
            return true;
        },
        [] { return false; }, [&] { emit layercommands::Bus()->animLayerCreated(layercommands::Text(layer)); });
    return layer;
}

std::string AnimLayer::Select(const std::string& layerUuid)
{
    const FollowUp followUp { false, SignalRule::Never, SignalRule::OnChangeOrAdjustment, SignalRule::Never };
    // The signal names no layer, so a listener has to ask GetCurrent for the new one.
    return CommandRunner::Change(
        followUp, [&](CommandStatus& status) { return AnimLayerImpl::Select(layerUuid, status); },
        [] { return AnimLayerImpl::FindCurrent(); }, [] { emit layercommands::Bus()->animLayerCurrentChanged(); });
}

// This and the other Query calls pass no rules, status or signal, so they suit reads only; an edit
// made this way would go unannounced.
std::vector<std::string> AnimLayer::GetAll()
{
    return CommandRunner::Query([] { return AnimLayerImpl::GetAll(); });
}

std::vector<std::string> AnimLayer::GetAllSorted()
{
    return CommandRunner::Query([] { return AnimLayerImpl::GetAllSorted(); });
}

std::string AnimLayer::GetCurrent()
{
    return CommandRunner::Query([] { return AnimLayerImpl::FindCurrent(); });
}

bool AnimLayer::IsCurrent(const std::string& layerUuid)
{
    return CommandRunner::Query([&] { return AnimLayerImpl::IsCurrent(layerUuid); });
}

int AnimLayer::GetBlendingType(const std::string& layerUuid)
{
    return CommandRunner::Query([&] { return AnimLayerImpl::GetBlendingType(layerUuid); });
}

// Returns what the worker answers, not the argument, so a caller should show the returned type.
// One of the rules is Always and so does not depend on the status, unlike those of SetWeight.
int AnimLayer::SetBlendingType(const std::string& layerUuid, int blendingType)
{
    const FollowUp followUp { false, SignalRule::OnChange, SignalRule::Always, SignalRule::Never };
    return CommandRunner::Change(
        followUp,
        [&](CommandStatus& status) { return AnimLayerImpl::SetBlendingType(layerUuid, blendingType, status); },
        [&] { return AnimLayerImpl::GetBlendingType(layerUuid); },
        [&] { emit layercommands::Bus()->animLayerBlendingTypeChanged(layercommands::Text(layerUuid)); });
}

double AnimLayer::GetWeight(const std::string& layerUuid)
{
    return CommandRunner::Query([&] { return AnimLayerImpl::GetWeight(layerUuid); });
}

// As with the blending type, the result is the worker's answer and may be used to refresh the
// control that asked. The uuid is captured by reference, which requires Change to finish with its
// callables before it returns.
double AnimLayer::SetWeight(const std::string& layerUuid, double weight)
{
    const FollowUp followUp { false, SignalRule::OnChange, SignalRule::OnChangeOrAdjustment, SignalRule::Never };
    return CommandRunner::Change(
        followUp, [&](CommandStatus& status) { return AnimLayerImpl::SetWeight(layerUuid, weight, status); },
        [&] { return AnimLayerImpl::GetWeight(layerUuid); },
        [&] { emit layercommands::Bus()->animLayerWeightChanged(layercommands::Text(layerUuid)); });
}

int AnimLayer::GetLevel(const std::string& layerUuid)
{
    return CommandRunner::Query([&] { return AnimLayerImpl::GetLevel(layerUuid); });
}

int AnimLayer::KeySelected()
{
    // The worker leaves the status unnamed and unset, so rules based on a change would have
    // nothing to go by; Always does without it.
    const FollowUp followUp { false, SignalRule::Always, SignalRule::Always, SignalRule::Never };
    return CommandRunner::Change(
        followUp,
        [](CommandStatus&) {
            // The keys are created before the ghosts are updated, and the count is held in a local
            // so that it can still be returned afterwards.
            const int created = AnimLayerImpl::KeySelected();
            // The renderer's flag only; the redraw follows the unlock.
            Scene::UpdateSceneGhosts(false);
            return created;
        },
        [] { return 0; }, [] { emit layercommands::Bus()->timelineKeysChanged(); });
}

AnimLayerImpl::KeyframeMap AnimLayer::GetKeyframes()
{
    return CommandRunner::Query([] { return AnimLayerImpl::GetKeyframes(); });
}

std::vector<std::string> AnimLayer::GetKeys(const std::string& curveUuid)
{
    return CommandRunner::Query([&] { return AnimLayerImpl::GetKeys(curveUuid); });
}

bool AnimLayer::IsKeySelected(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return AnimLayerImpl::IsKeySelected(keyUuid); });
}

// The worker returns nothing, so the callable answers true merely to give Change a result, which
// is dropped here; the outcome travels in the status. The two deselect commands do the same.
void AnimLayer::SelectKeyframe(const std::vector<std::string>& keyUuids, bool eraseGroup, bool toggleIfSelected)
{
    CommandRunner::Change(
        layercommands::kSelectionChange,
        [&](CommandStatus& status) {
            AnimLayerImpl::SelectKeyframe(keyUuids, eraseGroup, toggleIfSelected, status);
            return true;
        },
        [] { return false; }, [] { emit layercommands::Bus()->sceneSelectionChanged(); });
}

void AnimLayer::DeselectKeyframe(const std::vector<std::string>& keyUuids)
{
    CommandRunner::Change(
        layercommands::kSelectionChange,
        [&](CommandStatus& status) {
            AnimLayerImpl::DeselectKeyframe(keyUuids, status);
            return true;
        },
        [] { return false; }, [] { emit layercommands::Bus()->sceneSelectionChanged(); });
}

void AnimLayer::DeselectAllKeys()
{
    CommandRunner::Change(
        layercommands::kSelectionChange,
        [&](CommandStatus& status) {
            AnimLayerImpl::DeselectAllKeys(status);
            return true;
        },
        [] { return false; }, [] { emit layercommands::Bus()->sceneSelectionChanged(); });
}

void AnimLayer::DeleteSelectedKeys()
{
    CommandRunner::Change(
        layercommands::kSelectionChange,
        [&](CommandStatus& status) {
            AnimLayerImpl::DeleteSelectedKeys(status);
            // Ghosts are updated only if keys were really deleted, and after the deletion, so an
            // empty selection costs no update. KeySelected, which has no status to look at,
            // updates them each time.
            if (status == status::Changed) {
                Scene::UpdateSceneGhosts(false);
            }
            return true;
        },
        [] { return false; }, [] { emit layercommands::Bus()->timelineKeysChanged(); });
}

} // namespace velk::command
