/*
 * Copies local rotation, translation and scale inputs into an owned model transform and derives
 * the world outputs from it. UpdateInternals fills the transform and Process combines it with the
 * parent inputs, so the two run in that order. The attributes are looked up once, at construction,
 * and reached through stored pointers afterwards.
 */
#include "scenegraph/SGTransform.h"

#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

SGTransform::SGTransform(const std::string& name)
    : SGTransform(new scene::Transform(name, scene::NodeTypes::Transform))
{
}

SGTransform::SGTransform(scene::Transform* transform)
    : SGTransform(transform, scene::NodeTypes::Transform)
{
}

// The transform must not be null, as its name is read before ownership is taken.
SGTransform::SGTransform(scene::Transform* transform, int nodeType)
    : SGBaseNode(nodeType, transform->GetName(), true)
    , m_Transform(transform)
{
    AddOwnAttributes();
}

SGTransform::~SGTransform() = default;

void SGTransform::AddOwnAttributes()
{
    // The inputs start from the transform's own values, so the first UpdateInternals writes the
    // same pose back instead of resetting a transform that was handed in.
    AddAttribute<maths::QuatExpMap>(
        "LocalRotation", AttributeKind::Input, maths::QuatExpMap(m_Transform->GetRotation()));
    AddAttribute<maths::Real3::RotationOrder>("RotationOrder", AttributeKind::Input, maths::Real3::ZYX);
    AddAttribute<maths::Real3>("LocalTranslation", AttributeKind::Input, m_Transform->GetTranslation());
    AddAttribute<maths::Real3>("LocalScale", AttributeKind::Input, m_Transform->GetScale());
    AddAttribute<maths::Real3>("LocalTranslationOut", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
    // These lookups have to follow the AddAttribute calls above. Evaluation dereferences the
    // pointers without a check, so a renamed or retyped attribute must be changed here as well.
    m_LocalRotationIn = AttributeAs<maths::QuatExpMap>(*this, "LocalRotation");
    m_LocalTranslationIn = AttributeAs<maths::Real3>(*this, "LocalTranslation");
    m_LocalScaleIn = AttributeAs<maths::Real3>(*this, "LocalScale");
    m_LocalTranslationOut = AttributeAs<maths::Real3>(*this, "LocalTranslationOut");
    m_ParentTransformIn = AttributeAs<maths::Matrix4x4>(*this, "ParentTransform");
    m_ParentRotationIn = AttributeAs<maths::QuatExpMap>(*this, "ParentRotation");
    m_WorldTransformOut = AttributeAs<maths::Matrix4x4>(*this, "WorldTransform");
    m_WorldRotationOut = AttributeAs<maths::QuatExpMap>(*this, "WorldRotation");
}

bool SGTransform::UpdateInternals()
{
    m_LocalRotation = m_LocalRotationIn->GetValue();
    const maths::Real3 translation = m_LocalTranslationIn->GetValue();
    const maths::Real3 scale = m_LocalScaleIn->GetValue();
    m_Transform->SetTranslation(translation);
    m_Transform->SetRotation(m_LocalRotation.GetQuaternion());
    m_Transform->SetScale(scale);
    return true;
}

bool SGTransform::Process()
{
    // The local matrix stands on the left, so the local transform applies first and the parent's
    // after it; swapping the factors would change the result.
    m_WorldTransformOut->SetValue(m_Transform->GetScaledLocalMatrix() * m_ParentTransformIn->GetValue());
    // The rotation product is written the other way round, parent first. It uses the rotation as
    // read from the input, not the quaternion stored in the transform, and scale plays no part in
    // it.
    m_WorldRotationOut->SetValue(m_ParentRotationIn->GetValue() * m_LocalRotation);
    m_LocalTranslationOut->SetValue(m_Transform->GetTranslation());
    return true;
}

std::string SGTransform::GetName()
{
    return m_Transform->GetName();
}

} // namespace velk::scenegraph
