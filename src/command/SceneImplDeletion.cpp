/*
 * Deletes nodes together with those that serve them, and refuses the ones that must stay.
 * RemoveOne checks the type, then deselects the node and removes it with its transform and curves;
 * DeletePivotNode does the like for a Smart Foot's pivots. Both append to a Deleted list, which
 * the public methods pass to the renderer once the graph is done. DeleteNodes adds what concerns a
 * whole batch: cleared effectors, a foot's pivots, a merged status and one reallocation of the IK
 * managers.
 */
#include "command/SceneImpl.h"

#include "command/AnimLayerImpl.h"
#include "command/CommandImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/logger/Logger.h"
#include "scene/NodeType.h"

#include <QString>

namespace velk::command {

namespace deletionworkers {

// Every node one deletion removed, cascaded ones included, handed to the renderer at the end.
using Deleted = std::vector<std::string>;

// A uuid the graph does not know gives NoType instead of a null access; RemoveOne turns that into
// a rejection.
int TypeOf(const std::string& uuid)
{
    scenegraph::SGBaseNode* node = attributes::Graph()->GetNode(uuid);
    return node != nullptr ? node->GetType() : scene::NodeTypes::NoType;
}

void Delete(const std::string& uuid, Deleted& deleted)
{
    // A node already gone, for example through an earlier cascade, is skipped, so it does not
    // enter the list twice.
    if (attributes::Graph()->NodeExists(uuid)) {
        attributes::Graph()->DeleteNode(uuid);
        deleted.push_back(uuid);
    }
}

// The node feeding `input` from its output `output`, or "" when the input has no such source.
std::string SourceVia(const std::string& uuid, const char* input, const char* output)
{
    scenegraph::SGBaseNode* node = attributes::Graph()->GetNode(uuid);
    scenegraph::SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(input) : nullptr;
    scenegraph::SGBaseAttribute* source = attribute != nullptr ? attribute->GetSource() : nullptr;
    // The source must come from the named output: a LocalTranslation fed by something other than
    // "CurrentT" counts as having no curve, and its source is left alone.
    if (source == nullptr || source->GetName() != output || source->GetNode() == nullptr) {
        return std::string();
    }
    return source->GetNode()->GetUuid();
}

// A structure the creation commands always build is missing or doubled (a damaged file can do that): the
// user is told, and the deletion goes on with what is there.
void ReportBrokenStructure(const char* what)
{
    gLogger.Report(QString::fromUtf8(what), gLogger.InternalErrorSolution, Logger::Error);
}

// A curve driving the transform's input, its keys and the keys' own transforms.
void DeleteCurve(const std::string& transform, const char* input, const char* output, Deleted& deleted)
{
    const std::string curve = SourceVia(transform, input, output);
    if (curve.empty()) {
        return;
    }
    // The keys are found through the curve's input, so the curve itself has to go last.
    for (const std::string& element : attributes::Graph()->GetConnectedArrayElements(curve, "ControlPoints")) {
        auto* attribute
            = dynamic_cast<scenegraph::SGAttribute<std::string>*>(attributes::Graph()->GetAttribute(element));
        const std::string key = attribute != nullptr ? attribute->GetValue() : std::string();
        // The key's transform is looked up while the key still exists, since the way to it leads
        // through the key's own input.
        const std::string keyTransform = SourceVia(key, "ParentTransform", "WorldTransform");
        if (!keyTransform.empty()) {
            Delete(keyTransform, deleted);
            Delete(key, deleted);
        }
    }
    Delete(curve, deleted);
}

bool IsTransformHung(int type)
{
    return type == scene::NodeTypes::Annotation || type == scene::NodeTypes::NumIKEffector
        || type == scene::NodeTypes::Light;
}

// A transform that carries a key or a pivot: the keying and the smart foot need it as long as its carried node
// lives, and delete it with that node.
bool CarriesKeyOrPivot(const std::string& transform)
{
    for (const std::string& carried :
        attributes::Graph()->GetConnectedNodes(transform, "WorldTransform", "ParentTransform")) {
        const int type = TypeOf(carried);
        if (type == scene::NodeTypes::Pivot || AnimLayerImpl::IsKey(carried)) {
            return true;
        }
    }
    // A pivot hangs under its foot and takes only its translation from its own transform.
    for (const std::string& carried :
        attributes::Graph()->GetConnectedNodes(transform, "LocalTranslationOut", "LocalTranslation")) {
        if (TypeOf(carried) == scene::NodeTypes::Pivot) {
            return true;
        }
    }
    return false;
}

// The undo history's versions, its "HEAD" and the current layer's pointer: none of them is undo-tracked.
bool IsHistoryOrPointer(int type)
{
    return type == scene::NodeTypes::Diff || type == scene::NodeTypes::Branch || type == scene::NodeTypes::Pointer;
}

// Every refusal comes before the first change, so a Rejected node leaves the graph and the
// selection as they were. `deleted` is just filled here; telling the renderer is the caller's
// part.
void RemoveOne(const std::string& uuid, CommandStatus& status, Deleted& deleted)
{
    status = status::NothingDone;
    const int type = TypeOf(uuid);
    // In a batch this is also the result for a node that an earlier one took along, and no message
    // is shown for it.
    if (type == scene::NodeTypes::NoType) {
        status = status::Rejected;
        return;
    }
    if (type == scene::NodeTypes::Pivot) {
        gLogger.Report(QStringLiteral("Cannot delete pivots"),
            QStringLiteral("Pivots are deleted when deleting associated Smart Foot"), Logger::Warning);
        status = status::Rejected;
        return;
    }
    if (type == scene::NodeTypes::Joint) {
        // The scene graph keeps joints: they leave the scene only with their character.
        gLogger.Report(QStringLiteral("Cannot delete joint %1")
                           .arg(QString::fromStdString(attributes::Graph()->GetNode(uuid)->GetName())),
            QStringLiteral("Joints are removed only with their whole character."), Logger::Warning);
        status = status::Rejected;
        return;
    }
    if (IsHistoryOrPointer(type)) {
        // Undo cannot bring these back: they are the history itself and the scene's pointers.
        gLogger.Report(QStringLiteral("Cannot delete %1")
                           .arg(QString::fromStdString(attributes::Graph()->GetNode(uuid)->GetTypeName())),
            QStringLiteral("The undo history and the current layer's pointer belong to the scene: use undo, "
                           "redo and the layer commands instead."),
            Logger::Warning);
        status = status::Rejected;
        return;
    }
    if (type == scene::NodeTypes::Transform && CarriesKeyOrPivot(uuid)) {
        gLogger.Report(QStringLiteral("Cannot delete transform %1")
                           .arg(QString::fromStdString(attributes::Graph()->GetNode(uuid)->GetName())),
            QStringLiteral("It carries a key or a pivot: delete the key, or the Smart Foot, instead."),
            Logger::Warning);
        status = status::Rejected;
        return;
    }
    SceneImpl::DeselectByUUID(uuid);
    SceneImpl::UpdateInfluences();
    if (IsTransformHung(type)) {
        const std::string transform = SourceVia(uuid, "ParentTransform", "WorldTransform");
        if (transform.empty()) {
            ReportBrokenStructure("Node should be connected to exactly ONE Transform.");
        } else {
            // Both curves are found through the transform's inputs, so they have to be deleted
            // before it.
            DeleteCurve(transform, "LocalTranslation", "CurrentT", deleted);
            DeleteCurve(transform, "LocalRotation", "CurrentR", deleted);
            Delete(transform, deleted);
        }
    }
    Delete(uuid, deleted);
    status = status::Changed;
}

// Removes a pivot, which RemoveOne refuses to do. An unknown uuid gives Rejected; a node of
// another type is reported and left in place with NothingDone.
void DeletePivotNode(const std::string& uuid, CommandStatus& status, Deleted& deleted)
{
    status = status::NothingDone;
    if (!attributes::Graph()->NodeExists(uuid)) {
        status = status::Rejected;
        return;
    }
    if (TypeOf(uuid) != scene::NodeTypes::Pivot) {
        ReportBrokenStructure("Should be a pivot");
        return;
    }
    SceneImpl::DeselectByUUID(uuid);
    SceneImpl::UpdateInfluences();
    // A pivot's "ParentTransform" comes from its foot, so the lookup RemoveOne uses would name the
    // foot here. The pivot's own transform is asked of NodeImpl instead.
    const std::string carrier = NodeImpl::GetUpstreamTransformNode(uuid);
    if (!carrier.empty()) {
        Delete(carrier, deleted);
    }
    Delete(uuid, deleted);
    status = status::Changed;
}

} // namespace deletionworkers

void SceneImpl::DeleteNode(const std::string& uuid, CommandStatus& status)
{
    DeleteNodes({ uuid }, status);
}

// Deletes the nodes in the given order. The status is Changed once one node was deleted, otherwise
// it is the last node's result: Rejected, Changed, Rejected gives Changed, and an empty list gives
// NothingDone.
void SceneImpl::DeleteNodes(const std::vector<std::string>& uuids, CommandStatus& status)
{
    status = status::NothingDone;
    deletionworkers::Deleted deleted;
    bool effectorDeleted = false;
    for (const std::string& uuid : uuids) {
        const int type = deletionworkers::TypeOf(uuid);
        if (type == scene::NodeTypes::NumIKEffector) {
            // The attached joint is read from the effector, so its "Effector" must be cleared
            // before the effector is deleted.
            attributes::Write(attributes::Read(uuid, "AttachedJoint", std::string()), "Effector", std::string());
        }
        if (type == scene::NodeTypes::SmartFoot) {
            // The pivots are found through the foot's output, so they are collected and deleted
            // before the foot.
            const std::vector<std::string> pivots
                = attributes::Graph()->GetConnectedNodes(uuid, "WorldTransform", "ParentTransform");
            if (pivots.size() != 3) {
                deletionworkers::ReportBrokenStructure("We should have exactly 3 pivots");
            }
            for (const std::string& pivot : pivots) {
                // The pivot's status is dropped: the foot's own result stands for the group.
                CommandStatus pivotStatus = status::NothingDone;
                deletionworkers::DeletePivotNode(pivot, pivotStatus, deleted);
            }
        }
        CommandStatus nodeStatus = status::NothingDone;
        deletionworkers::RemoveOne(uuid, nodeStatus, deleted);
        if (status != status::Changed) {
            status = nodeStatus;
        }
        effectorDeleted = effectorDeleted
            || (nodeStatus == status::Changed
                && (type == scene::NodeTypes::NumIKEffector || type == scene::NodeTypes::SmartFoot));
    }
    // Done once after the loop, when the nodes are gone: ten deleted effectors cost one
    // reallocation of the managers here, not ten.
    if (effectorDeleted) {
        UpdateInfluences();
        AllocateNumIKManagers();
    }
    if (!deleted.empty()) {
        CommandImpl::RemoveNodesFromRenderer(deleted);
    }
}

// Uses DeleteTEMPNode and skips the refusals and cascades of DeleteNodes: a joint or pivot listed
// here is not refused, and a node's transform is not looked for. Unknown uuids are passed over
// silently.
void SceneImpl::DeleteUnrecordedNodes(const std::vector<std::string>& uuids)
{
    deletionworkers::Deleted deleted;
    for (const std::string& uuid : uuids) {
        if (attributes::Graph()->NodeExists(uuid)) {
            DeselectByUUID(uuid);
            attributes::Graph()->DeleteTEMPNode(uuid);
            deleted.push_back(uuid);
        }
    }
    if (!deleted.empty()) {
        CommandImpl::RemoveNodesFromRenderer(deleted);
    }
}

std::vector<std::string> SceneImpl::DeleteSelectedNodes(CommandStatus& status)
{
    // Kept as a copy, because RemoveOne deselects nodes while the list is worked through. It is
    // also the return value, which therefore includes nodes that were refused.
    const std::vector<std::string> selected = GetSelectedNodes(scene::NodeTypes::NoType);
    status = status::NothingDone;
    if (!selected.empty()) {
        DeleteNodes(selected, status);
    }
    return selected;
}

// Deletes one node without the batch work of DeleteNodes: it does not look for a foot's pivots,
// clear an effector's joint or reallocate the IK managers. DeleteNode does these.
void SceneImpl::RemoveNode(const std::string& uuid, CommandStatus& status)
{
    deletionworkers::Deleted deleted;
    deletionworkers::RemoveOne(uuid, status, deleted);
    if (!deleted.empty()) {
        CommandImpl::RemoveNodesFromRenderer(deleted);
    }
}

// Deletes a single pivot and its transform, without touching the foot or its other pivots.
void SceneImpl::DeletePivot(const std::string& uuid, CommandStatus& status)
{
    deletionworkers::Deleted deleted;
    deletionworkers::DeletePivotNode(uuid, status, deleted);
    if (!deleted.empty()) {
        CommandImpl::RemoveNodesFromRenderer(deleted);
    }
}

} // namespace velk::command
