/*
 * Runs smart-foot edits and reads through CommandRunner, which leaves the SmartFootImpl workers
 * free of versioning and signals. A setter hands the shared Set template a worker, a getter and a
 * signal; the worker settles the status, and the signal carries the uuid so that listeners know
 * which node to refresh. Getters wrap the matching worker call in a Query. Pinning mode and up
 * influence go straight to the Effector commands instead.
 */
#include "command/SmartFoot.h"

#include "command/CommandRunner.h"
#include "command/Effector.h"
#include "command/SmartFootImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace smartfootfacade {

using Signal = void (jsengine::GlobalSignals::*)(QString);

// Versioned on a change; a refusal still signals and redraws so the interface shows the stored value.
template <typename Value, typename Worker, typename Getter>
Value Set(const std::string& uuid, Worker&& worker, Getter&& getter, Signal signal)
{
    // Value has to be named by the caller because it appears only as the return type and cannot be
    // deduced. The lambdas capture by reference, down to the caller's new value, so they must not
    // be kept after Change returns. The brackets around the ->* expression are needed since a call
    // binds tighter.
    return CommandRunner::Change(
        pattern::Versioned, [&](CommandStatus& status) { return worker(status); }, [&] { return getter(uuid); },
        [&] { emit(jsengine::GlobalSignals::GetInstance()->*signal)(QString::fromStdString(uuid)); });
}

} // namespace smartfootfacade

// A translation closer than 1e-05 to the stored one counts as unchanged, and one with a non-finite
// component is refused in favour of the stored one.
maths::Real3 SmartFoot::SetBallPivotTranslation(const std::string& uuid, const maths::Real3& translation)
{
    return smartfootfacade::Set<maths::Real3>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetBallPivotTranslation(uuid, translation, s); },
        &SmartFootImpl::GetBallPivotTranslation, &jsengine::GlobalSignals::smartFootBallPivotTranslationChanged);
}

maths::Real3 SmartFoot::SetHeelPivotTranslation(const std::string& uuid, const maths::Real3& translation)
{
    return smartfootfacade::Set<maths::Real3>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetHeelPivotTranslation(uuid, translation, s); },
        &SmartFootImpl::GetHeelPivotTranslation, &jsengine::GlobalSignals::smartFootHeelPivotTranslationChanged);
}

maths::Real3 SmartFoot::SetToePivotTranslation(const std::string& uuid, const maths::Real3& translation)
{
    return smartfootfacade::Set<maths::Real3>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetToePivotTranslation(uuid, translation, s); },
        &SmartFootImpl::GetToePivotTranslation, &jsengine::GlobalSignals::smartFootToePivotTranslationChanged);
}

// Zero is an accepted scale; negative and infinite values are refused.
double SmartFoot::SetFootprintScale(const std::string& uuid, double scale)
{
    return smartfootfacade::Set<double>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetFootprintScale(uuid, scale, s); },
        &SmartFootImpl::GetFootprintScale, &jsengine::GlobalSignals::smartFootFootprintScaleChanged);
}

double SmartFoot::SetHeelStraightAngle(const std::string& uuid, double angle)
{
    return smartfootfacade::Set<double>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetHeelStraightAngle(uuid, angle, s); },
        &SmartFootImpl::GetHeelStraightAngle, &jsengine::GlobalSignals::smartFootHeelStraightAngleChanged);
}

double SmartFoot::SetToeStraightAngle(const std::string& uuid, double angle)
{
    return smartfootfacade::Set<double>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetToeStraightAngle(uuid, angle, s); },
        &SmartFootImpl::GetToeStraightAngle, &jsengine::GlobalSignals::smartFootToeStraightAngleChanged);
}

// With 90 stored, a request for 200 is above the limit of 180, so the worker rejects it, the call
// gives back 90 and the signal makes the interface drop the 200.
double SmartFoot::SetMaxBendAngle(const std::string& uuid, double angle)
{
    return smartfootfacade::Set<double>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetMaxBendAngle(uuid, angle, s); },
        &SmartFootImpl::GetMaxBendAngle, &jsengine::GlobalSignals::smartFootMaxBendAngleChanged);
}

// Roll is the one setting here with a negative lower bound: -100 to 200, both ends included.
double SmartFoot::SetRoll(const std::string& uuid, double roll)
{
    return smartfootfacade::Set<double>(
        uuid, [&](CommandStatus& s) { return SmartFootImpl::SetRoll(uuid, roll, s); }, &SmartFootImpl::GetRoll,
        &jsengine::GlobalSignals::smartFootRollChanged);
}

// Has no worker in SmartFootImpl; Effector's answer is passed on unaltered.
int SmartFoot::SetPinningMode(const std::string& uuid, int pinningMode)
{
    return Effector::SetPinningMode(uuid, pinningMode);
}

int SmartFoot::SetUpInfluence(const std::string& uuid, int upInfluence)
{
    return Effector::SetUpInfluence(uuid, upInfluence);
}

int SmartFoot::GetPinningMode(const std::string& uuid)
{
    return Effector::GetPinningMode(uuid);
}

// A zero result is ambiguous: it can be a pivot at the origin or a uuid that names no smart foot.
maths::Real3 SmartFoot::GetBallPivotTranslation(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetBallPivotTranslation(uuid); });
}

maths::Real3 SmartFoot::GetHeelPivotTranslation(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetHeelPivotTranslation(uuid); });
}

maths::Real3 SmartFoot::GetToePivotTranslation(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetToePivotTranslation(uuid); });
}

// Compare the result with DBL_MAX before doing arithmetic with it, since that value stands for a
// failed read.
double SmartFoot::GetFootprintScale(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetFootprintScale(uuid); });
}

double SmartFoot::GetHeelStraightAngle(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetHeelStraightAngle(uuid); });
}

double SmartFoot::GetToeStraightAngle(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetToeStraightAngle(uuid); });
}

double SmartFoot::GetMaxBendAngle(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetMaxBendAngle(uuid); });
}

// DBL_MAX lies far outside the range SetRoll accepts, so it cannot be confused with a roll set
// through it.
double SmartFoot::GetRoll(const std::string& uuid)
{
    return CommandRunner::Query([&] { return SmartFootImpl::GetRoll(uuid); });
}

} // namespace velk::command
