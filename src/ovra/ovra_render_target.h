#pragma once

// Render targets and shadow passes. Targets are named by the renderer's own ids
// (positive; 0 is the default framebuffer). Colour formats: "U8_RGB", "U8_RGBA",
// "U8_R", "U8_RG", "F32_RGB", "F32_RGBA", "F32_R"; anything else is U8_RGBA.

#include "ovra/ovra_export.h"

namespace ovra {

// flag1: mip-map storage for single-sample colour textures; flag2: a depth
// attachment; flag3: linear filtering when sampled. samples 0: plain textures;
// more: multisampled. 0 when the target cannot be made (size 0 or beyond the GL
// limit, more samples or attachments than GL allows, an incomplete framebuffer).
OVRA_API int render_target_create(unsigned long long width, unsigned long long height,
    unsigned long long num_color_targets, const char* format, bool flag1, bool flag2, bool flag3, int samples);
// A depth-only target whose depth texture compares, for shadow maps.
OVRA_API int render_target_create_depth(unsigned long long width, unsigned long long height);
// Binds the framebuffer for drawing; the viewport is the bound camera's.
OVRA_API bool render_target_bind(int id);
OVRA_API bool render_target_bind_color_texture(int id, unsigned long long unit, int index);
OVRA_API bool render_target_bind_depth_texture(int id, unsigned long long unit);
// Copies src into dst: flag1 the colour (attachment a of src into attachment b
// of dst), flag2 the depth. A multisampled source is resolved; it must have the
// destination's size. False when either target is unknown or GL refuses.
OVRA_API bool render_target_resolve_msaa(
    int src, int dst, unsigned long long a, unsigned long long b, bool flag1, bool flag2);
OVRA_API bool render_target_kill(int id);
OVRA_API bool render_target_killall();

// Depth pass of a shadow map: colour writes off, depth test and writes on; the
// disable call restores the three as they were before the enable.
OVRA_API void renderer_shadow_mapping_enable_zpass_states();
OVRA_API void renderer_shadow_mapping_disable_zpass_states();
// Binds the target's depth texture on the unit and sets tvk3d_TextureMatrix to
// map positions in the space of the camera bound now to the light's shadow-map
// coordinates. Call after binding the viewing camera.
OVRA_API void renderer_shadow_mapping_prepare_light_pass(
    int render_target, unsigned int unit, int light_camera, int gpu_program);
OVRA_API void renderer_shadow_mapping_finish_light_pass(int render_target, unsigned int unit);
OVRA_API void renderer_set_depth_bias(bool on, float factor, float units);

} // namespace ovra
