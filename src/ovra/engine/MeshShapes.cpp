/*
 * Builds shapes by sampling a parametric surface on a grid and copying the result into a Mesh.
 * Each make function raises its segment counts, passes Builder::grid() a function from (s, t) to
 * position, normal and texture coordinates, then lets fill() write the mesh. Triangles face the
 * normal side when the direction of growing s crossed with that of growing t points along the
 * normal, so a surface function has to keep that orientation. MeshQuad does without the builder
 * and writes its four corners itself.
 */
#include "ovra/engine/MeshShapes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ovra::engine {

namespace {

constexpr float kShapePi = 3.14159265358979323846f;

struct Builder {
    struct Vertex {
        Vec3 position, normal;
        float u = 0.0f, v = 0.0f;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::uint32_t add(Vec3 p, Vec3 n, float u, float v)
    {
        vertices.push_back({ p, n, u, v });
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }

    // A grid of (cols + 1) × (rows + 1) vertices from at(s, t) with s, t in [0, 1];
    // triangles wound counter-clockwise seen from the normal side.
    template <class At> void grid(int cols, int rows, At at)
    {
        // Indices count from the vertices already present, so several grids can share one builder,
        // as the faces of the box do. cols and rows must be at least 1, or s and t divide by zero.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                const float s = static_cast<float>(c) / cols, t = static_cast<float>(r) / rows;
                Vertex v = at(s, t);
                add(v.position, v.normal, v.u, v.v);
            }
        const auto stride = static_cast<std::uint32_t>(cols + 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // With cols = 2 and base = 0 the stride is 3; the first cell has a = 0, b = 1, d =
                // 3, e = 4 and yields the triangles (0, 1, 4) and (0, 4, 3).
                const std::uint32_t a = base + r * stride + c, b = a + 1, d = a + stride, e = d + 1;
                indices.insert(indices.end(), { a, b, e, a, e, d });
            }
    }

    void fill(Mesh& mesh) const
    {
        // Allocation comes first because it sizes the arrays and fills in defaults; the white
        // colours are left over from it.
        mesh.allocate(vertices.size(), 0);
        mesh.allocate_indices(indices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Vertex& v = vertices[i];
            float* p = mesh.positions() + i * 4;
            float* n = mesh.normals() + i * 4;
            float* uv = mesh.uvs() + i * 4;
            p[0] = v.position.x, p[1] = v.position.y, p[2] = v.position.z, p[3] = 1.0f;
            n[0] = v.normal.x, n[1] = v.normal.y, n[2] = v.normal.z, n[3] = 0.0f;
            uv[0] = v.u, uv[1] = v.v;
        }
        std::copy(indices.begin(), indices.end(), mesh.indices());
        mesh.mark_vertices_changed();
        mesh.mark_indices_changed();
    }
};

using V = Builder::Vertex;

} // namespace

std::unique_ptr<Mesh> make_box(float width, float height, float depth, int sx, int sy, int sz)
{
    sx = std::max(sx, 1), sy = std::max(sy, 1), sz = std::max(sz, 1);
    const Vec3 h { width * 0.5f, height * 0.5f, depth * 0.5f };
    Builder b;
    // Each face: its normal, the axes its s and t run along, and its segment counts.
    struct Face {
        Vec3 normal, sAxis, tAxis;
        int cols, rows;
    };
    // In each row sAxis cross tAxis equals the normal, which keeps the winding outward. Faces
    // share no vertices, so the edges stay sharp: one segment along each axis gives 24 vertices
    // and 36 indices.
    const Face faces[6] = {
        { { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, sz, sy },
        { { -1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, sz, sy },
        { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, -1 }, sx, sz },
        { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, sx, sz },
        { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 }, sx, sy },
        { { 0, 0, -1 }, { -1, 0, 0 }, { 0, 1, 0 }, sx, sy },
    };
    auto scaled = [&](Vec3 a) { return Vec3 { a.x * h.x, a.y * h.y, a.z * h.z }; };
    for (const Face& f : faces)
        b.grid(f.cols, f.rows, [&](float s, float t) {
            const Vec3 p = scaled(f.normal) + scaled(f.sAxis) * (2 * s - 1) + scaled(f.tAxis) * (2 * t - 1);
            return V { p, f.normal, s, t };
        });
    auto mesh = std::make_unique<Mesh>();
    b.fill(*mesh);
    return mesh;
}

std::unique_ptr<Mesh> make_sphere(float radius, int rings, int segments)
{
    rings = std::max(rings, 2), segments = std::max(segments, 3);
    Builder b;
    // The columns s = 0 and s = 1 coincide but carry different texture coordinates. At each pole a
    // whole row meets in one point, so one triangle of each cell there has practically no area.
    b.grid(segments, rings, [&](float s, float t) {
        const float theta = s * 2 * kShapePi, phi = (1 - t) * kShapePi; // t = 0 at the south pole
        const Vec3 n { std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta) };
        return V { n * radius, n, s, t };
    });
    auto mesh = std::make_unique<Mesh>();
    b.fill(*mesh);
    return mesh;
}

std::unique_ptr<Mesh> make_plane(float width, float depth, int subdivX, int subdivZ, float repeatU, float repeatV)
{
    subdivX = std::max(subdivX, 1), subdivZ = std::max(subdivZ, 1);
    const float ru = repeatU != 0.0f ? repeatU : 1.0f, rv = repeatV != 0.0f ? repeatV : 1.0f;
    Builder b;
    b.grid(subdivX, subdivZ, [&](float s, float t) {
        // t runs towards -Z so that s cross t points up, matching the normal.
        return V { { (s - 0.5f) * width, 0.0f, (0.5f - t) * depth }, { 0, 1, 0 }, s * ru, t * rv };
    });
    auto mesh = std::make_unique<Mesh>();
    b.fill(*mesh);
    return mesh;
}

std::unique_ptr<Mesh> make_torus(float ringRadius, float tubeRadius, int segments)
{
    segments = std::max(segments, 3);
    const int tubeSegments = std::max(segments / 2, 3);
    Builder b;
    b.grid(segments, tubeSegments, [&](float s, float t) {
        const float a = s * 2 * kShapePi, c = t * 2 * kShapePi;
        // The minus sign turns the ring so that s cross t points out of the tube.
        const Vec3 ring { std::cos(a), 0.0f, -std::sin(a) };
        const Vec3 n = ring * std::cos(c) + Vec3 { 0, std::sin(c), 0 };
        return V { ring * ringRadius + n * tubeRadius, n, s, t };
    });
    auto mesh = std::make_unique<Mesh>();
    b.fill(*mesh);
    return mesh;
}

std::unique_ptr<Mesh> make_pqtorus(
    int p, int q, float radius, float tubeRadius, float heightScale, int segments, int tubeSegments)
{
    segments = std::max(segments, 8), tubeSegments = std::max(tubeSegments, 3);
    // With both zero the curve would be a single point and have no tangent.
    if (p == 0 && q == 0)
        p = 2, q = 3;
    auto curve = [&](float u) {
        const float r = radius * (2.0f + std::cos(q * u)) * 0.5f;
        return Vec3 { r * std::cos(p * u), heightScale * radius * -std::sin(q * u) * 0.5f, r * std::sin(p * u) };
    };
    Builder b;
    b.grid(tubeSegments, segments, [&](float s, float t) {
        const float u = t * 2 * kShapePi, eps = 1e-3f;
        const Vec3 c = curve(u);
        // The tangent comes from two curve points, eps to either side. side and up then span the
        // tube's cross-section, with up leaning away from the origin.
        const Vec3 tangent = normalize(curve(u + eps) - curve(u - eps));
        Vec3 side = cross(tangent, normalize(curve(u + eps) + curve(u - eps)));
        // A tangent parallel to the outward direction makes the cross product vanish, so the Y
        // axis serves as the second direction instead.
        if (length(side) < 1e-6f)
            side = cross(tangent, { 0, 1, 0 });
        side = normalize(side);
        const Vec3 up = normalize(cross(side, tangent));
        const float a = s * 2 * kShapePi;
        const Vec3 n = normalize(up * std::cos(a) + side * std::sin(a));
        return V { c + n * tubeRadius, n, s, t };
    });
    auto mesh = std::make_unique<Mesh>();
    b.fill(*mesh);
    return mesh;
}

MeshQuad::MeshQuad(float width, float height)
{
    allocate(4, 0);
    allocate_faces(2);
    const std::uint32_t faces[6] = { 0, 1, 2, 0, 2, 3 };
    std::copy(faces, faces + 6, indices());
    mark_indices_changed();
    const float uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    for (int i = 0; i < 4; ++i) {
        normals()[i * 4 + 2] = 1.0f;
        uvs()[i * 4] = uv[i * 2];
        uvs()[i * 4 + 1] = uv[i * 2 + 1];
    }
    // Comes last: it writes the positions and marks the vertices changed, which covers the normals
    // and texture coordinates above too.
    set_size(width, height);
}

// Rewrites the positions in place, so the GPU buffer keeps its size. A 4 by 2 quad gets the
// corners (-2, -1), (2, -1), (2, 1), (-2, 1).
void MeshQuad::set_size(float width, float height)
{
    m_Width = width;
    m_Height = height;
    const float hw = width * 0.5f, hh = height * 0.5f;
    const float corners[8] = { -hw, -hh, hw, -hh, hw, hh, -hw, hh };
    for (int i = 0; i < 4; ++i) {
        float* p = positions() + i * 4;
        p[0] = corners[i * 2], p[1] = corners[i * 2 + 1], p[2] = 0.0f, p[3] = 1.0f;
    }
    mark_vertices_changed();
}

} // namespace ovra::engine
