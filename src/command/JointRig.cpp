/*
 * Runs the joint commands that attach effectors or a smart foot and that set or step a joint's up
 * and down influence. The attach commands hand CommandRunner::Change everything at once: the
 * worker, the follow-up rules and the signal. The influence commands work in two stages.
 * RunInfluenceStep first runs the JointImpl worker and refreshes the influences, then
 * CommandRunner::Finish applies the follow-up rules and signals. The local status variable is the
 * only link between the stages, so Finish has to come second.
 */
#include "command/Joint.h"

#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace jointrigfacade {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// The set facades count a clamped write as a change; the steps act on an unclamped change only.
bool IsSetChange(CommandStatus status)
{
    return status == status::Changed || status == status::ClampedChanged;
}

constexpr FollowUp kAttached { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::Never };
constexpr FollowUp kStep { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::OnChange };
constexpr FollowUp kSetDown { false, SignalRule::OnChange, SignalRule::CurrentFrame, SignalRule::CurrentFrame };

// The up setter's own rules: status 3 acts like 0, status 2 only signals.
void FinishSetUp(CommandStatus status, const std::function<void()>& emitSignal)
{
    // A clamped write is passed on as a plain Changed, so the OnChange rules below treat it as a
    // full change; other statuses go through as they are.
    const CommandStatus asChange = IsSetChange(status) ? status::Changed : status;
    CommandRunner::Finish(
        { false, SignalRule::OnChange, SignalRule::CurrentFrame, SignalRule::OnChange }, asChange, emitSignal);
}

// First stage of an influence command. It passes an empty signal, because the caller signals later
// through Finish, and copies the worker's status to outcome for that call. The fallback result is
// 0, so a returned 0 can also mean that the worker did not run.
template <typename Worker> int RunInfluenceStep(Worker&& worker, bool (*changed)(CommandStatus), CommandStatus& outcome)
{
    return CommandRunner::Change(
        FollowUp {},
        [&](CommandStatus& status) {
            const int result = worker(status);
            // The refresh depends on the status the worker has just set, and runs inside the
            // command body, before the caller's Finish announces the change.
            if (changed(status)) {
                SceneImpl::UpdateInfluences();
            }
            return result;
        },
        [] { return 0; }, [] {}, &outcome);
}

bool IsStepChange(CommandStatus status)
{
    return status == status::Changed;
}

} // namespace jointrigfacade

std::vector<std::string> Joint::AttachNumIKEffector()
{
    std::vector<std::string> effectors;
    CommandRunner::Change(
        jointrigfacade::kAttached,
        [&](CommandStatus& status) {
            // The list lives outside the lambdas because the signal below needs it too. It stays
            // empty if the worker does not run, and that empty list is then what the caller gets.
            effectors = JointImpl::AttachNumIKEffector(status);
            return true;
        },
        [] { return false; }, [&] { emit jointrigfacade::Bus()->jointEffectorsAttached(effectors); });
    return effectors;
}

std::string Joint::AttachSmartFoot()
{
    std::string foot;
    CommandRunner::Change(
        jointrigfacade::kAttached,
        [&](CommandStatus& status) {
            foot = JointImpl::AttachSmartFoot(status);
            return true;
        },
        [] { return false; },
        [&] { emit jointrigfacade::Bus()->jointSmartFootAttached(QString::fromStdString(foot)); });
    return foot;
}

int Joint::SetUpInfluence(const std::string& uuid, int upInfluence)
{
    // Starts as NothingDone so that Finish has a defined status even when the worker never sets
    // one.
    CommandStatus status = status::NothingDone;
    jointrigfacade::RunInfluenceStep([&](CommandStatus& s) { return JointImpl::SetUpInfluence(uuid, upInfluence, s); },
        &jointrigfacade::IsSetChange, status);
    jointrigfacade::FinishSetUp(
        status, [&] { emit jointrigfacade::Bus()->jointUpInfluenceChanged(QString::fromStdString(uuid)); });
    // Returns the requested number, not the worker's result, so after a clamped write it can
    // differ from the stored influence.
    return upInfluence;
}

int Joint::IncreaseUpInfluence(const std::string& uuid)
{
    CommandStatus status = status::NothingDone;
    const int result
        = jointrigfacade::RunInfluenceStep([&](CommandStatus& s) { return JointImpl::IncreaseUpInfluence(uuid, s); },
            &jointrigfacade::IsStepChange, status);
    // The signal carries only the joint's uuid, so a listener has to read the new influence
    // itself. The lambda holds a reference to uuid and must run before this method returns.
    CommandRunner::Finish(jointrigfacade::kStep, status,
        [&] { emit jointrigfacade::Bus()->jointUpInfluenceChanged(QString::fromStdString(uuid)); });
    return result;
}

int Joint::DecreaseUpInfluence(const std::string& uuid)
{
    CommandStatus status = status::NothingDone;
    const int result
        = jointrigfacade::RunInfluenceStep([&](CommandStatus& s) { return JointImpl::DecreaseUpInfluence(uuid, s); },
            &jointrigfacade::IsStepChange, status);
    CommandRunner::Finish(jointrigfacade::kStep, status,
        [&] { emit jointrigfacade::Bus()->jointUpInfluenceChanged(QString::fromStdString(uuid)); });
    return result;
}

int Joint::SetDownInfluence(const std::string& uuid, int downInfluence)
{
    CommandStatus status = status::NothingDone;
    jointrigfacade::RunInfluenceStep(
        [&](CommandStatus& s) { return JointImpl::SetDownInfluence(uuid, downInfluence, s); },
        &jointrigfacade::IsStepChange, status);
    // Unlike the steps, which use OnChange throughout, this setter signals and redraws by the
    // CurrentFrame rule; only its undo version depends on OnChange.
    CommandRunner::Finish(jointrigfacade::kSetDown, status,
        [&] { emit jointrigfacade::Bus()->jointDownInfluenceChanged(QString::fromStdString(uuid)); });
    return downInfluence;
}

int Joint::IncreaseDownInfluence(const std::string& uuid)
{
    CommandStatus status = status::NothingDone;
    const int result
        = jointrigfacade::RunInfluenceStep([&](CommandStatus& s) { return JointImpl::IncreaseDownInfluence(uuid, s); },
            &jointrigfacade::IsStepChange, status);
    CommandRunner::Finish(jointrigfacade::kStep, status,
        [&] { emit jointrigfacade::Bus()->jointDownInfluenceChanged(QString::fromStdString(uuid)); });
    return result;
}

int Joint::DecreaseDownInfluence(const std::string& uuid)
{
    CommandStatus status = status::NothingDone;
    const int result
        = jointrigfacade::RunInfluenceStep([&](CommandStatus& s) { return JointImpl::DecreaseDownInfluence(uuid, s); },
            &jointrigfacade::IsStepChange, status);
    CommandRunner::Finish(jointrigfacade::kStep, status,
        [&] { emit jointrigfacade::Bus()->jointDownInfluenceChanged(QString::fromStdString(uuid)); });
    return result;
}

} // namespace velk::command
