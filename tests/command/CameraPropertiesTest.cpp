/*
 * Checks the camera's property setters: which values they accept, what they return, which signals
 * and reports follow, and whether the scene counts as modified. Values are placed and read with
 * the fixture's SetValue and Value, while the commands under test are called through Camera. The
 * setters differ on purpose in these effects: lens values mark the scene as modified, whereas
 * placing the view does not. The bus record is compared as a whole list, so order and absence of
 * signals are tested too, and a test clears it before a new stage.
 */
#include "command/Camera.h"
#include "command/CameraImpl.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

using List = std::vector<std::string>;
constexpr double kCameraNaN = std::numeric_limits<double>::quiet_NaN();

class CameraPropertiesTest : public test::LockedValues<test::CommandHarness> {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        m_Camera = Scene::GetDefaultCamera();
    }

    // Compares component by component, so a failure shows which axis is off; the label tells apart
    // several checks in one test.
    static void ExpectNear(const maths::Real3& actual, const maths::Real3& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
    }

    std::string m_Camera;
};

TEST_F(CameraPropertiesTest, DoubleSettersValidateEachValueOnItsOwn)
{
    // One row is one setter call. The report is read just for refused values, so accepted rows
    // leave it null.
    struct Case {
        double (*setter)(const std::string&, double);
        const char* attribute;
        double value;
        bool written;
        const char* signal;
        const char* report;
    };
    // Field of view must lie strictly between 0 and 180: both ends are refused and 179.9 is taken.
    // An accepted row has to differ from the value stored at that moment, because setting an equal
    // value emits nothing.
    const Case cases[] = {
        { &Camera::SetFoV, "FoV", 180.0, false, "cameraFoVChanged", "Field of view is not valid" },
        { &Camera::SetFoV, "FoV", 0.0, false, "cameraFoVChanged", "Field of view is not valid" },
        { &Camera::SetFoV, "FoV", -1.0, false, "cameraFoVChanged", "Field of view is not valid" },
        { &Camera::SetFoV, "FoV", kCameraNaN, false, "cameraFoVChanged", "Field of view is not valid" },
        { &Camera::SetFoV, "FoV", 179.9, true, "cameraFoVChanged", nullptr },
        { &Camera::SetZNear, "ZNear", 0.0, false, "cameraZNearChanged", "ZNear is not valid" },
        // Each depth on its own: a near plane beyond the far plane is taken.
        { &Camera::SetZNear, "ZNear", 5000.0, true, "cameraZNearChanged", nullptr },
        { &Camera::SetZFar, "ZFar", -2.0, false, "cameraZFarChanged", "ZFar is not valid" },
        { &Camera::SetZFar, "ZFar", 20.0, true, "cameraZFarChanged", nullptr },
        { &Camera::SetOrthoWidth, "OrthoWidth", kCameraNaN, false, "cameraOrthoWidthChanged",
            "Ortho width is not valid" },
        { &Camera::SetOrthoWidth, "OrthoWidth", 12.5, true, "cameraOrthoWidthChanged", nullptr },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        // Rows share one scene, so the flag is lowered again to keep an earlier accepted row from
        // showing up in this one.
        m_Graph->SetModified(false);
        const double before = Value<double>(m_Camera, c.attribute);
        const double returned = c.setter(m_Camera, c.value);
        // The setter hands back the value it was given, even a refused one. NaN is not equal to
        // itself and needs the second test.
        EXPECT_TRUE(returned == c.value || (std::isnan(returned) && std::isnan(c.value))) << c.attribute;
        EXPECT_EQ(Value<double>(m_Camera, c.attribute), c.written ? c.value : before) << c.attribute << " " << c.value;
        if (c.written) {
            // The orthographic width is that camera's zoom: it places the view and leaves the scene its file.
            const bool zoom = std::string(c.attribute) == "OrthoWidth";
            // An accepted lens value first marks the scene, then emits its own signal, then asks
            // for a redraw.
            const List expected = zoom ? List { c.signal, "glViewportChanged" }
                                       : List { "sceneModified", c.signal, "glViewportChanged" };
            EXPECT_EQ(m_Bus->Signals(), expected) << c.attribute;
            EXPECT_EQ(m_Graph->IsModified(), !zoom) << c.attribute;
        } else {
            EXPECT_EQ(m_Bus->CountReports(c.report), 1) << c.attribute << " " << c.value;
            // A refusal still emits the property's signal and the redraw, although the stored
            // value has not changed.
            EXPECT_EQ(m_Bus->Signals(), (List { c.signal, "glViewportChanged" })) << c.attribute;
            EXPECT_FALSE(m_Graph->IsModified()) << c.attribute;
        }
    }
    m_Bus->Clear();
    // Two silent cases: a value equal to the stored one, and a uuid that names no camera.
    Camera::SetZNear(m_Camera, Value<double>(m_Camera, "ZNear"));
    Camera::SetFoV("not-a-camera", 30.0);
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(CameraPropertiesTest, ProjectionIsZeroOrOneWithoutAVersion)
{
    for (int refused : { -1, 2 }) {
        m_Bus->Clear();
        // Like the other setters, this returns the argument even when it is refused.
        EXPECT_EQ(Camera::SetProjection(m_Camera, refused), refused);
        EXPECT_EQ(m_Bus->CountReports("Projection type is not valid"), 1);
        EXPECT_EQ(m_Bus->Signals(), (List { "cameraProjectionChanged", "glViewportChanged" }));
    }
    m_Bus->Clear();
    Camera::SetProjection(m_Camera, 0);
    EXPECT_EQ(Value<scene::Projection>(m_Camera, "Projection"), scene::Projection::Orthographic);
    // The modified flag checked below is raised without a sceneModified signal, unlike the lens
    // setters, which do both.
    EXPECT_EQ(m_Bus->Signals(), (List { "cameraProjectionChanged", "glViewportChanged" }));
    // No version, but the file holds the camera.
    EXPECT_TRUE(m_Graph->IsModified());
    m_Bus->Clear();
    // Setting the same projection again is silent, so the first call above counts on a camera that
    // did not start as orthographic.
    Camera::SetProjection(m_Camera, 0);
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(CameraPropertiesTest, PositionCarriesTheLookAtAlongAndLookAtStandsAlone)
{
    SetValue(m_Camera, "Position", maths::Real3(0.0, 2.0, 5.0));
    SetValue(m_Camera, "LookAt", maths::Real3(0.0, 0.0, 0.0));
    // The move from (0, 2, 5) to (1, 2, 5) is one unit in x, and the same offset takes the look-at
    // from (0, 0, 0) to (1, 0, 0).
    Camera::SetPosition(m_Camera, 1.0, 2.0, 5.0);
    ExpectNear(Value<maths::Real3>(m_Camera, "Position"), maths::Real3(1.0, 2.0, 5.0), "position");
    ExpectNear(Value<maths::Real3>(m_Camera, "LookAt"), maths::Real3(1.0, 0.0, 0.0), "look-at follows");
    Camera::SetLookAt(m_Camera, 4.0, 4.0, 4.0);
    ExpectNear(Value<maths::Real3>(m_Camera, "Position"), maths::Real3(1.0, 2.0, 5.0), "position stays");
    ExpectNear(Value<maths::Real3>(m_Camera, "LookAt"), maths::Real3(4.0, 4.0, 4.0), "look-at");
    // The record has not been cleared since SetUp, so the exact match also shows that SetValue
    // emits no signal.
    EXPECT_EQ(m_Bus->Signals(),
        (List { "cameraPositionChanged", "glViewportChanged", "cameraLookAtChanged", "glViewportChanged" }));
    // Where the camera stands is how the user looks at the scene: the file keeps it, but it is no work to lose.
    EXPECT_FALSE(m_Graph->IsModified());

    m_Bus->Clear();
    // One NaN component refuses the whole point. The valid x of 1 is not written either, which the
    // last check proves by finding (4, 4, 4).
    Camera::SetLookAt(m_Camera, 1.0, kCameraNaN, 0.0);
    Camera::SetPosition(m_Camera, kCameraNaN, 0.0, 0.0);
    EXPECT_EQ(m_Bus->CountReports("Given (x, y, z) is not a valid camera look at."), 1);
    EXPECT_EQ(m_Bus->CountReports("Given (x, y, z) is not a valid camera position"), 1);
    EXPECT_EQ(m_Bus->Signals(),
        (List { "cameraLookAtChanged", "glViewportChanged", "cameraPositionChanged", "glViewportChanged" }));
    ExpectNear(Value<maths::Real3>(m_Camera, "LookAt"), maths::Real3(4.0, 4.0, 4.0), "kept");
}

TEST_F(CameraPropertiesTest, OrientationTurnsTheLookAtAboutThePosition)
{
    SetValue(m_Camera, "Position", maths::Real3(0.0, 0.0, 10.0));
    SetValue(m_Camera, "LookAt", maths::Real3(0.0, 0.0, 0.0));
    const maths::Quaternion current = Value<maths::Quaternion>(m_Camera, "Orientation");
    // The look-at is turned by the difference between the old and the new orientation. Setting the
    // current one therefore leaves it in place, wherever the orientation itself points. Unlike an
    // unchanged lens value, this call still emits its signals.
    Camera::SetOrientation(m_Camera, current);
    ExpectNear(Value<maths::Real3>(m_Camera, "LookAt"), maths::Real3(0.0, 0.0, 0.0), "same orientation");
    EXPECT_EQ(m_Bus->Signals(), (List { "cameraOrientationChanged", "glViewportChanged" }));

    // A further quarter turn about y carries the point ten units in front of the camera to its side.
    const maths::Quaternion turned = current * maths::Quaternion(maths::Real3(0.0, 1.0, 0.0), 1.5707963267948966);
    Camera::SetOrientation(m_Camera, turned);
    const maths::Real3 lookAt = Value<maths::Real3>(m_Camera, "LookAt");
    // The offset from the camera starts as (0, 0, -10). After a quarter turn about y it lies along
    // x with length 10, so the look-at keeps y = 0 and has the camera's own z of 10. The checks
    // leave open to which side it went.
    EXPECT_NEAR((lookAt - maths::Real3(0.0, 0.0, 10.0)).Length(), 10.0, 1e-9);
    EXPECT_NEAR(lookAt.y, 0.0, 1e-9);
    EXPECT_NEAR(lookAt.z, 10.0, 1e-9);
    ExpectNear(Value<maths::Real3>(m_Camera, "Position"), maths::Real3(0.0, 0.0, 10.0), "position stays");

    m_Bus->Clear();
    Camera::SetOrientation(m_Camera, maths::Quaternion(0.0, kCameraNaN, 0.0, 1.0));
    EXPECT_EQ(m_Bus->CountReports("Given (x, y, z) is not a valid camera orientation"), 1);
    EXPECT_EQ(m_Bus->Signals(), (List { "cameraOrientationChanged", "glViewportChanged" }));
}

TEST_F(CameraPropertiesTest, AUuidThatNamesNoCameraChangesAndEmitsNothing)
{
    Camera::SetPosition("not-a-camera", 1.0, 2.0, 3.0);
    Camera::SetLookAt("not-a-camera", 1.0, 2.0, 3.0);
    Camera::SetOrientation("not-a-camera", maths::Quaternion());
    Camera::SetProjection("not-a-camera", 1);
    // The result of a joint lookup that finds nothing must be as harmless as an unknown uuid.
    Camera::SetPosition(Scene::GetJointByName("none"), 1.0, 2.0, 3.0);
    // Has to come before GetOrientation: setters say nothing about an unknown camera, while this
    // getter reports it and returns the identity.
    EXPECT_TRUE(m_Bus->Events().empty());
    const maths::Quaternion identity = Camera::GetOrientation("not-a-camera");
    EXPECT_EQ(identity, maths::Quaternion());
    EXPECT_EQ(m_Bus->CountReports("names no camera"), 1);
    EXPECT_EQ(Camera::GetAll(), List { m_Camera });
}

TEST_F(CameraPropertiesTest, ResetDefaultCameraGivesTheStartUpView)
{
    // Moves every property checked below away from its start, so the test can tell what the reset
    // restores from what it leaves.
    Camera::SetPosition(m_Camera, 7.0, -3.0, 2.0);
    Camera::SetOrientation(m_Camera, maths::Quaternion(maths::Real3(1.0, 2.0, 3.0), 0.9));
    Camera::SetLookAt(m_Camera, 9.0, 9.0, 9.0);
    Camera::SetFoV(m_Camera, 60.0);
    Camera::SetProjection(m_Camera, 0);
    Camera::SetOrthoWidth(m_Camera, 3.0);
    m_Bus->Clear();

    Camera::ResetDefaultCamera();
    ExpectNear(Value<maths::Real3>(m_Camera, "Position"), maths::Real3(0.0, 2.0, 5.0), "position");
    ExpectNear(Value<maths::Real3>(m_Camera, "LookAt"), maths::Real3(0.0, 0.0, 0.0), "look-at");
    const maths::Real3 angles = Value<maths::Quaternion>(m_Camera, "Orientation").ToEuler(maths::Real3::YXZ);
    // From (0, 2, 5) to the origin the sight drops 2 over a run of 5, so the pitch is atan(2 / 5),
    // about 21.8 degrees. A positive pitch looks down.
    EXPECT_NEAR(angles.x, std::atan(0.4), 1e-9);
    // The camera looks along its own +Z and the origin lies towards -Z, which takes half a turn.
    // Plus and minus pi are the same yaw, hence fabs.
    EXPECT_NEAR(std::fabs(angles.y), 3.141592653589793, 1e-9);
    EXPECT_NEAR(angles.z, 0.0, 1e-9);
    // The reset covers position, look-at and orientation. Field of view, orthographic width and
    // projection keep the user's values.
    EXPECT_EQ(Value<double>(m_Camera, "FoV"), 60.0);
    EXPECT_EQ(Value<double>(m_Camera, "OrthoWidth"), 3.0);
    EXPECT_EQ(Value<scene::Projection>(m_Camera, "Projection"), scene::Projection::Orthographic);
    // The reset emits a single redraw and none of the signals that the individual setters would
    // send.
    EXPECT_EQ(m_Bus->Signals(), List { "glViewportChanged" });
    EXPECT_TRUE(m_Bus->Reports().empty());
}

} // namespace
} // namespace velk::command
