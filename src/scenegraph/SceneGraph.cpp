/*
 * Keeps the indexes of the scene's nodes and attributes, answers lookups from them, and tracks
 * whether the scene differs from its file. Registering or unregistering a node notes a document
 * change and updates the maps by identity, name and type together, so that they agree. A noted
 * change raises one of two flags, for what the undo history will hold and what it will not;
 * FollowSavedVersion then weighs both against the place of the file in the history. Pose readers
 * call SolveFramePose first, which repeats its work only after the graph has changed.
 */
#include "scenegraph/SceneGraph.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "importexport/versions/LoaderQNVRVersions.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraphServices.h"
#include "scenegraph/ViewState.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace velk::scenegraph {

namespace {
SceneGraph* gSceneGraph = nullptr;

using NamedNodes = std::unordered_map<std::string, std::map<std::uint64_t, SGBaseNode*>>;

// Erases the entry of `serial` filed under `name`, and the name itself once it has no node left.
void EraseNamed(NamedNodes& index, const std::string& name, std::uint64_t serial)
{
    auto found = index.find(name);
    if (found == index.end()) {
        return;
    }
    found->second.erase(serial);
    if (found->second.empty()) {
        index.erase(found);
    }
}

// The inner map is sorted by serial, so its first entry is the earliest registered node: with
// serials 4 and 9 under one name the node of 4 answers, and once that is erased, the node of 9.
std::string FirstNamed(const NamedNodes& index, const std::string& name)
{
    auto found = index.find(name);
    if (found == index.end() || found->second.empty()) {
        return std::string();
    }
    return found->second.begin()->second->GetUuid();
}

// The document upgrades' view of the graph.
class GraphDocumentNodes : public importexport::LoaderQNVR::DocumentNodes {
public:
    std::vector<std::string> NodesOfType(int nodeType) override
    {
        return SceneGraph::GetInstance()->GetNodesOfType(nodeType);
    }

    // A missing node gives an empty string, which a caller cannot tell from a node with an empty
    // name.
    std::string NodeName(const std::string& uuid) override
    {
        SGBaseNode* node = SceneGraph::GetInstance()->GetNode(uuid);
        return node != nullptr ? node->GetName() : std::string();
    }

    bool ReadInt(const std::string& uuid, const std::string& attribute, int& value) override
    {
        return SceneGraph::GetInstance()->GetAttributeValue<int>(uuid, attribute, value);
    }

    bool ReadInts(const std::string& uuid, const std::string& attribute, std::vector<int>& values) override
    {
        SGAttribute<std::vector<int>>* found = IntList(uuid, attribute);
        if (found == nullptr) {
            return false;
        }
        values = found->GetValue();
        return true;
    }

    // Does nothing when IntList finds no such list; the modification is recorded once the
    // attribute holds the new values.
    void WriteInts(const std::string& uuid, const std::string& attribute, const std::vector<int>& values) override
    {
        SGAttribute<std::vector<int>>* found = IntList(uuid, attribute);
        if (found == nullptr) {
            return;
        }
        found->SetValue(values);
        SceneGraph::GetInstance()->RecordModification(found);
    }

private:
    // Null for a missing node, a missing attribute or another value type. The failed cast is
    // silent here, while ReadInt goes through TypedAttribute, which logs a wrong type.
    static SGAttribute<std::vector<int>>* IntList(const std::string& uuid, const std::string& attribute)
    {
        SGBaseNode* node = SceneGraph::GetInstance()->GetNode(uuid);
        return node != nullptr ? dynamic_cast<SGAttribute<std::vector<int>>*>(node->GetAttribute(attribute)) : nullptr;
    }
};

// Holds no pointer to the graph: each call asks GetInstance, so this one object serves whichever
// instance is current.
GraphDocumentNodes gGraphDocumentNodes;
} // namespace

SceneGraph* SceneGraph::GetInstance()
{
    if (gSceneGraph == nullptr) {
        gSceneGraph = new SceneGraph();
        importexport::LoaderQNVR::SetDocumentNodes(&gGraphDocumentNodes);
    }
    return gSceneGraph;
}

SceneGraph::SceneGraph() = default;

SceneGraph::~SceneGraph() = default;

// True puts the file's place at Nowhere, which SavedVersion::Next keeps through every event but
// Saved. False is that Saved event, which also lowers both change flags.
void SceneGraph::SetModified(bool modified)
{
    if (modified) {
        m_Saved = SavedVersion { SavedVersion::Where::Nowhere, std::string() };
        AnnounceModified(true);
        return;
    }
    FollowSavedVersion(SavedVersion::Event::Saved);
}

void SceneGraph::AnnounceModified(bool modified)
{
    // The exchange hands back the former value, so of two threads raising the flag together only
    // one sees it turn and announces it.
    const bool was = m_Modified.exchange(modified, std::memory_order_relaxed);
    if (!modified) {
        // Back to unmodified, the next turn to modified must count as news again for
        // TakeModifiedNews.
        m_ModifiedAnnounced.store(false, std::memory_order_relaxed);
    }
    if (was != modified) {
        AnnounceModifiedFlag(modified);
    }
}

// Empty while there is no head node, or when its PointedDiff cannot be read.
std::string SceneGraph::HeadStep()
{
    std::string head;
    if (!m_HeadUuid.empty()) {
        GetAttributeValue<std::string>(m_HeadUuid, "PointedDiff", head);
    }
    return head;
}

// If step B changed a node and step C after it only the view, C maps to B: a scene saved at B and
// now at C compares B with B and is still its file.
std::string SceneGraph::DocumentStepOf(const std::string& step) const
{
    const auto found = m_DocumentSteps.find(step);
    // A step taken before the record began (the root) stands for itself.
    return found != m_DocumentSteps.end() ? found->second : step;
}

void SceneGraph::FollowSavedVersion(SavedVersion::Event event, const std::string& previous)
{
    const std::string head = HeadStep();
    // Read before the store below lowers it, as Next chooses the new place by it.
    const bool unversioned = m_Unversioned.load();
    // Saving at step A with changes no step holds gives BeforeNextStep at A. A version from A to B
    // with nothing changed since the save then gives AtStep at B, so taking the step does not make
    // the scene differ from its file.
    m_Saved = SavedVersion::Next(m_Saved, event, SavedVersion::Inputs { head, previous, unversioned });
    // Every event ends what was made beside the history: a step holds it, the file holds it, or the history's
    // present step stands for it from now on (the file's place said whether that leaves the file behind).
    m_Unversioned.store(false);
    // A step, an undo or a baseline reset leaves this flag up, so it keeps the scene modified
    // through them.
    if (event == SavedVersion::Event::Saved) {
        m_ChangedBesideHistory.store(false);
    }
    // The flag is loaded again rather than taken from `unversioned`, so that a change another
    // thread noted since the store above still counts.
    AnnounceModified(m_ChangedBesideHistory.load()
        || m_Saved.Differs(head, m_Unversioned.load(), DocumentStepOf(m_Saved.step), DocumentStepOf(head)));
}

void SceneGraph::NoteDocumentChange(const SGBaseNode* node)
{
    // A change without a node counts as one the history holds.
    NoteChange(node, node == nullptr || node->IsUndoTracked());
}

void SceneGraph::NoteDocumentChange(const SGBaseAttribute& attribute, InputChange change)
{
    const SGBaseNode* node = attribute.GetNode();
    if (node != nullptr && IsViewState(node->GetType(), attribute.NameText())) {
        return;
    }
    // A connection joins a node undo tracks (an effector to its manager): undoing that node's step takes the
    // connection back too.
    NoteChange(node, node == nullptr || node->IsUndoTracked() || change == InputChange::Source);
}

void SceneGraph::NoteChange(const SGBaseNode* node, bool history)
{
    std::atomic<bool>& changed = history ? m_Unversioned : m_ChangedBesideHistory;
    // Once a flag is up, further changes stop at this cheap test until FollowSavedVersion lowers
    // it. The count belongs to the graph, so a living SelfNotedWrite silences notes from every
    // thread.
    if (changed.load(std::memory_order_relaxed) || m_UnnotedWrites.load(std::memory_order_relaxed) > 0) {
        return;
    }
    if (node != nullptr
        && (node->IsTemporary() || node->GetType() == scene::NodeTypes::Diff
            || node->GetType() == scene::NodeTypes::Branch)) {
        return;
    }
    // Several threads may pass the test above at once; the exchange lets one of them announce.
    if (!changed.exchange(true)) {
        AnnounceModified(true);
    }
}

SceneGraph::SelfNotedWrite::SelfNotedWrite(SceneGraph& graph)
    : m_Graph(graph)
{
    // A count rather than a flag lets these holds overlap: with two alive it goes 2, 1, 0, and
    // notes pass again only at 0.
    m_Graph.m_UnnotedWrites.fetch_add(1);
}

SceneGraph::SelfNotedWrite::~SelfNotedWrite()
{
    m_Graph.m_UnnotedWrites.fetch_sub(1);
}

bool SceneGraph::TakeModifiedNews()
{
    // The order matters: while the scene is unmodified the exchange is not reached, so asking
    // early does not use up the news of the next change.
    return m_Modified.load(std::memory_order_relaxed) && !m_ModifiedAnnounced.exchange(true);
}

void SceneGraph::RegisterNode(SGBaseNode* node)
{
    NoteDocumentChange(node);
    const std::string uuid = node->GetUuid();
    const std::string name = node->GetName();
    const int type = node->GetType();
    // emplace leaves an existing entry alone: a second node with the same identity is not found by
    // it, but is still filed under its name by its own serial.
    m_NodesByUuid.emplace(uuid, node);
    // A node registered again keeps its first place among the nodes of its name.
    const std::uint64_t serial = m_RegistrationOrder.emplace(node, m_NextRegistration).first->second;
    // Advances even when the node kept an older serial; only the order of serials is used, so gaps
    // do not matter.
    ++m_NextRegistration;
    m_NodesByName[name].emplace(serial, node);
    m_NodesByTypeAndUuid[type].emplace(uuid, node);
    m_NodesByTypeAndName[type][name].emplace(serial, node);
}

// Entries are found by the node's present identity, name and type, so anything that changes one of
// these must move the entries itself.
void SceneGraph::UnregisterNode(SGBaseNode* node)
{
    NoteDocumentChange(node);
    const std::string uuid = node->GetUuid();
    const std::string name = node->GetName();
    auto found = m_NodesByUuid.find(uuid);
    // The entry may belong to another node that registered this identity first, and that one keeps
    // it.
    if (found != m_NodesByUuid.end() && found->second == node) {
        m_NodesByUuid.erase(found);
    }
    auto& byUuid = m_NodesByTypeAndUuid[node->GetType()];
    auto typed = byUuid.find(uuid);
    if (typed != byUuid.end() && typed->second == node) {
        byUuid.erase(typed);
    }
    const auto serial = m_RegistrationOrder.find(node);
    // Without a serial the node was not registered or is out already, so there is no name entry to
    // look for.
    if (serial == m_RegistrationOrder.end()) {
        return;
    }
    EraseNamed(m_NodesByName, name, serial->second);
    EraseNamed(m_NodesByTypeAndName[node->GetType()], name, serial->second);
    // Last, because the erasures above read the serial through this iterator. Left behind, the
    // entry would pass its old serial to a later node allocated at the same address.
    m_RegistrationOrder.erase(serial);
}

void SceneGraph::RegisterAttribute(SGBaseAttribute* attribute)
{
    if (attribute->UuidText().empty() && SGBaseAttribute::IdentitiesDeferred()) {
        m_AttributesAwaitingIdentity.push_back(attribute);
        return;
    }
    m_AttributesByUuid.insert(attribute);
}

void SceneGraph::ReserveAttributes(std::size_t count)
{
    // The registry takes a total, not an increase: holding 1000 and told of 200 more, it is asked
    // for 1200.
    m_AttributesByUuid.reserve(m_AttributesByUuid.size() + count);
}

void SceneGraph::UnregisterAttribute(SGBaseAttribute* attribute)
{
    // One removed before it got its deferred identity must not be given one after it is gone.
    if (attribute->UuidText().empty()) {
        m_AttributesAwaitingIdentity.erase(
            std::remove(m_AttributesAwaitingIdentity.begin(), m_AttributesAwaitingIdentity.end(), attribute),
            m_AttributesAwaitingIdentity.end());
    }
    // Another attribute may hold the entry for the same identity; only this one's entry goes.
    m_AttributesByUuid.erase(attribute);
}

SGBaseNode* SceneGraph::GetNode(const std::string& uuid) const
{
    auto found = m_NodesByUuid.find(uuid);
    return found != m_NodesByUuid.end() ? found->second : nullptr;
}

// Null also when the identity exists but is filed under another type.
SGBaseNode* SceneGraph::GetNode(int nodeType, const std::string& uuid) const
{
    auto type = m_NodesByTypeAndUuid.find(nodeType);
    if (type == m_NodesByTypeAndUuid.end()) {
        return nullptr;
    }
    auto found = type->second.find(uuid);
    return found != type->second.end() ? found->second : nullptr;
}

SGBaseAttribute* SceneGraph::GetAttribute(const std::string& uuid) const
{
    return m_AttributesByUuid.find(uuid);
}

bool SceneGraph::NodeExists(const std::string& uuid) const
{
    return m_NodesByUuid.count(uuid) != 0;
}

std::string SceneGraph::GetNodeUuidByName(const std::string& name) const
{
    return FirstNamed(m_NodesByName, name);
}

// The earliest among nodes of this type only, so it may differ from what the lookup by name alone
// gives.
std::string SceneGraph::GetNodeUuidByName(int nodeType, const std::string& name) const
{
    auto type = m_NodesByTypeAndName.find(nodeType);
    if (type == m_NodesByTypeAndName.end()) {
        return std::string();
    }
    return FirstNamed(type->second, name);
}

// The identities are copies, so a caller may make or remove nodes while it walks the list.
std::vector<std::string> SceneGraph::GetNodesOfType(int nodeType) const
{
    std::vector<std::string> uuids;
    auto type = m_NodesByTypeAndUuid.find(nodeType);
    if (type == m_NodesByTypeAndUuid.end()) {
        return uuids;
    }
    uuids.reserve(type->second.size());
    for (const auto& entry : type->second) {
        uuids.push_back(entry.first);
    }
    return uuids;
}

std::vector<std::string> SceneGraph::GetAllNodeUuids() const
{
    std::vector<std::string> uuids;
    uuids.reserve(m_NodesByUuid.size());
    for (const auto& entry : m_NodesByUuid) {
        uuids.push_back(entry.first);
    }
    return uuids;
}

QJsonObject SceneGraph::NodeToJson(const std::string& uuid) const
{
    SGBaseNode* node = GetNode(uuid);
    if (node == nullptr || node->GetType() == scene::NodeTypes::Diff || node->GetType() == scene::NodeTypes::Branch) {
        return QJsonObject();
    }
    return node->ToJson();
}

void SceneGraph::SolveFramePose()
{
    // The change count starts at 1 and the solved count at 0, so the first call gets past this
    // test. A call held back here leaves the solved count alone, and a later one tries again.
    if (m_FramePoseSolvedAt == m_Changes || IsWritingDocument()
        || m_Operations.Ask({ LongOperations::Purpose::Evaluate }).Refused()) {
        return;
    }
    // Reading a manager's always-dirty output evaluates it, and its evaluation is the solve, as in the view's update.
    for (const std::string& manager : GetNodesOfType(scene::NodeTypes::NumIKManager)) {
        // The value is thrown away; only the evaluation that reading it causes is wanted.
        bool value = false;
        GetAttributeValue(manager, "ForceUpdate", value);
    }
    // Taken after the loop, so that changes raised by the solves themselves do not make the next
    // call solve again.
    m_FramePoseSolvedAt = m_Changes;
}

bool SceneGraph::ReadsPose(const std::string& nodeUuid, const std::string& attributeName) const
{
    SGBaseNode* node = GetNode(nodeUuid);
    if (node == nullptr) {
        return false;
    }
    std::vector<const SGBaseNode*> pending;
    // A joint counts whichever attribute is asked for, even one that does not exist.
    if (attributeName.empty() || node->GetType() == scene::NodeTypes::Joint) {
        pending.push_back(node);
    } else {
        const SGBaseAttribute* attribute = node->GetAttribute(attributeName);
        if (attribute == nullptr) {
            return false;
        }
        // An output may depend on all inputs of its node, so the walk starts at the node. An input
        // depends only on its source; without one, nothing is pending and the answer is false.
        if (attribute->IsOutput()) {
            pending.push_back(node);
        } else if (attribute->GetSource() != nullptr && attribute->GetSource()->GetNode() != nullptr) {
            pending.push_back(attribute->GetSource()->GetNode());
        }
    }
    // Upstream from there, each node once: what an output or a connected input reads may come from a joint.
    std::unordered_set<const SGBaseNode*> seen(pending.begin(), pending.end());
    // For an input fed by node A, itself fed by joint J, the walk takes A, then J, and answers
    // true. The seen set also ends the walk should the connections form a loop.
    while (!pending.empty()) {
        const SGBaseNode* reached = pending.back();
        pending.pop_back();
        if (reached->GetType() == scene::NodeTypes::Joint) {
            return true;
        }
        for (const SGBaseAttribute* input : reached->InputSide()) {
            const SGBaseAttribute* source = input->GetSource();
            const SGBaseNode* from = source != nullptr ? source->GetNode() : nullptr;
            if (from != nullptr && seen.insert(from).second) {
                pending.push_back(from);
            }
        }
    }
    return false;
}

QJsonObject SceneGraph::AttributeToJson(const std::string& nodeUuid, const std::string& attributeName) const
{
    SGBaseNode* node = GetNode(nodeUuid);
    SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(attributeName) : nullptr;
    return attribute != nullptr ? attribute->ToJson() : QJsonObject();
}

bool SceneGraph::SetAttributeFromString(
    const std::string& nodeUuid, const std::string& attributeName, const std::string& text)
{
    // Asked before any lookup, so a refused write leaves both the value and the undo records
    // untouched.
    if (!m_Operations.AdmitChange("an attribute write")) {
        return false;
    }
    SGBaseNode* node = GetNode(nodeUuid);
    if (node == nullptr) {
        common::PrintMessage(3, "Node not found with uuid %s\n", nodeUuid.c_str());
        return false;
    }
    SGBaseAttribute* attribute = node->GetAttribute(attributeName);
    if (attribute == nullptr) {
        common::PrintMessage(3, "Att not found %s\n", attributeName.c_str());
        return false;
    }
    // Must come before SetFromString, which replaces the value this call is there to keep.
    RecordValueBeforeWrite(attribute);
    attribute->SetFromString(text);
    RecordModification(attribute);
    return true;
}

// TypedAttribute calls this only when the attribute exists with another type; a missing node or
// attribute gives null there without a log line.
void SceneGraph::LogWrongValueType(const std::string& nodeUuid, const std::string& attributeName)
{
    command::gLogger.WriteLogLine(QString("Attribute %1 of node %2 does not hold a value of the requested type")
                                      .arg(QString::fromStdString(attributeName), QString::fromStdString(nodeUuid)),
        command::Logger::Error);
}

} // namespace velk::scenegraph
