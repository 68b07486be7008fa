/*
 * Keeps the untyped half of an attribute: its identity, its links to other attributes, its dirty
 * flag and its hub elements. Dirtiness travels downstream through MarkDirty, an input handing it
 * to its node and an output to its destinations, while Clean works the flag out again from what
 * lies upstream. Flag changes go through SetDirtyFlag, which keeps the node informed. Source and
 * destination links are two separate ends, each set by its own call.
 */
#include "scenegraph/SGBaseAttribute.h"

#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace velk::scenegraph {

namespace {
// Line numbers that the two kind checks of HasDestination report, as support knows them.
constexpr int kNotAnOutputLine = 156;
constexpr int kNotAnInputLine = 157;

// Per thread, so deferring identities on one thread leaves attributes constructed on another
// unaffected.
thread_local bool gIdentitiesDeferred = false;

// The one copy of each attribute name, never freed: records of removed attributes keep using them.
const std::string* SharedName(const std::string& name)
{
    static std::mutex mutex;
    static auto* const names = new std::unordered_set<std::string>();
    std::lock_guard<std::mutex> lock(mutex);
    // An unordered_set never moves its elements, even when it rehashes, so the pointer handed out
    // stays valid as more names arrive.
    return &*names->insert(name).first;
}
} // namespace

void SGBaseAttribute::SetIdentitiesDeferred(bool deferred)
{
    gIdentitiesDeferred = deferred;
}

bool SGBaseAttribute::IdentitiesDeferred()
{
    return gIdentitiesDeferred;
}

SGBaseAttribute::SGBaseAttribute(const std::string& name, AttributeKind kind, UpdatePolicy policy, SGBaseNode* owner)
    : m_Uuid(gIdentitiesDeferred ? SGUUID(std::string_view()) : SGUUID())
    , m_Kind(kind)
    , m_Policy(policy)
    , m_Name(SharedName(name))
    , m_Node(owner)
{
}

SGBaseAttribute::~SGBaseAttribute()
{
    // Withdraws a dirty input from its node's tally. Clean would not do here, since it can leave
    // the flag set.
    SetDirtyFlag(false);
}

bool SGBaseAttribute::SetUuid(const std::string& uuid)
{
    // The registry's key is a view of this very text: it must not outlive it.
    SceneGraph* graph = SceneGraph::GetInstance();
    // Compares the pointer, not just the text: another attribute may be the one registered under
    // the same text, and its entry must stay.
    const bool registered = graph->GetAttribute(m_Uuid.ToString()) == this;
    if (registered) {
        graph->UnregisterAttribute(this);
    }
    ReplaceUuid(uuid);
    if (registered) {
        graph->RegisterAttribute(this);
    }
    return m_Uuid.Text() == uuid;
}

const SGDestinationList& SGBaseAttribute::NoDestinations()
{
    static const SGDestinationList kNone;
    return kNone;
}

const std::vector<SGBaseAttribute*>& SGBaseAttribute::NoElements()
{
    static const std::vector<SGBaseAttribute*> kNone;
    return kNone;
}

SGBaseAttribute::HubLinks& SGBaseAttribute::MakeHubLinks()
{
    if (m_HubLinks == nullptr) {
        m_HubLinks = std::make_unique<HubLinks>();
    }
    return *m_HubLinks;
}

bool SGBaseAttribute::SetSource(SGBaseAttribute* source)
{
    // Sets this end only: the source's destination list and the dirty flags are left to the
    // caller. Setting the same source again records no change.
    if (m_Source != source) {
        m_Source = source;
        SceneGraph::GetInstance()->NoteDocumentChange(*this, SceneGraph::InputChange::Source);
        NoteValueChange();
    }
    return true;
}

void SGBaseAttribute::NoteRead()
{
    // Marks the input as one its node reads while evaluating. The flag is tested first so that
    // later reads store nothing.
    if (!m_ReadByNode.load(std::memory_order_relaxed) && m_Node != nullptr
        && m_Node->m_Evaluating.load(std::memory_order_relaxed)) {
        m_ReadByNode.store(true, std::memory_order_relaxed);
    }
}

void SGBaseAttribute::NoteValueChange()
{
    // A change to an input its node has not read while evaluating leaves the node's input revision
    // alone.
    if (m_ReadByNode.load(std::memory_order_relaxed) && m_Node != nullptr) {
        m_Node->NoteInputRevision();
    }
}

void SGBaseAttribute::NoteInputChange()
{
    SceneGraph::GetInstance()->NoteDocumentChange(*this, SceneGraph::InputChange::Value);
}

bool SGBaseAttribute::IsConnected() const
{
    if (IsInput()) {
        return m_Source != nullptr;
    }
    return !Destinations().empty();
}

bool SGBaseAttribute::HasDestination(SGBaseAttribute* destination) const
{
    if (IsInput()) {
        common::Fatal(__FILE__, kNotAnOutputLine, "This MUST be an output.");
        return false;
    }
    if (destination == nullptr || !destination->IsInput()) {
        common::Fatal(__FILE__, kNotAnInputLine, "outboundAtt MUST be an input.");
        return false;
    }
    return Destinations().count(destination) != 0;
}

bool SGBaseAttribute::AddDestination(SGBaseAttribute* destination)
{
    // False here means either not yet connected or of the wrong kind, so the kinds are tested
    // again below before anything is inserted.
    if (HasDestination(destination)) {
        return false;
    }
    if (destination == nullptr || IsInput() || !destination->IsInput()) {
        return false;
    }
    if (m_Destinations == nullptr) {
        m_Destinations = std::make_unique<SGDestinationList>();
    }
    m_Destinations->insert(destination);
    return true;
}

bool SGBaseAttribute::RemoveDestination(SGBaseAttribute* destination)
{
    if (m_Destinations != nullptr) {
        m_Destinations->erase(destination);
    }
    return true;
}

void SGBaseAttribute::MarkDirty()
{
    // Comes before the early return, so the scene counts as changed even when a passive or already
    // dirty attribute stops the marking.
    SceneGraph::GetInstance()->SetChanged(true);
    // Stopping at a dirty attribute visits a branch shared by several paths once; it relies on
    // everything downstream having been marked when the flag was first set.
    if (m_Policy == UpdatePolicy::Passive || m_Dirty) {
        return;
    }
    SetDirtyFlag(true);
    if (IsInput()) {
        if (m_Node != nullptr) {
            m_Node->MarkDirty();
        }
        return;
    }
    for (SGBaseAttribute* destination : Destinations()) {
        destination->MarkDirty();
    }
}

void SGBaseAttribute::Clean()
{
    if (m_Policy == UpdatePolicy::AlwaysDirty) {
        return;
    }
    if (IsInput()) {
        // Not simply cleared: while the source is still dirty, the input stays dirty too and the
        // next read pulls again.
        SetDirtyFlag(m_Source != nullptr && m_Source->IsDirty());
        return;
    }
    SetDirtyFlag(m_Node != nullptr && m_Node->HasDirtyInput());
}

void SGBaseAttribute::SetDirtyFlag(bool dirty)
{
    // Only a real flip reaches the node, so one input is never reported dirty twice in a row. A
    // counted attribute must have a node, as the pointer is used unchecked.
    if (dirty == m_Dirty) {
        return;
    }
    m_Dirty = dirty;
    if (m_Counted) {
        m_Node->NoteInputDirty(this, dirty);
    }
}

void SGBaseAttribute::AppendElement(SGBaseAttribute* element)
{
    HubLinks& links = MakeHubLinks();
    // The counter has grown past every element appended before, and a removal keeps the others' order.
    element->MakeHubLinks().rank = links.elementCounter;
    links.elements.push_back(element);
}

void SGBaseAttribute::RemoveElement(SGBaseAttribute* element)
{
    // Only unlinks the element, without deleting it; the counter is not lowered, so later ranks
    // still grow.
    if (m_HubLinks != nullptr) {
        std::vector<SGBaseAttribute*>& elements = m_HubLinks->elements;
        elements.erase(std::remove(elements.begin(), elements.end(), element), elements.end());
    }
}

void SGBaseAttribute::ReportNotAHub() const
{
    const std::string node = m_Node != nullptr ? m_Node->GetName() : std::string("null");
    command::gLogger.WriteLogLine(QString("Cannot add an array element to %1.(%2): it is not an array input")
                                      .arg(QString::fromStdString(*m_Name), QString::fromStdString(node)),
        command::Logger::Error);
}

std::string SGBaseAttribute::NextElementName(const std::string& requested)
{
    // Runs before AppendElement, whose rank is the counter after this step. A requested name
    // advances it too, or two elements would share a rank.
    std::uint32_t& counter = MakeHubLinks().elementCounter;
    if (!requested.empty()) {
        ++counter;
        return requested;
    }
    // Elements loaded from a file keep their saved names while the counter starts afresh, so a generated name
    // may be taken already; numbers are never given twice either way.
    std::string name;
    // With the counter at 1 and "NodeWT[1]" already loaded, the first try is taken, "NodeWT[2]" is
    // returned and the counter ends at 3.
    do {
        name = *m_Name + "[" + std::to_string(counter) + "]";
        ++counter;
    } while (m_Node != nullptr && m_Node->GetAttribute(name) != nullptr);
    return name;
}

bool SGBaseAttribute::AdmitChange(const char* what)
{
    // On false, a typed input write is dropped before the value or any flag is touched.
    return SceneGraph::GetInstance()->OpenOperations().AdmitChange(what, LongOperations::Purpose::GraphValueWrite);
}

} // namespace velk::scenegraph
