#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// A named position in the undo history ("HEAD"): "PointedDiff" holds the uuid of the
// step it points at. Not undo-tracked; computes nothing.
class SGBranch : public SGBaseNode {
public:
    explicit SGBranch(const std::string& name);

    bool UpdateInternals() override { return true; }
    bool Process() override { return false; }
    std::string GetName() override { return m_Name; }

private:
    std::string m_Name;
};

} // namespace velk::scenegraph
