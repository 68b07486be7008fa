#pragma once

#include "ovra/engine/Math.h"
#include "ovra/engine/RenderTarget.h"

#include <epoxy/gl.h>

#include <memory>
#include <vector>

namespace ovra::engine {

class Camera;
class Renderer;

struct ColorTargetSettings {
    int width = 0, height = 0;
    int numColorTargets = 1;
    int format = 3; // pixel format code of the colour attachments
    bool mipmaps = false; // colour textures of a single-sample target get mip-map storage
    bool depth = true; // a depth attachment beside the colour
    bool linear = true; // linear filtering when sampled, else nearest
    int samples = 0; // 0: plain textures; more: multisampled textures
};

// An off-screen framebuffer with colour attachments (and optionally depth), each
// a texture that can be bound for sampling; multisampled targets use multisample
// textures.
class ColorRenderTarget : public RenderTarget {
public:
    ~ColorRenderTarget() override;
    // Null when the size, format or sample count is not usable or the framebuffer
    // is incomplete; the GL bindings are left as they were.
    static std::unique_ptr<ColorRenderTarget> create(const ColorTargetSettings& settings);

    GLuint framebuffer() const override { return m_Framebuffer; }
    int width() const override { return m_Settings.width; }
    int height() const override { return m_Settings.height; }
    const ColorTargetSettings& settings() const { return m_Settings; }
    GLenum texture_target() const { return m_Settings.samples > 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D; }
    std::size_t num_color() const { return m_Color.size(); }
    GLuint color(std::size_t i) const { return i < m_Color.size() ? m_Color[i] : 0; }
    GLuint depth() const { return m_Depth; }

private:
    ColorTargetSettings m_Settings;
    GLuint m_Framebuffer = 0;
    std::vector<GLuint> m_Color;
    GLuint m_Depth = 0;
};

// A depth-only framebuffer whose depth texture compares (for shadow lookups).
class DepthRenderTarget : public RenderTarget {
public:
    ~DepthRenderTarget() override;
    static std::unique_ptr<DepthRenderTarget> create(int width, int height);

    GLuint framebuffer() const override { return m_Framebuffer; }
    int width() const override { return m_Width; }
    int height() const override { return m_Height; }
    GLuint depth() const { return m_Depth; }

private:
    int m_Width = 0, m_Height = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_Depth = 0;
};

// The depth texture of a target (texture target in textureTarget), 0 when it has none.
GLuint depth_texture_of(const RenderTarget& target, GLenum& textureTarget);

// Copies attachment srcIndex of one framebuffer to attachment dstIndex of another
// (colour and/or depth), scaling when the sizes differ. False when GL refuses
// (sizes of a multisampled source that differ, a missing attachment).
bool blit(
    const RenderTarget& src, const RenderTarget& dst, bool color, bool depth, unsigned srcIndex, unsigned dstIndex);

// Shadow mapping (the depth pass states are the renderer's own): the light pass
// hands the shadow map and the light's matrices to the draws that follow
// (tvk3d_TextureMatrix maps camera space to shadow-map coordinates).
void prepare_light_pass(Renderer& renderer, const RenderTarget& target, unsigned unit, const Camera& light);
void finish_light_pass(Renderer& renderer, const RenderTarget& target, unsigned unit);

} // namespace ovra::engine
