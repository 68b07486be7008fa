/*
 * Loads the renderer's fixed resources from disk: the shader programs for the running GL version,
 * the engine meshes with their materials, the ground plane and the pictures of a captured
 * sequence. Each loader turns files into ovra ids and keeps them in the renderer or in m_State for
 * the drawing. InitShaders needs the GL version to be known already. A shader or engine mesh that
 * fails to load is reported and the loop goes on with the next.
 */
#include "renderer/OVRARenderer.h"

#include "command/CommandImpl.h"
#include "command/logger/Logger.h"
#include "common/ElapsedTimer.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "maths/Sphere.h"
#include "ovra/ovra.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/Textures.h"
#include "scene/Material.h"
#include "scene/Mesh.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace velk::renderer {

namespace {

bool ReadText(const std::string& path, QByteArray& text)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << "Cannot find " + QString::fromStdString(path);
        return false;
    }
    text = file.readAll();
    return true;
}

// The position in this list is the mesh's slot in m_EngineMeshes.m_Ids and m_EngineShapes, so
// inserting or reordering names shifts what each slot holds.
const char* const kEngineMeshFiles[] = { "wBBbone.bin", "wBBjoint_default.bin", "wBBjoint_selected.bin",
    "wBBjoint_ePos.bin", "wBBjoint_eRot.bin", "wBBjoint_ePosRot.bin", "wBBlight.bin", "wBBcam.bin",
    "wBBgroup-multi.bin", "wBBannot-multi.bin", "wBBjoint_root.bin", "wBBjoint_rootSelected.bin", "wBBjoint_end.bin",
    "wBBjoint_endSelected.bin", "wBBjoint_6dof.bin", "wBBjoint_6dofSelected.bin", "SFC_control-object_back-V06.bin",
    "SFC_control-object_front-V06.bin" };

struct EngineMaterialRow {
    const char* name;
    scene::Color diffuse;
    scene::Color specular;
    double shininess;
};

const EngineMaterialRow kEngineMaterials[] = {
    { "EngineMatos0", { 0, 1, 1, 1 }, { 0, 0, 0, 1 }, 2048 },
    { "axisX", { 1, 0, 0, 1 }, { 0, 1, 1, 1 }, 32 },
    { "axisY", { 0, 1, 0, 1 }, { 1, 0, 1, 1 }, 32 },
    { "axisZ", { 0, 0, 1, 1 }, { 1, 1, 0, 1 }, 32 },
    { "SelectedGizmo", { 1, 1, 1, 1 }, { 1, 1, 0, 1 }, 32 },
};

} // namespace

void OVRARenderer::InitShaders(const std::string& baseFolder)
{
    common::Profiler profiler("velk::renderer::OVRARenderer::InitShaders");
    common::ElapsedTimer timer("velk::renderer::OVRARenderer::InitShaders");
    if (m_GLMajor == 0) {
        common::PrintMessage(3, "WARNING: renderer not initialized. Cannot load GLSL shaders\n");
        LogLine(QStringLiteral("WARNING: renderer not initialized. Cannot load GLSL shaders"));
        return;
    }
    // GL 3.0 and 3.1 share the gl2 folder, while 3.2 and 3.3 use gl3 and 4.x uses gl4.
    const int folderNumber = (m_GLMajor == 3 && m_GLMinor < 2) ? 2 : m_GLMajor;
    const std::string folder = baseFolder + "/gl" + std::to_string(folderNumber) + "/";
    common::PrintMessage(2, "Loading shaders from %s\n", folder.c_str());
    for (int i = 0; i < kProgramCount; ++i) {
        const ProgramRow& row = kProgramTable[static_cast<std::size_t>(i)];
        const std::string base = row.fileBase;
        // Skinned programs have two vertex shaders, chosen by the joint limit: with gJointsNbMax
        // at 120 a file base "skin" gives skin120.vert, with 200 it gives skin.vert. The fragment
        // shader is the same for both.
        const std::string vertex = base + (row.skinnedAttributes > 0 && gJointsNbMax < 200 ? "120.vert" : ".vert");
        m_State.programs.ids[static_cast<std::size_t>(i)] = LoadShaderProgram(row.name, folder, vertex, base + ".frag");
    }
    // Ties attribute i of kSkinnedAttributes to location i. The programs are listed by hand, so a
    // new skinned one must be added here as well as to the table.
    for (Program skinned : { Program::SkinShader, Program::SkinDepthShader, Program::SkinWireframe,
             Program::FlashlightSkinShader, Program::GhostsSkinShader }) {
        const ProgramRow& row = kProgramTable[static_cast<std::size_t>(skinned)];
        for (int location = 0; location < row.skinnedAttributes; ++location)
            ovra::gpu_program_set_vertex_attrib(
                m_State.programs.Id(skinned), kSkinnedAttributes[static_cast<std::size_t>(location)], location);
    }
    common::PrintMessage(2, "Done loading shaders \n");
    m_State.programs.defaultTexture = GetTexture(m_State, false, "/Engine/Black2x2.png");
    LogLine(QStringLiteral("Done loading shaders with gJointsNbMax at %1.").arg(gJointsNbMax));
}

// Returns -1 without compiling if either file cannot be read. Otherwise the id from ovra is handed
// back as it is, so a caller must take zero and below as no program.
int OVRARenderer::LoadShaderProgram(
    const std::string& name, const std::string& folder, const std::string& vertexFile, const std::string& fragmentFile)
{
    QByteArray vertex, fragment;
    if (!ReadText(folder + vertexFile, vertex) || !ReadText(folder + fragmentFile, fragment))
        return -1;
    const int id = ovra::gpu_program_create_from_memory(name.c_str(), vertex.constData(), fragment.constData());
    if (id <= 0) {
        common::PrintMessage(2, "Box Unable to compile and link shader: %s\n", name.c_str());
        LogLine(QStringLiteral("ERROR: Unable to compile and link shader: %1").arg(QString::fromStdString(name)));
    }
    return id;
}

// Adds one entry to m_EngineShapes and one to m_EngineMeshes.m_Ids whether or not the load works,
// which keeps the two lists aligned by slot.
void OVRARenderer::LoadEngineMesh(const std::string& fileName)
{
    scene::Mesh mesh(fileName, {}, {}, {}, {}, {});
    const std::string path = m_State.AssetsPath() + "/Engine/" + fileName;
    maths::Sphere bounds;
    int id = 0;
    if (ReadEngineMeshFile(path, mesh, bounds, m_State.engineMaterials))
        id = CreateEngineMesh(mesh);
    // The batched bone drawing copies the shapes from the CPU.
    m_EngineShapes.push_back(
        id > 0 ? BatchShape { mesh.GetPositions(), mesh.GetColors(), mesh.GetFacesIndices() } : BatchShape {});
    if (id <= 0) {
        // The drawing addresses the list by slot: the slot stays, with nothing to draw in it.
        id = 0;
        common::PrintMessage(3, "ERROR: Couldn't load the engine mesh %s.\n", path.c_str());
        LogLine(QStringLiteral("ERROR: Couldn't load the engine mesh %1.").arg(QString::fromStdString(path)));
    }
    m_EngineMeshes.m_Ids.push_back(id);
}

// The materials go first because LoadEngineMesh hands their list to ReadEngineMeshFile. Nothing is
// cleared here, so slots match kEngineMeshFiles only when the lists start out empty.
void OVRARenderer::LoadEngineMeshes()
{
    for (const EngineMaterialRow& row : kEngineMaterials) {
        auto* material = new scene::Material(row.name);
        material->SetDiffuse(row.diffuse);
        material->SetSpecular(row.specular);
        material->SetShininess(row.shininess);
        m_State.engineMaterials.push_back(material);
    }
    for (const char* file : kEngineMeshFiles)
        LoadEngineMesh(file);
    LogLine(QStringLiteral("Done loading engine meshes."));
}

void OVRARenderer::CreateGround()
{
    // Once the plane has a valid id, further calls do nothing, so the ground is not registered
    // twice.
    if (m_GroundMeshId > 0)
        return;
    m_GroundMeshId = ovra::mesh_create_plane(100, 100, 24, 24, 0, 0, 0);
    auto* ground = new ShapeInstance(m_GroundMeshId, std::string(), std::string());
    ground->m_AmbientFactor = { 0.9f, 0.9f, 0.9f, 1.0f };
    ground->m_Diffuse = { 0.3f, 0.3f, 0.0f, 1.0f };
    ground->m_Shininess = 512.0f;
    // The position in this list is the texture slot. A missing normal or specular map only leaves
    // its own slot unset.
    const char* const maps[] = { "CobblestoneAlbedo.png", "CobblestoneNormal.png", "CobblestoneSpec.png" };
    for (int slot = 0; slot < 3; ++slot) {
        const std::string path = m_State.AssetsPath() + "/Engine/" + maps[slot];
        const int id = LoadTextureFile(path, "PF_U8_RGBA");
        if (id == 0) {
            if (slot == 0)
                break; // without its albedo the ground stays plain
            continue;
        }
        m_State.textureCache[path] = id;
        ground->m_Textures[static_cast<std::size_t>(slot)] = id;
        if (slot == 0)
            ground->m_UvTiling = { 48.0f, 48.0f, 1.0f, 1.0f };
    }
    // Registered last, when textures and tiling are set: opaqueMeshes is given the object itself,
    // not the pointer, so a later change through ground need not reach it.
    m_State.shapeInstances.push_back(ground);
    m_State.opaqueMeshes.push_back(*ground);
}

void OVRARenderer::LoadCapturedFrames()
{
    ReleaseCapturedFrames(m_State);
    const QString folder = command::CommandImpl::GetScreenshotsPath();
    // Numbers are padded to five digits, so k = 7 looks for Frame-00007.jpg. The first missing
    // file ends the sequence: frames after a gap are not loaded.
    for (int k = 0;; ++k) {
        const QString path = folder + QStringLiteral("/Frame-%1.jpg").arg(k, 5, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) {
            common::PrintMessage(3, "Done loading %d pictures.\n", static_cast<int>(m_State.capturedFrames.size()));
            return;
        }
        const int id = LoadTextureFile(QFile::encodeName(path).toStdString(), "PF_U8_RGBA");
        // A negative id skips this picture and goes on with the next, while 0 ends the loading and
        // keeps the frames loaded so far.
        if (id > 0)
            m_State.capturedFrames.push_back(id);
        else if (id == 0)
            return;
    }
}

} // namespace velk::renderer
