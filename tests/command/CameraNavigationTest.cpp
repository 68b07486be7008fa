/*
 * Checks how mouse-like deltas and snap directions move a camera: orbit, pan, zoom and snap. A
 * test places the default camera by writing its attributes, calls a Camera command, then reads the
 * attributes back and, where signals matter, the recording bus. Reads and writes go through
 * CommandRunner::Query, so the tests hold no lock of their own when they call a command. The
 * fixture fetches the camera anew in each SetUp.
 */
#include "command/Camera.h"
#include "command/CameraImpl.h"
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velk::command::cameranavigationtest {

// The steepest pitch, one degree short of vertical: 90 - 1 = 89 degrees, about 1.5533 radians.
constexpr double kLimit = maths::Pi / 2.0 - maths::DegToRad;

class CameraNavigationTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        m_Camera = Scene::GetDefaultCamera();
        ASSERT_FALSE(m_Camera.empty());
    }

    // Passes the fallback on to attributes::Read. The reference captures are sound because Query
    // runs the callable before it returns the value.
    template <typename V> V Read(const char* attribute, const V& fallback = V())
    {
        return CommandRunner::Query(
            [this, attribute, &fallback] { return attributes::Read(m_Camera, attribute, fallback); });
    }

    // Writes the attribute directly and not through a Camera setter, so a test can set up any
    // starting state it needs.
    template <typename V> void Write(const char* attribute, const V& value)
    {
        CommandRunner::Query([this, attribute, &value] { return attributes::Write(m_Camera, attribute, value); });
    }

    // Sets the pitch with a fixed yaw of 0.2 and no roll. The YXZ order lets AngleX read back the
    // same x.
    void SetPitch(double x) { Write("Orientation", maths::Real3(x, 0.2, 0.0).EulerToQuaternion(maths::Real3::YXZ)); }

    double Distance() { return (Read<maths::Real3>("Position") - Read<maths::Real3>("LookAt")).Length(); }

    std::string m_Camera;
};

TEST_F(CameraNavigationTest, OrbitKeepsLookAtAndDistanceAndAnnounces)
{
    const maths::Real3 lookAt = Read<maths::Real3>("LookAt");
    const maths::Real3 position = Read<maths::Real3>("Position");
    const double distance = Distance();
    // Clears the record so that the counts at the end belong to this one orbit.
    m_Bus->Clear();
    Camera::Orbit(m_Camera, 25.0, -10.0);
    EXPECT_TRUE(Read<maths::Real3>("LookAt").Equals(lookAt));
    EXPECT_NEAR(Distance(), distance, 1e-9);
    EXPECT_FALSE(Read<maths::Real3>("Position").Equals(position, 1e-6));
    // The camera still looks at the look-at point along its +Z axis.
    const maths::Quaternion q = Read<maths::Quaternion>("Orientation");
    // Vectors are multiplied from the left, as rows. Turning (0, 0, distance) by the orientation
    // gives the line of sight, which added to the position must end at the look-at point.
    const maths::Real3 sight = maths::Real3(0.0, 0.0, distance) * q.ToMatrix3x3();
    EXPECT_TRUE((Read<maths::Real3>("Position") + sight).Equals(lookAt, 1e-9));
    EXPECT_EQ(m_Bus->Count("cameraPositionChanged"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
}

TEST_F(CameraNavigationTest, OrbitStopsAtThePitchLimit)
{
    // 1.5 radians is about 86 degrees, still below the limit, so the large delta has to be stopped
    // at 89 and not merely kept out.
    SetPitch(1.5);
    Camera::Orbit(m_Camera, 0.0, 1000.0);
    EXPECT_NEAR(Read<double>("AngleX"), kLimit, 1e-9);
    // The overload without a uuid acts on the default camera, which is the one read on the next
    // line.
    Camera::Orbit(0.0, -5000.0);
    EXPECT_NEAR(Read<double>("AngleX"), -kLimit, 1e-9);
}

TEST_F(CameraNavigationTest, SnapSteps)
{
    struct Case {
        double pitch;
        const char* direction;
        double expected;
    };
    // A snap goes to the next multiple of 45 degrees in its direction. From 0.3 radians, about 17
    // degrees, that is 45 going up and 0 going down. From 45 up it would be 90, which the limit
    // cuts to 89. Directions are case-sensitive: "up" leaves the pitch alone.
    const std::vector<Case> cases = {
        { 0.3, "Up", maths::Pi / 4.0 },
        { 0.3, "Down", 0.0 },
        { 0.0, "Down", -maths::Pi / 4.0 },
        { maths::Pi / 4.0, "Up", kLimit },
        { 0.3, "up", 0.3 },
    };
    for (const Case& c : cases) {
        SetPitch(c.pitch);
        Camera::Snap(m_Camera, c.direction);
        EXPECT_NEAR(Read<double>("AngleX"), c.expected, 1e-9) << c.pitch << " " << c.direction;
    }
    SetPitch(0.0);
    // SetPitch left the yaw at 0.2 radians, about 11 degrees, so Right reaches 45. Left starts
    // exactly on a multiple and moves a whole step, back to 0.
    Camera::Snap(m_Camera, "Right");
    EXPECT_NEAR(Read<double>("AngleY"), maths::Pi / 4.0, 1e-9);
    Camera::Snap(m_Camera, "Left");
    EXPECT_NEAR(Read<double>("AngleY"), 0.0, 1e-9);
}

TEST_F(CameraNavigationTest, PanMovesPositionAndLookAtTogether)
{
    Write("Position", maths::Real3(1.0, 2.0, 3.0));
    // Puts both points in one place: even at zero distance a pan must move. A unit counts 0.0001
    // here, so 10 adds 0.001 to x and -20 takes 0.002 from y.
    Write("LookAt", maths::Real3(1.0, 2.0, 3.0));
    Write("Orientation", maths::Quaternion());
    Camera::Pan(m_Camera, 10.0, -20.0);
    EXPECT_TRUE(Read<maths::Real3>("Position").Equals(maths::Real3(1.001, 1.998, 3.0), 1e-9));
    EXPECT_TRUE(Read<maths::Real3>("LookAt").Equals(maths::Real3(1.001, 1.998, 3.0), 1e-9));
}

TEST_F(CameraNavigationTest, ZoomDolliesInPerspectiveAndWidensInOrthographic)
{
    Write("Projection", scene::Projection::Perspective);
    const maths::Real3 position = Read<maths::Real3>("Position");
    const double distance = Distance();
    // The two deltas work against each other, so equal ones cancel and the camera stays put.
    Camera::Zoom(m_Camera, 7.0, 7.0);
    EXPECT_TRUE(Read<maths::Real3>("Position").Equals(position));
    Camera::Zoom(0.0, 10.0);
    EXPECT_LT(Distance(), distance);

    Write("Projection", scene::Projection::Orthographic);
    Write("OrthoWidth", 2.0);
    m_Bus->Clear();
    // A unit changes the width by 0.01: 2 + 100 * 0.01 = 3. The next call would give 3 - 400 *
    // 0.01 = -1, which is refused with a report, and the width stays at 3.
    Camera::Zoom(m_Camera, 0.0, 100.0);
    EXPECT_DOUBLE_EQ(Read<double>("OrthoWidth"), 3.0);
    Camera::Zoom(m_Camera, 400.0, 0.0);
    EXPECT_DOUBLE_EQ(Read<double>("OrthoWidth"), 3.0);
    EXPECT_EQ(m_Bus->CountReports("Ortho width is not valid"), 1);
    EXPECT_EQ(m_Bus->Count("cameraOrthoWidthChanged"), 0);
}

TEST_F(CameraNavigationTest, NonFiniteDeltasWriteNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const maths::Real3 position = Read<maths::Real3>("Position");
    const maths::Quaternion orientation = Read<maths::Quaternion>("Orientation");
    Camera::Orbit(m_Camera, nan, 1.0);
    Camera::Pan(m_Camera, 1.0, inf);
    Camera::Zoom(m_Camera, nan, nan);
    EXPECT_TRUE(Read<maths::Real3>("Position").Equals(position));
    const maths::Quaternion after = Read<maths::Quaternion>("Orientation");
    // NaN never equals itself, so this comparison would also fail if a NaN had reached the stored
    // orientation.
    EXPECT_EQ(after.x, orientation.x);
    EXPECT_EQ(after.w, orientation.w);
}

TEST_F(CameraNavigationTest, UnknownCameraStillAnnounces)
{
    m_Bus->Clear();
    Camera::Snap("no-such-camera", "Up");
    // Navigation announces even when no camera was found.
    EXPECT_EQ(m_Bus->Count("cameraPositionChanged"), 1);
}

} // namespace velk::command::cameranavigationtest
