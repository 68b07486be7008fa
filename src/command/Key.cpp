/*
 * Wraps the KeyImpl workers as commands: getters run as queries, while setters run as changes
 * whose undo version, signal and redraw follow a FollowUp. The helpers in keycommands hold these
 * rules, and the public setters only choose the worker, the getter and the signal. Keys are
 * retimed either in one call to SetTime or by a drag. A drag goes through StartTimeDrag, then
 * SetTimeInDrag for each move, then EndTimeDrag, and only the last of these makes a version.
 */
#include "command/Key.h"

#include "command/CommandRunner.h"
#include "command/KeyImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QString>

#include <optional>

namespace velk::command {

namespace keycommands {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// An accepted change is an undo step; a refusal still signals and redraws so the interface shows the stored
// value again.
constexpr FollowUp kPropertyChange { false, SignalRule::OnChange, SignalRule::OnChangeOrAdjustment,
    SignalRule::OnChangeOrAdjustment };

using TcbSetter = double (*)(const std::string&, double, CommandStatus&);
using TcbGetter = double (*)(const std::string&);
using ModeSetter = int (*)(const std::string&, int, CommandStatus&);
using ModeGetter = int (*)(const std::string&);
using SelectedModeSetter = int (*)(const std::vector<std::string>&, int, CommandStatus&);

// Shared by tension, continuity and bias. The getter supplies the result when the setter does not
// run, so the caller still receives the stored value. The signal comes in as a member pointer;
// Qt's emit expands to nothing, which leaves an ordinary call through that pointer.
double SetTcb(TcbSetter setter, TcbGetter getter, void (jsengine::GlobalSignals::*signal)(QString),
    const std::string& keyUuid, double value)
{
    return CommandRunner::Change(
        kPropertyChange, [&](CommandStatus& status) { return setter(keyUuid, value, status); },
        [&] { return getter(keyUuid); }, [&] { emit(Bus()->*signal)(QString::fromStdString(keyUuid)); });
}

// The X, Y and Z modes share one signal that carries only the key's uuid, so a listener cannot
// tell from it which axis changed.
int SetMode(ModeSetter setter, ModeGetter getter, const std::string& keyUuid, int mode)
{
    return CommandRunner::Change(
        kPropertyChange, [&](CommandStatus& status) { return setter(keyUuid, mode, status); },
        [&] { return getter(keyUuid); }, [&] { emit Bus()->keyTangentModeChanged(QString::fromStdString(keyUuid)); });
}

int SetSelectedModes(SelectedModeSetter setter, const std::vector<std::string>& keyUuids, int mode)
{
    // Signalling strictly on change also protects the back() call below: an empty list makes the
    // worker report Unchanged, so back() is not reached. A looser signal rule would need its own
    // check for an empty list.
    const FollowUp followUp { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::OnChange };
    return CommandRunner::Change(
        followUp, [&](CommandStatus& status) { return setter(keyUuids, mode, status); }, [mode] { return mode; },
        [&] { emit Bus()->keyTangentModeChanged(QString::fromStdString(keyUuids.back())); });
}

// The reference pose follows the moved keys when it is kept automatically; a refused retime signals so the
// timeline puts the keyframe back.
bool Retime(const std::vector<std::string>& keyUuids, double frame, SignalRule version, bool inDrag)
{
    // The version rule is the caller's choice: SetTime makes an undo version for each change,
    // while drag moves make none and leave it to EndTimeDrag.
    const FollowUp followUp { true, version, SignalRule::OnChangeOrAdjustment, SignalRule::Never };
    return CommandRunner::Change(
        followUp,
        [&](CommandStatus& status) {
            // Asked in the same command body as the write, so the answer still holds when the keys
            // are moved. A plain SetTime skips this question.
            if (inDrag
                && SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStep, SceneImpl::Gate::Gesture::TimelineKeyDrag })
                       .Refused()) {
                return false;
            }
            KeyImpl::SetTime(keyUuids, frame, status);
            // True means the worker ran, not that the keys moved. For example, moving a key from
            // frame 5 to frame -1 is rejected through the status, yet still returns true.
            return true;
        },
        [] { return false; }, [] { emit Bus()->timelineKeysRetimed(); });
}

} // namespace keycommands

double Key::GetTension(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return KeyImpl::GetTension(keyUuid); });
}

double Key::GetContinuity(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return KeyImpl::GetContinuity(keyUuid); });
}

double Key::GetBias(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return KeyImpl::GetBias(keyUuid); });
}

double Key::SetTension(const std::string& keyUuid, double value)
{
    // Returns the value in force afterwards: with 0.2 stored, a request for 1.5 is refused and 0.2
    // comes back.
    return keycommands::SetTcb(
        &KeyImpl::SetTension, &KeyImpl::GetTension, &jsengine::GlobalSignals::keyTensionChanged, keyUuid, value);
}

double Key::SetContinuity(const std::string& keyUuid, double value)
{
    return keycommands::SetTcb(&KeyImpl::SetContinuity, &KeyImpl::GetContinuity,
        &jsengine::GlobalSignals::keyContinuityChanged, keyUuid, value);
}

double Key::SetBias(const std::string& keyUuid, double value)
{
    return keycommands::SetTcb(
        &KeyImpl::SetBias, &KeyImpl::GetBias, &jsengine::GlobalSignals::keyBiasChanged, keyUuid, value);
}

int Key::GetXTangentMode(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return KeyImpl::GetXTangentMode(keyUuid); });
}

int Key::GetYTangentMode(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return KeyImpl::GetYTangentMode(keyUuid); });
}

int Key::GetZTangentMode(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return KeyImpl::GetZTangentMode(keyUuid); });
}

int Key::SetXTangentMode(const std::string& keyUuid, int mode)
{
    return keycommands::SetMode(&KeyImpl::SetXTangentMode, &KeyImpl::GetXTangentMode, keyUuid, mode);
}

int Key::SetYTangentMode(const std::string& keyUuid, int mode)
{
    return keycommands::SetMode(&KeyImpl::SetYTangentMode, &KeyImpl::GetYTangentMode, keyUuid, mode);
}

int Key::SetZTangentMode(const std::string& keyUuid, int mode)
{
    return keycommands::SetMode(&KeyImpl::SetZTangentMode, &KeyImpl::GetZTangentMode, keyUuid, mode);
}

int Key::SetSelectedKeysXTangentMode(const std::vector<std::string>& keyUuids, int mode)
{
    return keycommands::SetSelectedModes(&KeyImpl::SetSelectedKeysXTangentMode, keyUuids, mode);
}

int Key::SetSelectedKeysYTangentMode(const std::vector<std::string>& keyUuids, int mode)
{
    return keycommands::SetSelectedModes(&KeyImpl::SetSelectedKeysYTangentMode, keyUuids, mode);
}

int Key::SetSelectedKeysZTangentMode(const std::vector<std::string>& keyUuids, int mode)
{
    return keycommands::SetSelectedModes(&KeyImpl::SetSelectedKeysZTangentMode, keyUuids, mode);
}

void Key::SetSelectedKeysLeader(const std::string& keyUuid)
{
    // The optional is empty when the body did not run, and then nothing is signalled. The signal
    // is sent after the call so that listeners run outside the lock. No status is involved, so
    // choosing the same leader again signals too.
    const std::optional<bool> set = CommandRunner::ChangeUnderLock([&] {
        KeyImpl::SetSelectedKeysLeader(keyUuid);
        return true;
    });
    if (set) {
        emit keycommands::Bus()->keySelectedLeaderChanged();
    }
}

bool Key::SetTime(const std::vector<std::string>& keyUuids, double frame)
{
    return keycommands::Retime(keyUuids, frame, SignalRule::OnChange, false);
}

bool Key::SetTimeInDrag(const std::vector<std::string>& keyUuids, double frame)
{
    return keycommands::Retime(keyUuids, frame, SignalRule::Never, true);
}

bool Key::StartTimeDrag()
{
    // Comes before the query and outside its lock, so that the gate judges the scene as this call
    // leaves it.
    Scene::MakeWayForGesture(SceneImpl::Gate::Gesture::TimelineKeyDrag);
    return !CommandRunner::Query([] {
        return SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStart, SceneImpl::Gate::Gesture::TimelineKeyDrag })
            .Refused();
    });
}

bool Key::EndTimeDrag(bool moved)
{
    // The gate is asked first, even when moved is false; swapping the two conditions would skip
    // the GestureEnd question for a drag that moved nothing.
    if (CommandRunner::Query([] {
            return SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureEnd, SceneImpl::Gate::Gesture::TimelineKeyDrag })
                .Refused();
        })
        || !moved) {
        return false;
    }
    // The moves made no versions of their own, so this single one covers the whole drag.
    return Scene::CreateVersion();
}

std::string Key::GetAnimatedNode(const std::string& keyUuid)
{
    return CommandRunner::Query([&] { return KeyImpl::GetAnimatedNode(keyUuid); });
}

} // namespace velk::command
