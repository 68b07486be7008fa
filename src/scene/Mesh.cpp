/*
 * Builds meshes, either empty or from ready-made geometry lists.
 */
#include "scene/Mesh.h"

namespace velk::scene {

Mesh::Mesh(const std::string& name)
    : BaseNode(name, NodeTypes::Mesh)
{
}

// Copies each list as given, without comparing lengths. Skin weights, strings and the material
// name start empty and are filled in afterwards.
Mesh::Mesh(const std::string& name, const std::vector<float>& positions, const std::vector<float>& normals,
    const std::vector<float>& colors, const std::vector<std::uint32_t>& facesIndices, const std::vector<float>& uvs)
    : BaseNode(name, NodeTypes::Mesh)
    , m_Positions(positions)
    , m_Normals(normals)
    , m_Colors(colors)
    , m_FacesIndices(facesIndices)
    , m_UVs(uvs)
{
}

} // namespace velk::scene
