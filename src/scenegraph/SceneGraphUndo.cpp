#include "scenegraph/SceneGraph.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGDiffOperation.h"
#include "scenegraph/ViewState.h"

#include <QJsonObject>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace velk::scenegraph {

namespace {

using Operations = std::vector<SGDiffOperation>;
using Strings = std::vector<std::string>;

void ReadList(SceneGraph& graph, const std::string& diff, const char* name, Strings& list)
{
    Strings value;
    if (graph.GetAttributeValue<Strings>(diff, name, value)) {
        list = value;
    }
}

// A step's summary lists, each into its list; a list stays as it was where the step or the attribute is missing.
void ReadSummary(SceneGraph& graph, const std::string& diff, Strings& created, Strings& deleted, Strings& jointsType,
    Strings& renamed, Strings& pinningMode)
{
    ReadList(graph, diff, "CreatedNodes", created);
    ReadList(graph, diff, "DeletedNodes", deleted);
    ReadList(graph, diff, "ModifiedJointsType", jointsType);
    ReadList(graph, diff, "ModifiedNodesName", renamed);
    ReadList(graph, diff, "ModifiedEffectorsPinningMode", pinningMode);
}

void TraceList(const char* label, const Strings& list)
{
    std::string line = label;
    line += "[";
    for (size_t i = 0; i < list.size(); ++i) {
        line += (i == 0 ? "\"" : ", \"") + list[i] + "\"";
    }
    common::PrintMessage(3, "%s]\n", line.c_str());
}

// A node made or removed by a step, written as JSON only when the step is undone or redone.
class RecordedNode : public SGNodeDataSource {
public:
    explicit RecordedNode(SGNodeRecord record)
        : m_Record(std::move(record))
    {
    }

    QJsonObject MakeNodeData() const override { return m_Record.ToJson(); }

private:
    SGNodeRecord m_Record;
};

// The attributes a step changed in a node that lived through it, as they were or as they are.
class RecordedPart : public SGNodeDataSource {
public:
    explicit RecordedPart(SGNodeRecord::Part part)
        : m_Part(std::move(part))
    {
    }

    QJsonObject MakeNodeData() const override { return m_Part.ToJson(); }

private:
    SGNodeRecord::Part m_Part;
};

} // namespace

bool SGDiffOperation::Apply() const
{
    SceneGraph* graph = SceneGraph::GetInstance();
    switch (GetOperation()) {
    case DeleteNode:
        // The deletion record of the scene graph lists the node as deleted; a joint, which stays, is not listed.
        graph->DeleteNode(GetUuid());
        return true;
    case CreateNode:
        return graph->CreateNodeFromJson(GetUuid(), GetNodeData(), true);
    default:
        return false;
    }
}

bool SceneGraph::CommitDiff()
{
    if (!m_Operations.AdmitChange("an undo version")) {
        return false;
    }
    if (m_ModifiedNodeUuids.empty()) {
        return false;
    }
    std::string current;
    GetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", current);
    const std::string diff = CreateNode(scene::NodeTypes::Diff, std::string());
    Connect(current, "Self", diff, "Parent");
    Strings children;
    if (GetAttributeValue<Strings>(current, "Children", children)) {
        children.push_back(diff);
        SetAttributeValue<Strings>(current, "Children", children);
    }

    Operations redos;
    Operations undos;
    redos.reserve(m_ModifiedNodeUuids.size());
    undos.reserve(m_ModifiedNodeUuids.size());
    // A change noted beside the records counts too: the file would differ by it.
    bool changesDocument = m_Unversioned.load();
    // A node that lived through the step keeps only the attributes that changed, before and after; one made
    // or removed by the step is kept whole. The records move on to the present state on the way.
    for (const std::string& uuid : m_ModifiedNodeUuids) {
        SGBaseNode* node = GetNode(uuid);
        auto record = m_UndoRecords.find(uuid);
        if (node != nullptr && record != m_UndoRecords.end()) {
            SGNodeRecord::Change change = record->second.Update(*node, m_WrittenConnectedInputs);
            changesDocument = changesDocument || ChangesTheDocument(*node, change);
            undos.emplace_back(uuid, std::make_shared<const RecordedPart>(std::move(change.before)));
            redos.emplace_back(uuid, std::make_shared<const RecordedPart>(std::move(change.after)));
        } else if (node != nullptr) {
            changesDocument = true;
            // Redo makes the node again whole, and reads its outputs and connected inputs afresh: the values
            // they hold now serve as well as evaluated ones.
            SGNodeRecord made(*node);
            redos.emplace_back(uuid, std::make_shared<const RecordedNode>(made));
            undos.emplace_back(uuid);
            m_UndoRecords.insert_or_assign(uuid, std::move(made));
        } else {
            changesDocument = true;
            redos.emplace_back(uuid);
            if (record != m_UndoRecords.end()) {
                undos.emplace_back(uuid, std::make_shared<const RecordedNode>(std::move(record->second)));
                m_UndoRecords.erase(record);
            } else {
                undos.emplace_back(uuid);
            }
        }
    }
    m_ModifiedNodeUuids.clear();
    SetAttributeValue<Operations>(diff, "Redos", redos);
    SetAttributeValue<Operations>(diff, "Undos", undos);
    SetAttributeValue<Strings>(diff, "CreatedNodes", m_PendingCreatedNodes);
    SetAttributeValue<Strings>(diff, "DeletedNodes", m_PendingDeletedNodes);
    SetAttributeValue<Strings>(diff, "ModifiedJointsType", m_PendingJointsTypeChanged);
    SetAttributeValue<Strings>(diff, "ModifiedNodesName", m_PendingRenamedNodes);
    SetAttributeValue<Strings>(diff, "ModifiedEffectorsPinningMode", m_PendingPinningModeChanged);
    SetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", diff);
    // Nothing between the records above and here writes an undo-tracked node, but a node recorded meanwhile
    // is recorded afresh.
    RebaseUndoBaseline();
    ClearPendingLists();
    m_DocumentSteps[diff] = changesDocument ? diff : DocumentStepOf(current);
    FollowSavedVersion(SavedVersion::Event::StepTaken, current);
    return true;
}

bool SceneGraph::ChangesTheDocument(const SGBaseNode& node, const SGNodeRecord::Change& change)
{
    if (change.before.name != change.after.name || change.before.isDefault != change.after.isDefault
        || !change.before.removed.empty() || !change.after.removed.empty()) {
        return true;
    }
    const int type = node.GetType();
    for (const SGNodeRecord::Part* part : { &change.before, &change.after }) {
        for (const SGNodeRecord::Attribute& attribute : part->attributes) {
            if (!IsViewState(type, *attribute.name)) {
                return true;
            }
        }
    }
    return false;
}

bool SceneGraph::Undo()
{
    if (!m_Operations.AdmitChange("an undo")) {
        return false;
    }
    ClearPendingLists();

    std::string current;
    GetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", current);
    Operations undos;
    GetAttributeValue<Operations>(current, "Undos", undos);
    // Undoing a step takes away what it created and brings back what it deleted.
    ReadSummary(*this, current, m_LastDeletedNodes, m_LastCreatedNodes, m_LastJointsTypeChanged, m_LastRenamedNodes,
        m_LastPinningModeChanged);
    if (undos.empty()) {
        command::gLogger.Report("There is nothing to undo.", QString(), command::Logger::Warning);
        return false;
    }
    {
        // The scene becomes the parent step's, which the history places itself below.
        const SelfNotedWrite history(*this);
        for (const SGDiffOperation& operation : undos) {
            operation.Apply();
        }
        RestoreEachPendingConnection();
    }
    // A joint cannot be deleted, so undoing its creation leaves it in place: it is not reported as gone.
    m_LastDeletedNodes.erase(std::remove_if(m_LastDeletedNodes.begin(), m_LastDeletedNodes.end(),
                                 [this](const std::string& uuid) { return NodeExists(uuid); }),
        m_LastDeletedNodes.end());
    std::string parent;
    if (GetAttributeValue<std::string>(current, "Parent", parent) && !parent.empty()) {
        SetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", parent);
    }
    RebaseUndoBaseline();
    FollowSavedVersion(SavedVersion::Event::Moved);
    return true;
}

bool SceneGraph::Redo()
{
    if (!m_Operations.AdmitChange("a redo")) {
        return false;
    }
    ClearPendingLists();

    std::string current;
    GetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", current);
    Strings children;
    GetAttributeValue<Strings>(current, "Children", children);
    if (children.empty()) {
        command::gLogger.Report("There is nothing to redo.", QString(), command::Logger::Warning);
        return false;
    }
    const std::string child = children.back();
    Operations redos;
    GetAttributeValue<Operations>(child, "Redos", redos);
    ReadSummary(*this, child, m_LastCreatedNodes, m_LastDeletedNodes, m_LastJointsTypeChanged, m_LastRenamedNodes,
        m_LastPinningModeChanged);
    {
        const SelfNotedWrite history(*this);
        for (const SGDiffOperation& operation : redos) {
            operation.Apply();
        }
        RestoreEachPendingConnection();
    }
    SetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", child);
    RebaseUndoBaseline();
    FollowSavedVersion(SavedVersion::Event::Moved);
    return true;
}

void SceneGraph::RestoreEachPendingConnection()
{
    std::vector<std::pair<std::string, std::string>> waiting;
    for (const auto& [sourceUuid, destinationUuid] : m_PendingConnections) {
        SGBaseAttribute* source = GetAttribute(sourceUuid);
        SGBaseAttribute* destination = GetAttribute(destinationUuid);
        if (source != nullptr && destination != nullptr && destination->GetSource() == source) {
            continue;
        }
        if (source == nullptr || destination == nullptr || !Connect(source, destination)) {
            waiting.emplace_back(sourceUuid, destinationUuid);
        }
    }
    m_PendingConnections = std::move(waiting);
}

SceneGraph::UndoRedoSummary SceneGraph::GetLastUndoRedoSummary() const
{
    return UndoRedoSummary { m_LastCreatedNodes, m_LastDeletedNodes, m_LastJointsTypeChanged, m_LastRenamedNodes,
        m_LastPinningModeChanged };
}

void SceneGraph::TraceLastUndoRedoSummary() const
{
    common::PrintMessage(3, "Trace last undo / redo summary\n");
    TraceList("createdNodes = ", m_LastCreatedNodes);
    TraceList("deletedNodes = ", m_LastDeletedNodes);
    TraceList("ModifiedJointsType = ", m_LastJointsTypeChanged);
    TraceList("ModifiedEEType = ", m_LastPinningModeChanged);
}

} // namespace velk::scenegraph
