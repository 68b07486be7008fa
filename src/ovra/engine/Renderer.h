#pragma once

#include "ovra/engine/Camera.h"
#include "ovra/engine/Math.h"
#include "ovra/engine/RenderTarget.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace ovra::engine {

class GpuProgram;

// What a camera bind hands to the draws that follow.
// The model flag has no effect here: model matrices belong to the objects drawn.
struct CameraBindFlags {
    bool view = true;
    bool model = false;
    bool projection = true;
    bool viewport = true;
    bool scissorBox = false; // sets the scissor box to the viewport; the test is left as it is
};

// The OpenGL renderer over the context that is current when start() runs (the
// host's context). It holds the render states, the bound camera's matrices and
// viewport, the current program, the capabilities read at start, and the render
// targets. Every call but the constructor and destructor needs that context
// current on the calling thread.
class Renderer {
public:
    enum CullFace { CullBack = 0, CullFront = 1, CullBoth = 2 };

    Renderer();
    ~Renderer();

    const char* api_name() const { return "OpenGL"; }
    // False when no GL context is current.
    bool start();
    bool is_started() const { return m_Started; }
    int gl_major() const { return m_GlMajor; }
    int gl_minor() const { return m_GlMinor; }
    bool is_core_profile() const { return m_CoreProfile; }
    // "#version 150" on 3.2 and later, else "#version 120".
    bool use_glsl_150() const { return m_GlMajor > 3 || (m_GlMajor == 3 && m_GlMinor >= 2); }
    const char* gl_string(GLenum name) const;
    // The context's extension names, space-separated, as start() read them: core profiles have no single string.
    // Read from any thread; empty before start().
    const std::string& extensions() const { return m_Extensions; }

    // ---- states ----
    void clear(bool color, bool depth, Vec4 rgba, float depthValue);
    void set_depth_test(bool on);
    void set_depth_write(bool on);
    void set_wireframe(bool on) { m_Wireframe = on; }
    void set_culling(bool on) { m_Culling = on; }
    void set_cull_face(int code) { m_CullFace = code; }
    int cull_face() const { return m_CullFace; }
    bool culling() const { return m_Culling; }
    void set_front_ccw(bool ccw) { m_FrontCcw = ccw; }
    void set_msaa(bool on) { m_Msaa = on; }
    // Issues polygon mode, culling, cull face, front face and multisampling.
    void apply_render_states();
    // Factor codes as documented in ovra.h.
    void set_blending(bool on, int srcFactor, int dstFactor);
    void set_polygon_offset(bool on, float factor, float units);
    void push_all_attribs();
    void pop_all_attribs();
    // Shadow mapping's depth pass: colour writes off, depth test and writes on; the end gives back the colour mask
    // and depth states the first begin found (a second begin keeps them, an end without a begin does nothing).
    void enable_zpass_states();
    void disable_zpass_states();

    // ---- capabilities, read by start() ----
    std::size_t num_capabilities() const { return m_Capabilities.size(); }
    const std::string& capability_name(std::size_t i) const { return m_Capabilities[i].name; }
    bool has_capability(const char* name) const;
    bool capability(const char* name, int values[4]) const;

    // ---- binding ----
    void bind_camera(const Camera& camera, const CameraBindFlags& flags);
    void set_view_matrix(const Mat4& m) { m_View = m; }
    void set_projection_matrix(const Mat4& m) { m_Projection = m; }
    void set_viewport(const Viewport& v);
    const Mat4& view_matrix() const { return m_View; }
    const Mat4& projection_matrix() const { return m_Projection; }
    const Viewport& viewport() const { return m_Viewport; }
    // Camera-space position to shadow-map coordinates, for tvk3d_TextureMatrix.
    void set_texture_matrix(const Mat4& m) { m_TextureMatrix = m; }
    const Mat4& texture_matrix() const { return m_TextureMatrix; }

    // The program used by the draws that follow; null draws nothing. Links it when
    // needed; false when it cannot be linked.
    bool bind_program(GpuProgram* program);
    GpuProgram* current_program() const { return m_Program; }
    GLuint current_gl_program() const;
    // Makes a raw GL program current; the renderer forgets its program object
    // unless the handle is that program's.
    void set_current_gl_program(GLuint handle);
    // Forgets the program object about to be released.
    void forget_program(const GpuProgram* program);

    // ---- drawing ----
    // Makes the current program current in GL and fills its automatic inputs for
    // a draw with this object-to-world matrix; binds the shared vertex array.
    // Null when there is no usable program.
    GpuProgram* prepare_draw(const Mat4& model);
    void finish_draw();

    // ---- textures ----
    void bind_texture_2d(GLuint handle, unsigned unit);
    GLuint bound_texture_2d(unsigned unit) const;

    // ---- render targets ----
    int add_render_target(std::unique_ptr<RenderTarget> target);
    RenderTarget* find_render_target(int id) const;
    bool kill_render_target(int id);
    bool kill_all_render_targets();
    // The framebuffer of the host's window (binding id 0).
    void bind_default_framebuffer();

private:
    struct Capability {
        std::string name;
        int values[4] = { 0, 0, 0, 0 };
    };
    struct SavedState;

    void read_capabilities();
    void read_extensions();

    // What the depth pass replaced, kept by the renderer whose context it belongs to.
    struct ZPassSaved {
        bool active = false;
        GLboolean colorMask[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
        GLboolean depthTest = GL_FALSE, depthMask = GL_TRUE;
    };

    bool m_Started = false;
    int m_GlMajor = 0, m_GlMinor = 0;
    bool m_CoreProfile = false;
    GLuint m_VertexArray = 0;

    bool m_Wireframe = false, m_Culling = false, m_FrontCcw = true, m_Msaa = true;
    int m_CullFace = CullBack;

    std::vector<Capability> m_Capabilities;
    std::string m_Extensions;
    ZPassSaved m_ZPass;
    Mat4 m_View, m_Projection, m_TextureMatrix;
    Viewport m_Viewport;
    GpuProgram* m_Program = nullptr;
    std::vector<SavedState> m_SavedStates;
    std::vector<std::unique_ptr<RenderTarget>> m_Targets;
    int m_NextTargetId = 1;
};

} // namespace ovra::engine
