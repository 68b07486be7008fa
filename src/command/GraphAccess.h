#pragma once

// Named attribute access for the command workers: a read gives `fallback` when the node or attribute is
// missing or holds another type; a write is a value write followed by the modification record, skipped
// silently for a missing node or attribute. The caller holds the scene mutex.

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <string>

namespace velk::command::sgaccess {

inline scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

template <typename V> scenegraph::SGAttribute<V>* Typed(const std::string& nodeUuid, const char* attributeName)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    if (node == nullptr) {
        return nullptr;
    }
    return dynamic_cast<scenegraph::SGAttribute<V>*>(node->GetAttribute(attributeName));
}

template <typename V> V Read(const std::string& nodeUuid, const char* attributeName, V fallback)
{
    scenegraph::SGAttribute<V>* attribute = Typed<V>(nodeUuid, attributeName);
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

template <typename V> bool Write(const std::string& nodeUuid, const char* attributeName, const V& value)
{
    scenegraph::SGAttribute<V>* attribute = Typed<V>(nodeUuid, attributeName);
    if (attribute == nullptr) {
        return false;
    }
    attribute->SetValue(value);
    Graph()->RecordModification(attribute);
    return true;
}

} // namespace velk::command::sgaccess
