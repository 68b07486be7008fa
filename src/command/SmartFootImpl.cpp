/*
 * Validates, reads and writes the smart-foot attributes of scene graph nodes, and gathers the keys
 * and pivots attached to a foot. The public methods are thin: each scalar setter pairs its value
 * with a DoubleSetting and calls Set, each pivot setter names a matrix attribute and calls
 * SetPivot. Both helpers check the node type, then for a negligible change, then for a bad value,
 * and only then write, reporting the outcome through status. GetKeys and GetPivots follow graph
 * connections and change nothing.
 */
#include "command/SmartFootImpl.h"

#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/logger/Logger.h"
#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"

#include <QString>

#include <cfloat>
#include <cmath>

namespace velk::command {

namespace smartfootworkers {

namespace FootTypes = scene::NodeTypes;

// Used as an absolute difference for scalars and as a distance for pivot translations.
constexpr double kTolerance = 1e-05;

// Describes one scalar attribute: its name, the inclusive range Set accepts, and the two texts of
// the warning shown on a refusal.
struct DoubleSetting {
    const char* attribute;
    double low;
    double high;
    const char* error;
    const char* solution;
};

// DBL_MAX as the upper bound still shuts out infinity, which compares greater than it.
constexpr DoubleSetting kFootprintScale { "FootprintScale", 0.0, DBL_MAX, "Cannot set footprint scale",
    "Please try again with a correct scaling value" };
constexpr DoubleSetting kHeelStraightAngle { "HeelStraightAngle", 0.0, 180.0, "Cannot set heel straight angle",
    "Please try again with a correct heel straight angle value" };
constexpr DoubleSetting kToeStraightAngle { "ToeStraightAngle", 0.0, 180.0, "Cannot set toe straight angle",
    "Please try again with a correct toe straight angle value" };
constexpr DoubleSetting kMaxBendAngle { "MaxBendAngle", 0.0, 180.0, "Cannot set max bend angle",
    "Please try again with a correct max bend angle value" };
// Both bounds are accepted values: 200 is stored, 200.5 is refused.
constexpr DoubleSetting kRoll { "Roll", -100.0, 200.0, "Cannot set roll",
    "Please try again with a correct roll value" };

// Does no type check of its own; DBL_MAX is the fallback handed to Read.
double Get(const std::string& uuid, const char* attribute)
{
    return attributes::Read(uuid, attribute, DBL_MAX);
}

// The value in effect is compared first, so an out-of-range value equal to it is not refused.
double Set(const std::string& uuid, double value, const DoubleSetting& setting, CommandStatus& status)
{
    if (!SmartFootImpl::IsSmartFoot(uuid)) {
        // Status is left as the caller set it, since nothing was tried.
        return Get(uuid, setting.attribute);
    }
    const double current = Get(uuid, setting.attribute);
    // With 180 stored, 180.000005 differs by 0.000005 and returns 180 as unchanged, with no
    // warning although it is over the limit. NaN makes this comparison false and falls through to
    // the next test.
    if (std::fabs(value - current) < kTolerance) {
        status = status::Unchanged;
        return current;
    }
    // NaN needs its own test because both range comparisons are false for it and it would be
    // written.
    if (std::isnan(value) || value < setting.low || value > setting.high) {
        gLogger.Report(QString::fromUtf8(setting.error), QString::fromUtf8(setting.solution), Logger::Warning);
        status = status::Rejected;
        return current;
    }
    attributes::Write(uuid, setting.attribute, value);
    status = status::Changed;
    return value;
}

// The attribute holds a whole matrix, of which only the translation is given out.
maths::Real3 GetPivot(const std::string& uuid, const char* attribute)
{
    if (!SmartFootImpl::IsSmartFoot(uuid)) {
        return maths::Real3(0.0, 0.0, 0.0);
    }
    return attributes::Read(uuid, attribute, maths::Matrix4x4()).GetTranslation();
}

maths::Real3 SetPivot(
    const std::string& uuid, const maths::Real3& translation, const char* attribute, CommandStatus& status)
{
    // Safe to read before the type check, as GetPivot gives zero for a node of another type, and
    // that zero is then the answer.
    const maths::Real3 current = GetPivot(uuid, attribute);
    if (!SmartFootImpl::IsSmartFoot(uuid)) {
        return current;
    }
    // Measures the straight distance, not each axis: an offset of (0.000003, 0, 0.000004) has
    // length 0.000005 and is not written.
    if ((translation - current).Length() < kTolerance) {
        status = status::Unchanged;
        return current;
    }
    // Pivots have no range limits, so being finite is the only demand on the components.
    if (!std::isfinite(translation.x) || !std::isfinite(translation.y) || !std::isfinite(translation.z)) {
        gLogger.Report(QStringLiteral("Cannot set pivot translation to a value that is not a number"),
            QStringLiteral("Please try again with a finite translation"), Logger::Warning);
        status = status::Rejected;
        return current;
    }
    // Built from a default matrix, not the stored one, so the write replaces the whole attribute
    // and carries over nothing but the new translation.
    maths::Matrix4x4 matrix;
    matrix.SetTranslation(translation);
    attributes::Write(uuid, attribute, matrix);
    status = status::Changed;
    return translation;
}

// The first curve whose `output` feeds the node's `input`, its connected keys appended in element order.
void AppendKeys(const std::string& node, const char* input, const char* output, std::vector<std::string>& keys)
{
    // Appends to keys without clearing it, which lets GetKeys chain several calls into one list.
    // An input without such a curve adds nothing.
    const std::vector<std::string> curves = attributes::Graph()->GetConnectedNodes(node, input, output);
    if (curves.empty()) {
        return;
    }
    for (const std::string& element : attributes::Graph()->GetConnectedArrayElements(curves.front(), "ControlPoints")) {
        // The cast gives null for an element that does not hold a string, and an element without a
        // source is skipped because no key is connected to it.
        auto* typed = dynamic_cast<scenegraph::SGAttribute<std::string>*>(attributes::Graph()->GetAttribute(element));
        if (typed != nullptr && typed->GetSource() != nullptr) {
            keys.push_back(typed->GetValue());
        }
    }
}

} // namespace smartfootworkers

// The setters and the pivot getters rely on this test to leave nodes of other types alone.
bool SmartFootImpl::IsSmartFoot(const std::string& uuid)
{
    return NodeImpl::GetTypeId(uuid) == smartfootworkers::FootTypes::SmartFoot;
}

maths::Real3 SmartFootImpl::SetBallPivotTranslation(
    const std::string& uuid, const maths::Real3& translation, CommandStatus& status)
{
    return smartfootworkers::SetPivot(uuid, translation, "BallPivotTransform", status);
}

maths::Real3 SmartFootImpl::SetHeelPivotTranslation(
    const std::string& uuid, const maths::Real3& translation, CommandStatus& status)
{
    return smartfootworkers::SetPivot(uuid, translation, "HeelPivotTransform", status);
}

maths::Real3 SmartFootImpl::SetToePivotTranslation(
    const std::string& uuid, const maths::Real3& translation, CommandStatus& status)
{
    return smartfootworkers::SetPivot(uuid, translation, "ToePivotTransform", status);
}

double SmartFootImpl::SetFootprintScale(const std::string& uuid, double scale, CommandStatus& status)
{
    return smartfootworkers::Set(uuid, scale, smartfootworkers::kFootprintScale, status);
}

double SmartFootImpl::SetHeelStraightAngle(const std::string& uuid, double angle, CommandStatus& status)
{
    return smartfootworkers::Set(uuid, angle, smartfootworkers::kHeelStraightAngle, status);
}

double SmartFootImpl::SetToeStraightAngle(const std::string& uuid, double angle, CommandStatus& status)
{
    return smartfootworkers::Set(uuid, angle, smartfootworkers::kToeStraightAngle, status);
}

double SmartFootImpl::SetMaxBendAngle(const std::string& uuid, double angle, CommandStatus& status)
{
    return smartfootworkers::Set(uuid, angle, smartfootworkers::kMaxBendAngle, status);
}

double SmartFootImpl::SetRoll(const std::string& uuid, double roll, CommandStatus& status)
{
    return smartfootworkers::Set(uuid, roll, smartfootworkers::kRoll, status);
}

maths::Real3 SmartFootImpl::GetBallPivotTranslation(const std::string& uuid)
{
    return smartfootworkers::GetPivot(uuid, "BallPivotTransform");
}

maths::Real3 SmartFootImpl::GetHeelPivotTranslation(const std::string& uuid)
{
    return smartfootworkers::GetPivot(uuid, "HeelPivotTransform");
}

maths::Real3 SmartFootImpl::GetToePivotTranslation(const std::string& uuid)
{
    return smartfootworkers::GetPivot(uuid, "ToePivotTransform");
}

double SmartFootImpl::GetFootprintScale(const std::string& uuid)
{
    return smartfootworkers::Get(uuid, "FootprintScale");
}

double SmartFootImpl::GetHeelStraightAngle(const std::string& uuid)
{
    return smartfootworkers::Get(uuid, "HeelStraightAngle");
}

double SmartFootImpl::GetToeStraightAngle(const std::string& uuid)
{
    return smartfootworkers::Get(uuid, "ToeStraightAngle");
}

double SmartFootImpl::GetMaxBendAngle(const std::string& uuid)
{
    return smartfootworkers::Get(uuid, "MaxBendAngle");
}

double SmartFootImpl::GetRoll(const std::string& uuid)
{
    return smartfootworkers::Get(uuid, "Roll");
}

// Lists keys in a fixed order: the parent's translation, the parent's rotation, then the foot's
// own pinning mode and roll. Duplicates are not removed, so a key reached through two curves is
// listed twice.
std::vector<std::string> SmartFootImpl::GetKeys(const std::string& uuid)
{
    std::vector<std::string> keys;
    const std::vector<std::string> parents = NodeImpl::GetConnectedNodes(uuid, "ParentTransform", "WorldTransform");
    // Translation and rotation curves sit on the parent, so exactly one is needed to know where to
    // look. Any other count, zero included, gives a warning and an empty list.
    if (parents.size() != 1) {
        gLogger.Report(QString::fromStdString(attributes::Read(uuid, "Name", std::string()) + " has several parent."),
            QStringLiteral("Sorry, this is a bug. Please help us by reporting it."), Logger::Warning);
        return keys;
    }
    smartfootworkers::AppendKeys(parents.front(), "LocalTranslation", "CurrentT", keys);
    smartfootworkers::AppendKeys(parents.front(), "LocalRotation", "CurrentR", keys);
    smartfootworkers::AppendKeys(uuid, "PinningMode", "CurrentInt", keys);
    smartfootworkers::AppendKeys(uuid, "Roll", "CurrentValue", keys);
    return keys;
}

// Follows the connection opposite to the one in GetKeys: there the foot's ParentTransform leads up
// to its parent, here its WorldTransform leads down to the nodes that use it as theirs.
std::vector<std::string> SmartFootImpl::GetPivots(const std::string& uuid)
{
    std::vector<std::string> pivots;
    for (const std::string& node : NodeImpl::GetConnectedNodes(uuid, "WorldTransform", "ParentTransform")) {
        // Other kinds of node can hang below the foot too, so the type decides what is kept.
        if (NodeImpl::GetTypeId(node) == smartfootworkers::FootTypes::Pivot) {
            pivots.push_back(node);
        }
    }
    return pivots;
}

} // namespace velk::command
