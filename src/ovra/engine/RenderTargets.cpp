/*
 * Creates textures and framebuffers for off-screen drawing, copies between them and sets up shadow
 * lookups. Both create functions follow one path: check the arguments, remember the bindings,
 * empty the GL error queue, build the object, then accept it only if the framebuffer is complete
 * and no error was raised. A target deletes its GL names in its destructor, so a half-built one is
 * cleaned up by going out of scope. For shadows, prepare_light_pass must run after the viewing
 * camera is bound, and finish_light_pass must follow with the same target and unit.
 */
#include "ovra/engine/RenderTargets.h"

#include "ovra/engine/Camera.h"
#include "ovra/engine/Renderer.h"

namespace ovra::engine {

namespace {

struct ColorFormat {
    int code;
    GLint internal;
    GLenum format;
    GLenum type;
};

// Rows are found by their code, not by position, so their order is free; a code without a row
// makes color_format return null and the creation fail.
const ColorFormat kColorFormats[] = {
    { 1, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE },
    { 3, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE },
    { 11, GL_R8, GL_RED, GL_UNSIGNED_BYTE },
    { 12, GL_RG8, GL_RG, GL_UNSIGNED_BYTE },
    { 5, GL_RGB32F, GL_RGB, GL_FLOAT },
    { 6, GL_RGBA32F, GL_RGBA, GL_FLOAT },
    { 7, GL_R32F, GL_RED, GL_FLOAT },
};

const ColorFormat* color_format(int code)
{
    for (const ColorFormat& f : kColorFormats)
        if (f.code == code)
            return &f;
    return nullptr;
}

GLint get_int(GLenum name)
{
    // Stays 0 when GL rejects the query.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void clear_errors()
{
    // Bounded, because glGetError may report errors without end when no context is current.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) { }
}

// Restores the framebuffer and texture bindings a creation changes.
struct BindingGuard {
    // Read when the guard is constructed, so the guard must exist before the first bind. The
    // texture bindings are those of the active unit.
    GLint framebuffer = get_int(GL_FRAMEBUFFER_BINDING);
    GLint texture2d = get_int(GL_TEXTURE_BINDING_2D);
    GLint texture2dms = get_int(GL_TEXTURE_BINDING_2D_MULTISAMPLE);
    ~BindingGuard()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2d));
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(texture2dms));
    }
};

bool usable_size(int width, int height)
{
    const GLint limit = get_int(GL_MAX_RENDERBUFFER_SIZE);
    // A limit of 0 means the query gave nothing; then any positive size passes.
    return width > 0 && height > 0 && (limit <= 0 || (width <= limit && height <= limit));
}

void allocate(GLenum target, int samples, GLint internal, GLenum format, GLenum type, int width, int height,
    bool linear, bool mipmaps)
{
    if (target == GL_TEXTURE_2D_MULTISAMPLE) {
        glTexImage2DMultisample(target, samples, static_cast<GLenum>(internal), width, height, GL_TRUE);
        // Multisample textures have one level and no filter or wrap state, so linear and mipmaps
        // have no effect on them.
        return;
    }
    glTexImage2D(target, 0, internal, width, height, 0, format, type, nullptr);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    // A mip-mapping filter needs all levels to exist, hence glGenerateMipmap below. Drawing into
    // the target changes level 0 only; the smaller levels keep their content until they are
    // generated again.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
        mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : filter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps)
        glGenerateMipmap(target);
}

} // namespace

ColorRenderTarget::~ColorRenderTarget()
{
    if (!m_Color.empty())
        glDeleteTextures(static_cast<GLsizei>(m_Color.size()), m_Color.data());
    if (m_Depth)
        glDeleteTextures(1, &m_Depth);
    if (m_Framebuffer)
        glDeleteFramebuffers(1, &m_Framebuffer);
}

std::unique_ptr<ColorRenderTarget> ColorRenderTarget::create(const ColorTargetSettings& s)
{
    const ColorFormat* format = color_format(s.format);
    if (!format || !usable_size(s.width, s.height) || s.numColorTargets < 1
        || s.numColorTargets > get_int(GL_MAX_COLOR_ATTACHMENTS) || s.numColorTargets > get_int(GL_MAX_DRAW_BUFFERS)
        || s.samples < 0 || s.samples > get_int(GL_MAX_SAMPLES))
        return nullptr;
    // Declared before target so that it is destroyed after it: on failure, deleting the bound
    // framebuffer resets the binding to 0, and the guard then puts the former one back.
    BindingGuard guard;
    clear_errors();
    auto target = std::unique_ptr<ColorRenderTarget>(new ColorRenderTarget);
    target->m_Settings = s;
    // Derived from the sample count, so the settings must be stored first.
    const GLenum textureTarget = target->texture_target();
    glGenFramebuffers(1, &target->m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_Framebuffer);
    target->m_Color.assign(static_cast<std::size_t>(s.numColorTargets), 0);
    glGenTextures(s.numColorTargets, target->m_Color.data());
    std::vector<GLenum> drawBuffers;
    for (int i = 0; i < s.numColorTargets; ++i) {
        glBindTexture(textureTarget, target->m_Color[static_cast<std::size_t>(i)]);
        allocate(textureTarget, s.samples, format->internal, format->format, format->type, s.width, s.height, s.linear,
            s.mipmaps);
        const GLenum attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
        glFramebufferTexture2D(
            GL_FRAMEBUFFER, attachment, textureTarget, target->m_Color[static_cast<std::size_t>(i)], 0);
        drawBuffers.push_back(attachment);
    }
    // A new framebuffer draws into attachment 0 alone until told otherwise. The list belongs to
    // the framebuffer, so it stays in force across later binds.
    glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    if (s.depth) {
        glGenTextures(1, &target->m_Depth);
        glBindTexture(textureTarget, target->m_Depth);
        // Uses the sample count of the colour textures, since attachments with differing counts
        // make the framebuffer incomplete.
        allocate(textureTarget, s.samples, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, s.width, s.height,
            false, false);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, textureTarget, target->m_Depth, 0);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete || glGetError() != GL_NO_ERROR)
        return nullptr;
    return target;
}

DepthRenderTarget::~DepthRenderTarget()
{
    if (m_Depth)
        glDeleteTextures(1, &m_Depth);
    if (m_Framebuffer)
        glDeleteFramebuffers(1, &m_Framebuffer);
}

std::unique_ptr<DepthRenderTarget> DepthRenderTarget::create(int width, int height)
{
    if (!usable_size(width, height))
        return nullptr;
    BindingGuard guard;
    clear_errors();
    auto target = std::unique_ptr<DepthRenderTarget>(new DepthRenderTarget);
    target->m_Width = width;
    target->m_Height = height;
    glGenTextures(1, &target->m_Depth);
    glBindTexture(GL_TEXTURE_2D, target->m_Depth);
    glTexImage2D(
        GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A shadow sampler now gets the result of the comparison instead of the depth: 1 where the
    // reference is less than or equal to the stored value, else 0, with possible blends between
    // them from linear filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &target->m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target->m_Depth, 0);
    // With no colour attachment, colour drawing and reading are switched off; older GL versions
    // would otherwise call the framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete || glGetError() != GL_NO_ERROR)
        return nullptr;
    return target;
}

GLuint depth_texture_of(const RenderTarget& target, GLenum& textureTarget)
{
    // Set even when 0 is returned, so a caller can use it in glBindTexture in either case.
    textureTarget = GL_TEXTURE_2D;
    if (const auto* depth = dynamic_cast<const DepthRenderTarget*>(&target))
        return depth->depth();
    if (const auto* color = dynamic_cast<const ColorRenderTarget*>(&target)) {
        textureTarget = color->texture_target();
        return color->depth();
    }
    return 0;
}

bool blit(
    const RenderTarget& src, const RenderTarget& dst, bool color, bool depth, unsigned srcIndex, unsigned dstIndex)
{
    GLbitfield mask = 0;
    if (color)
        mask |= GL_COLOR_BUFFER_BIT;
    if (depth)
        mask |= GL_DEPTH_BUFFER_BIT;
    // Asking for nothing counts as success and touches no GL state.
    if (!mask)
        return true;
    const auto* srcColor = dynamic_cast<const ColorRenderTarget*>(&src);
    const auto* dstColor = dynamic_cast<const ColorRenderTarget*>(&dst);
    // Colour needs a ColorRenderTarget at both ends, while depth alone may be copied between
    // different kinds of target.
    if (color && (!srcColor || !dstColor || srcIndex >= srcColor->num_color() || dstIndex >= dstColor->num_color()))
        return false;
    const GLint readBinding = get_int(GL_READ_FRAMEBUFFER_BINDING), drawBinding = get_int(GL_DRAW_FRAMEBUFFER_BINDING);
    clear_errors();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst.framebuffer());
    if (color) {
        glReadBuffer(GL_COLOR_ATTACHMENT0 + srcIndex);
        glDrawBuffer(GL_COLOR_ATTACHMENT0 + dstIndex);
    }
    const bool sameSize = src.width() == dst.width() && src.height() == dst.height();
    // GL accepts only GL_NEAREST when depth is in the mask, so a scaled colour copy made together
    // with depth is not smoothed.
    glBlitFramebuffer(0, 0, src.width(), src.height(), 0, 0, dst.width(), dst.height(), mask,
        sameSize || depth ? GL_NEAREST : GL_LINEAR);
    const bool ok = glGetError() == GL_NO_ERROR;
    if (color) {
        // The destination draws into all its attachments again.
        std::vector<GLenum> buffers;
        for (std::size_t i = 0; i < dstColor->num_color(); ++i)
            buffers.push_back(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i));
        glDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        // Read and draw buffers are state of the framebuffers themselves, so they are reset while
        // both are still bound.
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    return ok;
}

void prepare_light_pass(Renderer& renderer, const RenderTarget& target, unsigned unit, const Camera& light)
{
    GLenum textureTarget = GL_TEXTURE_2D;
    const GLuint depth = depth_texture_of(target, textureTarget);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(textureTarget, depth);
    // Clip space of the light to texture space [0, 1].
    Mat4 bias = Mat4::scaling({ 0.5f, 0.5f, 0.5f });
    // Elements 12 to 14 are the translation of a column-major matrix. With the scaling this maps
    // -1 to -0.5 + 0.5 = 0 and 1 to 0.5 + 0.5 = 1.
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    Mat4 cameraToWorld;
    inverse(renderer.view_matrix(), cameraToWorld);
    // Read from right to left: camera space to world, world to the light's view, then its clip
    // space, then texture space. The result holds only for the view matrix current at this call.
    renderer.set_texture_matrix(bias * light.projection_matrix() * light.view_matrix() * cameraToWorld);
}

void finish_light_pass(Renderer& renderer, const RenderTarget& target, unsigned unit)
{
    GLenum textureTarget = GL_TEXTURE_2D;
    // Called for the texture target alone; the handle is not needed to unbind.
    depth_texture_of(target, textureTarget);
    glActiveTexture(GL_TEXTURE0 + unit);
    // Keeps the depth texture from still being bound for sampling when the target is next drawn
    // into.
    glBindTexture(textureTarget, 0);
    renderer.set_texture_matrix(Mat4 {});
}

} // namespace ovra::engine
