/*
 * Lists the programs to build and binds them by ovra id, remembering the last one bound
 * successfully.
 */
#include "renderer/ShaderPrograms.h"

#include "common/PrintMessage.h"
#include "ovra/ovra.h"

namespace velk::renderer {

// The rows stand in the order of the Program enum, whose value is the index into ids. A program
// added to one must be added at the same place in the other, and kProgramCount raised.
const std::array<ProgramRow, kProgramCount> kProgramTable { {
    { "Color", "Color", 0, true },
    { "Phong", "Phong", 0, true },
    { "ZPass", "ZPass", 0, true },
    { "Wireframe", "Wireframe", 0, true },
    { "GizmoShader", "Gizmo", 0, true },
    { "BillboardShader", "Billboard", 0, true },
    { "BonesShader", "Bones", 0, true },
    { "SkinDepthShader", "DepthSkinned", 3, true },
    { "SkinShader", "Skinned", 5, true },
    { "3dIcons", "3dIcons", 0, true },
    { "SimpleTexId", "SimpleTex", 0, true },
    { "SkinWireframe", "SkinWireframe", 3, false },
    { "3dIconsTextured", "3dIconsTextured", 0, false },
    { "CursorsShader", "CursorsShader", 0, false },
    { "ScurveTube", "ScurveTube", 0, false },
    { "UnlitShader", "Unlit", 0, false },
    { "FlashlightMeshShader", "FlashlightMesh", 0, false },
    { "FlashlightSkinShader", "FlashlightSkin", 5, false },
    { "FootPivotShader", "Pivot", 0, false },
    { "GhostsMeshShader", "GhostsMesh", 0, false },
    { "GhostsSkinShader", "GhostsSkin", 5, false },
    { "3dIconsInstanced", "3dIconsInstanced", 0, false },
} };

// The order gives the locations, and a row's count takes the first names: 3 means Positions,
// Weights and BoneIds at 0, 1 and 2.
const std::array<const char*, 5> kSkinnedAttributes { "Positions", "Weights", "BoneIds", "Normals", "Uvs" };

bool ShaderPrograms::Bind(int id)
{
    // A failed bind leaves current at the program bound before.
    if (ovra::gpu_program_bind(id)) {
        current = id;
        return true;
    }
    if (id != 0)
        common::PrintMessage(3, "Warning: Couldn't bind shader %d to the gpu\n", id);
    return false;
}

} // namespace velk::renderer
