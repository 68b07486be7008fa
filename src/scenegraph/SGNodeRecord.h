#pragma once

#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGUUID.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

class SGBaseNode;

// Connected inputs written over their sources since the last version, by attribute uuid, each with the value
// its last write left there.
using SGWrittenInputs = std::map<std::string, std::shared_ptr<const SGValueSnapshot>, std::less<>>;

// What one node was at the last version: each attribute's identity, connections and a copy of the value it
// held, in the order the node's text lists them. A version compares the node with it and keeps only the
// attributes that changed; no text is made for an attribute that stayed, and nothing is evaluated.
class SGNodeRecord {
public:
    SGNodeRecord() = default;
    explicit SGNodeRecord(SGBaseNode& node);

    // The node's JSON when the record was taken, as NodeToJson gives it but for the values of outputs and
    // connected inputs, which are the ones they held rather than evaluated again.
    QJsonObject ToJson() const;

    // What an attribute records besides its identity and value. Shared between copies of a record and never
    // changed once made: most attributes are neither connected nor elements, and hold none of it.
    struct Links {
        SGUUID sourceHub { std::string_view() };
        SGUUID inbound { std::string_view() };
        std::vector<SGUUID> outbound;
        // For a connected input written over its source, the value the step's other side leaves there: a rewrite
        // that finds it still there keeps the recorded value rather than read the source again. None otherwise.
        std::shared_ptr<const SGValueSnapshot> heldOver;

        bool Empty() const
        {
            return sourceHub.Text().empty() && inbound.Text().empty() && outbound.empty() && heldOver == nullptr;
        }
    };

    // A baseline records every attribute of the scene: what most of them share is kept once.
    struct Attribute {
        SGBaseAttribute* attribute = nullptr;
        // The attribute's own name, which outlives it.
        const std::string* name = nullptr;
        SGUUID uuid { std::string_view() };
        // Shared: a copy of the record, kept by a version, costs no copy of the values.
        std::shared_ptr<const SGValueSnapshot> value;
        std::shared_ptr<const Links> links;

        std::string_view SourceHub() const { return links != nullptr ? links->sourceHub.Text() : std::string_view(); }
        std::string_view Inbound() const { return links != nullptr ? links->inbound.Text() : std::string_view(); }
        const std::vector<SGUUID>& Outbound() const;
        const std::shared_ptr<const SGValueSnapshot>& HeldOver() const;
        void SetHeldOver(std::shared_ptr<const SGValueSnapshot> value);
    };

    // The node's name and flag with some of its attributes, and the elements a rewrite from it removes: the
    // node object undo or redo rewrites the node from, made when the step is taken.
    struct Part {
        std::string uuid;
        std::string name;
        std::string type;
        bool isDefault = false;
        std::vector<Attribute> attributes;
        std::vector<std::string> removed;

        QJsonObject ToJson() const;
    };

    // What changed in a node between two versions: the attributes that changed or left as they were, with the
    // elements that came; those that changed or came as they are, with the elements that left.
    struct Change {
        Part before;
        Part after;
    };

    // Compares the node with the record, then takes the node's present state as the record. A connected input
    // named in `writtenInputs` (by attribute uuid) was written over its source's value, and its value counts.
    Change Update(SGBaseNode& node, const SGWrittenInputs& writtenInputs);

    // The value the attribute holds now becomes the recorded one: the value a write over a connected input
    // replaces, which the record may hold from before its source last moved.
    void TakeValue(SGBaseAttribute& attribute);

private:
    static Attribute Take(SGBaseAttribute& attribute);
    // The value a version keeps of the attribute: its node's kept value of an input where it gives one.
    static std::shared_ptr<const SGValueSnapshot> ValueOf(SGBaseAttribute& attribute);
    static QJsonObject AttributeJson(const Attribute& recorded, const std::string& nodeUuid);
    // Whether the attribute still reads, is connected and is named as recorded.
    static bool Same(const Attribute& recorded, SGBaseAttribute& attribute, bool written);
    // The attributes in text order: each hub followed by its elements.
    static std::vector<SGBaseAttribute*> InTextOrder(const SGBaseNode& node);
    // The node's name and flag as recorded, no attribute.
    Part Header() const;

    std::string m_Uuid;
    std::string m_Name;
    std::string m_Type;
    bool m_IsDefault = false;
    std::vector<Attribute> m_Attributes;
};

} // namespace velk::scenegraph
