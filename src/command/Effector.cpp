#include "command/Effector.h"

#include "command/CommandRunner.h"
#include "command/EffectorImpl.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace effectorfacade {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

QString Text(const std::string& uuid)
{
    return QString::fromStdString(uuid);
}

// A new pinning mode changes the solver's tasks and which joints the pins hold.
void RebuildAfterPinning(CommandStatus status)
{
    if (status == status::Changed) {
        SceneImpl::ResetNumIKManagers();
        SceneImpl::UpdateInfluences();
    }
}

constexpr FollowUp kPinning { false, SignalRule::OnChange, SignalRule::CurrentFrame, SignalRule::CurrentFrame };
constexpr FollowUp kPriority { false, SignalRule::OnChange, SignalRule::CurrentFrame, SignalRule::Never };
constexpr FollowUp kUpInfluence { false, SignalRule::OnChange, SignalRule::CurrentFrame, SignalRule::OnChange };
constexpr FollowUp kSelection { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::OnChange };

} // namespace effectorfacade

int Effector::SetPinningMode(const std::string& uuid, int pinningMode)
{
    return CommandRunner::Change(
        effectorfacade::kPinning,
        [&](CommandStatus& status) {
            const int result = EffectorImpl::SetPinningMode(uuid, pinningMode, status);
            effectorfacade::RebuildAfterPinning(status);
            return result;
        },
        [&] { return EffectorImpl::GetPinningMode(uuid); },
        [&] { emit effectorfacade::Bus()->effectorPinningModeChanged(effectorfacade::Text(uuid)); });
}

int Effector::SetPriority(const std::string& uuid, int priority)
{
    return CommandRunner::Change(
        effectorfacade::kPriority,
        [&](CommandStatus& status) { return EffectorImpl::SetPriority(uuid, priority, status); }, [] { return 0; },
        [&] { emit effectorfacade::Bus()->effectorPriorityChanged(); });
}

int Effector::SetUpInfluence(const std::string& uuid, int upInfluence)
{
    CommandStatus status = status::NothingDone;
    CommandRunner::Change(
        FollowUp {},
        [&](CommandStatus& s) {
            const int result = EffectorImpl::SetUpInfluence(uuid, upInfluence, s);
            if (s == status::Changed || s == status::ClampedChanged) {
                SceneImpl::UpdateInfluences();
            }
            return result;
        },
        [] { return 0; }, [] {}, &status);
    // A clamped write is a change for this facade.
    CommandRunner::Finish(effectorfacade::kUpInfluence, status == status::ClampedChanged ? status::Changed : status,
        [&] { emit effectorfacade::Bus()->effectorUpInfluenceChanged(effectorfacade::Text(uuid)); });
    return upInfluence;
}

int Effector::SetPinningModeSelectedEffectors(int pinningMode)
{
    CommandRunner::Change(
        effectorfacade::kSelection,
        [&](CommandStatus& status) {
            EffectorImpl::SetPinningModeSelectedEffectors(pinningMode, status);
            effectorfacade::RebuildAfterPinning(status);
            return true;
        },
        [] { return false; }, [] { emit effectorfacade::Bus()->effectorsPinningModeChanged(); });
    return pinningMode;
}

void Effector::SnapSelectedNumIKEffectorsToJoint()
{
    CommandRunner::Change(
        effectorfacade::kSelection,
        [&](CommandStatus& status) {
            EffectorImpl::SnapSelectedNumIKEffectorsToJoint(status);
            return true;
        },
        [] { return false; }, [] { emit effectorfacade::Bus()->effectorsSnapped(); });
}

int Effector::GetPinningMode(const std::string& uuid)
{
    return CommandRunner::Query([&] { return EffectorImpl::GetPinningMode(uuid); });
}

int Effector::GetUpInfluence(const std::string& uuid)
{
    return CommandRunner::Query([&] { return EffectorImpl::GetUpInfluence(uuid); });
}

} // namespace velk::command
