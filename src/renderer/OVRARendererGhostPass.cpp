/*
 * Draws the ghosts, translucent copies of the meshes at the frames listed in m_GhostFrames.
 * RenderGhosts checks that there is something to show, sets depth, culling and blending, draws the
 * opaque meshes itself and then hands over to RenderSkinGhosts for the skinned ones, before it
 * switches the blending off again. Nothing is sampled here: entry i of a shape's ghost data
 * belongs to entry i of m_GhostFrames, and both must be filled beforehand.
 */
#include "renderer/OVRARenderer.h"

#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/SceneValues.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeDrawing.h"
#include "renderer/ShapeInstance.h"

#include <algorithm>
#include <array>

namespace velk::renderer {

namespace {

void SetGhostVec4(int program, const char* name, const std::array<float, 4>& value)
{
    // The four components go out as one vector, hence the count of 1.
    float values[4] = { value[0], value[1], value[2], value[3] };
    ovra::gpu_program_set_uniform_4fv(program, name, values, 1);
}

std::array<float, 4> ToFloats(const scene::Color& c)
{
    return { static_cast<float>(c.GetR()), static_cast<float>(c.GetG()), static_cast<float>(c.GetB()),
        static_cast<float>(c.GetA()) };
}

// The uniforms both ghost programs share.
void SetGhostUniforms(int program, int camera, double intensity, const std::array<float, 4>& debugParams)
{
    float position[4] = {};
    ovra::camera_get_position(camera, position);
    // The w component is fixed at 1 whatever the camera call wrote to the fourth float. The
    // intensity below travels in the x component of its vector, with the rest zero.
    SetGhostVec4(program, "CamWorldPos", { position[0], position[1], position[2], 1.0f });
    SetGhostVec4(program, "FragParam00", { static_cast<float>(intensity), 0.0f, 0.0f, 0.0f });
    SetGhostVec4(program, "DebugParam", debugParams);
}

} // namespace

void OVRARenderer::RenderGhosts(int camera)
{
    // Ghosts follow the display flag of the meshes, so hiding the meshes hides their ghosts too.
    if (!m_GhostSettings.visible || !m_State.displayFlags.meshes || m_GhostFrames.empty())
        return;
    common::Profiler profiler("RenderGhosts");
    ovra::renderer_depth_buffer_enable_writing(true);
    ovra::renderer_depth_test(true);
    // Past the cache: the line pass switched culling off behind it, so it cannot tell whether culling is on.
    ovra::renderer_set_cull_state(true, "front");
    // Both blending switches stay on through the skinned pass. RenderSkinGhosts has early returns,
    // but they come back to this method, so the two resets at its end still run.
    m_State.renderStates.SetAdditiveBlending(true);
    m_State.renderStates.SetColorBlending(true, 2, 5);
    const float current = static_cast<float>(m_State.time.currentFrame);

    const int meshProgram = m_State.programs.Id(Program::GhostsMeshShader);
    m_State.programs.Bind(meshProgram);
    SetGhostUniforms(meshProgram, camera, m_GhostSettings.intensity, m_State.debugParams);
    for (const ShapeInstance& shape : m_State.opaqueMeshes) {
        if (!shape.m_Visible)
            continue;
        // The two lists can differ in length: a shape that was hidden during sampling has no
        // transforms, so with 10 frames and 0 transforms the count is 0 and nothing is indexed.
        const std::size_t count = std::min(shape.m_GhostTransforms.size(), m_GhostFrames.size());
        for (std::size_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(m_GhostFrames[i]);
            // Both frames are narrowed to float in the same way before the comparison, so the
            // ghost that would coincide with the mesh at the current frame is left out.
            if (t == current)
                continue;
            SetGhostVec4(meshProgram, "SceneAmbient", ToFloats(GhostColour(m_GhostSettings, t, current)));
            const maths::Matrix4x4 transform = shape.m_GhostTransforms[i] * shape.m_WorldTransform * ScaleMatrix(0.999);
            std::array<float, 16> values = transform.ToFloatArray();
            ovra::object_set_transform(shape.m_MeshId, values.data());
            ovra::object_render(shape.m_MeshId);
        }
    }
    RenderSkinGhosts(camera, current);

    m_State.renderStates.SetColorBlending(false, 2, 5);
    m_State.renderStates.SetAdditiveBlending(false);
}

// Draws the ghosts of the skinned meshes from their sampled palettes, relying on the depth,
// culling and blending state that RenderGhosts has set. m_BoneMatrices is a shared scratch buffer
// that is overwritten for each ghost, so a palette must be uploaded before the next one is copied
// in.
void OVRARenderer::RenderSkinGhosts(int camera, float current)
{
    const int program = m_State.programs.Id(Program::GhostsSkinShader);
    m_State.programs.Bind(program);
    SetGhostUniforms(program, camera, m_GhostSettings.intensity, m_State.debugParams);
    ovra::gpu_program_set_uniform_1i(program, "Sampler1", 2);
    for (const ShapeInstance& shape : m_State.skinnedMeshes) {
        // A mesh over the limit ends the whole skinned pass, not just its own ghosts.
        if (shape.m_JointUuids.size() > static_cast<std::size_t>(gJointsNbMax)) {
            common::PrintMessage(2, "Too many joints(>%d), this is not handled yet.\n", gJointsNbMax);
            LogLine(QStringLiteral("Too many joints(>%1), this is not handled yet.").arg(gJointsNbMax));
            return;
        }
        if (m_BoneMatrices == nullptr)
            return;
        const std::size_t count = std::min(shape.m_GhostPalettes.size(), m_GhostFrames.size());
        for (std::size_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(m_GhostFrames[i]);
            if (t == current)
                continue;
            const std::vector<maths::Matrix4x4>& palette = shape.m_GhostPalettes[i];
            for (std::size_t j = 0; j < palette.size(); ++j) {
                const std::array<float, 16> values = palette[j].ToFloatArray();
                // Each matrix takes 16 consecutive floats, so joint 3 fills floats 48 to 63.
                std::copy(values.begin(), values.end(), m_BoneMatrices + 16 * j);
            }
            ovra::gpu_program_set_uniform_4x4f(
                program, "VertParam00", m_BoneMatrices, static_cast<int>(palette.size()));
            SetGhostVec4(program, "SceneAmbient", ToFloats(GhostColour(m_GhostSettings, t, current)));
            // Unit 2 must match the value given to Sampler1 above.
            if (m_State.displayFlags.textures && shape.m_Textures[1] != 0)
                ovra::texture_bind(shape.m_Textures[1], 2);
            SetGhostVec4(program, "uvTiling", shape.m_UvTiling);
            RenderShapeInstance(shape);
        }
    }
}

} // namespace velk::renderer
