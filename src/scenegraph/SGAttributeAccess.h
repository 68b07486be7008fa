#pragma once

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// The node's attribute of that name as an SGAttribute<T>; null when it is missing or holds another type.
template <typename T> SGAttribute<T>* AttributeAs(const SGBaseNode& node, const std::string& name)
{
    return dynamic_cast<SGAttribute<T>*>(node.GetAttribute(name));
}

} // namespace velk::scenegraph
