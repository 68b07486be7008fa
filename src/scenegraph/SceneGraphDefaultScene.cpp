/*
 * Builds the content a new scene starts with, and turns an imported tree of model objects into
 * connected graph nodes. Reset clears the graph and runs Init, which makes the default nodes in a
 * fixed order and stores their uuids in members that later steps and the document reader look up.
 * The animation layer methods choose or create a layer and aim one pointer node at it.
 * ImportNodeTree recurses from parent to child, wiring transforms and joints on the way back up,
 * and publishes the root joints when its outermost call ends.
 */
#include "scenegraph/SceneGraph.h"

#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "motionedit/AnimLayer.h"
#include "scene/BaseNode.h"
#include "scene/Color.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "skeleton/AnatomicalJoint.h"
#include "skeleton/ChainLengthMemo.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace velk::scenegraph {

namespace T = scene::NodeTypes;

namespace {

const char* const kFollowingConnection = "Following connection could not be made:";

// Writes a value on the attribute found by name and records it, as a command would.
template <typename V> void SetAndRecord(SceneGraph& graph, SGBaseNode* node, const char* name, const V& value)
{
    // V is deduced from the argument and must match the attribute's type exactly: 40.0 looks for
    // SGAttribute<double>, while 40 would look for SGAttribute<int>. An unknown name or a mismatch
    // leaves the attribute as it was, without a message.
    auto* attribute = dynamic_cast<SGAttribute<V>*>(node->GetAttribute(name));
    if (attribute == nullptr) {
        return;
    }
    attribute->SetValue(value);
    graph.RecordModification(attribute);
}

SGBaseAttribute* AttributeOf(SGBaseNode* node, const char* name)
{
    return node != nullptr ? node->GetAttribute(name) : nullptr;
}

} // namespace

std::vector<std::string> SceneGraph::Reset()
{
    // A refused change leaves the graph as it is. The empty list returned then is also what Init
    // gives on failure, so a caller cannot tell the two apart by the result.
    if (!m_Operations.AdmitChange("a new scene")) {
        return {};
    }
    // Has to come before Init, which raises a fatal error on a graph that still holds nodes.
    Clear();
    return Init();
}

std::vector<std::string> SceneGraph::Init()
{
    if (!m_NodesByTypeAndUuid.empty()) {
        // The outer map can keep a key for a type whose nodes are all gone, so only the inner
        // containers decide whether the graph is empty.
        bool empty = true;
        for (const auto& entry : m_NodesByTypeAndUuid) {
            empty = empty && entry.second.empty();
        }
        if (!empty) {
            VELK_FATAL("Init should be called on an empty SG");
            return std::vector<std::string>();
        }
    }
    // Each default node: created, looked up, its identity stored and the node marked default.
    auto makeDefault = [this](int type, const std::string& name, std::string& field) -> SGBaseNode* {
        // The field is a reference to a member, filled at once because later steps read it: the
        // light's rotation, for instance, is computed through m_DefaultCameraUuid.
        field = CreateNode(type, name);
        SGBaseNode* node = GetNode(field);
        if (node != nullptr) {
            node->SetDefault();
        }
        return node;
    };

    if (makeDefault(T::Camera, "defaultCamera", m_DefaultCameraUuid) == nullptr) {
        return std::vector<std::string>();
    }
    SGBaseNode* light = makeDefault(T::Light, "defaultDirectional", m_DefaultDirectionalUuid);
    if (light == nullptr) {
        return std::vector<std::string>();
    }
    SGBaseNode* lightTransform
        = makeDefault(T::Transform, "defaultDirectionalTransform", m_DefaultDirectionalTransformUuid);
    if (lightTransform == nullptr) {
        return std::vector<std::string>();
    }
    // OpenDefaultNode finds this transform again through ConnectedTransformUuid, which follows
    // ParentTransform back to WorldTransform and accepts exactly one connected node. Without this
    // link, or with a second one, that lookup fails.
    Connect(AttributeOf(lightTransform, "WorldTransform"), AttributeOf(light, "ParentTransform"));
    Connect(AttributeOf(lightTransform, "WorldRotation"), AttributeOf(light, "ParentRotation"));
    maths::Quaternion orientation;
    GetAttributeValue<maths::Quaternion>(m_DefaultCameraUuid, "Orientation", orientation);
    // The light starts from the camera's orientation, so the camera must exist by now. The angle
    // is in radians: 45 degrees gives about 0.785.
    orientation = orientation * maths::Quaternion(maths::Real3(1.0, 1.0, 0.0), 45.0 * M_PI / 180.0);
    // Converted to an exponential map first, since SetAndRecord picks the attribute class from the
    // type it is given.
    SetAndRecord(*this, lightTransform, "LocalRotation", maths::QuatExpMap(orientation));
    SetAndRecord(*this, light, "Color", scene::Color(1.0, 1.0, 0.8, 1.0));
    SetAndRecord(*this, light, "InnerAngle", 40.0);
    SetAndRecord(*this, light, "OuterAngle", 80.0);
    SetAndRecord(*this, lightTransform, "LocalTranslation", maths::Real3(0.0, 5.0, 0.0));

    // OpenDefaultNode compares these names, and the transform names derived from them, with its
    // own literals: "nodesSelectionGroup" plus "Transform" must give
    // "nodesSelectionGroupTransform". Renaming one here means renaming it there and in
    // MergeDefaultNode.
    const std::pair<const char*, std::pair<std::string*, std::string*>> groups[] = {
        { "nodesSelectionGroup", { &m_NodesSelectionGroupUuid, &m_NodesSelectionGroupTransformUuid } },
        { "keysSelectionGroup", { &m_KeysSelectionGroupUuid, &m_KeysSelectionGroupTransformUuid } },
        { "keysInACVSelectionGroup", { &m_KeysInACVSelectionGroupUuid, &m_KeysInACVSelectionGroupTransformUuid } },
    };
    for (const auto& [name, fields] : groups) {
        if (makeDefault(T::SelectionGroup, name, *fields.first) == nullptr
            || makeDefault(T::Transform, std::string(name) + "Transform", *fields.second) == nullptr) {
            return std::vector<std::string>();
        }
        Connect(*fields.second, "WorldTransform", *fields.first, "ParentTransform");
        Connect(*fields.second, "WorldRotation", *fields.first, "ParentRotation");
    }

    // When a document is opened, OpenDefaultNode maps each of these types to the same member by
    // type alone, so a type added here needs a case there as well.
    const std::pair<int, std::pair<const char*, std::string*>> settings[] = {
        { T::DisplaySettings, { "defaultDisplaySettings", &m_DefaultDisplaySettingsUuid } },
        { T::ToolSettings, { "defaultToolSettings", &m_DefaultToolSettingsUuid } },
        { T::CopyPasteSettings, { "copyPasteSettings", &m_CopyPasteSettingsUuid } },
        { T::SketchSettings, { "defaultSketchSettings", &m_DefaultSketchSettingsUuid } },
        { T::MirrorSettings, { "defaultMirrorSettings", &m_DefaultMirrorSettingsUuid } },
        { T::PosesSequence, { "defaultPosesSequence", &m_DefaultPosesSequenceUuid } },
        { T::Time, { "defaultTime", &m_DefaultTimeUuid } },
        { T::SceneSettings, { "defaultSceneSettings", &m_DefaultSceneSettingsUuid } },
        { T::AnimCurvesViewSettings, { "defaultAnimCurvesViewSettings", &m_DefaultAnimCurvesViewSettingsUuid } },
        { T::FbxOptionsSettings, { "defaultFbxOptionsSettings", &m_DefaultFbxOptionsSettingsUuid } },
        { T::GhostsViewSettings, { "defaultGhostsViewSettings", &m_DefaultGhostsViewSettingsUuid } },
        { T::StreamingSettings, { "defaultStreamingSettings", &m_DefaultStreamingSettingsUuid } },
    };
    for (const auto& [type, entry] : settings) {
        if (makeDefault(type, entry.first, *entry.second) == nullptr) {
            if (type == T::GhostsViewSettings) {
                common::PrintMessage(3, "Cannot retrieve default node GhostsViewSettings");
            }
            return std::vector<std::string>();
        }
    }

    if (makeDefault(T::Branch, "HEAD", m_HeadUuid) == nullptr) {
        return std::vector<std::string>();
    }
    // The first diff is made without makeDefault: no member keeps its uuid and it is not marked
    // default. It is reached through HEAD's PointedDiff, so it must exist before that attribute is
    // set.
    const std::string rootDiff = CreateNode(T::Diff, std::string());
    if (GetNode(rootDiff) == nullptr) {
        return std::vector<std::string>();
    }
    SetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", rootDiff);

    // These steps stay after the last write above, so that changes recorded while the defaults
    // were being built do not count as edits of the new scene. The early returns skip them.
    m_ModifiedNodeUuids.clear();
    ResetUndoBaseline();
    SetModified(false);
    SetChanged(true);
    return { m_DefaultDirectionalUuid };
}

std::string SceneGraph::LayerToMakeCurrent()
{
    // Layers without a current one (a document saved without its pointer): the highest level becomes current
    // instead of a second base layer being made, the layer that the command layer's check after an open picks
    // too (the last by level, equal levels ordered by uuid).
    std::vector<std::string> layers = GetNodesOfType(T::AnimLayer);
    std::sort(layers.begin(), layers.end());
    std::string chosen;
    int chosenLevel = 0;
    for (const std::string& uuid : layers) {
        int level = 0;
        GetAttributeValue<int>(uuid, "Level", level);
        // The empty test lets the first layer in even when its level is below 0. With levels 2, 0,
        // 2 in uuid order, the first is taken, 0 is passed over and the third replaces the first,
        // because equality also wins.
        if (chosen.empty() || level >= chosenLevel) {
            chosen = uuid;
            chosenLevel = level;
        }
    }
    return chosen;
}

bool SceneGraph::InitAnimLayers()
{
    // Reset ahead of any creation below. ReadDocument also comes here when a document has layers
    // but no current one; that path ends in the next branch and creates no layer.
    motionedit::AnimLayer::ResetLevelCounter();
    const std::string chosen = LayerToMakeCurrent();
    if (!chosen.empty()) {
        SetCurrentAnimLayer(chosen);
        return true;
    }
    const std::string layer = CreateNode(T::AnimLayer, "Base Anim Layer");
    if (layer.empty()) {
        return false;
    }
    SetCurrentAnimLayer(layer);
    return true;
}

void SceneGraph::SetCurrentAnimLayer(const std::string& layerUuid)
{
    // The pointer node is found by name and reused, so changing the current layer only rewrites
    // PointedNode; the node is created the first time it is needed.
    std::string pointer = GetNodeUuidByName("CurrentAnimLayerPointer");
    if (pointer.empty()) {
        pointer = CreateNode(T::Pointer, "CurrentAnimLayerPointer");
    }
    SetAttributeValue<std::string>(pointer, "PointedNode", layerUuid);
}

namespace {

void ReportFailedConnection(
    const std::string& from, const char* fromAttribute, const std::string& to, const char* toAttribute)
{
    common::PrintMessage(
        3, "%s\n\t%s.%s => %s.%s\n", kFollowingConnection, from.c_str(), fromAttribute, to.c_str(), toAttribute);
}

} // namespace

SGBaseNode* SceneGraph::ImportNodeTree(scene::BaseNode* object, std::vector<SGBaseNode*>& created, SGBaseNode* manager)
{
    if (!m_Operations.AdmitChange("an import")) {
        return nullptr;
    }
    static int gDepth = 0;
    if (object == nullptr) {
        return nullptr;
    }
    // Every joint wrapped below asks its chain length; the tree is finished and stays as it is meanwhile.
    const skeleton::ChainLengthMemo chainLengths;
    // Counts nested calls so that only the outermost one publishes. Both early returns come before
    // this line and none follows until the decrement; a return added in between would keep the
    // count above 0 and root joints would no longer be published.
    ++gDepth;
    SGBaseNode* node = nullptr;
    const int type = object->GetType();
    switch (type) {
    case T::Transform:
    case T::Camera:
    case T::Light:
    case T::Line:
        node = GetNode(type, CreateNode(type, object));
        break;
    case T::Joint: {
        node = GetNode(CreateNode(T::Joint, object));
        if (node == nullptr) {
            break;
        }
        // No manager means no joint above this one, so it is a root and gets its own. The
        // parameter is passed by value, so a manager made here reaches this joint's descendants
        // but not its siblings: two joints under one Transform get two managers.
        if (manager == nullptr) {
            m_RootJoints.push_back(node);
            if (auto* anatomical = dynamic_cast<SGAttribute<int>*>(node->GetAttribute("AnatomicalType"))) {
                anatomical->SetValue(skeleton::AnatomicalJoint::SixDoFs);
            }
            manager = GetNode(CreateNode(T::NumIKManager, "NumIKManager"));
            if (manager != nullptr) {
                SGBaseNode* camera = GetNode(m_DefaultCameraUuid);
                if (!Connect(AttributeOf(camera, "OutPosition"), AttributeOf(manager, "CameraPos"))) {
                    ReportFailedConnection(camera != nullptr ? camera->GetName() : std::string(), "OutPosition",
                        manager->GetName(), "CameraPos");
                }
                created.push_back(manager);
                if (!Connect(AttributeOf(node, "Self"), AttributeOf(manager, "TopologicalRoot"))) {
                    ReportFailedConnection(node->GetName(), "Self", manager->GetName(), "TopologicalRoot");
                }
            }
        }
        // Also runs for the root joint, whose manager was assigned just above, so the root is
        // among its own controlled joints.
        if (manager != nullptr && !Connect(AttributeOf(node, "Self"), AttributeOf(manager, "ControlledJoints"))) {
            ReportFailedConnection(node->GetName(), "Self", manager->GetName(), "ControlledJoints");
        }
        break;
    }
    case T::Mesh: {
        const std::string material = static_cast<scene::Mesh*>(object)->GetMaterialName();
        node = GetNode(CreateNode(T::Mesh, object));
        if (material.empty()) {
            common::PrintMessage(3, "Should always have one material.\n");
        }
        // The import makes no material nodes. When the lookup finds none, the mesh is still
        // imported, without this connection and without a message.
        SGBaseNode* materialNode = GetNode(T::Material, material);
        if (node != nullptr && materialNode != nullptr
            && !Connect(AttributeOf(materialNode, "Self"), AttributeOf(node, "Material"))) {
            common::PrintMessage(3, "ERROR: cannot make connection %s.Self -->> %s.Material\n",
                materialNode->GetName().c_str(), node->GetName().c_str());
        }
        break;
    }
    default:
        std::cerr << "SG does not know the type of " << object->GetName() << std::endl;
        // An unknown type still becomes a plain node, so its children are imported and keep a
        // parent.
        node = GetNode(CreateNode(T::Node, object));
        break;
    }

    if (node != nullptr) {
        created.push_back(node);
        for (scene::BaseNode* childObject : std::vector<scene::BaseNode*>(object->GetChildren())) {
            SGBaseNode* child = ImportNodeTree(childObject, created, manager);
            // A null child object or a failed creation drops that branch only; its siblings are
            // still imported.
            if (child == nullptr) {
                continue;
            }
            Connect(AttributeOf(node, "WorldTransform"), AttributeOf(child, "ParentTransform"));
            if (!Connect(AttributeOf(node, "WorldRotation"), AttributeOf(child, "ParentRotation"))) {
                ReportFailedConnection(node->GetName(), "WorldTransform", child->GetName(), "ParentTransform");
            }
            // Links only a joint directly under a joint. ReadDocument treats joints with an empty
            // Parent as roots, so this link is what keeps a child joint out of that list.
            if (type == T::Joint && childObject->GetType() == T::Joint
                && !Connect(AttributeOf(node, "Self"), AttributeOf(child, "Parent"))) {
                ReportFailedConnection(node->GetName(), "Self", child->GetName(), "Parent");
            }
        }
    }

    --gDepth;
    if (gDepth == 0) {
        PublishRootJoints();
    }
    return node;
}

void SceneGraph::PublishRootJoints()
{
    for (SGBaseNode* joint : m_RootJoints) {
        const std::string uuid = joint->GetUuid();
        // m_RootJoints is not emptied after an import, so later calls walk the earlier roots
        // again. After two roots and then one more, the loop visits three and appends one uuid.
        if (std::find(m_RootJointUuids.begin(), m_RootJointUuids.end(), uuid) == m_RootJointUuids.end()) {
            m_RootJointUuids.push_back(uuid);
        }
    }
    if (!m_NodesSelectionGroupUuid.empty()) {
        SetAttributeValue<std::vector<std::string>>(m_NodesSelectionGroupUuid, "IkRoots", m_RootJointUuids);
    }
}

} // namespace velk::scenegraph
