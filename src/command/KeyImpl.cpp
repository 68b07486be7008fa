/*
 * Reads and changes the attributes of animation keys in the scene graph, and decides which changes
 * are acceptable. The setters for TCB values, tangent modes and time share one pattern: leave
 * alone what already matches, refuse bad input with a Warning, write, then mark the poses cache
 * stale. They report the outcome through a CommandStatus, from which the Key commands derive undo
 * versions, signals and redraws. Nothing here locks or signals, so the caller must hold the scene
 * mutex. GetAnimatedNode only reads, following connections from a key through its curves to the
 * node they drive.
 */
#include "command/KeyImpl.h"

#include "command/NodeAttributes.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::command {

namespace keyworkers {

using attributes::Find;
using attributes::Graph;
using attributes::Read;
using attributes::Write;

// Matches any type name that contains "Key", so TKey, QuatKey and ExpMapKey all pass. An unknown
// uuid gives false.
bool IsKey(const std::string& uuid)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(uuid);
    return node != nullptr && node->GetTypeName().find("Key") != std::string::npos;
}

// The line is a parameter because __LINE__ written in here would name this function instead of the
// place that reports.
void Trace(int line, const char* message)
{
    common::PrintMessage(3, "%s(%d): %s", __FILE__, line, message);
}

// One TCB parameter: its attribute and the Warning that refuses a value outside [-1, 1].
struct TcbParameter {
    const char* attribute;
    const char* error;
    const char* solution;
};
const TcbParameter kTension { "Tension", "Cannot set tension", "Please try again with a correction tension value" };
const TcbParameter kContinuity { "Continuity", "Cannot set continuity",
    "Please try again with a correction continuity value" };
const TcbParameter kBias { "Bias", "Cannot set bias", "Please try again with a correction bias value" };

double GetTcb(const TcbParameter& parameter, const std::string& keyUuid)
{
    // The fallback is the largest double, far outside [-1, 1], so it cannot be confused with a
    // stored setting.
    return Read(keyUuid, parameter.attribute, std::numeric_limits<double>::max());
}

double SetTcb(const TcbParameter& parameter, const std::string& keyUuid, double value, CommandStatus& status)
{
    const double current = GetTcb(parameter, keyUuid);
    // Compared exactly and before the range check, so sending the stored value again neither warns
    // nor writes.
    if (value == current) {
        status = status::Unchanged;
        return current;
    }
    // NaN needs its own test because both range comparisons are false for it; without that test it
    // would be written.
    if (std::isnan(value) || value < -1.0 || value > 1.0) {
        gLogger.Report(QString::fromUtf8(parameter.error), QString::fromUtf8(parameter.solution), Logger::Warning);
        status = status::Rejected;
        return current;
    }
    Write(keyUuid, parameter.attribute, value);
    // Needed after each real write, since poses cached earlier were computed from the old value.
    // The early returns above skip it because they changed nothing.
    SceneImpl::MarkPosesCacheStale();
    status = status::Changed;
    return value;
}

int GetTangentMode(const char* attribute, const std::string& keyUuid)
{
    // The fallback is -1, which is no valid mode, so callers can recognise a mode that could not
    // be read.
    return static_cast<int>(Read(keyUuid, attribute, static_cast<scene::KeyTangentMode>(-1)));
}

int SetTangentMode(const char* attribute, const std::string& keyUuid, int mode, CommandStatus& status)
{
    if (!IsKey(keyUuid)) {
        Trace(__LINE__, "Should be a key");
    }
    const int current = GetTangentMode(attribute, keyUuid);
    if (mode == current) {
        status = status::Unchanged;
        return current;
    }
    // The unsigned cast lets one comparison catch both ends: -1 turns into a huge number and fails
    // just like a mode that is too high. This relies on TCB being the highest valid mode.
    if (static_cast<unsigned>(mode) > static_cast<unsigned>(scene::KeyTangentMode::TCB)) {
        gLogger.Report(QStringLiteral("Cannot set tangent"),
            QStringLiteral("Please try again with a correct tangent mode value"), Logger::Warning);
        status = status::Rejected;
        return current;
    }
    Write(keyUuid, attribute, static_cast<scene::KeyTangentMode>(mode));
    SceneImpl::MarkPosesCacheStale();
    status = status::Changed;
    return mode;
}

// Applies the mode key by key and merges the outcomes: one changed key makes the whole call
// Changed. With modes 1, 1 and 2 and a request for 2, two keys change and the result is Changed.
// Refusals merge into Unchanged, though each refused key has already reported its own Warning. The
// requested mode is returned in every case.
int SetSelectedTangentMode(
    const char* attribute, const std::vector<std::string>& keyUuids, int mode, CommandStatus& status)
{
    if (keyUuids.empty()) {
        status = status::Unchanged;
        return mode;
    }
    bool changed = false;
    for (const std::string& key : keyUuids) {
        CommandStatus keyStatus = status::NothingDone;
        // Kept apart from the line that combines the results, so that the short-circuiting ||
        // cannot skip the remaining keys once one has changed.
        SetTangentMode(attribute, key, mode, keyStatus);
        changed = changed || keyStatus == status::Changed;
    }
    status = changed ? status::Changed : status::Unchanged;
    return mode;
}

// Frames closer together than this count as the same frame, both when deciding whether a key moves
// at all and when looking for an occupied frame.
constexpr double kSameFrame = 1e-05;

// The curve a key's Self feeds, or "".
std::string CurveOfKey(const std::string& keyUuid)
{
    const std::vector<std::string> curves = Graph()->GetConnectedNodes(keyUuid, "Self", "ControlPoints");
    return curves.empty() ? std::string() : curves.front();
}

// Whether another key of the curve than those moving stands within the tolerance of the frame: the curve
// would then hold two control points at one time.
bool FrameTakenOnCurve(const std::string& curveUuid, const std::vector<std::string>& moving, double frame)
{
    // Each array element holds the uuid of one control point, so the key is looked up through the
    // element's value.
    for (const std::string& element : Graph()->GetConnectedArrayElements(curveUuid, "ControlPoints")) {
        auto* attribute = dynamic_cast<scenegraph::SGAttribute<std::string>*>(Graph()->GetAttribute(element));
        const std::string other = attribute != nullptr ? attribute->GetValue() : std::string();
        // Empty slots hold no key, and moving keys are leaving their present frame, so neither can
        // occupy the target.
        if (other.empty() || std::find(moving.begin(), moving.end(), other) != moving.end()) {
            continue;
        }
        auto* knot = Find<double>(other, "KnotValue");
        if (knot != nullptr && std::fabs(knot->GetValue() - frame) < kSameFrame) {
            return true;
        }
    }
    return false;
}

} // namespace keyworkers

double KeyImpl::GetTension(const std::string& keyUuid)
{
    return keyworkers::GetTcb(keyworkers::kTension, keyUuid);
}

double KeyImpl::GetContinuity(const std::string& keyUuid)
{
    return keyworkers::GetTcb(keyworkers::kContinuity, keyUuid);
}

double KeyImpl::GetBias(const std::string& keyUuid)
{
    return keyworkers::GetTcb(keyworkers::kBias, keyUuid);
}

double KeyImpl::SetTension(const std::string& keyUuid, double value, CommandStatus& status)
{
    return keyworkers::SetTcb(keyworkers::kTension, keyUuid, value, status);
}

double KeyImpl::SetContinuity(const std::string& keyUuid, double value, CommandStatus& status)
{
    return keyworkers::SetTcb(keyworkers::kContinuity, keyUuid, value, status);
}

double KeyImpl::SetBias(const std::string& keyUuid, double value, CommandStatus& status)
{
    return keyworkers::SetTcb(keyworkers::kBias, keyUuid, value, status);
}

int KeyImpl::GetXTangentMode(const std::string& keyUuid)
{
    return keyworkers::GetTangentMode("XTangentMode", keyUuid);
}

int KeyImpl::GetYTangentMode(const std::string& keyUuid)
{
    return keyworkers::GetTangentMode("YTangentMode", keyUuid);
}

int KeyImpl::GetZTangentMode(const std::string& keyUuid)
{
    return keyworkers::GetTangentMode("ZTangentMode", keyUuid);
}

int KeyImpl::SetXTangentMode(const std::string& keyUuid, int mode, CommandStatus& status)
{
    return keyworkers::SetTangentMode("XTangentMode", keyUuid, mode, status);
}

int KeyImpl::SetYTangentMode(const std::string& keyUuid, int mode, CommandStatus& status)
{
    return keyworkers::SetTangentMode("YTangentMode", keyUuid, mode, status);
}

int KeyImpl::SetZTangentMode(const std::string& keyUuid, int mode, CommandStatus& status)
{
    return keyworkers::SetTangentMode("ZTangentMode", keyUuid, mode, status);
}

int KeyImpl::SetSelectedKeysXTangentMode(const std::vector<std::string>& keyUuids, int mode, CommandStatus& status)
{
    return keyworkers::SetSelectedTangentMode("XTangentMode", keyUuids, mode, status);
}

int KeyImpl::SetSelectedKeysYTangentMode(const std::vector<std::string>& keyUuids, int mode, CommandStatus& status)
{
    return keyworkers::SetSelectedTangentMode("YTangentMode", keyUuids, mode, status);
}

int KeyImpl::SetSelectedKeysZTangentMode(const std::vector<std::string>& keyUuids, int mode, CommandStatus& status)
{
    return keyworkers::SetSelectedTangentMode("ZTangentMode", keyUuids, mode, status);
}

void KeyImpl::SetSelectedKeysLeader(const std::string& keyUuid)
{
    // The leader is stored on the selection group, not on the key. No pose depends on this write,
    // so the poses cache is not marked.
    keyworkers::Write(SceneImpl::GetDefaultKeysInACVSelectionGroup(), "Leader", keyUuid);
}

// Moves all the keys or none: the whole set is checked before the first write. Pass each key once,
// since a key listed twice counts as two keys of one curve and is refused.
void KeyImpl::SetTime(const std::vector<std::string>& keyUuids, double frame, CommandStatus& status)
{
    std::vector<std::string> moving;
    for (const std::string& key : keyUuids) {
        auto* knot = keyworkers::Find<double>(key, "KnotValue");
        // Drops keys that have no time or already stand at the frame. A NaN frame fails this
        // comparison for every key, so nothing moves; an infinite one gets through here and is
        // refused below.
        if (knot != nullptr && std::fabs(knot->GetValue() - frame) > keyworkers::kSameFrame) {
            moving.push_back(key);
        }
    }
    // The status keeps the caller's initial value here, so a request that moves nothing counts
    // neither as a change nor as a refusal.
    if (moving.empty()) {
        return;
    }
    // A curve keeps its control points apart and at times from 0 on: a key moved onto another of its curve
    // (or two of one curve moved together), or before frame 0, would vanish from the curve or merge.
    bool refused = !std::isfinite(frame) || frame < 0.0;
    std::vector<std::string> curves;
    for (std::size_t i = 0; !refused && i < moving.size(); ++i) {
        const std::string curve = keyworkers::CurveOfKey(moving[i]);
        // A key on no curve has no neighbours to collide with.
        if (curve.empty()) {
            continue;
        }
        // A curve already seen means two moving keys would land on the same frame. A listed key
        // that already stands there blocks as well: with A at 10 and B at 5 on one curve, moving
        // both to 10 leaves only B moving, and A occupies the frame.
        refused = std::find(curves.begin(), curves.end(), curve) != curves.end()
            || keyworkers::FrameTakenOnCurve(curve, moving, frame);
        curves.push_back(curve);
    }
    if (refused) {
        gLogger.Report(QStringLiteral("Cannot move keys to frame ") + QString::number(frame),
            QStringLiteral("Please choose a frame from 0 on where the moved keys' curves have no key yet."),
            Logger::Warning);
        status = status::Rejected;
        return;
    }
    for (const std::string& key : moving) {
        keyworkers::Write(key, "KnotValue", frame);
    }
    // One mark after the last write is enough for all the moved keys.
    SceneImpl::MarkPosesCacheStale();
    status = status::Changed;
}

// Finds the key's curve, climbs to the topmost curve of its chain and returns the node that curve
// drives. The result is empty when the uuid is not a key, the key type drives no transform, or a
// connection is absent.
std::string KeyImpl::GetAnimatedNode(const std::string& keyUuid)
{
    if (!keyworkers::IsKey(keyUuid)) {
        gLogger.Report(QStringLiteral("Cannot get animated node for given key."),
            QStringLiteral("Please try again with a correct key"), Logger::Warning);
        return std::string();
    }
    // The attribute names of one kind of transform: a curve's output, the input through which it
    // feeds a curve above, and the input of the driven node.
    struct Chain {
        const char* current;
        const char* parent;
        const char* driven;
    };
    static const Chain translation { "CurrentT", "ParentT", "LocalTranslation" };
    static const Chain rotation { "CurrentR", "ParentR", "LocalRotation" };
    // The node can be dereferenced because IsKey has already ruled out a null one. The type is now
    // compared exactly, unlike the substring match in IsKey.
    const std::string type = keyworkers::Graph()->GetNode(keyUuid)->GetTypeName();
    const Chain* chain = type == "TKey"              ? &translation
        : (type == "QuatKey" || type == "ExpMapKey") ? &rotation
                                                     : nullptr;
    if (chain == nullptr) {
        // Double and integer keys drive no transform.
        return std::string();
    }
    const std::vector<std::string> curves = keyworkers::Graph()->GetConnectedNodes(keyUuid, "Self", "ControlPoints");
    // Several curves are only traced, and the first is then followed; having none ends the search.
    if (curves.size() != 1) {
        keyworkers::Trace(__LINE__, "We should have one animation curve only.\n");
        if (curves.empty()) {
            return std::string();
        }
    }
    std::string curve = curves.front();
    // Climbs while the curve's output feeds another curve's parent input. For a TKey on C1, with
    // C1's CurrentT connected to C2's ParentT and C2's CurrentT to a node's LocalTranslation, the
    // climb stops at C2 and the node is found below. The connections must not form a ring, or the
    // loop would not end.
    for (std::vector<std::string> above = keyworkers::Graph()->GetConnectedNodes(curve, chain->current, chain->parent);
         !above.empty(); above = keyworkers::Graph()->GetConnectedNodes(curve, chain->current, chain->parent)) {
        curve = above.front();
    }
    const std::vector<std::string> driven
        = keyworkers::Graph()->GetConnectedNodes(curve, chain->current, chain->driven);
    if (driven.empty()) {
        keyworkers::Trace(__LINE__, "Animation curve is not connected");
        return std::string();
    }
    // If the top curve drives several nodes, only the first is returned.
    return driven.front();
}

} // namespace velk::command
