/*
 * Fills the vertex arrays of two kinds of line. The strip writes single vertices straight into
 * mesh arrays sized by init, while the wide line keeps its own point list and turns it into
 * triangles at each draw. That conversion depends on the renderer's matrices and viewport of the
 * moment, so it is done anew in draw. For the wide line, init must come before add_point, as the
 * capacity is zero until then.
 */
#include "ovra/engine/Polyline.h"

#include "ovra/engine/Renderer.h"

#include <algorithm>
#include <limits>

namespace ovra::engine {

Polyline::Polyline()
{
    set_primitive(Primitive::LineStrip);
    set_dynamic(true);
}

bool Polyline::init(std::size_t numVertices)
{
    if (numVertices == 0 || numVertices > kMaxVertices)
        return false;
    allocate(numVertices, 0);
    return true;
}

bool Polyline::set_vertex_position(std::size_t i, float x, float y, float z, float w)
{
    if (i >= num_vertices())
        return false;
    // Four floats per vertex: vertex 3 starts at float 12.
    float* p = positions() + i * 4;
    p[0] = x, p[1] = y, p[2] = z, p[3] = w;
    mark_vertices_changed(true);
    return true;
}

bool Polyline::set_vertex_color(std::size_t i, float r, float g, float b, float a)
{
    if (i >= num_vertices())
        return false;
    float* c = colors() + i * 4;
    c[0] = r, c[1] = g, c[2] = b, c[3] = a;
    mark_vertices_changed(false);
    return true;
}

WideLine::WideLine() = default;
WideLine::~WideLine() = default;

bool WideLine::init(std::size_t maxPoints, float width)
{
    if (maxPoints == 0 || maxPoints > kMaxPoints)
        return false;
    m_Capacity = maxPoints;
    m_Width = width;
    m_Quads = std::make_unique<Mesh>();
    m_Quads->set_dynamic(true);
    return true;
}

long long WideLine::add_point(const float position[4], const float color[4])
{
    if (m_Points.size() >= m_Capacity)
        return -1;
    Point p;
    std::copy(position, position + 4, p.data);
    std::copy(color, color + 4, p.data + 4);
    m_Points.push_back(p);
    mark_geometry_changed();
    return static_cast<long long>(m_Points.size() - 1);
}

void WideLine::reset_points()
{
    m_Points.clear();
    mark_geometry_changed();
}

bool WideLine::compute_local_box(BoundingBox& box) const
{
    if (m_Points.empty())
        return false;
    // Starting from an inverted, infinite box lets the first point set both corners.
    const float inf = std::numeric_limits<float>::infinity();
    box.min = { inf, inf, inf };
    box.max = { -inf, -inf, -inf };
    for (const Point& p : m_Points) {
        box.min = { std::min(box.min.x, p.data[0]), std::min(box.min.y, p.data[1]), std::min(box.min.z, p.data[2]) };
        box.max = { std::max(box.max.x, p.data[0]), std::max(box.max.y, p.data[1]), std::max(box.max.z, p.data[2]) };
    }
    return true;
}

void WideLine::draw(Renderer& renderer, const Mat4& model)
{
    if (m_Points.size() < 2 || !m_Quads)
        return;
    const Viewport& vp = renderer.viewport();
    if (vp.width <= 0 || vp.height <= 0)
        return;
    const std::size_t segments = m_Points.size() - 1;
    const std::size_t needed = segments * 6;
    // Grows at least twofold, so that a line gaining points one by one does not reallocate at each
    // draw: with 12 vertices held and 18 needed, 24 are allocated.
    if (m_Quads->num_vertices() < needed)
        m_Quads->allocate(std::max(needed, m_Quads->num_vertices() * 2), 0);

    const Mat4 clip = renderer.projection_matrix() * renderer.view_matrix() * model;
    const float halfWidth = std::max(m_Width, 1.0f) * 0.5f;
    const float sx = 2.0f / static_cast<float>(vp.width), sy = 2.0f / static_cast<float>(vp.height);
    // Fetched after the possible allocate, which may replace the arrays.
    float* positions = m_Quads->positions();
    float* colors = m_Quads->colors();
    std::size_t written = 0;
    auto emit = [&](const Vec4& c, float ox, float oy, const float* color) {
        float* p = positions + written * 4;
        // The offset is multiplied by w because GL divides by w later; the width in pixels is then
        // the same at any depth.
        p[0] = c.x + ox * c.w, p[1] = c.y + oy * c.w, p[2] = c.z, p[3] = c.w;
        std::copy(color, color + 4, colors + written * 4);
        ++written;
    };
    for (std::size_t s = 0; s < segments; ++s) {
        const float* a = m_Points[s].data;
        const float* b = m_Points[s + 1].data;
        const Vec4 ca = clip * Vec4 { a[0], a[1], a[2], a[3] };
        const Vec4 cb = clip * Vec4 { b[0], b[1], b[2], b[3] };
        // Segments reaching behind the eye are left out rather than clipped.
        if (ca.w <= 1e-6f || cb.w <= 1e-6f)
            continue;
        float dx = (cb.x / cb.w - ca.x / ca.w) / sx, dy = (cb.y / cb.w - ca.y / ca.w) / sy; // pixels
        const float len = std::sqrt(dx * dx + dy * dy);
        // Ends that fall on the same pixel position give no direction; a fixed one avoids dividing
        // by zero.
        if (len > 1e-6f)
            dx /= len, dy /= len;
        else
            dx = 1.0f, dy = 0.0f;
        // In an 800 by 600 viewport with width 4, a horizontal segment has dx = 1 and dy = 0, so
        // ox = 0 and oy = 2 * 2/600 = 0.0067, which is two pixels.
        const float ox = -dy * halfWidth * sx, oy = dx * halfWidth * sy; // normal, in NDC units
        emit(ca, ox, oy, a + 4);
        emit(ca, -ox, -oy, a + 4);
        emit(cb, -ox, -oy, b + 4);
        emit(ca, ox, oy, a + 4);
        emit(cb, -ox, -oy, b + 4);
        emit(cb, ox, oy, b + 4);
    }
    if (written == 0)
        return;
    m_Quads->mark_vertices_changed(false);
    // Skipped segments leave vertices of earlier draws beyond written, so the range must end
    // there.
    m_Quads->set_draw_range(0, written);
    // The quads are already in clip space: draw them through identity matrices.
    const Mat4 view = renderer.view_matrix(), projection = renderer.projection_matrix();
    renderer.set_view_matrix(Mat4 {});
    renderer.set_projection_matrix(Mat4 {});
    m_Quads->render_with(renderer, Mat4 {});
    // Without this, whatever is drawn next would also go through the identity matrices.
    renderer.set_view_matrix(view);
    renderer.set_projection_matrix(projection);
}

} // namespace ovra::engine
