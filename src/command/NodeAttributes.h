#pragma once

// Typed reads and recorded writes of one attribute of one node by uuid and name, for the command workers. A
// missing node or attribute, or one of another value type, reads as the fallback and ignores the write. The
// caller holds the scene mutex.

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <string>

namespace velk::command::attributes {

inline scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// The attribute as an SGAttribute<V>; null when the node or attribute is missing or holds another type.
template <typename V> scenegraph::SGAttribute<V>* Find(const std::string& nodeUuid, const char* attributeName)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    if (node == nullptr) {
        return nullptr;
    }
    return dynamic_cast<scenegraph::SGAttribute<V>*>(node->GetAttribute(attributeName));
}

// The value, or `fallback` when the attribute cannot be read as a V.
template <typename V> V Read(const std::string& nodeUuid, const char* attributeName, const V& fallback = V())
{
    scenegraph::SGAttribute<V>* attribute = Find<V>(nodeUuid, attributeName);
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

// Sets the value and records the modification for the next undo version; false when there is no such attribute.
template <typename V> bool Write(const std::string& nodeUuid, const char* attributeName, const V& value)
{
    scenegraph::SGAttribute<V>* attribute = Find<V>(nodeUuid, attributeName);
    if (attribute == nullptr) {
        return false;
    }
    Graph()->RecordValueBeforeWrite(attribute);
    attribute->SetValue(value);
    Graph()->RecordModification(attribute);
    return true;
}

// The type name of a node ("" when it does not exist).
inline std::string TypeName(const std::string& nodeUuid)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    return node != nullptr ? node->GetTypeName() : std::string();
}

} // namespace velk::command::attributes
