/*
 * Wraps the NodeImpl workers as commands: reads go through CommandRunner's Query or PoseQuery,
 * writes through Change or, for attribute text, ChangeUnderLock. A Change is given its signal
 * rules, the worker that fills in a status, a function that supplies a result without the worker,
 * and one that emits the signal. Checks of the node sit inside the worker, so they run in the same
 * command as the work they guard. The two flag commands share one path, SetFlag.
 */
#include "command/Node.h"

#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace {

jsengine::GlobalSignals* NodeBus()
{
    return jsengine::GlobalSignals::GetInstance();
}

constexpr FollowUp kNodeRename { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::Never };
// Differs from the rename in its second rule only, where an adjustment counts as well as a change.
constexpr FollowUp kNodeRotationOrder { false, SignalRule::OnChange, SignalRule::OnChangeOrAdjustment,
    SignalRule::Never };

} // namespace

namespace node_flags {

constexpr FollowUp kFlag { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };

using FlagSignal = void (jsengine::GlobalSignals::*)(QString);
using FlagWorker = bool (*)(const std::string&, bool, CommandStatus&);

// A flag written once the node and its flag are known to exist; a caller learns of a missing one from false,
// the user from the Warning.
bool SetFlag(
    const std::string& uuid, const char* flag, bool value, const char* command, FlagWorker worker, FlagSignal signal)
{
    return CommandRunner::Change(
        kFlag,
        [&](CommandStatus& status) {
            // The order matters: the flag is looked up, and the node named in the warning, only
            // once the node is known to exist.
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
            // Worker and signal come in as pointers, so a further flag needs only one more call
            // like SetActive, provided both have the same signatures.
            return worker(uuid, value, status);
        },
        [] { return false; },
        [&] { emit(jsengine::GlobalSignals::GetInstance()->*signal)(QString::fromStdString(uuid)); });
}

} // namespace node_flags

bool Node::Exists(const std::string& uuid)
{
    return CommandRunner::Query([&] { return NodeImpl::Exists(uuid); });
}

std::string Node::GetName(const std::string& uuid)
{
    return CommandRunner::Query([&] { return NodeImpl::GetName(uuid); });
}

std::string Node::GetType(const std::string& uuid)
{
    return CommandRunner::Query([&] { return NodeImpl::GetType(uuid); });
}

int Node::GetTypeId(const std::string& uuid)
{
    return CommandRunner::Query([&] { return NodeImpl::GetTypeId(uuid); });
}

QJsonObject Node::GetInfos(const std::string& uuid)
{
    return CommandRunner::PoseQuery(uuid, std::string(), [&] { return NodeImpl::GetInfos(uuid); });
}

QJsonObject Node::GetAttributeInfos(const std::string& uuid, const std::string& attributeName)
{
    return CommandRunner::PoseQuery(
        uuid, attributeName, [&] { return NodeImpl::GetAttributeInfos(uuid, attributeName); });
}

std::vector<std::string> Node::GetConnectedNodes(
    const std::string& uuid, const std::string& attributeName, const std::string& otherAttributeName)
{
    return CommandRunner::Query([&] { return NodeImpl::GetConnectedNodes(uuid, attributeName, otherAttributeName); });
}

std::vector<std::string> Node::GetAnimCurves(const std::string& uuid)
{
    return CommandRunner::Query([&] {
        // The worker needs a status to write to, but a query has no follow-up that would read it,
        // so it is dropped here.
        CommandStatus status = status::NothingDone;
        if (!NodeImpl::CheckNode(uuid, "GetAnimCurves")) {
            return std::vector<std::string>();
        }
        return NodeImpl::GetAnimCurves(uuid, status);
    });
}

bool Node::IsSelected(const std::string& uuid)
{
    return CommandRunner::Query([&] { return NodeImpl::IsSelected(uuid); });
}

std::string Node::SetName(const std::string& uuid, const std::string& name)
{
    // The result without the worker is the name the node has now, not the one asked for, so a
    // caller should go by the returned name and not by its own argument.
    return CommandRunner::Change(
        kNodeRename, [&](CommandStatus& status) { return NodeImpl::SetName(uuid, name, status); },
        [&] { return NodeImpl::GetName(uuid); },
        [&] { emit NodeBus()->nodeNameChanged(QString::fromStdString(uuid)); });
}

bool Node::SetActive(const std::string& uuid, bool active)
{
    return node_flags::SetFlag(
        uuid, "Active", active, "SetActive", &NodeImpl::SetActive, &jsengine::GlobalSignals::nodeActiveChanged);
}

bool Node::SetVisible(const std::string& uuid, bool visible)
{
    return node_flags::SetFlag(
        uuid, "Visible", visible, "SetVisible", &NodeImpl::SetVisible, &jsengine::GlobalSignals::nodeVisibleChanged);
}

bool Node::SetAttributeValue(
    const std::string& uuid, const std::string& attributeName, const std::string& value, std::string* refusal)
{
    // The runner's result is optional: an empty one reaches the caller as false, just like a
    // refusal by the worker. No signal is given to the runner on this path, unlike in the other
    // setters.
    return CommandRunner::ChangeUnderLock([&] {
        return NodeImpl::SetAttributeFromText(uuid, attributeName, value, refusal);
    }).value_or(false);
}

std::vector<std::string> Node::GetUpstreamTransformNode(const std::vector<std::string>& uuids)
{
    // Answers with one entry per uuid in the same order, so upstream[i] belongs to uuids[i].
    // Entries without a transform stay in place as empty strings; removing them would break that
    // pairing.
    return CommandRunner::Query([&] {
        std::vector<std::string> upstream = NodeImpl::GetUpstreamTransformNodes(uuids);
        for (std::size_t i = 0; i < uuids.size(); ++i) {
            if (upstream[i].empty()) {
                // Called for its message about this uuid; its answer is not used, and the
                // remaining uuids are still gone through.
                NodeImpl::CheckTransformCarrier(uuids[i], "GetUpstreamTransformNode");
            }
        }
        return upstream;
    });
}

maths::QuatExpMap Node::GetRotation(const std::string& uuid, int space)
{
    return CommandRunner::PoseQuery(uuid, std::string(), [&] {
        // A refused node gives a default-made rotation, which the caller cannot tell from a real
        // result of the same value.
        if (!NodeImpl::CheckTransformCarrier(uuid, "GetRotation")) {
            return maths::QuatExpMap();
        }
        return NodeImpl::GetRotation(uuid, space);
    });
}

maths::Real3 Node::GetTranslation(const std::string& uuid, int space)
{
    return CommandRunner::PoseQuery(uuid, std::string(), [&] {
        // Asks only that the node exists, where GetRotation asks for a transform carrier, so more
        // kinds of node reach this worker. A missing node reads as the origin.
        if (!NodeImpl::CheckNode(uuid, "GetTranslation")) {
            return maths::Real3(0.0, 0.0, 0.0);
        }
        return NodeImpl::GetTranslation(uuid, space);
    });
}

void Node::SetRotation(const std::string& uuid, const maths::QuatExpMap& rotation, int space)
{
    CommandRunner::Change(
        pattern::Versioned,
        [&](CommandStatus& status) {
            // An empty uuid skips the check and goes on to the worker; a signal emitted for it
            // then carries the empty uuid too. The false of a refusal stays inside the runner,
            // since the command returns nothing.
            if (!uuid.empty() && !NodeImpl::CheckTransformCarrier(uuid, "SetRotation")) {
                return false;
            }
            NodeImpl::SetRotation(uuid, rotation, space, status);
            return true;
        },
        [] { return false; }, [&] { emit NodeBus()->nodeRotated(QString::fromStdString(uuid)); });
}

void Node::SetTranslation(const std::string& uuid, const maths::Real3& translation, int space)
{
    CommandRunner::Change(
        pattern::Versioned,
        [&](CommandStatus& status) {
            // Same rule as in SetRotation: only a uuid that is given has to name a transform
            // carrier.
            if (!uuid.empty() && !NodeImpl::CheckTransformCarrier(uuid, "SetTranslation")) {
                return false;
            }
            NodeImpl::SetTranslation(uuid, translation, space, status);
            return true;
        },
        [] { return false; }, [&] { emit NodeBus()->nodeTranslated(QString::fromStdString(uuid)); });
}

int Node::SetRotationOrder(const std::string& uuid, unsigned order)
{
    return CommandRunner::Change(
        kNodeRotationOrder,
        [&](CommandStatus& status) {
            // A refused node answers 0 before the worker runs, so 0 alone does not prove that the
            // order was set.
            if (!NodeImpl::CheckTransformCarrier(uuid, "SetRotationOrder")) {
                return 0;
            }
            return NodeImpl::SetRotationOrder(uuid, order, status);
        },
        [&] {
            // Read from the upstream transform node and not from `uuid` itself, as the node given
            // may only lead to the one that holds the order; XYZ is the fallback handed to the
            // read.
            return static_cast<int>(attributes::Read(
                NodeImpl::GetUpstreamTransformNode(uuid), "RotationOrder", maths::Real3::RotationOrder::XYZ));
        },
        [&] { emit NodeBus()->nodeRotationOrderChanged(QString::fromStdString(uuid)); });
}

} // namespace velk::command
