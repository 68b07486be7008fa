#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>
#include <vector>

namespace velk::scenegraph {

// A selection: SelectedNodes is Nodes while the group is active, and the skeleton's root joints (IkRoots)
// while it is not.
class SGSelectionGroup : public SGBaseNode {
public:
    explicit SGSelectionGroup(const std::string& name);
    ~SGSelectionGroup() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

private:
    std::string m_Name;
    std::vector<std::string> m_Nodes;
    std::vector<std::string> m_IkRoots;
    bool m_Active = true;
};

} // namespace velk::scenegraph
