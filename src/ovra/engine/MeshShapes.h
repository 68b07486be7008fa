#pragma once

#include "ovra/engine/Mesh.h"

#include <memory>

// Built shapes: triangle meshes with positions, unit normals, white colours and
// texture coordinates, centred on the origin. Segment counts below their minimum
// are raised to it.
namespace ovra::engine {

std::unique_ptr<Mesh> make_box(float width, float height, float depth, int segmentsX, int segmentsY, int segmentsZ);
// rings >= 2 along Y, segments >= 3 around Y.
std::unique_ptr<Mesh> make_sphere(float radius, int rings, int segments);
// In XZ facing +Y; repeatU, repeatV scale the texture coordinates (0 means 1).
std::unique_ptr<Mesh> make_plane(float width, float depth, int subdivX, int subdivZ, float repeatU, float repeatV);
// In XZ: ring radius, tube radius, segments around the ring (the tube gets half).
std::unique_ptr<Mesh> make_torus(float ringRadius, float tubeRadius, int segments);
// Torus knot: p turns around the axis, q through the hole.
std::unique_ptr<Mesh> make_pqtorus(
    int p, int q, float radius, float tubeRadius, float heightScale, int segments, int tubeSegments);

// A quad in XY facing +Z that can be resized in place.
class MeshQuad : public Mesh {
public:
    MeshQuad(float width, float height);
    void set_size(float width, float height);
    float width() const { return m_Width; }
    float height() const { return m_Height; }

private:
    float m_Width = 1.0f, m_Height = 1.0f;
};

} // namespace ovra::engine
