#pragma once

#include "scene/Material.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// The scene-graph node of a material. The renderer reads its attributes; the node computes nothing and its
// model material keeps the values it was built with.
class SGMaterial : public SGBaseNode {
public:
    // Takes ownership of the material; the node is named after it.
    explicit SGMaterial(scene::Material* material);
    ~SGMaterial() override;

    bool UpdateInternals() override { return true; }
    bool Process() override { return true; }
    std::string GetName() override { return m_Material->GetName(); }

    scene::Material* GetMaterial() const { return m_Material.get(); }

private:
    std::unique_ptr<scene::Material> m_Material;
};

} // namespace velk::scenegraph
