/*
 * Publishes a material's colours, shininess, textures and tiling as input attributes, each seeded
 * once from the model material at construction. Nothing is written back: a later change to an
 * attribute leaves the model as it was, so code that wants the current value must read the
 * attribute.
 */
#include "scenegraph/SGMaterial.h"

#include "maths/Vec2.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"

#include <vector>

namespace velk::scenegraph {

SGMaterial::SGMaterial(scene::Material* material)
    : SGBaseNode(scene::NodeTypes::Material, material->GetName(), false)
    , m_Material(material)
{
    // The raw pointer stays usable here because m_Material already owns the same object.
    AddAttribute<scene::Color>("Ambient", AttributeKind::Input, material->GetAmbient());
    AddAttribute<scene::Color>("AmbientFactor", AttributeKind::Input, material->GetAmbientFactor());
    AddAttribute<scene::Color>("Diffuse", AttributeKind::Input, material->GetDiffuse());
    AddAttribute<scene::Color>("Specular", AttributeKind::Input, material->GetSpecular());
    AddAttribute<scene::Color>("Emissive", AttributeKind::Input, material->GetEmissive());
    AddAttribute<scene::Color>("EmissiveFactor", AttributeKind::Input, material->GetEmissiveFactor());
    AddAttribute<scene::Color>("Transparency", AttributeKind::Input, material->GetTransparency());
    AddAttribute<double>("Shininess", AttributeKind::Input, material->GetShininess());
    AddAttribute<scene::Color>("Reflectivity", AttributeKind::Input, material->GetReflectivity());
    AddAttribute<std::vector<std::string>>("Textures", AttributeKind::Input, material->GetTextures());
    // The usages are converted element by element to int, the element type the attribute is
    // declared with; both calls must give iterators into one container.
    AddAttribute<std::vector<int>>("TexturesUsage", AttributeKind::Input,
        std::vector<int>(material->GetTexturesUsage().begin(), material->GetTexturesUsage().end()));
    AddAttribute<maths::Vec2>("UVTiling", AttributeKind::Input, material->GetUVTiling());
}

SGMaterial::~SGMaterial() = default;

} // namespace velk::scenegraph
