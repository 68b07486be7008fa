#include "scenegraph/SceneGraph.h"

#include "scenegraph/SGBaseNode.h"

#include <QJsonObject>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velk::scenegraph {

SceneGraph::ChangeMark::ChangeMark(SceneGraph& graph)
    : m_Graph(graph)
    , m_Outer(graph.m_ChangeMark)
    , m_Modified(graph.m_ModifiedNodeUuids)
    , m_Written(graph.m_WrittenConnectedInputs)
    , m_Created(graph.m_PendingCreatedNodes)
    , m_Deleted(graph.m_PendingDeletedNodes)
    , m_JointsTypeChanged(graph.m_PendingJointsTypeChanged)
    , m_Renamed(graph.m_PendingRenamedNodes)
    , m_PinningModeChanged(graph.m_PendingPinningModeChanged)
    , m_DocumentModified(graph.m_Modified.load())
    , m_ModifiedAnnounced(graph.m_ModifiedAnnounced.load())
{
    // A node left unchanged since the last version is as its baseline record says; only those changed since need
    // a record of their own.
    for (const std::string& uuid : m_Modified) {
        SGBaseNode* node = graph.GetNode(uuid);
        m_States.emplace(uuid, node != nullptr ? std::optional<SGNodeRecord>(SGNodeRecord(*node)) : std::nullopt);
    }
    graph.m_ChangeMark = this;
}

SceneGraph::ChangeMark::~ChangeMark()
{
    m_Graph.m_ChangeMark = m_Outer;
}

void SceneGraph::ChangeMark::NoteRecordMade(const std::string& uuid)
{
    m_RecordsMade.push_back(uuid);
    if (m_Outer != nullptr) {
        m_Outer->NoteRecordMade(uuid);
    }
}

void SceneGraph::ChangeMark::Spoil()
{
    m_Spoiled = true;
    if (m_Outer != nullptr) {
        m_Outer->Spoil();
    }
}

bool SceneGraph::ChangeMark::TakeBack()
{
    if (m_Spoiled) {
        return false;
    }
    SceneGraph& graph = m_Graph;
    // What each node changed since the mark goes back to: its state at the mark when it was pending then, else its
    // baseline record (none for a node made since). As for an undo, every rewrite is taken from the scene as it is
    // before any is applied: a node removed first would take its connections along.
    struct Rewrite {
        std::string uuid;
        std::optional<QJsonObject> data;
    };
    std::vector<Rewrite> rewrites;
    for (const std::string& uuid : graph.m_ModifiedNodeUuids) {
        std::optional<SGNodeRecord> target;
        if (const auto state = m_States.find(uuid); state != m_States.end()) {
            target = state->second;
        } else if (const auto record = graph.m_UndoRecords.find(uuid); record != graph.m_UndoRecords.end()) {
            target = record->second;
        }
        SGBaseNode* node = graph.GetNode(uuid);
        if (!target.has_value()) {
            if (node != nullptr) {
                rewrites.push_back({ uuid, std::nullopt });
            }
        } else if (node == nullptr) {
            rewrites.push_back({ uuid, target->ToJson() });
        } else {
            const SGNodeRecord::Change change = target->Update(*node, graph.m_WrittenConnectedInputs);
            if (!change.before.attributes.empty() || !change.before.removed.empty()) {
                rewrites.push_back({ uuid, change.before.ToJson() });
            }
        }
    }
    for (const Rewrite& rewrite : rewrites) {
        if (rewrite.data.has_value()) {
            graph.CreateNodeFromJson(rewrite.uuid, *rewrite.data, true);
        } else {
            graph.DeleteNode(rewrite.uuid);
        }
    }
    graph.RestoreEachPendingConnection();
    for (const std::string& uuid : m_RecordsMade) {
        graph.m_UndoRecords.erase(uuid);
    }
    m_RecordsMade.clear();
    graph.m_ModifiedNodeUuids = m_Modified;
    graph.m_WrittenConnectedInputs = m_Written;
    graph.m_PendingCreatedNodes = m_Created;
    graph.m_PendingDeletedNodes = m_Deleted;
    graph.m_PendingJointsTypeChanged = m_JointsTypeChanged;
    graph.m_PendingRenamedNodes = m_Renamed;
    graph.m_PendingPinningModeChanged = m_PinningModeChanged;
    if (!m_DocumentModified) {
        graph.SetModified(false);
    }
    graph.m_ModifiedAnnounced.store(m_ModifiedAnnounced);
    return true;
}

} // namespace velk::scenegraph
