/*
 * Draws three coloured axis lines, either placed on an object or as a small orientation marker in
 * a corner of the framebuffer. init must run first with a usable GL context: it compiles the
 * shader pair and fills one line mesh that both kinds of drawing share. Each public render call
 * only works out a model, view and projection matrix and hands them to draw, which swaps them into
 * the renderer and puts the earlier state back.
 */
#include "ovra/engine/TripodVisualizer.h"

#include "ovra/engine/Camera.h"
#include "ovra/engine/GpuProgram.h"
#include "ovra/engine/Mesh.h"
#include "ovra/engine/Renderer.h"

#include <cstring>

namespace ovra::engine {

namespace {

const char* const kVertex150 = R"(#version 150
in vec4 tvk3d_Position;
in vec4 tvk3d_Color;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
out vec4 vColor;
void main()
{
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
    vColor = tvk3d_Color;
}
)";

const char* const kPixel150 = R"(#version 150
in vec4 vColor;
out vec4 fragColor;
void main()
{
    fragColor = vColor;
}
)";

const char* const kVertex120 = R"(#version 120
attribute vec4 tvk3d_Position;
attribute vec4 tvk3d_Color;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
varying vec4 vColor;
void main()
{
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
    vColor = tvk3d_Color;
}
)";

const char* const kPixel120 = R"(#version 120
varying vec4 vColor;
void main()
{
    gl_FragColor = vColor;
}
)";

} // namespace

TripodVisualizer::TripodVisualizer() = default;
TripodVisualizer::~TripodVisualizer() = default;

bool TripodVisualizer::init(Renderer& renderer)
{
    // An existing program object is not rebuilt, even when its link failed; repeated calls are
    // cheap and just report the link state.
    if (m_Program)
        return m_Program->is_linked();
    m_Program = std::make_unique<GpuProgram>("TripodVisualizer");
    const bool modern = renderer.use_glsl_150();
    const char* vs = modern ? kVertex150 : kVertex120;
    const char* ps = modern ? kPixel150 : kPixel120;
    const bool ok = m_Program->load_shader(GpuProgram::Vertex, vs, std::strlen(vs))
        && m_Program->load_shader(GpuProgram::Pixel, ps, std::strlen(ps)) && m_Program->link();

    m_Lines = std::make_unique<Mesh>();
    m_Lines->allocate(6, 0);
    m_Lines->set_primitive(Mesh::Primitive::Lines);
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis owns two vertices of four floats, base then tip. For Z (axis 2) the tip is
        // vertex 5, starting at float 20, so its z is float 22.
        float* tip = m_Lines->positions() + (axis * 2 + 1) * 4;
        tip[axis] = 1.0f;
        for (int end = 0; end < 2; ++end) {
            float* color = m_Lines->colors() + (axis * 2 + end) * 4;
            color[0] = axis == 0 ? 1.0f : 0.0f;
            color[1] = axis == 1 ? 1.0f : 0.0f;
            color[2] = axis == 2 ? 1.0f : 0.0f;
        }
    }
    m_Lines->mark_vertices_changed();
    return ok;
}

void TripodVisualizer::draw(Renderer& renderer, const Mat4& model, const Mat4& view, const Mat4& projection)
{
    // Covers a missing init as well as a failed build, so callers may ignore the result of init.
    if (!m_Program || !m_Program->is_linked())
        return;
    const Mat4 savedView = renderer.view_matrix(), savedProjection = renderer.projection_matrix();
    GpuProgram* savedProgram = renderer.current_program();
    // Read before binding, for the case where the current program is a raw GL handle with no
    // GpuProgram behind it.
    const GLuint savedGlProgram = renderer.current_gl_program();
    renderer.set_view_matrix(view);
    renderer.set_projection_matrix(projection);
    renderer.bind_program(m_Program.get());
    m_Lines->render_with(renderer, model);
    renderer.set_view_matrix(savedView);
    renderer.set_projection_matrix(savedProjection);
    if (savedProgram)
        renderer.bind_program(savedProgram);
    else
        renderer.set_current_gl_program(savedGlProgram);
}

void TripodVisualizer::render_object(Renderer& renderer, const Object& object)
{
    // The scaling is the right-hand factor and so acts on the vertices first: the axis length is
    // in the object's own units and grows with the object's scale.
    const Mat4 model = object.world_matrix() * Mat4::scaling({ m_AxisLength, m_AxisLength, m_AxisLength });
    draw(renderer, model, renderer.view_matrix(), renderer.projection_matrix());
}

void TripodVisualizer::render_camera(Renderer& renderer, const Camera& camera, int x, int y, int width, int height)
{
    Mat4 rotation = camera.view_matrix();
    // Elements 12 to 14 hold the translation. Clearing them keeps the tripod in the middle of the
    // rectangle wherever the camera stands.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    const Viewport saved = renderer.viewport();
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    // Without the depth test the scene already drawn cannot hide the tripod.
    glDisable(GL_DEPTH_TEST);
    renderer.set_viewport({ x, y, width, height });
    // Widens the x range to match the rectangle: 200 by 100 pixels gives x from -2 to 2 and y from
    // -1 to 1, so a unit is 50 pixels both ways and a 0.8 axis spans at most 40.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    draw(renderer, Mat4::scaling({ 0.8f, 0.8f, 0.8f }), rotation, Mat4::ortho(-aspect, aspect, -1, 1, -2, 2));
    renderer.set_viewport(saved);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

} // namespace ovra::engine
