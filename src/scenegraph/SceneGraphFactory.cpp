/*
 * Creates, wraps, renames, deletes and clears the nodes of a scene graph, and moves attributes
 * between uuids. CreateNode picks a route by node type: a node around two model objects, around
 * one, or from a name alone; it registers and records the result and hands back its uuid, or an
 * empty string on failure. Temporary nodes are registered but not recorded. The uuid registries
 * are shared by all these paths, so a uuid changes only while its owner is out of them. Clear
 * takes down the whole graph in ranked order and leaves a new master root.
 */
#include "scenegraph/SceneGraph.h"

#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "motionedit/AnimLayer.h"
#include "numik/IKManager.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Line.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scene/Plane.h"
#include "scene/Polyline.h"
#include "scene/Transform.h"
#include "scene/sketch/Annotation.h"
#include "scenegraph/SGAnimLayer.h"
#include "scenegraph/SGAnnotation.h"
#include "scenegraph/SGBarycenter.h"
#include "scenegraph/SGBranch.h"
#include "scenegraph/SGCamera.h"
#include "scenegraph/SGDiff.h"
#include "scenegraph/SGDoubleAnimCurve.h"
#include "scenegraph/SGDoubleKey.h"
#include "scenegraph/SGExpMapAnimCurve.h"
#include "scenegraph/SGExpMapKey.h"
#include "scenegraph/SGIntAnimCurve.h"
#include "scenegraph/SGIntKey.h"
#include "scenegraph/SGJoint.h"
#include "scenegraph/SGLight.h"
#include "scenegraph/SGLine.h"
#include "scenegraph/SGMaterial.h"
#include "scenegraph/SGMesh.h"
#include "scenegraph/SGNode.h"
#include "scenegraph/SGNumIKEffector.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SGPivot.h"
#include "scenegraph/SGPlane.h"
#include "scenegraph/SGPointer.h"
#include "scenegraph/SGPolyline.h"
#include "scenegraph/SGQuatAnimCurve.h"
#include "scenegraph/SGQuatKey.h"
#include "scenegraph/SGSelectionGroup.h"
#include "scenegraph/SGSmartFoot.h"
#include "scenegraph/SGStaticTrajectory.h"
#include "scenegraph/SGTAnimCurve.h"
#include "scenegraph/SGTKey.h"
#include "scenegraph/SGTime.h"
#include "scenegraph/SGTrail.h"
#include "scenegraph/SGTrajectory.h"
#include "scenegraph/SGTransform.h"
#include "scenegraph/SGWayPoint.h"
#include "scenegraph/SceneGraphServices.h"
#include "skeleton/Joint.h"
#include "spline/DoubleControlPoint.h"
#include "spline/DoubleSpline.h"
#include "spline/ExpMapControlPoint.h"
#include "spline/ExpMapSpline.h"
#include "spline/IntControlPoint.h"
#include "spline/IntSpline.h"
#include "spline/QuatControlPoint.h"
#include "spline/QuatSpline.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include "scenegraph/SGAnimCurvesViewSettings.h"
#include "scenegraph/SGCopyPasteSettings.h"
#include "scenegraph/SGDeltaPose.h"
#include "scenegraph/SGDisplaySettings.h"
#include "scenegraph/SGDynamicPose.h"
#include "scenegraph/SGFbxOptionsSettings.h"
#include "scenegraph/SGGhostsViewSettings.h"
#include "scenegraph/SGMirrorSettings.h"
#include "scenegraph/SGPosesSequence.h"
#include "scenegraph/SGSceneSettings.h"
#include "scenegraph/SGSketchSettings.h"
#include "scenegraph/SGStaticPose.h"
#include "scenegraph/SGStreamingSettings.h"
#include "scenegraph/SGToolSettings.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

namespace velk::scenegraph {

namespace T = scene::NodeTypes;

namespace {

// The node classes built from a name alone; the factory registers and records what this returns.
SGBaseNode* MakeNamedNode(int nodeType, const std::string& name)
{
    // A null result is how CreateNode learns that a type is unsupported, since this is the last
    // route it tries. A type handled by MakeModelObject never gets here, because CreateNode asks
    // that function first.
    switch (nodeType) {
    case T::Node:
        return new SGNode(name);
    case T::SelectionGroup:
        return new SGSelectionGroup(name);
    case T::StaticPose:
        return new SGStaticPose(name);
    case T::DynamicPose:
        return new SGDynamicPose(name);
    case T::DeltaPose:
        return new SGDeltaPose(name);
    case T::Barycenter:
        return new SGBarycenter(name);
    case T::Diff:
        return new SGDiff();
    case T::Branch:
        return new SGBranch(name);
    case T::ToolSettings:
        return new SGToolSettings(name);
    case T::DisplaySettings:
        return new SGDisplaySettings(name);
    case T::FbxOptionsSettings:
        return new SGFbxOptionsSettings(name);
    case T::GhostsViewSettings:
        return new SGGhostsViewSettings(name);
    case T::SketchSettings:
        return new SGSketchSettings(name);
    case T::MirrorSettings:
        return new SGMirrorSettings(name);
    case T::PosesSequence:
        return new SGPosesSequence(name);
    case T::Time:
        return new SGTime(name);
    case T::CopyPasteSettings:
        return new SGCopyPasteSettings(name);
    case T::SceneSettings:
        return new SGSceneSettings(name);
    case T::Pointer:
        return new SGPointer(name);
    case T::AnimCurvesViewSettings:
        return new SGAnimCurvesViewSettings(name);
    case T::WayPoint:
        return new SGWayPoint(name);
    case T::StaticTrajectory:
        return new SGStaticTrajectory(name);
    case T::SmartFoot:
        return new SGSmartFoot(name);
    case T::Pivot:
        return new SGPivot(name);
    case T::StreamingSettings:
        return new SGStreamingSettings(name);
    default:
        return nullptr;
    }
}

// The model object a type is built around; null for the types without one.
scene::BaseNode* MakeModelObject(int nodeType, const std::string& name)
{
    // Keep this switch in step with WrapModelObject: the types listed here have a case there that
    // casts to the same class. A type added only here would be built by CreateNode and then end in
    // the fatal branch of the overload that wraps it.
    switch (nodeType) {
    case T::Transform:
        return new scene::Transform(name, T::Transform);
    case T::Joint:
        return new skeleton::Joint(name);
    case T::Camera:
        return new scene::Camera(name);
    case T::Material:
        return new scene::Material(name);
    case T::Mesh:
        return new scene::Mesh(name);
    case T::Light:
        return new scene::Light(name);
    case T::Line:
        return new scene::Line(name);
    case T::Plane:
        return new scene::Plane(name);
    case T::NumIKManager:
        return new numik::IKManager(name);
    case T::Annotation:
        return new scene::Annotation(name);
    // Both types are built around the same model class. Only the node type passed on to
    // WrapModelObject decides whether the polyline ends up in an SGPolyline or an SGTrail.
    case T::Polyline:
    case T::Trail:
        return new scene::Polyline(name);
    case T::TAnimCurve:
        return new spline::TCBSpline(name);
    case T::RAnimCurve:
        return new spline::QuatSpline(name);
    case T::ExpMapAnimCurve:
        return new spline::ExpMapSpline(name);
    case T::IntAnimCurve:
        return new spline::IntSpline(name);
    case T::AnimLayer:
        return new motionedit::AnimLayer(name);
    case T::TKey:
        return new spline::TCBControlPoint(name);
    case T::QuatKey:
        return new spline::QuatControlPoint(name);
    case T::ExpMapKey:
        return new spline::ExpMapControlPoint(name);
    case T::IntKey:
        return new spline::IntControlPoint(name);
    case T::DoubleAnimCurve:
        return new spline::DoubleSpline(name);
    case T::DoubleKey:
        return new spline::DoubleControlPoint(name);
    default:
        return nullptr;
    }
}

// Wraps a model object in its node class, taking it over; null for a type without a wrapping class.
SGBaseNode* WrapModelObject(int nodeType, scene::BaseNode* object)
{
    // The casts are unchecked, so the object must really be of the class that belongs to nodeType.
    // A scene::Mesh passed with T::Light would be treated as a scene::Light, which is undefined
    // behaviour. CreateNode by name meets this rule by using one nodeType for both making and
    // wrapping; other callers must see to it themselves.
    switch (nodeType) {
    case T::Transform:
        return new SGTransform(static_cast<scene::Transform*>(object));
    case T::Joint:
        return new SGJoint(static_cast<skeleton::Joint*>(object));
    case T::Camera:
        return new SGCamera(static_cast<scene::Camera*>(object));
    case T::Material:
        return new SGMaterial(static_cast<scene::Material*>(object));
    case T::Mesh:
        return new SGMesh(static_cast<scene::Mesh*>(object));
    case T::Light:
        return new SGLight(static_cast<scene::Light*>(object));
    case T::Line:
        return new SGLine(static_cast<scene::Line*>(object));
    case T::Plane:
        return new SGPlane(static_cast<scene::Plane*>(object));
    case T::NumIKManager:
        return new SGNumIKManager(static_cast<numik::IKManager*>(object));
    case T::Annotation:
        return new SGAnnotation(static_cast<scene::Annotation*>(object));
    case T::Polyline:
        return new SGPolyline(static_cast<scene::Polyline*>(object));
    case T::TAnimCurve:
        return new SGTAnimCurve(static_cast<spline::TCBSpline*>(object));
    case T::RAnimCurve:
        return new SGQuatAnimCurve(static_cast<spline::QuatSpline*>(object));
    case T::ExpMapAnimCurve:
        return new SGExpMapAnimCurve(static_cast<spline::ExpMapSpline*>(object));
    case T::IntAnimCurve:
        return new SGIntAnimCurve(static_cast<spline::IntSpline*>(object));
    case T::AnimLayer:
        return new SGAnimLayer(static_cast<motionedit::AnimLayer*>(object));
    case T::Trail:
        return new SGTrail(static_cast<scene::Polyline*>(object));
    case T::TKey:
        return new SGTKey(static_cast<spline::TCBControlPoint*>(object));
    case T::QuatKey:
        return new SGQuatKey(static_cast<spline::QuatControlPoint*>(object));
    case T::ExpMapKey:
        return new SGExpMapKey(static_cast<spline::ExpMapControlPoint*>(object));
    case T::IntKey:
        return new SGIntKey(static_cast<spline::IntControlPoint*>(object));
    case T::DoubleAnimCurve:
        return new SGDoubleAnimCurve(static_cast<spline::DoubleSpline*>(object));
    case T::DoubleKey:
        return new SGDoubleKey(static_cast<spline::DoubleControlPoint*>(object));
    default:
        return nullptr;
    }
}

} // namespace

// Empties the graph through Clear and then removes the master root. The order matters because
// Clear ends by making a new master root, which has to be deleted afterwards. Setting the pointer
// to null lets a later Clear run again, since deleting null does nothing.
void SceneGraph::DestroyInstance()
{
    // The instance itself stays, empty: a late caller at shut-down finds a graph without nodes instead of a
    // freed object.
    SceneGraph* graph = GetInstance();
    graph->Clear();
    delete graph->m_MasterRoot;
    graph->m_MasterRoot = nullptr;
}

// Creates a node of the given type with new model objects where the type needs them, and returns
// its uuid. The result is empty when the change is not admitted or the type is unsupported, so
// callers must check for that before using it.
std::string SceneGraph::CreateNode(int nodeType, const std::string& name)
{
    if (!m_Operations.AdmitChange("a node creation")) {
        return {};
    }
    // An effector wraps two model objects, one for position and one for orientation, so it cannot
    // go through MakeModelObject, which returns a single one. Both get the same name. The
    // trajectory below is a special case for the same reason, with a TCB spline and a quaternion
    // spline.
    if (nodeType == T::NumIKEffector) {
        auto* node = new SGNumIKEffector(new numik::PositionEffector(name), new numik::OrientationEffector(name));
        RegisterNewNode(node);
        return node->GetUuid();
    }
    if (nodeType == T::Trajectory) {
        auto* node = new SGTrajectory(new spline::TCBSpline(name), new spline::QuatSpline(name));
        RegisterNewNode(node);
        return node->GetUuid();
    }
    // Types with one model object are finished by the other overload, which asks AdmitChange
    // again, then wraps, registers and records. Null here only means that the type has no single
    // model object, so the search goes on with MakeNamedNode.
    if (scene::BaseNode* object = MakeModelObject(nodeType, name)) {
        return CreateNode(nodeType, object);
    }
    SGBaseNode* node = MakeNamedNode(nodeType, name);
    if (node == nullptr) {
        common::PrintMessage(
            2, "ERROR: CreateNode not supported for this nodeType: %s\n", scene::NodeTypeToString(nodeType).c_str());
        return std::string();
    }
    RegisterNewNode(node);
    return node->GetUuid();
}

// Builds a node around a model object that already exists. On success the new node takes the
// object over, except for T::Node, which reads only its name. On the failure paths nothing is
// registered and the uuid returned is empty.
std::string SceneGraph::CreateNode(int nodeType, scene::BaseNode* object)
{
    if (!m_Operations.AdmitChange("a node creation")) {
        return {};
    }
    if (object == nullptr) {
        VELK_FATAL("CreateNode without a model object for: %s\n", scene::NodeTypeToString(nodeType).c_str());
        return std::string();
    }
    if (nodeType == T::Node) {
        // The plain node makes a model of its own; the caller keeps `object`.
        auto* node = new SGNode(object->GetName());
        RegisterNewNode(node);
        return node->GetUuid();
    }
    // A trajectory needs two splines, as in CreateNode by name, so a single object cannot make one
    // and the request is refused before any wrapping.
    if (nodeType == T::Trajectory) {
        VELK_FATAL("ERROR: CreateNode for: %s\n", scene::NodeTypeToString(nodeType).c_str());
        return std::string();
    }
    SGBaseNode* node = WrapModelObject(nodeType, object);
    if (node == nullptr) {
        VELK_FATAL(
            "ERROR: CreateNode not supported for this nodeType: %s\n", scene::NodeTypeToString(nodeType).c_str());
        return std::string();
    }
    RegisterNewNode(node);
    return node->GetUuid();
}

// Creates a helper node outside the undo records: it calls RegisterNode directly instead of
// RegisterNewNode, so RecordCreation is not reached. Only transforms and IK effectors are
// supported; another type is fatal and yields an empty uuid. DeleteTEMPNode is the matching way to
// remove such a node, as it records nothing either.
std::string SceneGraph::CreateTEMPNode(int nodeType, const std::string& name)
{
    if (!m_Operations.AdmitChange("a node creation")) {
        return {};
    }
    SGBaseNode* node = nullptr;
    if (nodeType == T::Transform) {
        node = new SGTransform(new scene::Transform(name, T::Transform));
    } else if (nodeType == T::NumIKEffector) {
        node = new SGNumIKEffector(new numik::PositionEffector(name), new numik::OrientationEffector(name));
    } else {
        VELK_FATAL("Cannot call CreateTEMPNode for this type of node");
        return std::string();
    }
    // Both marks are set before registration, so the node is already untracked and temporary when
    // RegisterNode sees it.
    node->SetUndoTracked(false);
    node->SetTemporary();
    RegisterNode(node);
    return node->GetUuid();
}

// The common end of the recorded creation paths: the node enters the registries first and its
// creation is recorded second. RenameNodeUuid and CreateTEMPNode call RegisterNode alone, because
// neither should count as a new creation.
void SceneGraph::RegisterNewNode(SGBaseNode* node)
{
    RegisterNode(node);
    RecordCreation(node);
}

// Gives a registered node another uuid and returns false if no node has the old one. The node
// object itself stays the same, so pointers to it remain valid, while uuids stored elsewhere under
// the old text are not updated here.
bool SceneGraph::RenameNodeUuid(const std::string& oldUuid, const std::string& newUuid)
{
    SGBaseNode* node = GetNode(oldUuid);
    if (node == nullptr) {
        return false;
    }
    // The renderer is told while the node is still registered under the old uuid. The node then
    // leaves the registries before SetUuid, because they are keyed by that uuid: changing it first
    // would leave an entry under the old key that no longer matches its node.
    RemoveNodeFromRenderer(oldUuid);
    UnregisterNode(node);
    node->SetUuid(newUuid);
    RegisterNode(node);
    return true;
}

bool SceneGraph::RenameAttributeUuid(const std::string& oldUuid, const std::string& newUuid)
{
    // Equal uuids succeed at once, without a lookup, so true here does not prove that such an
    // attribute exists.
    if (oldUuid == newUuid) {
        return true;
    }
    SGBaseAttribute* attribute = GetAttribute(oldUuid);
    if (attribute == nullptr) {
        return false;
    }
    // The registry finds an attribute by the text the attribute itself holds, so it has to be out
    // of the registry while that text is replaced.
    UnregisterAttribute(attribute);
    attribute->ReplaceUuid(newUuid);
    RegisterAttribute(attribute);
    return true;
}

// Does the same job as RenameAttributeUuid for a caller that already has the attribute, which
// saves the lookup by uuid. It splits into three cases: an attribute without a uuid yet, one that
// is not in the registry set, and the usual one that is.
void SceneGraph::MoveAttributeUuid(SGBaseAttribute* attribute, const std::string& uuid)
{
    // An empty text means that no identity has been given yet. Once the uuid is set here,
    // GiveDeferredIdentities passes over the attribute, because it fills in only empty texts.
    if (attribute->UuidText().empty()) {
        UnregisterAttribute(attribute);
        attribute->ReplaceUuid(uuid);
        m_AttributesByUuid.insert(attribute);
        return;
    }
    // The test also does the work: when erase finds the attribute, it is already out of the set
    // and its text may change. When nothing was erased, the rename goes through the lookup by uuid
    // instead, and its result is ignored.
    if (!m_AttributesByUuid.erase(attribute)) {
        RenameAttributeUuid(attribute->GetUuid(), uuid);
        return;
    }
    attribute->ReplaceUuid(uuid);
    m_AttributesByUuid.insert(attribute);
}

// Ends the period in which attributes are created without uuids and gives one to those still
// waiting. The waiting list holds plain pointers that are read here, so its entries must still be
// alive when this is called.
void SceneGraph::GiveDeferredIdentities()
{
    SGBaseAttribute::SetIdentitiesDeferred(false);
    // The list size is an upper limit, reserved once before the inserts. With 5 attributes
    // waiting, of which 2 have received a uuid through MoveAttributeUuid, room is asked for 5 and
    // 3 new uuids are made.
    ReserveAttributes(m_AttributesAwaitingIdentity.size());
    for (SGBaseAttribute* attribute : m_AttributesAwaitingIdentity) {
        if (attribute->UuidText().empty()) {
            attribute->ReplaceUuid(SGUUID().Text());
            m_AttributesByUuid.insert(attribute);
        }
    }
    m_AttributesAwaitingIdentity.clear();
}

// Shared end of DeleteNode and DeleteTEMPNode; the node pointer is invalid afterwards.
// RecordDeletion gets the node after it has left the registries but before it is freed. Taking it
// out of m_RootJoints keeps a freed pointer from staying there, and does nothing for a node not in
// that list.
void SceneGraph::DeleteRegisteredNode(SGBaseNode* node, bool record)
{
    UnregisterNode(node);
    if (record) {
        RecordDeletion(node);
    }
    m_RootJoints.erase(std::remove(m_RootJoints.begin(), m_RootJoints.end(), node), m_RootJoints.end());
    delete node;
}

void SceneGraph::DeleteNode(const std::string& uuid)
{
    if (!m_Operations.AdmitChange("a node deletion")) {
        return;
    }
    SGBaseNode* node = GetNode(uuid);
    if (node == nullptr) {
        return;
    }
    // Joints are refused here and in DeleteTEMPNode with a message and no change to the graph. In
    // this code they go only when Clear takes down everything.
    if (node->GetType() == T::Joint) {
        common::PrintMessage(3, "ERROR: cannot delete Joint\n");
        return;
    }
    // RecordRemoval runs while the node is still registered, whereas RecordDeletion, inside
    // DeleteRegisteredNode, runs after it has been unregistered. Swapping these two lines would
    // pass a freed node to RecordRemoval.
    RecordRemoval(*node);
    DeleteRegisteredNode(node, true);
}

void SceneGraph::DeleteTEMPNode(const std::string& uuid)
{
    if (!m_Operations.AdmitChange("a node deletion")) {
        return;
    }
    SGBaseNode* node = GetNode(uuid);
    if (node == nullptr) {
        return;
    }
    if (node->GetType() == T::Joint) {
        common::PrintMessage(3, "ERROR: cannot delete Joint\n");
        return;
    }
    // Passing false skips RecordDeletion, and RecordRemoval is not called either. The temporary
    // mark is not checked here, so it is up to the caller to use this only for nodes whose removal
    // should leave no record.
    DeleteRegisteredNode(node, false);
}

void SceneGraph::Clear()
{
    // Nodes that point into others go first, so nothing is left pointing at a freed solver object; then IK
    // managers before the joints they solve, then everything else.
    static const int kFirstTypes[] = { T::NumIKEffector, T::SmartFoot, T::TKey, T::QuatKey, T::IntControlPoint };
    // One rank for each entry of kFirstTypes, then one for IK managers and one for the rest: 5 + 2
    // = 7 ranks, 0 to 6. A T::SmartFoot is at index 1 and gets rank 1, a T::NumIKManager gets 7 -
    // 2 = 5, and a T::Joint gets 6. Adding a type to the array moves the last two ranks up by
    // itself.
    constexpr std::size_t kRanks = std::size(kFirstTypes) + 2;
    std::vector<SGBaseNode*> ranked[kRanks];
    for (const auto& entry : m_NodesByUuid) {
        SGBaseNode* node = entry.second;
        if (node == nullptr) {
            continue;
        }
        const int type = node->GetType();
        const auto first = std::find(std::begin(kFirstTypes), std::end(kFirstTypes), type);
        const std::size_t rank = first != std::end(kFirstTypes) ? std::size_t(first - std::begin(kFirstTypes))
            : type == T::NumIKManager                           ? kRanks - 2
                                                                : kRanks - 1;
        ranked[rank].push_back(node);
    }
    // Every registered node goes and the undo history with it: nothing is left to find a node, to undo its
    // deletion or to read a value the deletions would mark stale, so the nodes only cut their ties to nodes
    // outside the graph before they are deleted.
    for (const std::vector<SGBaseNode*>& nodes : ranked) {
        // This pass marks all nodes before the next one starts cutting ties, so a node that
        // disconnects finds its neighbours in the graph already marked as leaving.
        for (SGBaseNode* node : nodes) {
            node->SetLeavingWithGraph();
        }
    }
    for (const std::vector<SGBaseNode*>& nodes : ranked) {
        for (SGBaseNode* node : nodes) {
            // Done for all nodes before the first delete, so neither call runs at a time when some
            // nodes of the graph are already freed.
            node->DisconnectFromStayingNodes();
            node->LetGoOfModelObjects();
        }
    }
    // The registry's keys are views of the attributes' own texts: it is emptied before they go.
    m_AttributesByUuid.clear();
    // Nodes leaving with the graph delete their attributes without taking them off any list: a hold still open
    // must find none of them at its end.
    for (SGBaseAttribute* attribute : m_HeldPulls) {
        // The flag is reset while the attributes still exist; after the delete loop below these
        // pointers would be dangling. The position in the list goes back to 0 together with the
        // emptied list.
        attribute->m_PullHeld = false;
    }
    m_HeldPulls.clear();
    m_NextHeldPull = 0;
    for (const std::vector<SGBaseNode*>& nodes : ranked) {
        for (SGBaseNode* node : nodes) {
            delete node;
        }
    }
    // The maps still hold pointers to deleted nodes here, so only their size may be looked at
    // until they are cleared. The test must come before m_NodesByUuid.clear(), or the change would
    // never be signalled; a graph that was already empty raises none.
    if (!m_NodesByUuid.empty()) {
        // What the deleted connections would have raised: the renderer looks at the graph again.
        SetChanged(true);
    }
    m_NodesByUuid.clear();
    m_NodesByName.clear();
    m_RegistrationOrder.clear();
    m_NodesByTypeAndUuid.clear();
    m_NodesByTypeAndName.clear();
    m_RootJoints.clear();
    m_RootJointUuids.clear();
    m_ModifiedNodeUuids.clear();
    m_UndoRecords.clear();
    m_DocumentSteps.clear();
    ClearPendingLists();
    // A pair left from the old scene can never be made in the new one.
    m_PendingConnections.clear();

    // These members name nodes that have just been deleted. The loop runs over pointers to them,
    // so it empties the members themselves and not copies. A new member that stores the uuid of a
    // node in the graph belongs in this list too, or it would keep naming a node that is gone.
    for (std::string* uuid :
        { &m_DefaultCameraUuid, &m_DefaultDisplaySettingsUuid, &m_DefaultToolSettingsUuid, &m_CopyPasteSettingsUuid,
            &m_DefaultSketchSettingsUuid, &m_DefaultMirrorSettingsUuid, &m_DefaultPosesSequenceUuid, &m_DefaultTimeUuid,
            &m_DefaultSceneSettingsUuid, &m_DefaultAnimCurvesViewSettingsUuid, &m_DefaultDirectionalUuid,
            &m_DefaultFbxOptionsSettingsUuid, &m_DefaultGhostsViewSettingsUuid, &m_DefaultStreamingSettingsUuid,
            &m_NodesSelectionGroupUuid, &m_NodesSelectionGroupTransformUuid, &m_KeysSelectionGroupUuid,
            &m_KeysSelectionGroupTransformUuid, &m_KeysInACVSelectionGroupUuid, &m_KeysInACVSelectionGroupTransformUuid,
            &m_DefaultDirectionalTransformUuid, &m_HeadUuid }) {
        uuid->clear();
    }

    // The master root is made and freed by hand, apart from the registered nodes deleted above.
    // Replacing it last means the graph has a fresh root whenever Clear returns, even after
    // DestroyInstance had set the pointer to null.
    delete m_MasterRoot;
    m_MasterRoot = new SGNode("masterRoot");
}

// Prints nodes whose dirty flags do not fit together and changes nothing. It returns true whatever
// it finds, so the messages are the only result.
bool SceneGraph::CheckNodes()
{
    common::PrintMessage(3, "Check SG nodes\n");
    for (const auto& entry : m_NodesByUuid) {
        SGBaseNode* node = entry.second;
        if (node == nullptr) {
            continue;
        }
        SGBaseAttribute* world = node->GetAttribute("WorldTransform");
        // Looks for a break in the spread of dirtiness between nodes: the world transform is
        // marked dirty, yet a ParentTransform fed by it still counts as up to date.
        if (world != nullptr && world->IsDirty() && world->IsConnected()) {
            for (SGBaseAttribute* destination : world->GetDestinations()) {
                if (destination->GetName() == "ParentTransform" && !destination->IsDirty()) {
                    common::PrintMessage(3, "WT (o) -->> PT (x) for %s\n", node->GetName().c_str());
                }
            }
        }
        std::vector<std::string> dirtyInputs;
        std::vector<std::string> cleanOutputs;
        for (const auto& [name, attribute] : node->GetAttributes()) {
            if (attribute->IsInput() && attribute->IsDirty()) {
                dirtyInputs.push_back(name);
            } else if (!attribute->IsInput() && !attribute->IsDirty()) {
                cleanOutputs.push_back(name);
            }
        }
        // Only the combination is reported: a dirty input should have made the outputs dirty as
        // well. A node with 2 dirty inputs and 1 clean output prints six lines, while one with
        // dirty inputs and no clean output is merely waiting to be computed and prints none.
        if (!dirtyInputs.empty() && !cleanOutputs.empty()) {
            common::PrintMessage(
                3, "BAD status for node type%s(%s)\n", node->GetName().c_str(), node->GetTypeName().c_str());
            common::PrintMessage(3, "Dirty inputs are:\n");
            for (const std::string& name : dirtyInputs) {
                common::PrintMessage(3, "%s\n", name.c_str());
            }
            common::PrintMessage(3, "Clean outputs are:\n");
            for (const std::string& name : cleanOutputs) {
                common::PrintMessage(3, "%s\n", name.c_str());
            }
        }
    }
    return true;
}

} // namespace velk::scenegraph
