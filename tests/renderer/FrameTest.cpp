// A frame of the 3D view on the offscreen context: the first frame's warm-up, the views it leaves enabled, and
// the projections and viewport lookup that picking and the overlays share.
#include "RendererFixture.h"

#include "renderer/GLVersion.h"
#include "renderer/MeshLists.h"
#include "renderer/RendererState.h"
#include "renderer/SceneValues.h"
#include "renderer/ShapeDrawing.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"

#include <cmath>

namespace {

using namespace velk::renderer;
using velk::maths::Matrix4x4;
using velk::maths::Matrix4x4Gen;
using velk::maths::Real3;
using velk::maths::Vec2;
using velk::test::GlTestContext;
using velk::test::StartedRenderer;

class RendererFrame : public StartedRenderer {
protected:
    std::vector<bool> DisabledFlags() const
    {
        std::vector<bool> flags;
        for (const ViewportClass* viewport : m_Renderer.GetViewports())
            flags.push_back(viewport->m_Disabled);
        return flags;
    }
};

TEST_F(RendererFrame, TheFirstFrameOfEachStartLeavesOnlyTheMainViewEnabled)
{
    const std::vector<bool> mainOnly = { false, true, true, true, true };
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "start after a clean-up");
        m_Renderer.LayoutViewports(m_Renderer.State().windowWidth, m_Renderer.State().windowHeight);
        EXPECT_EQ(DisabledFlags(), std::vector<bool>(5, false)); // before the first frame
        m_Renderer.Render();
        EXPECT_EQ(DisabledFlags(), mainOnly);
        // A cleared scene disables every view; the next frame brings the main one back.
        m_Renderer.ClearScene(false);
        m_Renderer.Render();
        EXPECT_EQ(DisabledFlags(), mainOnly);
        if (start == 0) {
            m_Renderer.Cleanup();
            m_Renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
        }
    }
}

// The driver has built what the passes use after one pass; on a processor every pass over costs a whole frame.
TEST_F(RendererFrame, TheFirstFrameOnAProcessorRasteriserDrawsEachViewOnce)
{
    const char* name = ovra::renderer_get_info("GL_RENDERER");
    if (!IsSoftwareRasteriser(name))
        GTEST_SKIP() << "the test context rasterises on a graphics card: " << (name ? name : "no name");
    m_Renderer.LayoutViewports(m_Renderer.State().windowWidth, m_Renderer.State().windowHeight);
    EXPECT_EQ(m_Renderer.GetWarmUpPasses(), 0);
    m_Renderer.Render();
    EXPECT_EQ(m_Renderer.GetWarmUpPasses(), 1);
    m_Renderer.Render();
    EXPECT_EQ(m_Renderer.GetWarmUpPasses(), 1);
    // A new start warms the views up again.
    m_Renderer.Cleanup();
    m_Renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
    EXPECT_EQ(m_Renderer.GetWarmUpPasses(), 0);
    m_Renderer.LayoutViewports(m_Renderer.State().windowWidth, m_Renderer.State().windowHeight);
    m_Renderer.Render();
    EXPECT_EQ(m_Renderer.GetWarmUpPasses(), 1);
}

TEST_F(RendererFrame, TheViewUnderAPointIsTheEnabledOneWithTheGreatestIndex)
{
    // The main view over the window and the four debug views in its quadrants.
    m_Renderer.LayoutViewports(m_Renderer.State().windowWidth, m_Renderer.State().windowHeight);
    const std::vector<ViewportClass*>& views = m_Renderer.GetViewports();
    const struct {
        const char* name;
        double x, y;
        bool debugViewsEnabled;
        ViewportClass* expected;
    } cases[] = {
        { "a quadrant: its debug view outranks the main one", 10, 10, true, views[3] },
        { "between the quadrants: the main view", 32, 32, true, views[0] },
        { "debug views disabled: the main view", 10, 10, false, views[0] },
        { "outside every view", 80, 10, true, nullptr },
    };
    for (const auto& c : cases) {
        for (std::size_t i = 1; i < views.size(); ++i)
            views[i]->m_Disabled = !c.debugViewsEnabled;
        EXPECT_EQ(m_Renderer.GetViewportAt(c.x, c.y), c.expected) << c.name;
    }
    // Two views of the same index over the point: the first in the list.
    views[4]->m_X = views[3]->m_X;
    views[4]->m_Y = views[3]->m_Y;
    EXPECT_EQ(m_Renderer.GetViewportAt(10, 10), views[3]);
    views[1]->m_Index = 2;
    views[1]->m_X = views[3]->m_X;
    views[1]->m_Y = views[3]->m_Y;
    EXPECT_EQ(m_Renderer.GetViewportAt(10, 10), views[1]);
}

TEST(RendererProjection, AWorldPointLandsOnWholeWindowPixelsCountedFromTheBottomLeft)
{
    // A renderer that never starts: the projection needs only the window size.
    OVRARenderer renderer;
    renderer.State().windowWidth = 641;
    renderer.State().windowHeight = 480;
    // A camera at z = 10 looking down -Z with an orthographic projection over x in (-2, 2) and y in (-1, 1).
    Matrix4x4 camera;
    camera.SetTranslation(Real3(0.0, 0.0, 10.0));
    Matrix4x4Gen projection;
    projection[0][0] = 0.5;
    projection[2][2] = -0.1;
    const struct {
        Real3 point;
        Vec2 pixel;
    } cases[] = {
        { { 0.0, 0.0, 0.0 }, { 320.0, 240.0 } }, // 641 / 2 truncated
        { { 2.0, 1.0, 0.0 }, { 641.0, 480.0 } },
        { { -2.0, -1.0, 0.0 }, { 0.0, 0.0 } },
        { { 1.0, -0.5, 3.0 }, { 480.0, 120.0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderer.ProjectToWindow(c.point, camera, projection), c.pixel) << c.point.x << ", " << c.point.y;
}

TEST_F(RendererFrame, APickSphereGrowsOnScreenWithItsRadiusAndTheTolerance)
{
    m_Renderer.LayoutViewports(m_Renderer.State().windowWidth, m_Renderer.State().windowHeight);
    ViewportClass* main = m_Renderer.GetViewports().front();
    // The same sphere through the main view's camera and without a view (the scene camera's matrices).
    m_Renderer.State().camera.world = Matrix4x4();
    m_Renderer.State().camera.world.SetTranslation(Real3(0.0, 2.0, 25.0));
    m_Renderer.State().camera.projectionMatrix = ViewportClass::GetProjectionMatrix(main->m_PerspectiveCamera);
    for (ViewportClass* viewport : { main, static_cast<ViewportClass*>(nullptr) }) {
        SCOPED_TRACE(viewport ? "through the view" : "without a view");
        double small = 0.5, large = 1.0, tolerant = 0.5;
        const Vec2 centre = m_Renderer.ProjectSphere(viewport, Real3(0, 2, 0), small, 0.0,
            m_Renderer.State().camera.world, m_Renderer.State().camera.projectionMatrix);
        m_Renderer.ProjectSphere(viewport, Real3(0, 2, 0), large, 0.0, m_Renderer.State().camera.world,
            m_Renderer.State().camera.projectionMatrix);
        m_Renderer.ProjectSphere(viewport, Real3(0, 2, 0), tolerant, 3.0, m_Renderer.State().camera.world,
            m_Renderer.State().camera.projectionMatrix);
        EXPECT_NEAR(centre.x, 32.0, 1.0);
        EXPECT_GT(centre.y, 16.0);
        EXPECT_LT(centre.y, 48.0);
        EXPECT_GT(small, 0.0);
        EXPECT_NEAR(large / small, 4.0, 0.6); // the squared radius
        EXPECT_DOUBLE_EQ(tolerant, small + 9.0);
    }
}

TEST(RendererShapes, AnInstanceIsDrawnThroughItsLocalTransformItsScaleAndItsWorldTransform)
{
    EXPECT_EQ(ScaleMatrix(2.5), Matrix4x4(2.5, 0, 0, 0, 0, 2.5, 0, 0, 0, 0, 2.5, 0, 0, 0, 0, 1));
    ShapeInstance shape(0, "mesh", "");
    shape.m_Scale = 2.0;
    EXPECT_EQ(shape.GetScaleMatrix(3.0), ScaleMatrix(6.0));
}

TEST(RendererShapes, SortingPutsTheFarthestFirstAndKeepsTheOrderOfEqualDistances)
{
    std::vector<ShapeInstance> shapes;
    const struct {
        const char* name;
        Real3 centre;
        double localX;
    } rows[] = { { "near", { 1, 0, 0 }, 0 }, { "far", { 0, 0, 0 }, 9 }, { "tie-a", { 3, 0, 0 }, 0 },
        { "tie-b", { 0, 3, 0 }, 0 } };
    for (const auto& row : rows) {
        ShapeInstance shape(0, row.name, "");
        shape.m_BoundsCentre = row.centre;
        shape.m_LocalTransform.SetTranslation(Real3(row.localX, 0, 0));
        shapes.push_back(shape);
    }
    SortByDistance(shapes, Real3(0, 0, 0));
    std::vector<std::string> order;
    for (const ShapeInstance& shape : shapes)
        order.push_back(shape.m_Name);
    EXPECT_EQ(order, (std::vector<std::string> { "far", "tie-a", "tie-b", "near" }));
}

} // namespace
