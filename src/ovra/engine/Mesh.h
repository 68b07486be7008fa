#pragma once

#include "ovra/engine/Object.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ovra::engine {

// Vertex and index data on the CPU with a GPU copy refreshed before the next draw
// after a change. Every vertex attribute holds 4 floats per vertex: positions,
// normals, colours, texture coordinates 0, then the user attributes. Counts are
// fixed by allocate(); the CPU copy stays, so ray casts and bounds read it without
// any GL call.
//
// Drawing: triangles by default; lines and points serve the line families. With
// indices, the draw range counts indices; without, it counts vertices. The range
// is the whole data until set.
class Mesh : public Object {
public:
    enum class Primitive { Triangles, Lines, LineStrip, Points };

    Mesh();
    ~Mesh() override;

    // flag: the data change often (kept in dynamic GPU storage).
    void set_dynamic(bool dynamic) { m_Dynamic = dynamic; }
    void allocate(std::size_t numVertices, std::size_t numUserAttribs);
    void allocate_faces(std::size_t numFaces) { allocate_indices(numFaces * 3); }
    void allocate_indices(std::size_t numIndices);

    std::size_t num_vertices() const { return m_NumVertices; }
    std::size_t num_faces() const { return m_Indices.size() / 3; }
    std::size_t num_indices() const { return m_Indices.size(); }
    std::size_t num_user_attribs() const { return m_User.size(); }
    bool has_faces() const { return !m_Indices.empty(); }

    // Writable views of 4 × num_vertices floats; call mark_vertices_changed() after
    // writing. Null for a user index out of range.
    float* positions() { return m_Positions.data(); }
    float* normals() { return m_Normals.data(); }
    float* colors() { return m_Colors.data(); }
    float* uvs() { return m_Uvs.data(); }
    float* user(std::size_t index) { return index < m_User.size() ? m_User[index].values.data() : nullptr; }
    const float* positions() const { return m_Positions.data(); }
    std::uint32_t* indices() { return m_Indices.data(); }
    const std::uint32_t* indices() const { return m_Indices.data(); }
    void mark_vertices_changed(bool positionsChanged = true);
    void mark_indices_changed() { m_IndicesDirty = true; }

    // Names user attribute `index` and binds it to a shader location (or, with a
    // negative location, to the program's attribute of that name at draw time).
    bool set_user_attrib(std::size_t index, const std::string& name, int location);

    void set_primitive(Primitive p) { m_Primitive = p; }
    Primitive primitive() const { return m_Primitive; }
    void set_draw_range(std::size_t first, std::size_t count);
    void reset_draw_range() { m_RangeSet = false; }
    void set_line_width(float width) { m_LineWidth = width; }

    bool intersect(const Ray& worldRay, bool nearest, RayHit& hit) const override;

    // Many copies in one draw call (see ovra::mesh_render_instances); false, drawing nothing, when they cannot be.
    bool draw_instances(
        Renderer& renderer, const float* transforms, const float* values, std::size_t count, int valuesPerInstance);

protected:
    void draw(Renderer& renderer, const Mat4& model) override;
    bool compute_local_box(BoundingBox& box) const override;

private:
    struct UserAttrib {
        std::vector<float> values;
        std::string name;
        int location = -1;
    };

    void upload();

    std::size_t m_NumVertices = 0;
    std::vector<float> m_Positions, m_Normals, m_Colors, m_Uvs;
    std::vector<UserAttrib> m_User;
    std::vector<std::uint32_t> m_Indices;
    Primitive m_Primitive = Primitive::Triangles;
    bool m_RangeSet = false;
    std::size_t m_RangeFirst = 0, m_RangeCount = 0;
    float m_LineWidth = 1.0f;
    bool m_Dynamic = false;

    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLuint m_InstanceBuffer = 0;
    std::vector<float> m_InstanceData;
    std::size_t m_VertexBufferBytes = 0;
    std::size_t m_IndexBufferBytes = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
};

} // namespace ovra::engine
