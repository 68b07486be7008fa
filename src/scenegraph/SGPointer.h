#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// A named reference to another node ("CurrentAnimLayerPointer"): "PointedNode" holds
// its uuid. Not undo-tracked, so choosing another target is not undone.
class SGPointer : public SGBaseNode {
public:
    explicit SGPointer(const std::string& name);

    bool UpdateInternals() override { return true; }
    bool Process() override { return false; }
    std::string GetName() override { return m_Name; }

private:
    std::string m_Name;
};

} // namespace velk::scenegraph
