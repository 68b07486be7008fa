/*
 * Draws the scene's meshes in passes. RenderMeshes chooses between a flashlight pass, an unlit
 * pass, and a sequence of depth pre-pass, shadow maps, one lit pass per active light and then one
 * transparent pass per active light. RenderMeshPass binds the program and states for a mode, then
 * draws opaque, skinned and transparent meshes in that order, and the transparent step also undoes
 * the states the mode switched on. The passes share the current program, the blending state, the
 * joint matrix buffer and a single light camera that is aimed again for each light that casts
 * shadows, so their order matters.
 */
#include "renderer/OVRARenderer.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "maths/MathsConstants.h"
#include "ovra/ovra.h"
#include "renderer/LightClass.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/SceneValues.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeDrawing.h"
#include "renderer/ShapeInstance.h"

#include <algorithm>
#include <cmath>

namespace velk::renderer {

namespace {

using Rgba = std::array<float, 4>;

constexpr Rgba kOpaqueBlack { 0.0f, 0.0f, 0.0f, 1.0f };
constexpr Rgba kClear { 0.0f, 0.0f, 0.0f, 0.0f };
constexpr float kPi = static_cast<float>(maths::Pi);

// Sends four floats of any meaning: positions, directions and texture flags pass through here as
// well as colours.
void SetColourUniform(int program, const char* name, const Rgba& value)
{
    float values[4] = { value[0], value[1], value[2], value[3] };
    ovra::gpu_program_set_uniform_4fv(program, name, values, 1);
}

Rgba Grey(const Rgba& colour)
{
    // The weights add up to 1, so white stays 1 and pure red becomes 0.299; alpha is passed on
    // unchanged.
    const float g = 0.299f * colour[0] + 0.587f * colour[1] + 0.114f * colour[2];
    return { g, g, g, colour[3] };
}

Rgba CameraPosition(int camera)
{
    float position[4] = {};
    ovra::camera_get_position(camera, position);
    // The w of 1 marks a point, while CameraDirection returns 0 there for a direction.
    return { position[0], position[1], position[2], 1.0f };
}

Rgba CameraDirection(int camera)
{
    float view[4] = {};
    ovra::camera_get_view(camera, view);
    // The fourth value is dropped before normalising, so it cannot affect the length.
    maths::Real3 direction(view[0], view[1], view[2]);
    direction.Normalize();
    return { static_cast<float>(direction.x), static_cast<float>(direction.y), static_cast<float>(direction.z), 0.0f };
}

// The texture of slot 0 on unit 1 for the flashlight and unlit passes; "TextureUsage".x says whether it is used.
float BindDiffuseMap(const RendererState& state, const ShapeInstance& shape, bool defaultTexture)
{
    // With textures off nothing is bound, not even the default texture, and the returned 0 tells
    // the shader to ignore unit 1.
    if (!state.displayFlags.textures)
        return 0.0f;
    if (shape.m_Textures[0] != 0) {
        ovra::texture_bind(shape.m_Textures[0], 1);
        return 1.0f;
    }
    // Replaces the map left on unit 1 by the shape before; the result is still 0, so the default
    // texture does not count as a map.
    if (defaultTexture)
        ovra::texture_bind(state.programs.defaultTexture, 1);
    return 0.0f;
}

// The flashlight material of a static mesh, also used by the skinned meshes of the flashlight and unlit passes.
void SetFlashlightMaterial(const RendererState& state, int program, const ShapeInstance& shape)
{
    const float diffuseMap = BindDiffuseMap(state, shape, true);
    // Switching textures off also drains the colour from the material. The factors below are sent
    // unchanged.
    const bool grey = !state.displayFlags.textures;
    SetColourUniform(program, "MatAmbient", grey ? Grey(shape.m_Ambient) : shape.m_Ambient);
    SetColourUniform(program, "MatDiffuse", grey ? Grey(shape.m_Diffuse) : shape.m_Diffuse);
    SetColourUniform(program, "MatEmissive", grey ? Grey(shape.m_Emissive) : shape.m_Emissive);
    SetColourUniform(program, "TextureUsage", { diffuseMap, 0.0f, 0.0f, 0.0f });
    SetColourUniform(program, "MatAmbientFactor", shape.m_AmbientFactor);
    SetColourUniform(program, "MatEmissiveFactor", shape.m_EmissiveFactor);
    SetColourUniform(program, "uvTiling", shape.m_UvTiling);
}

// The shape's own colours, unshaded, with the diffuse map's flag.
void SetPlainMaterial(int program, const ShapeInstance& shape, float diffuseMap)
{
    SetColourUniform(program, "TextureUsage", { diffuseMap, 0.0f, 0.0f, 0.0f });
    SetColourUniform(program, "MatAmbient", shape.m_Ambient);
    SetColourUniform(program, "MatAmbientFactor", shape.m_AmbientFactor);
    SetColourUniform(program, "MatDiffuse", shape.m_Diffuse);
    SetColourUniform(program, "MatEmissive", shape.m_Emissive);
    SetColourUniform(program, "MatEmissiveFactor", shape.m_EmissiveFactor);
    SetColourUniform(program, "uvTiling", shape.m_UvTiling);
}

// Slots 0 to count - 1 bound on units 1 to count; the flags of the slots in use.
std::array<float, 5> BindMaps(const RendererState& state, const ShapeInstance& shape, int count)
{
    // Has room for five slots, so count must not exceed 5.
    std::array<float, 5> used {};
    if (!state.displayFlags.textures)
        return used;
    for (int slot = 0; slot < count; ++slot) {
        const int texture = shape.m_Textures[static_cast<std::size_t>(slot)];
        // An empty slot leaves its unit as the previous shape left it; the flag of 0 is what keeps
        // that old map from being used.
        if (texture == 0)
            continue;
        // Slot 0 goes to unit 1 because unit 0 holds the shadow map in the lit passes. The sampler
        // uniforms are set to the same offset, so the two must change together.
        ovra::texture_bind(texture, static_cast<unsigned long long>(slot + 1));
        used[static_cast<std::size_t>(slot)] = 1.0f;
    }
    return used;
}

void SetLitMaterial(const RendererState& state, int program, const ShapeInstance& shape, bool first)
{
    // Static meshes use four slots, which fit the four components of TextureUsage; the fifth flag
    // stays 0 and is not sent.
    const std::array<float, 5> used = BindMaps(state, shape, 4);
    SetColourUniform(program, "TextureUsage", { used[0], used[1], used[2], used[3] });
    // Light passes are summed, so a term sent with each of them would grow with the number of
    // lights: an emissive value of 0.2 under three lights would add up to 0.6.
    SetColourUniform(program, "MatAmbient", first ? shape.m_Ambient : kOpaqueBlack);
    SetColourUniform(program, "MatAmbientFactor", shape.m_AmbientFactor);
    SetColourUniform(program, "MatDiffuse", shape.m_Diffuse);
    SetColourUniform(program, "MatSpecular", shape.m_Specular);
    SetColourUniform(program, "MatEmissive", first ? shape.m_Emissive : kOpaqueBlack);
    SetColourUniform(program, "MatEmissiveFactor", shape.m_EmissiveFactor);
    ovra::gpu_program_set_uniform_1f(program, "MatShininess", shape.m_Shininess);
    SetColourUniform(program, "uvTiling", shape.m_UvTiling);
}

void LogTooManyJoints()
{
    common::PrintMessage(2, "Too many joints(>%d), this is not handled yet.\n", gJointsNbMax);
    LogLine(QStringLiteral("Too many joints(>%1), this is not handled yet.").arg(gJointsNbMax));
}

} // namespace

bool RenderShapeInstance(const ShapeInstance& shape)
{
    // Reads from left to right: local transform, then scale, then world. The scale therefore also
    // stretches the local offset: a local translation of (1, 0, 0) with a scale of 2 ends at (2,
    // 0, 0) before the world transform applies.
    const maths::Matrix4x4 transform = shape.m_LocalTransform * ScaleMatrix(shape.m_Scale) * shape.m_WorldTransform;
    std::array<float, 16> values = transform.ToFloatArray();
    ovra::object_set_transform(shape.m_MeshId, values.data());
    return ovra::object_render(shape.m_MeshId);
}

void OVRARenderer::RenderMeshes(int camera, int target)
{
    if (!m_State.displayFlags.meshes)
        return;
    common::Profiler profiler("RenderMeshes");
    // Tested before the lights, so flashlight mode wins even when the scene has active ones.
    if (m_State.displayFlags.flashlight) {
        // Past the cache: the line pass switched culling off behind it, so it cannot tell whether culling is on.
        ovra::renderer_set_cull_state(true, "front");
        RenderMeshPass(Flashlight, camera, nullptr, true);
        return;
    }
    std::vector<LightClass*> active;
    for (LightClass* light : m_Lights)
        if (light->IsActive())
            active.push_back(light);
    // Reached with no active light or with lights switched off; both fall back to the shapes' own
    // colours.
    if (active.empty() || !m_State.displayFlags.lights) {
        // Past the cache: the line pass switched culling off behind it, so it cannot tell whether culling is on.
        ovra::renderer_set_cull_state(true, "front");
        RenderMeshPass(Unlit, camera, nullptr, true);
        return;
    }
    // Lays down depth before any shading, and has no light, so the null pointer is passed on.
    RenderMeshPass(DepthPrePass, camera, nullptr, false);
    // Walks m_Lights rather than the active ones, so m_CastsShadows alone decides who gets a map.
    // The maps must be finished before the lit passes read them.
    if (m_State.displayFlags.shadows)
        for (LightClass* light : m_Lights)
            if (light->m_CastsShadows)
                RenderMeshPass(ShadowMap, camera, light, false);
    // The shadow passes leave the light's camera and render target 0 bound, so the caller's camera
    // and target have to be restored before shading.
    ovra::camera_bind(camera);
    ovra::render_target_bind(target);
    m_State.programs.Bind(m_State.programs.Id(Program::Phong));
    // Later lights add to the first, which alone carries the ambient and emissive terms.
    for (std::size_t i = 0; i < active.size(); ++i) {
        // The first light is drawn without adding, and blending is switched on once from the
        // second. A scene with one active light never needs it here.
        if (i == 1)
            m_State.renderStates.SetAdditiveBlending(true);
        RenderMeshPass(Lit, camera, active[i], i == 0);
        ovra::renderer_shadow_mapping_finish_light_pass(active[i]->GetShadowTarget(), 0);
    }
    // A separate loop, so that all the opaque light is in the target before transparent surfaces
    // are blended over it.
    for (std::size_t i = 0; i < active.size(); ++i) {
        RenderMeshPass(Transparent, camera, active[i], i == 0);
        ovra::renderer_shadow_mapping_finish_light_pass(active[i]->GetShadowTarget(), 0);
    }
    // RenderTransparentPass returns early when there are no transparent meshes and then resets
    // nothing, so the blending switched on for the second opaque light has to end here.
    m_State.renderStates.SetAdditiveBlending(false);
}

void OVRARenderer::RenderMeshPass(int mode, int camera, LightClass* light, bool first)
{
    // Scene ambient belongs to the first pass only; later lights get black, so that summing does
    // not count it again.
    const Rgba ambient = first ? m_State.sceneAmbient : kOpaqueBlack;
    switch (mode) {
    case Flashlight: {
        const int program = m_State.programs.Id(Program::FlashlightMeshShader);
        m_State.programs.Bind(program);
        SetColourUniform(program, "SceneAmbient", ambient);
        ovra::gpu_program_set_uniform_1i(program, "Sampler0", 1);
        SetColourUniform(program, "CamDir", CameraDirection(camera));
        break;
    }
    case Unlit: {
        const int program = m_State.programs.Id(Program::UnlitShader);
        m_State.programs.Bind(program);
        SetColourUniform(program, "SceneAmbient", ambient);
        ovra::gpu_program_set_uniform_1i(program, "Sampler0", 1);
        break;
    }
    case DepthPrePass:
        ovra::renderer_shadow_mapping_enable_zpass_states();
        m_State.programs.Bind(m_State.programs.Id(Program::ZPass));
        break;
    // This mode, Lit and Transparent dereference light, so callers must pass one; the remaining
    // modes accept null.
    case ShadowMap:
        m_State.programs.Bind(m_State.programs.Id(Program::ZPass));
        ovra::render_target_bind(light->GetShadowTarget());
        ovra::renderer_clear_depth_buffer(1.0f);
        ovra::renderer_shadow_mapping_enable_zpass_states();
        // The bias stays on for all the meshes of this map and is removed in
        // RenderTransparentMeshes, or below when the skinned meshes fail.
        ovra::renderer_set_depth_bias(true, 8.0f, 2.5f);
        SetupShadowCamera(m_LightPerspectiveCamera, *light);
        ovra::camera_bind(m_LightPerspectiveCamera);
        break;
    case Lit: {
        // Bound again for every light: the skinned meshes of the light before left their own program bound.
        const int program = BindLitProgram(*light, ambient);
        ovra::renderer_shadow_mapping_prepare_light_pass(
            light->GetShadowTarget(), 0, m_LightPerspectiveCamera, program);
        SetColourUniform(program, "CamWorldPos", CameraPosition(camera));
        SetColourUniform(program, "DebugParam", m_State.debugParams);
        break;
    }
    // Draws just the transparent list and restores its own blending, so it skips the common
    // opaque, skinned and closing steps.
    case Transparent:
        RenderTransparentPass(camera, light, first);
        return;
    case WireframePass: {
        const int program = m_State.programs.Id(Program::Wireframe);
        m_State.programs.Bind(program);
        ovra::renderer_wireframe(true);
        SetColourUniform(program, "wireframeColor", m_State.palette[2]);
        break;
    }
    default: {
        const int program = m_State.programs.Id(Program::Wireframe);
        m_State.programs.Bind(program);
        SetColourUniform(program, "wireframeColor", { 1.0f, 1.0f, 0.0f, 1.0f });
        break;
    }
    }
    RenderOpaqueMeshes(mode, first);
    // On failure the transparent meshes are skipped, and with them the cleanup in
    // RenderTransparentMeshes, which is why it is repeated in this branch. A mode that switches on
    // a new state must switch it off in both places.
    if (!m_State.skinnedMeshes.empty() && !RenderSkinnedMeshes(mode, camera, light, first)) {
        // The closing states still apply, so that the following passes start from the usual ones.
        if (mode == DepthPrePass)
            ovra::renderer_shadow_mapping_disable_zpass_states();
        if (mode == ShadowMap) {
            ovra::renderer_set_depth_bias(false, 0.0f, 0.0f);
            ovra::renderer_shadow_mapping_disable_zpass_states();
            ovra::render_target_bind(0);
        }
        if (mode == WireframePass)
            ovra::renderer_wireframe(false);
        return;
    }
    if (!m_State.skinnedMeshes.empty())
        RebindStaticProgram(mode);
    // Must run even when the transparent list is empty, because it also ends the depth, bias,
    // target and wireframe states of the pass.
    RenderTransparentMeshes(mode);
}

// The transparent meshes after the skinned ones go back to the pass's program for static meshes.
void OVRARenderer::RebindStaticProgram(int mode)
{
    switch (mode) {
    case Flashlight:
        m_State.programs.Bind(m_State.programs.Id(Program::FlashlightMeshShader));
        break;
    case DepthPrePass:
    case ShadowMap:
        m_State.programs.Bind(m_State.programs.Id(Program::ZPass));
        break;
    case WireframePass:
        m_State.programs.Bind(m_State.programs.Id(Program::Wireframe));
        break;
    // The modes that land here draw nothing in RenderTransparentMeshes, so they need no program. A
    // mode given a transparent case there needs one here as well.
    default:
        break;
    }
}

void OVRARenderer::RenderOpaqueMeshes(int mode, bool first)
{
    // Relies on RenderMeshPass having just bound the program for this mode; the material uniforms
    // go to whichever is current.
    const int program = m_State.programs.current;
    for (const ShapeInstance& shape : m_State.opaqueMeshes) {
        if (!shape.m_Visible)
            continue;
        // Depth, shadow and wireframe modes match none of these branches and draw with no material
        // at all.
        if (mode == Flashlight) {
            SetFlashlightMaterial(m_State, program, shape);
        } else if (mode == Unlit) {
            const float diffuseMap = BindDiffuseMap(m_State, shape, false);
            SetPlainMaterial(program, shape, diffuseMap);
        } else if (mode == Lit) {
            SetLitMaterial(m_State, program, shape, first);
        }
        RenderShapeInstance(shape);
    }
}

bool OVRARenderer::RenderSkinnedMeshes(int mode, int camera, LightClass* light, bool first)
{
    const Rgba ambient = first ? m_State.sceneAmbient : kOpaqueBlack;
    int program = 0;
    switch (mode) {
    // Both modes share one skin program. Unlit turns its light off by sending black as the light
    // colour, so ambient and emissive terms remain.
    case Flashlight:
    case Unlit:
        program = m_State.programs.Id(Program::FlashlightSkinShader);
        m_State.programs.Bind(program);
        SetColourUniform(program, "SceneAmbient", ambient);
        ovra::gpu_program_set_uniform_1i(program, "Sampler0", 1);
        SetColourUniform(program, "CamDir", CameraDirection(camera));
        SetColourUniform(
            program, "LightColour", mode == Flashlight ? Rgba { 0.25f, 0.25f, 0.25f, 1.0f } : kOpaqueBlack);
        break;
    case DepthPrePass:
    case ShadowMap:
        program = m_State.programs.Id(Program::SkinDepthShader);
        m_State.programs.Bind(program);
        break;
    case WireframePass:
        program = m_State.programs.Id(Program::SkinWireframe);
        m_State.programs.Bind(program);
        SetColourUniform(program, "WireframeColor", m_State.palette[2]);
        ovra::renderer_wireframe(true);
        break;
    default:
        program = m_State.programs.Id(Program::SkinShader);
        m_State.programs.Bind(program);
        ovra::gpu_program_set_uniform_1i(program, "ClosestJoint", m_ClosestJoint);
        // Sampler0 to Sampler4 read units 1 to 5, one more than the static program uses, matching
        // the five slots bound below.
        for (int k = 0; k < 5; ++k)
            ovra::gpu_program_set_uniform_1i(program, ("Sampler" + std::to_string(k)).c_str(), k + 1);
        // A negative m_ClosestJoint means no joint is highlighted, and the overlay's alpha of 0
        // then hides it.
        SetColourUniform(program, "OverlayColor", { 1.0f, 1.0f, 0.0f, m_ClosestJoint >= 0 ? 0.75f : 0.0f });
        SetColourUniform(program, "DebugParam", m_State.debugParams);
        SetColourUniform(program, "CamWorldPos", CameraPosition(camera));
        // Without a light, position and colour are cleared so that values from an earlier light do
        // not linger in the program.
        if (light != nullptr) {
            SetLightUniforms(*light, program, m_State.displayFlags.shadows);
        } else {
            SetColourUniform(program, "LightPos", kClear);
            SetColourUniform(program, "LightColour", kClear);
        }
        SetColourUniform(program, "SceneAmbient", ambient);
        break;
    }
    for (const ShapeInstance& shape : m_State.skinnedMeshes) {
        const std::size_t count = shape.m_JointMatrices.size();
        // A count equal to the limit still passes. Going over it ends the whole pass: skinned
        // meshes earlier in the list are already drawn, later ones are not, and the caller learns
        // of it through the false result.
        if (count > static_cast<std::size_t>(gJointsNbMax)) {
            LogTooManyJoints();
            return false;
        }
        if (m_BoneMatrices != nullptr) {
            for (std::size_t j = 0; j < count; ++j) {
                const std::array<float, 16> values = shape.m_JointMatrices[j].ToFloatArray();
                // Matrices lie back to back, 16 floats each, so joint 2 starts at float 32. The
                // buffer is reused for each mesh, so it has to be uploaded before the next one
                // overwrites it.
                std::copy(values.begin(), values.end(), m_BoneMatrices + 16 * j);
            }
            ovra::gpu_program_set_uniform_4x4f(program, "VertParam00", m_BoneMatrices, static_cast<int>(count));
        }
        if (mode == Flashlight || mode == Unlit) {
            SetFlashlightMaterial(m_State, program, shape);
        } else if (mode == Lit) {
            const std::array<float, 5> used = BindMaps(m_State, shape, 5);
            // This program takes the flags as bits of one integer instead of four floats: maps in
            // slots 0 and 2 give 1 + 4 = 5.
            int usage = 0;
            for (int k = 0; k < 5; ++k)
                if (used[static_cast<std::size_t>(k)] != 0.0f)
                    usage |= 1 << k;
            ovra::gpu_program_set_uniform_1i(program, "TextureUsage", usage);
            SetColourUniform(program, "MatDiffuse", shape.m_Diffuse);
            // As with static meshes, emissive goes in with the first light alone.
            SetColourUniform(program, "MatEmissive", first ? shape.m_Emissive : kOpaqueBlack);
            SetColourUniform(program, "MatEmissiveFactor", shape.m_EmissiveFactor);
            SetColourUniform(program, "MatSpecular", shape.m_Specular);
            ovra::gpu_program_set_uniform_1f(program, "MatShininess", shape.m_Shininess);
            SetColourUniform(program, "UvTiling", shape.m_UvTiling);
        }
        RenderShapeInstance(shape);
    }
    return true;
}

void OVRARenderer::RenderTransparentMeshes(int mode)
{
    switch (mode) {
    case DepthPrePass:
        // Transparent meshes are tested against depth here but must not write it, or they would
        // hide the opaque surfaces behind them in the lit passes. Writing is switched back on
        // before the pass ends.
        ovra::renderer_depth_buffer_enable_writing(false);
        for (const ShapeInstance& shape : m_State.transparentMeshes)
            RenderShapeInstance(shape);
        ovra::renderer_depth_buffer_enable_writing(true);
        ovra::renderer_shadow_mapping_disable_zpass_states();
        break;
    case ShadowMap:
        // Depth writing stays on here, unlike in the pre-pass, so transparent meshes cast shadows
        // too.
        for (const ShapeInstance& shape : m_State.transparentMeshes)
            RenderShapeInstance(shape);
        // Undoes what RenderMeshPass set up for the map; left on, the bias and depth states would
        // carry over into the next pass.
        ovra::renderer_set_depth_bias(false, 0.0f, 0.0f);
        ovra::renderer_shadow_mapping_disable_zpass_states();
        ovra::render_target_bind(0);
        break;
    case WireframePass:
        for (const ShapeInstance& shape : m_State.transparentMeshes)
            RenderShapeInstance(shape);
        ovra::renderer_wireframe(false);
        break;
    case Flashlight: {
        // RebindStaticProgram has bound this program again if skinned meshes came in between.
        const int program = m_State.programs.Id(Program::FlashlightMeshShader);
        for (const ShapeInstance& shape : m_State.transparentMeshes) {
            float diffuseMap = 0.0f;
            if (m_State.displayFlags.textures)
                diffuseMap = BindDiffuseMap(m_State, shape, true);
            SetPlainMaterial(program, shape, diffuseMap);
            RenderShapeInstance(shape);
        }
        break;
    }
    // Lit leaves its transparent meshes to the Transparent mode, which needs its own blending.
    default:
        break;
    }
}

int OVRARenderer::BindLitProgram(const LightClass& light, const std::array<float, 4>& sceneAmbient)
{
    const int program = m_State.programs.Id(Program::Phong);
    m_State.programs.Bind(program);
    SetLightUniforms(light, program, m_State.displayFlags.shadows);
    SetColourUniform(program, "SceneAmbient", sceneAmbient);
    // Unit 0 is kept for the shadow map and units 1 to 4 for the material maps, in step with the
    // offset in BindMaps.
    ovra::gpu_program_set_uniform_1i(program, "shadowMap0", 0);
    for (int k = 0; k < 4; ++k)
        ovra::gpu_program_set_uniform_1i(program, ("Sampler" + std::to_string(k)).c_str(), k + 1);
    ovra::render_target_bind_depth_texture(light.GetShadowTarget(), 0);
    // The one light camera still points where the last shadow pass aimed it, so it is turned back
    // to this light before the lit pass hands it to the shadow mapping setup.
    if (light.m_CastsShadows)
        SetupShadowCamera(m_LightPerspectiveCamera, light);
    return program;
}

void OVRARenderer::RenderTransparentPass(int camera, LightClass* light, bool first)
{
    // Returns before any state is touched, so callers cannot count on this pass to reset blending.
    if (m_State.transparentMeshes.empty())
        return;
    m_State.renderStates.SetAdditiveBlending(true);
    m_State.renderStates.SetColorBlending(true, 2, 5);
    const int program = BindLitProgram(*light, first ? m_State.sceneAmbient : kOpaqueBlack);
    SetColourUniform(program, "CamWorldPos", CameraPosition(camera));
    // The first light blends with the pair 2, 5 and later ones with 3, 1. The closing calls switch
    // blending off with 2, 5 set again, so the next light starts from the same state.
    if (!first)
        m_State.renderStates.SetColorBlending(true, 3, 1);
    for (const ShapeInstance& shape : m_State.transparentMeshes) {
        const std::array<float, 5> used = BindMaps(m_State, shape, 4);
        SetColourUniform(program, "TextureUsage", { used[0], used[1], used[2], used[3] });
        // The material's ambient goes in for each light, unlike in SetLitMaterial; the black scene
        // ambient given to BindLitProgram marks the later lights.
        SetColourUniform(program, "MatAmbient", shape.m_Ambient);
        SetColourUniform(program, "MatDiffuse", shape.m_Diffuse);
        SetColourUniform(program, "MatSpecular", shape.m_Specular);
        SetColourUniform(program, "MatEmissive", kClear);
        SetColourUniform(program, "MatEmissiveFactor", shape.m_EmissiveFactor);
        ovra::gpu_program_set_uniform_1f(program, "MatShininess", shape.m_Shininess);
        SetColourUniform(program, "uvTiling", shape.m_UvTiling);
        RenderShapeInstance(shape);
    }
    m_State.renderStates.SetAdditiveBlending(false);
    m_State.renderStates.SetColorBlending(false, 2, 5);
}

void OVRARenderer::SetLightUniforms(const LightClass& light, int program, bool shadowsOn)
{
    // Row 2 of the world matrix is the light's direction; the shader receives it negated, pointing
    // back towards the light.
    maths::Real3 direction = light.m_WorldTransform.GetRow(2);
    direction.Normalize();
    const maths::Real3 position = light.m_WorldTransform.GetTranslation();
    const auto f = [](double v) { return static_cast<float>(v); };
    // Type 0 has a direction but no position, so w is 0; other types send their position with w =
    // 1. A type 0 light facing (0, -1, 0) sends (0, 1, 0, 0).
    if (light.m_LightType == 0)
        SetColourUniform(program, "LightPos", { f(-direction.x), f(-direction.y), f(-direction.z), 0.0f });
    else
        SetColourUniform(program, "LightPos", { f(position.x), f(position.y), f(position.z), 1.0f });
    // A light that casts no light still goes through the pass, with black as its colour.
    SetColourUniform(program, "LightColour", light.m_CastsLight ? light.GetIconColour() : kOpaqueBlack);
    // Needs both the light's own flag and the display flag, so turning shadows off in the view
    // overrides the light.
    ovra::gpu_program_set_uniform_1i(program, "Shadowed", light.m_CastsShadows && shadowsOn ? 1 : 0);
    // Type 2 alone has a cone. Its angles are stored in degrees and sent in radians, outer before
    // inner: an outer angle of 90 becomes about 1.571.
    if (light.m_LightType == 2)
        SetColourUniform(program, "LightAttenuation",
            { light.m_DecayStart, light.m_OuterAngle * kPi / 180.0f, light.m_InnerAngle * kPi / 180.0f, 0.0f });
    else
        SetColourUniform(program, "LightAttenuation", { light.m_DecayStart, 180.0f, 180.0f, 0.0f });
    SetColourUniform(program, "LightDir", { f(-direction.x), f(-direction.y), f(-direction.z), 0.0f });
}

void OVRARenderer::SetupShadowCamera(int camera, const LightClass& light)
{
    maths::Real3 direction = light.m_WorldTransform.GetRow(2);
    direction.Normalize();
    maths::Real3 eye = light.m_WorldTransform.GetTranslation();
    maths::Real3 lookAt;
    // A type 0 light has no position to look from, so the eye is set 10 units back from the origin
    // along its direction: (0, -1, 0) puts the eye at (0, 10, 0), looking at (0, -1, 0).
    if (light.m_LightType == 0) {
        eye = direction * -10.0;
        lookAt = direction;
    }
    float eyeValues[3] = { static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z) };
    float lookValues[4]
        = { static_cast<float>(lookAt.x), static_cast<float>(lookAt.y), static_cast<float>(lookAt.z), 1.0f };
    // A failure is printed and nothing more; the caller is not told and goes on with the pass.
    if (!ovra::camera_set_view_params(camera, eyeValues, lookValues))
        common::PrintMessage(3, "Cannot set shadow map camera params.\n");
}

void OVRARenderer::UpdateLights()
{
    m_LightIcons.clear();
    for (LightClass* light : m_Lights) {
        // Comes before the visibility test and the icon, which read what it refreshes.
        // RenderMeshes uses the same light objects, so this step has to run earlier in the frame
        // for the passes to see the nodes' current values.
        light->UpdateFromNode(m_State.IsSelectedNode(light->m_Uuid));
        // The icon points into the light object itself. m_Lights holds pointers, so adding lights
        // leaves existing icons valid, but deleting a light requires the list to be rebuilt before
        // it is drawn.
        if (light->m_Visible)
            m_LightIcons.push_back({ m_SphereInstance, &light->m_WorldTransform, 0, light });
    }
}

} // namespace velk::renderer
