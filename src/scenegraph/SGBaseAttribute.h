#pragma once

#include "scenegraph/SGDestinationList.h"
#include "scenegraph/SGUUID.h"
#include "scenegraph/SGValueLock.h"

#include <QJsonObject>
#include <QJsonValue>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velk::scenegraph {

class SGBaseNode;

// A copy of an attribute's value, kept to tell later whether the value changed and to write what it was.
class SGValueSnapshot {
public:
    virtual ~SGValueSnapshot() = default;
    // The "value" and the type text of the attribute's JSON as it read when the copy was taken.
    virtual QJsonValue ToJson(std::string& typeText) const = 0;
    // Whether both copies hold the same value of the same type, to the bit.
    virtual bool SameValue(const SGValueSnapshot& other) const = 0;
};

// What an attribute is. "Input side" below means Input or ArrayElement, "output side" Output or ArrayInput.
enum class AttributeKind : std::uint8_t {
    Input = 0, // at most one source, pulled on read
    Output = 1, // written by its node's evaluation, feeds any number of destinations
    ArrayInput = 2, // a hub: never connected itself, each connection to it makes a new element
    ArrayElement = 3, // one element of a hub, behaves as an Input
};

// How the dirty flag moves through the attribute.
enum class UpdatePolicy : std::uint8_t {
    Normal = 0,
    AlwaysDirty = 1, // Clean never clears the flag: every read pulls or evaluates again
    Passive = 2, // MarkDirty neither sets the flag nor goes further: upstream changes are not followed
};

// The untyped half of every attribute: identity, name, kind, policy, owner, connections and dirty flag, and
// the two walks that drive demand-driven evaluation (MarkDirty downstream, Clean from upstream).
//
// Locking: the value lock guards the value held by SGAttribute<T>. An input-side attribute keeps it while it pulls
// from its source (which takes the source's own lock); an output-side attribute gives it up while its node
// evaluates. Locks are therefore always taken downstream first. Everything else here takes no lock: the
// structure of the graph is guarded by the caller's scene mutex.
class SGBaseAttribute {
public:
    SGBaseAttribute(const std::string& name, AttributeKind kind, UpdatePolicy policy, SGBaseNode* owner);
    virtual ~SGBaseAttribute();

    SGBaseAttribute(const SGBaseAttribute&) = delete;
    SGBaseAttribute& operator=(const SGBaseAttribute&) = delete;

    // While deferred on the calling thread, new attributes are made without an identity and the graph keeps them
    // out of its registry until they get one: a document reader gives them the identities the document holds
    // instead of making fresh ones it would replace at once.
    static void SetIdentitiesDeferred(bool deferred);
    static bool IdentitiesDeferred();

    std::string GetUuid() const { return m_Uuid.ToString(); }
    std::string_view UuidText() const { return m_Uuid.Text(); }
    // The graph's registry follows: the attribute registered under its present identity is found by the new one.
    bool SetUuid(const std::string& uuid);
    std::string GetName() const { return *m_Name; }
    // Valid as long as the program runs: names are kept once for every attribute that has them.
    const std::string& NameText() const { return *m_Name; }
    AttributeKind GetKind() const { return m_Kind; }
    UpdatePolicy GetPolicy() const { return m_Policy; }
    SGBaseNode* GetNode() const { return m_Node; }
    SGBaseAttribute* GetSource() const { return m_Source; }
    // Does not touch any destination set: the caller keeps both ends in step.
    bool SetSource(SGBaseAttribute* source);
    // The scene now differs from its file: an input took another value.
    void NoteInputChange();
    std::vector<SGBaseAttribute*> GetElements() const { return Elements(); }
    const std::vector<SGBaseAttribute*>& Elements() const
    {
        return m_HubLinks != nullptr ? m_HubLinks->elements : NoElements();
    }
    // In the order they were connected.
    std::vector<SGBaseAttribute*> GetDestinations() const { return { Destinations().begin(), Destinations().end() }; }
    const SGDestinationList& Destinations() const
    {
        return m_Destinations != nullptr ? *m_Destinations : NoDestinations();
    }
    std::string GetSourceHub() const { return std::string(SourceHubText()); }
    std::string_view SourceHubText() const
    {
        return m_HubLinks != nullptr ? m_HubLinks->sourceHub.Text() : std::string_view();
    }

    bool IsInput() const { return m_Kind == AttributeKind::Input || m_Kind == AttributeKind::ArrayElement; }
    bool IsOutput() const { return m_Kind == AttributeKind::Output; }
    bool IsArrayInput() const { return m_Kind == AttributeKind::ArrayInput; }
    bool IsArrayElement() const { return m_Kind == AttributeKind::ArrayElement; }
    bool IsDirty() const { return m_Dirty; }
    bool IsConnected() const;

    // This attribute must be an output and the argument on the input side: a broken invariant otherwise.
    bool HasDestination(SGBaseAttribute* destination) const;
    // False, changing nothing, when the destination is in the set already.
    bool AddDestination(SGBaseAttribute* destination);
    bool RemoveDestination(SGBaseAttribute* destination);

    // Pushes staleness downstream; stops at attributes already dirty and at Passive ones.
    void MarkDirty();
    // Re-derives the flag from upstream: stays dirty while the source (input side) or any input-side attribute
    // of the owner node (output side) is dirty. Never clears an AlwaysDirty flag.
    void Clean();

    virtual QJsonObject ToJson() = 0;
    // The "value" and the type text of ToJson, read the same way, for writers that lay out the rest themselves.
    virtual QJsonValue JsonValue(std::string& typeText) = 0;
    virtual QJsonObject ConnectionToJson() = 0;
    virtual void SetFromJson(const QJsonValue& json) = 0;
    virtual void SetFromString(const std::string& text) = 0;
    virtual void Pull() = 0;
    // A copy of the value held now, nothing evaluated or pulled, and whether the value held still equals such a
    // copy bit for bit: not within a write's tolerance, so that every change the document shows counts.
    virtual std::shared_ptr<const SGValueSnapshot> TakeSnapshot() = 0;
    virtual bool SameAs(const SGValueSnapshot& snapshot) = 0;
    // Whether this input can follow the given output: the same value type, or an integer feeding an
    // enumeration (an integer animation curve drives an effector's pinning mode).
    virtual bool AcceptsSource(const SGBaseAttribute& source) const = 0;
    // A new element of this hub, entered in the owner node but registered nowhere.
    virtual SGBaseAttribute* AddArrayElement(const std::string& name) = 0;

    // Called by the owner node when an element leaves it.
    void RemoveElement(SGBaseAttribute* element);

protected:
    // A read by the attribute's own node while it evaluates marks the attribute as one the node reads; a change of
    // such an input's value is from then on a change of what the node reads (SGBaseNode::InputRevision).
    void NoteRead();
    void NoteValueChange();
    // The scene's long operations asked for a write to an input (LongOperations::AdmitChange).
    static bool AdmitChange(const char* what);
    // Writes why an element was refused to a non-hub to the log file.
    void ReportNotAHub() const;
    // The name a hub gives its next element, advancing the counter.
    std::string NextElementName(const std::string& requested);
    void AppendElement(SGBaseAttribute* element);
    void SetSourceHub(std::string_view hubUuid) { MakeHubLinks().sourceHub.Assign(hubUuid); }
    SGValueLock& Mutex() { return m_Lock; }
    static const SGDestinationList& NoDestinations();
    static const std::vector<SGBaseAttribute*>& NoElements();
    void SetDirtyFlag(bool dirty);

private:
    friend class SGBaseNode;
    friend class SceneGraph;

    // SetUuid for the graph, which keeps its registry itself.
    void ReplaceUuid(std::string_view uuid) { m_Uuid.Assign(uuid); }

    static constexpr std::uint32_t kUnlisted = 0xffffffff;

    // What only hubs and their elements have: a hub's elements and the number for its next one, an element's hub
    // and its rank among the hub's elements, which grows with each one the hub appends.
    struct HubLinks {
        std::vector<SGBaseAttribute*> elements;
        std::uint32_t elementCounter = 0;
        SGUUID sourceHub { std::string_view() };
        std::uint32_t rank = 0;
    };
    HubLinks& MakeHubLinks();
    std::uint32_t ElementRank() const { return m_HubLinks != nullptr ? m_HubLinks->rank : 0; }

    // The members are laid out so that the flags, the lock and the two kinds fill the identity's last word: a scene
    // holds millions of attributes.
    SGUUID m_Uuid;
    bool m_Dirty = true;
    SGValueLock m_Lock;
    AttributeKind m_Kind;
    UpdatePolicy m_Policy;
    // Whether the owner node's count of dirty inputs includes this attribute, while it is one of that node's inputs.
    bool m_Counted = false;
    // Whether the graph's list of held connection pulls names this input, which must then leave it before it goes.
    bool m_PullHeld = false;
    // Whether its node's evaluation has read it (NoteRead). Read by any reader's GetValue, so atomic.
    std::atomic<bool> m_ReadByNode { false };
    // An element: its place in its node's list of dirty elements while it is dirty (SGBaseNode::PullInputs).
    std::uint32_t m_DirtyPlace = kUnlisted;
    // Nodes of a type share their attributes' names, and keys, the nodes a scene holds most of, are of few types.
    const std::string* m_Name;
    SGBaseNode* m_Node;
    SGBaseAttribute* m_Source = nullptr;
    // Made with the first destination: most attributes are inputs and never have one.
    std::unique_ptr<SGDestinationList> m_Destinations;
    // Made on first use: most attributes are neither hubs nor elements.
    std::unique_ptr<HubLinks> m_HubLinks;
};

} // namespace velk::scenegraph
