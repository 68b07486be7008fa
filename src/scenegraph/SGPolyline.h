#pragma once

#include "scene/Polyline.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A polyline with a width. The whole polyline is the `Polyline` input, which its readers take from the
// attribute; only the width reaches the model polyline.
class SGPolyline : public SGBaseNode {
public:
    // Takes ownership of the polyline; the node is named after it.
    explicit SGPolyline(scene::Polyline* polyline);
    ~SGPolyline() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override { return m_Polyline->GetName(); }

    scene::Polyline* GetPolyline() const { return m_Polyline.get(); }

protected:
    // For nodes that are drawn as polylines under a node type of their own.
    SGPolyline(int nodeType, scene::Polyline* polyline);

private:
    std::unique_ptr<scene::Polyline> m_Polyline;
};

} // namespace velk::scenegraph
