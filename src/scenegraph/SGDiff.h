#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// One step of the undo history: the operations that take the scene back to the parent
// step ("Undos") and forward again ("Redos"), with what the step changed. Its "Parent"
// input is connected to the parent step's "Self". Not undo-tracked; computes nothing.
class SGDiff : public SGBaseNode {
public:
    // A step has no name: the factory's name is not used.
    explicit SGDiff(const std::string& name = std::string());

    bool UpdateInternals() override { return true; }
    bool Process() override { return false; }
    std::string GetName() override { return std::string(); }
};

} // namespace velk::scenegraph
