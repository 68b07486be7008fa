/*
 * Keeps an object's placement both as position, Euler angles and scale and as one matrix, draws
 * the object with its children, and maintains its bounds. The three setters rebuild the matrix
 * through compose(); set_transform() goes the other way and derives the parts from a matrix.
 * render() starts from the parent matrix that update_bounding_volume() stores, while render_with()
 * hands each child the matrix just computed.
 */
#include "ovra/engine/Object.h"

#include <algorithm>

namespace ovra::engine {

Object::Object() = default;

void Object::set_position(Vec3 p)
{
    m_Position = p;
    compose();
}

void Object::set_euler_xyz(Vec3 radians)
{
    m_Euler = radians;
    compose();
}

void Object::set_scale(Vec3 s)
{
    m_Scale = s;
    compose();
}

// Scale applies first, then the turns about X, Y and Z, then the translation. With scale (2, 1,
// 1), 90 degrees about Z and position (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0)
// and (5, 2, 0).
void Object::compose()
{
    const Mat4 rotation = Mat4::rotation_z(m_Euler.z) * Mat4::rotation_y(m_Euler.y) * Mat4::rotation_x(m_Euler.x);
    m_Transform = Mat4::translation(m_Position) * rotation * Mat4::scaling(m_Scale);
}

// The matrix is kept exactly as given, but the parts cannot express shear or mirroring, so a later
// setter call, which recomposes from them, drops those.
void Object::set_transform(const Mat4& m)
{
    m_Transform = m;
    m_Position = { m.m[12], m.m[13], m.m[14] };
    const Vec3 cx { m.at(0, 0), m.at(1, 0), m.at(2, 0) };
    const Vec3 cy { m.at(0, 1), m.at(1, 1), m.at(2, 1) };
    const Vec3 cz { m.at(0, 2), m.at(1, 2), m.at(2, 2) };
    m_Scale = { length(cx), length(cy), length(cz) };
    const Vec3 x = normalize(cx), y = normalize(cy), z = normalize(cz);
    // Rotation = Rz Ry Rx; its row 2 is (-sin y, cos y sin x, cos y cos x).
    m_Euler.y = std::asin(std::clamp(-x.z, -1.0f, 1.0f));
    // Near 90 degrees about Y, the X and Z turns act about the same line and cannot be told apart,
    // so Z is set to 0 and X takes the whole turn.
    if (std::fabs(x.z) < 0.9999f) {
        m_Euler.x = std::atan2(y.z, z.z);
        m_Euler.z = std::atan2(x.y, x.x);
    } else {
        m_Euler.x = std::atan2(-z.y, y.y);
        m_Euler.z = 0.0f;
    }
}

void Object::render(Renderer& renderer)
{
    render_with(renderer, m_Parent);
}

void Object::render_with(Renderer& renderer, const Mat4& parent)
{
    const Mat4 model = parent * m_Transform;
    draw(renderer, model);
    for (const auto& child : m_Children)
        child->render_with(renderer, model);
}

void Object::update_bounding_volume(bool recomputeLocal, const Mat4* parent)
{
    m_Parent = parent ? *parent : Mat4 {};
    if (recomputeLocal || m_LocalBoundsStale) {
        BoundingBox box;
        if (compute_local_box(box)) {
            m_LocalBox = box;
            m_LocalSphere = { box.centre(), length(box.size()) * 0.5f };
        } else {
            m_LocalBox = {};
            m_LocalSphere = {};
        }
        m_LocalBoundsStale = false;
    }
    const Mat4 world = world_matrix();
    BoundingBox global;
    // The bits of i pick the corner: i = 5 takes max.x, min.y, max.z. All eight are needed because
    // a rotation can make any of them extreme.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner { (i & 1) ? m_LocalBox.max.x : m_LocalBox.min.x,
            (i & 2) ? m_LocalBox.max.y : m_LocalBox.min.y, (i & 4) ? m_LocalBox.max.z : m_LocalBox.min.z };
        const Vec3 p = transform_point(world, corner);
        if (i == 0) {
            global.min = global.max = p;
            continue;
        }
        global.min = { std::min(global.min.x, p.x), std::min(global.min.y, p.y), std::min(global.min.z, p.z) };
        global.max = { std::max(global.max.x, p.x), std::max(global.max.y, p.y), std::max(global.max.z, p.z) };
    }
    m_GlobalBox = global;
    // The longest axis sets the radius so that uneven scaling stays enclosed: scale (1, 2, 3)
    // triples it.
    const float maxScale = std::max({ length(transform_vector(world, { 1, 0, 0 })),
        length(transform_vector(world, { 0, 1, 0 })), length(transform_vector(world, { 0, 0, 1 })) });
    m_GlobalSphere = { transform_point(world, m_LocalSphere.centre), m_LocalSphere.radius * maxScale };
}

bool Object::intersect(const Ray&, bool, RayHit&) const
{
    return false;
}

Object* Object::add_child(std::unique_ptr<Object> child)
{
    // The returned pointer outlives growth of the vector, which moves the owning pointers and not
    // the objects.
    m_Children.push_back(std::move(child));
    return m_Children.back().get();
}

bool Object::contains(const Object* other) const
{
    if (other == this)
        return true;
    for (const auto& child : m_Children)
        if (child->contains(other))
            return true;
    return false;
}

} // namespace ovra::engine
