/*
 * Draws one viewport of the window and converts between its pixels and the scene. SetupViewport
 * comes first: it makes or resizes the two render targets, the gradient and overlay quads and the
 * two cameras, whose engine ids the other methods use. The background quad is shared by
 * RenderViewBackground, RenderViewRT and PlayCapturedPictures, so each of them sets its position
 * before drawing it. Picking works on the perspective camera's matrices, read back from the engine
 * at every call, so it follows SetView without a cached copy.
 */
#include "renderer/ViewportClass.h"

#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"

#include <cmath>

namespace velk::renderer {

namespace {

// Vertices 0 and 3 take the lower colour, 1 and 2 the upper one; the blend between them across the
// quad gives the gradient.
void SetQuadColors(int quad, const scene::Color& upper, const scene::Color& lower)
{
    const auto set = [quad](unsigned long long i, const scene::Color& c) {
        ovra::mesh_set_vertex_color(quad, i, static_cast<float>(c.GetR()), static_cast<float>(c.GetG()),
            static_cast<float>(c.GetB()), static_cast<float>(c.GetA()));
    };
    set(0, lower);
    set(3, lower);
    set(1, upper);
    set(2, upper);
}

// Fills the matrix four floats at a time without transposing: f[4] becomes m[1][0] and f[7]
// becomes m[1][3].
maths::Matrix4x4Gen FromFloats(const float* f)
{
    maths::Matrix4x4Gen m;
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = f[i];
    return m;
}

// The two targets differ only in the last argument, the sample count: 0 for the resolve target, 4
// for the multisampled one until SetMultisampling replaces it. An id of 0 means that the creation
// failed.
void CreateTargets(ViewportClass& v, int width, int height)
{
    v.m_ResolveTarget = ovra::render_target_create(width, height, 1, "U8_RGBA", false, true, true, 0);
    v.m_MsaaTarget = ovra::render_target_create(width, height, 1, "U8_RGBA", false, true, true, 4);
}

} // namespace

ViewportClass::~ViewportClass()
{
    ovra::camera_kill(m_PerspectiveCamera);
    ovra::camera_kill(m_OverlayCamera);
    ovra::render_target_kill(m_MsaaTarget);
    ovra::render_target_kill(m_ResolveTarget);
    ovra::mesh_kill(m_BackgroundQuad);
    ovra::mesh_kill(m_OverlayQuad);
}

// Can be called again for every move or resize. The colours and the opacity count only when a quad
// is created; on later calls they are ignored, and SetBackgroundColors and SetCurveViewOpacity
// change them instead.
void ViewportClass::SetupViewport(float x, float y, float width, float height, const maths::Real3& eye,
    const maths::Real3& lookAt, const scene::Color& upper, const scene::Color& lower, double overlayOpacity)
{
    m_X = x;
    m_Y = y;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // An id of -1 means that no target was made yet. The old size must be compared before m_Width
    // and m_Height are overwritten; a change of x or y alone keeps both targets.
    if (m_ResolveTarget == -1 || width != m_Width || height != m_Height) {
        if (m_ResolveTarget != -1) {
            ovra::render_target_kill(m_ResolveTarget);
            ovra::render_target_kill(m_MsaaTarget);
        }
        m_Width = width;
        m_Height = height;
        CreateTargets(*this, w, h);
    }
    if (m_ResolveTarget == 0)
        common::PrintMessage(2, "ERROR: Couldn't create render target %dx%d with ovra.\n", w, h);
    if (m_MsaaTarget == 0)
        common::PrintMessage(2, "ERROR: Couldn't create msaa render target %dx%d with ovra.\n", w, h);

    if (m_BackgroundQuad <= 0) {
        m_BackgroundQuad = ovra::mesh_create_quad(width, height);
        SetQuadColors(m_BackgroundQuad, upper, lower);
    } else {
        ovra::mesh_quad_update_size(m_BackgroundQuad, width, height);
    }
    if (m_OverlayQuad <= 0) {
        m_OverlayQuad = ovra::mesh_create_quad(width, height);
        // The opacity is a percentage: 50 gives an alpha of 0.5.
        const float alpha = static_cast<float>(overlayOpacity * 0.01);
        for (unsigned long long i = 0; i < 4; ++i)
            ovra::mesh_set_vertex_color(m_OverlayQuad, i, 0.25f, 0.25f, 0.3f, alpha);
    } else {
        ovra::mesh_quad_update_size(m_OverlayQuad, width, height);
    }

    float eyeF[3] = { static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z) };
    float lookF[4] = { static_cast<float>(lookAt.x), static_cast<float>(lookAt.y), static_cast<float>(lookAt.z), 0.0f };
    // An existing camera is updated in place, so its id stays the same. One whose creation failed
    // has the id 0 and is tried again at the next call.
    if (m_PerspectiveCamera > 0) {
        ovra::camera_update_perspective_projection(m_PerspectiveCamera, m_FieldOfView, w, h, m_Near, m_Far);
        ovra::camera_set_view_params(m_PerspectiveCamera, eyeF, lookF);
    } else {
        m_PerspectiveCamera = ovra::camera_create_perspective(m_FieldOfView, w, h, m_Near, m_Far, eyeF, lookF);
    }
    ovra::camera_set_viewport(m_PerspectiveCamera, 0, 0, w, h);

    // One unit of this camera is one pixel, with the origin in the middle: a width of 800 spans
    // -400 to 400, so a quad of the viewport's size placed at 0, 0 fills it.
    if (m_OverlayCamera > 0)
        ovra::camera_update_ortho_projection(
            m_OverlayCamera, -width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f, 1.0f, 10.0f);
    else
        m_OverlayCamera
            = ovra::camera_create_ortho(-width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f, 1.0f, 10.0f);
    ovra::camera_set_viewport(m_OverlayCamera, 0, 0, w, h);
    // The eye is 1 away from the quads drawn at z 0, which is exactly the near distance given
    // above; an eye any closer would have them clipped.
    float overlayEye[3] = { 0.0f, 0.0f, 1.0f };
    float overlayLook[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    ovra::camera_set_view_params(m_OverlayCamera, overlayEye, overlayLook);
    if (m_PerspectiveCamera == 0 || m_OverlayCamera == 0)
        common::PrintMessage(2, "ERROR: Couldn't create camera with ovra.\n");
}

// Replaces the multisampled target alone, at the size SetupViewport stored, so that must have run
// before. The old target is killed first because its id is overwritten.
void ViewportClass::SetMultisampling(int samples)
{
    ovra::render_target_kill(m_MsaaTarget);
    const int w = static_cast<int>(m_Width), h = static_cast<int>(m_Height);
    m_MsaaTarget = ovra::render_target_create(w, h, 1, "U8_RGBA", false, true, true, samples);
    if (m_MsaaTarget == 0)
        common::PrintMessage(2, "ERROR: Couldn't create msaa render target %dx%d with ovra MsaaX%d.\n", w, h, samples);
}

// Gives the viewport's index, or -1 for a miss or a disabled viewport. All four edges count as
// inside, so a point on the border shared by two viewports hits both.
int ViewportClass::HitTest(double x, double y) const
{
    if (m_Disabled)
        return -1;
    const bool inside = x >= m_X && x <= m_X + m_Width && y >= m_Y && y <= m_Y + m_Height;
    return inside ? m_Index : -1;
}

maths::Matrix4x4Gen ViewportClass::GetViewMatrix(int camera)
{
    float values[16] = {};
    ovra::camera_get_view_matrix(camera, values);
    return FromFloats(values);
}

maths::Matrix4x4Gen ViewportClass::GetProjectionMatrix(int camera)
{
    float values[16] = {};
    ovra::camera_get_projection_matrix(camera, values);
    return FromFloats(values);
}

// The finite check is needed beside the zero check, as a NaN determinant also compares unequal to
// zero. A matrix left all zero is turned down too.
bool ViewportClass::HasInverse(const maths::Matrix4x4Gen& matrix)
{
    const double determinant = matrix.Determinant();
    return determinant != 0.0 && std::isfinite(determinant);
}

// A camera of 0 or less stands for the perspective one. Pixel y grows downwards while ndc y grows
// upwards, hence the 1 - y. With m_X 100 and a width of 800, ndc x 0.5 gives 0.5 * 800 * 1.5 + 100
// = 700.
maths::Vec2 ViewportClass::ProjectToPixels(const maths::Real3& point, int camera) const
{
    const int id = camera <= 0 ? m_PerspectiveCamera : camera;
    const maths::Real3 ndc = point * GetViewMatrix(id) * GetProjectionMatrix(id);
    return maths::Vec2(0.5 * m_Width * (ndc.x + 1.0) + m_X, 0.5 * m_Height * (1.0 - ndc.y) + m_Y);
}

// Reverses ProjectToPixels, undoing the projection before the view. With `relative` the pixel is
// in the coordinates ProjectToPixels returns and the viewport's origin is taken off: 700 becomes
// 600, then 2 * 600 / 800 - 1 = 0.5. `depth` is used as the ndc z. A default point comes back when
// either matrix has no inverse.
maths::Real3 ViewportClass::UnprojectFromPixels(const maths::Vec2& pixel, double depth, bool relative) const
{
    double px = pixel.x, py = pixel.y;
    if (relative) {
        px -= m_X;
        py -= m_Y;
    }
    const maths::Matrix4x4Gen projection = GetProjectionMatrix(m_PerspectiveCamera);
    const maths::Matrix4x4Gen view = GetViewMatrix(m_PerspectiveCamera);
    if (!HasInverse(projection) || !HasInverse(view)) {
        return maths::Real3();
    }
    const maths::Real3 ndc(2.0 * px / m_Width - 1.0, 1.0 - 2.0 * py / m_Height, depth);
    return ndc * projection.Inverse() * view.Inverse();
}

bool ViewportClass::SetView(const maths::Real3& eye, const maths::Real3& lookAt)
{
    float eyeF[3] = { static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z) };
    float lookF[4] = { static_cast<float>(lookAt.x), static_cast<float>(lookAt.y), static_cast<float>(lookAt.z), 1.0f };
    return ovra::camera_set_view_params(m_PerspectiveCamera, eyeF, lookF);
}

maths::Real3 ViewportClass::GetViewDirection() const
{
    float view[4] = {};
    ovra::camera_get_view(m_PerspectiveCamera, view);
    maths::Real3 direction(view[0], view[1], view[2]);
    direction.Normalize();
    return direction;
}

maths::Real3 ViewportClass::GetCameraPosition() const
{
    float position[4] = {};
    ovra::camera_get_position(m_PerspectiveCamera, position);
    return maths::Real3(position[0], position[1], position[2]);
}

maths::Real3 ViewportClass::GetRightAxis() const
{
    float view[16] = {};
    ovra::camera_get_view_matrix(m_PerspectiveCamera, view);
    maths::Real3 right(view[0], view[1], view[2]);
    right.Normalize();
    return right;
}

// `r` goes in as a radius in scene units and comes out as a squared pixel distance, so it must be
// set again before another call. If the point r to the right lands 30 pixels away and q is 5, r
// becomes 25 + 900 = 925.
maths::Vec2 ViewportClass::PixelRadius(const maths::Real3& point, double& r, double& q) const
{
    const maths::Vec2 centre = ProjectToPixels(point);
    const maths::Vec2 side = ProjectToPixels(point + GetRightAxis() * r);
    const double dx = side.x - centre.x, dy = side.y - centre.y;
    r = q * q + dx * dx + dy * dy;
    return centre;
}

void ViewportClass::SetCurveViewOpacity(double opacity)
{
    // Before SetupViewport has made the quad the value is dropped, not kept for later.
    if (m_OverlayQuad <= 0)
        return;
    const auto alpha = static_cast<float>(opacity * 0.01);
    for (unsigned long long i : { 1ull, 2ull, 3ull, 0ull })
        ovra::mesh_set_vertex_color(m_OverlayQuad, i, 0.25f, 0.25f, 0.3f, alpha);
}

void ViewportClass::SetBackgroundColors(const scene::Color& upper, const scene::Color& lower)
{
    if (m_BackgroundQuad > 0)
        SetQuadColors(m_BackgroundQuad, upper, lower);
}

void ViewportClass::RenderViewBackground()
{
    common::Profiler profiler("ViewportClass::RenderViewBackground");
    // A picture index above 0 draws that captured frame, and nothing at all when the index is past
    // the last one; otherwise the colour gradient is drawn.
    if (m_BackgroundPicture > 0) {
        if (m_BackgroundPicture >= static_cast<int>(m_State.capturedFrames.size()))
            return;
        m_State.programs.Bind(m_State.programs.Id(Program::Color));
        m_State.programs.Bind(m_State.programs.Id(Program::SimpleTexId));
        ovra::gpu_program_set_uniform_1i(m_State.programs.Id(Program::SimpleTexId), "Sampler0", 1);
        ovra::texture_bind(m_State.capturedFrames[static_cast<std::size_t>(m_BackgroundPicture)], 1);
    } else {
        m_State.programs.Bind(m_State.programs.Id(Program::Color));
        // The gradient must leave no depth behind, or it could hide what is drawn after it.
        // Writing is turned on again below, once the quad is drawn.
        ovra::renderer_depth_buffer_enable_writing(false);
    }
    m_State.renderStates.SetAdditiveBlending(false);
    ovra::camera_bind(m_OverlayCamera);
    // RenderViewRT moves this same quad, so it is put back in the middle first.
    ovra::object_set_position(m_BackgroundQuad, 0.0f, 0.0f, 0.0f);
    ovra::object_render(m_BackgroundQuad);
    ovra::renderer_depth_buffer_enable_writing(true);
    ovra::renderer_depth_test(true);
}

// Draws what the resolve target holds, so the view's image must be in it by then. The depth test
// is still off on return; RenderViewBackground and PlayCapturedPictures turn it on again.
void ViewportClass::RenderViewRT(int camera, float dx, float dy)
{
    common::Profiler profiler("ViewportClass::RenderViewRT");
    ovra::renderer_depth_test(false);
    ovra::camera_bind(camera);
    m_State.programs.Bind(m_State.programs.Id(Program::SimpleTexId));
    ovra::gpu_program_set_uniform_1i(m_State.programs.Id(Program::SimpleTexId), "Sampler0", 1);
    ovra::render_target_bind_color_texture(m_ResolveTarget, 1, 0);
    // The half widths cancel out, and the half heights leave half the panel's height: a panel of
    // 40 lifts the quad by 20. A positive dy moves it down.
    ovra::object_set_position(m_BackgroundQuad, -0.5f * m_Width + 0.5f * m_Width + dx + m_X + m_OffsetX,
        0.5f * (m_Height + m_State.panelHeight) - 0.5f * m_Height - dy + m_Y + m_OffsetY, 0.0f);
    ovra::object_render(m_BackgroundQuad);
}

// Advances by at most one picture per call, so a late replay skips none and catches up over the
// following calls.
void ViewportClass::PlayCapturedPictures(double nowMs)
{
    if (m_ReplayStart < 0.0) {
        common::PrintMessage(3, "%s(%d): Should never be called without a proper start time.\n", __FILE__, __LINE__);
        return;
    }
    int i = m_ReplayPicture;
    // A picture of -2 asks for a fresh start, and the clock then begins at this call. The start
    // time must already be zero or more, since the check above comes first.
    if (i == -2) {
        m_ReplayStart = nowMs;
        m_ReplayError = 0.0;
        i = -1;
    }
    // Picture n is due 25 * n ms after the start. At -1 the due time is 0, so picture 0 shows at
    // once; picture 1 is due at 25 and is taken from just after 24 ms, as less than 1 ms is left.
    const double due = (i + 1) * 25.0;
    const double left = due - (nowMs - m_ReplayStart);
    const bool changed = left < 1.0;
    if (changed)
        ++i;
    common::PrintMessage(3,
        changed ? "Picture %02d.\t %0.2f / %0.2f => %0.2f\n" : "Picture %02d.\t %0.2f / %0.2f => %0.2f(0.0)\n", i,
        nowMs - m_ReplayStart, due, left);
    // Early and late changes both add to the error. Picture 0 is left out, as it starts the clock.
    if (i > 0 && changed)
        m_ReplayError += std::fabs(left);
    m_ReplayPicture = i;
    if (i >= 0 && i < static_cast<int>(m_State.capturedFrames.size())) {
        m_State.programs.Bind(m_State.programs.Id(Program::SimpleTexId));
        ovra::gpu_program_set_uniform_1i(m_State.programs.Id(Program::SimpleTexId), "Sampler0", 1);
        ovra::texture_bind(m_State.capturedFrames[static_cast<std::size_t>(i)], 1);
        m_State.renderStates.SetAdditiveBlending(false);
        ovra::camera_bind(m_OverlayCamera);
        ovra::object_set_position(m_BackgroundQuad, 0.0f, 0.0f, 0.0f);
        ovra::object_render(m_BackgroundQuad);
        ovra::renderer_depth_buffer_enable_writing(true);
        ovra::renderer_depth_test(true);
    } else if (i >= 0) {
        // Reached once the index passes the last picture. The start time of -1 makes further calls
        // stop at the first check until a new one is set.
        common::PrintMessage(3, "Error Avg %fms.\n\n", i > 1 ? m_ReplayError / (i - 1) : 0.0);
        m_ReplayPicture = -1;
        m_ReplayStart = -1.0;
    }
}

} // namespace velk::renderer
