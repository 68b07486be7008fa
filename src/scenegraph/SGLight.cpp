/*
 * Exposes a scene light as a scene graph node. The constructor fills input attributes from the
 * light, UpdateInternals writes six of them back to it, and Process passes the parent's transform
 * on.
 */
#include "scenegraph/SGLight.h"

#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

// `light` must not be null: its name is read for the base class before the body runs.
SGLight::SGLight(scene::Light* light)
    : SGBaseNode(scene::NodeTypes::Light, light->GetName(), true)
    , m_Light(light)
{
    // Starting from the light's own values means an input left untouched does not reset the light
    // to a default.
    AddAttribute<scene::LightType>("LightType", AttributeKind::Input, light->GetLightType());
    AddAttribute<scene::Color>("Color", AttributeKind::Input, light->GetColor());
    AddAttribute<bool>("CastLight", AttributeKind::Input, light->GetCastLight());
    AddAttribute<bool>("CastShadows", AttributeKind::Input, light->GetCastShadows());
    AddAttribute<double>("DecayStart", AttributeKind::Input, light->GetDecayStart());
    AddAttribute<double>("OuterAngle", AttributeKind::Input, light->GetOuterAngle());
    AddAttribute<double>("InnerAngle", AttributeKind::Input, light->GetInnerAngle());
}

SGLight::~SGLight() = default;

bool SGLight::UpdateInternals()
{
    // Each read repeats the name and type its attribute was added with in the constructor, so
    // change both together.
    m_Light->SetColor(ReadInput<scene::Color>(*this, "Color"));
    m_Light->SetCastLight(ReadInput<bool>(*this, "CastLight"));
    m_Light->SetCastShadows(ReadInput<bool>(*this, "CastShadows"));
    m_Light->SetDecayStart(ReadInput<double>(*this, "DecayStart"));
    m_Light->SetOuterAngle(ReadInput<double>(*this, "OuterAngle"));
    m_Light->SetInnerAngle(ReadInput<double>(*this, "InnerAngle"));
    return true;
}

bool SGLight::Process()
{
    // The light adds no transform of its own, so its world transform equals its parent's.
    WriteOutput(*this, "WorldTransform", ReadInput<maths::Matrix4x4>(*this, "ParentTransform"));
    return true;
}

} // namespace velk::scenegraph
