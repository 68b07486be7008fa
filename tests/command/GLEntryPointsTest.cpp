// The GL view's entry points into the command layer: the first synchronisation, the per-frame update and draw,
// the view resize and the end of rendering at shut-down.

#include "support/BusRecorder.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/PlayblastRequest.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/SceneGraph.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {

namespace {

class GLEntryPointsTest : public CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        command::gGLReady.store(true);
        command::gPlayblastRequested.store(false);
        m_Renderer->ClearCalls();
    }

    void TearDown() override
    {
        command::gGLReady.store(true);
        command::gPlayblastRequested.store(false);
        CommandHarness::TearDown();
    }

    unsigned CameraValue(const char* name)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        unsigned value = 0;
        m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultCamera(), name, value);
        return value;
    }

    // The render thread's frames while a playblast takes its pictures: a synchronisation, then a draw.
    static void DrawFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            command::Command::RenderGL(2);
            command::Command::RenderGL(1);
        }
    }

    // Draws until the playblast under way has been encoded (this program has no encoder) and reported.
    static void DrawUntilThePlayblastEnds()
    {
        while (command::CommandImpl::IsPlayblastUnderWay()) {
            QThread::msleep(10);
            DrawFrames(1);
        }
    }
};

// Records the scene's current frame as the update step saw it for each picture the playblast asks for.
class FrameRecordingRenderer : public HarnessRenderer {
public:
    void UpdateRenderer() override
    {
        scenegraph::SceneGraph::GetInstance()->GetAttributeValue(
            command::SceneImpl::GetDefaultTime(), "CurrentFrame", m_Updated);
        HarnessRenderer::UpdateRenderer();
    }
    void SetCaptureRequest(int frame) override
    {
        m_PictureFrames.push_back(m_Updated);
        HarnessRenderer::SetCaptureRequest(frame);
    }

    double m_Updated = -1.0;
    std::vector<double> m_PictureFrames;
};

constexpr const char* kPlayblastStandBack = "This action was ignored because a playblast is being made.";

TEST_F(GLEntryPointsTest, FirstSynchronisationStartsTheRendererAtTheRatiosSize)
{
    const struct {
        double ratio;
        const char* init;
    } rows[] = { { 1.0, "Init(800,640)" }, { 1.5, "Init(1200,960)" }, { 2.0, "Init(1600,1280)" } };
    for (const auto& row : rows) {
        m_Renderer->ClearCalls();
        command::CommandImpl::InitializeGL(row.ratio);
        const std::vector<std::string> calls = m_Renderer->Calls();
        ASSERT_GE(calls.size(), 3U);
        EXPECT_EQ(calls[0], row.init);
        EXPECT_EQ(m_Renderer->CallsTo("AddPendings").size(), 1U);
        EXPECT_EQ(calls.back(), "SetCameraUid(" + command::SceneImpl::GetDefaultCamera() + ")");
    }
}

TEST_F(GLEntryPointsTest, KindsUpdateDrawOrBothUntilRenderingEnds)
{
    const struct {
        int kind;
        std::vector<std::string> calls;
    } rows[] = {
        { 1, { "Render()" } },
        { 2, { "UpdateRenderer()" } },
        { 0, { "UpdateRenderer()", "Render()" } },
    };
    for (const auto& row : rows) {
        m_Renderer->ClearCalls();
        command::Command::RenderGL(row.kind);
        EXPECT_EQ(m_Renderer->Calls(), row.calls) << "kind " << row.kind;
    }

    command::CommandImpl::ClearGLReady();
    m_Renderer->ClearCalls();
    for (int kind : { 0, 1, 2 }) {
        command::Command::RenderGL(kind);
    }
    EXPECT_TRUE(m_Renderer->Calls().empty());
}

TEST_F(GLEntryPointsTest, UpdateTakesTheSceneMutexAndClearsTheChangedFlag)
{
    m_Graph->SetChanged(true);
    command::Command::RenderGL(2);
    EXPECT_FALSE(m_Graph->IsChanged());
    // The mutex is free again: a command can take it.
    EXPECT_TRUE(command::gSceneMutex.try_lock());
    command::gSceneMutex.unlock();
}

// This program's folder holds no encoder: the playblast renders its frames, then reports the missing encoder
// as a failure and opens nothing. Each picture takes the place of one drawn frame, so the window draws its
// interface and the progress between two pictures.
TEST_F(GLEntryPointsTest, ARaisedPlayblastRequestRunsOnePlayblastInPlaceOfTheNextFrames)
{
    SetTimeValue("PlaybackStartFrame", 2.0);
    SetTimeValue("PlaybackEndFrame", 4.0);
    SetTimeValue("CurrentFrame", 7.0);
    QStringList opened;
    int usageEvents = 0;
    command::CommandImpl::SetOpenFileHook([&opened](const QString& path) { opened.append(path); });
    command::CommandImpl::SetUsageEventSink(
        [&usageEvents](const QString&, const QString&, bool, bool) { ++usageEvents; });
    std::vector<std::pair<double, QString>> progress;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&progress](double percent, const QString& text) { progress.emplace_back(percent, text); });
    m_Bus->Clear();

    command::Command::RenderGL(2);
    command::Command::RenderGL(1);
    m_Renderer->ClearCalls();
    command::gPlayblastRequested.store(true);
    // A frame drawn without a synchronisation of the interface before it takes no picture: the interface
    // would not show the progress between two pictures.
    command::Command::RenderGL(1);
    EXPECT_TRUE(m_Renderer->CallsTo("SetCaptureRequest").empty());
    for (int frame = 0; frame < 3; ++frame) {
        command::Command::RenderGL(2);
        command::Command::RenderGL(1);
        EXPECT_TRUE(command::gSceneMutex.try_lock()) << "the mutex is let go between pictures";
        command::gSceneMutex.unlock();
    }
    EXPECT_FALSE(command::gPlayblastRequested.load());
    EXPECT_TRUE(command::CommandImpl::IsPlayblastUnderWay());
    EXPECT_EQ(m_Renderer->CallsTo("SetCaptureRequest").size(), 3U);
    EXPECT_EQ(m_Bus->Count("progressFinished"), 0);
    // Then the view's own frames again while the encoder runs, until its outcome is reported.
    while (command::CommandImpl::IsPlayblastUnderWay()) {
        QThread::msleep(10);
        command::Command::RenderGL(2);
        command::Command::RenderGL(1);
    }
    command::CommandImpl::SetOpenFileHook(nullptr);
    command::CommandImpl::SetUsageEventSink(nullptr);

    EXPECT_EQ(m_Renderer->CallsTo("SetCaptureRequest"),
        (std::vector<std::string> { "SetCaptureRequest(0)", "SetCaptureRequest(1)", "SetCaptureRequest(2)" }));
    // The three pictures each update under the mutex, beside the updates of the synchronisations.
    const std::vector<std::string> calls = m_Renderer->Calls();
    std::vector<std::string> captured;
    for (std::size_t i = 0; i + 2 < calls.size(); ++i) {
        if (calls[i + 1].rfind("SetCaptureRequest", 0) == 0) {
            captured.push_back(calls[i] + " " + calls[i + 1] + " " + calls[i + 2]);
        }
    }
    EXPECT_EQ(captured,
        (std::vector<std::string> { "UpdateRenderer() SetCaptureRequest(0) Render()",
            "UpdateRenderer() SetCaptureRequest(1) Render()", "UpdateRenderer() SetCaptureRequest(2) Render()" }));
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 7.0);
    EXPECT_EQ(m_Bus->Count("progressFinished"), 1);
    // The pictures take the first half of the ring, the encoding the second.
    const std::vector<std::pair<double, QString>> expected = { { 0.0, "Rendering the playblast pictures" },
        { 50.0 / 3, "Rendering picture 1 of 3" }, { 100.0 / 3, "Rendering picture 2 of 3" },
        { 50.0, "Rendering picture 3 of 3" }, { 50.0, "Encoding the playblast video" } };
    EXPECT_EQ(progress, expected);

    const std::vector<std::string> reports = m_Bus->Reports();
    ASSERT_EQ(reports.size(), 1U);
    const std::string encoder = (QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg")).toStdString();
    EXPECT_NE(reports[0].find("Playblast failed: the encoder " + encoder + " could not be started"), std::string::npos)
        << reports[0];
    EXPECT_EQ(m_Bus->CountReports("Playblast generated"), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(usageEvents, 0);
}

// A playback tick, a timeline click or a key arriving while the playblast moves from one frame to the next can
// neither put another frame into a picture nor leave the scene elsewhere than the user had it.
TEST_F(GLEntryPointsTest, EachPictureShowsTheFrameThePlayblastSetAndTheUsersFrameComesBack)
{
    SetTimeValue("PlaybackStartFrame", 2.0);
    SetTimeValue("PlaybackEndFrame", 5.0);
    SetTimeValue("CurrentFrame", 7.0);
    FrameRecordingRenderer renderer;
    command::CommandImpl::SetRenderer(&renderer);
    // Runs as the frame change is told, as the timeline's playback tick would on the GUI thread.
    QObject receiver;
    int ticks = 0;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::timelineCurrentFrameChanged,
        &receiver, [&ticks] {
            if (command::CommandImpl::IsPlayblastUnderWay()) {
                ++ticks;
                command::Scene::SetCurrentFrame(9.0);
            }
        });
    m_Bus->Clear();

    command::gPlayblastRequested.store(true);
    DrawFrames(4);
    DrawUntilThePlayblastEnds();
    command::CommandImpl::SetRenderer(m_Renderer.get());

    EXPECT_GT(ticks, 0);
    EXPECT_EQ(renderer.m_PictureFrames, (std::vector<double> { 2.0, 3.0, 4.0, 5.0 }));
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 7.0);
    EXPECT_EQ(m_Bus->CountReports(kPlayblastStandBack), 1);
}

// Between two pictures every changing command stands back with one warning per playblast, as during a file
// operation, and changes nothing; afterwards they run again.
TEST_F(GLEntryPointsTest, ChangingCommandsStandBackUntilThePlayblastHasItsPictures)
{
    SetTimeValue("PlaybackStartFrame", 2.0);
    SetTimeValue("PlaybackEndFrame", 4.0);
    SetTimeValue("CurrentFrame", 7.0);
    const QString saved = QString::fromStdString(MakeTempDir("standback")) + QStringLiteral("/saved.qnvr");
    const std::string uuidsBefore = command::SceneImpl::GetDefaultTime();
    const struct {
        const char* what;
        std::function<void()> command;
    } rows[] = {
        { "frame", [] { command::Scene::SetCurrentFrame(9.0); } },
        { "next frame", [] { command::Scene::GoToNextFrame(); } },
        { "playback end", [] { command::Scene::SetPlaybackEndFrame(10.0); } },
        { "save", [&saved] { command::Scene::Save(saved.toStdString()); } },
        { "new scene", [] { command::Scene::CreateNew(); } },
        { "undo", [] { command::Scene::Undo(); } },
    };
    m_Bus->Clear();
    command::gPlayblastRequested.store(true);
    DrawFrames(2);
    ASSERT_TRUE(command::CommandImpl::IsPlayblastUnderWay());
    for (const auto& row : rows) {
        row.command();
        EXPECT_EQ(m_Bus->Count("sceneNewCreated") + m_Bus->Count("sceneFileSaved"), 0) << row.what;
    }
    EXPECT_EQ(m_Bus->CountReports(kPlayblastStandBack), 1);
    EXPECT_EQ(m_Bus->CountReports("file is being read or written"), 0);
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_EQ(command::SceneImpl::GetDefaultTime(), uuidsBefore);
    DrawUntilThePlayblastEnds();

    EXPECT_EQ(m_Renderer->CallsTo("SetCaptureRequest").size(), 3U);
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 7.0);
    EXPECT_DOUBLE_EQ(TimeValue("PlaybackEndFrame"), 4.0);
    EXPECT_DOUBLE_EQ(command::Scene::SetCurrentFrame(9.0), 9.0);
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 9.0);
    EXPECT_EQ(m_Bus->CountReports(kPlayblastStandBack), 1);
}

// A screenshot asked between two pictures would take a picture's place or lose its own: it is refused with a
// message, and taken as usual once the pictures are done.
TEST_F(GLEntryPointsTest, AScreenshotAskedDuringThePicturesIsRefusedWithAMessage)
{
    SetTimeValue("PlaybackStartFrame", 2.0);
    SetTimeValue("PlaybackEndFrame", 4.0);
    m_Bus->Clear();
    command::gPlayblastRequested.store(true);
    DrawFrames(2);
    m_Renderer->ClearCalls();
    command::Scene::TakeScreenShot();
    EXPECT_TRUE(m_Renderer->CallsTo("RequestScreenshot").empty());
    EXPECT_EQ(m_Bus->CountReports("The screenshot was not taken because a playblast is being made."), 1);
    DrawUntilThePlayblastEnds();

    // The pictures after the refusal are all there.
    EXPECT_EQ(m_Renderer->CallsTo("SetCaptureRequest"), std::vector<std::string> { "SetCaptureRequest(2)" });
    command::Scene::TakeScreenShot();
    EXPECT_EQ(m_Renderer->CallsTo("RequestScreenshot").size(), 1U);
    EXPECT_EQ(m_Bus->CountReports("The screenshot was not taken"), 1);
}

TEST_F(GLEntryPointsTest, ResizeWritesTheCameraThenTellsTheView)
{
    m_Bus->Clear();
    ::testing::internal::CaptureStdout();
    command::Command::ResizeView(0, 130, 1280, 960);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(CameraValue("Width"), 1280U);
    EXPECT_EQ(CameraValue("Height"), 960U);
    EXPECT_EQ(m_Renderer->CallsTo("ResizeView"), std::vector<std::string> { "ResizeView(130)" });
    EXPECT_NE(printed.find("CommandImpl::ResizeView 0,130 -> 1280 - 960\n"), std::string::npos) << printed;
    EXPECT_EQ(m_Bus->Count("sceneViewResized"), 1);
}

TEST_F(GLEntryPointsTest, CleanUpReleasesTheRendererAndTheOpenCLReleaseNeedsNoInstance)
{
    command::Command::CleanUpGL();
    EXPECT_EQ(m_Renderer->CallsTo("Cleanup").size(), 1U);
    command::Command::ReleaseNumIKOpenCL();
    EXPECT_TRUE(command::gSceneMutex.try_lock());
    command::gSceneMutex.unlock();
}

} // namespace

} // namespace velk::test
