#pragma once

#include "scene/Plane.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A plane given by a point and a normal, both handed to the model plane as they are.
class SGPlane : public SGBaseNode {
public:
    // Takes ownership of the plane; the node is named after it.
    explicit SGPlane(scene::Plane* plane);
    ~SGPlane() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override { return m_Plane->GetName(); }

    scene::Plane* GetPlane() const { return m_Plane.get(); }

private:
    std::unique_ptr<scene::Plane> m_Plane;
};

} // namespace velk::scenegraph
