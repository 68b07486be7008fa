#pragma once

#include "ovra/engine/Mesh.h"

#include <memory>
#include <vector>

namespace ovra::engine {

// A line strip of a fixed number of vertices (position x, y, z, w and colour
// r, g, b, a each; white until set), drawn over its draw range.
class Polyline : public Mesh {
public:
    static constexpr std::size_t kMaxVertices = std::size_t(1) << 24;

    Polyline();
    // False for no vertices or more than kMaxVertices.
    bool init(std::size_t numVertices);
    bool set_vertex_position(std::size_t i, float x, float y, float z, float w);
    bool set_vertex_color(std::size_t i, float r, float g, float b, float a);
};

// A line of a given width in pixels whose points are appended one by one, up to
// its capacity. Drawn as screen-facing quads with the renderer's current
// program, camera and viewport, so that its width does not depend on the GL
// line width limits.
class WideLine : public Object {
public:
    static constexpr std::size_t kMaxPoints = std::size_t(1) << 24;

    WideLine();
    ~WideLine() override;
    // False for no points or more than kMaxPoints.
    bool init(std::size_t maxPoints, float width);

    void set_width(float width) { m_Width = width; }
    float width() const { return m_Width; }
    std::size_t capacity() const { return m_Capacity; }
    std::size_t num_points() const { return m_Points.size(); }
    // The new point's index, or -1 when the line is full.
    long long add_point(const float position[4], const float color[4]);
    void reset_points();
    // Position then colour of point i (8 floats).
    const float* point(std::size_t i) const { return m_Points[i].data; }

protected:
    void draw(Renderer& renderer, const Mat4& model) override;
    bool compute_local_box(BoundingBox& box) const override;

private:
    struct Point {
        float data[8];
    };
    std::size_t m_Capacity = 0;
    float m_Width = 1.0f;
    std::vector<Point> m_Points;
    std::unique_ptr<Mesh> m_Quads; // triangles in clip space, rebuilt at each draw
};

} // namespace ovra::engine
