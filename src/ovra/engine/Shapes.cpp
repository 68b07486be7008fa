/*
 * Builds wireframe shapes on the CPU as lists of coloured line segments. Each build() works out
 * its segments from the stored settings and passes them to set_segments(), which replaces the
 * mesh's positions and colours and marks them changed. Round shapes get their points from
 * ring_point(), mostly through add_ring(). Grid builds itself when constructed; the other
 * constructors only store settings, so those shapes need a build() call before they have segments.
 */
#include "ovra/engine/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ovra::engine {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr int kMaxSegments = 4096;

// Three points are the fewest that enclose an area. The ring loops divide by the count, so 0 or a
// negative count must become 3 first.
int clamp_segments(int segments)
{
    return std::clamp(segments, 3, kMaxSegments);
}

// The offset shifts the point along the axis. Angle 0 lies on +Y for axis 0 and on +X otherwise;
// any axis but 0 or 1 counts as Z.
Vec3 ring_point(float radius, float angle, int axis, float offset)
{
    const float c = radius * std::cos(angle), s = radius * std::sin(angle);
    switch (axis) {
    case 0: // around X: the YZ plane
        return { offset, c, s };
    case 1: // around Y: the XZ plane
        return { c, offset, s };
    default: // around Z: the XY plane
        return { c, s, offset };
    }
}

} // namespace

LineShape::LineShape()
{
    set_primitive(Primitive::Lines);
}

void LineShape::set_segments(const std::vector<Segment>& segments)
{
    // An empty list still allocates two vertices; the empty draw range set below keeps them from
    // being drawn.
    allocate(std::max<std::size_t>(segments.size() * 2, 2), 0);
    float* p = positions();
    float* c = colors();
    for (const Segment& s : segments) {
        const Vec3 ends[2] = { s.a, s.b };
        const Vec4 colors[2] = { s.colorA, s.colorB };
        for (int e = 0; e < 2; ++e) {
            p[0] = ends[e].x, p[1] = ends[e].y, p[2] = ends[e].z, p[3] = 1.0f;
            c[0] = colors[e].x, c[1] = colors[e].y, c[2] = colors[e].z, c[3] = colors[e].w;
            p += 4;
            c += 4;
        }
    }
    if (segments.empty())
        set_draw_range(0, 0);
    else
        reset_draw_range();
    mark_vertices_changed(true);
}

void LineShape::add_ring(std::vector<Segment>& out, float radius, int segments, int axis, float offset, Vec4 color)
{
    segments = clamp_segments(segments);
    // The last segment ends at the full turn, which closes the ring up to float rounding: 4
    // segments end at 90, 180, 270 and 360 degrees.
    for (int i = 0; i < segments; ++i) {
        const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        out.push_back({ ring_point(radius, a0, axis, offset), ring_point(radius, a1, axis, offset), color, color });
    }
}

Grid::Grid()
{
    build();
}

// Changes show only after the next build(), which divides by the subdivisions and so needs them to
// be at least 1.
void Grid::set_params(float sizeX, float sizeZ, int subdivX, int subdivZ, bool mainLines, bool axes)
{
    m_SizeX = sizeX;
    m_SizeZ = sizeZ;
    m_SubdivX = std::clamp(subdivX, 1, 10000);
    m_SubdivZ = std::clamp(subdivZ, 1, 10000);
    m_MainLines = mainLines;
    m_Axes = axes;
}

void Grid::build()
{
    std::vector<Segment> segments;
    // Lines at constant x run along Z: the one through the origin is the Z axis.
    auto add_lines = [&](int subdiv, float size, float otherSize, bool alongZ) {
        for (int i = 0; i <= subdiv; ++i) {
            const float t = -0.5f * size + size * static_cast<float>(i) / static_cast<float>(subdiv);
            // Half steps keep this an integer when an odd count leaves no line at the centre: 5
            // subdivisions give 5, 3, 1, 1, 3, 5, never 0.
            const int fromCentre = std::abs(2 * i - subdiv); // in half steps
            Vec4 color = m_Lines;
            if (m_MainLines && (i == 0 || i == subdiv || (subdiv % 2 == 0 && (fromCentre / 2) % 10 == 0)))
                color = m_Main;
            // Tested last, so the axis colour wins over the main colour at the centre.
            if (m_Axes && fromCentre == 0)
                color = alongZ ? m_ZAxis : m_XAxis;
            const float h = 0.5f * otherSize;
            if (alongZ)
                segments.push_back({ { t, 0.0f, -h }, { t, 0.0f, h }, color, color });
            else
                segments.push_back({ { -h, 0.0f, t }, { h, 0.0f, t }, color, color });
        }
    };
    add_lines(m_SubdivX, m_SizeX, m_SizeZ, true);
    add_lines(m_SubdivZ, m_SizeZ, m_SizeX, false);
    set_segments(segments);
}

Bone::Bone(float length, int segments, float radius, Vec4 color)
    : m_Length(length)
    , m_Segments(clamp_segments(segments))
    , m_Radius(radius)
    , m_Color(color)
{
}

void Bone::build()
{
    std::vector<Segment> segments;
    const float ringY = 0.1f * m_Length;
    add_ring(segments, m_Radius, m_Segments, 1, ringY, m_Color);
    const Vec3 base { 0.0f, 0.0f, 0.0f }, tip { 0.0f, m_Length, 0.0f };
    // The angles match those in add_ring(), so these lines meet the ring's points. With 4 segments
    // the bone has 4 ring lines and 8 joining lines, 24 vertices.
    for (int i = 0; i < m_Segments; ++i) {
        const Vec3 p = ring_point(m_Radius, kTwoPi * static_cast<float>(i) / static_cast<float>(m_Segments), 1, ringY);
        segments.push_back({ base, p, m_Color, m_Color });
        segments.push_back({ p, tip, m_Color, m_Color });
    }
    set_segments(segments);
}

Circle::Circle(float radius, int segments, Vec4 color)
    : m_Radius(radius)
    , m_Segments(clamp_segments(segments))
    , m_Color(color)
{
}

void Circle::build()
{
    std::vector<Segment> segments;
    add_ring(segments, m_Radius, m_Segments, 1, 0.0f, m_Color);
    set_segments(segments);
}

Sphere::Sphere(float radius, int segments, Vec4 color)
    : m_Radius(radius)
    , m_Segments(clamp_segments(segments))
    , m_Color(color)
{
}

void Sphere::build()
{
    static const Vec4 kAxisColors[3] = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 } };
    std::vector<Segment> segments;
    for (int axis = 0; axis < 3; ++axis)
        add_ring(segments, m_Radius, m_Segments, axis, 0.0f, m_Rgb ? kAxisColors[axis] : m_Color);
    set_segments(segments);
}

Pyramid::Pyramid(float width, float depth, float length, Vec4 color)
    : m_Width(width)
    , m_Depth(depth)
    , m_Length(length)
    , m_Color(color)
{
}

void Pyramid::build()
{
    const float w = 0.5f * m_Width, d = 0.5f * m_Depth;
    const Vec3 base[4] = { { -w, 0, -d }, { w, 0, -d }, { w, 0, d }, { -w, 0, d } };
    const Vec3 apex { 0.0f, m_Length, 0.0f };
    std::vector<Segment> segments;
    // The modulo joins the fourth corner back to the first.
    for (int i = 0; i < 4; ++i) {
        segments.push_back({ base[i], base[(i + 1) % 4], m_Color, m_Color });
        segments.push_back({ base[i], apex, m_Color, m_Color });
    }
    set_segments(segments);
}

} // namespace ovra::engine
