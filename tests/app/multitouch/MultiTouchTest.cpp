/*
 * Feeds hand-built finger packets to the touch callback and checks both the action it returns and
 * what moved as a result: camera, curve view settings or framing calls sent to the renderer. The
 * fixture builds the packets and takes snapshots of that state, which the tests compare before and
 * after a gesture. The callback keeps the last finger count and position between calls, so a
 * gesture takes two packets with the same count: one that records and one that navigates. The
 * application's active flag and the scene mode also outlive a single call, so the fixture puts
 * them back after each test.
 */
#include "app/multitouch/MultiTouch.h"

#include "command/AnimCurvesView.h"
#include "command/Camera.h"
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/Scene.h"
#include "jsengine/state/ApplicationState.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::app::multitouchtest {

using Action = MultiTouch::FingerAction;

// What a finger gesture can change: the default camera, the curve view's zoom and offset, and the framing
// requests the renderer receives.
struct ViewState {
    maths::Real3 Position;
    maths::Real3 LookAt;
    maths::Quaternion Orientation;
    std::vector<std::string> Frames;
    double CurvesScale = 0.0;
    double CurvesOffset = 0.0;
    double PlaybackScale = 0.0;
};

class MultiTouchTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        // The base class goes first, because the camera lookup needs its scene. The active flag
        // must be on before the six-finger packet, since inactive packets do not register their
        // count.
        CommandHarness::SetUp();
        jsengine::ApplicationState::SetActive(true);
        m_Camera = command::Scene::GetDefaultCamera();
        ASSERT_FALSE(m_Camera.empty());
        ForgetFingerCount();
    }

    void TearDown() override
    {
        // Both settings are static state that tests change. Resetting them here also covers a test
        // that an ASSERT ends early, for example in a curve view row.
        jsengine::ApplicationState::SetActive(true);
        command::Scene::SetSceneMode(0);
        CommandHarness::TearDown();
    }

    // The callback remembers the last finger count across calls: six fingers, which navigate nothing, make
    // the next packet of any other count only record.
    void ForgetFingerCount() { Send(Fingers(6, 0.0f, 0.0f)); }

    // The fingers are taken by value, so whatever the callback writes into the packet stays in
    // this copy and the caller's vector is unchanged. The packet only points into that copy, which
    // lives until the call returns.
    int Send(std::vector<TouchFinger> fingers, const TouchDevice* device = nullptr)
    {
        TouchFingerPacket packet;
        packet.FingerCount = static_cast<int>(fingers.size());
        packet.Fingers = fingers.empty() ? nullptr : fingers.data();
        return MultiTouch::OnFingers(&packet, const_cast<TouchDevice*>(device));
    }

    // Only the last finger gets the position; the others keep their default coordinates. The count
    // must be at least 1, because back() on an empty vector is undefined. State 2 navigates in
    // these tests, while state 1 is answered with FingerDown.
    static std::vector<TouchFinger> Fingers(int count, float x, float y, int state = 2)
    {
        std::vector<TouchFinger> fingers(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            fingers[static_cast<size_t>(i)].FingerID = i;
            fingers[static_cast<size_t>(i)].Confidence = true;
            fingers[static_cast<size_t>(i)].TouchState = state;
        }
        fingers.back().X = x;
        fingers.back().Y = y;
        return fingers;
    }

    // V cannot be deduced from the arguments, so callers must name it, as in Read<double>(view,
    // "Scale").
    template <typename V> V Read(const std::string& uuid, const char* attribute)
    {
        return command::CommandRunner::Query([&] { return command::attributes::Read(uuid, attribute, V()); });
    }

    // Frames holds the framing calls logged since the renderer's log was last cleared, so a test
    // that looks at them clears the log before its gesture.
    ViewState State()
    {
        ViewState state;
        state.Position = Read<maths::Real3>(m_Camera, "Position");
        state.LookAt = Read<maths::Real3>(m_Camera, "LookAt");
        state.Orientation = Read<maths::Quaternion>(m_Camera, "Orientation");
        for (const auto& call : m_Renderer->Calls()) {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test.
            if (call.rfind("Frame", 0) == 0)
                state.Frames.push_back(call);
        }
        const std::string view = command::Scene::GetDefaultAnimCurvesViewSettings();
        state.CurvesScale = Read<double>(view, "Scale");
        state.CurvesOffset = Read<double>(view, "Offset");
        state.PlaybackScale = Read<double>(view, "AcvPlaybackZoom");
        return state;
    }

    std::string m_Camera;
};

TEST_F(MultiTouchTest, DriverLibraryIsNotPresentHere)
{
    // These expectations hold only on a machine without the touch driver's library.
    EXPECT_FALSE(MultiTouch::LoadLibrary());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MultiTouch::Initialize(0, 0, 800, 600));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Connection to driver unsuccessful: Driver Not Found\n");
    // Without devices a resize has nothing to move.
    MultiTouch::UpdateViewRect(10, 10, 400, 300);
}

TEST_F(MultiTouchTest, ErrorTextsByCode)
{
    // The codes 7 and -1 sit just outside the known range of 0 to 6 and check the fallback text on
    // both sides.
    const std::vector<std::pair<int, const char*>> cases = { { 0, "Success" }, { 1, "Driver Not Found" },
        { 2, "Bad Version" }, { 3, "API Outdated" }, { 4, "Invalid Parameter" }, { 5, "Quit" },
        { 6, "Buffer Too Small" }, { 7, "Unknown Error" }, { -1, "Unknown Error" } };
    for (const auto& [code, text] : cases) {
        testing::internal::CaptureStderr();
        MultiTouch::ErrorText(code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(text) + "\n") << code;
    }
}

// The second packet of each row comes after a first one at (1, 1) with the same finger count.
struct GestureCase {
    const char* Name;
    unsigned SceneMode;
    int Fingers;
    float X;
    float Y;
    int Result;
    bool CameraMoves;
    bool CurvesChange;
    // Null means the gesture must cause no framing call; otherwise this is the start of the one
    // call expected.
    const char* Frame;
};

// Each row runs the same steps: reset the camera, set the scene mode, record a first packet, take
// a snapshot, send the second packet and compare. In mode 0 the gestures act on the camera, in
// mode 1 on the curve view. The "horizontal only" row moves by (4, 0) and the "vertical only" row
// by (0, 4); both stay below the threshold because one axis has not moved.
TEST_F(MultiTouchTest, FingerCountsNavigateByView)
{
    const std::vector<GestureCase> cases = {
        { "zoom", 0, 2, 1.1f, 1.2f, Action::Navigated, true, false, nullptr },
        { "orbit", 0, 3, 5.0f, 3.0f, Action::Navigated, true, false, nullptr },
        { "pan", 0, 4, 5.0f, 3.0f, Action::Navigated, true, false, nullptr },
        { "frame joints", 0, 5, 5.0f, 3.0f, Action::Navigated, false, false, "FrameJoints" },
        { "one finger", 0, 1, 5.0f, 3.0f, Action::Navigated, false, false, nullptr },
        { "horizontal only", 0, 3, 5.0f, 1.0f, Action::BelowThreshold, false, false, nullptr },
        { "vertical only", 0, 3, 1.0f, 5.0f, Action::BelowThreshold, false, false, nullptr },
        { "curves scale", 1, 2, 5.0f, 3.0f, Action::Navigated, false, true, nullptr },
        { "curves playback scale", 1, 3, 0.75f, 0.75f, Action::Navigated, false, true, nullptr },
        { "curves offset", 1, 4, 5.0f, 3.0f, Action::Navigated, false, true, nullptr },
        { "frame keys", 1, 5, 5.0f, 3.0f, Action::Navigated, false, false, "FrameKeys" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        command::Camera::ResetDefaultCamera();
        command::Scene::SetSceneMode(c.SceneMode);
        EXPECT_EQ(Send(Fingers(c.Fingers, 1.0f, 1.0f)), Action::CountChanged);
        // Clearing here drops whatever the reset, the mode switch and the first packet logged, so
        // Frames shows the second packet's calls alone.
        m_Renderer->ClearCalls();
        const ViewState before = State();
        EXPECT_EQ(Send(Fingers(c.Fingers, c.X, c.Y)), c.Result);
        const ViewState after = State();
        // The comparison is exact, so even a tiny change counts as a move.
        const bool cameraMoved = !(after.Position == before.Position) || !(after.LookAt == before.LookAt)
            || !(after.Orientation == before.Orientation);
        EXPECT_EQ(cameraMoved, c.CameraMoves);
        const bool curvesChanged = after.CurvesScale != before.CurvesScale || after.CurvesOffset != before.CurvesOffset
            || after.PlaybackScale != before.PlaybackScale;
        EXPECT_EQ(curvesChanged, c.CurvesChange);
        if (c.Frame != nullptr) {
            // This has to be an ASSERT, because front() on an empty vector is undefined. A failure
            // ends the whole test, not just the row.
            ASSERT_EQ(after.Frames.size(), 1u);
            EXPECT_EQ(after.Frames.front().rfind(c.Frame, 0), 0u) << after.Frames.front();
        } else {
            EXPECT_TRUE(after.Frames.empty());
        }
        // Neighbouring rows can use the same finger count, as the two single-axis rows do. Without
        // this packet the next row's first one would not return CountChanged.
        ForgetFingerCount();
    }
}

TEST_F(MultiTouchTest, TwoFingersZoomByTenTimesTheMove)
{
    command::Camera::ResetDefaultCamera();
    EXPECT_EQ(Send(Fingers(2, 1.0f, 1.0f)), Action::CountChanged);
    EXPECT_EQ(Send(Fingers(2, 1.1f, 1.2f)), Action::Navigated);
    const ViewState byFingers = State();

    command::Camera::ResetDefaultCamera();
    // The differences start from the float values, as the packet's do, because 1.1f is not exactly
    // 1.1. The call below comes to about Zoom(-1, 2), and the same rounding lets the results be
    // compared exactly.
    const double dx = static_cast<double>(1.1f) - 1.0;
    const double dy = static_cast<double>(1.2f) - 1.0;
    command::Camera::Zoom(-10.0 * dx, 10.0 * dy);
    const ViewState direct = State();
    EXPECT_EQ(byFingers.Position, direct.Position);
    EXPECT_EQ(byFingers.LookAt, direct.LookAt);
}

TEST_F(MultiTouchTest, SmallMovesAddUpUntilBothAxesPassTheThreshold)
{
    command::Camera::ResetDefaultCamera();
    const ViewState start = State();
    EXPECT_EQ(Send(Fingers(3, 1.0f, 1.0f)), Action::CountChanged);
    // The move is (0.5, 0), so y holds it back. Had this packet been stored, the next one would
    // measure (0, 0.5) and be held back too.
    EXPECT_EQ(Send(Fingers(3, 1.5f, 1.0f)), Action::BelowThreshold);
    EXPECT_EQ(State().Orientation, start.Orientation);
    // The held-back move counts from the last stored finger, (1, 1), not from (1.5, 1).
    EXPECT_EQ(Send(Fingers(3, 1.5f, 1.5f)), Action::Navigated);
    EXPECT_FALSE(State().Orientation == start.Orientation);
}

TEST_F(MultiTouchTest, FingerDownAndCountChangesOnlyRecord)
{
    command::Camera::ResetDefaultCamera();
    const ViewState start = State();
    EXPECT_EQ(Send(Fingers(3, 1.0f, 1.0f)), Action::CountChanged);
    // The count is unchanged and the finger has moved by (3, 3), yet state 1 keeps the packet from
    // orbiting.
    EXPECT_EQ(Send(Fingers(3, 4.0f, 4.0f, 1)), Action::FingerDown);
    // Lifting one finger records the new count; the next move zooms with two.
    EXPECT_EQ(Send(Fingers(2, 9.0f, 9.0f)), Action::CountChanged);
    EXPECT_EQ(State().Position, start.Position);
    EXPECT_EQ(State().Orientation, start.Orientation);
    // The move is (0.5, 0.5) from the recorded (9, 9). A changed position with an unchanged
    // orientation tells a zoom from an orbit.
    EXPECT_EQ(Send(Fingers(2, 9.5f, 9.5f)), Action::Navigated);
    EXPECT_FALSE(State().Position == start.Position);
    EXPECT_EQ(State().Orientation, start.Orientation);
}

TEST_F(MultiTouchTest, NothingHappensWhileInactiveOrWithoutConfidentFingers)
{
    command::Camera::ResetDefaultCamera();
    const ViewState start = State();
    jsengine::ApplicationState::SetActive(false);
    // Ignored packets also return Navigated, so the result alone proves nothing; the orientation
    // check further down does.
    EXPECT_EQ(Send(Fingers(3, 1.0f, 1.0f)), Action::Navigated);
    EXPECT_EQ(Send(Fingers(3, 5.0f, 5.0f)), Action::Navigated);
    jsengine::ApplicationState::SetActive(true);

    auto unsure = Fingers(3, 5.0f, 5.0f);
    for (auto& finger : unsure)
        finger.Confidence = false;
    // This packet must not record its count either, or the last one, also with three fingers,
    // would not return CountChanged.
    EXPECT_EQ(Send(unsure), Action::Navigated);
    EXPECT_EQ(State().Orientation, start.Orientation);
    // The inactive packets left the count unseen: the next confident packet only records.
    EXPECT_EQ(Send(Fingers(3, 1.0f, 1.0f)), Action::CountChanged);
}

TEST_F(MultiTouchTest, SurfaceWithoutDisplayScalesFingersToTheView)
{
    TouchDevice surface;
    surface.Capability.DeviceType = 0;
    surface.ViewRect[2] = 800.0f;
    surface.ViewRect[3] = 600.0f;
    auto fingers = Fingers(2, 0.5f, 0.25f);
    EXPECT_EQ(Send(fingers, &surface), Action::CountChanged);
    // The packet is scaled in place.
    TouchFingerPacket packet;
    // The packet is built by hand because Send works on a copy, which would hide the scaling. With
    // a view of 800 by 600, (0.5, 0.25) becomes (400, 150).
    packet.FingerCount = 2;
    packet.Fingers = fingers.data();
    fingers.back().X = 0.5f;
    fingers.back().Y = 0.25f;
    MultiTouch::OnFingers(&packet, &surface);
    EXPECT_FLOAT_EQ(fingers.back().X, 400.0f);
    EXPECT_FLOAT_EQ(fingers.back().Y, 150.0f);
}

} // namespace velk::app::multitouchtest
