#pragma once

#include "scene/Mesh.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// The scene-graph node of a mesh: geometry, skin weights and the uuid of its material node. It only passes
// its parent transform through; the renderer reads the rest.
class SGMesh : public SGBaseNode {
public:
    // Takes ownership of the mesh; the node is named after it.
    explicit SGMesh(scene::Mesh* mesh);
    ~SGMesh() override;

    bool UpdateInternals() override { return true; }
    bool Process() override;
    std::string GetName() override { return m_Mesh->GetName(); }

    scene::Mesh* GetMesh() const { return m_Mesh.get(); }

private:
    std::unique_ptr<scene::Mesh> m_Mesh;
};

} // namespace velk::scenegraph
