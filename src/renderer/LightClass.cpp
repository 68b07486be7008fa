/*
 * Copies a Light node's attributes from the scene graph into plain fields for the render passes
 * and keeps a depth target that matches its shadow setting. UpdateFromNode makes and kills ovra
 * targets, so it must run where ovra calls are allowed, and so must the destructor while a target
 * is held. A target of -1 means that there is nothing to kill.
 */
#include "renderer/LightClass.h"

#include "common/PrintMessage.h"
#include "ovra/ovra.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

namespace velk::renderer {

LightClass::LightClass(const std::string& uuid)
{
    m_Uuid = uuid;
    SetType(scene::NodeTypes::Light);
}

LightClass::~LightClass()
{
    if (m_ShadowTarget >= 0)
        ovra::render_target_kill(m_ShadowTarget);
}

void LightClass::UpdateFromNode(bool selected)
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    graph->GetAttributeValue(m_Uuid, "Color", m_Colour);
    graph->GetAttributeValue(m_Uuid, "WorldTransform", m_WorldTransform);
    graph->GetAttributeValue(m_Uuid, "CastLight", m_CastsLight);
    bool castsShadows = false;
    graph->GetAttributeValue(m_Uuid, "CastShadows", castsShadows);
    double value = 0.0;
    // The angles and the decay are read as double into one shared variable, so each is narrowed to
    // float only after its own read succeeded; otherwise the previous attribute's value would slip
    // in.
    if (graph->GetAttributeValue(m_Uuid, "DecayStart", value))
        m_DecayStart = static_cast<float>(value);
    if (graph->GetAttributeValue(m_Uuid, "OuterAngle", value))
        m_OuterAngle = static_cast<float>(value);
    if (graph->GetAttributeValue(m_Uuid, "InnerAngle", value))
        m_InnerAngle = static_cast<float>(value);
    graph->GetAttributeValue(m_Uuid, "Visible", m_Visible);
    scene::LightType type = scene::LightType::Directional;
    if (graph->GetAttributeValue(m_Uuid, "LightType", type))
        m_LightType = static_cast<int>(type);
    m_Selected = selected;

    // Either change kills the old target first. Turning shadows off leaves -1 here, which makes
    // the test below create the 1 × 1 target.
    if (castsShadows != m_CastsShadows) {
        if (m_ShadowTarget >= 0)
            ovra::render_target_kill(m_ShadowTarget);
        m_ShadowTarget = -1;
        if (castsShadows) {
            m_ShadowTarget = ovra::render_target_create_depth(kShadowMapSize, kShadowMapSize);
            if (m_ShadowTarget < 1)
                common::PrintMessage(2, "ERROR: cannot create shadow map.\n");
        }
    }
    if (m_ShadowTarget == -1) {
        m_ShadowTarget = ovra::render_target_create_depth(1, 1);
        if (m_ShadowTarget < 1)
            common::PrintMessage(2, "ERROR: cannot create shadow map.\n");
    }
    // Stored last, because the comparison above needs the previous setting.
    m_CastsShadows = castsShadows;
}

std::array<float, 4> LightClass::GetIconColour() const
{
    if (!m_CastsLight)
        return { 0.0f, 0.0f, 0.0f, 1.0f };
    return { static_cast<float>(m_Colour.GetR()), static_cast<float>(m_Colour.GetG()),
        static_cast<float>(m_Colour.GetB()), static_cast<float>(m_Colour.GetA()) };
}

} // namespace velk::renderer
