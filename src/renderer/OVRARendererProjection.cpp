/*
 * Projects world points to pixels and decides from that whether a window point touches a sphere.
 * IsSphereUnderPoint finds the viewport, ProjectSphere measures the sphere there, and the two
 * squared distances are compared. With a perspective camera and a viewport the viewport projects;
 * otherwise the whole window is used, with the matrices passed in or the orthographic camera.
 */
#include "renderer/OVRARenderer.h"

#include "renderer/JointClass.h"
#include "renderer/RendererState.h"
#include "renderer/SceneValues.h"
#include "renderer/ShapeDrawing.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"

#include <cmath>

namespace velk::renderer {

namespace {

// Maps -1..1 to the window size. In a window of 800 by 600, ndc (0.5, 0.5) gives x = 1.5 * 0.5 *
// 800 = 600, and y = 450 counted upwards or 150 with `yDown`.
maths::Vec2 WindowPixel(const RendererState& state, const maths::Real3& ndc, bool truncate, bool yDown)
{
    const double x = (ndc.x + 1.0) * 0.5 * state.windowWidth;
    const double y = (yDown ? 1.0 - ndc.y : ndc.y + 1.0) * 0.5 * state.windowHeight;
    return truncate ? maths::Vec2(std::trunc(x), std::trunc(y)) : maths::Vec2(x, y);
}

double SquaredDistance(const maths::Vec2& a, const maths::Vec2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

maths::Matrix4x4 ScaleMatrix(double s)
{
    maths::Matrix4x4 m;
    m[0][0] = s;
    m[1][1] = s;
    m[2][2] = s;
    return m;
}

maths::Matrix4x4 ShapeInstance::GetScaleMatrix(double s) const
{
    return ScaleMatrix(s * m_Scale);
}

// The highest HitTest index wins where viewports overlap, and the earlier one on a tie. Starting
// at -1 means a negative index is never taken; the result is null when no viewport is hit, so
// callers must check it.
ViewportClass* OVRARenderer::GetViewportAt(double x, double y) const
{
    ViewportClass* found = nullptr;
    int best = -1;
    for (ViewportClass* viewport : m_Viewports) {
        const int index = viewport->HitTest(x, y);
        if (index > best) {
            best = index;
            found = viewport;
        }
    }
    return found;
}

// Points are row vectors, so the view matrix stands left of the projection. InverseRigid expects a
// camera matrix of rotation and translation only.
maths::Vec2 OVRARenderer::ProjectToWindow(
    const maths::Real3& point, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection) const
{
    const maths::Matrix4x4Gen viewProjection = maths::Matrix4x4Gen(cameraWorld.InverseRigid()) * projection;
    return WindowPixel(m_State, point * viewProjection, true, false);
}

maths::Vec2 OVRARenderer::WorldToScreen(const maths::Real3& point) const
{
    if (m_State.camera.projection == 1)
        return ProjectToWindow(point, m_State.camera.world, m_State.camera.projectionMatrix);
    const maths::Matrix4x4Gen viewProjection
        = ViewportClass::GetViewMatrix(m_OrthoCamera) * ViewportClass::GetProjectionMatrix(m_OrthoCamera);
    return WindowPixel(m_State, point * viewProjection, false, true);
}

// `radius` goes in as a world length and comes out as a limit in squared pixels, so a caller must
// not use it as a length afterwards. The edge point is offset along the camera's right axis, which
// keeps the offset across the view rather than along its depth.
maths::Vec2 OVRARenderer::ProjectSphere(ViewportClass* viewport, const maths::Real3& centre, double& radius,
    double tolerance, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection) const
{
    const bool perspective = m_State.camera.projection == 1;
    maths::Vec2 edge, middle;
    if (perspective && viewport != nullptr) {
        const maths::Real3 edgePoint = centre + viewport->GetRightAxis() * radius;
        edge = viewport->ProjectToPixels(edgePoint);
        middle = viewport->ProjectToPixels(centre);
    } else {
        const maths::Real3 edgePoint = centre + cameraWorld.GetRow(0) * radius;
        if (perspective) {
            edge = ProjectToWindow(edgePoint, cameraWorld, projection);
            middle = ProjectToWindow(centre, cameraWorld, projection);
        } else {
            edge = WorldToScreen(edgePoint);
            middle = WorldToScreen(centre);
        }
    }
    // A radius that covers 6 pixels with a tolerance of 4 gives 36 + 16 = 52: a point 7 pixels
    // away (49) is inside, one 8 pixels away (64) is not.
    radius = SquaredDistance(edge, middle) + tolerance * tolerance;
    return middle;
}

// `distance2` is filled in on a miss as well, in squared pixels from the projected centre.
bool OVRARenderer::IsSphereUnderPoint(const JointClass& joint, const maths::Vec2& point, double tolerance,
    double& distance2, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection)
{
    const maths::Real3 centre = joint.m_WorldMatrix.GetTranslation();
    double radius = joint.GetDisplaySize(m_SizeFactor, m_JointsSize);
    ViewportClass* viewport = GetViewportAt(point.x, point.y);
    const maths::Vec2 projected = ProjectSphere(viewport, centre, radius, tolerance, cameraWorld, projection);
    distance2 = SquaredDistance(projected, point);
    return distance2 <= radius;
}

} // namespace velk::renderer
