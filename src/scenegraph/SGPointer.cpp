/*
 * Builds a node around one string input, which only stores the reference; nothing here resolves it
 * to a node.
 */
#include "scenegraph/SGPointer.h"

#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"

namespace velk::scenegraph {

SGPointer::SGPointer(const std::string& name)
    : SGBaseNode(scene::NodeTypes::Pointer, name, false)
    , m_Name(name)
{
    AddAttribute<std::string>("PointedNode", AttributeKind::Input, std::string());
}

} // namespace velk::scenegraph
