/*
 * Builds triangle meshes for boxes, spheres, cylinders, cones and tori by appending to a mesh the
 * caller owns, which must outlive the builder. Each shape works out points and normals in local
 * space; Vertex passes them through the current frame and stores them with the current colour, and
 * Triangle joins the returned indices. Frame and colour are read as each vertex is added, so they
 * must be set before the shape. Finish reads the stored positions and belongs after the last
 * shape.
 */
#include "renderer/assetwriter/ShapeBuilder.h"

#include <algorithm>
#include <cmath>

namespace velk::renderer {

namespace {

Vec3f Add(Vec3f a, Vec3f b)
{
    return { a[0] + b[0], a[1] + b[1], a[2] + b[2] };
}

Vec3f Sub(Vec3f a, Vec3f b)
{
    return { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
}

Vec3f Scale(Vec3f a, float s)
{
    return { a[0] * s, a[1] * s, a[2] * s };
}

float Dot(Vec3f a, Vec3f b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3f Cross(Vec3f a, Vec3f b)
{
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

// A zero-length vector has no direction, so it becomes +Y instead of being divided by zero.
Vec3f Normalized(Vec3f a)
{
    const float length = std::sqrt(Dot(a, a));
    return length > 0.0f ? Scale(a, 1.0f / length) : Vec3f { 0.0f, 1.0f, 0.0f };
}

Vec3f Apply(const ShapeFrame& f, Vec3f p)
{
    return Add(f.origin, Add(Scale(f.ax, p[0]), Add(Scale(f.ay, p[1]), Scale(f.az, p[2]))));
}

Vec3f Turn(const ShapeFrame& f, Vec3f n)
{
    return Add(Scale(f.ax, n[0]), Add(Scale(f.ay, n[1]), Scale(f.az, n[2])));
}

Vec3f Read(const std::vector<float>& values, std::uint32_t i)
{
    return { values[i * 4], values[i * 4 + 1], values[i * 4 + 2] };
}

} // namespace

// The offset runs along this frame's own axes, not the world's: YAlongX() followed by At(0, 2, 0)
// puts the origin at (2, 0, 0).
ShapeFrame ShapeFrame::At(float x, float y, float z) const
{
    ShapeFrame moved = *this;
    moved.origin = Apply(*this, { x, y, z });
    return moved;
}

ShapeFrame ShapeFrame::YAlongX(Vec3f origin)
{
    return { origin, { 0.0f, -1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } };
}

ShapeFrame ShapeFrame::YAlongZ(Vec3f origin)
{
    return { origin, { 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f }, { 0.0f, -1.0f, 0.0f } };
}

ShapeFrame ShapeFrame::ZAlongX(Vec3f origin)
{
    return { origin, { 0.0f, 0.0f, -1.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
}

ShapeFrame ShapeFrame::ZAlongY(Vec3f origin)
{
    return { origin, { 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, -1.0f }, { 0.0f, 1.0f, 0.0f } };
}

ShapeFrame ShapeFrame::AboutZ(float angle, Vec3f origin)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return { origin, { c, s, 0.0f }, { -s, c, 0.0f }, { 0.0f, 0.0f, 1.0f } };
}

ShapeBuilder::ShapeBuilder(EngineMeshData& mesh)
    : m_Mesh(mesh)
{
}

// Grows four arrays by four floats each, so one index addresses position, normal, colour and
// texture coordinates alike; the index is taken before the insert and continues after shapes
// already in the mesh.
std::uint32_t ShapeBuilder::Vertex(Vec3f p, Vec3f n, float u, float v)
{
    const Vec3f world = Apply(m_Frame, p);
    const Vec3f normal = Normalized(Turn(m_Frame, n));
    const auto index = static_cast<std::uint32_t>(m_Mesh.positions.size() / 4);
    m_Mesh.positions.insert(m_Mesh.positions.end(), { world[0], world[1], world[2], 1.0f });
    m_Mesh.normals.insert(m_Mesh.normals.end(), { normal[0], normal[1], normal[2], 0.0f });
    m_Mesh.colors.insert(m_Mesh.colors.end(), m_Color.begin(), m_Color.end());
    m_Mesh.uvs.insert(m_Mesh.uvs.end(), { u, v, 0.0f, 0.0f });
    return index;
}

// Callers need not care about winding: it is derived from the world positions and checked against
// the sum of the corner normals. Those normals must point out of the shape, or the triangle will
// face inwards.
void ShapeBuilder::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const Vec3f pa = Read(m_Mesh.positions, a), pb = Read(m_Mesh.positions, b), pc = Read(m_Mesh.positions, c);
    const Vec3f face = Cross(Sub(pb, pa), Sub(pc, pa));
    // This is four times the squared area. Perpendicular legs of 0.0001 give 1e-16 and are
    // dropped; legs of 0.001 give 1e-12 and stay.
    if (Dot(face, face) < 1e-14f)
        return; // degenerate (a pole or an apex): nothing to draw
    const Vec3f normals = Add(Read(m_Mesh.normals, a), Add(Read(m_Mesh.normals, b), Read(m_Mesh.normals, c)));
    if (Dot(face, normals) < 0.0f)
        std::swap(b, c);
    m_Mesh.indices.insert(m_Mesh.indices.end(), { a, b, c });
}

// The corners must follow the outline, in either direction, because the split runs along the
// diagonal from a to c.
void ShapeBuilder::Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    Triangle(a, b, c);
    Triangle(a, c, d);
}

// Each face gets its own four corners, 24 in all, because a shared corner could hold only one
// normal and the edges would shade as if rounded.
void ShapeBuilder::Box(float sizeX, float sizeY, float sizeZ)
{
    const Vec3f h { sizeX * 0.5f, sizeY * 0.5f, sizeZ * 0.5f };
    for (int axis = 0; axis < 3; ++axis)
        for (float side : { -1.0f, 1.0f }) {
            // The two axes that span the face: for axis 1 they are 2 and 0.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vec3f n { 0.0f, 0.0f, 0.0f };
            n[axis] = side;
            std::uint32_t corners[4];
            const float du[4] = { -1.0f, 1.0f, 1.0f, -1.0f }, dv[4] = { -1.0f, -1.0f, 1.0f, 1.0f };
            for (int k = 0; k < 4; ++k) {
                Vec3f p { 0.0f, 0.0f, 0.0f };
                p[axis] = side * h[axis];
                p[u] = du[k] * h[u];
                p[v] = dv[k] * h[v];
                corners[k] = Vertex(p, n, du[k] * 0.5f + 0.5f, dv[k] * 0.5f + 0.5f);
            }
            Quad(corners[0], corners[1], corners[2], corners[3]);
        }
}

// Lays out rings + 1 rows of segments + 1 vertices from the +Y pole to the -Y pole. The last
// column repeats the first one's place with u = 1 instead of 0, so the texture does not run
// backwards across the seam. Both counts are divisors and must be at least 1.
void ShapeBuilder::Sphere(float radius, int rings, int segments)
{
    const auto first = static_cast<std::uint32_t>(m_Mesh.positions.size() / 4);
    for (int i = 0; i <= rings; ++i) {
        const float theta = kPi * static_cast<float>(i) / static_cast<float>(rings);
        for (int j = 0; j <= segments; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const Vec3f n { std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi) };
            Vertex(Scale(n, radius), n, static_cast<float>(j) / static_cast<float>(segments),
                static_cast<float>(i) / static_cast<float>(rings));
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // With 4 segments a row holds 5 vertices, so for first = 0, ring 1 and column 2 give a
            // = 7 and the quad 7, 12, 13, 8. At a pole one triangle of the quad collapses and
            // Triangle drops it.
            const std::uint32_t a = first + static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
            Quad(a, a + row, a + row + 1, a + 1);
        }
}

void ShapeBuilder::Cylinder(float radius, float y0, float y1, int segments)
{
    for (int j = 0; j < segments; ++j) {
        const float a0 = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
        const Vec3f n0 { std::cos(a0), 0.0f, std::sin(a0) }, n1 { std::cos(a1), 0.0f, std::sin(a1) };
        const float u0 = static_cast<float>(j) / static_cast<float>(segments);
        const float u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
        Quad(Vertex({ n0[0] * radius, y0, n0[2] * radius }, n0, u0, 0.0f),
            Vertex({ n1[0] * radius, y0, n1[2] * radius }, n1, u1, 0.0f),
            Vertex({ n1[0] * radius, y1, n1[2] * radius }, n1, u1, 1.0f),
            Vertex({ n0[0] * radius, y1, n0[2] * radius }, n0, u0, 1.0f));
        for (float y : { y0, y1 }) {
            // The cap at the higher y faces up even when y0 is above y1: for y0 = 2 and y1 = 0 the
            // test gives +1 at 2 and -1 at 0.
            const Vec3f cap { 0.0f, (y == y1) == (y1 > y0) ? 1.0f : -1.0f, 0.0f };
            Triangle(Vertex({ 0.0f, y, 0.0f }, cap, 0.5f, 0.5f),
                Vertex({ n0[0] * radius, y, n0[2] * radius }, cap, n0[0] * 0.5f + 0.5f, n0[2] * 0.5f + 0.5f),
                Vertex({ n1[0] * radius, y, n1[2] * radius }, cap, n1[0] * 0.5f + 0.5f, n1[2] * 0.5f + 0.5f));
        }
    }
}

void ShapeBuilder::Cone(float radius, float y0, float y1, int segments)
{
    const float height = y1 - y0;
    // Side normals lean towards the apex by this ratio: radius 1 and height 2 give 0.5, so the
    // unit normal is about 0.894 outwards and 0.447 along the axis. The height must not be zero.
    const float slope = radius / std::fabs(height);
    const float up = height > 0.0f ? 1.0f : -1.0f;
    for (int j = 0; j < segments; ++j) {
        const float a0 = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
        const float am = 0.5f * (a0 + a1);
        const Vec3f n0 = Normalized({ std::cos(a0), slope * up, std::sin(a0) });
        const Vec3f n1 = Normalized({ std::cos(a1), slope * up, std::sin(a1) });
        // No single normal fits the apex, so each side triangle gets its own apex vertex with the
        // normal of its middle angle.
        const Vec3f nm = Normalized({ std::cos(am), slope * up, std::sin(am) });
        Triangle(Vertex({ std::cos(a0) * radius, y0, std::sin(a0) * radius }, n0, 0.0f, 0.0f),
            Vertex({ std::cos(a1) * radius, y0, std::sin(a1) * radius }, n1, 1.0f, 0.0f),
            Vertex({ 0.0f, y1, 0.0f }, nm, 0.5f, 1.0f));
        const Vec3f base { 0.0f, -up, 0.0f };
        Triangle(Vertex({ 0.0f, y0, 0.0f }, base, 0.5f, 0.5f),
            Vertex({ std::cos(a0) * radius, y0, std::sin(a0) * radius }, base, 0.0f, 0.0f),
            Vertex({ std::cos(a1) * radius, y0, std::sin(a1) * radius }, base, 1.0f, 0.0f));
    }
}

void ShapeBuilder::Torus(float ringRadius, float tubeRadius, int segments, int sides)
{
    const auto first = static_cast<std::uint32_t>(m_Mesh.positions.size() / 4);
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3f out { std::cos(a), 0.0f, std::sin(a) };
        for (int j = 0; j <= sides; ++j) {
            const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
            // The tube's circle lies in the plane of `out` and Y. With ring radius 3 and tube
            // radius 1, b = 0 lands at distance 4 from the axis and b = π at distance 2.
            const Vec3f n = Add(Scale(out, std::cos(b)), Vec3f { 0.0f, std::sin(b), 0.0f });
            Vertex(Add(Scale(out, ringRadius), Scale(n, tubeRadius)), n, static_cast<float>(i) / segments,
                static_cast<float>(j) / sides);
        }
    }
    const auto row = static_cast<std::uint32_t>(sides + 1);
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const std::uint32_t a = first + static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
            Quad(a, a + row, a + row + 1, a + 1);
        }
}

// Centres the sphere on the bounding box and reaches to the farthest vertex, so it need not be the
// smallest possible. A cube of side 2 gives radius √3, about 1.732. An empty mesh keeps the bounds
// it had.
void ShapeBuilder::Finish()
{
    const std::size_t count = m_Mesh.positions.size() / 4;
    if (count == 0)
        return;
    Vec3f low = Read(m_Mesh.positions, 0), high = low;
    for (std::uint32_t i = 1; i < count; ++i) {
        const Vec3f p = Read(m_Mesh.positions, i);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    const Vec3f centre = Scale(Add(low, high), 0.5f);
    float radius = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Vec3f d = Sub(Read(m_Mesh.positions, i), centre);
        radius = std::max(radius, std::sqrt(Dot(d, d)));
    }
    m_Mesh.bounds = { centre[0], centre[1], centre[2], radius };
}

} // namespace velk::renderer
