#include "command/Joint.h"

#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace {

jsengine::GlobalSignals* JointBus()
{
    return jsengine::GlobalSignals::GetInstance();
}

constexpr FollowUp kJointSettingFollowUp { false, SignalRule::OnChange, SignalRule::OnChangeOrAdjustment,
    SignalRule::Never };
constexpr FollowUp kSketchableFollowUp { false, SignalRule::Never, SignalRule::Never, SignalRule::Always };
constexpr FollowUp kStreamedValuesFollowUp { false, SignalRule::OnChange, SignalRule::Never, SignalRule::OnChange };

// Under the scene mutex: false, with a Warning, when the uuid names no joint.
bool CheckJointUuid(const std::string& uuid, const char* command)
{
    if (JointImpl::IsJoint(uuid)) {
        return true;
    }
    gLogger.Report(QStringLiteral("%1 called with a uuid that names no joint: %2")
                       .arg(QString::fromLatin1(command), QString::fromStdString(uuid)),
        QStringLiteral("Please use the uuid of an existing joint."), Logger::Warning);
    return false;
}

QString JointUuidText(const std::string& uuid)
{
    return QString::fromStdString(uuid);
}

} // namespace

std::vector<std::string> Joint::GetChildJoints(const std::string& uuid)
{
    return CommandRunner::Query([&] { return JointImpl::GetChildJoints(uuid); });
}

std::set<std::string> Joint::GetChildren(const std::string& uuid)
{
    return CommandRunner::Query([&] { return JointImpl::GetChildren(uuid); });
}

std::string Joint::GetParent(const std::string& uuid)
{
    return CommandRunner::Query([&] { return JointImpl::GetParent(uuid); });
}

std::vector<std::string> Joint::GetAll()
{
    return CommandRunner::Query(&JointImpl::GetAll);
}

bool Joint::HasParent(const std::string& uuid)
{
    return CommandRunner::Query([&] { return JointImpl::HasParent(uuid); });
}

bool Joint::Is6DoFs(const std::string& uuid)
{
    return CommandRunner::Query([&] { return CheckJointUuid(uuid, "Is6DoFs") && JointImpl::Is6DoFs(uuid); });
}

int Joint::SetAnatomicalType(const std::string& uuid, int type)
{
    return CommandRunner::Change(
        pattern::Versioned,
        [&](CommandStatus& status) {
            if (!CheckJointUuid(uuid, "SetAnatomicalType")) {
                return 0;
            }
            return JointImpl::SetAnatomicalType(uuid, type, status);
        },
        [&] { return JointImpl::GetAnatomicalType(uuid); },
        [&] { emit JointBus()->jointAnatomicalTypeChanged(JointUuidText(uuid)); });
}

int Joint::SetDownPinningMode(const std::string& uuid, int mode)
{
    CommandRunner::Change(
        kJointSettingFollowUp,
        [&](CommandStatus& status) {
            if (CheckJointUuid(uuid, "SetDownPinningMode")) {
                JointImpl::SetDownPinningMode(uuid, static_cast<unsigned>(mode), status);
            }
            return true;
        },
        [] { return false; }, [&] { emit JointBus()->jointDownPinningModeChanged(JointUuidText(uuid)); });
    return mode;
}

double Joint::SetRotWeight(const std::string& uuid, double weight)
{
    return CommandRunner::Change(
        kJointSettingFollowUp,
        [&](CommandStatus& status) {
            if (!CheckJointUuid(uuid, "SetRotWeight")) {
                return 0.0;
            }
            return JointImpl::SetRotWeight(uuid, weight, status);
        },
        [&] { return attributes::Read(uuid, "RotWeight", 0.0); },
        [&] { emit JointBus()->jointWeightChanged(JointUuidText(uuid)); });
}

double Joint::SetTransWeight(const std::string& uuid, double weight)
{
    return CommandRunner::Change(
        kJointSettingFollowUp,
        [&](CommandStatus& status) {
            if (!CheckJointUuid(uuid, "SetTransWeight")) {
                return 0.0;
            }
            return JointImpl::SetTransWeight(uuid, weight, status);
        },
        [&] { return attributes::Read(uuid, "TransWeight", 0.0); },
        [&] { emit JointBus()->jointWeightChanged(JointUuidText(uuid)); });
}

bool Joint::SetSketchable(const std::string& uuid, bool sketchable)
{
    return CommandRunner::Change(
        kSketchableFollowUp, [&](CommandStatus&) { return JointImpl::SetSketchable(uuid, sketchable); },
        [] { return false; }, nullptr);
}

std::vector<std::string> Joint::GetKeys(const std::string& uuid)
{
    return CommandRunner::Query([&] { return JointImpl::GetKeys(uuid); });
}

StreamedJoint Joint::GetStreamingTransform(
    const std::string& uuid, maths::Quaternion orient, maths::Matrix3x3 reference)
{
    return CommandRunner::PoseQuery(
        uuid, std::string(), [&] { return JointImpl::GetStreamingTransform(uuid, orient, reference); });
}

void Joint::SetJointsValues(std::vector<StreamedJoint>& joints)
{
    CommandRunner::Change(
        kStreamedValuesFollowUp,
        [&](CommandStatus& status) {
            for (const StreamedJoint& joint : joints) {
                CommandStatus applied = status::NothingDone;
                JointImpl::SetJointValues(joint, applied);
                if (applied != status::Changed) {
                    status = status::Rejected;
                    return false;
                }
                status = status::Changed;
            }
            return true;
        },
        [] { return false; }, nullptr);
    joints.clear();
}

} // namespace velk::command
