#pragma once

#include "scenegraph/SGAttributeMap.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGDocumentValue.h"
#include "scenegraph/SGUUID.h"

#include <QJsonObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::scenegraph {

template <typename T> class SGAttribute;

// Base of every scene-graph node. A node owns its attributes, keyed and always visited in byte order of their
// names. Changing an input marks the node and everything downstream dirty; reading a dirty output evaluates the
// node: it pulls every input, copies them into its model (UpdateInternals) and computes its outputs (Process).
class SGBaseNode {
public:
    using AttributeMap = SGAttributeMap;

    SGBaseNode(int nodeType, const std::string& name, bool undoTracked);
    // Removes the attributes one by one, which breaks every connection and unregisters each attribute; a node
    // leaving with the whole graph only deletes them.
    virtual ~SGBaseNode();

    SGBaseNode(const SGBaseNode&) = delete;
    SGBaseNode& operator=(const SGBaseNode&) = delete;

    // Creates an attribute, registers it with the scene graph and inserts it. A name the node has already is
    // refused before anything is registered: false, and the node keeps the attribute it has.
    template <typename T>
    bool AddAttribute(const std::string& name, AttributeKind kind, UpdatePolicy policy, const T& value);
    template <typename T> bool AddAttribute(const std::string& name, AttributeKind kind, const T& value)
    {
        return AddAttribute<T>(name, kind, UpdatePolicy::Normal, value);
    }
    bool AddAttribute(const std::string& name, AttributeKind kind, UpdatePolicy policy, const char* value)
    {
        return AddAttribute<std::string>(name, kind, policy, std::string(value));
    }
    bool AddAttribute(const std::string& name, AttributeKind kind, const char* value)
    {
        return AddAttribute<std::string>(name, kind, UpdatePolicy::Normal, std::string(value));
    }

    // False when the name is taken (the existing entry stays and the caller keeps the attribute); the node is
    // marked dirty either way.
    bool InsertAttribute(SGBaseAttribute* attribute);
    // Disconnects, unregisters and deletes the attribute; always true.
    bool RemoveAttribute(SGBaseAttribute* attribute);
    SGBaseAttribute* GetAttribute(const std::string& name) const;
    std::map<std::string, SGBaseAttribute*> GetAttributes() const;
    const AttributeMap& Attributes() const { return m_Attributes; }
    // The node's outputs and its input-side attributes, each in name order, without a copy.
    const std::vector<SGBaseAttribute*>& Outputs() const { return m_Outputs; }
    const std::vector<SGBaseAttribute*>& InputSide() const { return m_InputSide; }
    // The ArrayElement attributes whose names contain the hub's name; empty when there is no such hub.
    std::map<std::string, SGBaseAttribute*> GetArrayElements(const std::string& hubName) const;

    std::string GetUuid() const { return m_Uuid.ToString(); }
    std::string_view UuidText() const { return m_Uuid.Text(); }
    // Touches neither the registries nor "Self": callers unregister first and register again afterwards.
    bool SetUuid(const std::string& uuid);
    int GetType() const { return m_Type; }
    std::string GetTypeName() const;
    bool IsUndoTracked() const { return m_UndoTracked; }
    void SetUndoTracked(bool undoTracked) { m_UndoTracked = undoTracked; }
    // A node one gesture makes and removes (the carriers of a Translate IK drag): no file ever holds it.
    bool IsTemporary() const { return m_Temporary; }
    void SetTemporary() { m_Temporary = true; }
    bool IsDefault() const { return m_IsDefault; }
    void SetDefault() { m_IsDefault = true; }
    bool IsDirty() const { return m_Dirty; }

    void MarkDirty();
    bool Evaluate();
    // Pulls every dirty input-side attribute, in name order. Its cost follows what changed, not what the node
    // holds: a node with nothing dirty returns at once, and of a hub's elements (a curve's keys) only the dirty
    // ones, which the node lists as their flags change, are visited.
    void PullInputs();
    // Pulls the dirty elements of one of this node's hubs, in the hub's order of its elements.
    void PullDirtyElements(const SGBaseAttribute& hub);
    // How many input-side attributes are not hub elements: what an evaluation visits at most when none of its
    // elements is dirty.
    std::size_t DeclaredInputCount() const
    {
        return m_Elements != nullptr ? m_Elements->declared.size() : m_InputSide.size();
    }
    // Whether a hub element of the node is dirty.
    bool HasDirtyElement() const { return m_Elements != nullptr && !m_Elements->dirty.empty(); }
    // Grows whenever a hub element of the node turns dirty or the node's input side changes: what a reader derived
    // from clean elements and what their sources give still holds while the count stays, as a change upstream of
    // an element turns it dirty.
    std::uint32_t ElementChanges() const { return m_Elements != nullptr ? m_Elements->changes : 0; }
    void CopyParentTransform();
    // Whether an input-side attribute is dirty.
    bool HasDirtyInput() const { return m_DirtyInputs > 0; }
    // Counts every change of what the node reads: a value written or pulled into an input its evaluation reads that
    // differs from the one held, a source connected to or cut from such an input, an input added or removed. Equal
    // counts mean the node reads what it read, whoever changed it and however: a reader of several nodes (an IK
    // manager) need not list their inputs, and a change of an input no evaluation reads (a name) counts nothing.
    std::uint32_t InputRevision() const { return m_InputRevision; }
    void NoteInputRevision() { ++m_InputRevision; }

    // Set by a clear of the whole graph on every node it deletes, before the first one goes. Once each such node
    // has broken its connections to nodes that stay, its deletion need not take apart connections between nodes
    // that all go, nor unregister attributes from a registry that is emptied anyway.
    void SetLeavingWithGraph() { m_LeavingWithGraph = true; }
    bool IsLeavingWithGraph() const { return m_LeavingWithGraph; }
    // Breaks, as RemoveAttribute does, every connection between this node and a node not leaving with the graph.
    void DisconnectFromStayingNodes();
    // Called by a clear of the whole graph before it deletes any node: a node whose model holds model objects of
    // other nodes (a curve its keys) lets go of them at once, instead of being told of each one's deletion.
    virtual void LetGoOfModelObjects() { }

    QJsonObject ToJson();
    std::vector<QJsonObject> ConnectionsToJson();
    // The "value" a scene document keeps for one of this node's attributes when it is not the one the attribute
    // holds now; nothing when it is. A document keeps the scene, never what the frame on screen made of it.
    virtual std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const;
    // The same value as undo records it, for an input: a step undone gives the node back what its document kept.
    // Null when the input's own value is kept.
    virtual std::shared_ptr<const SGValueSnapshot> KeptValue(const SGBaseAttribute& attribute) const;

    // After every write of one of its inputs, whether or not the value changed: a write of the value the input
    // holds still says what the writer wants kept. Not for a value pulled from a source.
    virtual void OnInputWritten(SGBaseAttribute& attribute);
    virtual void OnInputConnected(SGBaseAttribute* attribute);
    virtual void OnInputDisconnected(SGBaseAttribute* attribute);
    virtual bool UpdateInternals() = 0;
    virtual bool Process() = 0;
    virtual bool PostProcess();
    virtual std::string GetName() = 0;
    virtual void CheckTransformFlags();

private:
    friend class SGBaseAttribute;

    // What a node with hub elements keeps beside its input side, so that an evaluation need not walk the elements:
    // its other inputs, and its dirty elements in no order.
    struct ElementInputs {
        std::vector<SGBaseAttribute*> declared;
        std::vector<SGBaseAttribute*> dirty;
        // Grows whenever an element joins `dirty` or the input side changes: a pull that evaluates other nodes may
        // do either, and a walk over the lists takes them again when it has.
        std::uint32_t changes = 0;
    };

    // The name-ordered lists of outputs and of input-side attributes that marking and evaluation walk.
    std::vector<SGBaseAttribute*>* IndexFor(const SGBaseAttribute* attribute);
    void IndexAttribute(SGBaseAttribute* attribute);
    void UnindexAttribute(SGBaseAttribute* attribute);
    // Called by a counted input-side attribute whose dirty flag changed.
    void NoteInputDirty(SGBaseAttribute* attribute, bool dirty);
    void ListDirtyElement(SGBaseAttribute* element);
    void UnlistDirtyElement(SGBaseAttribute* element);
    // PullInputs of a node with hub elements.
    void PullInputsWithElements();
    // InsertAttribute for a name known to be free, at the place a search of the map found for it.
    void InsertAttributeAt(AttributeMap::const_iterator place, SGBaseAttribute* attribute);

    SGUUID m_Uuid;
    bool m_Dirty = true;
    bool m_IsDefault = false;
    bool m_UndoTracked;
    bool m_Temporary = false;
    bool m_LeavingWithGraph = false;
    // From UpdateInternals to PostProcess: what the node's attributes are read for then is its evaluation. Asked by
    // any reader of one of them, so atomic.
    std::atomic<bool> m_Evaluating { false };
    // How many of m_InputSide are dirty, kept by the attributes as their flags change: every output write
    // asks, and a curve's hub holds an element per key.
    int m_DirtyInputs = 0;
    AttributeMap m_Attributes;
    int m_Type;
    std::uint32_t m_InputRevision = 0;
    std::vector<SGBaseAttribute*> m_Outputs;
    std::vector<SGBaseAttribute*> m_InputSide;
    // Made with the node's first element: a scene's nodes are mostly keys, which have none.
    std::unique_ptr<ElementInputs> m_Elements;
};

} // namespace velk::scenegraph

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SceneGraph.h"

namespace velk::scenegraph {

template <typename T>
bool SGBaseNode::AddAttribute(const std::string& name, AttributeKind kind, UpdatePolicy policy, const T& value)
{
    // One search of the map both refuses a name the node has and places the new entry: a node is made of tens
    // of attributes, and a scene of thousands of nodes.
    const auto place = m_Attributes.lower_bound(name);
    if (place != m_Attributes.end() && place->first == name) {
        MarkDirty();
        return false;
    }
    auto* attribute = new SGAttribute<T>(name, kind, policy, this, value);
    SceneGraph::GetInstance()->RegisterAttribute(attribute);
    InsertAttributeAt(place, attribute);
    return true;
}

} // namespace velk::scenegraph
