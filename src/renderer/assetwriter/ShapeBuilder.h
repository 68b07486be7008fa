#pragma once

#include "renderer/assetwriter/EngineMeshWriter.h"

#include <array>
#include <cstdint>

namespace velk::renderer {

using Vec3f = std::array<float, 3>;

constexpr float kPi = 3.14159265358979f;

// Where a shape goes: local (x, y, z) lands at origin + x·ax + y·ay + z·az. The axes are orthonormal, so
// normals turn with them.
struct ShapeFrame {
    Vec3f origin { 0.0f, 0.0f, 0.0f };
    Vec3f ax { 1.0f, 0.0f, 0.0f };
    Vec3f ay { 0.0f, 1.0f, 0.0f };
    Vec3f az { 0.0f, 0.0f, 1.0f };

    ShapeFrame At(float x, float y, float z) const;
    // Local Y laid along world X or Z, or local Z along world X or Y (for shapes built about Y or facing Z).
    static ShapeFrame YAlongX(Vec3f origin = {});
    static ShapeFrame YAlongZ(Vec3f origin = {});
    static ShapeFrame ZAlongX(Vec3f origin = {});
    static ShapeFrame ZAlongY(Vec3f origin = {});
    // Turned by an angle (radians) about world Z.
    static ShapeFrame AboutZ(float angle, Vec3f origin = {});
};

// Appends closed procedural shapes to an engine mesh: positions with w = 1, unit normals with w = 0, the
// current colour, texture coordinates. Each triangle faces the way its vertex normals point (counter-clockwise
// seen from outside).
class ShapeBuilder {
public:
    explicit ShapeBuilder(EngineMeshData& mesh);

    void SetColor(float r, float g, float b, float a = 1.0f) { m_Color = { r, g, b, a }; }
    void SetFrame(const ShapeFrame& frame) { m_Frame = frame; }

    // Centred on the frame's origin.
    void Box(float sizeX, float sizeY, float sizeZ);
    void Sphere(float radius, int rings, int segments);
    // About local Y, from y0 to y1, both ends capped.
    void Cylinder(float radius, float y0, float y1, int segments);
    // Base of the radius at y0, apex at y1.
    void Cone(float radius, float y0, float y1, int segments);
    // In the local XZ plane, about local Y.
    void Torus(float ringRadius, float tubeRadius, int segments, int sides);

    // Bounding sphere of everything added so far, written into the mesh.
    void Finish();

private:
    std::uint32_t Vertex(Vec3f p, Vec3f n, float u, float v);
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

    EngineMeshData& m_Mesh;
    ShapeFrame m_Frame;
    std::array<float, 4> m_Color { 1.0f, 1.0f, 1.0f, 1.0f };
};

} // namespace velk::renderer
