#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::renderer {

// One drawable ovra mesh with its transforms and material: a scene mesh (named by its node uuid) or a shape the
// renderer made itself (empty name). The mesh lists hold copies; the shapes the renderer made are owned through
// the renderer state's shapeInstances.
class ShapeInstance {
public:
    ShapeInstance(int meshId, const std::string& name, const std::string& secondName);
    virtual ~ShapeInstance() = default;
    ShapeInstance(const ShapeInstance&) = default;
    ShapeInstance& operator=(const ShapeInstance&) = default;

    using Rgba = std::array<float, 4>;

    // A uniform scale by s times the instance's own scale.
    maths::Matrix4x4 GetScaleMatrix(double s) const;

    std::string m_Name;
    int m_MeshId = 0;
    maths::Matrix4x4 m_LocalTransform;
    maths::Matrix4x4 m_WorldTransform;
    maths::Matrix4x4 m_ThirdTransform;
    double m_Scale = 1.0;
    std::int64_t m_MaterialIndex = 0;
    std::string m_SecondName;
    std::array<int, 5> m_Textures { 0, 0, 0, 0, 0 };
    bool m_Visible = true;
    bool m_IsAnimated = false;
    maths::Real3 m_BoundsCentre;
    double m_BoundsRadius = 0.0;
    std::vector<std::string> m_JointUuids;
    std::vector<maths::Matrix4x4> m_BindInverses;
    std::vector<maths::Matrix4x4> m_JointMatrices;
    std::vector<maths::Matrix4x4> m_GhostTransforms;
    std::vector<std::vector<maths::Matrix4x4>> m_GhostPalettes;
    Rgba m_Ambient { 0.0f, 0.0f, 0.0f, 0.0f };
    Rgba m_AmbientFactor { 1.0f, 1.0f, 1.0f, 1.0f };
    Rgba m_Diffuse { 1.0f, 1.0f, 1.0f, 1.0f };
    Rgba m_Specular { 1.0f, 1.0f, 1.0f, 1.0f };
    Rgba m_Emissive { 0.0f, 0.0f, 0.0f, 0.0f };
    Rgba m_EmissiveFactor { 0.0f, 0.0f, 0.0f, 0.0f };
    Rgba m_UvTiling { 1.0f, 1.0f, 1.0f, 1.0f };
    float m_Shininess = 256.0f;
};

} // namespace velk::renderer
