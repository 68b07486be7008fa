/*
 * Turns a surface material of the file into a scene Material and returns a reference to it by uuid
 * or by index. ImportMaterial searches the scene graph and then m_Pending for the name, and builds
 * a new Material only when both searches fail. While building, it copies the properties, lets
 * ImportTextures attach the textures and has LogMaterial write out the result. The scene graph is
 * only read here: new materials wait in m_Pending until the commit.
 */
#include "importexport/fbx/LoaderFBX.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "maths/Vec2.h"
#include "scene/Color.h"
#include "scene/Material.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <QString>

#include <algorithm>
#include <memory>

namespace velk::importexport {

namespace fbx = platform::fbx;
using command::gLogger;
using command::Logger;

namespace {

// Texture channels in the order they are read, with their usage codes; 0: the texture is not added.
struct TextureChannel {
    const char* name;
    int usage;
};
// Names are compared exactly with the texture's channel. Channels may share a usage code, as
// "NormalMap" and "Bump" do with 2.
const TextureChannel kTextureChannels[] = { { "DiffuseColor", 1 }, { "DiffuseFactor", 0 }, { "EmissiveColor", 5 },
    { "EmissiveFactor", 0 }, { "AmbientColor", 0 }, { "AmbientFactor", 0 }, { "SpecularColor", 3 },
    { "SpecularFactor", 4 }, { "ShininessExponent", 0 }, { "NormalMap", 2 }, { "Bump", 2 }, { "TransparentColor", 0 },
    { "TransparencyFactor", 1 }, { "ReflectionColor", 0 }, { "ReflectionFactor", 0 }, { "DisplacementColor", 0 },
    { "VectorDisplacementColor", 0 } };

// The file's value has three components, so alpha is set to 1.0.
scene::Color ColourOf(const fbx::Double3& value)
{
    return scene::Color(value[0], value[1], value[2], 1.0);
}

QString Components(const scene::Color& c)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(c.r, 0, 'f', 2)
        .arg(c.g, 0, 'f', 2)
        .arg(c.b, 0, 'f', 2)
        .arg(c.a, 0, 'f', 2);
}

} // namespace

// The name alone decides about sharing: once it is found, `fbxMaterial` is not looked at, so a
// second material of the same name with other colours gets the first one's. A null `fbxMaterial`
// yields a Material with just its name and its default values.
LoaderFBX::MaterialRef LoaderFBX::ImportMaterial(
    const std::string& name, const fbx::FbxNode& node, const fbx::FbxSurfaceMaterial* fbxMaterial)
{
    // `pending` starts at 0, which is also a valid index, so it cannot show by itself which kind
    // of reference this is; a filled `existing` does.
    MaterialRef found;
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const std::string& uuid : graph->GetNodesOfType(scene::NodeTypes::Material)) {
        std::string existing;
        // A node whose Name cannot be read is passed over.
        if (graph->GetAttributeValue(uuid, "Name", existing) && existing == name) {
            found.existing = uuid;
            return found;
        }
    }
    for (std::size_t pending = 0; pending < m_Pending.size(); ++pending) {
        // The list also holds the pose nodes of skins, which have no material; without the null
        // test, one with the same name could be taken for it. The result is an index because a
        // later push_back may move the elements.
        if (m_Pending[pending].material != nullptr && m_Pending[pending].name == name) {
            found.pending = pending;
            return found;
        }
    }
    auto material = std::make_unique<scene::Material>(name);
    if (fbxMaterial != nullptr) {
        const fbx::FbxSurfaceMaterial& m = *fbxMaterial;
        // FindProperty gives null for a property the material lacks; here and below, the Material
        // then keeps its own default.
        if (const fbx::Double3* v = m.FindProperty("AmbientColor")) {
            material->SetAmbient(ColourOf(*v));
        }
        if (const fbx::Double3* v = m.FindProperty("AmbientFactor")) {
            // A factor is a single number in the first component; it is spread over red, green and
            // blue with alpha 1.0.
            material->SetAmbientFactor(scene::Color((*v)[0], (*v)[0], (*v)[0], 1.0));
        }
        if (const fbx::Double3* v = m.FindProperty("DiffuseColor")) {
            material->SetDiffuse(ColourOf(*v));
        }
        // The diffuse factor is multiplied into the colour instead of being stored apart: red 0.8
        // with factor 0.5 becomes 0.4. This must follow the DiffuseColor step, since it reads the
        // colour back; without that property it scales the default colour.
        if (const fbx::Double3* v = m.FindProperty("DiffuseFactor"); v != nullptr && (*v)[0] != 1.0) {
            scene::Color diffuse = material->GetDiffuse();
            diffuse *= scene::Color((*v)[0], (*v)[0], (*v)[0], 1.0);
            material->SetDiffuse(diffuse);
        }
        if (const fbx::Double3* v = m.FindProperty("SpecularColor")) {
            scene::Color specular = ColourOf(*v);
            // The specular factor is folded into the colour as well, and is read only when the
            // file gives a SpecularColor.
            if (const fbx::Double3* factor = m.FindProperty("SpecularFactor")) {
                specular *= (*factor)[0];
            }
            material->SetSpecular(specular);
        }
        if (const fbx::Double3* v = m.FindProperty("EmissiveColor")) {
            material->SetEmissive(ColourOf(*v));
        }
        if (const fbx::Double3* v = m.FindProperty("EmissiveFactor")) {
            material->SetEmissiveFactor(scene::Color((*v)[0], (*v)[0], (*v)[0], 1.0));
        }
        if (const fbx::Double3* v = m.FindProperty("TransparencyFactor")) {
            material->SetTransparency(scene::Color((*v)[0], (*v)[0], (*v)[0], 1.0));
        }
        if (const fbx::Double3* v = m.FindProperty("ShininessExponent")) {
            material->SetShininess((*v)[0]);
        }
        if (const fbx::Double3* v = m.FindProperty("ReflectionFactor")) {
            material->SetReflectivity(scene::Color((*v)[0], (*v)[0], (*v)[0], 1.0));
        }
        // The textures come before the log call, which prints their number.
        ImportTextures(m, *material);
        LogMaterial(node.name, name, *material);
    }
    // The size before the push_back is the index the new entry will get.
    found.pending = m_Pending.size();
    PendingNode pending;
    pending.name = name;
    // Ownership passes to the pending entry and `material` is null afterwards, so whatever needs
    // the Material has to run before this line.
    pending.material = std::move(material);
    m_Pending.push_back(std::move(pending));
    return found;
}

// The outer loop runs over the table, so textures are added in its order and not in the file's.
// Within one channel the file's order holds. A texture whose channel is not in the table is passed
// over without a message.
void LoaderFBX::ImportTextures(const fbx::FbxSurfaceMaterial& fbxMaterial, scene::Material& material)
{
    const std::string& materialName = fbxMaterial.name;
    for (const TextureChannel& channel : kTextureChannels) {
        for (const fbx::FbxTexture& texture : fbxMaterial.textures) {
            if (texture.channel != channel.name) {
                continue;
            }
            if (texture.layered) {
                common::PrintMessage(2, "WARNING: We aren't handling layered textures yet.\n");
                gLogger.WriteLogLine(QStringLiteral("WARNING: We aren't handling layered textures yet."), Logger::Log);
                continue;
            }
            common::PrintMessage(
                3, "Adding to mat %s texture %s: %s\n", materialName.c_str(), channel.name, texture.fileName.c_str());
            const std::string path = MakeTexturePath(texture);
            // MakeTexturePath has already printed a warning for an empty path.
            if (path.empty()) {
                continue;
            }
            bool added = false;
            if (std::string(channel.name) == "TransparencyFactor") {
                common::PrintMessage(3, "WARNING: In %s we have a texture for TransparencyFactor: Not handled yet.\n",
                    materialName.c_str());
                gLogger.WriteLogLine(
                    QStringLiteral("WARNING: In %1 we have a texture for TransparencyFactor: Not handled yet.")
                        .arg(QString::fromStdString(materialName)),
                    Logger::Log);
            }
            if (channel.usage != 0) {
                material.AddTexture(path, channel.usage);
                added = true;
            } else {
                common::PrintMessage(3, "WARNING: eTextureType %s (for mat: %s) not supported yet.\n", channel.name,
                    materialName.c_str());
                gLogger.WriteLogLine(QStringLiteral("WARNING: eTextureType %1 (for mat: %2) not supported yet.")
                                         .arg(QString::fromLatin1(channel.name), QString::fromStdString(materialName)),
                    Logger::Log);
            }
            // Tiling is set on the material and not per texture, so with several textures the last
            // one to get here decides.
            material.SetUVTiling(maths::Vec2(texture.scaleU, texture.scaleV));
            if (texture.swapUV) {
                common::PrintMessage(2, "WARNING: uv should be swaped for texture %s.\n", path.c_str());
            }
            if (added) {
                gLogger.WriteLogLine(QStringLiteral("Adding to mat %1: %2 -> %3")
                                         .arg(QString::fromStdString(materialName), QString::fromLatin1(channel.name),
                                             QString::fromStdString(path)),
                    Logger::Log);
            }
        }
    }
}

// Only the separators change: "maps\wood.png" becomes "maps/wood.png". Whether the file exists is
// not checked, and a relative path stays relative. An empty name comes back empty, which
// ImportTextures takes as a sign to skip the texture.
std::string LoaderFBX::MakeTexturePath(const fbx::FbxTexture& texture)
{
    std::string path = texture.fileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) {
        common::PrintMessage(2, "WARNING: Could not create a proper path for the texture.\n");
    }
    return path;
}

void LoaderFBX::LogMaterial(const std::string& nodeName, const std::string& materialName, scene::Material& material)
{
    // Runs parallel to `printed` below: entry i of both must describe the same colour, as the loop
    // takes the value from here for both outputs. The loop's length comes from `printed`, so a
    // label added only there would read past the end of this array.
    const std::pair<const char*, scene::Color> colours[] = {
        { "Ambient", material.GetAmbient() },
        { "AmbientFactors", material.GetAmbientFactor() },
        { "Diffuse", material.GetDiffuse() },
        { "Emissive", material.GetEmissive() },
        { "Specular", material.GetSpecular() },
        { "EmissiveFactors", material.GetEmissiveFactor() },
        { "Transparency", material.GetTransparency() },
        { "Reflection", material.GetReflectivity() },
    };
    const char* const printed[] = { "Ambient", "Ambient Factors", "Diffuse", "Emissive", "Specular", "Emissive Factors",
        "Transparency", "Reflection" };
    common::PrintMessage(2, "%s:%s\n", nodeName.c_str(), materialName.c_str());
    gLogger.WriteLogLine(
        QStringLiteral("%1:%2").arg(QString::fromStdString(nodeName), QString::fromStdString(materialName)),
        Logger::Log);
    for (std::size_t i = 0; i < sizeof(printed) / sizeof(printed[0]); ++i) {
        const scene::Color& c = colours[i].second;
        common::PrintMessage(2, "\t%s: %0.2f %0.2f %0.2f %0.2f\n", printed[i], c.r, c.g, c.b, c.a);
        gLogger.WriteLogLine(
            QStringLiteral("\t%1: ").arg(QString::fromLatin1(colours[i].first)) + Components(c), Logger::Log);
    }
    // The cast is needed because %d expects an int, while size() returns a wider unsigned type on
    // 64-bit platforms.
    const int textures = static_cast<int>(material.GetTextures().size());
    common::PrintMessage(2, "\tShininess: %0.2f\n", material.GetShininess());
    common::PrintMessage(2, "\tTexture nb: %d\n\n", textures);
    gLogger.WriteLogLine(QStringLiteral("\tShininess: %1").arg(material.GetShininess(), 0, 'f', 2), Logger::Log);
    gLogger.WriteLogLine(QStringLiteral("\tTextureNb: %1").arg(textures), Logger::Log);
}

} // namespace velk::importexport
