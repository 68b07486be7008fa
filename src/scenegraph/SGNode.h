#pragma once

#include "scene/Node.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A plain group node: it passes its parent transform and rotation through unchanged.
class SGNode : public SGBaseNode {
public:
    explicit SGNode(const std::string& name);
    // Takes ownership of the model node; the scene-graph node is named after it.
    explicit SGNode(scene::Node* node);
    ~SGNode() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

    scene::Node* GetModelNode() const { return m_Node.get(); }

private:
    std::unique_ptr<scene::Node> m_Node;
};

} // namespace velk::scenegraph
