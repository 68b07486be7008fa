#include "command/Node.h"

#include "command/CommandRunner.h"
#include "command/Logger.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "jsengine/GlobalSignals.h"

namespace velk::command {

namespace node_checked_flags {

constexpr FollowUp kFlag { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };

using FlagSignal = void (jsengine::GlobalSignals::*)(QString);
using FlagWorker = bool (*)(const std::string&, bool, CommandStatus&);

// The flag set by the same worker as SetActive and SetVisible, once the node and its flag are known to exist;
// a caller from outside learns of a missing one from false, the user from the Warning.
bool SetCheckedFlag(
    const std::string& uuid, const char* flag, bool value, const char* command, FlagWorker worker, FlagSignal signal)
{
    return CommandRunner::Change(
        kFlag,
        [&](CommandStatus& status) {
            if (!NodeImpl::CheckNode(uuid, command)) {
                return false;
            }
            if (attributes::Find<bool>(uuid, flag) == nullptr) {
                gLogger.Report(QStringLiteral("%1: %2 has no %3 flag")
                                   .arg(QString::fromLatin1(command), QString::fromStdString(NodeImpl::GetName(uuid)),
                                       QString::fromLatin1(flag)),
                    QStringLiteral("Please use a node that has one."), Logger::Warning);
                return false;
            }
            return worker(uuid, value, status);
        },
        [] { return false; },
        [&] { emit(jsengine::GlobalSignals::GetInstance()->*signal)(QString::fromStdString(uuid)); });
}

} // namespace node_checked_flags

bool Node::SetActiveChecked(const std::string& uuid, bool active)
{
    return node_checked_flags::SetCheckedFlag(
        uuid, "Active", active, "SetActive", &NodeImpl::SetActive, &jsengine::GlobalSignals::nodeActiveChanged);
}

bool Node::SetVisibleChecked(const std::string& uuid, bool visible)
{
    return node_checked_flags::SetCheckedFlag(
        uuid, "Visible", visible, "SetVisible", &NodeImpl::SetVisible, &jsengine::GlobalSignals::nodeVisibleChanged);
}

} // namespace velk::command
