#pragma once

#include <array>
#include <cstddef>

namespace velk::renderer {

// The renderer's GPU programs, in build order.
enum class Program {
    Color,
    Phong,
    ZPass,
    Wireframe,
    GizmoShader,
    BillboardShader,
    BonesShader,
    SkinDepthShader,
    SkinShader,
    Icons3d,
    SimpleTexId,
    SkinWireframe,
    Icons3dTextured,
    CursorsShader,
    ScurveTube,
    UnlitShader,
    FlashlightMeshShader,
    FlashlightSkinShader,
    FootPivotShader,
    GhostsMeshShader,
    GhostsSkinShader,
    Icons3dInstanced,
};
constexpr int kProgramCount = 22;

struct ProgramRow {
    const char* name; // the name ovra builds it under
    const char* fileBase; // base + ".vert" and base + ".frag"
    int skinnedAttributes; // 0, or how many of Positions, Weights, BoneIds, Normals, Uvs are bound to 0, 1, ...
    bool inGl2; // the GLSL 1.20 folder holds its pair
};
extern const std::array<ProgramRow, kProgramCount> kProgramTable;
// The skinned vertex attributes in location order.
extern const std::array<const char*, 5> kSkinnedAttributes;

// The programs one renderer built and the one it bound last.
struct ShaderPrograms {
    // ovra program ids by program, set by the start-up: > 0 built; -1 a file missing; 0 or less ovra's failure.
    std::array<int, kProgramCount> ids {};
    int current = 0;
    // The 2 × 2 black texture of unused slots.
    int defaultTexture = 0;

    int Id(Program program) const { return ids[static_cast<std::size_t>(program)]; }
    // Makes the program current; false, with a warning unless the id is 0 (the way passes unbind), when ovra
    // cannot bind it.
    bool Bind(int id);
};

} // namespace velk::renderer
