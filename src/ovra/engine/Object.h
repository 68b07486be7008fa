#pragma once

#include "ovra/engine/Math.h"
#include "ovra/engine/Node.h"

#include <memory>
#include <vector>

namespace ovra::engine {

struct Ray {
    Vec3 origin;
    Vec3 direction; // not necessarily unit length
};

struct RayHit {
    float t = 0.0f; // along the ray: hit = origin + t * direction
    Vec3 point; // world space
    unsigned long long face = 0;
};

struct BoundingBox {
    Vec3 min, max;
    Vec3 centre() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

struct BoundingSphere {
    Vec3 centre;
    float radius = 0.0f;
};

// A drawable object of the all-objects table: transform, bounds and children.
//
// The transform is either composed from position, Euler angles (radians, X then Y
// then Z) and scale, or set whole; setting it whole also takes the position,
// scale and angles out of it. The world matrix is the parent matrix given to
// update_bounding_volume (identity until then) times the transform.
class Object : public Node {
public:
    Object();

    void set_position(Vec3 p);
    void set_euler_xyz(Vec3 radians);
    void set_scale(Vec3 s);
    void set_transform(const Mat4& m);
    void set_transform_order(int order) { m_TransformOrder = order; }

    Vec3 position() const { return m_Position; }
    Vec3 euler_xyz() const { return m_Euler; }
    Vec3 scale() const { return m_Scale; }
    int transform_order() const { return m_TransformOrder; }
    const Mat4& transform() const { return m_Transform; }
    Mat4 world_matrix() const { return m_Parent * m_Transform; }
    const Mat4& parent_matrix() const { return m_Parent; }

    // Draws the object and its children with the renderer's current camera,
    // program and states.
    void render(Renderer& renderer) override;
    void render_with(Renderer& renderer, const Mat4& parent);

    // Recomputes the local bounds from the geometry when it changed or when asked,
    // then the global bounds under parent × transform.
    void update_bounding_volume(bool recomputeLocal, const Mat4* parent);
    const BoundingBox& bounding_box(bool local) const { return local ? m_LocalBox : m_GlobalBox; }
    const BoundingSphere& bounding_sphere(bool local) const { return local ? m_LocalSphere : m_GlobalSphere; }

    // Casts a world-space ray against the object's geometry (CPU data only, no GL
    // call). nearest: the nearest hit; else the first hit in face order.
    virtual bool intersect(const Ray& worldRay, bool nearest, RayHit& hit) const;

    std::size_t num_children() const override { return m_Children.size(); }
    Object* child(std::size_t i) const override { return i < m_Children.size() ? m_Children[i].get() : nullptr; }
    Object* add_child(std::unique_ptr<Object> child);
    // True when other is this object or one of its descendants.
    bool contains(const Object* other) const;

protected:
    // Draws the geometry alone; model is the full object-to-world matrix.
    virtual void draw(Renderer&, const Mat4& /*model*/) { }
    // Local box of the geometry; false when the object has none.
    virtual bool compute_local_box(BoundingBox&) const { return false; }
    // Subclasses call this when their vertex positions change.
    void mark_geometry_changed() { m_LocalBoundsStale = true; }
    bool local_bounds_stale() const { return m_LocalBoundsStale; }

private:
    void compose();

    Vec3 m_Position;
    Vec3 m_Euler;
    Vec3 m_Scale { 1.0f, 1.0f, 1.0f };
    int m_TransformOrder = 0;
    Mat4 m_Transform;
    Mat4 m_Parent;
    BoundingBox m_LocalBox, m_GlobalBox;
    BoundingSphere m_LocalSphere, m_GlobalSphere;
    bool m_LocalBoundsStale = true;
    std::vector<std::unique_ptr<Object>> m_Children;
};

} // namespace ovra::engine
