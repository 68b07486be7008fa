/*
 * Checks the gizmo handles from loading to picking, and the small geometry functions beside them.
 * The fixture sets a brush family, builds the lists for one placement, picks at a pixel and reads
 * three mode codes; this order matters, because each step works on what the previous one left in
 * the manager. The eye in the view and the position of the picking camera must agree, since the
 * first sets the size of a handle and the second the ray that looks for it. The remaining tests
 * call foot control, light picking and key framing functions with plain numbers and need no
 * started renderer.
 */
#include "RendererFixture.h"

#include "maths/Real3.h"
#include "renderer/FootControlMaths.h"
#include "renderer/GizmoMgr.h"
#include "renderer/PickingMaths.h"
#include "renderer/RendererState.h"
#include "scene/Material.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace velk::renderer;
using velk::maths::Matrix4x4;
using velk::maths::Real3;
using velk::test::StartedRenderer;

// The view is square, so the field of view is the same across and down, and the centre pixel used
// by the picks is 200.
constexpr int kViewSize = 400;

// A perspective camera of 65 degrees on a 400 × 400 view, on the Z axis at `distance`, looking at the origin.
int MakeCameraAt(double distance)
{
    float position[3] = { 0.0f, 0.0f, static_cast<float>(distance) };
    float lookAt[3] = { 0.0f, 0.0f, 0.0f };
    const int camera = ovra::camera_create_perspective(65.0f, kViewSize, kViewSize, 0.1f, 100.0f, position, lookAt);
    float lookAt4[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    ovra::camera_set_view_params(camera, position, lookAt4);
    ovra::camera_set_viewport(camera, 0, 0, kViewSize, kViewSize);
    return camera;
}

class Gizmos : public StartedRenderer {
protected:
    GizmoMgr& Mgr() { return m_Renderer.GetGizmos(); }

    // Hovers at the pixel with one placement at the origin seen from `distance`; the three mode codes.
    std::array<int, 3> ModesAt(int x, int y, double distance, int brush, int kind = 0)
    {
        // The camera is made at the same distance as the eye. With different distances the handles
        // would be scaled for one view and picked through another, and the pixel positions in the
        // cases would no longer fit.
        GizmoView view;
        view.eye = Real3(0.0, 0.0, distance);
        Mgr().SetFamily(brush, 7);
        Mgr().BuildLists({ GizmoFrame { Matrix4x4(), kind } }, {}, false, view);
        Mgr().PickGizmo(x, y, MakeCameraAt(distance), view);
        std::array<int, 3> modes {};
        Mgr().GetModes(modes[0], modes[1], modes[2]);
        return modes;
    }
};

TEST_F(Gizmos, ThirteenGizmosLoadInTableOrderWithTheirMaterials)
{
    // Fatal, because entries 1 and 8 are read by index further down; the material indices are
    // checked the same way before they are used on the material list.
    ASSERT_EQ(Mgr().m_Gizmos.size(), static_cast<std::size_t>(kGizmoCount));
    std::set<int> ids;
    for (const ShapeInstance& gizmo : Mgr().m_Gizmos) {
        EXPECT_GT(gizmo.m_MeshId, 0);
        ids.insert(gizmo.m_MeshId);
        ASSERT_GE(gizmo.m_MaterialIndex, 0);
        ASSERT_LT(gizmo.m_MaterialIndex, static_cast<std::int64_t>(m_Renderer.State().engineMaterials.size()));
    }
    // A set drops duplicates, so equal counts mean that no two gizmos share a mesh. Picking
    // depends on this, as the hovered handle is recognised by its mesh id.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kGizmoCount));
    // The X handles are red, the Y ones green.
    EXPECT_EQ(m_Renderer.State()
                  .engineMaterials[static_cast<std::size_t>(Mgr().m_Gizmos[1].m_MaterialIndex)]
                  ->GetDiffuse()
                  .GetR(),
        1.0);
    EXPECT_EQ(m_Renderer.State()
                  .engineMaterials[static_cast<std::size_t>(Mgr().m_Gizmos[8].m_MaterialIndex)]
                  ->GetDiffuse()
                  .GetG(),
        1.0);
    EXPECT_GT(Mgr().m_AxisLine, 0);
    EXPECT_GT(Mgr().m_Plane, 0);
}

TEST(GizmoSize, SettingGivesTheSizeConstant)
{
    RendererState state;
    GizmoMgr mgr(state);
    // The constant is 150 divided by the setting: 150 / 25 = 6 and 150 / 12.5 = 12. Zero and
    // negative settings give the tiny positive 1e-7, so the constant can still be used as a
    // divisor.
    const std::vector<std::pair<double, double>> cases
        = { { 25.0, 6.0 }, { 50.0, 3.0 }, { 0.0, 1e-7 }, { -3.0, 1e-7 }, { 12.5, 12.0 } };
    for (const auto& [size, constant] : cases)
        EXPECT_DOUBLE_EQ(mgr.SetGizmosSize(size), constant) << size;
}

TEST(GizmoSize, TransformScalesWithTheDistanceOrTheOrthographicWidth)
{
    RendererState state;
    GizmoMgr mgr(state);
    ShapeInstance gizmo(1, "", "");
    Matrix4x4 frame;
    frame.SetTranslation(Real3(1.0, 2.0, 3.0));
    GizmoView view;
    view.eye = Real3(1.0, 2.0, 15.0);
    // The eye is 15 - 3 = 12 away from the frame and the constant starts at 6, so the scale is 12
    // / 6 = 2. Only the axes are scaled; the translation stays that of the frame.
    double s = 0.0;
    const Matrix4x4 t = mgr.GizmoTransform(gizmo, &frame, view, s);
    EXPECT_DOUBLE_EQ(s, 2.0);
    EXPECT_EQ(t.GetRow(0), Real3(2.0, 0.0, 0.0));
    EXPECT_EQ(t.GetTranslation(), Real3(1.0, 2.0, 3.0));
    // Without perspective the distance plays no part: half of 800 / 50 is 8, and 8 / 6 gives about
    // 1.33.
    view.perspective = false;
    view.windowWidth = 800;
    view.orthoWidth = 50.0;
    mgr.GizmoTransform(gizmo, &frame, view, s);
    EXPECT_DOUBLE_EQ(s, 0.5 * 800.0 / 50.0 / 6.0);
}

TEST_F(Gizmos, KeepsItsPixelSizeAtTwoCameraDistances)
{
    // The X arrow's length on screen, found by ray casts along the row through its axis.
    const auto arrowPixels = [this](double distance) {
        GizmoView view;
        view.eye = Real3(0.0, 0.0, distance);
        const int camera = MakeCameraAt(distance);
        const ShapeInstance& arrow = Mgr().m_Gizmos[1];
        double s = 0.0;
        const std::array<float, 16> t = Mgr().GizmoTransform(arrow, nullptr, view, s).ToFloatArray();
        std::array<float, 16> values = t;
        ovra::object_set_transform(arrow.m_MeshId, values.data());
        ovra::object_update_bounding_volume(arrow.m_MeshId, false, nullptr);
        // If no ray hits, the result is -1 - 200 = -201, which the check for more than 20 pixels
        // below catches. The scan runs to the edge of the view and keeps the last hit, so a gap in
        // the mesh does not end it early.
        int last = -1;
        float hit[3];
        for (int x = kViewSize / 2; x < kViewSize; ++x)
            if (ovra::raycast_check_mesh_collision(x, kViewSize / 2, camera, arrow.m_MeshId, true, hit, nullptr))
                last = x;
        return last - kViewSize / 2;
    };
    const int near = arrowPixels(3.0), far = arrowPixels(12.0);
    EXPECT_GT(near, 20);
    EXPECT_NEAR(near, far, 2);
    // A larger size setting draws it larger.
    Mgr().SetGizmosSize(50.0);
    // A setting of 50 halves the constant from 6 to 3 and so doubles the length, whatever the
    // distance. The tolerance is twice that above because the rounding to whole pixels is doubled
    // too.
    EXPECT_NEAR(arrowPixels(6.0), 2 * near, 4);
}

TEST_F(Gizmos, HoverPickAnswersTheModeOfTheHandleUnderTheMouse)
{
    struct Case {
        const char* name;
        int x, y; // the first of 7 pixels tried, down and to the right, until one hits a gizmo
        int brush;
        int kind;
        std::array<int, 3> modes;
        bool hovered;
    };
    // One unit at distance 6 is about 52 pixels: the X arrow runs right of the centre, the Y arrow above it, the
    // ring about Z round it.
    const int c = kViewSize / 2;
    // At distance 6 the scale is 6 / 6 = 1, and 200 / tan(32.5°) / 6 gives the 52 pixels. The
    // first case starts 3 pixels above the X axis and crosses it at the fourth pixel tried, (c +
    // 43, c).
    const std::vector<Case> cases = {
        { "X arrow", c + 40, c - 3, 1, 0, { 1, 7, 7 }, true },
        { "Y arrow", c - 3, c - 40, 1, 0, { 2, 7, 7 }, true },
        { "empty space", c + 150, c + 150, 1, 0, { 7, 7, 7 }, false },
        { "a frame the brush cannot move", c + 40, c - 3, 1, 1, { 7, 7, 7 }, false },
        { "rotation ring about Z", c + 34, c - 40, 2, 0, { 7, 3, 7 }, true },
        { "inside the rotation gizmo", c + 20, c + 20, 2, 0, { 7, 7, 7 }, true },
    };
    for (const Case& k : cases) {
        std::array<int, 3> modes {};
        // Stops at the first pixel with a hovered gizmo, so the checks below read the state of the
        // last pixel tried. A case that expects no hit therefore has to miss at each of the 7
        // pixels.
        for (int step = 0; step < 7; ++step) {
            modes = ModesAt(k.x + step, k.y + step, 6.0, k.brush, k.kind);
            if (Mgr().GetHoveredGizmo() >= 0)
                break;
        }
        EXPECT_EQ(modes, k.modes) << k.name;
        EXPECT_EQ(Mgr().IsGizmoHovered(), k.hovered) << k.name;
    }
    // A brush without gizmos leaves nothing hovered.
    ModesAt(c + 20, c + 20, 6.0, 2);
    // Makes sure something is hovered first; otherwise the checks after the family change would
    // pass without showing that it clears the hover.
    ASSERT_TRUE(Mgr().IsGizmoHovered());
    Mgr().SetFamily(0, 0);
    EXPECT_FALSE(Mgr().IsGizmoHovered());
    EXPECT_EQ(Mgr().GetHoveredGizmo(), -1);
}

// A handle is a few pixels wide as drawn: a press beside it, or in the middle of the camera-plane ring, takes it.
TEST_F(Gizmos, APressBesideAHandleOrInsideTheCameraPlaneRingTakesIt)
{
    struct Case {
        const char* name;
        int x, y;
        int brush;
        std::array<int, 3> modes;
    };
    // One unit at distance 6 is about 52 pixels, so the shafts and rings are under a pixel thick.
    const int c = kViewSize / 2;
    // Each case gets a single pixel, with no search around it, because the margin of the pick
    // itself is tested. In the second case the ray also meets the Z arrow, and the ring's mode 0
    // has to win.
    const Case cases[] = {
        { "inside the camera-plane ring", c + 3, c + 4, 1, { 0, 7, 7 } },
        { "the middle of the ring, over the Z arrow pointing at the eye", c, c, 1, { 0, 7, 7 } },
        { "four pixels beside the Y arrow", c + 4, c - 30, 1, { 2, 7, 7 } },
        { "four pixels under the X arrow", c + 30, c + 4, 1, { 1, 7, 7 } },
        { "four pixels beside the ring about X, seen edge on", c + 4, c - 30, 2, { 7, 1, 7 } },
        { "four pixels outside the ring about Z", c + 40, c - 37, 2, { 7, 3, 7 } },
        { "far from every handle", c + 20, c - 20, 2, { 7, 7, 7 } },
    };
    for (const Case& k : cases)
        EXPECT_EQ(ModesAt(k.x, k.y, 6.0, k.brush), k.modes) << k.name;
}

TEST_F(Gizmos, ScaleHandlesAnswerNoMode)
{
    for (int gizmo = 0; gizmo < kGizmoCount; ++gizmo) {
        // Sets the hovered mesh directly, so the mapping from handle to mode is checked without a
        // camera. Translation handles answer their own index and rotation handles their index
        // minus 6, so gizmo 9 gives 3; 7 means no mode.
        Mgr().m_HoveredMesh = Mgr().m_Gizmos[static_cast<std::size_t>(gizmo)].m_MeshId;
        int t = 0, r = 0, s = 0;
        Mgr().GetModes(t, r, s);
        EXPECT_EQ(t, gizmo < kFirstRotateGizmo ? gizmo : 7) << gizmo;
        EXPECT_EQ(r, gizmo >= kFirstRotateGizmo && gizmo < kFirstScaleGizmo ? gizmo - 6 : 7) << gizmo;
        EXPECT_EQ(s, 7) << gizmo;
    }
}

TEST(FootControls, ShapesScaleWithTheFootAndSitAtTheirPivots)
{
    // The scale is five times the distance between the two points times the factor: 0.1 * 1 * 5 =
    // 0.5, and 0.5 * 2 * 5 = 5.
    EXPECT_DOUBLE_EQ(FootControlScale(Real3(0.0, 0.1, 0.0), Real3(0.0, 0.0, 0.0), 1.0), 0.5);
    EXPECT_DOUBLE_EQ(FootControlScale(Real3(0.0, 0.0, 0.0), Real3(0.3, 0.0, 0.4), 2.0), 5.0);

    Matrix4x4 heel, toe;
    heel.SetTranslation(Real3(1.0, 0.0, -0.5));
    toe.SetTranslation(Real3(1.0, 0.0, 1.0));
    Matrix4x4 heelControl, toeControl;
    PlaceFootControls(0.5, heel, toe, heelControl, toeControl);
    // Half a turn about Y, then the offset along the shape's own axis, then the scale, then the pivot.
    EXPECT_EQ(heelControl.GetRow(0), Real3(-0.5, 0.0, 0.0));
    // The half turn negates the X and Z axes. The offsets shrink with the scale: the heel shape
    // moves 0.5 * 0.2 = 0.1 towards the toe, from -0.5 to -0.4, and the toe shape 0.5 * 0.1 = 0.05
    // back, from 1.0 to 0.95.
    EXPECT_EQ(heelControl.GetRow(2), Real3(0.0, 0.0, -0.5));
    EXPECT_EQ(heelControl.GetTranslation(), Real3(1.0, 0.00025, -0.4));
    EXPECT_EQ(toeControl.GetTranslation(), Real3(1.0, 0.0005, 0.95));

    Matrix4x4 ball;
    ball.SetTranslation(Real3(1.0, 0.0, 0.5));
    // Only the heel and the ball are passed in, so a pivot that matches neither counts as the toe,
    // part 3.
    EXPECT_EQ(FootPivotPart(Real3(1.0, 0.0, -0.5), heel, ball), 1);
    EXPECT_EQ(FootPivotPart(Real3(1.0, 0.0, 0.5), heel, ball), 2);
    EXPECT_EQ(FootPivotPart(Real3(1.0, 0.0, 1.0), heel, ball), 3);
}

TEST(PickSizes, LightSphereGrowsBeyondTheReferenceDistance)
{
    struct Case {
        double distance, reference, radius;
    };
    // The radius is 0.04 times the size, multiplied by distance / reference once that exceeds 1:
    // 0.04 * 20 / 5 = 0.16. A reference of 0 leaves the factor out instead of dividing by it.
    for (const Case& c : { Case { 20.0, 5.0, 0.16 }, Case { 3.0, 5.0, 0.04 }, Case { 20.0, 0.0, 0.04 } })
        EXPECT_DOUBLE_EQ(LightPickRadius(1.0, c.distance, c.reference), c.radius) << c.distance << " " << c.reference;
    EXPECT_DOUBLE_EQ(LightPickRadius(2.0, 10.0, 5.0), 0.16);
}

TEST(KeyFraming, RangeFitsTheViewAndAnEmptyRangeWritesNothing)
{
    // A single value has no height to divide by, so the scale stays 1. The offset moves the middle
    // of the range by half the view: -3 * 100 here, and -2 * 50 for the range from -2 to 6, whose
    // scale is 1 / 8.
    const std::optional<KeyFraming> one = FrameKeyRange(3.0f, 3.0f, 200.0);
    ASSERT_TRUE(one.has_value());
    EXPECT_DOUBLE_EQ(one->scale, 1.0);
    EXPECT_DOUBLE_EQ(one->offset, -3.0 * 200.0 / 2.0);
    const std::optional<KeyFraming> spread = FrameKeyRange(-2.0f, 6.0f, 100.0);
    ASSERT_TRUE(spread.has_value());
    EXPECT_DOUBLE_EQ(spread->scale, 0.125);
    EXPECT_DOUBLE_EQ(spread->offset, -2.0 * 50.0);
    // The largest float as minimum and its negative as maximum are what a search over no keys ends
    // with, so no framing is returned.
    EXPECT_FALSE(FrameKeyRange(3.4028235e38f, -3.4028235e38f, 100.0).has_value());
}

} // namespace
