/*
 * Runs the mirror commands through one helper, which calls the MirrorImpl worker and sets what
 * follows it. The pose command asks for a redraw and has no signal, while the three settings emit
 * their own signal and ask for no redraw, since they move no joint.
 */
#include "command/Mirror.h"

#include "command/CommandRunner.h"
#include "command/MirrorImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace mirrorcommands {

using BusSignal = void (jsengine::GlobalSignals::*)();

// The version follows every call, changed or not, so the status is always Changed.
int Run(const std::function<int()>& work, bool redraw, BusSignal signal)
{
    // The signal rules are Always, so setting a mode that is already set still emits its signal.
    const FollowUp followUp { false, SignalRule::Always, SignalRule::Always,
        redraw ? SignalRule::Always : SignalRule::Never };
    return CommandRunner::Change(
        followUp,
        [&work](CommandStatus& status) {
            status = status::Changed;
            return work();
        },
        [] { return 0; },
        [signal] {
            if (signal != nullptr) {
                (jsengine::GlobalSignals::GetInstance()->*signal)();
            }
        });
}

} // namespace mirrorcommands

int Mirror::MirrorPose()
{
    return mirrorcommands::Run([] { return MirrorImpl::MirrorPose(); }, true, nullptr);
}

// A negative mode turns into a large unsigned number, so it fails the worker's range check instead
// of passing as a small mode.
int Mirror::SetMirrorDirection(int mode)
{
    return mirrorcommands::Run([mode] { return MirrorImpl::SetMirrorDirection(static_cast<unsigned>(mode)); }, false,
        &jsengine::GlobalSignals::mirrorSettingMirrorDirectionChanged);
}

int Mirror::SetMirrorOperation(int mode)
{
    return mirrorcommands::Run([mode] { return MirrorImpl::SetMirrorOperation(static_cast<unsigned>(mode)); }, false,
        &jsengine::GlobalSignals::mirrorSettingMirrorOperationChanged);
}

int Mirror::SetMirrorReferencePlane(int mode)
{
    return mirrorcommands::Run([mode] { return MirrorImpl::SetMirrorReferencePlane(static_cast<unsigned>(mode)); },
        false, &jsengine::GlobalSignals::mirrorSettingMirrorReferencePlaneChanged);
}

} // namespace velk::command
