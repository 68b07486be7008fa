/*
 * Sets up a branch node by keeping its own copy of the name and adding a string input that starts
 * empty.
 */
#include "scenegraph/SGBranch.h"

#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"

namespace velk::scenegraph {

SGBranch::SGBranch(const std::string& name)
    : SGBaseNode(scene::NodeTypes::Branch, name, false)
    , m_Name(name)
{
    AddAttribute<std::string>("PointedDiff", AttributeKind::Input, std::string());
}

} // namespace velk::scenegraph
