#pragma once

#include "scene/BaseNode.h"

#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

namespace velk::scene {

// A node with a local transformation. The local matrix holds rotation and translation only; the scale lives
// beside it and enters GetScaledLocalMatrix alone. Rotation and translation are read back from the local
// matrix, so a subclass that writes m_LocalMatrix itself stays consistent.
class Transform : public BaseNode {
public:
    Transform(const std::string& name, const NodeType& type);

    // World = (local × translation by centre) × parent world; children receive this world and this centre.
    void UpdateWorldMatrix(const maths::Matrix4x4& parentWorld, const maths::Real3& parentCenter) override;
    virtual void UpdateLocalMatrix();

    void SetCenter(const maths::Real3& center);
    void SetTranslation(const maths::Real3& translation);
    // Normalised on store; a quaternion shorter than 1e-5 is kept as given.
    void SetRotation(const maths::Quaternion& rotation);
    void SetScale(const maths::Real3& scale);
    void SetRotationOrder(int order) { m_RotationOrder = order; }
    int GetRotationOrder() const { return m_RotationOrder; }

    maths::Real3 GetCenter() const { return m_Center; }
    maths::Real3 GetScale() const { return m_Scale; }
    maths::Quaternion GetRotation() const;
    maths::Real3 GetTranslation() const;
    maths::Matrix4x4 GetLocalMatrix() const { return m_LocalMatrix; }
    maths::Matrix4x4 GetWorldMatrix() const { return m_WorldMatrix; }
    // S × R with the translation in row 3.
    maths::Matrix4x4 GetScaledLocalMatrix() const;

    // Refreshes rotation and translation from the local matrix (the getters do it on every read).
    void DecomposeLocalMatrix() const;

protected:
    maths::Real3 m_Center;
    mutable maths::Real3 m_Translation;
    mutable maths::Quaternion m_Rotation;
    maths::Real3 m_Scale;
    maths::Matrix4x4 m_LocalMatrix;
    maths::Matrix4x4 m_WorldMatrix;
    int m_RotationOrder = 5;
};

} // namespace velk::scene
