/*
 * Wraps a model node it owns, which supplies the name, and forwards the parent transform; the
 * constructor taking a name first makes that model node.
 */
#include "scenegraph/SGNode.h"

namespace velk::scenegraph {

SGNode::SGNode(const std::string& name)
    : SGNode(new scene::Node(name))
{
}

SGNode::SGNode(scene::Node* node)
    : SGBaseNode(scene::NodeTypes::Node, node->GetName(), false)
    , m_Node(node)
{
}

SGNode::~SGNode() = default;

bool SGNode::UpdateInternals()
{
    return false;
}

bool SGNode::Process()
{
    CopyParentTransform();
    return true;
}

std::string SGNode::GetName()
{
    return m_Node->GetName();
}

} // namespace velk::scenegraph
