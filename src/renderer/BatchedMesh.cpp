/*
 * Gathers copies of small shapes in CPU arrays and draws them with one ovra call. Append adds
 * faces and leaves positions and colours for the caller to fill; Draw makes the ovra mesh large
 * enough, pads the arrays to its capacity and uploads them. Clear resets only the counts, so the
 * next batch reuses the arrays and the mesh.
 */
#include "renderer/BatchedMesh.h"

#include "ovra/ovra.h"

#include <algorithm>

namespace velk::renderer {

void BatchedMesh::Clear()
{
    m_Vertices = 0;
    m_Faces = 0;
}

std::size_t BatchedMesh::Append(const BatchShape& shape)
{
    const std::size_t first = m_Vertices;
    const std::size_t vertices = shape.VertexCount();
    m_Vertices += vertices;
    // Growing can move the arrays, so pointers taken from Positions or Colors before an Append
    // must be fetched again.
    if (m_Positions.size() < 4 * m_Vertices) {
        const std::size_t floats = std::max(4 * m_Vertices, 2 * m_Positions.size());
        m_Positions.resize(floats);
        m_Colors.resize(floats);
    }
    // Whole faces only: of 8 indices 6 are copied.
    const std::size_t indexCount = shape.indices.size() / 3 * 3;
    if (m_Indices.size() < 3 * m_Faces + indexCount)
        m_Indices.resize(std::max(3 * m_Faces + indexCount, 2 * m_Indices.size()));
    std::uint32_t* to = m_Indices.data() + 3 * m_Faces;
    // A shape's indices count from its own first vertex: index 2 of a shape appended after 10
    // vertices becomes 12.
    const auto offset = static_cast<std::uint32_t>(first);
    for (std::size_t i = 0; i < indexCount; ++i)
        to[i] = shape.indices[i] + offset;
    m_Faces += indexCount / 3;
    return first;
}

bool BatchedMesh::Reserve()
{
    if (m_Mesh > 0 && m_Vertices <= m_VertexCapacity && m_Faces <= m_FaceCapacity)
        return true;
    if (m_Mesh > 0)
        ovra::mesh_kill(m_Mesh);
    // Room to grow, so that a view that shows a few more keys each frame does not remake the mesh each time.
    m_VertexCapacity = std::max<std::size_t>(64, std::max(m_Vertices, m_VertexCapacity + m_VertexCapacity / 2));
    m_FaceCapacity = std::max<std::size_t>(64, std::max(m_Faces, m_FaceCapacity + m_FaceCapacity / 2));
    m_Mesh = ovra::mesh_create_v3(m_VertexCapacity, m_FaceCapacity, true, 0);
    if (m_Mesh <= 0) {
        // Zero id and capacities make the next Draw try again from the start.
        m_Mesh = 0;
        m_VertexCapacity = m_FaceCapacity = 0;
        return false;
    }
    return true;
}

bool BatchedMesh::Draw()
{
    if (m_Faces == 0)
        return true;
    if (!Reserve())
        return false;
    // ovra copies whole streams of the mesh's size; the faces past the batch's repeat vertex 0 and cover nothing.
    m_Positions.resize(std::max(m_Positions.size(), 4 * m_VertexCapacity));
    m_Colors.resize(std::max(m_Colors.size(), 4 * m_VertexCapacity));
    m_Indices.resize(std::max(m_Indices.size(), 3 * m_FaceCapacity));
    // Clear leaves the indices of earlier batches in the array, and a smaller batch would draw
    // those old faces again.
    std::fill(m_Indices.begin() + static_cast<std::ptrdiff_t>(3 * m_Faces),
        m_Indices.begin() + static_cast<std::ptrdiff_t>(3 * m_FaceCapacity), 0u);
    ovra::mesh_update_vertex_attrib_buffers(m_Mesh, m_Positions.data(), nullptr, m_Colors.data(), nullptr);
    ovra::mesh_set_faces_indices(m_Mesh, m_Indices.data());
    return ovra::object_render(m_Mesh);
}

void BatchedMesh::Forget()
{
    m_Mesh = 0;
    m_VertexCapacity = m_FaceCapacity = 0;
    Clear();
}

} // namespace velk::renderer
