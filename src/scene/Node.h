#pragma once

#include "scene/BaseNode.h"

namespace velk::scene {

// The plain group object.
class Node : public BaseNode {
public:
    explicit Node(const std::string& name)
        : BaseNode(name, NodeTypes::Node)
    {
    }
};

} // namespace velk::scene
