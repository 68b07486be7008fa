/*
 * Keeps a copy of a node's attributes, compares the live node with it and produces the two sides
 * of an undo step. Construction takes each attribute in text order; Update matches the present
 * attributes to the recorded ones by name, sorts them into unchanged, changed, new and gone, then
 * makes the present state the new record. Values and links are held through shared pointers, so
 * records and steps share them instead of copying. JSON is built only when ToJson is called, from
 * the recorded copies.
 */
#include "scenegraph/SGNodeRecord.h"

#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <QJsonArray>

#include <algorithm>
#include <unordered_map>

namespace velk::scenegraph {

namespace {

QString Text(std::string_view text)
{
    // The size is passed because a string_view need not end with a null character.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The same connections count as unchanged whatever their order: a destination cut and connected again comes last.
bool SameDestinations(const std::vector<SGUUID>& recorded, const SGDestinationList& now)
{
    if (recorded.size() != now.size()) {
        return false;
    }
    // The usual case, the same order, is settled here without allocating.
    std::size_t i = 0;
    bool inOrder = true;
    for (const SGBaseAttribute* destination : now) {
        if (destination->UuidText() != recorded[i++].Text()) {
            inOrder = false;
            break;
        }
    }
    if (inOrder) {
        return true;
    }
    // Sorted views make the comparison independent of order while duplicates still count. Recorded
    // [a, b, c] against present [a, c, b] stops at index 1 above, then both sort to [a, b, c] and
    // are equal. The views point into the uuids of the records and attributes, so neither may
    // change during the call.
    std::vector<std::string_view> present;
    present.reserve(now.size());
    for (const SGBaseAttribute* destination : now) {
        present.push_back(destination->UuidText());
    }
    std::vector<std::string_view> before;
    before.reserve(recorded.size());
    for (const SGUUID& uuid : recorded) {
        before.push_back(uuid.Text());
    }
    std::sort(present.begin(), present.end());
    std::sort(before.begin(), before.end());
    return present == before;
}

} // namespace

SGNodeRecord::SGNodeRecord(SGBaseNode& node)
    : m_Uuid(node.GetUuid())
    , m_Name(node.GetName())
    // A barycenter brought back by undo must be made as a barycenter again.
    , m_Type(SceneGraph::DocumentTypeName(node))
    , m_IsDefault(node.IsDefault())
{
    const std::vector<SGBaseAttribute*> attributes = InTextOrder(node);
    m_Attributes.reserve(attributes.size());
    for (SGBaseAttribute* attribute : attributes) {
        m_Attributes.push_back(Take(*attribute));
    }
}

// Elements are skipped where the node's own list gives them and added right after their hub
// instead, so each appears once. The order matters: Update tries the same index first, and the
// JSON lists attributes in this order.
std::vector<SGBaseAttribute*> SGNodeRecord::InTextOrder(const SGBaseNode& node)
{
    std::vector<SGBaseAttribute*> ordered;
    ordered.reserve(node.Attributes().size());
    for (const auto& entry : node.Attributes()) {
        SGBaseAttribute* attribute = entry.second;
        if (attribute->IsArrayElement()) {
            continue;
        }
        ordered.push_back(attribute);
        if (attribute->IsArrayInput()) {
            for (SGBaseAttribute* element : attribute->Elements()) {
                ordered.push_back(element);
            }
        }
    }
    return ordered;
}

const std::vector<SGUUID>& SGNodeRecord::Attribute::Outbound() const
{
    // The accessor returns a reference, so an attribute without links needs an empty list that
    // outlives the call.
    static const std::vector<SGUUID> kNone;
    return links != nullptr ? links->outbound : kNone;
}

const std::shared_ptr<const SGValueSnapshot>& SGNodeRecord::Attribute::HeldOver() const
{
    static const std::shared_ptr<const SGValueSnapshot> kNone;
    return links != nullptr ? links->heldOver : kNone;
}

void SGNodeRecord::Attribute::SetHeldOver(std::shared_ptr<const SGValueSnapshot> held)
{
    // Compared by pointer, not by content. Clearing an attribute that holds nothing returns here,
    // so the common case allocates nothing.
    if (HeldOver() == held) {
        return;
    }
    // Copies of this record may share the links: the change is made on a copy of them.
    auto changed = links != nullptr ? std::make_shared<Links>(*links) : std::make_shared<Links>();
    changed->heldOver = std::move(held);
    // Links left with nothing in them are dropped, so an unconnected attribute goes back to
    // holding none.
    if (changed->Empty()) {
        links = nullptr;
    } else {
        links = std::move(changed);
    }
}

SGNodeRecord::Attribute SGNodeRecord::Take(SGBaseAttribute& attribute)
{
    Attribute recorded;
    recorded.attribute = &attribute;
    recorded.name = &attribute.NameText();
    recorded.uuid.Assign(attribute.UuidText());
    const SGBaseAttribute* source = attribute.GetSource();
    const SGDestinationList& destinations = attribute.Destinations();
    // Links are allocated only for an attribute that has a source hub, a source or a destination;
    // the accessors treat a null pointer as empty.
    if (!attribute.SourceHubText().empty() || source != nullptr || !destinations.empty()) {
        auto links = std::make_shared<Links>();
        links->sourceHub.Assign(attribute.SourceHubText());
        if (source != nullptr) {
            links->inbound.Assign(source->UuidText());
        }
        links->outbound.reserve(destinations.size());
        for (const SGBaseAttribute* destination : destinations) {
            links->outbound.emplace_back(destination->UuidText());
        }
        recorded.links = std::move(links);
    }
    recorded.value = ValueOf(attribute);
    return recorded;
}

std::shared_ptr<const SGValueSnapshot> SGNodeRecord::ValueOf(SGBaseAttribute& attribute)
{
    // Only an input is offered to its node for a kept value; an output, a hub that is not an
    // input, or an input for which the node gives none is snapshotted directly.
    const SGBaseNode* node = attribute.GetNode();
    std::shared_ptr<const SGValueSnapshot> kept
        = node != nullptr && attribute.IsInput() ? node->KeptValue(attribute) : nullptr;
    return kept != nullptr ? kept : attribute.TakeSnapshot();
}

// Only what a user set counts: an output's value and a connected input's follow from the graph and are
// evaluated again when read, so they are compared by their connections alone, unless the connected input was
// written over its source (a solve or a rotation of an animated joint), which holds until the source moves.
bool SGNodeRecord::Same(const Attribute& recorded, SGBaseAttribute& attribute, bool written)
{
    const SGBaseAttribute* source = attribute.GetSource();
    // No source now must match an empty recorded uuid; otherwise the uuids themselves must agree.
    if (source == nullptr ? !recorded.Inbound().empty() : source->UuidText() != recorded.Inbound()) {
        return false;
    }
    if (attribute.UuidText() != recorded.uuid.Text()
        || !SameDestinations(recorded.Outbound(), attribute.Destinations())) {
        return false;
    }
    // A hub holds a value of its own besides its elements, which the document writes and a command can set.
    const bool held = attribute.IsInput() || attribute.IsArrayInput();
    if (!held || (source != nullptr && !written)) {
        return true;
    }
    const SGBaseNode* node = attribute.GetNode();
    const std::shared_ptr<const SGValueSnapshot> kept
        = node != nullptr && attribute.IsInput() ? node->KeptValue(attribute) : nullptr;
    // The same choice as in ValueOf, so that like is compared with like. The recorded value is
    // dereferenced and must not be null.
    return kept != nullptr ? kept->SameValue(*recorded.value) : attribute.SameAs(*recorded.value);
}

QJsonObject SGNodeRecord::AttributeJson(const Attribute& recorded, const std::string& nodeUuid)
{
    std::string typeText;
    // ToJson fills typeText as it converts the value, so it must run before the type is inserted
    // below.
    const QJsonValue value = recorded.value->ToJson(typeText);
    QJsonArray outbound;
    for (const SGUUID& uuid : recorded.Outbound()) {
        outbound.append(Text(uuid.Text()));
    }
    QJsonObject json;
    json.insert("uuid", Text(recorded.uuid.Text()));
    json.insert("name", Text(*recorded.name));
    json.insert("sourceHub", Text(recorded.SourceHub()));
    json.insert("type", Text(typeText));
    json.insert("value", value);
    json.insert("attachedNode", Text(nodeUuid));
    json.insert("inboundAttribute", Text(recorded.Inbound()));
    json.insert("outboundAttributes", outbound);
    if (recorded.HeldOver() != nullptr) {
        // The type of the held value is discarded: only the attribute's own type is written.
        std::string heldType;
        json.insert("heldOver", recorded.HeldOver()->ToJson(heldType));
    }
    return json;
}

QJsonObject SGNodeRecord::ToJson() const
{
    // Going through a Part gives a whole record and a partial step the same JSON layout.
    Part whole = Header();
    whole.attributes = m_Attributes;
    return whole.ToJson();
}

SGNodeRecord::Part SGNodeRecord::Header() const
{
    Part part;
    part.uuid = m_Uuid;
    part.name = m_Name;
    part.type = m_Type;
    part.isDefault = m_IsDefault;
    return part;
}

QJsonObject SGNodeRecord::Part::ToJson() const
{
    QJsonArray written;
    for (const Attribute& recorded : attributes) {
        written.append(AttributeJson(recorded, uuid));
    }
    QJsonObject json;
    json.insert("uuid", Text(uuid));
    json.insert("name", Text(name));
    json.insert("type", Text(type));
    json.insert("isDefault", isDefault);
    json.insert("attributes", written);
    // The key is present only when there are elements to remove.
    if (!removed.empty()) {
        QJsonArray names;
        for (const std::string& element : removed) {
            names.append(Text(element));
        }
        json.insert("removedElements", names);
    }
    return json;
}

void SGNodeRecord::TakeValue(SGBaseAttribute& attribute)
{
    // Only the value is replaced; identity and links stay as recorded. If no recorded uuid
    // matches, nothing changes.
    for (Attribute& recorded : m_Attributes) {
        if (recorded.uuid.Text() == attribute.UuidText()) {
            recorded.value = ValueOf(attribute);
            return;
        }
    }
}

// Each present attribute ends up in the new record, and each recorded one is matched once or
// counted as gone. With recorded [H, e0, e1, P] and present [H, e1, P], H matches in place, e1 is
// found by name at index 2, and P at index 3 because index 2 is already taken. Index 1, e0, stays
// unmatched: it goes to the attributes of `before` and the removed names of `after`.
SGNodeRecord::Change SGNodeRecord::Update(SGBaseNode& node, const SGWrittenInputs& writtenInputs)
{
    Change change;
    // The node's name and flag as they were go with the undo, as they are with the redo.
    change.before = Header();
    m_Name = node.GetName();
    m_IsDefault = node.IsDefault();
    change.after = Header();
    const std::vector<SGBaseAttribute*> present = InTextOrder(node);
    std::vector<Attribute> updated;
    updated.reserve(present.size());
    std::vector<bool> matched(m_Attributes.size(), false);
    // Attributes keep their places unless an element came or left: the same place is tried first.
    std::unordered_map<std::string_view, std::size_t> byName;
    for (std::size_t i = 0; i < present.size(); ++i) {
        SGBaseAttribute* attribute = present[i];
        std::size_t found = m_Attributes.size();
        if (i < m_Attributes.size() && !matched[i] && *m_Attributes[i].name == attribute->NameText()) {
            found = i;
        } else {
            // The index is built at the first mismatch only. Its keys view the recorded names,
            // which stay valid when the records themselves are moved out below.
            if (byName.empty()) {
                for (std::size_t j = 0; j < m_Attributes.size(); ++j) {
                    byName.emplace(*m_Attributes[j].name, j);
                }
            }
            const auto entry = byName.find(attribute->NameText());
            if (entry != byName.end() && !matched[entry->second]) {
                found = entry->second;
            }
        }
        // A newcomer is an attribute to restore on redo and a name to remove on undo.
        if (found == m_Attributes.size()) {
            updated.push_back(Take(*attribute));
            change.after.attributes.push_back(updated.back());
            change.before.removed.push_back(attribute->NameText());
            continue;
        }
        matched[found] = true;
        Attribute& recorded = m_Attributes[found];
        const bool written = !writtenInputs.empty() && writtenInputs.count(attribute->UuidText()) != 0;
        if (Same(recorded, *attribute, written)) {
            // The match was made by name and uuid, so the pointer is renewed. Any held-over value
            // belonged to an earlier step and is cleared.
            recorded.attribute = attribute;
            recorded.SetHeldOver(nullptr);
            updated.push_back(std::move(recorded));
            continue;
        }
        Attribute present = Take(*attribute);
        // Each side of the step keeps the other side's value. If a written input went from 1 to 5,
        // `before` has value 1 and holds over 5, while `after` has value 5 and holds over 1. Both
        // calls must come before the moves below, which empty these records; an input that was not
        // written has its held-over value cleared.
        recorded.SetHeldOver(written ? present.value : nullptr);
        present.SetHeldOver(written ? recorded.value : nullptr);
        change.before.attributes.push_back(std::move(recorded));
        updated.push_back(std::move(present));
        // The copy is taken from the stored element because `present` has been moved from; it
        // shares the value and links.
        change.after.attributes.push_back(updated.back());
    }
    // What no present attribute claimed has left the node: undo needs its full record, redo only
    // its name.
    for (std::size_t j = 0; j < m_Attributes.size(); ++j) {
        if (!matched[j]) {
            change.after.removed.push_back(*m_Attributes[j].name);
            change.before.attributes.push_back(std::move(m_Attributes[j]));
        }
    }
    // The old list is replaced last, since the matching above reads it by index throughout.
    m_Attributes = std::move(updated);
    return change;
}

} // namespace velk::scenegraph
