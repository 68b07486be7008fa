/*
 * Drives a GL context shared with the host, keeping its own matrices, viewport, current program
 * and render settings beside the real GL state. start comes first: it reads the version, limits,
 * extensions and viewport. After that a camera and a program are bound, and a draw is bracketed by
 * prepare_draw, which uploads the matrices, and finish_draw. push_all_attribs and pop_all_attribs
 * save and restore GL state and the matching members together, as a stack. Render targets are
 * owned here and looked up by id.
 */
#include "ovra/engine/Renderer.h"

#include "ovra/engine/GpuProgram.h"

#include <algorithm>
#include <cstring>

namespace ovra::engine {

namespace {

// The code is an index into the table: 2 gives GL_SRC_ALPHA and 5 gives GL_ONE_MINUS_SRC_ALPHA. A
// code outside 0 to 9 becomes GL_ONE rather than an error.
GLenum blend_factor(int code)
{
    static const GLenum factors[] = { GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_DST_ALPHA, GL_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA,
        GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR };
    return code >= 0 && code < static_cast<int>(sizeof factors / sizeof factors[0]) ? factors[code] : GL_ONE;
}

void enable(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void clear_gl_errors()
{
    // The bound ends the loop even if glGetError keeps reporting errors, as it may without a
    // current context.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) { }
}

struct CapabilityQuery {
    const char* name;
    GLenum pname;
    // How many integers GL writes for this limit; the viewport dimensions are a pair.
    int count;
};

// Integer limits worth knowing about the host's GL; the two uniform-vector limits
// are derived from the component counts where the context cannot be asked.
const CapabilityQuery kCapabilityQueries[] = {
    { "GL_MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE, 1 },
    { "GL_MAX_3D_TEXTURE_SIZE", GL_MAX_3D_TEXTURE_SIZE, 1 },
    { "GL_MAX_CUBE_MAP_TEXTURE_SIZE", GL_MAX_CUBE_MAP_TEXTURE_SIZE, 1 },
    { "GL_MAX_TEXTURE_IMAGE_UNITS", GL_MAX_TEXTURE_IMAGE_UNITS, 1 },
    { "GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS", GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 1 },
    { "GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS", GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 1 },
    { "GL_MAX_VERTEX_ATTRIBS", GL_MAX_VERTEX_ATTRIBS, 1 },
    { "GL_MAX_VERTEX_UNIFORM_COMPONENTS", GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1 },
    { "GL_MAX_FRAGMENT_UNIFORM_COMPONENTS", GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, 1 },
    { "GL_MAX_VERTEX_UNIFORM_VECTORS", GL_MAX_VERTEX_UNIFORM_VECTORS, 1 },
    { "GL_MAX_FRAGMENT_UNIFORM_VECTORS", GL_MAX_FRAGMENT_UNIFORM_VECTORS, 1 },
    { "GL_MAX_DRAW_BUFFERS", GL_MAX_DRAW_BUFFERS, 1 },
    { "GL_MAX_COLOR_ATTACHMENTS", GL_MAX_COLOR_ATTACHMENTS, 1 },
    { "GL_MAX_SAMPLES", GL_MAX_SAMPLES, 1 },
    { "GL_MAX_RENDERBUFFER_SIZE", GL_MAX_RENDERBUFFER_SIZE, 1 },
    { "GL_MAX_VIEWPORT_DIMS", GL_MAX_VIEWPORT_DIMS, 2 },
    { "GL_MAX_ELEMENTS_VERTICES", GL_MAX_ELEMENTS_VERTICES, 1 },
    { "GL_MAX_ELEMENTS_INDICES", GL_MAX_ELEMENTS_INDICES, 1 },
};

} // namespace

// One entry of the push and pop stack. The first fields are read back from GL, the last ones are
// the renderer's own members, which can differ from GL when the host has changed its state.
// Matrices and framebuffer bindings are not part of it.
struct Renderer::SavedState {
    GLboolean depthTest, depthMask, blend, cull, multisample, polygonOffset, scissorTest;
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha;
    // polygonMode has two elements because GL may write a front and a back mode.
    GLint cullFace, frontFace, polygonMode[2], program, activeTexture;
    GLint viewport[4], scissorBox[4];
    GLfloat offsetFactor, offsetUnits;
    GLboolean colorMask[4];
    bool wireframe, culling, frontCcw, msaa;
    int cullFaceCode;
    Viewport rendererViewport;
    GpuProgram* rendererProgram;
};

Renderer::Renderer() = default;

Renderer::~Renderer()
{
    // Destroying a target deletes its GL objects, so the context must still be current here.
    m_Targets.clear();
    if (m_VertexArray)
        glDeleteVertexArrays(1, &m_VertexArray);
}

bool Renderer::start()
{
    // Ten times the major version plus the minor one: 33 is split into 3 and 3 below.
    const int version = epoxy_gl_version();
    if (version == 0)
        return false; // no current context
    m_GlMajor = version / 10;
    m_GlMinor = version % 10;
    m_CoreProfile = false;
    // Profiles exist from GL 3.2 on; an older context counts as not core.
    if (version >= 32) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        m_CoreProfile = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    }
    // A core profile refuses to draw without a bound vertex array, so one is made and shared by
    // the draws. Testing m_VertexArray first lets start run again without making a second.
    if (!m_VertexArray && (version >= 30 || epoxy_has_gl_extension("GL_ARB_vertex_array_object")))
        glGenVertexArrays(1, &m_VertexArray);
    read_capabilities();
    read_extensions();
    GLint viewport[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, viewport);
    m_Viewport = { viewport[0], viewport[1], viewport[2], viewport[3] };
    // Set last; until then gl_string returns null, which is why read_extensions calls glGetString
    // itself.
    m_Started = true;
    return true;
}

const char* Renderer::gl_string(GLenum name) const
{
    if (!m_Started)
        return nullptr;
    return reinterpret_cast<const char*>(glGetString(name));
}

void Renderer::read_extensions()
{
    // Built here, where the caller holds the library alone: the callers that read it hold it shared.
    m_Extensions.clear();
    // A core profile answers this with null and raises an error. The error is cleared below and
    // the names are then fetched one by one.
    if (const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)))
        m_Extensions = all;
    clear_gl_errors();
    if (!m_Extensions.empty())
        return;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (!name)
            continue;
        // The separator gives the list the same form as the single string of older contexts.
        if (!m_Extensions.empty())
            m_Extensions += ' ';
        m_Extensions += name;
    }
}

void Renderer::read_capabilities()
{
    m_Capabilities.clear();
    // An error left over from earlier calls would otherwise be blamed on the first query.
    clear_gl_errors();
    GLint vertexComponents = 0, fragmentComponents = 0;
    for (const CapabilityQuery& q : kCapabilityQueries) {
        Capability c;
        c.name = q.name;
        GLint values[4] = { 0, 0, 0, 0 };
        glGetIntegerv(q.pname, values);
        // A limit the context does not know is left out of the list, so has_capability answers
        // false for it. The two vector limits are computed instead, which works because their
        // component rows come earlier in the table: 4096 components give 1024 vectors.
        if (glGetError() != GL_NO_ERROR) {
            if (q.pname == GL_MAX_VERTEX_UNIFORM_VECTORS)
                values[0] = vertexComponents / 4;
            else if (q.pname == GL_MAX_FRAGMENT_UNIFORM_VECTORS)
                values[0] = fragmentComponents / 4;
            else
                continue;
        }
        if (q.pname == GL_MAX_VERTEX_UNIFORM_COMPONENTS)
            vertexComponents = values[0];
        if (q.pname == GL_MAX_FRAGMENT_UNIFORM_COMPONENTS)
            fragmentComponents = values[0];
        std::copy(values, values + q.count, c.values);
        m_Capabilities.push_back(c);
    }
}

bool Renderer::has_capability(const char* name) const
{
    if (!name)
        return false;
    return std::any_of(
        m_Capabilities.begin(), m_Capabilities.end(), [name](const Capability& c) { return c.name == name; });
}

bool Renderer::capability(const char* name, int values[4]) const
{
    if (!name)
        return false;
    for (const Capability& c : m_Capabilities)
        if (c.name == name) {
            // Four values are written whatever the size of the limit, so the caller's array must
            // hold four. It is left untouched when the result is false.
            std::copy(c.values, c.values + 4, values);
            return true;
        }
    return false;
}

void Renderer::clear(bool color, bool depth, Vec4 rgba, float depthValue)
{
    GLbitfield mask = 0;
    if (color) {
        glClearColor(rgba.x, rgba.y, rgba.z, rgba.w);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glClearDepth(depthValue);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // glClear obeys the write masks: while depth writes are off, the depth buffer keeps its
    // content even with its bit set.
    if (mask)
        glClear(mask);
}

void Renderer::set_depth_test(bool on)
{
    enable(GL_DEPTH_TEST, on);
    // Surfaces drawn again over a depth pass must meet their own depth; the host's drawing may have left
    // another comparison in the shared context.
    if (on)
        glDepthFunc(GL_LEQUAL);
}

void Renderer::set_depth_write(bool on)
{
    // GL writes depth only while the depth test is enabled, so this has no effect on its own when
    // the test is off.
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void Renderer::enable_zpass_states()
{
    // The state is saved on the first call only. A repeated call would otherwise record the pass's
    // own masks, and colour writes would stay off after disable_zpass_states.
    if (!m_ZPass.active) {
        glGetBooleanv(GL_COLOR_WRITEMASK, m_ZPass.colorMask);
        m_ZPass.depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &m_ZPass.depthMask);
        m_ZPass.active = true;
    }
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    set_depth_test(true);
    set_depth_write(true);
}

void Renderer::disable_zpass_states()
{
    // Without a matching enable there is nothing saved to restore. Calls do not nest: one disable
    // ends the pass however often it was enabled.
    if (!m_ZPass.active)
        return;
    glColorMask(m_ZPass.colorMask[0], m_ZPass.colorMask[1], m_ZPass.colorMask[2], m_ZPass.colorMask[3]);
    set_depth_test(m_ZPass.depthTest == GL_TRUE);
    set_depth_write(m_ZPass.depthMask == GL_TRUE);
    m_ZPass.active = false;
}

// Hands the stored settings to GL. Changing the members alone has no effect on drawing until this
// runs.
void Renderer::apply_render_states()
{
    glPolygonMode(GL_FRONT_AND_BACK, m_Wireframe ? GL_LINE : GL_FILL);
    enable(GL_CULL_FACE, m_Culling);
    // Any code other than CullFront and CullBoth culls back faces. With both sides culled no
    // polygon is drawn, though lines and points still are.
    glCullFace(m_CullFace == CullFront ? GL_FRONT : m_CullFace == CullBoth ? GL_FRONT_AND_BACK : GL_BACK);
    glFrontFace(m_FrontCcw ? GL_CCW : GL_CW);
    enable(GL_MULTISAMPLE, m_Msaa);
    glDepthFunc(GL_LEQUAL);
}

void Renderer::set_blending(bool on, int srcFactor, int dstFactor)
{
    enable(GL_BLEND, on);
    // The same factors serve colour and alpha. They are left as they were when blending is turned
    // off.
    if (on)
        glBlendFunc(blend_factor(srcFactor), blend_factor(dstFactor));
}

void Renderer::set_polygon_offset(bool on, float factor, float units)
{
    enable(GL_POLYGON_OFFSET_FILL, on);
    if (on)
        glPolygonOffset(factor, units);
}

// Reads the values from GL rather than from the members, since the host may have changed them. The
// queries change nothing, so the current state stays in force after the push.
void Renderer::push_all_attribs()
{
    SavedState s {};
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.blend = glIsEnabled(GL_BLEND);
    s.cull = glIsEnabled(GL_CULL_FACE);
    s.multisample = glIsEnabled(GL_MULTISAMPLE);
    s.polygonOffset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_CULL_FACE_MODE, &s.cullFace);
    glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.offsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.offsetUnits);
    s.wireframe = m_Wireframe;
    s.culling = m_Culling;
    s.frontCcw = m_FrontCcw;
    s.msaa = m_Msaa;
    s.cullFaceCode = m_CullFace;
    s.rendererViewport = m_Viewport;
    s.rendererProgram = m_Program;
    m_SavedStates.push_back(s);
}

void Renderer::pop_all_attribs()
{
    // A pop without a push is ignored.
    if (m_SavedStates.empty())
        return;
    // Copied, because pop_back destroys the element a reference would point to.
    const SavedState s = m_SavedStates.back();
    m_SavedStates.pop_back();
    enable(GL_DEPTH_TEST, s.depthTest);
    enable(GL_BLEND, s.blend);
    enable(GL_CULL_FACE, s.cull);
    enable(GL_MULTISAMPLE, s.multisample);
    enable(GL_POLYGON_OFFSET_FILL, s.polygonOffset);
    enable(GL_SCISSOR_TEST, s.scissorTest);
    glDepthMask(s.depthMask);
    glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    // Colour and alpha factors were read separately, as the host may use different ones; a plain
    // glBlendFunc would merge them.
    glBlendFuncSeparate(static_cast<GLenum>(s.blendSrcRgb), static_cast<GLenum>(s.blendDstRgb),
        static_cast<GLenum>(s.blendSrcAlpha), static_cast<GLenum>(s.blendDstAlpha));
    glCullFace(static_cast<GLenum>(s.cullFace));
    glFrontFace(static_cast<GLenum>(s.frontFace));
    // A core profile accepts only GL_FRONT_AND_BACK, so the front mode is applied to both sides.
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(s.polygonMode[0]));
    glUseProgram(static_cast<GLuint>(s.program));
    glActiveTexture(static_cast<GLenum>(s.activeTexture));
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glScissor(s.scissorBox[0], s.scissorBox[1], s.scissorBox[2], s.scissorBox[3]);
    glPolygonOffset(s.offsetFactor, s.offsetUnits);
    // The members go back with the GL state; otherwise the next apply_render_states would bring
    // back the settings made since the push.
    m_Wireframe = s.wireframe;
    m_Culling = s.culling;
    m_FrontCcw = s.frontCcw;
    m_Msaa = s.msaa;
    m_CullFace = s.cullFaceCode;
    m_Viewport = s.rendererViewport;
    m_Program = s.rendererProgram;
}

// Copies just the parts chosen by the flags; the others keep the values of the camera bound
// before. The matrices reach GL later, in prepare_draw.
void Renderer::bind_camera(const Camera& camera, const CameraBindFlags& flags)
{
    if (flags.view)
        m_View = camera.view_matrix();
    if (flags.projection)
        m_Projection = camera.projection_matrix();
    if (flags.viewport)
        set_viewport(camera.viewport());
    if (flags.scissorBox) {
        const Viewport& v = camera.viewport();
        // Sets the box only; it limits drawing while the scissor test is enabled.
        glScissor(v.x, v.y, v.width, v.height);
    }
}

void Renderer::set_viewport(const Viewport& v)
{
    // Kept as well as sent to GL, because prepare_draw passes it to programs and WideLine::draw
    // converts pixels with it.
    m_Viewport = v;
    glViewport(v.x, v.y, v.width, v.height);
}

bool Renderer::bind_program(GpuProgram* program)
{
    // An unlinked program is remembered too, though GL gets 0 for now: prepare_draw checks again,
    // so linking it later is enough to draw with it.
    m_Program = program;
    glUseProgram(program && program->is_linked() ? program->handle() : 0);
    return true;
}

GLuint Renderer::current_gl_program() const
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<GLuint>(program);
}

void Renderer::set_current_gl_program(GLuint handle)
{
    glUseProgram(handle);
    // With a foreign handle, or 0, the remembered program is dropped; otherwise prepare_draw would
    // switch back to it.
    if (m_Program && (m_Program->handle() != handle || handle == 0))
        m_Program = nullptr;
}

void Renderer::forget_program(const GpuProgram* program)
{
    // The pointer is compared but not followed, and the GL binding is left alone.
    if (m_Program == program)
        m_Program = nullptr;
}

GpuProgram* Renderer::prepare_draw(const Mat4& model)
{
    GpuProgram* p = m_Program;
    // Null tells the caller that no uniforms were set and no vertex array was bound.
    if (!p || !p->is_linked())
        return nullptr;
    // Bound again for this draw, as the host may have made another program current since
    // bind_program.
    glUseProgram(p->handle());
    const AutoInputs& in = p->auto_inputs();
    // Products apply from right to left: object to world by model, then world to camera by the
    // view.
    const Mat4 modelView = m_View * model;
    auto set = [](GLint location, const Mat4& m) {
        // A location of -1 means the program does not use that input. GL_FALSE passes the matrix
        // as stored, in column order.
        if (location >= 0)
            glUniformMatrix4fv(location, 1, GL_FALSE, m.m);
    };
    set(in.modelMatrix, model);
    set(in.viewMatrix, m_View);
    set(in.projectionMatrix, m_Projection);
    set(in.modelViewMatrix, modelView);
    // The location is tested here as well so that the product is not computed for nothing.
    if (in.viewProjectionMatrix >= 0)
        set(in.viewProjectionMatrix, m_Projection * m_View);
    if (in.modelViewProjectionMatrix >= 0)
        set(in.modelViewProjectionMatrix, m_Projection * modelView);
    set(in.textureMatrix, m_TextureMatrix);
    if (in.viewport >= 0)
        glUniform4f(in.viewport, static_cast<float>(m_Viewport.x), static_cast<float>(m_Viewport.y),
            static_cast<float>(m_Viewport.width), static_cast<float>(m_Viewport.height));
    // Must be bound before the caller sets up its vertex attributes, since a vertex array records
    // them; finish_draw unbinds it.
    if (m_VertexArray)
        glBindVertexArray(m_VertexArray);
    return p;
}

void Renderer::finish_draw()
{
    // The host's own drawing must not inherit our vertex array.
    if (m_VertexArray)
        glBindVertexArray(0);
}

void Renderer::bind_texture_2d(GLuint handle, unsigned unit)
{
    // The chosen unit stays active after the call, unlike in bound_texture_2d.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, handle);
}

GLuint Renderer::bound_texture_2d(unsigned unit) const
{
    // GL reports the binding of the active unit only, so the unit is switched for the query and
    // then put back.
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
}

int Renderer::add_render_target(std::unique_ptr<RenderTarget> target)
{
    if (!target)
        return 0;
    // Ids count upwards and are not given out again after a kill, so an old id cannot reach a
    // newer target. 0 is left to mean that no target was given.
    target->m_Id = m_NextTargetId++;
    m_Targets.push_back(std::move(target));
    return m_Targets.back()->m_Id;
}

RenderTarget* Renderer::find_render_target(int id) const
{
    for (const auto& target : m_Targets)
        if (target->id() == id)
            return target.get();
    // Null for an unknown or killed id. The renderer keeps ownership of a target it returns, so
    // the pointer is valid only until that target is killed.
    return nullptr;
}

bool Renderer::kill_render_target(int id)
{
    auto it = std::find_if(m_Targets.begin(), m_Targets.end(), [id](const auto& t) { return t->id() == id; });
    if (it == m_Targets.end())
        return false;
    // Erasing the owning pointer runs the target's destructor, which deletes its framebuffer and
    // textures; this needs the current context.
    m_Targets.erase(it);
    return true;
}

bool Renderer::kill_all_render_targets()
{
    // The id counter is not reset, so later targets still get fresh ids. The result is true even
    // when there were none.
    m_Targets.clear();
    return true;
}

void Renderer::bind_default_framebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace ovra::engine
