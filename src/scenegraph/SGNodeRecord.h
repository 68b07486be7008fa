#pragma once

#include "scenegraph/SGBaseAttribute.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

class SGBaseNode;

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

    // What changed in a node between two versions, as undo and redo rewrite it: the attributes that changed
    // or left, as they were and as they are, and the names of the elements that came or left.
    struct Change {
        QJsonArray before;
        QJsonArray after;
        QJsonArray came;
        QJsonArray left;
    };

    // Compares the node with the record, then takes the node's present state as the record.
    Change Update(SGBaseNode& node);

    // A node object holding the given attributes only, and the elements a rewrite from it removes.
    QJsonObject PartialJson(const QJsonArray& attributes, const QJsonArray& removed) const;

private:
    struct Attribute {
        SGBaseAttribute* attribute = nullptr;
        std::string name;
        std::string uuid;
        std::string sourceHub;
        std::string inbound;
        std::vector<std::string> outbound;
        // Shared: a copy of the record, kept by a version, costs no copy of the values.
        std::shared_ptr<const SGValueSnapshot> value;
    };

    static Attribute Take(SGBaseAttribute& attribute);
    // Whether the attribute still reads, is connected and is named as recorded.
    static bool Same(const Attribute& recorded, SGBaseAttribute& attribute);
    QJsonObject AttributeJson(const Attribute& recorded) const;
    // The attributes in text order: each hub followed by its elements.
    static std::vector<SGBaseAttribute*> InTextOrder(const SGBaseNode& node);

    std::string m_Uuid;
    std::string m_Name;
    std::string m_Type;
    bool m_IsDefault = false;
    std::vector<Attribute> m_Attributes;
};

} // namespace velk::scenegraph
