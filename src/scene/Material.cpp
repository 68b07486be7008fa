/*
 * Fills in a material: texture paths and usage codes are appended in pairs, and a shininess at or
 * below zero falls back to the default.
 */
#include "scene/Material.h"

namespace velk::scene {

Material::Material(const std::string& name)
    : BaseNode(name, NodeTypes::Material)
{
}

void Material::AddTexture(const std::string& path, int usage)
{
    m_Textures.push_back(path);
    m_TexturesUsage.push_back(usage);
}

void Material::SetShininess(double shininess)
{
    m_Shininess = shininess <= 0.0 ? kDefaultShininess : shininess;
}

} // namespace velk::scene
