/*
 * Keeps a node's rotation, translation, centre and scale beside the local and world matrices.
 * Setting the rotation, translation or centre rebuilds the local matrix, while the world matrix
 * waits for a traversal that passes from parent to children. Reads go the other way: they
 * decompose the local matrix into the mutable fields first.
 */
#include "scene/Transform.h"

namespace velk::scene {

namespace {

maths::Matrix4x4 IdentityMatrix()
{
    maths::Matrix4x4 matrix;
    matrix.SetIdentity();
    return matrix;
}

} // namespace

Transform::Transform(const std::string& name, const NodeType& type)
    : BaseNode(name, type)
    , m_Center(0.0, 0.0, 0.0)
    , m_Translation(0.0, 0.0, 0.0)
    , m_Rotation(0.0, 0.0, 0.0, 1.0)
    , m_Scale(1.0, 1.0, 1.0)
    , m_LocalMatrix(IdentityMatrix())
    , m_WorldMatrix(IdentityMatrix())
{
}

void Transform::UpdateLocalMatrix()
{
    // The converted rotation replaces the whole matrix, so the translation has to be written after
    // it.
    m_LocalMatrix = m_Rotation.ToMatrix4x4();
    m_LocalMatrix.SetTranslation(m_Translation);
}

void Transform::UpdateWorldMatrix(const maths::Matrix4x4& parentWorld, const maths::Real3& /*parentCenter*/)
{
    // A local rather than a shared scratch matrix, so traversals of separate hierarchies may run at once.
    maths::Matrix4x4 centerOffset = IdentityMatrix();
    centerOffset.SetTranslation(m_Center);
    m_WorldMatrix = (m_LocalMatrix * centerOffset) * parentWorld;
    // Children multiply by this node's world matrix, so it must be finished before they are
    // visited.
    for (BaseNode* child : m_Children)
        child->UpdateWorldMatrix(m_WorldMatrix, m_Center);
}

void Transform::SetCenter(const maths::Real3& center)
{
    m_Center = center;
    UpdateLocalMatrix();
}

void Transform::SetTranslation(const maths::Real3& translation)
{
    m_Translation = translation;
    UpdateLocalMatrix();
}

void Transform::SetRotation(const maths::Quaternion& rotation)
{
    m_Rotation = rotation;
    m_Rotation.Normalize();
    UpdateLocalMatrix();
}

void Transform::SetScale(const maths::Real3& scale)
{
    m_Scale = scale;
}

void Transform::DecomposeLocalMatrix() const
{
    m_Rotation = m_LocalMatrix.GetRotation();
    m_Translation = m_LocalMatrix.GetTranslation();
}

maths::Quaternion Transform::GetRotation() const
{
    DecomposeLocalMatrix();
    return m_Rotation;
}

maths::Real3 Transform::GetTranslation() const
{
    DecomposeLocalMatrix();
    return m_Translation;
}

maths::Matrix4x4 Transform::GetScaledLocalMatrix() const
{
    DecomposeLocalMatrix();
    maths::Matrix4x4 scaled = IdentityMatrix();
    // The scale multiplies from the left: (2, 1, 1) doubles row 0 of the rotation. Writing the
    // translation last keeps it unscaled.
    scaled[0][0] *= m_Scale.x;
    scaled[1][1] *= m_Scale.y;
    scaled[2][2] *= m_Scale.z;
    scaled *= m_Rotation.ToMatrix4x4();
    scaled.SetTranslation(m_Translation);
    return scaled;
}

} // namespace velk::scene
