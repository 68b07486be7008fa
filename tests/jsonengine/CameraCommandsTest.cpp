/*
 * Drives the camera commands through JSON requests and checks both the reply and what the scene
 * then holds. The fixture looks up the default camera's uuid once, and the tests send commands
 * with it, then read the camera back through State() and the announcements and reports through
 * m_Bus. A rejected request shows up in two ways: a missing key, a non-integer projection or a NaN
 * orientation fails the reply, while a value refused further down still gets a succeeded reply and
 * can only be seen in the reports and the unchanged state. Within a test, commands act on the same
 * camera, so the order of sends and table rows matters.
 */
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::jsonengine::cameracommandstest {

using test::json::Keys;
using test::json::Send;

// Everything a camera command may change, read under the mutex.
struct CameraState {
    maths::Real3 position;
    maths::Real3 lookAt;
    maths::Quaternion orientation;
    double fov = 0.0;
    double orthoWidth = 0.0;
    double zNear = 0.0;
    double zFar = 0.0;
    // Starts at -1, which setProjection refuses, so a state that was never filled in cannot pass
    // for a stored 0 or 1.
    int projection = -1;

    // The two points are compared within 1e-12 and everything else exactly. A NaN in any of the
    // exactly compared numbers makes a state unequal even to itself, so "nothing changed" checks
    // also fail if a NaN gets stored.
    bool operator==(const CameraState& o) const
    {
        return position.Equals(o.position, 1e-12) && lookAt.Equals(o.lookAt, 1e-12) && orientation.x == o.orientation.x
            && orientation.y == o.orientation.y && orientation.z == o.orientation.z && orientation.w == o.orientation.w
            && fov == o.fov && orthoWidth == o.orthoWidth && zNear == o.zNear && zFar == o.zFar
            && projection == o.projection;
    }
};

// Holds the uuid of the default camera and a way to take a whole snapshot of it, so that a test
// can compare the camera before and after a command.
class CameraCommandsTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        // The base class has to set up first: the next line already sends a command, and m_Bus is
        // used after it.
        CommandHarness::SetUp();
        m_Camera = Send("scene", "getDefaultCamera").response;
        // A uuid in text form has 36 characters, 32 hex digits and 4 hyphens, so an empty or error
        // reply stops the test here instead of being sent on as a camera id.
        ASSERT_EQ(36u, m_Camera.size());
        // Drops what the set-up announced, so that tests can count events from zero.
        m_Bus->Clear();
    }

    CameraState State() const
    {
        // The whole snapshot is read inside one query, so its fields belong to the same moment.
        return command::CommandRunner::Query([this] {
            namespace A = command::attributes;
            CameraState state;
            state.position = A::Read(m_Camera, "Position", maths::Real3());
            state.lookAt = A::Read(m_Camera, "LookAt", maths::Real3());
            state.orientation = A::Read(m_Camera, "Orientation", maths::Quaternion());
            state.fov = A::Read(m_Camera, "FoV", 0.0);
            state.orthoWidth = A::Read(m_Camera, "OrthoWidth", 0.0);
            state.zNear = A::Read(m_Camera, "ZNear", 0.0);
            state.zFar = A::Read(m_Camera, "ZFar", 0.0);
            state.projection = static_cast<int>(A::Read(m_Camera, "Projection", velk::scene::Projection(-1)));
            return state;
        });
    }

    std::string m_Camera;
};

// Every missing key answers its own text, the first missing in the command's order; a key in another case
// is missing. Nothing moves and nothing is announced.
TEST_F(CameraCommandsTest, MissingKeysAnswerTheirTextsAndChangeNothing)
{
    const std::string c = m_Camera;
    struct Case {
        const char* command;
        Keys keys;
        const char* response;
    };
    // The uuid is looked for before the other keys, and the texts differ between commands ("need
    // an id to find a camera", "need an UUID", "need a UUID"), so they are compared literally. Two
    // rows have every key but an unusable value: "abc" as rx reads as NaN, and "ortho" is no
    // integer.
    const std::vector<Case> cases = {
        { "getName", {}, "need an id to find a camera" },
        { "getName", { { "UUID", c } }, "need an id to find a camera" },
        { "orbit", { { "deltaX", "1" }, { "deltaY", "1" } }, "need an id to find a camera" },
        { "orbit", { { "uuid", c }, { "deltaY", "1" } }, "need a deltaX" },
        { "orbit", { { "uuid", c }, { "deltaX", "1" } }, "need a deltaY" },
        { "pan", { { "uuid", c }, { "deltaX", "1" } }, "need a deltaY" },
        { "zoom", { { "uuid", c }, { "DeltaX", "1" }, { "deltaY", "1" } }, "need a deltaX" },
        { "snap", { { "direction", "Up" } }, "need an id to find a camera" },
        { "snap", { { "uuid", c } }, "need a direction to snap camera" },
        { "setLookAt", { { "uuid", c }, { "x", "1" }, { "y", "1" } }, "need a z" },
        { "setPosition", { { "uuid", c }, { "y", "1" }, { "z", "1" } }, "need a x" },
        { "setPosition", { { "x", "1" }, { "y", "1" }, { "z", "1" } }, "need an id to find a camera" },
        { "setOrientation", { { "rx", "0" }, { "ry", "0" }, { "rz", "0" } }, "need an UUID" },
        { "setOrientation", { { "uuid", c }, { "rx", "0" }, { "rz", "0" } }, "need a ry value" },
        { "setOrientation", { { "uuid", c }, { "rx", "abc" }, { "ry", "0" }, { "rz", "0" } },
            "Error with NaN Exp Map as a parameter" },
        { "setFoV", {}, "need a UUID" },
        { "setFoV", { { "uuid", c } }, "need a FoV" },
        { "setOrthoWidth", { { "uuid", c }, { "orthowidth", "2" } }, "need an orthoWidth" },
        { "setZNear", { { "uuid", c }, { "ZNear", "1" } }, "need a znear" },
        { "setZFar", { { "uuid", c } }, "need a zfar" },
        { "setProjection", { { "projection", "0" } }, "need a UUID" },
        { "setProjection", { { "uuid", c } }, "need a projection" },
        { "setProjection", { { "uuid", c }, { "projection", "ortho" } }, "projection is not a valid integer" },
    };
    // Taken once and compared after the loop, so a change made by any row is caught, though not
    // which row made it.
    const CameraState before = State();
    for (const Case& k : cases) {
        const test::json::Reply answer = Send("camera", k.command, k.keys);
        SCOPED_TRACE(answer.text);
        EXPECT_EQ(k.response, answer.response);
        EXPECT_FALSE(answer.succeeded);
        // The reply names the object and the command even when it fails, so a caller can match it
        // to its request.
        EXPECT_EQ("camera", answer.object);
        EXPECT_EQ(k.command, answer.command);
    }
    EXPECT_TRUE(State() == before);
    EXPECT_TRUE(m_Bus->Events().empty());
}

// The five value setters echo the request with two decimals, taken or refused; a refusal is the layer's
// Warning and leaves the value in force.
TEST_F(CameraCommandsTest, ValueSettersEchoTheRequestTakenOrRefused)
{
    struct Case {
        const char* command;
        const char* key;
        const char* text;
        const char* response;
        double CameraState::*field; // null for the projection
        double stored;
        // True when the row must add exactly one report; false when it must add none.
        bool refused;
    };
    // Rows run in order on one camera, so a refused row expects the value left by the row before
    // it: fov 200 is refused and 40 stays. Numbers are read from the front of the text, so "
    // 35.5deg" gives 35.5 and an empty text gives nan. The projection is cut to an integer, so
    // "1.9" stores 1 and echoes "1.00".
    const std::vector<Case> cases = {
        { "setFoV", "fov", "40", "40.00", &CameraState::fov, 40.0, false },
        { "setFoV", "fov", "200", "200.00", &CameraState::fov, 40.0, true },
        { "setFoV", "fov", "abc", "nan", &CameraState::fov, 40.0, true },
        { "setFoV", "fov", " 35.5deg", "35.50", &CameraState::fov, 35.5, false },
        { "setOrthoWidth", "orthoWidth", "5", "5.00", &CameraState::orthoWidth, 5.0, false },
        { "setOrthoWidth", "orthoWidth", "0", "0.00", &CameraState::orthoWidth, 5.0, true },
        { "setZNear", "znear", "0.5", "0.50", &CameraState::zNear, 0.5, false },
        { "setZNear", "znear", "-1", "-1.00", &CameraState::zNear, 0.5, true },
        { "setZFar", "zfar", "2.5e2", "250.00", &CameraState::zFar, 250.0, false },
        { "setZFar", "zfar", "", "nan", &CameraState::zFar, 250.0, true },
        { "setProjection", "projection", "0", "0.00", nullptr, 0.0, false },
        { "setProjection", "projection", "2", "2.00", nullptr, 0.0, true },
        { "setProjection", "projection", "-1", "-1.00", nullptr, 0.0, true },
        { "setProjection", "projection", "1.9", "1.00", nullptr, 1.0, false },
    };
    for (const Case& k : cases) {
        // Reports pile up over the rows, so each row is judged by the difference from this count.
        const std::size_t reports = m_Bus->Reports().size();
        const test::json::Reply answer = Send("camera", k.command, { { "uuid", m_Camera }, { k.key, k.text } });
        SCOPED_TRACE(answer.text);
        EXPECT_EQ(k.response, answer.response);
        // Holds for refused rows too: the reply alone does not tell a caller whether the value was
        // taken.
        EXPECT_TRUE(answer.succeeded);
        const CameraState state = State();
        // Reads the field through the row's member pointer. The projection is an int, so it has no
        // such pointer and is widened to double for the comparison.
        EXPECT_EQ(k.stored, k.field != nullptr ? state.*k.field : static_cast<double>(state.projection));
        EXPECT_EQ(k.refused ? 1u : 0u, m_Bus->Reports().size() - reports);
    }
}

// The orientation is a rotation vector turned into a quaternion; the echo is the vector as read.
TEST_F(CameraCommandsTest, SetOrientationTurnsTheCameraOrRefusesNaN)
{
    const auto orient = [this](const char* rx, const char* ry, const char* rz) {
        return Send("camera", "setOrientation", { { "uuid", m_Camera }, { "rx", rx }, { "ry", ry }, { "rz", rz } });
    };
    EXPECT_EQ("[0.10, 0.00, 1.57]", orient("0.1", "0", "1.5708").response);
    // The vector's length is the angle in radians and its direction the axis: here about 1.574
    // radians around an axis close to z. The expected value uses the unrounded input, not the two
    // decimals of the echo.
    const maths::Quaternion expected = maths::Real3(0.1, 0.0, 1.5708).ToQuaternion();
    const maths::Quaternion turned = State().orientation;
    EXPECT_NEAR(expected.x, turned.x, 1e-12);
    EXPECT_NEAR(expected.z, turned.z, 1e-12);
    EXPECT_NEAR(expected.w, turned.w, 1e-12);

    EXPECT_EQ("[0.00, 0.00, 0.00]", orient("0", "0", "0").response);
    // A zero vector has no axis, so it must give the identity rotation, whose w is exactly 1.
    EXPECT_EQ(1.0, State().orientation.w);

    // The two accepted turns above may have announced changes; clearing them makes the count below
    // speak for the refused one alone.
    m_Bus->Clear();
    const CameraState before = State();
    // One unreadable component is enough to refuse the whole vector.
    const test::json::Reply refused = orient("0", "0", "x");
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ("Error with NaN Exp Map as a parameter", refused.response);
    EXPECT_TRUE(State() == before);
    EXPECT_EQ(0, m_Bus->Count("cameraOrientationChanged"));
}

// Orbit, pan and zoom answer "done", read the leading number of a delta and move only a camera; a NaN delta or
// a uuid that names no camera moves nothing.
TEST_F(CameraCommandsTest, NavigationAnswersDoneAndMovesOnlyACamera)
{
    const auto navigate = [](const char* command, const std::string& uuid, const char* dx, const char* dy) {
        const test::json::Reply answer
            = Send("camera", command, { { "uuid", uuid }, { "deltaX", dx }, { "deltaY", dy } });
        EXPECT_TRUE(answer.succeeded) << answer.text;
        EXPECT_EQ("done", answer.response) << answer.text;
    };
    const CameraState start = State();
    navigate("orbit", m_Camera, "12abc", "0");
    EXPECT_FALSE(State().position.Equals(start.position, 1e-6));
    // Turning back by the same amount returns to the start only if "12abc" was read as 12.
    navigate("orbit", m_Camera, "-12", "0");
    EXPECT_TRUE(State().position.Equals(start.position, 1e-9));
    EXPECT_EQ(2, m_Bus->Count("cameraPositionChanged"));

    for (const char* command : { "orbit", "pan", "zoom" }) {
        SCOPED_TRACE(command);
        // Taken afresh for each command, because the last step of the previous round moved the
        // camera.
        const CameraState before = State();
        navigate(command, m_Camera, "nan", "3");
        navigate(command, "no-such-camera", "5", "3");
        EXPECT_TRUE(State() == before);
        // The same command with usable input must move the camera, which shows that the two calls
        // above were ignored for their input and not because the command does nothing.
        navigate(command, m_Camera, "5", "3");
        EXPECT_FALSE(State().position.Equals(before.position, 1e-9));
    }
}

// Snap passes any word on: "Up" steps the view, a word in another case answers "done" too.
TEST_F(CameraCommandsTest, SnapPassesTheWordOn)
{
    const CameraState before = State();
    for (const char* direction : { "Up", "up" }) {
        const test::json::Reply answer = Send("camera", "snap", { { "uuid", m_Camera }, { "direction", direction } });
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ("done", answer.response);
    }
    EXPECT_FALSE(State().position.Equals(before.position, 1e-6));
}

// A point is taken or refused as a whole. The reply is "done" either way, so the refusals are
// checked through the unchanged state and one report for each of the two bad points.
TEST_F(CameraCommandsTest, PlacementWritesThePointOrIsRefused)
{
    const auto place = [this](const char* command, const char* x, const char* y, const char* z) {
        const test::json::Reply answer
            = Send("camera", command, { { "uuid", m_Camera }, { "x", x }, { "y", y }, { "z", z } });
        EXPECT_EQ("done", answer.response) << answer.text;
    };
    place("setPosition", "1", "2", "3");
    EXPECT_TRUE(State().position.Equals(maths::Real3(1.0, 2.0, 3.0), 1e-12));
    place("setLookAt", "0", "1", "0");
    EXPECT_TRUE(State().lookAt.Equals(maths::Real3(0.0, 1.0, 0.0), 1e-12));

    const CameraState before = State();
    const std::size_t reports = m_Bus->Reports().size();
    place("setPosition", "abc", "2", "3");
    place("setLookAt", "0", "", "0");
    EXPECT_TRUE(State() == before);
    EXPECT_EQ(2u, m_Bus->Reports().size() - reports);
}

// getName answers any node's name, read under the mutex; the empty text for a uuid that names no node.
TEST_F(CameraCommandsTest, GetNameAnswersAnyNodesName)
{
    const std::string hips = ImportCharacter();
    struct Case {
        std::string uuid;
        const char* name;
    };
    // An empty uuid is a key that is present, so it succeeds with an empty name, unlike the
    // request without the key, which fails.
    for (const Case& k :
        std::vector<Case> { { m_Camera, "defaultCamera" }, { hips, "Hips" }, { "no-such-node", "" }, { "", "" } }) {
        const test::json::Reply answer = Send("camera", "getName", { { "uuid", k.uuid } });
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(k.name, answer.response) << k.uuid;
    }
}

// Through JSON alone: find the camera, frame it orthographically, zoom, and read back what the scene holds.
TEST_F(CameraCommandsTest, ScenarioThroughJsonAlone)
{
    const std::string camera = Send("scene", "getCameraByName", { { "name", "defaultCamera" } }).response;
    EXPECT_EQ(m_Camera, camera);
    EXPECT_EQ(1u, test::json::UuidSet(Send("scene", "getCameras").response).count(camera));
    EXPECT_EQ("defaultCamera", Send("camera", "getName", { { "uuid", camera } }).response);

    // The projection is set before the zoom because it decides what a zoom changes: with 0 the
    // width changes and the position stays, while under the projection the fixture starts with,
    // zoom moves the position.
    EXPECT_EQ("0.00", Send("camera", "setProjection", { { "uuid", camera }, { "projection", "0" } }).response);
    EXPECT_EQ("4.00", Send("camera", "setOrthoWidth", { { "uuid", camera }, { "orthoWidth", "4" } }).response);
    EXPECT_EQ("done",
        Send("camera", "setPosition", { { "uuid", camera }, { "x", "0" }, { "y", "1" }, { "z", "-5" } }).response);
    EXPECT_EQ("done", Send("camera", "zoom", { { "uuid", camera }, { "deltaX", "0" }, { "deltaY", "10" } }).response);

    const CameraState state = State();
    EXPECT_EQ(0, state.projection);
    EXPECT_NE(4.0, state.orthoWidth);
    EXPECT_TRUE(state.position.Equals(maths::Real3(0.0, 1.0, -5.0), 1e-12));
    // The panels read the same value back through the node commands.
    const QJsonObject width = QJsonDocument::fromJson(
        QByteArray::fromStdString(
            Send("node", "getAttributeInfos", { { "uuid", camera }, { "attName", "OrthoWidth" } }).response))
                                  .object();
    // The value has been through JSON text, so it is compared within a few units in the last
    // place.
    EXPECT_DOUBLE_EQ(state.orthoWidth, width.value("value").toDouble());
}

} // namespace velk::jsonengine::cameracommandstest
