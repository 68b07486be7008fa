#pragma once

// Attribute reads and recorded writes by node uuid and attribute name for the scene workers. A missing node
// or attribute, or one of another value type, reads as the fallback and ignores the write.

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <string>

namespace velk::command::access {

inline scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

template <typename V> scenegraph::SGAttribute<V>* Attribute(const std::string& nodeUuid, const char* attributeName)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    return node != nullptr ? dynamic_cast<scenegraph::SGAttribute<V>*>(node->GetAttribute(attributeName)) : nullptr;
}

template <typename V> V Read(const std::string& nodeUuid, const char* attributeName, const V& fallback = V())
{
    scenegraph::SGAttribute<V>* attribute = Attribute<V>(nodeUuid, attributeName);
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

// A value write followed by its modification record; false when there is nothing to write to.
template <typename V> bool Write(const std::string& nodeUuid, const char* attributeName, const V& value)
{
    scenegraph::SGAttribute<V>* attribute = Attribute<V>(nodeUuid, attributeName);
    if (attribute == nullptr) {
        return false;
    }
    attribute->SetValue(value);
    Graph()->RecordModification(attribute);
    return true;
}

// The node's type name from the node-type table, "" when no node has that uuid.
inline std::string TypeName(const std::string& nodeUuid)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    return node != nullptr ? node->GetTypeName() : std::string();
}

} // namespace velk::command::access
