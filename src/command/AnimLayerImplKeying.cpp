#include "command/AnimLayerImpl.h"

#include "command/CommandImpl.h"
#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SG6DofsSpline.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGExpMapSpline.h"
#include "scenegraph/SGQuatSpline.h"
#include "scenegraph/SGTCBSpline.h"
#include "scenegraph/SceneGraph.h"
#include "spline/ExpMapSpline.h"
#include "spline/TCBSpline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <vector>

namespace velk::command {

namespace keyingworkers {

namespace T = scene::NodeTypes;

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

template <typename V> V ReadValue(const std::string& nodeUuid, const char* attributeName, V fallback)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    auto* attribute
        = node != nullptr ? dynamic_cast<scenegraph::SGAttribute<V>*>(node->GetAttribute(attributeName)) : nullptr;
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

// The nodes whose outputs feed the input (at most one).
std::vector<std::string> Feeders(const std::string& nodeUuid, const std::string& inputName)
{
    return Graph()->GetConnectedNodes(nodeUuid, inputName, std::string());
}

std::string Feeder(const std::string& nodeUuid, const std::string& inputName)
{
    const std::vector<std::string> feeders = Feeders(nodeUuid, inputName);
    return feeders.size() == 1 ? feeders.front() : std::string();
}

bool TypeNameContains(const std::string& uuid, const char* part)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(uuid);
    return node != nullptr && node->GetTypeName().find(part) != std::string::npos;
}

// A node made by a keying that is then refused.
void DropNode(const std::string& uuid)
{
    CommandImpl::RemoveNodesFromRenderer({ uuid });
    Graph()->DeleteNode(uuid);
}

std::string NodeName(const std::string& uuid)
{
    return ReadValue(uuid, "Name", std::string());
}

void Trace(int line, const char* message)
{
    common::PrintMessage(3, "%s(%d): %s\n", __FILE__, line, message);
}

bool ReportMissingAttribute(const std::string& nodeUuid, const std::string& attributeName)
{
    gLogger.Report(QStringLiteral("Cannot key ") + QString::fromStdString(NodeName(nodeUuid))
            + QStringLiteral(" because att ") + QString::fromStdString(attributeName)
            + QStringLiteral(" does not exist."),
        gLogger.InternalErrorSolution, Logger::Error);
    return false;
}

// A link the keying needs and cannot make refuses the keying with the reason; the caller takes back what it made.
bool Connect(
    const std::string& from, const char* output, const std::string& to, const std::string& input, const char* failure)
{
    if (SceneImpl::Connect(from, output, to, input)) {
        return true;
    }
    gLogger.Report(
        QStringLiteral("Cannot key: ") + QString::fromUtf8(failure), gLogger.InternalErrorSolution, Logger::Error);
    return false;
}

// A deleted time leaves no frame to key at and nothing to drive a new curve.
bool RefusesWithoutTime()
{
    if (Graph()->NodeExists(SceneImpl::GetDefaultTime())) {
        return false;
    }
    gLogger.Report(QStringLiteral("Cannot key because the scene's time node was deleted."),
        QStringLiteral("Undo the deletion of the time node, or start a new scene."), Logger::Error);
    return true;
}

constexpr double kSameFrame = 1e-05;

// A curve holds keys at frame 0 or later only; a key it would drop must not be made, or the stack rebuilt
// without it would move the node to its curve's rest value.
bool RefusesKeyFrame(double frame)
{
    if (std::isfinite(frame) && frame >= 0.0) {
        return false;
    }
    gLogger.Report(QStringLiteral("Cannot key at frame ") + QString::number(frame),
        QStringLiteral("Keys can be set at frame 0 or later only; please move to such a frame."), Logger::Warning);
    return true;
}

bool RefusesKeyFrameQuietly(double frame)
{
    return !(std::isfinite(frame) && frame >= 0.0);
}

// How one kind of layered curve is made, linked and keyed.
struct CurveKind {
    const char* curveType;
    const char* current;
    const char* parent;
    const char* keyType;
    const char* keySuffix;
    const char* selfFailure;
    const char* wrongAttribute;
};
const CurveKind kTranslation { "TAnimCurve", "CurrentT", "ParentT", "TKey", "_TKey", "Self -> TControlPoints failed.",
    "Wrong attName in AddTKey" };
const CurveKind kRotation { "ExpMapAnimCurve", "CurrentR", "ParentR", "ExpMapKey", "_RKey",
    "Self -> RControlPoints failed.", "Wrong attName in AddRKey" };
const CurveKind kDouble { "DoubleAnimCurve", "CurrentValue", "ParentValue", "DoubleKey", "_DoubleKey",
    "Self -> ControlPoints failed.", "Wrong attName in AddDoubleKey" };

std::string CreateLayeredCurve(const char* typeName)
{
    const std::string curve = SceneImpl::CreateNode(typeName, typeName);
    if (curve.empty()) {
        return curve;
    }
    AnimLayerImpl::ConnectAnimLayerToAnimCurve(AnimLayerImpl::GetCurrent(), curve);
    if (!Connect(SceneImpl::GetDefaultTime(), "CurrentFrameOut", curve, "Frame", "CurrentFrameOut -> Frame failed.")) {
        DropNode(curve);
        return std::string();
    }
    return curve;
}

// The key node and its transform.
std::pair<std::string, std::string> CreateKey(
    const char* keyType, const std::string& keyName, const std::string& transformName, double frame)
{
    const std::string key = SceneImpl::CreateNode(keyType, keyName);
    const std::string transform = SceneImpl::CreateNode("Transform", transformName);
    SceneImpl::Connect(transform, "WorldTransform", key, "ParentTransform");
    SceneImpl::Connect(transform, "WorldRotation", key, "ParentRotation");
    Graph()->SetAttributeValue(key, "KnotValue", frame);
    return { transform, key };
}

// The steps every layered keying shares: the layer's consent, the curve of the current layer (made and put into
// the stack when missing), the stack's values at the current frame, and the key at the frame (made when
// missing). `write` then stores the corrected value from (cur, par, top, weight, key, transform).
template <typename V, typename Write>
bool AddLayeredKey(const CurveKind& kind, const std::string& nodeUuid, const std::string& attributeName, double frame,
    const V& none, Write write)
{
    if (!Graph()->HasAttribute(nodeUuid, attributeName)) {
        Trace(__LINE__, kind.wrongAttribute);
        return ReportMissingAttribute(nodeUuid, attributeName);
    }
    if (RefusesKeyFrame(frame)) {
        return false;
    }
    if (!AnimLayerImpl::IsKeyable(nodeUuid, attributeName)) {
        return false;
    }
    // A caller that does not test the layer (the curve editing) must not key a layer that cannot hold keys:
    // its weight would divide the correction by zero.
    const std::string layer = AnimLayerImpl::GetCurrent();
    if (!AnimLayerImpl::CanAddKeysInLayer(layer)) {
        return false;
    }
    std::string curve = AnimLayerImpl::GetAnimCurve(nodeUuid, attributeName, layer);
    if (curve.empty()) {
        if (RefusesWithoutTime()) {
            return false;
        }
        curve = CreateLayeredCurve(kind.curveType);
        if (curve.empty()) {
            return false;
        }
        AnimLayerImpl::InsertAnimCurve(curve, kind.parent, kind.current, nodeUuid, attributeName);
    }
    // The stack's values at the scene's current frame, whatever frame is keyed.
    const V cur = ReadValue(curve, kind.current, none);
    const V par = ReadValue(curve, kind.parent, none);
    const std::string topCurve = Feeder(nodeUuid, attributeName);
    const V top = topCurve.empty() ? none : ReadValue(topCurve, kind.current, none);

    bool created = false;
    std::string key = AnimLayerImpl::GetKey(curve, frame);
    std::string transform;
    if (key.empty()) {
        const std::string keyName = NodeName(nodeUuid) + kind.keySuffix;
        const std::string transformName
            = std::string(kind.keyType) == "TKey" ? keyName + "_Transform" : std::string("_Transform");
        std::tie(transform, key) = CreateKey(kind.keyType, keyName, transformName, frame);
        if (!Connect(key, "Self", curve, "ControlPoints", kind.selfFailure)) {
            DropNode(transform);
            DropNode(key);
            return false;
        }
        created = true;
    } else {
        const std::vector<std::string> transforms = Feeders(key, "ParentTransform");
        if (transforms.size() != 1) {
            // A damaged file can bring a key without its transform: that key cannot be set, the rest goes on.
            gLogger.Report(QStringLiteral("Cannot key ") + QString::fromStdString(NodeName(nodeUuid))
                    + QStringLiteral(": its key at this frame has no transform."),
                gLogger.InternalErrorSolution, Logger::Error);
            return false;
        }
        transform = transforms.front();
    }
    write(cur, par, top, ReadValue(curve, "Weight", 0.0), key, transform);
    SceneImpl::MarkPosesCacheStale();
    return created;
}

// Additive: current = parent + weight x value, so the stack gives the target at the current frame.
void WriteTKey(const maths::Real3& cur, const maths::Real3& par, const maths::Real3& top, double weight,
    const maths::Real3& target, const std::string&, const std::string& transform)
{
    Graph()->SetAttributeValue(transform, "LocalTranslation", (cur + (target - top) - par) / weight);
}

void WriteRKey(const maths::QuatExpMap& cur, const maths::QuatExpMap& par, const maths::QuatExpMap& top, double weight,
    const maths::QuatExpMap& target, const std::string&, const std::string& transform)
{
    maths::QuatExpMap topInverse = top;
    maths::QuatExpMap parInverse = par;
    const maths::QuatExpMap correction = target * topInverse.Inverse() * cur * parInverse.Inverse();
    // Exact at weight 1 only: the curve blends the key by the weight once more when it evaluates.
    Graph()->SetAttributeValue(
        transform, "LocalRotation", maths::QuatExpMap::Interpolate(maths::QuatExpMap(), correction, weight));
}

// The model spline under a curve node of the two kinds that key in bulk, or null.
template <typename Spline, typename Node> Spline* ModelSpline(const std::string& curve)
{
    auto* node = dynamic_cast<Node*>(Graph()->GetNode(curve));
    return node != nullptr ? node->GetSpline() : nullptr;
}

// Keys at rising frames, with what AddLayeredKey would make one call at a time. The key at each frame is corrected
// by the stack's values at the current frame as they stand before it is made; those values settle once the curve
// holds the keys around the current frame and one more on either side (the tangents of the two keys that bracket
// it come from their neighbours). Until then each key goes through AddLayeredKey, which reads them afresh; the
// rest are made with the settled values, the curve's order and tangents worked out once at the end.
template <typename V, typename Spline, typename AddOne, typename Write>
std::size_t AddLayeredKeys(const CurveKind& kind, Spline* (*spline)(const std::string&), const std::string& nodeUuid,
    const std::string& attributeName, const std::vector<double>& frames, const std::vector<V>& targets, const V& none,
    AddOne addOne, Write write)
{
    const std::size_t n = std::min(frames.size(), targets.size());
    std::size_t made = 0;
    std::size_t i = 0;
    std::string curve;
    double currentFrame = 0.0;
    std::size_t atOrBeforeCurrent = 0;
    const auto settled = [&] {
        if (i == 0 || curve.empty() || !(frames[i] - frames[i - 1] > kSameFrame) || RefusesKeyFrameQuietly(frames[i])) {
            return false;
        }
        Spline* model = spline(curve);
        return model != nullptr && i >= atOrBeforeCurrent + 2 && model->GetEndTime() < frames[i] - kSameFrame;
    };
    for (; i < n && !settled(); ++i) {
        made += addOne(frames[i], targets[i]) ? 1 : 0;
        if (curve.empty()) {
            curve = AnimLayerImpl::GetAnimCurve(nodeUuid, attributeName, AnimLayerImpl::GetCurrent());
            currentFrame = ReadValue(curve, "Frame", 0.0);
        }
        atOrBeforeCurrent += frames[i] <= currentFrame ? 1 : 0;
    }
    if (i == n) {
        return made;
    }
    const V cur = ReadValue(curve, kind.current, none);
    const V par = ReadValue(curve, kind.parent, none);
    const std::string topCurve = Feeder(nodeUuid, attributeName);
    const V top = topCurve.empty() ? none : ReadValue(topCurve, kind.current, none);
    const double weight = ReadValue(curve, "Weight", 0.0);
    const std::string keyName = NodeName(nodeUuid) + kind.keySuffix;
    const std::string transformName
        = std::string(kind.keyType) == "TKey" ? keyName + "_Transform" : std::string("_Transform");
    Spline* model = spline(curve);
    scenegraph::SGBaseAttribute* controlPoints = Graph()->GetNode(curve)->GetAttribute("ControlPoints");
    // The holds end with this block: the keys made one at a time below need the curve kept up to date.
    {
        const typename Spline::UpkeepHold upkeepHold(*model);
        // A key's transform is connected before its value is written: pulled at once, it would be evaluated twice.
        const scenegraph::SceneGraph::ConnectionPullHold pullHold(*Graph());
        for (; i < n; ++i) {
            // Frames must keep rising past the same-frame tolerance, or a later key would rewrite an earlier one.
            if (!(frames[i] - frames[i - 1] > kSameFrame) || RefusesKeyFrameQuietly(frames[i])) {
                break;
            }
            const auto [transform, key] = CreateKey(kind.keyType, keyName, transformName, frames[i]);
            // Written before the key joins the curve, which reads the key (and evaluates its transform) as it joins.
            write(cur, par, top, weight, targets[i], key, transform);
            if (!Connect(key, "Self", curve, "ControlPoints", kind.selfFailure)) {
                DropNode(transform);
                DropNode(key);
                // The keys made so far stay; the rest would fail the same way.
                i = n;
                break;
            }
            // The key reads its value again while it is the curve's newest, as the next key's reading of the stack
            // makes it do when keys are made one at a time: what it publishes (its tangents) is then the same. Its
            // transform is up to date and is not evaluated again.
            if (scenegraph::SGBaseNode* keyNode = Graph()->GetNode(key)) {
                keyNode->MarkDirty();
            }
            const std::vector<scenegraph::SGBaseAttribute*>& elements = controlPoints->Elements();
            if (!elements.empty() && elements.back()->IsDirty()) {
                elements.back()->Pull();
            }
            ++made;
        }
    }
    SceneImpl::MarkPosesCacheStale();
    for (; i < n; ++i) {
        made += addOne(frames[i], targets[i]) ? 1 : 0;
    }
    return made;
}

} // namespace keyingworkers

bool AnimLayerImpl::IsKey(const std::string& nodeUuid)
{
    return keyingworkers::TypeNameContains(nodeUuid, "Key");
}

bool AnimLayerImpl::IsAnimCurve(const std::string& nodeUuid)
{
    return keyingworkers::TypeNameContains(nodeUuid, "AnimCurve");
}

bool AnimLayerImpl::IsKeyable(const std::string& nodeUuid, const std::string& attributeName)
{
    if (keyingworkers::Graph()->GetConnectedAttributes(nodeUuid, attributeName).empty()) {
        return true;
    }
    const std::vector<std::string> feeders = keyingworkers::Feeders(nodeUuid, attributeName);
    if (feeders.size() != 1) {
        VELK_FATAL("It MUST be connected to exactly one node");
        return false;
    }
    return IsAnimCurve(feeders.front());
}

std::string AnimLayerImpl::FindKeyAtFrame(const std::string& curveUuid, double frame)
{
    auto* curve = dynamic_cast<scenegraph::SGSpline*>(keyingworkers::Graph()->GetNode(curveUuid));
    return curve != nullptr ? curve->KeyAt(frame, keyingworkers::kSameFrame) : std::string();
}

std::string AnimLayerImpl::GetKey(const std::string& curveUuid, double frame)
{
    if (!IsAnimCurve(curveUuid)) {
        return std::string();
    }
    return FindKeyAtFrame(curveUuid, frame);
}

std::string AnimLayerImpl::GetIntKey(const std::string& nodeUuid, double frame)
{
    scenegraph::SGBaseNode* node = keyingworkers::Graph()->GetNode(nodeUuid);
    // A smart foot pins like an effector: without it, a second pinning key would land on a keyed frame.
    if (node == nullptr
        || (node->GetType() != keyingworkers::T::NumIKEffector && node->GetType() != keyingworkers::T::SmartFoot)) {
        return std::string();
    }
    const std::string curve = keyingworkers::Feeder(nodeUuid, "PinningMode");
    if (curve.empty()) {
        return std::string();
    }
    return FindKeyAtFrame(curve, frame);
}

void AnimLayerImpl::InsertAnimCurve(const std::string& curveUuid, const std::string& parentAttribute,
    const std::string& currentAttribute, const std::string& nodeUuid, const std::string& attributeName)
{
    const char* const curveLink = currentAttribute == "CurrentT" ? "CurrentT -> ParentT failed." : "Connection failed.";
    const char* const attributeLink
        = currentAttribute == "CurrentT" ? "CurrentT -> LocalTranslation failed." : "Connection failed.";
    const char* const current = currentAttribute.c_str();
    const int level = GetLevel(GetCurrent());
    const std::vector<std::string> tops = keyingworkers::Feeders(nodeUuid, attributeName);
    if (tops.size() > 1) {
        VELK_FATAL("Node can have max 1 animation curve attached.");
        return;
    }
    if (tops.empty()) {
        keyingworkers::Connect(curveUuid, current, nodeUuid, attributeName, attributeLink);
        return;
    }
    const std::string top = tops.front();
    // On equal levels the new curve goes above.
    if (level >= keyingworkers::ReadValue(top, "Level", 0)) {
        SceneImpl::Disconnect(top, current, nodeUuid, attributeName);
        keyingworkers::Connect(top, current, curveUuid, parentAttribute, curveLink);
        keyingworkers::Connect(curveUuid, current, nodeUuid, attributeName, attributeLink);
        return;
    }
    // Right under the lowest curve whose level is above the new one's.
    std::string upper = top;
    std::string below = keyingworkers::Feeder(upper, parentAttribute);
    while (!below.empty() && level < keyingworkers::ReadValue(below, "Level", 0)) {
        upper = below;
        below = keyingworkers::Feeder(upper, parentAttribute);
    }
    if (!below.empty()) {
        SceneImpl::Disconnect(below, current, upper, parentAttribute);
        keyingworkers::Connect(below, current, curveUuid, parentAttribute, curveLink);
    }
    keyingworkers::Connect(
        curveUuid, current, upper, parentAttribute, currentAttribute == "CurrentT" ? curveLink : "Connection failed");
}

std::string AnimLayerImpl::CreateTAnimCurve()
{
    return keyingworkers::CreateLayeredCurve(keyingworkers::kTranslation.curveType);
}

std::string AnimLayerImpl::CreateRAnimCurve()
{
    return keyingworkers::CreateLayeredCurve(keyingworkers::kRotation.curveType);
}

std::string AnimLayerImpl::CreateDoubleAnimCurve()
{
    return keyingworkers::CreateLayeredCurve(keyingworkers::kDouble.curveType);
}

std::pair<std::string, std::string> AnimLayerImpl::CreateTKey(
    const std::string& keyName, double frame, const maths::Real3& translation)
{
    const auto created = keyingworkers::CreateKey("TKey", keyName, keyName + "_Transform", frame);
    keyingworkers::Graph()->SetAttributeValue(created.first, "LocalTranslation", translation);
    return created;
}

std::pair<std::string, std::string> AnimLayerImpl::CreateRKey(
    const std::string& keyName, double frame, const maths::QuatExpMap& rotation)
{
    const auto created = keyingworkers::CreateKey("ExpMapKey", keyName, "_Transform", frame);
    keyingworkers::Graph()->SetAttributeValue(created.first, "LocalRotation", rotation);
    return created;
}

std::pair<std::string, std::string> AnimLayerImpl::CreateDoubleKey(
    const std::string& keyName, double frame, double value)
{
    const auto created = keyingworkers::CreateKey("DoubleKey", keyName, "_Transform", frame);
    keyingworkers::Graph()->SetAttributeValue(created.second, "Value", value);
    return created;
}

std::pair<std::string, std::string> AnimLayerImpl::CreateIntKey(const std::string& keyName, double frame, int value)
{
    const auto created = keyingworkers::CreateKey("IntKey", keyName, "_Transform", frame);
    keyingworkers::Graph()->SetAttributeValue(created.second, "Value", value);
    return created;
}

bool AnimLayerImpl::AddTKey(
    const std::string& nodeUuid, const std::string& attributeName, double frame, const maths::Real3& target)
{
    return keyingworkers::AddLayeredKey(keyingworkers::kTranslation, nodeUuid, attributeName, frame,
        maths::Real3(0.0, 0.0, 0.0),
        [&](const maths::Real3& cur, const maths::Real3& par, const maths::Real3& top, double weight,
            const std::string& key,
            const std::string& transform) { keyingworkers::WriteTKey(cur, par, top, weight, target, key, transform); });
}

std::size_t AnimLayerImpl::AddTKeys(const std::string& nodeUuid, const std::string& attributeName,
    const std::vector<double>& frames, const std::vector<maths::Real3>& targets)
{
    return keyingworkers::AddLayeredKeys(
        keyingworkers::kTranslation, &keyingworkers::ModelSpline<spline::TCBSpline, scenegraph::SGTCBSpline>, nodeUuid,
        attributeName, frames, targets, maths::Real3(0.0, 0.0, 0.0),
        [&](double frame, const maths::Real3& target) { return AddTKey(nodeUuid, attributeName, frame, target); },
        &keyingworkers::WriteTKey);
}

bool AnimLayerImpl::AddRKey(
    const std::string& nodeUuid, const std::string& attributeName, double frame, const maths::QuatExpMap& target)
{
    return keyingworkers::AddLayeredKey(keyingworkers::kRotation, nodeUuid, attributeName, frame, maths::QuatExpMap(),
        [&](const maths::QuatExpMap& cur, const maths::QuatExpMap& par, const maths::QuatExpMap& top, double weight,
            const std::string& key,
            const std::string& transform) { keyingworkers::WriteRKey(cur, par, top, weight, target, key, transform); });
}

std::size_t AnimLayerImpl::AddRKeys(const std::string& nodeUuid, const std::string& attributeName,
    const std::vector<double>& frames, const std::vector<maths::QuatExpMap>& targets)
{
    return keyingworkers::AddLayeredKeys(
        keyingworkers::kRotation, &keyingworkers::ModelSpline<spline::ExpMapSpline, scenegraph::SGExpMapSpline>,
        nodeUuid, attributeName, frames, targets, maths::QuatExpMap(),
        [&](double frame, const maths::QuatExpMap& target) { return AddRKey(nodeUuid, attributeName, frame, target); },
        &keyingworkers::WriteRKey);
}

bool AnimLayerImpl::AddDoubleKey(
    const std::string& nodeUuid, const std::string& attributeName, double frame, double target)
{
    return keyingworkers::AddLayeredKey(keyingworkers::kDouble, nodeUuid, attributeName, frame, 0.0,
        [&](double cur, double par, double top, double weight, const std::string& key, const std::string&) {
            keyingworkers::Graph()->SetAttributeValue(key, "Value", ((target - top) + cur - par) / weight);
        });
}

bool AnimLayerImpl::AddIntKey(const std::string& nodeUuid, int value, double frame)
{
    if (!keyingworkers::Graph()->HasAttribute(nodeUuid, "PinningMode")) {
        keyingworkers::Trace(__LINE__, "Wrong attName in AddIntKey");
        return keyingworkers::ReportMissingAttribute(nodeUuid, "PinningMode");
    }
    if (keyingworkers::RefusesKeyFrame(frame)) {
        return false;
    }
    if (!IsKeyable(nodeUuid, "PinningMode")) {
        return false;
    }
    std::vector<std::string> curves = keyingworkers::Feeders(nodeUuid, "PinningMode");
    if (curves.empty()) {
        const std::string curve = SceneImpl::CreateNode("IntAnimCurve", "IntAnimCurve");
        // A refused key leaves no curve behind.
        const auto refuse = [&curve](const char* error) {
            keyingworkers::DropNode(curve);
            gLogger.Report(QString::fromUtf8(error), gLogger.InternalErrorSolution, Logger::Error);
            return false;
        };
        if (!SceneImpl::Connect(curve, "CurrentInt", nodeUuid, "PinningMode")) {
            return refuse("Cannot connect freshly created IntAnimCurve to effector's pinning mode");
        }
        if (!SceneImpl::Connect(SceneImpl::GetDefaultTime(), "CurrentFrameOut", curve, "Frame")) {
            return refuse("Cannot connect the time to the freshly created IntAnimCurve");
        }
        curves = keyingworkers::Feeders(nodeUuid, "PinningMode");
    }
    if (curves.size() > 1) {
        gLogger.Report(QStringLiteral("Effector's pinning mode has several input IntAnimCurve"),
            gLogger.InternalErrorSolution, Logger::Warning);
        return false;
    }
    bool created = false;
    std::string key = GetIntKey(nodeUuid, frame);
    if (key.empty()) {
        const auto made = CreateIntKey(keyingworkers::NodeName(nodeUuid) + "_IntKey", frame, value);
        key = made.second;
        if (!SceneImpl::Connect(key, "Self", curves.front(), "ControlPoints")) {
            keyingworkers::DropNode(made.first);
            keyingworkers::DropNode(key);
            gLogger.Report(
                QStringLiteral("Cannot add IntControlPoint to IntAnimCurve while keying effector's pinning mode"),
                gLogger.InternalErrorSolution, Logger::Error);
            return false;
        }
        created = true;
    }
    keyingworkers::Graph()->SetAttributeValue(key, "Value", value);
    SceneImpl::MarkPosesCacheStale();
    return created;
}

int AnimLayerImpl::KeySelected()
{
    if (!CanAddKeysInLayer(GetCurrent())) {
        return 0;
    }
    const std::vector<std::string> lights = SceneImpl::GetSelectedNodes(keyingworkers::T::Light);
    std::vector<std::string> joints = SceneImpl::GetSelectedNodes(keyingworkers::T::Joint);
    std::vector<std::string> effectors = SceneImpl::GetSelectedNodes(keyingworkers::T::NumIKEffector);
    const std::vector<std::string> cameras = SceneImpl::GetSelectedNodes(keyingworkers::T::Camera);
    const std::vector<std::string> feet = SceneImpl::GetSelectedNodes(keyingworkers::T::SmartFoot);
    if (lights.empty() && joints.empty() && effectors.empty() && cameras.empty() && feet.empty()) {
        joints = SceneImpl::GetJoints();
        effectors = SceneImpl::GetNodes(keyingworkers::T::NumIKEffector);
    } else {
        joints = joints.empty() ? joints : SceneImpl::GetInfluencedJoints(joints);
    }
    if (keyingworkers::RefusesWithoutTime()) {
        return 0;
    }
    const double frame = keyingworkers::ReadValue(SceneImpl::GetDefaultTime(), "CurrentFrameOut", 0.0);
    if (keyingworkers::RefusesKeyFrame(frame)) {
        return 0;
    }

    int created = 0;
    const auto count = [&created](bool made) { created += made ? 1 : 0; };
    const auto keyTransforms = [&](const std::vector<std::string>& nodes) {
        for (const std::string& node : nodes) {
            const std::string transform = NodeImpl::GetUpstreamTransformNode(node);
            if (transform.empty()) {
                continue;
            }
            count(AddTKey(transform, "LocalTranslation", frame,
                keyingworkers::ReadValue(transform, "LocalTranslation", maths::Real3(0.0, 0.0, 0.0))));
            count(AddRKey(transform, "LocalRotation", frame,
                keyingworkers::ReadValue(transform, "LocalRotation", maths::QuatExpMap())));
        }
    };
    const auto keyPinning = [&](const std::vector<std::string>& nodes) {
        for (const std::string& node : nodes) {
            const auto mode = keyingworkers::ReadValue(node, "PinningMode", scene::PinningMode::None);
            count(AddIntKey(node, static_cast<int>(mode), frame));
        }
    };

    keyTransforms(lights);
    keyTransforms(effectors);
    keyPinning(effectors);
    for (const std::string& joint : joints) {
        if (JointImpl::Is6DoFs(joint)) {
            count(AddTKey(joint, "LocalTranslation", frame,
                keyingworkers::ReadValue(joint, "LocalTranslation", maths::Real3(0.0, 0.0, 0.0))));
        }
        count(AddRKey(
            joint, "LocalRotation", frame, keyingworkers::ReadValue(joint, "LocalRotation", maths::QuatExpMap())));
    }
    for (const std::string& camera : cameras) {
        for (const char* attribute : { "Position", "LookAt" }) {
            count(AddTKey(
                camera, attribute, frame, keyingworkers::ReadValue(camera, attribute, maths::Real3(0.0, 0.0, 0.0))));
        }
    }
    keyTransforms(feet);
    keyPinning(feet);
    for (const std::string& foot : feet) {
        count(AddDoubleKey(foot, "Roll", frame, keyingworkers::ReadValue(foot, "Roll", 0.0)));
    }
    return created;
}

std::vector<maths::Real3> AnimLayerImpl::SampleAnimCurve(const std::string& curveUuid, int first, int last)
{
    scenegraph::SGBaseNode* node = keyingworkers::Graph()->GetNode(curveUuid);
    const int type = node != nullptr ? node->GetType() : keyingworkers::T::NoType;
    // Evaluating the curve first hands every changed key to its spline.
    for (const char* output : { "CurrentT", "CurrentR" }) {
        if (scenegraph::SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(output) : nullptr) {
            attribute->Pull();
        }
    }
    if (type == keyingworkers::T::TAnimCurve) {
        if (auto* curve = dynamic_cast<scenegraph::SGTCBSpline*>(node)) {
            return curve->SampleValues(first, last);
        }
    } else if (type == keyingworkers::T::Trajectory) {
        if (auto* trajectory = dynamic_cast<scenegraph::SG6DofsSpline*>(node)) {
            return trajectory->SampleTranslations(first, last);
        }
    } else if (type == keyingworkers::T::RAnimCurve) {
        if (auto* curve = dynamic_cast<scenegraph::SGQuatSpline*>(node)) {
            return curve->SampleValues(first, last);
        }
    } else if (type == keyingworkers::T::ExpMapAnimCurve) {
        if (auto* curve = dynamic_cast<scenegraph::SGExpMapSpline*>(node)) {
            return curve->SampleValues(first, last);
        }
    }
    return std::vector<maths::Real3>();
}

} // namespace velk::command
