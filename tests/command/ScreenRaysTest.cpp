#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/QuatExpMap.h"
#include "maths/Vec2.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

using List = std::vector<std::string>;

void ExpectNearPoint(const maths::Real3& actual, const maths::Real3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// The default camera at (0, 0, 10) turned half about y looks down -z; a view of 200 by 100 pixels.
class ScreenRaysTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    void SetUp() override
    {
        CharacterSceneHarness::SetUp();
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Camera = SceneImpl::GetDefaultCamera();
        m_Graph->SetAttributeValue(m_Camera, "Width", 200U);
        m_Graph->SetAttributeValue(m_Camera, "Height", 100U);
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultDisplaySettings(), "GizmosSensitivity", 1.0);
    }

    std::string J(const std::string& name) { return Scene::GetJointByName(name); }

    void Select(const List& nodes, const std::string& leader)
    {
        SetValue(Scene::GetDefaultNodesSelectionGroup(), "Nodes", nodes);
        SetValue(Scene::GetDefaultNodesSelectionGroup(), "Leader", leader);
    }

    maths::Real3 World(const std::string& uuid)
    {
        return Value<maths::Matrix4x4>(uuid, "WorldTransform").GetTranslation();
    }

    // The world offset of a drag of (dx, dy) pixels for a leader at `leader`, free in the camera plane.
    maths::Real3 Expected(double dx, double dy, const maths::Real3& leader)
    {
        const double focal = Value<double>(m_Camera, "FocalLength");
        // Camera axes: screen x runs along world -x, screen y along world y (turned half about y).
        return maths::Real3(dx * 0.1, -dy * 0.1, 0.0) * ((10.0 - leader.z) / focal);
    }

    std::string m_Camera;
};

TEST_F(ScreenRaysTest, UnprojectionUsesPixelsWithoutFlippingTheVerticalAxis)
{
    const maths::Matrix4x4Gen identity;
    const maths::Real3 origin(0.0, 0.0, 0.0);
    const maths::Quaternion none;
    struct Case {
        maths::Vec2 pixel;
        maths::Real3 nearPoint;
        maths::Real3 farPoint;
    };
    const Case cases[] = {
        { { 100.0, 50.0 }, { 0.0, 0.0, 1.0 }, { 0.0, 0.0, -1.0 } },
        { { 0.0, 0.0 }, { 1.0, 1.0, 1.0 }, { 1.0, 1.0, -1.0 } },
        { { 0.0, 100.0 }, { 1.0, -1.0, 1.0 }, { 1.0, -1.0, -1.0 } },
        { { 200.0, 25.0 }, { -1.0, 0.5, 1.0 }, { -1.0, 0.5, -1.0 } },
    };
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    for (const Case& c : cases) {
        const scene::Line ray = SceneImpl::UnprojectScreenPointWithCamera(c.pixel, identity, origin, none);
        ExpectNearPoint(ray.GetStart(), c.nearPoint, "near");
        ExpectNearPoint(ray.GetEnd(), c.farPoint, "far");
        EXPECT_EQ(ray.GetWidth(), 1.0);
        EXPECT_EQ(ray.GetStartColor(), scene::Color::White);
    }
    // Rotation first, then the camera's position.
    const scene::Line moved = SceneImpl::UnprojectScreenPointWithCamera(
        { 100.0, 50.0 }, identity, maths::Real3(0.0, 0.0, 10.0), maths::Quaternion(0.0, 1.0, 0.0, 0.0));
    ExpectNearPoint(moved.GetStart(), maths::Real3(0.0, 0.0, 9.0), "turned near");

    // Through the default camera's own projection the ray runs from near the camera along its view.
    const scene::Line ray = SceneImpl::UnprojectScreenPoint({ 100.0, 50.0 });
    EXPECT_NEAR(ray.GetStart().x, 0.0, 1e-9);
    EXPECT_NEAR(ray.GetEnd().x, 0.0, 1e-6);
    EXPECT_GT(ray.GetStart().z, ray.GetEnd().z);

    m_Graph->SetAttributeValue(m_Camera, "Width", 0U);
    const scene::Line none0 = SceneImpl::UnprojectScreenPointWithCamera({ 1.0, 1.0 }, identity, origin, none);
    EXPECT_TRUE(std::isfinite(none0.GetStart().x) && std::isfinite(none0.GetEnd().z));
}

TEST_F(ScreenRaysTest, ViewDirectionAndFacingPlane)
{
    SetValue(m_Camera, "Position", maths::Real3(0.0, 0.0, 10.0));
    SetValue(m_Camera, "LookAt", maths::Real3(0.0, 0.0, 0.0));
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    ExpectNearPoint(SceneImpl::GetCameraViewDirection(), maths::Real3(0.0, 0.0, 1.0), "direction");
    m_Graph->SetAttributeValue(m_Camera, "LookAt", maths::Real3(0.0, 0.0, 10.0));
    ExpectNearPoint(SceneImpl::GetCameraViewDirection(), maths::Real3(0.0, 0.0, 0.0), "no direction");
}

TEST_F(ScreenRaysTest, TranslateSelectedNodesMovesEachByTheSameWorldOffset)
{
    // Two joints under differently turned parents, both free to translate; the last selected is not the
    // leader.
    const std::string wrist = J("LeftWrist");
    const std::string knee = J("RightKnee");
    SetValue(wrist, "AnatomicalType", 7);
    SetValue(knee, "AnatomicalType", 7);
    SetValue(J("LeftShoulder"), "LocalRotation", maths::QuatExpMap(0.0, 0.0, 0.6));
    Select({ knee, wrist }, knee);
    const maths::Real3 wristBefore = World(wrist);
    const maths::Real3 kneeBefore = World(knee);
    const maths::Real3 wristLocal = Value<maths::Real3>(wrist, "LocalTranslation");
    const maths::Real3 kneeLocal = Value<maths::Real3>(knee, "LocalTranslation");

    EXPECT_EQ(Scene::TranslateSelectedNodes(10.0, 4.0), wrist);
    const maths::Real3 offset = Expected(10.0, 4.0, kneeBefore);
    ExpectNearPoint(World(wrist), wristBefore + offset, "wrist");
    ExpectNearPoint(World(knee), kneeBefore + offset, "knee");
    EXPECT_NE(Value<maths::Real3>(wrist, "LocalTranslation") - wristLocal,
        Value<maths::Real3>(knee, "LocalTranslation") - kneeLocal);
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneSelectedNodesManipulated", "glViewportChanged" }));
    // A drag step makes no version; the joints it moved differ from the file all the same.
    EXPECT_TRUE(m_Graph->IsModified());

    // Locked to X in world space, a diagonal drag moves along x by the drag's whole length.
    SetValue(Scene::GetDefaultToolSettings(), "ManipulationMode", scene::ManipulationMode::X);
    const maths::Real3 start = World(knee);
    Scene::TranslateSelectedNodes(3.0, 4.0);
    const maths::Real3 moved = World(knee) - start;
    EXPECT_NEAR(moved.y, 0.0, 1e-12);
    EXPECT_NEAR(moved.z, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(moved.x), Expected(3.0, 4.0, start).Length(), 1e-12);

    // Locked to Z, a drag in the camera plane has nothing along the axis: nothing moves, nothing is NaN.
    SetValue(Scene::GetDefaultToolSettings(), "ManipulationMode", scene::ManipulationMode::Z);
    const maths::Real3 still = World(knee);
    Scene::TranslateSelectedNodes(3.0, 4.0);
    EXPECT_EQ(World(knee), still);
    EXPECT_TRUE(std::isfinite(Value<maths::Real3>(knee, "LocalTranslation").x));
}

TEST_F(ScreenRaysTest, TypedTranslationRefusesJointsThatAreNotSixDoFs)
{
    const std::string spine = J("Spine");
    Select({ m_FirstRoot, spine }, m_FirstRoot);
    SetValue(Scene::GetDefaultToolSettings(), "Brush", static_cast<scene::Brush>(7));
    const maths::Real3 before = World(m_FirstRoot);
    EXPECT_EQ(Scene::TranslateSelectedNodes(10.0, 0.0), spine);
    EXPECT_EQ(World(m_FirstRoot), before);
    EXPECT_EQ(m_Bus->CountReports("Spine is not 6 DoFs so it cannot be translated."), 1);
    EXPECT_EQ(m_Bus->CountReports("Please, make Spine 6 DoFs."), 1);
    EXPECT_EQ(m_Bus->Signals(), List { "sceneSelectedNodesManipulated" }); // nothing moved, no frame asked

    m_Bus->Clear();
    Select({}, "");
    EXPECT_EQ(Scene::TranslateSelectedNodes(10.0, 0.0), "");
    EXPECT_TRUE(m_Bus->Events().empty());
    maths::Real3 leaderTranslation;
    EXPECT_EQ(SceneImpl::TranslateNodes({}, 1.0, 1.0, leaderTranslation), "");
}

} // namespace
} // namespace velk::command
