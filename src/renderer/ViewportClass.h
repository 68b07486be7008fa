#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "scene/Color.h"

#include <cstdint>

namespace velk::renderer {

struct RendererState;

// One view of the scene: a window rectangle with its own perspective camera, a pixel overlay camera, a
// 4-sample colour target drawn into and a plain one it is resolved into, a background quad and a translucent
// overlay quad. It owns its ovra objects and releases them when it goes.
class ViewportClass {
public:
    // The viewport draws with the renderer's programs and captured pictures.
    explicit ViewportClass(RendererState& state)
        : m_State(state)
    {
    }
    virtual ~ViewportClass();
    ViewportClass(const ViewportClass&) = delete;
    ViewportClass& operator=(const ViewportClass&) = delete;

    // (Re)makes the targets when the size changed, the quads and both cameras; curve-view opacity in percent.
    void SetupViewport(float x, float y, float width, float height, const maths::Real3& eye, const maths::Real3& lookAt,
        const scene::Color& upper, const scene::Color& lower, double overlayOpacity = 50.0);
    void SetMultisampling(int samples);
    // The index when (x, y) lies inside the rectangle, edges included; -1 outside or while disabled.
    int HitTest(double x, double y) const;
    // Window pixel of a world point seen by the camera (<= 0: the perspective camera).
    maths::Vec2 ProjectToPixels(const maths::Real3& point, int camera = 0) const;
    maths::Real3 UnprojectFromPixels(const maths::Vec2& pixel, double depth, bool relative) const;
    bool SetView(const maths::Real3& eye, const maths::Real3& lookAt);
    maths::Real3 GetViewDirection() const;
    maths::Real3 GetCameraPosition() const;
    maths::Real3 GetRightAxis() const;
    // The point's pixel; r becomes q² plus the squared pixel distance covered by r world units to the right.
    maths::Vec2 PixelRadius(const maths::Real3& point, double& r, double& q) const;
    // Re-colours the background quad: vertices 0 and 3 lower, 1 and 2 upper.
    void SetBackgroundColors(const scene::Color& upper, const scene::Color& lower);
    // The curve-view layer's colour with the opacity in percent; nothing before the layer exists.
    void SetCurveViewOpacity(double opacity);

    void RenderViewBackground();
    // Draws the resolved colour texture into the window with the camera.
    void RenderViewRT(int camera, float dx, float dy);
    // One step of the picture playback, at `nowMs` milliseconds of the renderer's counter.
    void PlayCapturedPictures(double nowMs);

    static maths::Matrix4x4Gen GetViewMatrix(int camera);
    static maths::Matrix4x4Gen GetProjectionMatrix(int camera);
    // Until the first resize gives a camera its projection, that matrix is all zeros and has no inverse.
    static bool HasInverse(const maths::Matrix4x4Gen& matrix);

    // ---- the curve view over this viewport, in its overlay camera ----
    // The translucent layer, the value axis, grid and labels, and the selection rectangle.
    void RenderCurveViewBackground();
    // The line at the current frame.
    void RenderCurveViewFrameLine();
    // Alpha of the translucent layer.
    void SetCurveViewOpacity(float alpha);

    int m_MsaaTarget = -1;
    int m_ResolveTarget = -1;
    int m_PerspectiveCamera = 0;
    int m_OverlayCamera = 0;
    int m_BackgroundQuad = -1;
    int m_OverlayQuad = 0;
    float m_Width = 0.0f;
    float m_Height = 0.0f;
    float m_X = 0.0f;
    float m_Y = 0.0f;
    float m_Near = 0.1f;
    float m_Far = 100.0f;
    float m_FieldOfView = 45.0f;
    float m_OffsetX = 0.0f;
    float m_OffsetY = 0.0f;
    int m_Index = 0;
    bool m_Disabled = false;
    bool m_Follow = false;
    double m_ReplayStart = -1.0;
    int m_ReplayPicture = 0;
    int m_BackgroundPicture = 0;

private:
    RendererState& m_State;
    double m_ReplayError = 0.0;
};

} // namespace velk::renderer
