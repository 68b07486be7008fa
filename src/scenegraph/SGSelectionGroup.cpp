/*
 * Chooses which of two name lists a group publishes. UpdateInternals caches both lists and the
 * Active flag, and Process picks from that cache, so it relies on UpdateInternals having run
 * first.
 */
#include "scenegraph/SGSelectionGroup.h"

#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

SGSelectionGroup::SGSelectionGroup(const std::string& name)
    : SGBaseNode(scene::NodeTypes::SelectionGroup, name, false)
    , m_Name(name)
{
    AddAttribute<std::vector<std::string>>("Nodes", AttributeKind::Input, std::vector<std::string>());
    AddAttribute<std::vector<std::string>>("IkRoots", AttributeKind::Input, std::vector<std::string>());
    AddAttribute<std::string>("Leader", AttributeKind::Input, std::string());
    AddAttribute<std::vector<std::string>>("SelectedNodes", AttributeKind::Output, std::vector<std::string>());
}

SGSelectionGroup::~SGSelectionGroup() = default;

bool SGSelectionGroup::UpdateInternals()
{
    m_Nodes = AttributeAs<std::vector<std::string>>(*this, "Nodes")->GetValue();
    m_IkRoots = AttributeAs<std::vector<std::string>>(*this, "IkRoots")->GetValue();
    // Active is not among the attributes added in this constructor, so this read depends on the
    // base class having declared it as a bool.
    m_Active = AttributeAs<bool>(*this, "Active")->GetValue();
    return true;
}

bool SGSelectionGroup::Process()
{
    CopyParentTransform();
    AttributeAs<std::vector<std::string>>(*this, "SelectedNodes")->SetValue(m_Active ? m_Nodes : m_IkRoots);
    return true;
}

std::string SGSelectionGroup::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
