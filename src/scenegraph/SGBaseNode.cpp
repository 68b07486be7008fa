/*
 * Keeps a scene-graph node's attributes, their connections and the bookkeeping that makes
 * evaluation pull only stale inputs. Inserting an attribute puts it in the name map and in one of
 * two name-ordered lists, outputs or input side; removing one undoes both and cuts its connections
 * before it is deleted. MarkDirty spreads staleness through the outputs, while Evaluate pulls the
 * dirty inputs and then runs the derived node's UpdateInternals, Process and PostProcess in that
 * order. The pull walks rest on two shared values: the count of dirty inputs tells them when to
 * stop, and the change counter of the element lists tells them to take their lists again.
 */
#include "scenegraph/SGBaseNode.h"

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGNodeAttributes.h"
#include "scenegraph/SceneGraph.h"

#include <QJsonArray>

#include <algorithm>

namespace velk::scenegraph {

namespace {
maths::Matrix4x4 IdentityMatrix()
{
    maths::Matrix4x4 matrix;
    matrix.SetIdentity();
    return matrix;
}

// An attribute without a node counts as staying, so a connection to it is cut and not left to the
// clear of the graph.
bool LeavesWithGraph(const SGBaseAttribute* attribute)
{
    return attribute->GetNode() != nullptr && attribute->GetNode()->IsLeavingWithGraph();
}

// An input whose source goes is left stale and its node told, so that it drops what it built on that source.
void CutDestinationLoose(SGBaseAttribute* destination)
{
    // Only the input's own end is changed here; the source's destination set is the caller's
    // concern. RemoveAttribute lets that set go with the deleted attribute,
    // DisconnectFromStayingNodes takes the entry out first.
    if (!destination->IsInput()) {
        return;
    }
    // The source goes before the node is told, so its handler finds the input already unconnected.
    destination->SetSource(nullptr);
    destination->MarkDirty();
    if (destination->GetNode() != nullptr) {
        destination->GetNode()->OnInputDisconnected(destination);
    }
}
} // namespace

SGBaseNode::SGBaseNode(int nodeType, const std::string& name, bool undoTracked)
    : m_UndoTracked(undoTracked)
    , m_Type(nodeType)
{
    // Room for the attributes every node has and for those of a key, the node a scene holds most of.
    m_Outputs.reserve(8);
    // The base itself adds six inputs and five outputs, which leaves room for ten more inputs and
    // three more outputs before either list has to grow.
    m_InputSide.reserve(16);
    AddAttribute<std::string>("Name", AttributeKind::Input, name);
    AddAttribute<maths::Matrix4x4>("ParentTransform", AttributeKind::Input, IdentityMatrix());
    AddAttribute<maths::QuatExpMap>("ParentRotation", AttributeKind::Input, maths::QuatExpMap());
    AddAttribute<bool>("Visible", AttributeKind::Input, true);
    AddAttribute<bool>("Active", AttributeKind::Input, true);
    AddAttribute<std::string>("TrailUid", AttributeKind::Input, std::string());
    AddAttribute<std::string>("Type", AttributeKind::Output, scene::NodeTypeToString(nodeType));
    AddAttribute<std::string>("NameOut", AttributeKind::Output, name);
    // Holds the identity as it is at construction: SetUuid does not write this output, so whoever
    // changes the identity must update it too.
    AddAttribute<std::string>("Self", AttributeKind::Output, m_Uuid.ToString());
    AddAttribute<maths::Matrix4x4>("WorldTransform", AttributeKind::Output, IdentityMatrix());
    AddAttribute<maths::QuatExpMap>("WorldRotation", AttributeKind::Output, maths::QuatExpMap());
}

SGBaseNode::~SGBaseNode()
{
    // Plain deletes tell no attribute at the other end of a connection, so
    // DisconnectFromStayingNodes must have run on the leaving nodes before. Entries stay in the
    // map with dead pointers, which is why nothing may look an attribute up from here on.
    if (m_LeavingWithGraph) {
        for (const auto& entry : m_Attributes) {
            delete entry.second;
        }
        return;
    }
    // RemoveAttribute erases the entry it is given, so the first one is fetched anew each round.
    // The derived part of the node is gone by now: the OnInputDisconnected calls made from here
    // reach the empty base version, not an override.
    while (!m_Attributes.empty()) {
        RemoveAttribute(m_Attributes.begin()->second);
    }
}

bool SGBaseNode::InsertAttribute(SGBaseAttribute* attribute)
{
    const bool inserted = m_Attributes.Insert(attribute);
    // A refused attribute must stay out of the lists, since the node does not own it and would be
    // left pointing at it once the caller deletes it.
    if (inserted) {
        IndexAttribute(attribute);
    }
    MarkDirty();
    return inserted;
}

void SGBaseNode::InsertAttributeAt(AttributeMap::const_iterator place, SGBaseAttribute* attribute)
{
    m_Attributes.InsertAt(place, attribute);
    IndexAttribute(attribute);
    MarkDirty();
}

void SGBaseNode::DisconnectFromStayingNodes()
{
    std::vector<SGBaseAttribute*> staying;
    for (const auto& entry : m_Attributes) {
        SGBaseAttribute* attribute = entry.second;
        SGBaseAttribute* source = attribute->GetSource();
        if (source != nullptr && !LeavesWithGraph(source)) {
            source->RemoveDestination(attribute);
            // No MarkDirty and no OnInputDisconnected for this side, unlike the destinations
            // below: this node is about to be deleted itself.
            attribute->SetSource(nullptr);
        }
        // Collected first and cut afterwards, because RemoveDestination changes the very list
        // being walked.
        staying.clear();
        for (SGBaseAttribute* destination : attribute->Destinations()) {
            if (!LeavesWithGraph(destination)) {
                staying.push_back(destination);
            }
        }
        for (SGBaseAttribute* destination : staying) {
            attribute->RemoveDestination(destination);
            CutDestinationLoose(destination);
        }
    }
}

bool SGBaseNode::RemoveAttribute(SGBaseAttribute* attribute)
{
    if (attribute == nullptr) {
        return true;
    }
    if (SGBaseAttribute* source = attribute->GetSource()) {
        source->RemoveDestination(attribute);
    }
    // Walks a copy of the destinations, so the handlers called on the way cannot upset the loop.
    for (SGBaseAttribute* destination : attribute->GetDestinations()) {
        CutDestinationLoose(destination);
    }
    // Both calls need the attribute alive, and the graph must not keep a pointer to it in its
    // registry or among its held pulls after the delete below.
    SceneGraph::GetInstance()->UnregisterAttribute(attribute);
    SceneGraph::GetInstance()->DropHeldPull(attribute);
    if (attribute->IsArrayElement()) {
        // An element knows its hub by identity text only, so the hub is searched for among this
        // node's attributes. When the hub was removed earlier, as can happen in the destructor,
        // nothing matches and there is no list left to correct.
        const std::string hubUuid = attribute->GetSourceHub();
        for (const auto& entry : m_Attributes) {
            if (entry.second != attribute && entry.second->UuidText() == hubUuid) {
                entry.second->RemoveElement(attribute);
                break;
            }
        }
    }
    auto found = m_Attributes.find(attribute->NameText());
    // The pointer is compared as well as the name: an attribute that was refused because its name
    // was taken must not throw out the one that holds the name.
    if (found != m_Attributes.end() && found->second == attribute) {
        m_Attributes.Erase(found);
        UnindexAttribute(attribute);
    }
    // Told after the attribute has left the map and the lists but before it is deleted: an
    // override can still read it through the pointer, but GetAttribute no longer finds it.
    OnInputDisconnected(attribute);
    delete attribute;
    return true;
}

SGBaseAttribute* SGBaseNode::GetAttribute(const std::string& name) const
{
    auto found = m_Attributes.find(name);
    return found != m_Attributes.end() ? found->second : nullptr;
}

std::map<std::string, SGBaseAttribute*> SGBaseNode::GetAttributes() const
{
    std::map<std::string, SGBaseAttribute*> copy;
    for (const auto& [name, attribute] : m_Attributes) {
        // The source is visited in byte order of the names, which is also the order of the copy,
        // so each entry belongs at the end and the hint saves the search.
        copy.emplace_hint(copy.end(), name, attribute);
    }
    return copy;
}

std::map<std::string, SGBaseAttribute*> SGBaseNode::GetArrayElements(const std::string& hubName) const
{
    std::map<std::string, SGBaseAttribute*> elements;
    if (GetAttribute(hubName) == nullptr) {
        return elements;
    }
    for (const auto& [name, attribute] : m_Attributes) {
        if (attribute->IsArrayElement() && name.find(hubName) != std::string_view::npos) {
            elements.emplace(name, attribute);
        }
    }
    return elements;
}

bool SGBaseNode::SetUuid(const std::string& uuid)
{
    m_Uuid.Assign(uuid);
    // Reading the text back tells whether the identity took it unchanged; a false result does not
    // mean that the old identity was kept.
    return m_Uuid.Text() == uuid;
}

std::string SGBaseNode::GetTypeName() const
{
    return scene::NodeTypeToString(m_Type);
}

// Hubs belong to neither list: they are not counted as dirty inputs, not pulled by PullInputs and
// not marked by the node's MarkDirty.
std::vector<SGBaseAttribute*>* SGBaseNode::IndexFor(const SGBaseAttribute* attribute)
{
    if (attribute->IsOutput()) {
        return &m_Outputs;
    }
    return attribute->IsInput() ? &m_InputSide : nullptr;
}

void SGBaseNode::IndexAttribute(SGBaseAttribute* attribute)
{
    std::vector<SGBaseAttribute*>* index = IndexFor(attribute);
    if (index == nullptr) {
        return;
    }
    if (index == &m_InputSide) {
        NoteInputRevision();
    }
    const std::string& name = attribute->NameText();
    const auto byName = [](SGBaseAttribute* entry, const std::string& key) { return entry->NameText() < key; };
    // Inserting at the lower bound keeps the list sorted, which the pull order depends on.
    index->insert(std::lower_bound(index->begin(), index->end(), name, byName), attribute);
    if (index != &m_InputSide) {
        return;
    }
    // The first element makes the extra lists. The new attribute is already in m_InputSide and is
    // passed over as an element, and since that list is sorted, `declared` comes out sorted too.
    // Later non-element inputs are placed by the branch below.
    if (attribute->IsArrayElement() && m_Elements == nullptr) {
        m_Elements = std::make_unique<ElementInputs>();
        for (SGBaseAttribute* input : m_InputSide) {
            if (!input->IsArrayElement()) {
                m_Elements->declared.push_back(input);
            }
        }
    } else if (m_Elements != nullptr && !attribute->IsArrayElement()) {
        std::vector<SGBaseAttribute*>& declared = m_Elements->declared;
        declared.insert(std::lower_bound(declared.begin(), declared.end(), name, byName), attribute);
    }
    if (m_Elements != nullptr) {
        ++m_Elements->changes;
    }
    // An attribute marks the node it was made for, and only that node counts it.
    if (attribute->m_Node == this) {
        // Attributes start out dirty, and a flag set before this point reached no count, so it is
        // added here. This has to follow the making of m_Elements, or a first element that is
        // dirty would be counted but not listed.
        attribute->m_Counted = true;
        if (attribute->IsDirty()) {
            NoteInputDirty(attribute, true);
        }
    }
}

void SGBaseNode::UnindexAttribute(SGBaseAttribute* attribute)
{
    // The dirty share is taken back while the attribute still counts as this node's; otherwise
    // m_DirtyInputs would stay above zero for an input that no longer exists.
    if (attribute->m_Counted && attribute->m_Node == this) {
        if (attribute->IsDirty()) {
            NoteInputDirty(attribute, false);
        }
        attribute->m_Counted = false;
    }
    if (std::vector<SGBaseAttribute*>* index = IndexFor(attribute)) {
        index->erase(std::remove(index->begin(), index->end(), attribute), index->end());
        if (index == &m_InputSide) {
            NoteInputRevision();
            if (m_Elements != nullptr) {
                std::vector<SGBaseAttribute*>& declared = m_Elements->declared;
                declared.erase(std::remove(declared.begin(), declared.end(), attribute), declared.end());
                // A pull walk in progress then drops its own copy of the element list, which may
                // still hold the attribute about to be deleted.
                ++m_Elements->changes;
            }
        }
    }
}

// Must be called only when a flag really changes: listing an element twice does no harm, but the
// count has no such guard and would drift.
void SGBaseNode::NoteInputDirty(SGBaseAttribute* attribute, bool dirty)
{
    m_DirtyInputs += dirty ? 1 : -1;
    if (attribute->IsArrayElement() && m_Elements != nullptr) {
        if (dirty) {
            ListDirtyElement(attribute);
        } else {
            UnlistDirtyElement(attribute);
        }
    }
}

void SGBaseNode::ListDirtyElement(SGBaseAttribute* element)
{
    if (element->m_DirtyPlace != SGBaseAttribute::kUnlisted) {
        return;
    }
    std::vector<SGBaseAttribute*>& dirty = m_Elements->dirty;
    element->m_DirtyPlace = static_cast<std::uint32_t>(dirty.size());
    dirty.push_back(element);
    // Makes a running walk pick up the newcomer. Unlisting does not count, so a walk may still
    // hold an element that has become clean and must check IsDirty before pulling.
    ++m_Elements->changes;
}

void SGBaseNode::UnlistDirtyElement(SGBaseAttribute* element)
{
    // An unlisted element has place 0xffffffff, which is beyond the list's size, so it returns
    // below without change.
    const std::uint32_t place = element->m_DirtyPlace;
    std::vector<SGBaseAttribute*>& dirty = m_Elements->dirty;
    if (place >= dirty.size() || dirty[place] != element) {
        return;
    }
    // Fills the gap with the last entry, so removal takes constant time but loses the order. With
    // A, B, C listed, removing A moves C to place 0 and leaves C, B. The element's own place is
    // reset last, because when it is itself the last entry the line after this one writes its old
    // place back.
    dirty[place] = dirty.back();
    dirty[place]->m_DirtyPlace = place;
    dirty.pop_back();
    element->m_DirtyPlace = SGBaseAttribute::kUnlisted;
}

void SGBaseNode::MarkDirty()
{
    m_Dirty = true;
    // Goes through the outputs even if the node was dirty already; each output decides for itself
    // whether the walk goes on.
    for (SGBaseAttribute* output : m_Outputs) {
        output->MarkDirty();
    }
}

bool SGBaseNode::Evaluate()
{
    SceneGraph::GetInstance()->CountEvaluation();
    // Cleared before the pull, so a MarkDirty that arrives while the inputs are pulled is not
    // wiped out afterwards.
    m_Dirty = false;
    // Every dirty input is pulled whether or not the node reads it: only the reads that follow count.
    PullInputs();
    // The former value is kept and put back at the end, so a nested evaluation of the same node
    // does not end the outer one's flag early.
    const bool evaluating = m_Evaluating.exchange(true, std::memory_order_relaxed);
    UpdateInternals();
    // Only this result is returned; those of UpdateInternals and PostProcess are not looked at.
    const bool result = Process();
    PostProcess();
    m_Evaluating.store(evaluating, std::memory_order_relaxed);
    return result;
}

void SGBaseNode::PullInputs()
{
    if (m_Elements != nullptr) {
        PullInputsWithElements();
        return;
    }
    // By index: a pull evaluates other nodes, which must not leave this loop on a stale iterator. Once nothing is
    // dirty, what is left of the walk would pull nothing.
    std::size_t i = 0;
    for (; i < m_InputSide.size() && m_DirtyInputs > 0; ++i) {
        if (m_InputSide[i]->IsDirty()) {
            m_InputSide[i]->Pull();
        }
    }
    // Counts clean inputs passed over as well. If only the second of four is dirty and its pull
    // cleans it, the loop stops with i at 2.
    SceneGraph::GetInstance()->CountInputsVisited(i);
}

namespace {

bool NameBefore(const SGBaseAttribute* a, const SGBaseAttribute* b)
{
    return a->NameText() < b->NameText();
}

} // namespace

// The walk over the whole input side in name order, as PullInputs makes it, with the elements taken from the dirty
// list: the clean ones, which the walk would pass over, are never visited. Each attribute is visited once, after
// the last one visited, with what the pulls before it left dirty; the lists are taken again whenever a pull has
// changed them.
void SGBaseNode::PullInputsWithElements()
{
    // Points at the name, not the attribute: names outlive attributes, so the mark stays valid
    // even if a pull removes the attribute just visited.
    const std::string* last = nullptr;
    const auto after
        = [&last](const SGBaseAttribute* attribute) { return last == nullptr || *last < attribute->NameText(); };
    std::vector<SGBaseAttribute*> elements;
    std::size_t nextElement = 0;
    std::size_t nextDeclared = 0;
    // One off the present count, so the first round always takes the lists.
    std::uint32_t taken = m_Elements->changes + 1;
    std::uint64_t visited = 0;
    // An AlwaysDirty input keeps the count above zero after its pull; the walk then ends at the
    // break, once both lists are used up.
    while (m_DirtyInputs > 0) {
        if (taken != m_Elements->changes) {
            taken = m_Elements->changes;
            elements.clear();
            // `dirty` has no order, so what lies after the last visited name is copied and sorted,
            // while `declared` is sorted already and needs only a new starting place.
            for (SGBaseAttribute* element : m_Elements->dirty) {
                if (after(element)) {
                    elements.push_back(element);
                }
            }
            std::sort(elements.begin(), elements.end(), NameBefore);
            nextElement = 0;
            const std::vector<SGBaseAttribute*>& declared = m_Elements->declared;
            nextDeclared
                = static_cast<std::size_t>(std::find_if(declared.begin(), declared.end(), after) - declared.begin());
        }
        const std::vector<SGBaseAttribute*>& declared = m_Elements->declared;
        const bool declaredLeft = nextDeclared < declared.size();
        const bool elementsLeft = nextElement < elements.size();
        if (!declaredLeft && !elementsLeft) {
            break;
        }
        SGBaseAttribute* attribute = nullptr;
        // Merges the two sorted lists by name. With declared A and M and dirty elements K2 and K1,
        // the visits go A, K1, K2, M.
        if (declaredLeft && (!elementsLeft || NameBefore(declared[nextDeclared], elements[nextElement]))) {
            attribute = declared[nextDeclared++];
        } else {
            attribute = elements[nextElement++];
        }
        last = &attribute->NameText();
        ++visited;
        if (attribute->IsDirty()) {
            attribute->Pull();
        }
    }
    SceneGraph::GetInstance()->CountInputsVisited(visited);
}

void SGBaseNode::PullDirtyElements(const SGBaseAttribute& hub)
{
    if (m_Elements == nullptr || hub.GetNode() != this) {
        return;
    }
    // The hub's elements in their order are those of growing rank: as PullInputsWithElements, each visited once,
    // after the last one, the list taken again when a pull changed it.
    const std::string_view hubUuid = hub.UuidText();
    // Needed beside lastRank because ranks may be 0: comparing with the initial 0 alone would
    // leave such an element out.
    bool started = false;
    std::uint32_t lastRank = 0;
    std::vector<SGBaseAttribute*> elements;
    std::size_t next = 0;
    std::uint32_t taken = m_Elements->changes + 1;
    std::uint64_t visited = 0;
    for (;;) {
        // Only dirty elements are looked at, and those of the node's other hubs are filtered out
        // by the hub's identity.
        if (taken != m_Elements->changes) {
            taken = m_Elements->changes;
            elements.clear();
            for (SGBaseAttribute* element : m_Elements->dirty) {
                if ((!started || element->ElementRank() > lastRank) && element->SourceHubText() == hubUuid) {
                    elements.push_back(element);
                }
            }
            std::sort(elements.begin(), elements.end(),
                [](const SGBaseAttribute* a, const SGBaseAttribute* b) { return a->ElementRank() < b->ElementRank(); });
            next = 0;
        }
        if (next >= elements.size()) {
            break;
        }
        SGBaseAttribute* element = elements[next++];
        started = true;
        lastRank = element->ElementRank();
        ++visited;
        // An earlier pull may have cleaned this element without the list being taken again.
        if (element->IsDirty()) {
            element->Pull();
        }
    }
    SceneGraph::GetInstance()->CountInputsVisited(visited);
}

void SGBaseNode::CopyParentTransform()
{
    HeldParentTransform held;
    held.Bind(*this);
    held.Copy();
}

QJsonObject SGBaseNode::ToJson()
{
    QJsonArray attributes;
    for (const auto& entry : GetAttributes()) {
        SGBaseAttribute* attribute = entry.second;
        // Elements are written straight after their hub and in the hub's order, which the name
        // order would not give: an element named Key10 sorts before Key2.
        if (attribute->IsArrayElement()) {
            continue;
        }
        attributes.append(attribute->ToJson());
        if (attribute->IsArrayInput()) {
            for (SGBaseAttribute* element : attribute->GetElements()) {
                attributes.append(element->ToJson());
            }
        }
    }
    QJsonObject json;
    json.insert("uuid", QString::fromStdString(GetUuid()));
    json.insert("name", QString::fromStdString(GetName()));
    json.insert("type", QString::fromStdString(GetTypeName()));
    json.insert("isDefault", m_IsDefault);
    json.insert("attributes", attributes);
    return json;
}

std::optional<SGDocumentValue> SGBaseNode::DocumentValue(const SGBaseAttribute&) const
{
    return std::nullopt;
}

std::shared_ptr<const SGValueSnapshot> SGBaseNode::KeptValue(const SGBaseAttribute&) const
{
    return nullptr;
}

std::vector<QJsonObject> SGBaseNode::ConnectionsToJson()
{
    std::vector<QJsonObject> connections;
    const auto append = [&connections](SGBaseAttribute* attribute) {
        QJsonObject connection = attribute->ConnectionToJson();
        // An empty object stands for an attribute with no connection to write.
        if (!connection.isEmpty()) {
            connections.push_back(connection);
        }
    };
    for (const auto& entry : GetAttributes()) {
        SGBaseAttribute* attribute = entry.second;
        if (attribute->IsArrayElement()) {
            continue;
        }
        // A hub is never connected itself, so its elements are asked in its place, in the hub's
        // order.
        if (attribute->IsArrayInput()) {
            for (SGBaseAttribute* element : attribute->GetElements()) {
                append(element);
            }
        } else {
            append(attribute);
        }
    }
    return connections;
}

// The hooks from here on do nothing by default, so a node type overrides just those it needs.
void SGBaseNode::OnInputWritten(SGBaseAttribute& /*attribute*/) { }

void SGBaseNode::OnInputConnected(SGBaseAttribute* /*attribute*/) { }

void SGBaseNode::OnInputDisconnected(SGBaseAttribute* /*attribute*/) { }

bool SGBaseNode::PostProcess()
{
    return true;
}

void SGBaseNode::CheckTransformFlags() { }

} // namespace velk::scenegraph
