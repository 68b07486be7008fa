#pragma once

#include "maths/Matrix4x4.h"
#include "renderer/RdNodeClass.h"
#include "scene/Color.h"

#include <array>
#include <string>

namespace velk::renderer {

// The render object of a Light node: what the lit and shadow passes need of it, and its shadow map. Every light
// has a depth target from its first update on (512 × 512 while it casts shadows, 1 × 1 otherwise), so that the
// lit pass always has one to bind; the destructor releases it.
class LightClass : public RdNodeClass {
public:
    explicit LightClass(const std::string& uuid);
    ~LightClass() override;
    LightClass(const LightClass&) = delete;
    LightClass& operator=(const LightClass&) = delete;

    // Reads the node's light attributes (a missing one keeps the field; a missing CastShadows counts as off) and
    // makes or replaces the shadow target when casting shadows turns on or off.
    void UpdateFromNode(bool selected);
    // Its colour when it casts light, else opaque black.
    std::array<float, 4> GetIconColour() const;
    // Casts light or shadows: takes part in the lit passes.
    bool IsActive() const { return m_CastsLight || m_CastsShadows; }
    // Its depth target, or 0 for the window when it has none.
    int GetShadowTarget() const { return m_ShadowTarget >= 0 ? m_ShadowTarget : 0; }

    scene::Color m_Colour { 1.0, 1.0, 1.0, 1.0 };
    int m_ShadowTarget = -1;
    int m_LightType = -1;
    maths::Matrix4x4 m_WorldTransform;
    bool m_Selected = false;
    bool m_Visible = true;
    bool m_CastsLight = false;
    bool m_CastsShadows = false;
    float m_DecayStart = 0.0f;
    float m_OuterAngle = 180.0f;
    float m_InnerAngle = 180.0f;

    static constexpr int kShadowMapSize = 512;
};

} // namespace velk::renderer
