#pragma once

#include "maths/Matrix4x4.h"
#include "renderer/RdNodeClass.h"
#include "scene/Color.h"

#include <string>

namespace velk::renderer {

// The renderer's copy of a light, with the shadow target it owns.
class LightClass : public RdNodeClass {
public:
    explicit LightClass(const std::string& uuid);
    // Releases the shadow target.
    ~LightClass() override;
    LightClass(const LightClass&) = delete;
    LightClass& operator=(const LightClass&) = delete;

    scene::Color m_Colour;
    int m_ShadowTarget = -1;
    int m_LightType = -1;
    maths::Matrix4x4 m_WorldTransform;
    bool m_Selected = false;
    bool m_Visible = true;
    bool m_CastsLight = true;
    bool m_CastsShadows = false;
    float m_DecayStart = 0.0f;
    float m_OuterAngle = 180.0f;
    float m_InnerAngle = 180.0f;
};

} // namespace velk::renderer
