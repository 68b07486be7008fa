/*
 * Keeps the timeline's key selection, finds and deletes keys, and gathers them by time into
 * keyframes. The selection is held by a group node in the scene graph: edits rewrite its Nodes
 * list and Leader, while queries read its SelectedNodes. Deleting the selection takes a key out of
 * both key selections before removing it; a curve that has lost its last key goes next, and the
 * stack is linked again around the gap. The keyframe map starts from the joints' keys, because
 * only those count towards fullBody.
 */
#include "command/AnimCurvesViewImpl.h"
#include "command/AnimLayerImpl.h"
#include "command/CameraImpl.h"
#include "command/CommandImpl.h"
#include "command/EffectorImpl.h"
#include "command/JointImpl.h"
#include "command/LightImpl.h"
#include "command/SceneImpl.h"
#include "command/SmartFootImpl.h"
#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace keyframeworkers {

namespace T = scene::NodeTypes;

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

std::string KeysGroup()
{
    return Graph()->GetKeysSelectionGroupUuid();
}

std::vector<std::string> GroupNodes()
{
    std::vector<std::string> nodes;
    Graph()->GetAttributeValue(KeysGroup(), "Nodes", nodes);
    return nodes;
}

// Writes Nodes, then Leader = the list's last key ("" when empty).
void WriteGroup(const std::vector<std::string>& keys)
{
    Graph()->SetAttributeValue(KeysGroup(), "Nodes", keys);
    Graph()->SetAttributeValue(KeysGroup(), "Leader", keys.empty() ? std::string() : keys.back());
}

void Trace(int line, const char* message)
{
    common::PrintMessage(3, "%s(%d): %s\n", __FILE__, line, message);
}

// found tells a key standing at frame 0 from a node whose KnotValue could not be read; KeysInRange
// leaves the latter out.
double Knot(const std::string& keyUuid, bool& found)
{
    double frame = 0.0;
    found = Graph()->GetAttributeValue(keyUuid, "KnotValue", frame);
    return frame;
}

// The value a ControlPoints element carries: the uuid of the key feeding it.
std::string ElementKey(const std::string& elementUuid)
{
    auto* element = dynamic_cast<scenegraph::SGAttribute<std::string>*>(Graph()->GetAttribute(elementUuid));
    return element != nullptr ? element->GetValue() : std::string();
}

// The pair linking a curve into its stack: the output feeding the curve above (or the attribute) and the
// input fed by the curve below. Integer curves have no stack.
const char* const* StackLinkOf(int curveType)
{
    // Index 0 is the output and index 1 the input; DeleteEmptyCurve relies on that order. The
    // arrays are static because the returned pointer outlives the call.
    static const char* const translation[] = { "CurrentT", "ParentT" };
    static const char* const rotation[] = { "CurrentR", "ParentR" };
    static const char* const value[] = { "CurrentValue", "ParentValue" };
    switch (curveType) {
    case T::TAnimCurve:
        return translation;
    case T::RAnimCurve:
    case T::ExpMapAnimCurve:
        return rotation;
    case T::DoubleAnimCurve:
        return value;
    default:
        return nullptr;
    }
}

// Deletes a curve left without keys. The curve below it takes its place in the stack, so that the layers below
// still drive the attribute.
void DeleteEmptyCurve(const std::string& curveUuid)
{
    scenegraph::SGBaseNode* curve = Graph()->GetNode(curveUuid);
    const char* const* link = curve != nullptr ? StackLinkOf(curve->GetType()) : nullptr;
    std::vector<std::string> below;
    std::vector<std::string> above;
    if (link != nullptr) {
        // Looked up before DeleteNode, which takes the curve's connections with it. Attributes
        // rather than nodes are collected, since they are the two ends to connect afterwards.
        below = Graph()->GetConnectedAttributes(curveUuid, link[1]);
        above = Graph()->GetConnectedAttributes(curveUuid, link[0]);
    }
    Graph()->DeleteNode(curveUuid);
    // Nothing below means the bottom curve went, and the curve above is left with its parent input
    // unconnected. Integer curves also end here, as no neighbours were collected for them.
    if (below.size() != 1) {
        return;
    }
    // With C over B over A in a translation stack, deleting B connects A's CurrentT to C's
    // ParentT. Had C gone instead, the destination would be the node's attribute itself, driven by
    // B from then on.
    for (const std::string& destination : above) {
        // Recorded in the input, so that redoing the deletion links the stack again.
        if (Graph()->Connect(below.front(), destination)) {
            Graph()->RecordModification(Graph()->GetAttribute(destination));
        }
    }
}

// The curve feeding the node's attribute (the top of its stack), for joints and transforms only.
std::string TopCurve(const std::string& nodeUuid, const char* attributeName)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    if (node == nullptr || (node->GetType() != T::Joint && node->GetType() != T::Transform)) {
        return std::string();
    }
    const std::vector<std::string> curves = Graph()->GetConnectedNodes(nodeUuid, attributeName, std::string());
    return curves.size() == 1 ? curves.front() : std::string();
}

std::vector<std::string> KeysInRange(const std::string& curveUuid, double start, double end)
{
    std::vector<std::string> keys;
    for (const std::string& key : AnimLayerImpl::GetKeys(curveUuid)) {
        bool found = false;
        const double frame = Knot(key, found);
        // Both ends are included and compared without tolerance: with keys at 0, 10 and 20, the
        // range 10 to 20 gives the last two.
        if (found && frame >= start && frame <= end) {
            keys.push_back(key);
        }
    }
    return keys;
}

} // namespace keyframeworkers

std::vector<std::string> AnimLayerImpl::GetSelectedKeys()
{
    std::vector<std::string> keys;
    keyframeworkers::Graph()->GetAttributeValue(keyframeworkers::KeysGroup(), "SelectedNodes", keys);
    return keys;
}

bool AnimLayerImpl::IsKeySelected(const std::string& keyUuid)
{
    const std::vector<std::string> keys = GetSelectedKeys();
    return std::find(keys.begin(), keys.end(), keyUuid) != keys.end();
}

void AnimLayerImpl::SelectKey(const std::string& keyUuid, bool eraseGroup, bool toggleIfSelected, CommandStatus& status)
{
    // A uuid that is no key leaves status untouched, so the caller must set it beforehand.
    if (!IsKey(keyUuid)) {
        keyframeworkers::Trace(__LINE__, "We should have a key here.");
        return;
    }
    std::vector<std::string> keys;
    if (eraseGroup) {
        keys.push_back(keyUuid);
    } else {
        keys = keyframeworkers::GroupNodes();
        const auto found = std::find(keys.begin(), keys.end(), keyUuid);
        // A key already listed keeps its place when not toggled. As Leader is the last entry,
        // selecting a again in {a, b} leaves b as leader, while toggling b off makes it a.
        if (found == keys.end()) {
            keys.push_back(keyUuid);
        } else if (toggleIfSelected) {
            keys.erase(found);
        }
    }
    keyframeworkers::WriteGroup(keys);
    status = status::Changed;
}

void AnimLayerImpl::DeselectKey(const std::string& keyUuid, CommandStatus& status)
{
    if (!IsKey(keyUuid)) {
        keyframeworkers::Trace(__LINE__, "We should have a key here.");
        return;
    }
    std::vector<std::string> keys = keyframeworkers::GroupNodes();
    const auto found = std::find(keys.begin(), keys.end(), keyUuid);
    if (found != keys.end()) {
        keys.erase(found);
    }
    keyframeworkers::WriteGroup(keys);
    status = status::Changed;
}

void AnimLayerImpl::SelectKeyframe(
    const std::vector<std::string>& keyUuids, bool eraseGroup, bool toggleIfSelected, CommandStatus& status)
{
    // Cleared once up front, and the keys are then added with eraseGroup false; passing it on
    // would make every key replace the one before, leaving just the last.
    if (eraseGroup) {
        DeselectAllKeys(status);
    }
    // Toggling goes key by key, not for the keyframe as a whole: with a selected, toggling {a, b}
    // leaves b alone. A uuid that is no key is passed over, and the result is still Changed.
    for (const std::string& key : keyUuids) {
        CommandStatus keyStatus = status::NothingDone;
        SelectKey(key, false, toggleIfSelected, keyStatus);
    }
    status = status::Changed;
}

void AnimLayerImpl::DeselectKeyframe(const std::vector<std::string>& keyUuids, CommandStatus& status)
{
    for (const std::string& key : keyUuids) {
        CommandStatus keyStatus = status::NothingDone;
        DeselectKey(key, keyStatus);
    }
    status = status::Changed;
}

void AnimLayerImpl::DeselectAllKeys(CommandStatus& status)
{
    if (GetSelectedKeys().empty()) {
        status = status::Unchanged;
        return;
    }
    keyframeworkers::WriteGroup(std::vector<std::string>());
    status = status::Changed;
}

void AnimLayerImpl::DeleteKey(const std::string& keyUuid, CommandStatus& status)
{
    if (!IsKey(keyUuid)) {
        keyframeworkers::Trace(__LINE__, "We should have a key here.");
        return;
    }
    CommandImpl::RemoveNodesFromRenderer({ keyUuid });
    // Must be read while the key still exists: its Self connection is the way from the key to its
    // curve.
    const std::vector<std::string> curves
        = keyframeworkers::Graph()->GetConnectedNodes(keyUuid, "Self", "ControlPoints");
    VELK_CHECK(curves.size() == 1, "A key must be connected to exactly ONE animation curve");
    keyframeworkers::Graph()->DeleteNode(keyUuid);
    SceneImpl::MarkPosesCacheStale();
    for (const std::string& curve : curves) {
        // Starts at -1 so that an unreadable NbKeys is not taken for an empty curve. The count is
        // read after the key's deletion, so 0 means that this was the last key.
        int keys = -1;
        keyframeworkers::Graph()->GetAttributeValue(curve, "NbKeys", keys);
        if (keys == 0) {
            keyframeworkers::DeleteEmptyCurve(curve);
        }
    }
    status = status::Changed;
}

void AnimLayerImpl::DeleteSelectedKeys(CommandStatus& status)
{
    const std::vector<std::string> selected = GetSelectedKeys();
    if (selected.empty()) {
        status = status::Unchanged;
        return;
    }
    for (const std::string& key : selected) {
        CommandStatus keyStatus = status::NothingDone;
        // Both deselections come before the deletion: DeselectKey turns away a uuid that is no
        // longer a key, which would leave the deleted key's uuid in the group.
        DeselectKey(key, keyStatus);
        AnimCurvesViewImpl::DeselectKey(key, keyStatus);
        DeleteKey(key, keyStatus);
    }
    status = status::Changed;
}

std::vector<std::string> AnimLayerImpl::GetKeys(const std::string& curveUuid)
{
    std::vector<std::string> keys;
    if (!IsAnimCurve(curveUuid)) {
        return keys;
    }
    for (const std::string& element : keyframeworkers::Graph()->GetConnectedArrayElements(curveUuid, "ControlPoints")) {
        keys.push_back(keyframeworkers::ElementKey(element));
    }
    return keys;
}

std::vector<std::string> AnimLayerImpl::GetConnectedKeys(const std::string& curveUuid)
{
    std::vector<std::string> keys;
    if (curveUuid.empty()) {
        return keys;
    }
    for (const std::string& element : keyframeworkers::Graph()->GetConnectedArrayElements(curveUuid, "ControlPoints")) {
        auto* point
            = dynamic_cast<scenegraph::SGAttribute<std::string>*>(keyframeworkers::Graph()->GetAttribute(element));
        // Goes by the element's source, not its value, so an unconnected element is dropped.
        // Unlike GetKeys, this method does not ask whether the node is an animation curve.
        if (point != nullptr && point->GetSource() != nullptr) {
            keys.push_back(point->GetValue());
        }
    }
    return keys;
}

std::string AnimLayerImpl::GetRKey(const std::string& nodeUuid, double frame)
{
    // Only the top curve is searched: a key that a lower layer holds at this frame is not found.
    const std::string curve = keyframeworkers::TopCurve(nodeUuid, "LocalRotation");
    return curve.empty() ? std::string() : FindKeyAtFrame(curve, frame);
}

std::string AnimLayerImpl::GetTKey(const std::string& nodeUuid, double frame)
{
    const std::string curve = keyframeworkers::TopCurve(nodeUuid, "LocalTranslation");
    return curve.empty() ? std::string() : FindKeyAtFrame(curve, frame);
}

std::vector<std::string> AnimLayerImpl::GetRKeys(const std::string& nodeUuid, double start, double end)
{
    const std::string curve = keyframeworkers::TopCurve(nodeUuid, "LocalRotation");
    return curve.empty() ? std::vector<std::string>() : keyframeworkers::KeysInRange(curve, start, end);
}

std::vector<std::string> AnimLayerImpl::GetTKeys(const std::string& nodeUuid, double start, double end)
{
    const std::string curve = keyframeworkers::TopCurve(nodeUuid, "LocalTranslation");
    return curve.empty() ? std::vector<std::string>() : keyframeworkers::KeysInRange(curve, start, end);
}

AnimLayerImpl::KeyframeMap AnimLayerImpl::GetKeyframes()
{
    namespace T = scene::NodeTypes;
    using KeysOfNode = std::vector<std::string> (*)(const std::string&);
    // The function pointer lets one loop serve the GetKeys of five classes; keys follow the order
    // of their nodes.
    const auto keysOf = [](const std::vector<std::string>& nodes, KeysOfNode keysOfNode) {
        std::vector<std::string> keys;
        for (const std::string& node : nodes) {
            const std::vector<std::string> nodeKeys = keysOfNode(node);
            keys.insert(keys.end(), nodeKeys.begin(), nodeKeys.end());
        }
        return keys;
    };
    // Judged on the whole selection, not kind by kind: with just a light selected, the effectors
    // are the selected ones, that is none, and not all of the scene's.
    const bool nothingSelected = SceneImpl::GetSelectedNodes(0).empty();
    const std::vector<std::string> joints = nothingSelected
        ? SceneImpl::GetJoints()
        : SceneImpl::GetInfluencedJoints(SceneImpl::GetSelectedNodes(T::Joint));
    const std::vector<std::string> effectors
        = nothingSelected ? SceneImpl::GetNodes(T::NumIKEffector) : SceneImpl::GetSelectedNodes(T::NumIKEffector);
    const std::vector<std::vector<std::string>> otherKeys {
        keysOf(effectors, &EffectorImpl::GetKeys),
        keysOf(SceneImpl::GetSelectedNodes(T::Light), &LightImpl::GetKeys),
        keysOf(SceneImpl::GetSelectedNodes(T::Camera), &CameraImpl::GetKeys),
        keysOf(SceneImpl::GetSelectedNodes(T::SmartFoot), &SmartFootImpl::GetKeys),
    };
    // The count is of the scene's joints, not the selected ones: with 3 of 20 joints selected, a
    // keyframe still needs more than 20 joint keys to be full body.
    return MergeKeyframes(keysOf(joints, &JointImpl::GetKeys), otherKeys, SceneImpl::GetJoints().size());
}

void AnimLayerImpl::AddKeysToKeyframes(const std::vector<std::string>& keyUuids, KeyframeMap& keyframes)
{
    for (const std::string& key : keyUuids) {
        bool found = false;
        const double frame = keyframeworkers::Knot(key, found);
        // Times are matched as exact doubles: keys at 10 and 10.000001 land in two keyframes.
        keyframes[frame].keys.push_back(key);
    }
}

AnimLayerImpl::KeyframeMap AnimLayerImpl::MergeKeyframes(const std::vector<std::string>& jointKeys,
    const std::vector<std::vector<std::string>>& otherKeys, std::size_t jointCount)
{
    KeyframeMap result;
    AddKeysToKeyframes(jointKeys, result);
    // Done before the other kinds join, so their keys do not count. With 20 joints, 20 joint keys
    // at one time give false and 21 give true.
    for (auto& entry : result) {
        entry.second.fullBody = entry.second.keys.size() > jointCount;
    }
    for (const std::vector<std::string>& keys : otherKeys) {
        KeyframeMap kind;
        AddKeysToKeyframes(keys, kind);
        for (const auto& entry : kind) {
            // Creates the keyframe when no joint key stands at this time, and fullBody then stays
            // false.
            Keyframe& keyframe = result[entry.first];
            keyframe.keys.insert(keyframe.keys.end(), entry.second.keys.begin(), entry.second.keys.end());
        }
    }
    return result;
}

} // namespace velk::command
