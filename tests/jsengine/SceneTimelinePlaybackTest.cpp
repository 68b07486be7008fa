/*
 * Scripts drive the timeline of the current scene: its frame and rate settings, the playback clock
 * and the pinning shortcuts. The clock is a timer in the scene object, and its interval is worked
 * out again when a frame rate or speed signal arrives. A tick moves the current frame inside the
 * playback range. The tests check the stored time values, the timer, the signals on the bus and
 * the calls to the renderer against each other. One test also runs a playblast on a second thread,
 * to show that playback gives way to it.
 */
#include "jsengine/BridgeFixture.h"

#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <QCoreApplication>
#include <QObject>
#include <QSignalSpy>
#include <QThread>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace velk::test {

namespace scene_timeline_test {

// Gives the tests the scene object and its timer. Because that object is shared between tests,
// both SetUp and TearDown bring the clock to a known state.
class SceneTimelineTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        m_Scene = sHost->GetApplicationObject()->GetCurrentSceneObject();
        // The clock is the scene object's, which outlives each test's scene: start every test stopped at 24 fps.
        if (m_Scene->GetPlaybackTimer().isActive())
            m_Scene->togglePlayPause();
        // Makes the scene object work out its interval from the time values of this test's scene;
        // the timer may still hold an interval from before.
        emit jsengine::GlobalSignals::GetInstance()->timelineFPSChanged();
        // Drops what the set-up itself has signalled, so the counts in a test start at zero.
        m_Bus->Clear();
    }

    void TearDown() override
    {
        // A timer left running would go on ticking into the next test.
        if (m_Scene->GetPlaybackTimer().isActive())
            m_Scene->togglePlayPause();
        // The scene object lives on into the next test: leave its clock as the program starts it.
        SetTimeValue("FPS", 24.0);
        SetTimeValue("PlaybackSpeedFactor", 1.0);
        // SetTimeValue stores the value without making the clock follow, so the signal is raised
        // by hand once both values are in place.
        emit jsengine::GlobalSignals::GetInstance()->timelineFPSChanged();
        // This has to come after the signal, which has just set 41 from 24 fps (1000 / 24,
        // truncated). The timer starts out at 40 in the program, and the accessor hands it out as
        // const.
        const_cast<QTimer&>(m_Scene->GetPlaybackTimer()).setInterval(40);
        BridgeFixture::TearDown();
    }

    int Interval() const { return m_Scene->GetPlaybackTimer().interval(); }
    bool Playing() const { return m_Scene->GetPlaybackTimer().isActive(); }

    // Reads the attribute through the command runner and returns it as a number, to compare with
    // the 1, 2 and 3 of the shortcuts. The mode starts as None, so it has a defined value even if
    // the read does not fill it in.
    static int PinningMode(const std::string& effector)
    {
        return command::CommandRunner::Query([&effector] {
            scene::PinningMode mode = scene::PinningMode::None;
            scenegraph::GetAttributeValue(effector, "PinningMode", mode);
            return static_cast<int>(mode);
        });
    }

    jsengine::JSWrapperScene* m_Scene = nullptr;
};

// The sending side does not judge values. An empty field becomes 0 and a text becomes nan, and
// both are sent on as frame rates. 1234567 keeps its seven digits, where a six-digit form would
// round it.
TEST_F(SceneTimelineTest, SettersSendTheirOwnKeys)
{
    const struct {
        const char* call;
        const char* sent;
    } cases[] = {
        { "currentScene.setCurrentFrame(12.5)", "scene.setCurrentFrame currentFrame:12.5 " },
        { "currentScene.setStartFrame(-10)", "scene.setStartFrame startFrame:-10 " },
        { "currentScene.setEndFrame(250)", "scene.setEndFrame endFrame:250 " },
        { "currentScene.setPlaybackStartFrame(1)", "scene.setPlaybackStartFrame playbackStartFrame:1 " },
        { "currentScene.setPlaybackEndFrame(1234567)", "scene.setPlaybackEndFrame playbackEndFrame:1234567 " },
        { "currentScene.setSnapping(0.25)", "scene.setSnapping snapping:0.25 " },
        { "currentScene.setFPS(Number(''))", "scene.setFPS fps:0 " },
        { "currentScene.setFPS(Number('abc'))", "scene.setFPS fps:nan " },
        { "currentScene.setPlaybackSpeedFactor(0.5)", "scene.setPlaybackSpeedFactor playbackSpeedFactor:0.5 " },
        { "currentScene.goToPlaybackStartFrame()", "scene.goToPlaybackStartFrame " },
        { "currentScene.goToPlaybackEndFrame()", "scene.goToPlaybackEndFrame " },
        { "currentScene.goToPreviousFrame()", "scene.goToPreviousFrame " },
        { "currentScene.goToNextFrame()", "scene.goToNextFrame " },
        { "currentScene.goToPlaybackStartFrameInACV()", "scene.goToPlaybackStartFrameInACV " },
        { "currentScene.goToPlaybackEndFrameInACV()", "scene.goToPlaybackEndFrameInACV " },
        { "currentScene.goToPreviousFrameInACV()", "scene.goToPreviousFrameInACV " },
        { "currentScene.goToNextFrameInACV()", "scene.goToNextFrameInACV " },
    };
    // Comparing with a list of one entry also shows that a call sends its command once and sends
    // nothing beside it.
    for (const auto& c : cases)
        EXPECT_EQ(SentBy(QString::fromLatin1(c.call)), QStringList { QString::fromLatin1(c.sent) }) << c.call;
}

// The interval in milliseconds is 1000 / (fps * speed) with the fraction cut off, not rounded.
TEST_F(SceneTimelineTest, TheIntervalFollowsSpeedTimesFrameRateTruncated)
{
    // Worked through: 24 at speed 1 gives 41.67 and so 41; 30 at speed 2 gives 16.67 and so 16; 24
    // at half speed gives 83.33 and so 83. 60 at speed 20 gives 0.83, which becomes 0 and is still
    // a valid interval.
    const struct {
        double fps;
        double speed;
        int interval;
    } cases[] = {
        { 24, 1, 41 },
        { 25, 1, 40 },
        { 30, 2, 16 },
        { 24, 0.5, 83 },
        { 60, 20, 0 },
        { 1, 1, 1000 },
    };
    for (const auto& c : cases) {
        // Both setters run in one script, and the interval is read after the second, when both
        // values are in place.
        Qml(QStringLiteral("currentScene.setFPS(%1); currentScene.setPlaybackSpeedFactor(%2)").arg(c.fps).arg(c.speed));
        EXPECT_EQ(TimeValue("FPS"), c.fps);
        EXPECT_EQ(TimeValue("PlaybackSpeedFactor"), c.speed);
        EXPECT_EQ(Interval(), c.interval) << c.fps << " x " << c.speed;
    }
    // A refused frame rate still recomputes, from the rate in force.
    Qml(QStringLiteral("currentScene.setFPS(24); currentScene.setPlaybackSpeedFactor(1)"));
    Qml(QStringLiteral("currentScene.setFPS(-5)"));
    EXPECT_EQ(TimeValue("FPS"), 24.0);
    EXPECT_EQ(Interval(), 41);
    EXPECT_GE(m_Bus->CountReports("FPS cannot be negative"), 1);
    // A field that holds no number travels as "nan", which the command layer refuses as well.
    m_Bus->Clear();
    // The refused speed leaves the factor at 1 and the interval at 41, and the user is told once.
    Qml(QStringLiteral("currentScene.setPlaybackSpeedFactor(Number('fast'))"));
    EXPECT_EQ(TimeValue("PlaybackSpeedFactor"), 1.0);
    EXPECT_EQ(Interval(), 41);
    EXPECT_EQ(m_Bus->Reports().size(), 1U);
}

// Playback that meets an unusable rate stops and cannot be started again until a usable one is
// set. The timer keeps its last good interval meanwhile.
TEST_F(SceneTimelineTest, ARateWithoutAFiniteIntervalStopsPlaybackUntilAValidOneArrives)
{
    // 1000 / 30 truncates to 33, a value that none of the later rates produces, so it shows
    // whether the interval was left alone.
    Qml(QStringLiteral("currentScene.setFPS(30)"));
    ASSERT_EQ(Interval(), 33);
    Qml(QStringLiteral("currentScene.togglePlayPause()"));
    ASSERT_TRUE(Playing());
    m_Bus->Clear();

    // An old file may still hold a frame rate of 0: only the setters refuse it.
    const struct {
        double fps;
        double speed;
    } invalid[] = { { 0, 1 }, { 24, 0 }, { std::numeric_limits<double>::infinity(), 1 } };
    // The values are written past the setters and announced by signal. A frame rate or speed of 0
    // would mean dividing by zero. An infinite rate would divide to 0, but it is turned away as
    // well, unlike the finite 60 x 20 of the test above.
    for (const auto& c : invalid) {
        SetTimeValue("FPS", c.fps);
        SetTimeValue("PlaybackSpeedFactor", c.speed);
        emit jsengine::GlobalSignals::GetInstance()->timelinePlaybackSpeedFactorChanged();
        EXPECT_FALSE(Playing()) << c.fps << " x " << c.speed;
        EXPECT_EQ(Interval(), 33) << c.fps << " x " << c.speed;
        // Trying to start with the bad rate still in force must leave the clock stopped.
        Qml(QStringLiteral("currentScene.togglePlayPause()"));
        EXPECT_FALSE(Playing()) << c.fps << " x " << c.speed;
    }
    // One change over the whole loop: the first bad rate stops playback, and the later rates and
    // the refused starts announce nothing.
    EXPECT_EQ(m_Bus->Count("timelinePlaybackStateChanged"), 1);
    EXPECT_EQ(m_Renderer->CallsTo("SetAnimationPlaying").back(), "SetAnimationPlaying(0)");

    SetTimeValue("FPS", 24.0);
    SetTimeValue("PlaybackSpeedFactor", 1.0);
    emit jsengine::GlobalSignals::GetInstance()->timelineFPSChanged();
    // A good rate sets the interval again but does not resume playback; that takes another toggle.
    EXPECT_EQ(Interval(), 41);
    EXPECT_FALSE(Playing());
    Qml(QStringLiteral("currentScene.togglePlayPause()"));
    EXPECT_TRUE(Playing());

    // A rate so slow that its interval would not fit waits as long as a timer can.
    SetTimeValue("PlaybackSpeedFactor", 1e-12);
    emit jsengine::GlobalSignals::GetInstance()->timelinePlaybackSpeedFactorChanged();
    // 1000 / (24 * 1e-12) is about 4.2e13 ms, far beyond the 2147483647 an int can hold. The
    // interval is capped there, and the clock counts as playing.
    EXPECT_EQ(Interval(), std::numeric_limits<int>::max());
    EXPECT_TRUE(Playing());
}

// Start and stop are announced once each, to the bus and to the renderer, and 25 fps keeps its
// interval of 40 throughout.
TEST_F(SceneTimelineTest, TogglingTwiceStopsAgainAndKeepsTheInterval)
{
    Qml(QStringLiteral("currentScene.setFPS(25)"));
    m_Bus->Clear();
    // Cleared so that the list compared at the end holds just the two calls made by the toggles.
    m_Renderer->ClearCalls();
    Qml(QStringLiteral("currentScene.togglePlayPause()"));
    EXPECT_TRUE(Playing());
    Qml(QStringLiteral("currentScene.togglePlayPause()"));
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Interval(), 40);
    EXPECT_EQ(m_Bus->Count("timelinePlaybackStateChanged"), 2);
    EXPECT_EQ(m_Renderer->CallsTo("SetAnimationPlaying"),
        (std::vector<std::string> { "SetAnimationPlaying(1)", "SetAnimationPlaying(0)" }));
}

// Calls the tick directly, without the timer, so the number of steps does not depend on timing.
TEST_F(SceneTimelineTest, EachTickStepsOnceAndLoopsOverThePlaybackRange)
{
    SetTimeValue("StartFrame", 0.0);
    SetTimeValue("EndFrame", 100.0);
    SetTimeValue("PlaybackStartFrame", 10.0);
    SetTimeValue("PlaybackEndFrame", 12.0);
    SetTimeValue("Snapping", 1.0);
    SetTimeValue("CurrentFrame", 10.0);
    // From 10 the ticks give 11 and 12. 12 is the last frame of the range and is still shown, the
    // next tick returns to 10, and the fourth gives 11 again.
    const double expected[] = { 11.0, 12.0, 10.0, 11.0 };
    for (double frame : expected) {
        Qml(QStringLiteral("currentScene.onPlaybackTimerTriggered()"));
        EXPECT_EQ(TimeValue("CurrentFrame"), frame);
    }
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 4);

    // A playback range of one frame: the first tick lands on it, later ones change nothing.
    SetTimeValue("PlaybackEndFrame", 10.0);
    // The current frame is 11 here and the range has shrunk to 10 alone. The first tick moves it
    // to 10 and signals; the other two find it there and stay silent.
    m_Bus->Clear();
    for (int i = 0; i < 3; ++i)
        Qml(QStringLiteral("currentScene.onPlaybackTimerTriggered()"));
    EXPECT_EQ(TimeValue("CurrentFrame"), 10.0);
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 1);
}

// Here the timer itself has to fire, which needs a running event loop; the spy's wait provides
// one.
TEST_F(SceneTimelineTest, ThePlayingClockTicksUnderTheEventLoop)
{
    SetTimeValue("PlaybackStartFrame", 0.0);
    SetTimeValue("PlaybackEndFrame", 50.0);
    SetTimeValue("CurrentFrame", 0.0);
    QSignalSpy ticks(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::timelineCurrentFrameChanged);
    Qml(QStringLiteral("currentScene.togglePlayPause()"));
    // The wait ends with the first frame change. The two minutes are only an upper limit for a
    // slow machine.
    ASSERT_TRUE(ticks.wait(120000));
    Qml(QStringLiteral("currentScene.togglePlayPause()"));
    EXPECT_GT(TimeValue("CurrentFrame"), 0.0);
}

// The window's render thread, where a playblast runs: the test thread waits for each task it hands over.
class RenderThread {
public:
    // The context object is created on the test thread and handed over from there, since an object
    // can only be pushed away by the thread it lives in. Calls queued to it then run on the new
    // thread.
    RenderThread()
    {
        m_Thread.start();
        m_Context.moveToThread(&m_Thread);
    }
    // The thread must have finished before the members go, because destroying a QThread that is
    // still running ends the program.
    ~RenderThread()
    {
        m_Thread.quit();
        m_Thread.wait();
    }
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Runs the task on the render thread and returns when it is done, so a task may capture local
    // variables of the caller by reference. It must not be called from the render thread itself,
    // which would then wait for itself forever.
    void Run(const std::function<void()>& task)
    {
        QMetaObject::invokeMethod(&m_Context, task, Qt::BlockingQueuedConnection);
        // What the task sent the interface arrives now, before the test goes on.
        QCoreApplication::sendPostedEvents();
    }

private:
    QThread m_Thread;
    QObject m_Context;
};

// Space, the transport and the clock while a playblast takes its pictures: nothing starts or stops playing, no
// frame moves under the pictures, and the user's frame comes back at the end, where it stays.
TEST_F(SceneTimelineTest, PlaybackAndTheTransportStandBackWhileAPlayblastTakesItsPictures)
{
    // The current frame is 3, outside the playback range of 10 to 14, so getting it back at the
    // end cannot be confused with a frame of the pictures.
    SetTimeValue("StartFrame", 0.0);
    SetTimeValue("EndFrame", 100.0);
    SetTimeValue("PlaybackStartFrame", 10.0);
    SetTimeValue("PlaybackEndFrame", 14.0);
    SetTimeValue("CurrentFrame", 3.0);
    RenderThread render;
    bool started = false;
    render.Run([&started] {
        started = command::CommandImpl::StartPlayblast();
        // Allowing a picture and stepping on belong together in this order. Two rounds in a range
        // that starts at 10 leave the current frame at 11.
        for (int picture = 0; picture < 2; ++picture) {
            command::CommandImpl::AllowPlayblastPicture();
            command::CommandImpl::StepPlayblast();
        }
    });
    // Checked on the test thread after the task; without a running playblast the rest would prove
    // nothing.
    ASSERT_TRUE(started);
    const double pictured = TimeValue("CurrentFrame");
    EXPECT_EQ(pictured, 11.0);
    // Clears what the start of the playblast caused, so the zero counts below speak for the routes
    // alone.
    m_Bus->Clear();
    m_Renderer->ClearCalls();

    // The ways to start playback or move the frame: the toggle, the transport and its ACV
    // variants, a tick, and the direct setter. The last entry toggles twice in one script, so a
    // start that was merely undone by a stop would show in the signals.
    const char* routes[] = { "currentScene.togglePlayPause()", "currentScene.goToPlaybackStartFrame()",
        "currentScene.goToPreviousFrame()", "currentScene.goToNextFrame()", "currentScene.goToPlaybackEndFrame()",
        "currentScene.goToPlaybackStartFrameInACV()", "currentScene.goToPreviousFrameInACV()",
        "currentScene.goToNextFrameInACV()", "currentScene.goToPlaybackEndFrameInACV()",
        "currentScene.onPlaybackTimerTriggered()", "currentScene.setCurrentFrame(20)",
        "currentScene.togglePlayPause(); currentScene.togglePlayPause()" };
    for (const char* route : routes) {
        Qml(QString::fromLatin1(route));
        EXPECT_FALSE(Playing()) << route;
        EXPECT_EQ(TimeValue("CurrentFrame"), pictured) << route;
    }
    EXPECT_EQ(m_Bus->Count("timelinePlaybackStateChanged"), 0);
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 0);
    EXPECT_TRUE(m_Renderer->CallsTo("SetAnimationPlaying").empty());
    // Twelve routes were tried, but the user is told once and not once for each.
    EXPECT_EQ(m_Bus->CountReports("This action was ignored because a playblast is being made"), 1);

    // The rest of the pictures; this program has no encoder beside it, so the encoding is not waited for.
    render.Run([] {
        // The first picture is allowed in the loop's opening part. Each step that answers true is
        // followed by leave for another picture, and the loop ends when a step answers false.
        for (command::CommandImpl::AllowPlayblastPicture(); command::CommandImpl::StepPlayblast();)
            command::CommandImpl::AllowPlayblastPicture();
        command::CommandImpl::AbandonPlayblast();
    });
    // The frame from before the playblast is back, neither 11 nor an end of the range.
    EXPECT_EQ(TimeValue("CurrentFrame"), 3.0);
    EXPECT_FALSE(Playing());
    Qml(QStringLiteral("currentScene.togglePlayPause()"));
    EXPECT_TRUE(Playing()) << "once the pictures are taken, Space plays";
}

TEST_F(SceneTimelineTest, SnapGoesToTheNearestMultipleOfTheStep)
{
    const struct {
        double step;
        double frame;
        double snapped;
    } cases[] = {
        { 1, 2.4, 2 },
        { 1, 2.5, 3 },
        { 1, -2.5, -2 },
        { 1, -2.6, -3 },
        { 0.25, 1.1, 1 },
        { 5, 12.5, 15 },
        { 0, 7.3, 7.3 },
    };
    for (const auto& c : cases) {
        SetTimeValue("Snapping", c.step);
        EXPECT_DOUBLE_EQ(Qml(QStringLiteral("currentScene.snap(%1)").arg(c.frame)).toDouble(), c.snapped)
            << c.step << " " << c.frame;
    }
}

// The shortcuts write the mode straight to the selected effectors: no command is sent, no signal
// is raised, and an effector outside the selection keeps its mode.
TEST_F(SceneTimelineTest, PinningShortcutsWriteSelectedEffectorsOnlyWithoutVersionOrSignal)
{
    // The effector is attached to the selected joint, so the wrist has to be selected before the
    // call.
    command::Scene::SelectByUuid(UuidOf("LeftWrist"), true, false);
    const std::vector<std::string> made = command::Joint::AttachNumIKEffector();
    ASSERT_EQ(made.size(), 1U);
    const std::string effector = made.front();
    const std::string other = command::Scene::CreateNode("NumIKEffector", "Unselected");
    command::Scene::SelectByUuid(effector, true, false);
    // A joint joins the effector in the selection, so the shortcuts also have to cope with a node
    // that is no effector.
    command::Scene::SelectByUuid(UuidOf("Spine"), false, false);
    // Read before the shortcuts run, so the check does not depend on the mode a new effector
    // starts with.
    const int otherBefore = PinningMode(other);
    m_Bus->Clear();

    const std::pair<const char*, int> cases[] = { { "setT", 1 }, { "setR", 2 }, { "setTR", 3 } };
    for (const auto& [call, mode] : cases) {
        EXPECT_TRUE(SentBy(QStringLiteral("currentScene.%1()").arg(QLatin1String(call))).isEmpty());
        EXPECT_EQ(PinningMode(effector), mode) << call;
    }
    EXPECT_EQ(PinningMode(other), otherBefore);
    EXPECT_TRUE(m_Bus->Signals().empty());

    // The change waits for the next version any command makes.
    EXPECT_TRUE(command::Scene::CreateVersion());

    // Now the selection holds a joint and no effector. setT would write 1, so the 3 left by setTR
    // shows that nothing was written.
    command::Scene::SelectByUuid(UuidOf("Spine"), true, false);
    Qml(QStringLiteral("currentScene.setT()"));
    EXPECT_EQ(PinningMode(effector), 3);
}

} // namespace scene_timeline_test

} // namespace velk::test
