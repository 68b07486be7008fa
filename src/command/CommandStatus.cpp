/*
 * Decides from a signal rule and a worker's status whether a follow-up step runs.
 */
#include "command/CommandStatus.h"

namespace velk::command {

bool ShouldEmit(SignalRule rule, CommandStatus status)
{
    switch (rule) {
    case SignalRule::Never:
        return false;
    case SignalRule::OnChange:
        return status == status::Changed;
    case SignalRule::OnChangeOrAdjustment:
        return status == status::Changed || status == status::Rejected || status == status::ClampedChanged;
    case SignalRule::OnAnyOutcome:
        return status != status::NothingDone;
    case SignalRule::CurrentFrame:
        return status == status::Changed || status == status::Rejected;
    case SignalRule::Always:
        return true;
    }
    // Reached when the rule holds a value outside the enumerators, such as a cast integer; nothing
    // is emitted then.
    return false;
}

} // namespace velk::command
