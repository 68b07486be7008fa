#pragma once

#include "scene/BaseNode.h"
#include "scene/SceneEnumerations.h"

#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <cstdint>

namespace velk::scene {

// A view: where it stands, where it looks, its size in pixels and its projection. Values are not checked.
class Camera : public BaseNode {
public:
    explicit Camera(const std::string& name);

    maths::Real3 GetPosition() const { return m_Position; }
    void SetPosition(const maths::Real3& position) { m_Position = position; }
    maths::Quaternion GetOrientation() const { return m_Orientation; }
    void SetOrientation(const maths::Quaternion& orientation) { m_Orientation = orientation; }
    maths::Real3 GetLookAt() const { return m_LookAt; }
    void SetLookAt(const maths::Real3& lookAt) { m_LookAt = lookAt; }
    std::int32_t GetWidth() const { return m_Width; }
    void SetWidth(std::int32_t width) { m_Width = width; }
    std::int32_t GetHeight() const { return m_Height; }
    void SetHeight(std::int32_t height) { m_Height = height; }
    double GetFoV() const { return m_FoV; }
    void SetFoV(double fov) { m_FoV = fov; }
    double GetZNear() const { return m_ZNear; }
    void SetZNear(double zNear) { m_ZNear = zNear; }
    double GetZFar() const { return m_ZFar; }
    void SetZFar(double zFar) { m_ZFar = zFar; }
    Projection GetProjection() const { return m_Projection; }
    void SetProjection(Projection projection) { m_Projection = projection; }

private:
    maths::Real3 m_Position { 0.0, 0.0, 10.0 };
    // A half turn about y: the default view looks down -z from +z.
    maths::Quaternion m_Orientation { 0.0, 1.0, 0.0, 0.0 };
    maths::Real3 m_LookAt { 0.0, 0.0, 0.0 };
    std::int32_t m_Width = 800;
    std::int32_t m_Height = 640;
    double m_FoV = 45.0;
    double m_ZNear = 0.01;
    double m_ZFar = 1000.0;
    Projection m_Projection = Projection::Perspective;
};

} // namespace velk::scene
