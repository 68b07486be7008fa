/*
 * Holds the surface description of a scene object: colours, shininess, UV tiling and two parallel
 * lists for textures. A new material has a starting value for each colour, the shininess and the
 * tiling, while the texture lists start empty. Colours and tiling are handed out as copies, but
 * the texture lists are handed out by reference, so a caller can change them in place. Whoever
 * does so has to keep both lists the same length.
 */
#pragma once

#include "scene/BaseNode.h"
#include "scene/Color.h"

#include "maths/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velk::scene {

// Surface colours and textures; each texture path has a usage code at the same position.
class Material : public BaseNode {
public:
    static constexpr double kDefaultShininess = 2048.0;

    explicit Material(const std::string& name);

    // Pushes onto both lists in one call, which keeps their positions matched. A push through
    // GetTextures() alone would leave every pair added later out of step by one.
    void AddTexture(const std::string& path, int usage);
    std::vector<std::string>& GetTextures() { return m_Textures; }
    const std::vector<std::string>& GetTextures() const { return m_Textures; }
    std::vector<std::int32_t>& GetTexturesUsage() { return m_TexturesUsage; }
    const std::vector<std::int32_t>& GetTexturesUsage() const { return m_TexturesUsage; }

    // The returned Color is a copy: after changing it, pass it to the setter, or the material
    // stays as it was.
    Color GetAmbient() const { return m_Ambient; }
    void SetAmbient(const Color& color) { m_Ambient = color; }
    Color GetAmbientFactor() const { return m_AmbientFactor; }
    void SetAmbientFactor(const Color& color) { m_AmbientFactor = color; }
    Color GetDiffuse() const { return m_Diffuse; }
    void SetDiffuse(const Color& color) { m_Diffuse = color; }
    Color GetSpecular() const { return m_Specular; }
    void SetSpecular(const Color& color) { m_Specular = color; }
    Color GetEmissive() const { return m_Emissive; }
    void SetEmissive(const Color& color) { m_Emissive = color; }
    Color GetEmissiveFactor() const { return m_EmissiveFactor; }
    void SetEmissiveFactor(const Color& color) { m_EmissiveFactor = color; }
    Color GetTransparency() const { return m_Transparency; }
    void SetTransparency(const Color& color) { m_Transparency = color; }
    Color GetReflectivity() const { return m_Reflectivity; }
    void SetReflectivity(const Color& color) { m_Reflectivity = color; }

    double GetShininess() const { return m_Shininess; }
    // A value at or below 0 stores the default 2048.
    void SetShininess(double shininess);
    maths::Vec2 GetUVTiling() const { return m_UVTiling; }
    void SetUVTiling(const maths::Vec2& tiling) { m_UVTiling = tiling; }

private:
    std::vector<std::string> m_Textures;
    std::vector<std::int32_t> m_TexturesUsage;
    Color m_Ambient { 0.0, 0.0, 0.0, 1.0 };
    // Starts at 1 in all four components, unlike the emissive factor below, whose first three
    // start at 0.
    Color m_AmbientFactor { 1.0, 1.0, 1.0, 1.0 };
    Color m_Diffuse { 0.0, 0.0, 0.0, 1.0 };
    Color m_Specular { 0.0, 0.0, 0.0, 1.0 };
    Color m_Emissive { 0.0, 0.0, 0.0, 1.0 };
    Color m_EmissiveFactor { 0.0, 0.0, 0.0, 1.0 };
    Color m_Transparency { 0.0, 0.0, 0.0, 1.0 };
    double m_Shininess = kDefaultShininess;
    Color m_Reflectivity { 0.0, 0.0, 0.0, 1.0 };
    maths::Vec2 m_UVTiling { 1.0, 1.0 };
};

} // namespace velk::scene
