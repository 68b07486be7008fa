/*
 * Makes, refuses and breaks the links between node attributes, and answers questions about which
 * nodes and attributes are linked. The Connect overloads resolve their arguments to two
 * attributes, turn an array input into a fresh element, and hand over to ConnectChecked, which
 * runs the type and cycle checks before it touches either end. A link is stored on both sides, as
 * an entry among the source's destinations and as the input's source, so code that changes one
 * side has to change the other. While a ConnectionPullHold is alive, new links queue their pulls
 * in m_HeldPulls, and the release of the last hold runs them in order. The query methods at the
 * end read the same links and return an empty result when the node or attribute is not found.
 */
#include "scenegraph/SceneGraph.h"

#include "command/logger/Logger.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_set>

namespace velk::scenegraph {

namespace {

void LogConnectionError(const QString& text)
{
    command::gLogger.WriteLogLine(text, command::Logger::Error);
}

// The attribute itself must not be null; one without an owning node is reported as "null".
QString NodeNameOf(SGBaseAttribute* attribute)
{
    return attribute->GetNode() != nullptr ? QString::fromStdString(attribute->GetNode()->GetName())
                                           : QStringLiteral("null");
}

// Accepts null on either side, so a refusal can be logged before the pointers are known to be
// good. With a null source the text gets "null" for both source parts and "unknown" for both
// destination parts; with only the destination null, its two parts read "null".
QString Describe(SGBaseAttribute* source, SGBaseAttribute* destination)
{
    const QString sourceNode = source != nullptr ? NodeNameOf(source) : QStringLiteral("null");
    const QString sourceName = source != nullptr ? QString::fromStdString(source->GetName()) : QStringLiteral("null");
    QString destinationNode = QStringLiteral("null");
    QString destinationName = QStringLiteral("null");
    if (source == nullptr) {
        destinationNode = destinationName = QStringLiteral("unknown");
    } else if (destination != nullptr) {
        destinationNode = NodeNameOf(destination);
        destinationName = QString::fromStdString(destination->GetName());
    }
    return command::gLogger.FormatConnection(sourceNode, sourceName, destinationNode, destinationName);
}
// One side of the cycle search: the nodes reached so far and those still to expand.
class NodeWalk {
public:
    // The start counts as visited from the outset, so a path that leads back to it does not expand
    // it a second time.
    explicit NodeWalk(const SGBaseNode* start)
        : m_Pending { start }
        , m_Visited { start }
    {
    }

    bool Done() const { return m_Pending.empty(); }

    // Expands one node, downstream through its outputs' destinations or upstream through its inputs' sources;
    // true when it reaches `target`.
    bool Step(const SGBaseNode* target, bool downstream)
    {
        // There must be a node left to expand: back() on an empty vector is undefined. The caller
        // therefore checks Done() after each step that found nothing.
        const SGBaseNode* node = m_Pending.back();
        m_Pending.pop_back();
        if (downstream) {
            for (const SGBaseAttribute* output : node->Outputs()) {
                for (const SGBaseAttribute* destination : output->Destinations()) {
                    if (Reach(destination->GetNode(), target)) {
                        return true;
                    }
                }
            }
            return false;
        }
        for (const SGBaseAttribute* input : node->InputSide()) {
            const SGBaseAttribute* source = input->GetSource();
            // Only a source that is an output leads to another node to visit; an input without a
            // source ends the path here.
            if (source != nullptr && source->IsOutput() && Reach(source->GetNode(), target)) {
                return true;
            }
        }
        return false;
    }

private:
    // The target is tested before the visited set, so it is reported without ever being queued.
    // Other nodes are queued on first sight only, which keeps shared branches from being expanded
    // twice and guarantees that the walk ends.
    bool Reach(const SGBaseNode* next, const SGBaseNode* target)
    {
        if (next == target) {
            return true;
        }
        if (next != nullptr && m_Visited.insert(next).second) {
            m_Pending.push_back(next);
        }
        return false;
    }

    // Used as a stack: the node reached last is expanded first.
    std::vector<const SGBaseNode*> m_Pending;
    // Holds queued nodes as well as expanded ones, so a node enters m_Pending at most once per
    // walk.
    std::unordered_set<const SGBaseNode*> m_Visited;
};

} // namespace

// Tells whether a link from sourceNode to destinationNode would let the source depend on itself.
// Suppose B feeds C, C feeds A, and A is to be linked to B: the walk down expands B and queues C,
// the walk up expands A and queues C, then the walk down expands C, reaches A and returns true. An
// attribute without a node cannot be part of a cycle, hence false for null.
bool SceneGraph::WouldCloseCycle(const SGBaseNode* sourceNode, const SGBaseNode* destinationNode) const
{
    if (sourceNode == nullptr || destinationNode == nullptr) {
        return false;
    }
    if (sourceNode == destinationNode) {
        return true;
    }
    // Nothing reaches a source none of whose inputs is connected: most connections stop here.
    const auto& sourceInputs = sourceNode->InputSide();
    // Relies on the case of one and the same node having been answered above: such a link closes a
    // cycle even when no input is connected yet.
    if (std::none_of(sourceInputs.begin(), sourceInputs.end(),
            [](const SGBaseAttribute* input) { return input->GetSource() != nullptr; })) {
        return false;
    }
    // Evaluating a node pulls every one of its inputs, so node-to-node reachability is what counts. The walk
    // down from the destination and the walk up from the source take a node in turn: either meeting the other
    // end is a cycle, either running out first proves there is none. Downstream of a joint lies its whole
    // subtree while upstream of a new curve or key lie a few nodes, and the other way round elsewhere.
    NodeWalk down(destinationNode);
    NodeWalk up(sourceNode);
    for (;;) {
        if (down.Step(sourceNode, true)) {
            return true;
        }
        if (down.Done()) {
            return false;
        }
        if (up.Step(destinationNode, false)) {
            return true;
        }
        if (up.Done()) {
            return false;
        }
    }
}

// Asks for admission before anything else, so a refused change leaves no trace, not even a new
// array element. The array input itself never receives the link; the element made for it takes its
// place from here on.
bool SceneGraph::Connect(SGBaseAttribute* source, SGBaseAttribute* destination)
{
    if (!m_Operations.AdmitChange("a connection")) {
        return false;
    }
    if (source == nullptr || destination == nullptr) {
        LogConnectionError("Cannot create connection " + Describe(source, destination));
        return false;
    }
    if (destination->IsArrayInput()) {
        SGBaseAttribute* element = destination->AddArrayElement(std::string());
        if (element == nullptr) {
            LogConnectionError(
                "Cannot create connection " + Describe(source, destination) + " because no element could be added");
            return false;
        }
        // The element is registered and recorded before it is linked, so ConnectChecked deals with
        // an attribute the graph already knows.
        RegisterAttribute(element);
        RecordModification(element);
        destination = element;
    }
    return ConnectChecked(source, destination);
}

// Expects both pointers to be non-null and the change to be admitted already. The four checks come
// first and alter nothing, so a refusal by any of them leaves an existing link of the destination
// in place.
bool SceneGraph::ConnectChecked(SGBaseAttribute* source, SGBaseAttribute* destination)
{
    // Written only for a refusal: a keying connects hundreds of attributes.
    const auto description = [source, destination] { return Describe(source, destination); };
    if (!source->IsOutput()) {
        LogConnectionError("Cannot create connection " + description() + " because source is not an output");
        return false;
    }
    if (!destination->IsInput()) {
        LogConnectionError("Cannot create connection " + description() + " because destination is not an input");
        return false;
    }
    // A pull copies the source's value as it is: an input of another value type could never follow it.
    if (!destination->AcceptsSource(*source)) {
        LogConnectionError(
            "Cannot create connection " + description() + " because source and destination hold different value types");
        return false;
    }
    // A cycle would make one evaluation pull through itself and lock an input's mutex twice.
    if (WouldCloseCycle(source->GetNode(), destination->GetNode())) {
        LogConnectionError("Cannot create connection " + description() + " because it would close a cycle");
        return false;
    }
    SGBaseAttribute* previous = destination->GetSource();
    // Connecting again to the source already in use skips this block, so the standing link is not
    // torn down and its nodes are not told of a disconnection.
    if (previous != nullptr && previous != source) {
        // An input follows one source only: leave the old one before taking the new one.
        RecordConnectionChange(previous, nullptr);
        previous->RemoveDestination(destination);
        destination->SetSource(nullptr);
        // Both nodes are told only after both sides of the old link are gone, so their handlers
        // see the input without a source.
        if (previous->GetNode() != nullptr) {
            previous->GetNode()->OnInputDisconnected(previous);
        }
        if (destination->GetNode() != nullptr) {
            destination->GetNode()->OnInputDisconnected(destination);
        }
    }
    if (!source->AddDestination(destination)) {
        LogConnectionError("Cannot add outbound attribute (to source) for connection " + description());
        return false;
    }
    // Set only after the source has accepted the destination, so a refused new link does not end
    // up existing on one side alone.
    destination->SetSource(source);
    RecordConnectionChange(source, destination);
    destination->MarkDirty();
    // Under a hold the input stays marked dirty and waits in the list, so a bulk step can make
    // many links before the first value is pulled.
    if (m_ConnectionPullHolds > 0) {
        // Listed once: an entry left behind by its own earlier pull would escape DropHeldPull.
        if (!destination->m_PullHeld) {
            m_HeldPulls.push_back(destination);
            destination->m_PullHeld = true;
        }
    } else {
        destination->Pull();
    }
    // Under a hold this runs before the pull, so a handler cannot count on the new value having
    // arrived.
    if (destination->GetNode() != nullptr) {
        destination->GetNode()->OnInputConnected(destination);
    }
    return true;
}

// Ends one hold. With two nested holds the first call takes the count from 2 to 1 and returns; the
// second takes it to 0 and runs the queue. A call with no hold open does nothing, which keeps the
// counter from going below zero.
void SceneGraph::ReleaseConnectionPulls()
{
    if (m_ConnectionPullHolds == 0 || --m_ConnectionPullHolds > 0) {
        return;
    }
    // A pull runs node code that may delete a destination further down the list, which DropHeldPull then takes
    // off it, or hold and connect again, whose end goes on from the same place: the list is read where it lies,
    // and each entry stays held until its own pull.
    while (m_NextHeldPull < m_HeldPulls.size()) {
        // Index and flag are both updated before the pull. A nested release then starts at the
        // next entry instead of repeating this one, and a connection made during the pull can list
        // the same input again.
        SGBaseAttribute* destination = m_HeldPulls[m_NextHeldPull++];
        destination->m_PullHeld = false;
        destination->Pull();
    }
    // Also what stops an outer run after a nested one. With three entries, if the pull of the
    // first opens and ends a hold, the nested call pulls the other two and empties the list; the
    // outer loop then compares 0 with 0 and ends.
    m_HeldPulls.clear();
    m_NextHeldPull = 0;
}

// Takes an attribute off the queue so that its pull is not run later; needed before a held
// attribute goes away, as the list keeps plain pointers.
void SceneGraph::DropHeldPull(SGBaseAttribute* attribute)
{
    // Only the few attributes of a failed bulk step are on the list when they go: the search is not paid by others.
    if (!attribute->m_PullHeld) {
        return;
    }
    // A held entry lies after those an ending hold has pulled already.
    const auto held = m_HeldPulls.begin() + static_cast<std::ptrdiff_t>(m_NextHeldPull);
    // Entries before m_NextHeldPull are left alone, so the index stays right while a release is
    // under way. With five entries and an index of 2, only positions 2 to 4 are searched.
    m_HeldPulls.erase(std::remove(held, m_HeldPulls.end(), attribute), m_HeldPulls.end());
    attribute->m_PullHeld = false;
}

// Ties the hold to a scope, so that it also ends on an early return or an exception. The graph is
// kept by reference and must outlive this object.
SceneGraph::ConnectionPullHold::ConnectionPullHold(SceneGraph& graph)
    : m_Graph(graph)
{
    m_Graph.HoldConnectionPulls();
}

// If this is the outermost hold, the queued pulls run here, and with them node code.
SceneGraph::ConnectionPullHold::~ConnectionPullHold()
{
    m_Graph.ReleaseConnectionPulls();
}

// A node or attribute that is not found becomes a null pointer, which the pointer overload logs
// and refuses.
bool SceneGraph::Connect(const std::string& sourceNodeUuid, const std::string& sourceAttributeName,
    const std::string& destinationNodeUuid, const std::string& destinationAttributeName)
{
    SGBaseNode* sourceNode = GetNode(sourceNodeUuid);
    SGBaseNode* destinationNode = GetNode(destinationNodeUuid);
    SGBaseAttribute* source = sourceNode != nullptr ? sourceNode->GetAttribute(sourceAttributeName) : nullptr;
    SGBaseAttribute* destination
        = destinationNode != nullptr ? destinationNode->GetAttribute(destinationAttributeName) : nullptr;
    return Connect(source, destination);
}

// Unknown UUIDs are caught here because the UUID can still be logged; further down only a null
// pointer would be left of it.
bool SceneGraph::Connect(const std::string& sourceAttributeUuid, const std::string& destinationAttributeUuid)
{
    SGBaseAttribute* source = GetAttribute(sourceAttributeUuid);
    if (source == nullptr) {
        LogConnectionError("Cannot create connection because sourceAtt UUID does not exist: "
            + QString::fromStdString(sourceAttributeUuid));
        return false;
    }
    SGBaseAttribute* destination = GetAttribute(destinationAttributeUuid);
    if (destination == nullptr) {
        LogConnectionError("Cannot create connection because destinationAtt UUID does not exist: "
            + QString::fromStdString(destinationAttributeUuid));
        return false;
    }
    return Connect(source, destination);
}

// Breaks the link between two named attributes and returns false, without logging, when either end
// cannot be found or the first is not an output. For an array input the caller names the array,
// and the element fed by the source is looked up.
bool SceneGraph::Disconnect(const std::string& sourceNodeUuid, const std::string& sourceAttributeName,
    const std::string& destinationNodeUuid, const std::string& destinationAttributeName)
{
    if (!m_Operations.AdmitChange("a disconnection")) {
        return false;
    }
    SGBaseNode* sourceNode = GetNode(sourceNodeUuid);
    SGBaseNode* destinationNode = GetNode(destinationNodeUuid);
    if (sourceNode == nullptr || destinationNode == nullptr) {
        return false;
    }
    SGBaseAttribute* source = sourceNode->GetAttribute(sourceAttributeName);
    SGBaseAttribute* destination = destinationNode->GetAttribute(destinationAttributeName);
    if (source == nullptr || !source->IsOutput() || destination == nullptr) {
        return false;
    }
    switch (destination->GetKind()) {
    case AttributeKind::Input:
        // An input fed by another output is not this connection: leave both as they are.
        if (destination->GetSource() != source) {
            return false;
        }
        // Recorded while both ends are still linked, before either side is cleared.
        RecordConnectionChange(source, destination);
        source->RemoveDestination(destination);
        destination->MarkDirty();
        destination->SetSource(nullptr);
        sourceNode->OnInputDisconnected(source);
        destinationNode->OnInputDisconnected(destination);
        return true;
    case AttributeKind::ArrayInput:
        for (SGBaseAttribute* element : destination->GetElements()) {
            if (element->GetSource() == nullptr
                || element->GetName().find(destinationAttributeName) == std::string::npos || !element->IsArrayElement()
                || element->GetSource()->GetUuid() != source->GetUuid()) {
                continue;
            }
            RecordConnectionChange(source, element);
            element->MarkDirty();
            // Unlinking an array input removes the whole element rather than leaving an empty one.
            // The loop is left right afterwards, so it does not walk on through elements after one
            // has been removed, and one call takes away one element at most.
            destinationNode->RemoveAttribute(element);
            sourceNode->OnInputDisconnected(source);
            // The handler gets the array input, since the element has just been removed from the
            // node.
            destinationNode->OnInputDisconnected(destination);
            break;
        }
        return true;
    default:
        return false;
    }
}

// Frees an input from whatever source it follows, so the caller need not know the source. The
// input must not be null; one without a source is left as it is, with nothing recorded and no
// handler called.
void SceneGraph::DisconnectInput(SGBaseAttribute* input)
{
    if (!m_Operations.AdmitChange("a disconnection")) {
        return;
    }
    // Kept in a local because the input's own pointer is cleared before the source's node is told.
    SGBaseAttribute* source = input->GetSource();
    if (source == nullptr) {
        return;
    }
    RecordConnectionChange(source, input);
    source->RemoveDestination(input);
    input->MarkDirty();
    input->SetSource(nullptr);
    if (source->GetNode() != nullptr) {
        source->GetNode()->OnInputDisconnected(source);
    }
    if (input->GetNode() != nullptr) {
        input->GetNode()->OnInputDisconnected(input);
    }
}

// Stores the two UUIDs without looking them up, so the attributes need not exist until the
// connections are restored.
void SceneGraph::AddPendingConnection(
    const std::string& sourceAttributeUuid, const std::string& destinationAttributeUuid)
{
    m_PendingConnections.emplace_back(sourceAttributeUuid, destinationAttributeUuid);
}

// Makes the noted connections in the order they were added. The first pair that cannot be resolved
// or connected ends the run with false and the list kept; it is emptied only once every pair has
// succeeded.
bool SceneGraph::RestorePendingConnections()
{
    for (const auto& [sourceUuid, destinationUuid] : m_PendingConnections) {
        SGBaseAttribute* source = GetAttribute(sourceUuid);
        SGBaseAttribute* destination = GetAttribute(destinationUuid);
        if (source == nullptr || destination == nullptr || !Connect(source, destination)) {
            return false;
        }
    }
    m_PendingConnections.clear();
    return true;
}

std::vector<std::string> SceneGraph::GetAttributeUuids(const std::string& nodeUuid) const
{
    std::vector<std::string> uuids;
    SGBaseNode* node = GetNode(nodeUuid);
    if (node == nullptr) {
        return uuids;
    }
    for (const auto& entry : node->GetAttributes()) {
        uuids.push_back(entry.second->GetUuid());
    }
    return uuids;
}

bool SceneGraph::HasAttribute(const std::string& nodeUuid, const std::string& attributeName) const
{
    const SGBaseNode* node = GetNode(nodeUuid);
    return node != nullptr && node->GetAttribute(attributeName) != nullptr;
}

// Parenthood is held as links: a child's "Parent" attribute follows its parent's "Self". Only
// direct children are returned, and the set orders them by UUID and drops repeats.
std::set<std::string> SceneGraph::GetChildren(const std::string& nodeUuid) const
{
    std::set<std::string> children;
    SGBaseNode* node = GetNode(nodeUuid);
    SGBaseAttribute* self = node != nullptr ? node->GetAttribute("Self") : nullptr;
    if (self == nullptr) {
        return children;
    }
    for (SGBaseAttribute* destination : self->GetDestinations()) {
        if (destination->GetName() == "Parent" && destination->GetNode() != nullptr) {
            children.insert(destination->GetNode()->GetUuid());
        }
    }
    return children;
}

// Returns the far end of each link: at most one source for an input, every destination for an
// output, and for an array input the sources of those elements that have one.
std::vector<std::string> SceneGraph::GetConnectedAttributes(
    const std::string& nodeUuid, const std::string& attributeName) const
{
    std::vector<std::string> uuids;
    SGBaseNode* node = GetNode(nodeUuid);
    SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(attributeName) : nullptr;
    if (attribute == nullptr) {
        return uuids;
    }
    if (attribute->IsInput()) {
        if (attribute->GetSource() != nullptr) {
            uuids.push_back(attribute->GetSource()->GetUuid());
        }
    } else if (attribute->IsOutput()) {
        for (SGBaseAttribute* destination : attribute->GetDestinations()) {
            uuids.push_back(destination->GetUuid());
        }
    } else {
        for (SGBaseAttribute* element : attribute->GetElements()) {
            if (element->GetSource() != nullptr) {
                uuids.push_back(element->GetSource()->GetUuid());
            }
        }
    }
    return uuids;
}

// Like GetConnectedAttributes, but returns nodes and narrows by the name at the far end. That name
// is not consulted for a plain input, which has one source at most. A node linked several times
// appears once per link.
std::vector<std::string> SceneGraph::GetConnectedNodes(
    const std::string& nodeUuid, const std::string& attributeName, const std::string& remoteAttributeName) const
{
    std::vector<std::string> uuids;
    SGBaseNode* node = GetNode(nodeUuid);
    SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(attributeName) : nullptr;
    if (attribute == nullptr) {
        return uuids;
    }
    // A far attribute without a node yields an empty string, so the result keeps one entry for
    // each matching link.
    const auto nodeOf = [](SGBaseAttribute* other) {
        return other->GetNode() != nullptr ? other->GetNode()->GetUuid() : std::string();
    };
    if (attribute->IsInput()) {
        if (attribute->GetSource() != nullptr) {
            uuids.push_back(nodeOf(attribute->GetSource()));
        }
    } else if (attribute->IsOutput()) {
        // The bracket keeps longer names apart: "input" matches "input" and an element "input[2]",
        // but not "inputs[2]".
        const std::string elementPrefix = remoteAttributeName + "[";
        for (SGBaseAttribute* destination : attribute->GetDestinations()) {
            const std::string name = destination->GetName();
            if (name == remoteAttributeName
                || (destination->IsArrayElement() && name.find(elementPrefix) != std::string::npos)) {
                uuids.push_back(nodeOf(destination));
            }
        }
    } else {
        const std::string elementPrefix = attributeName + "[";
        // Elements are found by name among the node's attributes, so the results follow the order
        // of that container.
        for (const auto& [name, element] : node->GetAttributes()) {
            if (name.find(elementPrefix) == std::string::npos || element->GetSource() == nullptr) {
                continue;
            }
            if (element->GetSource()->GetName() == remoteAttributeName) {
                uuids.push_back(nodeOf(element->GetSource()));
            }
        }
    }
    return uuids;
}

// Returns the UUIDs of the elements themselves, not of the sources feeding them; elements without
// a source are left out.
std::vector<std::string> SceneGraph::GetConnectedArrayElements(
    const std::string& nodeUuid, const std::string& arrayInputName) const
{
    std::vector<std::string> uuids;
    SGBaseNode* node = GetNode(nodeUuid);
    SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(arrayInputName) : nullptr;
    if (attribute == nullptr) {
        return uuids;
    }
    for (SGBaseAttribute* element : attribute->GetElements()) {
        if (element->GetSource() != nullptr) {
            uuids.push_back(element->GetUuid());
        }
    }
    return uuids;
}

std::string SceneGraph::GetCurrentAnimLayerPointerUuid() const
{
    return GetNodeUuidByName("CurrentAnimLayerPointer");
}

std::string SceneGraph::GetCurrentAnimLayer() const
{
    SGBaseNode* pointer = GetNode(GetCurrentAnimLayerPointerUuid());
    // The cast gives null both for a missing attribute and for one that holds another value type,
    // so either case ends in an empty string.
    auto* pointed
        = pointer != nullptr ? dynamic_cast<SGAttribute<std::string>*>(pointer->GetAttribute("PointedNode")) : nullptr;
    return pointed != nullptr ? pointed->GetValue() : std::string();
}

} // namespace velk::scenegraph
