#include "renderer/OVRARenderer.h"

#include "command/NodeImpl.h"
#include "renderer/RendererState.h"
#include "renderer/ShapeDrawing.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"

#include <cmath>

namespace velk::renderer {

namespace {

using scene::NodeTypes::Joint;
using scene::NodeTypes::TKey;
using scene::NodeTypes::Transform;

std::string FirstConnected(const std::string& uuid, const std::string& own, const std::string& other)
{
    const std::vector<std::string> nodes = command::NodeImpl::GetConnectedNodes(uuid, own, other);
    return nodes.empty() ? std::string() : nodes.front();
}

// Animation curves hang on the transform above a shape or light: one step up, two when that is a plain transform.
std::string CurveOwner(const std::string& uuid, int nodeType)
{
    if (nodeType == Transform || nodeType == Joint)
        return uuid;
    std::string node = uuid;
    const std::string parent = FirstConnected(node, "ParentTransform", "WorldTransform");
    if (parent.empty())
        return node;
    node = parent;
    if (command::NodeImpl::GetTypeId(node) == Transform) {
        const std::string grandParent = FirstConnected(node, "ParentTransform", "WorldTransform");
        if (!grandParent.empty())
            node = grandParent;
    }
    return node;
}

maths::Vec2 WindowPixel(const maths::Real3& ndc, bool truncate, bool yDown)
{
    const double x = (ndc.x + 1.0) * 0.5 * gWindowWidth;
    const double y = (yDown ? 1.0 - ndc.y : ndc.y + 1.0) * 0.5 * gWindowHeight;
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

maths::Vec2 OVRARenderer::ProjectToWindow(
    const maths::Real3& point, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection)
{
    const maths::Matrix4x4Gen viewProjection = maths::Matrix4x4Gen(cameraWorld.InverseRigid()) * projection;
    return WindowPixel(point * viewProjection, true, false);
}

maths::Vec2 OVRARenderer::WorldToScreen(const maths::Real3& point) const
{
    if (gCameraProjection == 1)
        return ProjectToWindow(point, gCameraWorldMatrix, gCameraProjectionMatrix);
    const maths::Matrix4x4Gen viewProjection
        = ViewportClass::GetViewMatrix(m_OrthoCamera) * ViewportClass::GetProjectionMatrix(m_OrthoCamera);
    return WindowPixel(point * viewProjection, false, true);
}

maths::Vec2 OVRARenderer::ProjectSphere(ViewportClass* viewport, const maths::Real3& centre, double& radius,
    double tolerance, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection) const
{
    const bool perspective = gCameraProjection == 1;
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
    radius = SquaredDistance(edge, middle) + tolerance * tolerance;
    return middle;
}

std::string OVRARenderer::GetRotationCurve(const std::string& uuid, int nodeType)
{
    return FirstConnected(CurveOwner(uuid, nodeType), "LocalRotation", "CurrentR");
}

std::string OVRARenderer::GetTranslationCurve(const std::string& uuid, int nodeType)
{
    if (nodeType == TKey) {
        const std::string curve = FirstConnected(uuid, "Self", "ControlPoints");
        if (!curve.empty())
            return curve;
    }
    return FirstConnected(CurveOwner(uuid, nodeType), "LocalTranslation", "CurrentT");
}

} // namespace velk::renderer
