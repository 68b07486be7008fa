/*
 * Stores the settings of a light in the scene: type, colour, cast flags, decay start and cone
 * angles. Setters keep what they are given without a range check, and GetColor returns a copy, so
 * an edited colour must go back through SetColor.
 */
#pragma once

#include "scene/BaseNode.h"
#include "scene/Color.h"
#include "scene/SceneEnumerations.h"

namespace velk::scene {

// Copying a light takes its settings, name and type, but not its parent or children.
class Light : public BaseNode {
public:
    explicit Light(const std::string& name);

    LightType GetLightType() const { return m_LightType; }
    void SetLightType(LightType type) { m_LightType = type; }
    // The renderer's name for SetLightType, taking the stored number.
    void SetType(int type) { m_LightType = static_cast<LightType>(type); }
    Color GetColor() const { return m_Color; }
    void SetColor(const Color& color) { m_Color = color; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool castShadows) { m_CastShadows = castShadows; }
    bool GetCastLight() const { return m_CastLight; }
    void SetCastLight(bool castLight) { m_CastLight = castLight; }
    double GetDecayStart() const { return m_DecayStart; }
    void SetDecayStart(double decayStart) { m_DecayStart = decayStart; }
    double GetOuterAngle() const { return m_OuterAngle; }
    void SetOuterAngle(double angle) { m_OuterAngle = angle; }
    double GetInnerAngle() const { return m_InnerAngle; }
    void SetInnerAngle(double angle) { m_InnerAngle = angle; }

private:
    // SetLightType and SetType both write this field, so the last call wins.
    LightType m_LightType = LightType::Directional;
    Color m_Color { 1.0, 1.0, 1.0, 1.0 };
    bool m_CastShadows = true;
    bool m_CastLight = true;
    double m_DecayStart = 0.0;
    // The light node and the importers write the cone; zero until then.
    double m_OuterAngle = 0.0;
    // Stored independently of the outer angle; no order between the two is enforced.
    double m_InnerAngle = 0.0;
};

} // namespace velk::scene
