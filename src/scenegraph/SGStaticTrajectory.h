#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// A baked path of a joint, stored and saved with the scene; the node computes nothing from it.
class SGStaticTrajectory : public SGBaseNode {
public:
    explicit SGStaticTrajectory(const std::string& name);

    bool UpdateInternals() override { return true; }
    bool Process() override;
    // Follows the `Name` attribute.
    std::string GetName() override;
};

} // namespace velk::scenegraph
