/*
 * Drives the curve view's commands through AnimCurvesView, Scene and AnimCurvesViewImpl, then
 * compares what they return with what they stored and announced. View state is read back from one
 * settings node, and selection state from a group node plus a component mask on each key. A fake
 * renderer supplies the pick answers, while m_Bus counts signals and reports since its last Clear,
 * so tests clear it before the calls they measure. Many case tables run as a sequence, where a row
 * starts from the values the previous row left behind.
 */
#include "command/AnimCurvesView.h"
#include "command/AnimCurvesViewImpl.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::curveviewtest {
namespace {

namespace T = scene::NodeTypes;
using Picked = RendererFacade::PickedKey;

// Tests use the Value and SetValue helpers without holding gSceneMutex. Code that has taken the
// mutex goes through m_Graph or the Impl functions instead, and the fixture keeps the two styles
// apart.
class AnimCurvesViewTest : public test::LockedValues<test::CommandHarness> {
protected:
    void SetUp() override
    {
        // The harness comes first because the two lookups below need its scene.
        test::CommandHarness::SetUp();
        m_Settings = SceneImpl::GetDefaultAnimCurvesViewSettings();
        m_Group = SceneImpl::GetDefaultKeysInACVSelectionGroup();
    }

    // A key of the given type with its transform holding the value, as keying makes it.
    std::string NewKey(int type, const std::string& name = "Key")
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const std::string key = m_Graph->CreateNode(type, name);
        const std::string transform = m_Graph->CreateNode(T::Transform, "_Transform");
        // Just this first connection has to succeed. The result of the rotation connection is
        // ignored, so a key type that refuses it still gives a usable key.
        EXPECT_TRUE(m_Graph->Connect(transform, "WorldTransform", key, "ParentTransform"));
        m_Graph->Connect(transform, "WorldRotation", key, "ParentRotation");
        m_Transforms[key] = transform;
        return key;
    }

    double Setting(const char* attribute) { return Value<double>(m_Settings, attribute); }
    void SetSetting(const char* attribute, double value) { SetValue(m_Settings, attribute, value); }
    // The mode is a bit mask of selected components: 1 is X, 2 is Y and 4 is Z, so 5 means X and
    // Z. It is cast to int so that tests can write the masks as plain numbers.
    int Mode(const std::string& key)
    {
        return static_cast<int>(Value<scene::KeyManipulationMode>(key, "KeyManipulationMode"));
    }
    void SetMode(const std::string& key, int mode)
    {
        SetValue(key, "KeyManipulationMode", static_cast<scene::KeyManipulationMode>(mode));
    }
    std::vector<std::string> Nodes() { return Value<std::vector<std::string>>(m_Group, "Nodes"); }
    std::string Leader() { return Value<std::string>(m_Group, "Leader"); }
    // Writes the group directly, bypassing the selection commands, so no sceneSelectionChanged is
    // sent. The last key becomes the leader, and an empty list clears it.
    void Select(const std::vector<std::string>& keys)
    {
        SetValue(m_Group, "Nodes", keys);
        SetValue(m_Group, "Leader", keys.empty() ? std::string() : keys.back());
    }
    // Mode 1 is what the curve view's click and rectangle tests need; the camera view test keeps
    // the harness's mode.
    void SetSceneMode(int mode) { SetValue(SceneImpl::GetDefaultSceneSettings(), "SceneMode", mode); }

    std::string m_Settings;
    std::string m_Group;
    std::map<std::string, std::string> m_Transforms;
};

// Visibility, opacity.

TEST_F(AnimCurvesViewTest, VisibilitySettersRedrawOnlyOnChange)
{
    struct Case {
        bool (*set)(bool);
        bool (*get)();
    };
    const Case cases[] = {
        { &AnimCurvesView::SetTxVisibility, &AnimCurvesView::GetTxVisibility },
        { &AnimCurvesView::SetTyVisibility, &AnimCurvesView::GetTyVisibility },
        { &AnimCurvesView::SetTzVisibility, &AnimCurvesView::GetTzVisibility },
        { &AnimCurvesView::SetRxVisibility, &AnimCurvesView::GetRxVisibility },
        { &AnimCurvesView::SetRyVisibility, &AnimCurvesView::GetRyVisibility },
        { &AnimCurvesView::SetRzVisibility, &AnimCurvesView::GetRzVisibility },
    };
    // Each curve starts visible, so set(true) changes nothing and must not redraw, while
    // set(false) must redraw once. The setters return the stored visibility, which is why a
    // successful hide returns false.
    for (const Case& c : cases) {
        m_Bus->Clear();
        EXPECT_TRUE(c.get());
        EXPECT_TRUE(c.set(true));
        EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
        EXPECT_FALSE(c.set(false));
        EXPECT_FALSE(c.get());
        EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
    }
    EXPECT_EQ(m_Bus->Count("sceneModified"), 0);
}

// The stored opacity starts at 80, so the first call is a no-op without a redraw. 150.5 shows that
// nothing clamps at 100, and it has an exact float and double form, so plain equality works.
TEST_F(AnimCurvesViewTest, LayerOpacityTakesAnyValue)
{
    EXPECT_EQ(AnimCurvesView::SetACVLayerOpacity(80.0F), 80.0F);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_EQ(AnimCurvesView::SetACVLayerOpacity(150.5F), 150.5F);
    EXPECT_EQ(Setting("AcvLayerOpacity"), 150.5);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
}

// The window.

TEST_F(AnimCurvesViewTest, WindowEdgesStayInsideTheIntervalAndOneStepApart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SetTimeValue("StartFrame", 0.0);
    SetTimeValue("EndFrame", 100.0);
    SetTimeValue("Snapping", 2.0);
    // Rows depend on their order, as each one starts from the window the previous rows left. With
    // a step of 2 and the end at 25, a start of 23.5 is refused because 25.5 passes the end, while
    // 23 just fits. From then on an end of 24 is refused, since it would have to be at least 25. A
    // refused frame still signals; a difference of 0.000001 counts as no change and stays silent.
    struct Case {
        bool start; // else the end
        double frame;
        double stored;
        bool warned;
        bool signalled;
    };
    // The window starts as [0, 25].
    const Case cases[] = {
        { true, 0.000001, 0.0, false, false },
        { true, 10.5, 10.5, false, true },
        { true, 25.0, 10.5, true, true },
        { true, 23.5, 10.5, true, true }, // less than one step before the end
        { true, 23.0, 23.0, false, true },
        { true, -1.0, 23.0, true, true },
        { true, nan, 23.0, true, true },
        { false, 24.0, 25.0, true, true },
        { false, 100.5, 25.0, true, true },
        { false, 60.25, 60.25, false, true },
        { false, 60.250001, 60.25, false, false },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        const double result
            = c.start ? AnimCurvesView::SetPlaybackStart(c.frame) : AnimCurvesView::SetPlaybackEnd(c.frame);
        // The setters return the edge as stored, so a refused frame gives back the old value.
        EXPECT_EQ(result, c.stored) << c.frame;
        EXPECT_EQ(Setting(c.start ? "AcvPlaybackStart" : "AcvPlaybackEnd"), c.stored) << c.frame;
        EXPECT_EQ(m_Bus->CountReports(c.start ? "Playback start frame is invalid" : "Playback end frame is invalid"),
            c.warned ? 1 : 0)
            << c.frame;
        EXPECT_EQ(m_Bus->Count(c.start ? "timelinePlaybackStartFrameChanged" : "timelinePlaybackEndFrameChanged"),
            c.signalled ? 1 : 0)
            << c.frame;
    }
}

TEST_F(AnimCurvesViewTest, ScalePlaybackZoomsTheWindowWithinTheInterval)
{
    SetTimeValue("StartFrame", 0.0);
    SetTimeValue("EndFrame", 100.0);
    SetTimeValue("Snapping", 1.0);
    SetSetting("AcvPlaybackStart", 10.0);
    SetSetting("AcvPlaybackEnd", 30.0);
    SetSetting("UnprojectTime", 0.5);

    // Widening by 4 pixels moves each edge by 2 frames.
    EXPECT_DOUBLE_EQ(AnimCurvesView::ScalePlayback(0.25), 0.75);
    // The zoom falls by the argument, 1 - 0.25 = 0.75, and each edge moves outwards by 0.25 * 0.5
    // = 0.125 frames. These values are exact in binary, so equality is enough.
    EXPECT_EQ(Setting("AcvPlaybackStart"), 9.875);
    EXPECT_EQ(Setting("AcvPlaybackEnd"), 30.125);
    EXPECT_EQ(m_Bus->Count("timelinePlaybackEndFrameChanged"), 1);

    // Only one edge can move.
    SetSetting("AcvPlaybackStart", 1.0);
    // The zoom would become 0.75 - 4 = -3.25 and stops at its floor of 0.01. The edges move by 4 *
    // 0.5 = 2 frames: the start would reach -1 and stops at the interval's 0, while the end goes
    // from 30.125 to 32.125.
    EXPECT_DOUBLE_EQ(AnimCurvesView::ScalePlayback(4.0), 0.01);
    EXPECT_EQ(Setting("AcvPlaybackStart"), 0.0);
    EXPECT_EQ(Setting("AcvPlaybackEnd"), 32.125);
    EXPECT_EQ(Setting("AcvPlaybackZoom"), 0.01);

    // A window one step wide or less: the zoom is written, the window stays, and the old zoom comes back.
    m_Bus->Clear();
    SetSetting("AcvPlaybackZoom", 0.5);
    // Each edge would move inwards by 20 frames, giving a start of 20 and an end of 12.125, so the
    // window is left alone. The zoom of 0.5 + 40 is stored as its ceiling of 1, yet the call
    // returns the earlier 0.5: here the return value and the setting differ.
    EXPECT_DOUBLE_EQ(AnimCurvesView::ScalePlayback(-40.0), 0.5);
    EXPECT_EQ(Setting("AcvPlaybackZoom"), 1.0);
    EXPECT_EQ(Setting("AcvPlaybackStart"), 0.0);
    EXPECT_EQ(m_Bus->Count("timelinePlaybackEndFrameChanged"), 0);
}

TEST_F(AnimCurvesViewTest, OffsetPansAndMovesTheWindowWhenItFits)
{
    SetTimeValue("EndFrame", 100.0);
    SetSetting("OffsetSensitivity", 0.5);
    SetSetting("UnprojectTime", 0.1);
    // Dragging right by 20 pixels shows 2 frames earlier; the window [0, 25] cannot go there.
    EXPECT_EQ(AnimCurvesView::Offset(20.0, 0.0), 0.0);
    EXPECT_EQ(Setting("AcvPlaybackStart"), 0.0);
    EXPECT_EQ(m_Bus->Count("sceneOffsetAnimCurvesViewChanged"), 0);
    // The return value is the vertical offset, -4 * 0.5 = -2. The horizontal part is refused as
    // before, but the vertical pan alone is enough for a signal.
    EXPECT_EQ(AnimCurvesView::Offset(20.0, 4.0), -2.0);
    EXPECT_EQ(m_Bus->Count("sceneOffsetAnimCurvesViewChanged"), 1);
    // To the left: both edges move 3 frames later.
    EXPECT_EQ(AnimCurvesView::Offset(-30.0, 0.0), -2.0);
    EXPECT_DOUBLE_EQ(Setting("AcvPlaybackStart"), 3.0);
    EXPECT_DOUBLE_EQ(Setting("AcvPlaybackEnd"), 28.0);
    EXPECT_EQ(m_Bus->Count("sceneOffsetAnimCurvesViewChanged"), 2);
    // A zero move still reports a change.
    EXPECT_EQ(AnimCurvesView::Offset(0.0, 0.0), -2.0);
    EXPECT_EQ(m_Bus->Count("sceneOffsetAnimCurvesViewChanged"), 3);
    // A shift later than the window is wide: the start is refused, the end still moves.
    m_Bus->Clear();
    // The shift is 300 * 0.1 = 30 frames. The start is judged against the end as it still stands,
    // and 33 is past 28, so it stays at 3; the end then moves to 58. The two edges are handled one
    // by one, so a pan can change the window's width.
    AnimCurvesView::Offset(-300.0, 0.0);
    EXPECT_EQ(m_Bus->CountReports("Playback start frame is invalid"), 1);
    EXPECT_DOUBLE_EQ(Setting("AcvPlaybackStart"), 3.0);
    EXPECT_DOUBLE_EQ(Setting("AcvPlaybackEnd"), 58.0);
}

TEST_F(AnimCurvesViewTest, ScaleZoomsByTheStepAndClampsToItsRange)
{
    // Unlike Offset, a zero move here is silent and does not redraw.
    EXPECT_EQ(AnimCurvesView::Scale(0.0, 0.0), 1.0);
    EXPECT_EQ(m_Bus->Count("sceneScaleAnimCurvesViewChanged"), 0);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_DOUBLE_EQ(AnimCurvesView::Scale(0.0, 120.0), 1.1);
    // The factor is 1.1 upwards and 0.9 downwards, so one step each way ends at 0.99 and not back
    // at 1.
    EXPECT_DOUBLE_EQ(AnimCurvesView::Scale(0.0, -120.0), 1.1 * 0.9);
    EXPECT_EQ(m_Bus->Count("sceneScaleAnimCurvesViewChanged"), 2);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 2);

    struct Case {
        double start;
        double deltaY;
        double stored;
        const char* warning;
    };
    // 499 * 1.1 = 548.9 is cut to 500, and 0.0001 * 0.9 = 0.00009 is raised to 0.0001. The middle
    // row starts on the limit and cannot move, yet it still warns and signals. The warning text
    // tells which limit was passed.
    const Case cases[] = {
        { 499.0, 120.0, 500.0, "Scale factor exceeded out of [0.0001 - 500]." },
        { 500.0, 120.0, 500.0, "Scale factor exceeded out of [0.0001 - 500]." },
        { 0.0001, -120.0, 0.0001, "Scale factor out of [0.0001 - 500]." },
    };
    for (const Case& c : cases) {
        SetSetting("Scale", c.start);
        m_Bus->Clear();
        EXPECT_EQ(AnimCurvesView::Scale(0.0, c.deltaY), c.stored);
        EXPECT_EQ(Setting("Scale"), c.stored);
        EXPECT_EQ(m_Bus->CountReports(c.warning), 1);
        EXPECT_EQ(m_Bus->CountReports("Scale factor has been clamped."), 1);
        EXPECT_EQ(m_Bus->Count("sceneScaleAnimCurvesViewChanged"), 1);
    }
}

// One bad argument is enough for a refusal, even when the other is zero. Comparisons with NaN are
// false, so a range check alone could let it through into the settings. Each of the four calls
// returns the current value, adds one report and sends no signal.
TEST_F(AnimCurvesViewTest, NavigationRefusesDeltasThatAreNotNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(AnimCurvesView::Offset(0.0, nan), 0.0);
    EXPECT_EQ(AnimCurvesView::Offset(inf, 0.0), 0.0);
    EXPECT_EQ(AnimCurvesView::Scale(nan, 0.0), 1.0);
    EXPECT_EQ(AnimCurvesView::ScalePlayback(nan), 1.0);
    EXPECT_EQ(Setting("Offset"), 0.0);
    EXPECT_EQ(Setting("Scale"), 1.0);
    EXPECT_EQ(Setting("AcvPlaybackZoom"), 1.0);
    EXPECT_EQ(Setting("AcvPlaybackStart"), 0.0);
    EXPECT_EQ(Setting("AcvPlaybackEnd"), 25.0);
    EXPECT_EQ(m_Bus->Reports().size(), 4U);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(AnimCurvesViewTest, FrameSteppingWrapsInsideTheWindow)
{
    SetTimeValue("EndFrame", 100.0);
    // The asked field is the frame the step must return. With a step of 2, going on from 24 gives
    // 26, past 24.5, so it wraps to the start. Going back from the start at 3 gives 24, the
    // largest multiple of 2 up to 25.5; counting from the start would have given 25.
    struct Case {
        double (*step)();
        double start, end, snapping, current;
        double asked;
    };
    const Case cases[] = {
        { &AnimCurvesView::GoToNextFrame, 0, 25, 1, 25, 0 }, // wraps to the start
        { &AnimCurvesView::GoToNextFrame, 0, 24.5, 2, 24, 0 }, // lands past the end: wraps
        { &AnimCurvesView::GoToNextFrame, 0, 24.00005, 2, 22, 24.00005 }, // within 1e-4: the end exactly
        { &AnimCurvesView::GoToNextFrame, 10, 25, 1, 0, 2 }, // before the window: truncates toward zero
        { &AnimCurvesView::GoToPreviousFrame, 3, 25.5, 2, 3, 24 }, // from the start: last step from frame 0
        { &AnimCurvesView::GoToPreviousFrame, 3, 25, 2, 7, 5 },
        { &AnimCurvesView::GoToPlaybackStartFrame, 3, 25, 1, 7, 3 },
        { &AnimCurvesView::GoToPlaybackEndFrame, 3, 25, 1, 7, 25 },
    };
    for (const Case& c : cases) {
        // The window is written straight to the settings, so SetPlaybackStart and SetPlaybackEnd
        // cannot refuse a row because of the window before it.
        SetSetting("AcvPlaybackStart", c.start);
        SetSetting("AcvPlaybackEnd", c.end);
        SetTimeValue("Snapping", c.snapping);
        SetTimeValue("CurrentFrame", c.current);
        EXPECT_DOUBLE_EQ(c.step(), c.asked) << c.start << " " << c.current;
    }
    // A step that moves the frame signals it; without an IK manager no message follows.
    SetSetting("AcvPlaybackStart", 0.0);
    SetSetting("AcvPlaybackEnd", 25.0);
    SetTimeValue("Snapping", 1.0);
    SetTimeValue("CurrentFrame", 3.0);
    m_Bus->Clear();
    EXPECT_EQ(AnimCurvesView::GoToNextFrame(), 4.0);
    EXPECT_EQ(TimeValue("CurrentFrame"), 4.0);
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 1);
    EXPECT_TRUE(m_Bus->Reports().empty());
}

// Selection and drag.

TEST_F(AnimCurvesViewTest, ClickSelectsTheComponentHit)
{
    const std::string a = NewKey(T::TKey, "A");
    const std::string b = NewKey(T::ExpMapKey, "B");
    SetSceneMode(1);
    // The answer carries both the key and the component bit of the curve that was hit, and the
    // click has to store both.
    m_Renderer->SetPickAnswer(Picked { a, 1 });
    EXPECT_EQ(Scene::SelectByClick(10, 20, true, false, false), a);
    EXPECT_EQ(m_Renderer->CallsTo("Pick"), std::vector<std::string> { "Pick(10,20,0,5)" });
    EXPECT_EQ(Nodes(), std::vector<std::string> { a });
    EXPECT_EQ(Mode(a), 1);
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);

    // The rows run in sequence from a selected with mask 1. Adding bit 2 gives 3, toggling bit 1
    // off leaves 2, and toggling bit 2 off leaves 0, which takes the key out of the list. The
    // erase flag replaces the list; without erase or toggle the component is added.
    struct Case {
        std::string key;
        int bit;
        bool erase, toggle;
        std::vector<std::string> nodes;
        int mode; // of the key hit
        std::string leader;
    };
    const std::vector<Case> cases = {
        { a, 2, false, false, { a }, 3, a }, // the Y curve joins, the list stays
        { b, 4, false, false, { a, b }, 4, b },
        { a, 1, false, true, { a, b }, 2, b }, // toggled off X, Y stays
        { a, 2, false, true, { b }, 0, b }, // nothing left: out of the list
        { a, 4, true, false, { a }, 4, a },
    };
    for (const Case& c : cases) {
        m_Renderer->SetPickAnswer(Picked { c.key, c.bit });
        EXPECT_EQ(Scene::SelectByClick(0, 0, c.erase, false, c.toggle), c.key);
        EXPECT_EQ(Nodes(), c.nodes);
        EXPECT_EQ(Mode(c.key), c.mode);
        EXPECT_EQ(Leader(), c.leader);
    }
    // Keys dropped from the list keep their components.
    EXPECT_EQ(Mode(b), 4);

    // A miss clears only when the group is erased.
    m_Renderer->SetPickAnswer(Picked {});
    EXPECT_EQ(Scene::SelectByClick(0, 0, false, false, false), "");
    EXPECT_EQ(Nodes(), std::vector<std::string> { a });
    EXPECT_EQ(Scene::SelectByClick(0, 0, true, false, false), "");
    EXPECT_TRUE(Nodes().empty());
    EXPECT_EQ(Leader(), "");
}

TEST_F(AnimCurvesViewTest, ClickInTheCameraViewLeavesTheKeysAlone)
{
    const std::string a = NewKey(T::TKey);
    m_Renderer->SetPickAnswer(Picked { a, 1 });
    // The renderer is ready to answer with a key, so the empty result shows that this view does
    // not take it.
    EXPECT_EQ(Scene::SelectByClick(0, 0, true, false, false), "");
    // The camera view asks for nodes by their types; the curve view's key pick is type 0.
    for (const std::string& call : m_Renderer->CallsTo("Pick")) {
        EXPECT_EQ(call.find("Pick(0,0,0,"), std::string::npos) << call;
    }
    EXPECT_TRUE(Nodes().empty());
}

TEST_F(AnimCurvesViewTest, RectangleAddsToTheKeptSelectionOnceEach)
{
    const std::string a = NewKey(T::TKey, "A");
    const std::string b = NewKey(T::TKey, "B");
    const std::string c = NewKey(T::QuatKey, "C");
    SetSceneMode(1);
    Select({ a, b });
    // False keeps the selection {a, b} as the base that later rectangles add to.
    Scene::StartSelectByRect(false);
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 0);

    m_Renderer->SetKeysInRectAnswer({ { b, 6 }, { c, 7 } });
    // The corners are passed in reverse, and the renderer must get the smaller one first: (10,5)
    // to (50,60). The last argument says the drag is still going on, and it is handed on to the
    // renderer too.
    Scene::SelectByRect(50, 60, 10, 5, false, true);
    EXPECT_EQ(
        m_Renderer->CallsTo("SelectKeysInRect"), std::vector<std::string> { "SelectKeysInRect(10,5,50,60,true)" });
    EXPECT_EQ(Nodes(), (std::vector<std::string> { a, b })); // still dragging
    Scene::SelectByRect(50, 60, 10, 5, false, false);
    // On release the result is the base plus the keys hit. Key b is in both and appears once, c is
    // appended and leads as the last key hit, and the masks come from the renderer's answer.
    EXPECT_EQ(Nodes(), (std::vector<std::string> { a, b, c }));
    EXPECT_EQ(Leader(), c);
    EXPECT_EQ(Mode(b), 6);
    EXPECT_EQ(Mode(c), 7);
    EXPECT_TRUE(m_Bus->Signals().empty());

    // Nothing inside: the kept selection and no leader.
    m_Renderer->SetKeysInRectAnswer({});
    Scene::SelectByRect(0, 0, 1, 1, false, false);
    // The base is still the one taken at the start of the drag, so c, which the previous rectangle
    // added, drops out again.
    EXPECT_EQ(Nodes(), (std::vector<std::string> { a, b }));
    EXPECT_EQ(Leader(), "");

    // A plain drag starts from nothing.
    Scene::StartSelectByRect(true);
    EXPECT_TRUE(Nodes().empty());
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
    m_Renderer->SetKeysInRectAnswer({ { a, 1 } });
    Scene::SelectByRect(0, 0, 1, 1, true, false);
    EXPECT_EQ(Nodes(), std::vector<std::string> { a });
}

TEST_F(AnimCurvesViewTest, DeselectKeyResetsTheLeaderToTheLastKey)
{
    const std::string a = NewKey(T::TKey, "A");
    const std::string b = NewKey(T::TKey, "B");
    const std::string c = NewKey(T::TKey, "C");
    Select({ a, b });
    SetValue(m_Group, "Leader", a);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    CommandStatus status = status::NothingDone;
    // Key c was not selected, yet the call reports Changed: the leader moves from a to b, the last
    // key in the list.
    AnimCurvesViewImpl::DeselectKey(c, status);
    EXPECT_EQ(status, status::Changed);
    std::string leader;
    m_Graph->GetAttributeValue(m_Group, "Leader", leader);
    EXPECT_EQ(leader, b);
    status = status::NothingDone;
    // A camera is not a key, so the status keeps the value it was given. That is why it is reset
    // just before.
    AnimCurvesViewImpl::DeselectKey(m_Graph->GetDefaultCameraUuid(), status);
    EXPECT_EQ(status, status::NothingDone);
    AnimCurvesViewImpl::ClearSelectedKeys(status);
    EXPECT_EQ(status, status::Changed);
    // Clearing an empty group overwrites the earlier Changed with Unchanged, so the status tells
    // about the last call and does not accumulate.
    AnimCurvesViewImpl::ClearSelectedKeys(status);
    EXPECT_EQ(status, status::Unchanged);
}

TEST_F(AnimCurvesViewTest, DragMovesTheSelectedComponentsOfEveryKeyByTheSameValue)
{
    const std::string t = NewKey(T::TKey, "T");
    const std::string r = NewKey(T::ExpMapKey, "R");
    const std::string still = NewKey(T::TKey, "Still");
    SetValue(m_Transforms[t], "LocalTranslation", maths::Real3(1.0, 2.0, 3.0));
    SetValue(m_Transforms[r], "LocalRotation", maths::QuatExpMap(maths::Real3(0.1, 0.2, 3.1)));
    // Mask 5 moves X and Z of the translation and mask 4 moves Z of the rotation. The key with
    // mask 0 is in the selection but must stay where it is.
    SetMode(t, 5);
    SetMode(r, 4);
    SetMode(still, 0);
    Select({ t, r, still });
    SetSetting("UnprojectTranslation", 0.02);
    SetSetting("UnprojectRotation", 0.1);
    // Commits the setup as its own version, so that the Undo below takes back the drag and not
    // these values.
    Scene::CreateVersion();
    m_Bus->Clear();

    // The value change is the negated vertical delta times the unproject factor: 10 * 0.02 = 0.2
    // for translation and 10 * 0.1 = 1 for rotation, which takes 3.1 to 4.1. The horizontal 7 has
    // no effect on the values.
    AnimCurvesView::ManipulateSelectedKeysAndTangents(7.0, -10.0);
    const maths::Real3 moved = Value<maths::Real3>(m_Transforms[t], "LocalTranslation");
    EXPECT_DOUBLE_EQ(moved.x, 1.2);
    EXPECT_DOUBLE_EQ(moved.y, 2.0);
    EXPECT_DOUBLE_EQ(moved.z, 3.2);
    // The rotation vector passes a half turn without wrapping.
    const maths::Real3 vector = Value<maths::QuatExpMap>(m_Transforms[r], "LocalRotation").GetExpMap();
    EXPECT_NEAR(vector.x, 0.1, 1e-12);
    EXPECT_NEAR(vector.z, 4.1, 1e-12);
    EXPECT_EQ(Value<maths::Real3>(m_Transforms[still], "LocalTranslation").x, 0.0);
    EXPECT_EQ(m_Bus->Count("sceneKeysAndTangentsChanged"), 1);

    // A zero step rewrites the values and still reports a change; the release is one undo step.
    AnimCurvesView::ManipulateSelectedKeysAndTangents(0.0, 0.0);
    EXPECT_EQ(m_Bus->Count("sceneKeysAndTangentsChanged"), 2);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    AnimCurvesView::EndManipulateSelectedKeysAndTangents();
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // One Undo must take back both drag calls, as the version is made at the release.
        EXPECT_TRUE(m_Graph->Undo());
    }
    EXPECT_EQ(Value<maths::Real3>(m_Transforms[t], "LocalTranslation").x, 1.0);
    EXPECT_EQ(Value<maths::Real3>(m_Transforms[t], "LocalTranslation").z, 3.0);

    // No selection: nothing is signalled.
    Select({});
    m_Bus->Clear();
    AnimCurvesView::ManipulateSelectedKeysAndTangents(0.0, -10.0);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

} // namespace
} // namespace velk::command::curveviewtest
