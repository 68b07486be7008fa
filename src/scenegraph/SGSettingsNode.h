#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// Common ground of the settings nodes: the settings live only in the node's inputs, which are saved with the
// scene and read by name. An evaluation pulls the inputs and computes nothing, so WorldTransform and
// WorldRotation keep their identity values.
class SGSettingsNode : public SGBaseNode {
public:
    SGSettingsNode(int nodeType, const std::string& name);
    ~SGSettingsNode() override;

    bool UpdateInternals() override;
    bool Process() override;
    // The name the node was built with.
    std::string GetName() override;

private:
    std::string m_Name;
};

} // namespace velk::scenegraph
