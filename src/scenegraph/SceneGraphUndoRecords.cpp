#include "scenegraph/SceneGraph.h"

#include "scene/NodeType.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace velk::scenegraph {

namespace {

void AppendOnce(std::vector<std::string>& list, const std::string& uuid)
{
    if (std::find(list.begin(), list.end(), uuid) == list.end()) {
        list.push_back(uuid);
    }
}

// A baseline after an import or an open records every node of a large scene: the records are taken on a few
// threads. Taking a record reads the node and its attributes (each attribute's own mutex guards its value), and
// the scene mutex the caller holds keeps every writer away meanwhile. Only a node's name may be read through an
// input, which can pull and evaluate what feeds it: the names are read here first, in order, so that the
// threads only read.
std::vector<SGNodeRecord> TakeRecords(const std::vector<std::pair<const std::string*, SGBaseNode*>>& nodes)
{
    constexpr std::size_t kNodesPerThread = 256;
    constexpr std::size_t kBlock = 256;
    constexpr unsigned kMaxThreads = 4;
    std::vector<SGNodeRecord> records(nodes.size());
    const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>(
        std::min(processors, kMaxThreads), std::max<std::size_t>(1, nodes.size() / kNodesPerThread));
    if (threads > 1) {
        for (const auto& entry : nodes) {
            entry.second->GetName();
        }
    }
    std::atomic<std::size_t> next { 0 };
    const auto work = [&nodes, &records, &next] {
        for (std::size_t first = next.fetch_add(kBlock); first < nodes.size(); first = next.fetch_add(kBlock)) {
            const std::size_t end = std::min(first + kBlock, nodes.size());
            for (std::size_t i = first; i < end; ++i) {
                records[i] = SGNodeRecord(*nodes[i].second);
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return records;
}

} // namespace

bool SceneGraph::RecordModification(SGBaseAttribute* attribute)
{
    if (!m_Operations.AdmitChange("a recorded change", LongOperations::Purpose::GraphValueWrite)) {
        return false;
    }
    if (attribute == nullptr) {
        return false;
    }
    SGBaseNode* node = attribute->GetNode();
    if (node == nullptr || !node->IsUndoTracked() || attribute->IsOutput()) {
        return false;
    }
    const std::string uuid = node->GetUuid();
    m_ModifiedNodeUuids.insert(uuid);
    if (attribute->IsInput() && attribute->GetSource() != nullptr) {
        m_WrittenConnectedInputs.insert_or_assign(attribute->GetUuid(), attribute->TakeSnapshot());
    }

    const std::string name = attribute->GetName();
    if (name == "AnatomicalType" && node->GetType() == scene::NodeTypes::Joint) {
        AppendOnce(m_PendingJointsTypeChanged, uuid);
    }
    if (name == "Name") {
        AppendOnce(m_PendingRenamedNodes, uuid);
    }
    if (name == "PinningMode" && node->GetType() == scene::NodeTypes::NumIKEffector) {
        AppendOnce(m_PendingPinningModeChanged, uuid);
    }
    return true;
}

void SceneGraph::RecordValueBeforeWrite(SGBaseAttribute* attribute)
{
    if (attribute == nullptr || !attribute->IsInput() || attribute->GetSource() == nullptr) {
        return;
    }
    SGBaseNode* node = attribute->GetNode();
    if (node == nullptr || !node->IsUndoTracked()) {
        return;
    }
    const auto record = m_UndoRecords.find(node->GetUuid());
    if (record == m_UndoRecords.end()) {
        return;
    }
    // The write replaces what the input reads now: once its source moved (another frame), that is the source's
    // value, not the one held when the source was read last.
    attribute->Pull();
    const auto written = m_WrittenConnectedInputs.find(attribute->UuidText());
    if (written != m_WrittenConnectedInputs.end() && attribute->SameAs(*written->second)) {
        // An earlier write of this step still stands: undo goes back to what that one replaced.
        return;
    }
    record->second.TakeValue(*attribute);
}

bool SceneGraph::RecordCreation(SGBaseNode* node)
{
    if (!m_Operations.AdmitChange("a recorded change")) {
        return false;
    }
    if (!RecordNodeChange(node)) {
        return false;
    }
    m_PendingCreatedNodes.push_back(node->GetUuid());
    return true;
}

bool SceneGraph::RecordDeletion(SGBaseNode* node)
{
    if (!m_Operations.AdmitChange("a recorded change")) {
        return false;
    }
    if (!RecordNodeChange(node)) {
        return false;
    }
    m_PendingDeletedNodes.push_back(node->GetUuid());
    return true;
}

// A node created, deleted or rewritten whole: a joint may have a new anatomical type
// and name, an effector a new pinning mode. Each record appends, so a node created,
// deleted and created again is listed each time.
bool SceneGraph::RecordNodeChange(SGBaseNode* node)
{
    if (!m_Operations.AdmitChange("a recorded change")) {
        return false;
    }
    if (node == nullptr || !node->IsUndoTracked()) {
        return false;
    }
    const std::string uuid = node->GetUuid();
    m_ModifiedNodeUuids.insert(uuid);
    if (node->GetType() == scene::NodeTypes::Joint) {
        m_PendingJointsTypeChanged.push_back(uuid);
        m_PendingRenamedNodes.push_back(uuid);
    } else if (node->GetType() == scene::NodeTypes::NumIKEffector) {
        m_PendingPinningModeChanged.push_back(uuid);
    }
    return true;
}

void SceneGraph::RecordConnectionChange(SGBaseAttribute* source, SGBaseAttribute* destination)
{
    for (SGBaseAttribute* end : { source, destination }) {
        SGBaseNode* node = end != nullptr ? end->GetNode() : nullptr;
        if (node != nullptr && node->IsUndoTracked()) {
            m_ModifiedNodeUuids.insert(node->GetUuid());
        }
    }
}

void SceneGraph::RecordRemoval(SGBaseNode& node)
{
    for (const auto& entry : node.GetAttributes()) {
        SGBaseAttribute* attribute = entry.second;
        RecordConnectionChange(attribute->GetSource(), nullptr);
        for (SGBaseAttribute* destination : attribute->Destinations()) {
            RecordConnectionChange(nullptr, destination);
        }
    }
    const int type = node.GetType();
    if (node.IsUndoTracked() || type == scene::NodeTypes::Diff || type == scene::NodeTypes::Branch
        || type == scene::NodeTypes::Pointer) {
        return;
    }
    // Such a node has no baseline: its state when deleted is what undo brings back.
    const std::string uuid = node.GetUuid();
    m_UndoRecords.insert_or_assign(uuid, SGNodeRecord(node));
    m_ModifiedNodeUuids.insert(uuid);
    m_PendingDeletedNodes.push_back(uuid);
}

bool SceneGraph::ResetUndoBaseline()
{
    if (!m_Operations.AdmitChange("an undo baseline")) {
        return false;
    }
    m_ModifiedNodeUuids.clear();
    m_WrittenConnectedInputs.clear();
    m_UndoRecords.clear();
    std::vector<std::pair<const std::string*, SGBaseNode*>> tracked;
    tracked.reserve(m_NodesByUuid.size());
    for (const auto& [uuid, node] : m_NodesByUuid) {
        if (node != nullptr && node->IsUndoTracked()) {
            tracked.emplace_back(&uuid, node);
        }
    }
    std::vector<SGNodeRecord> records = TakeRecords(tracked);
    m_UndoRecords.reserve(tracked.size());
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        m_UndoRecords.emplace(*tracked[i].first, std::move(records[i]));
    }
    ClearPendingLists();
    FollowSavedVersion(SavedVersion::Event::BaselineReset);
    return true;
}

void SceneGraph::ClearPendingLists()
{
    m_PendingCreatedNodes.clear();
    m_PendingDeletedNodes.clear();
    m_PendingJointsTypeChanged.clear();
    m_PendingRenamedNodes.clear();
    m_PendingPinningModeChanged.clear();
}

bool SceneGraph::RebaseUndoBaseline()
{
    if (!m_Operations.AdmitChange("an undo baseline")) {
        return false;
    }
    for (const std::string& uuid : m_ModifiedNodeUuids) {
        SGBaseNode* node = GetNode(uuid);
        if (node != nullptr) {
            m_UndoRecords[uuid] = SGNodeRecord(*node);
        } else {
            m_UndoRecords.erase(uuid);
        }
    }
    m_ModifiedNodeUuids.clear();
    m_WrittenConnectedInputs.clear();
    return true;
}

std::map<std::string, QJsonObject> SceneGraph::GetUndoBaseline() const
{
    std::map<std::string, QJsonObject> baseline;
    for (const auto& [uuid, record] : m_UndoRecords) {
        baseline.emplace(uuid, record.ToJson());
    }
    return baseline;
}

} // namespace velk::scenegraph
