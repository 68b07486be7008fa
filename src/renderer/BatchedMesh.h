#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velk::renderer {

// A small mesh as the CPU keeps it for copying into batches: positions and colours, 4 floats per vertex, and 3
// vertex indices per face.
struct BatchShape {
    std::vector<float> positions;
    std::vector<float> colors;
    std::vector<std::uint32_t> indices;

    std::size_t VertexCount() const { return positions.size() / 4; }
    bool Empty() const { return positions.empty() || indices.empty(); }
};

// Copies of small shapes placed and coloured on the CPU and drawn by one ovra draw call with the bound program and
// camera. Thousands of icons drawn one call each cost far more in the driver than their few triangles; one call
// keeps the triangles in the order they were added, so copies that overlap cover each other as separate draws in
// that order would. The ovra mesh grows as needed and is not shrunk: the faces past the ones added are empty.
// Render thread only.
class BatchedMesh {
public:
    BatchedMesh() = default;
    BatchedMesh(const BatchedMesh&) = delete;
    BatchedMesh& operator=(const BatchedMesh&) = delete;

    // Starts a new batch; the ovra mesh is kept.
    void Clear();
    // Appends a copy of the shape's faces; its vertices start at the returned index. The caller writes their
    // positions (w included) and colours through Positions and Colors; the shape's own are not copied.
    std::size_t Append(const BatchShape& shape);
    float* Positions(std::size_t vertex) { return m_Positions.data() + 4 * vertex; }
    float* Colors(std::size_t vertex) { return m_Colors.data() + 4 * vertex; }
    std::size_t VertexCount() const { return m_Vertices; }
    std::size_t FaceCount() const { return m_Faces; }

    // Uploads the batch and draws it; false when the mesh could not be made. Nothing is drawn for an empty batch.
    bool Draw();
    // Forgets the ovra mesh, which the renderer's clean-up kills with every mesh.
    void Forget();
    int MeshId() const { return m_Mesh; }

private:
    bool Reserve();

    std::vector<float> m_Positions;
    std::vector<float> m_Colors;
    std::vector<std::uint32_t> m_Indices;
    std::size_t m_Vertices = 0;
    std::size_t m_Faces = 0;
    int m_Mesh = 0;
    std::size_t m_VertexCapacity = 0;
    std::size_t m_FaceCapacity = 0;
};

} // namespace velk::renderer
