/*
 * Creates, selects and tunes animation layers, and finds the curve a layer holds in the stack
 * behind an attribute. The state lives in the scene graph: the current layer is a pointer kept
 * there, while blending type, weight and level are node attributes read through a typed lookup
 * with a fallback. The setters compare with the stored value first, then check the range, write,
 * and mark the cached poses stale. GetCurrent may add a layer to the scene, whereas FindCurrent
 * only looks.
 */
#include "command/AnimLayerImpl.h"

#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "motionedit/AnimLayer.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace layerworkers {

namespace T = scene::NodeTypes;

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// The output of a curve that feeds the layer above (or the attribute) and the input it takes from below.
struct StackAttributes {
    const char* current;
    const char* parent;
};

// The layered attributes and the pair their stacks are linked by; null for any other attribute.
const StackAttributes* StackOf(const std::string& attributeName)
{
    static const StackAttributes translation { "CurrentT", "ParentT" };
    static const StackAttributes rotation { "CurrentR", "ParentR" };
    static const StackAttributes value { "CurrentValue", "ParentValue" };
    static const struct {
        const char* attribute;
        const StackAttributes* stack;
    } table[] = {
        { "LocalTranslation", &translation },
        { "Position", &translation },
        { "LookAt", &translation },
        { "LocalRotation", &rotation },
        { "Orientation", &rotation },
        { "Roll", &value },
    };
    // Exact, case-sensitive match: "Position" gives CurrentT and ParentT, "position" gives null,
    // which GetAnimCurve treats as a caller's error.
    for (const auto& row : table) {
        if (attributeName == row.attribute) {
            return row.stack;
        }
    }
    return nullptr;
}

// The node whose output feeds the input, or "" when it is unconnected or missing.
std::string FeedingNode(const std::string& nodeUuid, const std::string& inputName)
{
    const std::vector<std::string> sources = Graph()->GetConnectedNodes(nodeUuid, inputName, std::string());
    return sources.empty() ? std::string() : sources.front();
}

using BlendingType = motionedit::AnimLayer::BlendingType;

// V is deduced from the fallback and must be the attribute's stored type: otherwise the cast fails
// and the fallback comes back as if the attribute were missing. Weight is therefore read with 0.0,
// since an int 0 would miss a double attribute.
template <typename V> V ReadValue(const std::string& nodeUuid, const char* attributeName, V fallback)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    auto* attribute
        = node != nullptr ? dynamic_cast<scenegraph::SGAttribute<V>*>(node->GetAttribute(attributeName)) : nullptr;
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

bool IsLayer(const std::string& uuid)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(uuid);
    return node != nullptr && node->GetTypeName() == "AnimLayer";
}

const QString kCannotAddKeys = QStringLiteral("Cannot add keys in current layer.");

} // namespace layerworkers

std::string AnimLayerImpl::CreateNew(const std::string& name)
{
    const std::string layer = layerworkers::Graph()->CreateNode(layerworkers::T::AnimLayer, name);
    if (layer.empty()) {
        VELK_FATAL("Cannot create new animation layer.");
        return layer;
    }
    CommandStatus status = status::NothingDone;
    Select(layer, status);
    if (status != status::Changed) {
        gLogger.Report(QStringLiteral("Cannot select newly create anim layer: ") + QString::fromStdString(name),
            gLogger.InternalErrorSolution, Logger::Error);
    }
    return layer;
}

// Answers the layer in force afterwards: on rejection the recorded one, which may be empty. A
// layer that is already current is written again and still gives Changed, so CreateNew can take
// any other status as a failure.
std::string AnimLayerImpl::Select(const std::string& layerUuid, CommandStatus& status)
{
    if (!layerworkers::IsLayer(layerUuid)) {
        status = status::Rejected;
        return layerworkers::Graph()->GetCurrentAnimLayer();
    }
    layerworkers::Graph()->SetCurrentAnimLayer(layerUuid);
    status = status::Changed;
    return layerUuid;
}

std::vector<std::string> AnimLayerImpl::GetAll()
{
    return layerworkers::Graph()->GetNodesOfType(layerworkers::T::AnimLayer);
}

std::vector<std::string> AnimLayerImpl::GetAllSorted()
{
    std::vector<std::pair<int, std::string>> levels;
    for (const std::string& layer : GetAll()) {
        // The level goes first because pairs compare by first member, then second: (2, a), (0, c),
        // (0, b) sort to b, c, a.
        levels.emplace_back(GetLevel(layer), layer);
    }
    // The uuid settles equal levels, so that the layer a scene without a current one gets is always the same.
    std::sort(levels.begin(), levels.end());
    std::vector<std::string> sorted;
    sorted.reserve(levels.size());
    for (const auto& entry : levels) {
        sorted.push_back(entry.second);
    }
    return sorted;
}

std::string AnimLayerImpl::GetCurrent()
{
    const std::string current = layerworkers::Graph()->GetCurrentAnimLayer();
    if (!current.empty()) {
        return current;
    }
    if (!layerworkers::Graph()->InitAnimLayers()) {
        gLogger.Report(QStringLiteral("Cannot create Base Anim Layer."), gLogger.InternalErrorSolution, Logger::Error);
        return std::string();
    }
    // InitAnimLayers answers only success or failure, so the layer it recorded is read back from
    // the graph.
    return layerworkers::Graph()->GetCurrentAnimLayer();
}

std::string AnimLayerImpl::FindCurrent()
{
    const std::string current = layerworkers::Graph()->GetCurrentAnimLayer();
    return current.empty() ? layerworkers::Graph()->LayerToMakeCurrent() : current;
}

bool AnimLayerImpl::IsCurrent(const std::string& layerUuid)
{
    // Compares with FindCurrent rather than GetCurrent, so that asking never adds a layer to the
    // scene.
    return layerUuid == FindCurrent();
}

int AnimLayerImpl::GetBlendingType(const std::string& layerUuid)
{
    return static_cast<int>(
        layerworkers::ReadValue(layerUuid, "BlendingType", static_cast<layerworkers::BlendingType>(-1)));
}

int AnimLayerImpl::SetBlendingType(const std::string& layerUuid, int blendingType, CommandStatus& status)
{
    const int current = GetBlendingType(layerUuid);
    // Tested before the range, so repeating the stored value gives Unchanged without a warning. A
    // missing node reads as -1, so passing -1 for it ends here too.
    if (blendingType == current) {
        status = status::Unchanged;
        return current;
    }
    if (blendingType < -1 || blendingType > motionedit::AnimLayer::Additive) {
        gLogger.Report(QStringLiteral("Blending type is not valid"), QStringLiteral("Please use a valid blending type"),
            Logger::Warning);
        status = status::Rejected;
        return current;
    }
    layerworkers::Graph()->SetAttributeValue(
        layerUuid, "BlendingType", static_cast<layerworkers::BlendingType>(blendingType));
    SceneImpl::MarkPosesCacheStale();
    status = status::Changed;
    return blendingType;
}

double AnimLayerImpl::GetWeight(const std::string& layerUuid)
{
    return layerworkers::ReadValue(layerUuid, "Weight", 0.0);
}

double AnimLayerImpl::SetWeight(const std::string& layerUuid, double weight, CommandStatus& status)
{
    const double current = GetWeight(layerUuid);
    // Exact comparison: the smallest difference counts as a change. NaN equals nothing, not even a
    // stored NaN, so it goes on to the range check.
    if (weight == current) {
        status = status::Unchanged;
        return current;
    }
    // NaN needs its own test: both comparisons with it are false, so it would pass as in range.
    // The bounds themselves, 0.0 and 1.0, are accepted.
    if (std::isnan(weight) || weight < 0.0 || weight > 1.0) {
        gLogger.Report(
            QStringLiteral("Weight is not valid"), QStringLiteral("Please use a weight in [0..1]"), Logger::Warning);
        status = status::Rejected;
        return current;
    }
    layerworkers::Graph()->SetAttributeValue(layerUuid, "Weight", weight);
    SceneImpl::MarkPosesCacheStale();
    status = status::Changed;
    return weight;
}

int AnimLayerImpl::GetLevel(const std::string& layerUuid)
{
    return layerworkers::ReadValue(layerUuid, "Level", 0);
}

bool AnimLayerImpl::CanAddKeysInLayer(const std::string& layerUuid)
{
    // A deleted current layer is left in the pointer; keying into it is refused below like an ignored layer.
    // The pointer is an attribute a script or a file can set to any node: that is refused the same way.
    if (layerworkers::Graph()->NodeExists(layerUuid) && !layerworkers::IsLayer(layerUuid)) {
        gLogger.Report(
            layerworkers::kCannotAddKeys, QStringLiteral("Please select an animation layer first."), Logger::Warning);
        return false;
    }
    const int blending = GetBlendingType(layerUuid);
    if (blending != motionedit::AnimLayer::Override && blending != motionedit::AnimLayer::Additive) {
        gLogger.Report(
            layerworkers::kCannotAddKeys, QStringLiteral("Please check that it is not Ignored."), Logger::Warning);
        return false;
    }
    // The limit is 1e-4 rather than 0: a weight of 0.00005 is refused, 0.0001 passes. SetWeight
    // accepts both, so a layer can hold a valid weight and still refuse keys.
    if (GetWeight(layerUuid) < 1e-4) {
        gLogger.Report(
            layerworkers::kCannotAddKeys, QStringLiteral("Please check that weight is > 0."), Logger::Warning);
        return false;
    }
    return true;
}

// The first wire carries the layer's uuid into the curve's AnimLayer input, which GetAnimCurve
// compares to tell whose curve it is. On failure the wires already made stay in place.
bool AnimLayerImpl::ConnectAnimLayerToAnimCurve(const std::string& layerUuid, const std::string& curveUuid)
{
    static const std::pair<const char*, const char*> wires[] = {
        { "Self", "AnimLayer" },
        { "BlendingTypeOut", "BlendingType" },
        { "WeightOut", "Weight" },
        { "LevelOut", "Level" },
    };
    for (const auto& wire : wires) {
        if (!layerworkers::Graph()->Connect(layerUuid, wire.first, curveUuid, wire.second)) {
            return false;
        }
    }
    return true;
}

std::string AnimLayerImpl::GetAnimCurve(
    const std::string& nodeUuid, const std::string& attributeName, const std::string& layerUuid)
{
    if (nodeUuid.empty()) {
        VELK_FATAL("Should pass nodeUuid here.");
        return std::string();
    }
    const layerworkers::StackAttributes* stack = layerworkers::StackOf(attributeName);
    if (stack == nullptr) {
        VELK_FATAL("Should pass attName here.");
        return std::string();
    }
    // Read straight from the pointer, since GetCurrent could create a layer during what is only a
    // lookup.
    const std::string layer = layerUuid.empty() ? layerworkers::Graph()->GetCurrentAnimLayer() : layerUuid;
    std::string curve = layerworkers::FeedingNode(nodeUuid, attributeName);
    if (curve.empty()) {
        return std::string();
    }
    scenegraph::SGBaseNode* top = layerworkers::Graph()->GetNode(curve);
    // A smart foot can feed the attribute itself, in which case there is no curve stack to walk.
    if (top == nullptr || top->GetType() == layerworkers::T::SmartFoot) {
        return std::string();
    }
    // Goes one curve down per step. With C over B over A on LocalTranslation, asking for A's layer
    // follows ParentT from C to B to A and stops there; a layer without a curve runs out below A
    // and gives an empty string.
    while (layerworkers::ReadValue(curve, "AnimLayer", std::string()) != layer) {
        curve = layerworkers::FeedingNode(curve, stack->parent);
        if (curve.empty()) {
            return std::string();
        }
    }
    return curve;
}

} // namespace velk::command
