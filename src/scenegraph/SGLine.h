#pragma once

#include "scene/Line.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A segment with a colour at each end and a width; its inputs reach the model line at each evaluation.
class SGLine : public SGBaseNode {
public:
    // Takes ownership of the line; the node is named after it.
    explicit SGLine(scene::Line* line);
    ~SGLine() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override { return m_Line->GetName(); }

    scene::Line* GetLine() const { return m_Line.get(); }

private:
    std::unique_ptr<scene::Line> m_Line;
};

} // namespace velk::scenegraph
