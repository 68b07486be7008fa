/*
 * Gives settings nodes evaluation steps that succeed without touching an attribute, so a subclass
 * need only declare its inputs when it is constructed.
 */
#include "scenegraph/SGSettingsNode.h"

namespace velk::scenegraph {

SGSettingsNode::SGSettingsNode(int nodeType, const std::string& name)
    : SGBaseNode(nodeType, name, false)
    , m_Name(name)
{
}

SGSettingsNode::~SGSettingsNode() = default;

bool SGSettingsNode::UpdateInternals()
{
    return true;
}

bool SGSettingsNode::Process()
{
    return true;
}

std::string SGSettingsNode::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
