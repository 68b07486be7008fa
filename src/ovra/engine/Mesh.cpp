/*
 * Keeps vertex and index arrays in memory, copies them to GPU buffers when marked changed, draws
 * them once or as many instances, and casts rays against them. Writers allocate, fill the arrays
 * and mark the change; the next draw uploads the part whose dirty flag is set. Both draw paths go
 * through prepare_draw(), upload(), attribute setup, the GL call and finish_draw(), and stop early
 * when prepare_draw() gives no program. The draw range narrows draw() alone: draw_instances()
 * refuses a mesh that has one, and ray casts and bounds use all the data.
 */
#include "ovra/engine/Mesh.h"

#include "ovra/engine/GpuProgram.h"
#include "ovra/engine/Renderer.h"

#include <algorithm>
#include <limits>
#include <string>

namespace ovra::engine {

namespace {

GLenum gl_mode(Mesh::Primitive p)
{
    switch (p) {
    case Mesh::Primitive::Lines:
        return GL_LINES;
    case Mesh::Primitive::LineStrip:
        return GL_LINE_STRIP;
    case Mesh::Primitive::Points:
        return GL_POINTS;
    case Mesh::Primitive::Triangles:
        break;
    }
    return GL_TRIANGLES;
}

// Two-sided Möller–Trumbore; t along the ray's own direction.
bool ray_triangle(Vec3 o, Vec3 d, Vec3 a, Vec3 b, Vec3 c, float& t)
{
    // Example: a ray from (0.25, 0.25, 1) along (0, 0, -1) against the corners (0, 0, 0), (1, 0,
    // 0), (0, 1, 0) gives p = (1, 0, 0), det = 1, u = 0.25, v = 0.25 and t = 1, a hit.
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = cross(d, e2);
    const float det = dot(e1, p);
    // det nears zero when the ray is parallel to the triangle or the triangle has no area. Testing
    // its absolute value lets both facings hit.
    if (std::fabs(det) < 1e-12f)
        return false;
    const float inv = 1.0f / det;
    const Vec3 s = o - a;
    const float u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vec3 q = cross(s, e1);
    const float v = dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    t = dot(e2, q) * inv;
    // Negative t lies behind the origin. t is written even then, so callers must check the result
    // first.
    return t >= 0.0f;
}

} // namespace

Mesh::Mesh() = default;

// A buffer name is nonzero only once a draw has created the buffer, so a mesh that was never drawn
// makes no GL call here.
Mesh::~Mesh()
{
    if (m_VertexBuffer)
        glDeleteBuffers(1, &m_VertexBuffer);
    if (m_IndexBuffer)
        glDeleteBuffers(1, &m_IndexBuffer);
    if (m_InstanceBuffer)
        glDeleteBuffers(1, &m_InstanceBuffer);
}

// Resets every stream to its defaults: points at the origin with w = 1, normals along +Z, white
// colours, zero texture coordinates. User attributes lose their names and locations too, so
// set_user_attrib() has to follow. The indices are left as they were.
void Mesh::allocate(std::size_t numVertices, std::size_t numUserAttribs)
{
    m_NumVertices = numVertices;
    const std::size_t n = numVertices * 4;
    m_Positions.assign(n, 0.0f);
    m_Normals.assign(n, 0.0f);
    m_Colors.assign(n, 1.0f);
    m_Uvs.assign(n, 0.0f);
    for (std::size_t i = 0; i < numVertices; ++i) {
        m_Positions[i * 4 + 3] = 1.0f;
        m_Normals[i * 4 + 2] = 1.0f;
    }
    m_User.assign(numUserAttribs, UserAttrib {});
    for (auto& u : m_User)
        u.values.assign(n, 0.0f);
    m_VerticesDirty = true;
    mark_geometry_changed();
}

void Mesh::allocate_indices(std::size_t numIndices)
{
    m_Indices.assign(numIndices, 0u);
    m_IndicesDirty = true;
}

void Mesh::mark_vertices_changed(bool positionsChanged)
{
    m_VerticesDirty = true;
    if (positionsChanged)
        mark_geometry_changed();
}

bool Mesh::set_user_attrib(std::size_t index, const std::string& name, int location)
{
    if (index >= m_User.size())
        return false;
    m_User[index].name = name;
    m_User[index].location = location;
    return true;
}

void Mesh::set_draw_range(std::size_t first, std::size_t count)
{
    m_RangeSet = true;
    m_RangeFirst = first;
    m_RangeCount = count;
}

// Streams lie one after the other, not interleaved. With 100 vertices a stream takes 100 * 4 * 4 =
// 1600 bytes, so normals start at byte 1600 and the first user attribute at 6400. The draw methods
// compute the same offsets and must stay in step with this order.
void Mesh::upload()
{
    const std::size_t streamBytes = m_NumVertices * 4 * sizeof(float);
    const GLenum usage = m_Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    if (m_VerticesDirty) {
        if (!m_VertexBuffer)
            glGenBuffers(1, &m_VertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
        const std::size_t bytes = streamBytes * (4 + m_User.size());
        // Storage is created anew when the size changes and overwritten in place otherwise, so a
        // new usage hint takes effect at the next change of size.
        if (bytes != m_VertexBufferBytes) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, usage);
            m_VertexBufferBytes = bytes;
        }
        const std::vector<float>* streams[4] = { &m_Positions, &m_Normals, &m_Colors, &m_Uvs };
        for (int s = 0; s < 4; ++s)
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(s * streamBytes),
                static_cast<GLsizeiptr>(streamBytes), streams[s]->data());
        for (std::size_t u = 0; u < m_User.size(); ++u)
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((4 + u) * streamBytes),
                static_cast<GLsizeiptr>(streamBytes), m_User[u].values.data());
        m_VerticesDirty = false;
    }
    if (m_IndicesDirty && !m_Indices.empty()) {
        if (!m_IndexBuffer)
            glGenBuffers(1, &m_IndexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        const std::size_t bytes = m_Indices.size() * sizeof(std::uint32_t);
        if (bytes != m_IndexBufferBytes) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), m_Indices.data(), usage);
            m_IndexBufferBytes = bytes;
        } else {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_Indices.data());
        }
        m_IndicesDirty = false;
    }
}

void Mesh::draw(Renderer& renderer, const Mat4& model)
{
    if (m_NumVertices == 0)
        return;
    GpuProgram* program = renderer.prepare_draw(model);
    if (!program)
        return;
    upload();

    const std::size_t streamBytes = m_NumVertices * 4 * sizeof(float);
    GLint locations[32];
    int numLocations = 0;
    // A negative location means the program lacks that input. Each enabled location is recorded so
    // that the end of draw() disables exactly those; once the array is full, further ones are
    // skipped.
    auto enable = [&](GLint location, std::size_t stream) {
        if (location < 0 || numLocations == 32)
            return;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), 4, GL_FLOAT, GL_FALSE, 0,
            reinterpret_cast<const void*>(stream * streamBytes));
        locations[numLocations++] = location;
    };
    // glVertexAttribPointer records the buffer bound at the time, and upload() binds none when the
    // data are unchanged.
    glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    const AutoInputs& in = program->auto_inputs();
    enable(in.position, 0);
    enable(in.normal, 1);
    enable(in.color, 2);
    enable(in.texCoord0, 3);
    for (std::size_t u = 0; u < m_User.size(); ++u) {
        const UserAttrib& attrib = m_User[u];
        enable(attrib.location >= 0 ? attrib.location : program->attrib_location(attrib.name), 4 + u);
    }

    const std::size_t total = m_Indices.empty() ? m_NumVertices : m_Indices.size();
    std::size_t first = 0, count = total;
    if (m_RangeSet) {
        // Clamping first keeps total - first from wrapping below zero. With 100 vertices, first 90
        // and count 20 draw 10 vertices; first 150 becomes 100 and leaves a count of 0.
        first = std::min(m_RangeFirst, total);
        count = std::min(m_RangeCount, total - first);
    }
    const GLenum mode = gl_mode(m_Primitive);
    const bool wide = (mode == GL_LINES || mode == GL_LINE_STRIP) && m_LineWidth != 1.0f;
    if (wide)
        glLineWidth(m_LineWidth);
    if (count > 0) {
        if (m_Indices.empty()) {
            glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
            glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
        }
    }
    // Line width is shared GL state, and a mesh whose width is 1 does not set it, so it has to be
    // put back.
    if (wide)
        glLineWidth(1.0f);
    for (int i = 0; i < numLocations; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(locations[i]));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    renderer.finish_draw();
}

bool Mesh::draw_instances(
    Renderer& renderer, const float* transforms, const float* values, std::size_t count, int valuesPerInstance)
{
    // transforms holds 16 floats for each copy, values 4 * valuesPerInstance. Children and a draw
    // range are refused because the one draw call below covers neither.
    if (!transforms || valuesPerInstance < 0 || (valuesPerInstance > 0 && !values) || num_children() != 0 || m_RangeSet)
        return false;
    if (epoxy_gl_version() < 33 || !renderer.current_program() || !renderer.current_program()->is_linked())
        return false;
    const GLint matrix = renderer.current_program()->attrib_location("tvk3d_InstanceModelView");
    if (matrix < 0)
        return false;
    // Nothing to draw counts as success. Returning here also keeps count - 1 below from wrapping.
    if (count == 0 || m_NumVertices == 0)
        return true;
    // The model-view matrix of each copy as drawing the copy on its own would give it to the program.
    const std::size_t stride = 16 + 4 * static_cast<std::size_t>(valuesPerInstance);
    // Each copy takes 16 matrix floats plus 4 per value: with 2 values the stride is 24 floats, or
    // 96 bytes, and the values start at floats 16 and 20. With no values the second copy has an
    // empty range, so a null values pointer is not read.
    m_InstanceData.resize(count * stride);
    for (std::size_t i = 0; i < count; ++i) {
        const Mat4 modelView = renderer.view_matrix() * (parent_matrix() * Mat4::from(transforms + 16 * i));
        float* to = m_InstanceData.data() + i * stride;
        std::copy(modelView.m, modelView.m + 16, to);
        std::copy(values + (stride - 16) * i, values + (stride - 16) * (i + 1), to + 16);
    }
    // Leaves the mesh at the last copy's transform, as if the copies had been placed and drawn one
    // by one. This holds even if prepare_draw() then gives no program.
    set_transform(Mat4::from(transforms + 16 * (count - 1)));

    // The model matrix is the parent's alone, since each copy's own transform already sits in its
    // instance data.
    GpuProgram* program = renderer.prepare_draw(parent_matrix());
    if (!program)
        return false;
    upload();
    if (!m_InstanceBuffer)
        glGenBuffers(1, &m_InstanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_InstanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_InstanceData.size() * sizeof(float)), m_InstanceData.data(),
        GL_STREAM_DRAW);
    std::vector<GLint> perInstance;
    const auto enableInstanced = [&](GLint location, std::size_t offset) {
        if (location < 0)
            return;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), 4, GL_FLOAT, GL_FALSE,
            static_cast<GLsizei>(stride * sizeof(float)), reinterpret_cast<const void*>(offset * sizeof(float)));
        glVertexAttribDivisor(static_cast<GLuint>(location), 1);
        perInstance.push_back(location);
    };
    // A mat4 attribute takes four consecutive locations, one per column; column-major storage puts
    // column k at floats 4k to 4k + 3.
    for (int column = 0; column < 4; ++column)
        enableInstanced(matrix + column, 4 * static_cast<std::size_t>(column));
    for (int v = 0; v < valuesPerInstance; ++v)
        enableInstanced(program->attrib_location("tvk3d_Instance" + std::to_string(v)), 16 + 4 * std::size_t(v));

    const std::size_t streamBytes = m_NumVertices * 4 * sizeof(float);
    std::vector<GLint> perVertex;
    glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    const AutoInputs& in = program->auto_inputs();
    const GLint streams[4] = { in.position, in.normal, in.color, in.texCoord0 };
    for (std::size_t s = 0; s < 4; ++s) {
        if (streams[s] < 0)
            continue;
        glEnableVertexAttribArray(static_cast<GLuint>(streams[s]));
        glVertexAttribPointer(
            static_cast<GLuint>(streams[s]), 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(s * streamBytes));
        perVertex.push_back(streams[s]);
    }
    const GLenum mode = gl_mode(m_Primitive);
    if (m_Indices.empty()) {
        glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(m_NumVertices), static_cast<GLsizei>(count));
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        glDrawElementsInstanced(
            mode, static_cast<GLsizei>(m_Indices.size()), GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
    }
    // Other programs read these locations per vertex.
    for (GLint location : perInstance) {
        glVertexAttribDivisor(static_cast<GLuint>(location), 0);
        glDisableVertexAttribArray(static_cast<GLuint>(location));
    }
    for (GLint location : perVertex)
        glDisableVertexAttribArray(static_cast<GLuint>(location));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    renderer.finish_draw();
    return true;
}

// Takes in every vertex, whether or not an index refers to it. Without vertices, box stays
// untouched.
bool Mesh::compute_local_box(BoundingBox& box) const
{
    if (m_NumVertices == 0)
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    box.min = { inf, inf, inf };
    box.max = { -inf, -inf, -inf };
    for (std::size_t i = 0; i < m_NumVertices; ++i) {
        const float* p = &m_Positions[i * 4];
        box.min = { std::min(box.min.x, p[0]), std::min(box.min.y, p[1]), std::min(box.min.z, p[2]) };
        box.max = { std::max(box.max.x, p[0]), std::max(box.max.y, p[1]), std::max(box.max.z, p[2]) };
    }
    return true;
}

bool Mesh::intersect(const Ray& worldRay, bool nearest, RayHit& hit) const
{
    if (m_Primitive != Primitive::Triangles || m_NumVertices == 0)
        return false;
    const Mat4 world = world_matrix();
    Mat4 toLocal;
    // A world matrix without an inverse, such as one with a zero scale, flattens the mesh, which
    // then reports no hit.
    if (!inverse(world, toLocal))
        return false;
    // Mapping the ray without normalising keeps t the same in both spaces.
    const Vec3 o = transform_point(toLocal, worldRay.origin);
    const Vec3 d = transform_vector(toLocal, worldRay.direction);

    // Skips the triangles when the ray misses the bounding sphere; stale bounds could reject
    // wrongly, so they are not consulted. From outside (c > 0) the ray misses if it heads away (b
    // > 0) or a t^2 + 2 b t + c has no real root. For radius 1 at the origin, a ray from (2, 0, 5)
    // along (0, 0, -1) has a = 1, b = -5, c about 28, and 25 - 28 < 0 is a miss.
    if (!local_bounds_stale()) {
        const BoundingSphere& s = bounding_sphere(true);
        const Vec3 oc = o - s.centre;
        const float a = dot(d, d), b = dot(oc, d), c = dot(oc, oc) - s.radius * s.radius * 1.0001f - 1e-6f;
        if (a > 0.0f && c > 0.0f && (b > 0.0f || b * b - a * c < 0.0f))
            return false;
    }

    const std::size_t numTriangles = m_Indices.empty() ? m_NumVertices / 3 : m_Indices.size() / 3;
    bool found = false;
    float bestT = std::numeric_limits<float>::infinity();
    unsigned long long bestFace = 0;
    auto vertex = [this](std::size_t i) {
        const float* p = &m_Positions[i * 4];
        return Vec3 { p[0], p[1], p[2] };
    };
    for (std::size_t f = 0; f < numTriangles; ++f) {
        std::size_t i0 = f * 3, i1 = f * 3 + 1, i2 = f * 3 + 2;
        if (!m_Indices.empty()) {
            i0 = m_Indices[i0];
            i1 = m_Indices[i1];
            i2 = m_Indices[i2];
            // Such an index would read past m_Positions. The skipped triangle still counts in the
            // face numbering.
            if (i0 >= m_NumVertices || i1 >= m_NumVertices || i2 >= m_NumVertices)
                continue;
        }
        float t = 0.0f;
        if (ray_triangle(o, d, vertex(i0), vertex(i1), vertex(i2), t) && t < bestT) {
            found = true;
            bestT = t;
            bestFace = f;
            // Without nearest the first hit in face order ends the search, and it need not be the
            // closest.
            if (!nearest)
                break;
        }
    }
    if (!found)
        return false;
    hit.t = bestT;
    hit.face = bestFace;
    hit.point = worldRay.origin + worldRay.direction * bestT;
    return true;
}

} // namespace ovra::engine
