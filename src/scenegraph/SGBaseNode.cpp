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

bool LeavesWithGraph(const SGBaseAttribute* attribute)
{
    return attribute->GetNode() != nullptr && attribute->GetNode()->IsLeavingWithGraph();
}

// An input whose source goes is left stale and its node told, so that it drops what it built on that source.
void CutDestinationLoose(SGBaseAttribute* destination)
{
    if (!destination->IsInput()) {
        return;
    }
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
    m_InputSide.reserve(16);
    AddAttribute<std::string>("Name", AttributeKind::Input, name);
    AddAttribute<maths::Matrix4x4>("ParentTransform", AttributeKind::Input, IdentityMatrix());
    AddAttribute<maths::QuatExpMap>("ParentRotation", AttributeKind::Input, maths::QuatExpMap());
    AddAttribute<bool>("Visible", AttributeKind::Input, true);
    AddAttribute<bool>("Active", AttributeKind::Input, true);
    AddAttribute<std::string>("TrailUid", AttributeKind::Input, std::string());
    AddAttribute<std::string>("Type", AttributeKind::Output, scene::NodeTypeToString(nodeType));
    AddAttribute<std::string>("NameOut", AttributeKind::Output, name);
    AddAttribute<std::string>("Self", AttributeKind::Output, m_Uuid.ToString());
    AddAttribute<maths::Matrix4x4>("WorldTransform", AttributeKind::Output, IdentityMatrix());
    AddAttribute<maths::QuatExpMap>("WorldRotation", AttributeKind::Output, maths::QuatExpMap());
}

SGBaseNode::~SGBaseNode()
{
    if (m_LeavingWithGraph) {
        for (const auto& entry : m_Attributes) {
            delete entry.second;
        }
        return;
    }
    while (!m_Attributes.empty()) {
        RemoveAttribute(m_Attributes.begin()->second);
    }
}

bool SGBaseNode::InsertAttribute(SGBaseAttribute* attribute)
{
    const bool inserted = m_Attributes.Insert(attribute);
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
            attribute->SetSource(nullptr);
        }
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
    for (SGBaseAttribute* destination : attribute->GetDestinations()) {
        CutDestinationLoose(destination);
    }
    SceneGraph::GetInstance()->UnregisterAttribute(attribute);
    SceneGraph::GetInstance()->DropHeldPull(attribute);
    if (attribute->IsArrayElement()) {
        const std::string hubUuid = attribute->GetSourceHub();
        for (const auto& entry : m_Attributes) {
            if (entry.second != attribute && entry.second->UuidText() == hubUuid) {
                entry.second->RemoveElement(attribute);
                break;
            }
        }
    }
    auto found = m_Attributes.find(attribute->NameText());
    if (found != m_Attributes.end() && found->second == attribute) {
        m_Attributes.Erase(found);
        UnindexAttribute(attribute);
    }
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
    return m_Uuid.Text() == uuid;
}

std::string SGBaseNode::GetTypeName() const
{
    return scene::NodeTypeToString(m_Type);
}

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
    auto position = std::lower_bound(index->begin(), index->end(), name,
        [](SGBaseAttribute* entry, const std::string& key) { return entry->NameText() < key; });
    index->insert(position, attribute);
    // An attribute marks the node it was made for, and only that node counts it.
    if (index == &m_InputSide && attribute->m_Node == this) {
        attribute->m_Counted = true;
        m_DirtyInputs += attribute->IsDirty() ? 1 : 0;
    }
}

void SGBaseNode::UnindexAttribute(SGBaseAttribute* attribute)
{
    if (std::vector<SGBaseAttribute*>* index = IndexFor(attribute)) {
        index->erase(std::remove(index->begin(), index->end(), attribute), index->end());
        if (index == &m_InputSide) {
            NoteInputRevision();
        }
    }
    if (attribute->m_Counted && attribute->m_Node == this) {
        m_DirtyInputs -= attribute->IsDirty() ? 1 : 0;
        attribute->m_Counted = false;
    }
}

void SGBaseNode::MarkDirty()
{
    m_Dirty = true;
    for (SGBaseAttribute* output : m_Outputs) {
        output->MarkDirty();
    }
}

bool SGBaseNode::Evaluate()
{
    m_Dirty = false;
    // Every dirty input is pulled whether or not the node reads it: only the reads that follow count.
    PullInputs();
    const bool evaluating = m_Evaluating.exchange(true, std::memory_order_relaxed);
    UpdateInternals();
    const bool result = Process();
    PostProcess();
    m_Evaluating.store(evaluating, std::memory_order_relaxed);
    return result;
}

void SGBaseNode::PullInputs()
{
    // By index: a pull evaluates other nodes, which must not leave this loop on a stale iterator.
    for (std::size_t i = 0; i < m_InputSide.size(); ++i) {
        if (m_InputSide[i]->IsDirty()) {
            m_InputSide[i]->Pull();
        }
    }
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
        if (!connection.isEmpty()) {
            connections.push_back(connection);
        }
    };
    for (const auto& entry : GetAttributes()) {
        SGBaseAttribute* attribute = entry.second;
        if (attribute->IsArrayElement()) {
            continue;
        }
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

void SGBaseNode::OnInputWritten(SGBaseAttribute& /*attribute*/) { }

void SGBaseNode::OnInputConnected(SGBaseAttribute* /*attribute*/) { }

void SGBaseNode::OnInputDisconnected(SGBaseAttribute* /*attribute*/) { }

bool SGBaseNode::PostProcess()
{
    return true;
}

void SGBaseNode::CheckTransformFlags() { }

} // namespace velk::scenegraph
