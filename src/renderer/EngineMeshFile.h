#pragma once

#include <string>
#include <vector>

namespace velk::maths {
class Sphere;
}
namespace velk::scene {
class Material;
class Mesh;
} // namespace velk::scene

namespace velk::renderer {

// Reads one engine binary mesh file into the mesh, appends its material to `materials` (owned by the caller) and, from
// version 2, reads its bounding sphere into bounds. False, with nothing appended, for a file that cannot be opened, has
// another magic, or whose counts do not fit its length.
bool ReadEngineMeshFile(
    std::string path, scene::Mesh& mesh, maths::Sphere& bounds, std::vector<scene::Material*>& materials);

// Uploads the mesh to ovra; 0 when ovra refuses it. Vertex arrays shorter than the positions are left out.
int CreateEngineMesh(const scene::Mesh& mesh);

// The engine mesh list: ovra mesh ids by slot. A file that could not be read keeps its slot with id 0, so that
// the slots after it still name their own shapes. It does not release the meshes.
class BoneMeshes {
public:
    BoneMeshes() = default;
    virtual ~BoneMeshes();
    BoneMeshes(const BoneMeshes&) = delete;
    BoneMeshes& operator=(const BoneMeshes&) = delete;

    std::vector<int> m_Ids;
};

} // namespace velk::renderer
